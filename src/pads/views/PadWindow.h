#pragma once

#include "pads/SamplePads.h"
#include "pads/views/PadDock.h"
#include "pads/views/PadPanel.h"
#include "pads/views/ScalingHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The floating window of the sample pads, always on top: the pad editor (PadPanel) in
    a ScalingHost that scales it with the window, or the compact listing (PadDock). In
    grid mode a resize keeps the panel's proportions, between half and 2.4 times its
    opening size, and the window reports its scale. Closing only hides it; Ctrl+Z and
    Ctrl+Shift+Z undo and redo the mixer, Ctrl+W hides it. The panel lives as long as the
    window, also while the listing is shown. Message thread.
*/
class PadWindow final : public juce::DocumentWindow
{
public:
    /** The window on the desktop with the panel for the bank; onPin pins the pads into the
        mixer, onScaleChanged hears the grid's scale. A scale other than 1 is applied. */
    PadWindow (SamplePads& bank, std::function<void()> onPin, std::function<void (float)> onScaleChanged, float initialScale);
    ~PadWindow() override;

    static constexpr float smallestScale = 0.5f, largestScale = 2.4f;
    static constexpr juce::uint32 backgroundColour = 0xff38383c;
    /** The listing's least size, and the least size it is shown at. */
    static constexpr int listMinimumWidth = 240, listMinimumHeight = 280, listShownWidth = 260, listShownHeight = 360;

    //==============================================================================
    /** Keeps the position and takes the panel's size times the scale (held to 0.5..2.4). */
    void setScale (float scale);

    /** The grid's scale now: the host's width over the panel's (1 before it has one). */
    float currentScale() const;

    /** Switches between the grid (the panel) and the listing (a PadDock made for it). */
    void setListMode (bool list);
    bool isListMode() const noexcept { return listMode; }

    PadPanel& panel() const;
    ScalingHost& scalingHost() const noexcept { return *host; }
    /** The listing; null in grid mode. */
    PadDock* listing() const noexcept { return listView.get(); }

    //==============================================================================
    /** The window's bounds constrainer: in grid mode it keeps the panel's proportions and
        grows from the corner opposite the dragged edge; in list mode the size limits hold. */
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override;

        PadWindow* owner = nullptr;
        std::function<void (float scale)> onScaleChanged;
    };

    Constrainer constrainer;
    /** The window's bounds when it last switched to the listing. */
    juce::Rectangle<int> gridBounds;
    /** The window's size in list mode (width, height), kept when it returns to the grid. */
    juce::Point<int> listSize { 300, 520 };

    //==============================================================================
    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void moved() override;

private:
    void switchForms (bool list);
    void askForGrid();
    void applyOwnBounds (juce::Rectangle<int> bounds);
    void followOutsideResize();
    bool hasPanelProportions (juce::Rectangle<int> bounds) const;
    int frameHeight() const;

    SamplePads& bank;
    std::function<void()> onPin;
    std::unique_ptr<ScalingHost> host;
    std::unique_ptr<PadDock> listView;
    juce::Component* gridContent = nullptr;
    bool listMode = false;

    /** The bounds the window last had; a resize the window did not make itself (the window
        manager's edge drag) is brought back to the panel's proportions from there. */
    juce::Rectangle<int> lastBounds;
    bool settingOwnBounds = false, outsideResizePending = false, switchingForms = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadWindow)
};

} // namespace ondrel
