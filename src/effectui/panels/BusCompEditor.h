#pragma once

#include "effects/framework/BusCompEffect.h"
#include "effectui/panels/GrFace.h"
#include "effectui/panels/KnobBank.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The editor of Master Bus-y (type 44), 440 x 584: the gain-reduction needle (GrFace)
    at the top, below it the panel "MASTER BUS COMPRESSOR" with nine knobs in three
    columns, and the In, Analog and Fade buttons.

    The buttons do not toggle by themselves: a click writes the parameter and the sync
    that follows lights them from it. The Fade button stays lit while the bus is still
    fading in. A 16 ms timer steps the needle every tick and syncs every control every
    15th tick. With ONDRELVU_SNAP set and not empty the needle is settled by 200 steps
    before the timer starts. Right-click learn on the buttons goes through the clicker,
    the knobs bring their own. Message thread; the effect outlives the editor.
*/
class BusCompEditor final : public juce::Component,
                            public juce::Timer
{
public:
    static constexpr int editorWidth = 440;
    static constexpr int editorHeight = 584;
    static constexpr int tickMillis = 16;
    static constexpr int ticksPerSync = 15;
    static constexpr int snapSteps = 200;
    static constexpr juce::uint32 backgroundColour = 0xff3f3f44;

    explicit BusCompEditor (BusCompEffect& effect);
    ~BusCompEditor() override;

    /** The text of a knob's value: "SC Filter" below 20 Hz is "Off", else whole hertz;
        every other parameter as formatParamValue shows it. */
    static juce::String knobValueText (const InsertEffect& effect, int paramIndex, double value);

    /** The Fade button's text for the parameter's value and the bus's fade level. */
    static juce::String fadeButtonText (float fade, float level);

    /** Whether the Fade button is lit for the parameter's value and the fade level. */
    static bool fadeButtonLit (float fade, float level) noexcept;

    /** Brings the knobs and the three buttons in line with the effect, without notification. */
    void syncFromEffect();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    //==============================================================================
    GrFace& getFace() noexcept { return face; }
    KnobBank& getBank() noexcept { return bank; }
    juce::TextButton& getInButton() noexcept { return inButton; }
    juce::TextButton& getAnalogButton() noexcept { return analogButton; }
    juce::TextButton& getFadeButton() noexcept { return fadeButton; }
    FaderMidi::ParamClicker& getClicker() noexcept { return clicker; }
    juce::Rectangle<int> getPanelArea() const noexcept { return panelArea; }
    int getTickCount() const noexcept { return tickCount; }

private:
    void addToggle (juce::TextButton& button, int paramIndex, const juce::String& text, const juce::String& title,
                    const juce::String& description, juce::Rectangle<int> bounds);
    void setUpFadeButton();

    BusCompEffect& effect;
    GrFace face;
    KnobBank bank;
    juce::Colour accent;
    FaderMidi::ParamClicker clicker;
    juce::TextButton inButton, analogButton, fadeButton;
    juce::Rectangle<int> panelArea { 10, 228, 420, 300 };
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusCompEditor)
};

} // namespace ondrel
