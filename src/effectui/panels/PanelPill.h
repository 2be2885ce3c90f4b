#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::StripGPanel
{

//==============================================================================
/**
    The choice pill of the Channel Strip editor: a dark rounded button that is lit (a
    lighter grey, white text) while its toggle state is on and a little brighter under the
    mouse. Clicks do not toggle it; its owner sets the state. Message thread.
*/
class PanelPill : public juce::TextButton
{
public:
    explicit PanelPill (const juce::String& text);
    ~PanelPill() override;

    /** The pill's body colour: on or off, brightened by 0.08 under the mouse. */
    static juce::Colour bodyColour (bool on, bool highlighted) noexcept;

    /** Paints the body and its black outline in a w x h button. */
    static void paintBody (juce::Graphics& g, int w, int h, bool on, bool highlighted);

    /** Paints `text` in the pill's text style within `area`. */
    static void paintText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool on);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr juce::uint32 onColour = 0xff30323a;
    static constexpr juce::uint32 offColour = 0xff101114;
    static constexpr juce::uint32 onTextColour = 0xfff0f0f0;
    static constexpr juce::uint32 offTextColour = 0xff9b9da3;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPill)
};

//==============================================================================
/**
    The on/off switch of the Channel Strip editor: a pill with a small lamp at its left
    that glows in lampColour while the switch is on. Clicks toggle it. Message thread.
*/
class LampButton : public juce::Button
{
public:
    explicit LampButton (const juce::String& text);
    ~LampButton() override;

    juce::uint32 lampColour = 0xffe8e8e8;

    /** Where the lamp is drawn in a w x h button. */
    static juce::Rectangle<float> lampArea (int h) noexcept;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr juce::uint32 lampOffColour = 0xff3a3b40;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LampButton)
};

} // namespace ondrel::StripGPanel
