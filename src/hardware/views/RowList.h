#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/** One audio device of the device list. */
struct DeviceRow
{
    juce::String name;
    int ins = 0;
    int outs = 0;
    bool isVirtualCable = false;   ///< one of the maker's virtual cable devices
    bool connected = false;        ///< offered by the device list now
    bool used = false;             ///< ticked: part of the set-up
    bool selected = false;         ///< selected for moving
};

//==============================================================================
/**
    The hand-drawn list of the devices page: one 36-pixel row per device, 40 pixels
    apart, with a drag handle, a tick box, the name and kind, the channel counts and a
    "Clock master" radio button. Rows are selected as in file lists (Ctrl adds, Shift
    takes a range), ticked, made the clock master and moved as a block by the handle or
    by moveSelection. The row order is the channel order.

    Every row has three invisible accessibility proxies (select, use, clock) that follow
    the rows lazily: a changed state is noticed at the next paint and the proxies are
    rebuilt on a later turn of the message loop. Their press actions are posted and run
    only while the list still exists. A drag or a move step that changes the order is
    announced. Message thread.
*/
class RowList : public juce::Component,
                public juce::TooltipClient,
                public juce::AsyncUpdater
{
public:
    RowList();
    ~RowList() override;

    //==============================================================================
    /** The rows, top to bottom; the owner fills them. */
    std::vector<DeviceRow> rows;
    /** The name of the clock master device. */
    juce::String clockMaster;
    /** The row of the last plain or Ctrl click, where a Shift range starts; -1: none. */
    int anchor = -1;
    /** Called after every change the list makes. */
    std::function<void()> onChange;

    //==============================================================================
    /** max(rows, 1) x 40 + 4. */
    int preferredHeight() const noexcept;

    /** The row under a y position, or -1. */
    int rowAt (int y) const noexcept;

    /** Keeps the clock master on a ticked row: unchanged when a ticked row has its name,
        else the first ticked row's name, else empty. */
    void ensureClockMaster();

    /** Moves every selected row one step up (-1) or down (0 or more), past an unselected
        neighbour; a block already at that end stays. */
    void moveSelection (int direction);

    /** The actions of the proxies; a row outside the list is ignored. */
    void selectOnly (int row);
    void toggleUse (int row);
    void makeClockMaster (int row);

    /** Whether the row is ticked and carries the clock master's name. */
    bool isClockMaster (int row) const;

    /** The clock master, then per row "|", name, used, connected, selected (1 / 0), ins "/" outs. */
    juce::String stateKey() const;

    /** Makes the proxies anew for the rows as they are (keeping the focused proxy's index). */
    void rebuildProxies();
    void layoutProxies();

    /** The proxies: row, use and clock of row 0, then of row 1, ... */
    const juce::OwnedArray<juce::Component>& getProxies() const noexcept { return proxies; }

    /** The tooltip over a point of the list: the help of the handle, the tick box or the
        clock master radio of a connected row, else empty. */
    juce::String tooltipAt (juce::Point<int> position) const;

    /** Whether a drag by the handle is under way, and where its rows would land. */
    bool isDragging() const noexcept { return dragRow >= 0; }
    int getDropIndex() const noexcept { return dropIndex; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void handleAsyncUpdate() override;

private:
    /** Repaints the whole list and tells the owner. */
    void changed();
    /** Ticks or unticks the row, and every selected connected row with it when it is selected. */
    void tick (int row);
    /** Makes a connected row ticked and the clock master; false for a row not connected. */
    bool takeClock (int row);
    void dropSelection (int position);
    void announceMove();
    void paintRow (juce::Graphics& g, const DeviceRow& row, bool clock, float y, float opacity) const;
    /** Posts a proxy action, run only while the list exists. */
    std::function<void()> posted (void (RowList::*action) (int), int row);

    juce::OwnedArray<juce::Component> proxies;
    juce::String proxyKey;
    int dragRow = -1;
    int dragY = 0;
    int dropIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowList)
};

} // namespace ondrel
