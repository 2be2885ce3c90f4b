#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/panels/KnobBank.h"
#include "effectui/panels/PillRow.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The Vinyl Noise (type 45), 760 x 393: six panels with eighteen knobs, the record speed
    and hum frequency as pills, the "Noise only" switch, the output meter and a record
    that spins at the chosen speed (33, 45 or 78 turns a minute). A 33 ms timer turns the
    record, repainting only the RECORD panel, and syncs the controls every 15 ticks.
    Message thread; the effect outlives the editor.
*/
class VinylNoiseEditor final : public juce::Component,
                               private juce::Timer
{
public:
    static constexpr int editorWidth = 760;
    static constexpr int editorHeight = 393;

    explicit VinylNoiseEditor (InsertEffect& effect);
    ~VinylNoiseEditor() override;

    void paint (juce::Graphics&) override;

    /** One timer tick: the record turns by turns / 60 x 2 pi / 30 radians. */
    void timerCallback() override;

    /** The record's turns a minute for a stored "Speed" value (rounded, clamped to 0..2). */
    static float turnsPerMinute (float speedValue) noexcept;

    const juce::Rectangle<int> recordPanel { 10, 10, 230, 236 };
    const juce::Rectangle<int> cracklePanel { 250, 10, 500, 100 };
    const juce::Rectangle<int> surfacePanel { 250, 118, 232, 128 };
    const juce::Rectangle<int> humPanel { 490, 118, 260, 128 };
    const juce::Rectangle<int> wornPanel { 10, 256, 266, 128 };
    const juce::Rectangle<int> outputPanel { 284, 256, 362, 128 };

    const juce::uint32 accent;
    KnobBank bank;
    OutLevelMeter meter;
    FaderMidi::ParamClicker clicker;
    juce::OwnedArray<PillRow> pillRows;
    juce::TextButton noiseOnlyButton;

    /** The record's angle in radians, 0..2 pi. */
    float angle = 0.0f;

private:
    void addPills (int paramIndex, const juce::StringArray& options, juce::Rectangle<int> area, const juce::String& title);
    void paintRecord (juce::Graphics& g) const;
    void syncFromEffect();
    void toggleNoiseOnly();

    InsertEffect& effect;
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VinylNoiseEditor)
};

} // namespace ondrel
