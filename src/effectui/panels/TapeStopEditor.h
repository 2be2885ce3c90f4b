#pragma once

#include "effects/space/TapeStopEffect.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/panels/KnobBank.h"
#include "effectui/panels/PillRow.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The big STOP button of the Tape Stop editor, bound to parameter 0 ("Stop"). In Hold
    mode ("Trigger" 0) a left press stops the sound and its release restarts it; in the
    other modes, and from the keyboard in every mode, a click toggles. A right press only
    reaches the editor's learn clicker. Its toggle state follows the parameter only (the
    editor sets it). Message thread.
*/
class StopButton final : public juce::TextButton
{
public:
    explicit StopButton (InsertEffect& effect);
    ~StopButton() override;

    /** Stores "Stop" on or off, announces it and calls onStopChanged. */
    void setStop (bool on);

    /** Called after every change the button made. */
    std::function<void()> onStopChanged;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool holdMode() const noexcept;

    InsertEffect& effect;
    bool holding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopButton)
};

//==============================================================================
/**
    The Tape Stop (type 46), 760 x 536: the speed graph of the stop, hold and start ramps
    with the live speed as a dot, the STOP button, the trigger and motor pills, eleven knobs
    and the output meter. A 33 ms timer repaints the SPEED panel only when the state changed
    or the speed moved by more than 0.004, and syncs the controls every 15 ticks. A live
    value that is not finite counts as speed 1 and position 0. Message thread; the effect
    outlives the editor.
*/
class TapeStopEditor final : public juce::Component,
                             private juce::Timer
{
public:
    static constexpr int editorWidth = 760;
    static constexpr int editorHeight = 536;

    explicit TapeStopEditor (TapeStopEffect& effect);
    ~TapeStopEditor() override;

    void paint (juce::Graphics&) override;

    /** One timer tick. */
    void timerCallback() override;

    /** The name of a cycle state: "Stopping", "Stopped", "Starting" (3 and 4), else "Running". */
    static juce::String stateName (int state);

    /** The pitch shift of a speed in semitones with one decimal, "-inf" at 0.01 and below. */
    static juce::String pitchText (float speed);

    /** The graph's four node points (start of stop, end of stop, end of hold, end of start)
        for the effect's current times, in editor coordinates. */
    std::array<juce::Point<float>, 4> graphNodes() const;

    const juce::Rectangle<int> speedPanel { 10, 10, 520, 270 };
    const juce::Rectangle<int> triggerPanel { 540, 10, 210, 140 };
    const juce::Rectangle<int> motorPanel { 10, 290, 306, 128 };
    const juce::Rectangle<int> characterPanel { 324, 290, 426, 128 };
    const juce::Rectangle<int> tempoPanel { 10, 428, 214, 100 };
    const juce::Rectangle<int> graphArea { 20, 32, 500, 208 };

    const juce::uint32 accent;
    KnobBank bank;
    StopButton stopButton;
    juce::Component graph;
    OutLevelMeter meter;
    FaderMidi::ParamClicker clicker;
    juce::OwnedArray<PillRow> pillRows;

private:
    void addPills (int paramIndex, const juce::StringArray& options, juce::Rectangle<int> area, const juce::String& title);
    void paintSpeedGraph (juce::Graphics& g) const;
    void updateGraphDescription();
    void syncFromEffect();
    float liveSpeed() const noexcept;
    float livePosition() const noexcept;

    TapeStopEffect& effect;
    int lastState = -1;
    int tickCount = 0;
    float lastSpeed = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeStopEditor)
};

} // namespace ondrel
