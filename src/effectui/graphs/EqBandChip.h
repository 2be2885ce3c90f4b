#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    One of the EQ editor's eight band chips: its band's label on a tile lit in the band's
    colour while hovered, grey-white while on, dark while off, outlined white while
    selected. A press (or Return) selects the band, a double-click (or Space) switches it
    on or off. A toggle button for screen readers, checked while the band is on; it takes
    the keyboard focus from the keyboard only. Message thread; the effect outlives it.
*/
class EqBandChip : public juce::Component
{
public:
    EqBandChip (InsertEffect& effect, int band);
    ~EqBandChip() override;

    /** Called with the chip's band to select it. */
    std::function<void (int band)> onSelect;

    /** Called after the chip switched its band. */
    std::function<void()> onChange;

    /** Whether the chip's band is the editor's selected band; the editor sets it. */
    bool selected = false;

    int getBand() const noexcept { return band; }
    bool isHovered() const noexcept { return hovered; }

    /** Whether the band's On parameter is above 0.5. */
    bool isBandOn() const;

    /** Switches the band: On becomes 0 when it was above 0.5, else 1; then onChange. */
    void toggleBand();

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void select();

    InsertEffect& effect;
    const int band;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqBandChip)
};

} // namespace ondrel
