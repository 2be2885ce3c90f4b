#pragma once

#include "effectui/FxModel.h"
#include "effectui/KeySourceBox.h"
#include "effectui/KnobCell.h"
#include "effectui/RealPanel.h"
#include "effectui/SlotPanel.h"
#include "ui/SmoothViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <bitset>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The editor of the FX Chain effect: a header (latency, Live, Bypass all, the chain's key
    source), a row of slot chips with Fold all, Unfold all and the layout switch, and the
    scrolling chain: the input strip, the slot panels in processing order and the output
    strip, three panels to a row (horizontal: a module keeps its legible width and the
    view widens for its row, up to the screen's width, past which the chain scrolls
    sideways) or in one column (vertical). The layout is shared by every view
    (fxChainHorizontal). A 66 ms timer polls the model and rebuilds
    only when the chain's layout record changes. Message thread.
*/
class StripContent : public juce::Component,
                     private juce::Timer,
                     private juce::FocusChangeListener
{
public:
    static constexpr int tickMs = 66;
    static constexpr int scrollBarThickness = 12;

    /** The viewport of the chain: Shift with the wheel is left to the controls inside. */
    class ChainViewport : public SmoothViewport
    {
    public:
        ChainViewport();
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    };

    /** The component the viewport shows; painted by its owner. */
    class Column : public juce::Component
    {
    public:
        Column() = default;
        void paint (juce::Graphics&) override;
        /** Ignored by accessibility clients; its children stay reachable. */
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
        std::function<void (juce::Graphics&)> onPaint;
    };

    /** A chip of the second header row: click goes to its slot, a drag onto another chip
        moves the slot there, a right click offers Move left / Move right. */
    class SlotChip : public juce::TextButton
    {
    public:
        SlotChip() = default;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        std::function<void (juce::Point<int>)> onDrop;   ///< top-level coordinates
        std::function<void()> onRightClick;
        bool dragging = false;
    };

    /** What decides the layout: slot choices, every bypass, created flags and the EQ mode. */
    struct LayoutRecord
    {
        std::array<int, 6> slots {};
        std::bitset<72> bypass;
        std::array<bool, 6> created {};
        bool dynamicEq = false;
        bool valid = false;

        bool operator== (const LayoutRecord& o) const
        {
            return valid == o.valid && slots == o.slots && bypass == o.bypass && created == o.created
                && dynamicEq == o.dynamicEq;
        }
        bool operator!= (const LayoutRecord& o) const { return ! (*this == o); }
    };

    explicit StripContent (std::unique_ptr<EffectStrip::Model> model);
    ~StripContent() override;

    void fullRefresh();
    void syncFromModel();
    void layoutChain();
    void foldAll (bool fold);
    void toggleLayout();
    void moveSlot (int from, int to);
    void goToSlot (int slot);
    void dropChip (int source, juce::Point<int> point);
    void showChipMenu (int slot);
    juce::PopupMenu buildChipMenu (int slot) const;
    void chipMenuChosen (int slot, int result);

    LayoutRecord layoutRecord() const;
    int shownSlotCount() const;
    /** The width the view takes in the horizontal layout: 1240, or wider where a row of
        three needs it (each slot at least its module's legible width, the others at least
        the third of 1240 they have there), but no wider than the screen's work area, past
        which the chain scrolls sideways. */
    int horizontalDesignWidth() const;
    /** The module panel of an entry, made on first request; null for an entry outside
        0..71 or one whose module the chain has not created yet. */
    PanelBase* panelFor (int entry);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void globalFocusChanged (juce::Component* focused) override;

    EffectStrip::Model& getModel() noexcept { return *model; }
    bool isHorizontal() const noexcept      { return horizontal; }

    // Parts, public for tests and the window around the view.
    std::unique_ptr<EffectStrip::Model> model;
    std::array<std::unique_ptr<RealPanel>, 72> modulePanels;
    ChainViewport chainViewport;
    Column column;
    juce::OwnedArray<SlotPanel> slotPanels;
    juce::OwnedArray<SlotChip> chips;
    juce::Label latencyLabel, signalPathLabel;
    juce::TextButton liveButton, bypassAllButton, foldAllButton, unfoldAllButton, layoutButton;
    bool horizontal = true;
    std::unique_ptr<KeySourceBox> keySourceBox;
    std::unique_ptr<KnobCell> inTrimCell, outTrimCell;
    LevelMeter inputMeter, outputMeter;
    juce::Rectangle<int> inStripArea, outStripArea;
    LayoutRecord lastRecord;

private:
    void paintChain (juce::Graphics&);
    void refreshChips();
    void layoutChips();
    void updateLayoutButton();
    /** The size the view gives itself in its current layout. */
    juce::Point<int> designSize() const;
    /** Takes that size when the view still has the last size it gave itself (a size set from
        outside is kept). */
    void followDesignSize();

    juce::Point<int> ownSize;   // the last size the view gave itself
    int ticks = 0;
    int shownLatency = -1;
    double shownRate = 0.0;
    std::array<int, 6> chipEntries;   // what each chip shows: entry * 2 + bypassed, or -3 (not yet)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripContent)
};

} // namespace ondrel
