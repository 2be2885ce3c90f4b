#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/EffectKnob.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/panels/KnobBank.h"
#include "effectui/panels/PillRow.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ondrel
{

//==============================================================================
/**
    The Sub Booster (type 68, 14 parameters), 900 x 520: the big Amount knob with the mode
    and mono pills and the frequency knobs, the LOW END chart of what the effect adds from
    20 to 400 Hz (the Boost bell, or the sub bump with its harmonics in Octave mode) and the
    SUB WAVE picture of the sub with and without harmonics. A 250 ms timer compares the 14
    values with the last ones seen and syncs and repaints only when one changed. Message
    thread; the effect outlives the editor.
*/
class SubBoosterEditor final : public juce::Component,
                               private juce::Timer
{
public:
    static constexpr int editorWidth = 900;
    static constexpr int editorHeight = 520;
    static constexpr int numParams = 14;

    explicit SubBoosterEditor (InsertEffect& effect);
    ~SubBoosterEditor() override;

    void paint (juce::Graphics&) override;

    /** One timer tick. */
    void timerCallback() override;

    /** The chart's x of a frequency: 20 Hz at L.x + 6, 400 Hz at L.right - 6 (log). */
    float freqToX (float hertz) const noexcept;

    /** The chart's y of a level: +18 dB at L.y + 16, -3 dB at L.bottom - 20. */
    float dbToY (float db) const noexcept;

    /** The Boost bell's level in dB at `hertz` for the current values. */
    float boostBellDb (float hertz) const noexcept;

    /** The Octave sub bump's level in dB at `hertz` for the current values. */
    float subBumpDb (float hertz) const noexcept;

    const juce::Rectangle<int> subPanel { 10, 10, 250, 500 };
    const juce::Rectangle<int> lowEndPanel { 270, 10, 440, 290 };
    const juce::Rectangle<int> wavePanel { 270, 310, 440, 200 };
    const juce::Rectangle<int> phonePanel { 720, 10, 170, 112 };
    const juce::Rectangle<int> monoPanel { 720, 130, 170, 138 };
    const juce::Rectangle<int> outputPanel { 720, 276, 170, 132 };
    const juce::Rectangle<int> lowEndArea { 280, 32, 420, 256 };
    const juce::Rectangle<int> waveArea { 280, 332, 420, 166 };

    const juce::uint32 accent;
    KnobBank bank;
    EffectKnob amountKnob;
    juce::Label amountLabel, amountCaption;
    OutLevelMeter meter;
    FaderMidi::ParamClicker clicker;
    juce::Component picture;
    juce::OwnedArray<PillRow> pillRows;

private:
    void addPills (int paramIndex, const juce::StringArray& options, juce::Rectangle<int> area, const juce::String& title,
                   const juce::String& tooltip);
    void paintLowEnd (juce::Graphics& g) const;
    void paintSubWave (juce::Graphics& g) const;
    void repaintPictures();
    void syncFromEffect();
    void updatePictureDescription();
    float value (int paramIndex) const noexcept;

    InsertEffect& effect;
    std::array<float, numParams> lastValues {};
    bool seenValues = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubBoosterEditor)
};

} // namespace ondrel
