#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/framework/PitchShifter.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The voice changer (type 55): shifts a voice's pitch and, apart from it, its formants,
    can flatten the melody to a monotone (robot), replace the voice by enveloped noise
    (whisper), add a growl or a telephone colour, and mixes the result with the dry signal,
    which is delayed by the shifter's latency. Eight characters add preset offsets to the
    user's settings and choose the colouring.

    The shared PitchShifter does the analysis, resynthesis and the voice stage; the effect
    fills its settings and designs the stage's filters at the top of every block.

    meterValues[0] is the block's input peak, 0..1. No gain-reduction meter.
*/
class VoiceChanger final : public BuiltInInsertEffect<EffectTypeId::voiceChanger>
{
public:
    enum Param
    {
        character, pitch, formant, robot, whisper, glide, range, mix, output,
        numParameters
    };

    /** One row of the character table: offsets added to the parameters and the colouring. */
    struct Character
    {
        float pitchSt, formantSt, robotPercent, whisperPercent;
        int mode;   // 0 none, 1 growl, 2 radio
    };

    static constexpr int numCharacters = 8;

    VoiceChanger();
    ~VoiceChanger() override;

    /** Sizes the shifter for the rate, takes the range and resets. Allocates. */
    void prepare (double sampleRate, int maxBlockSize) override;
    /** Audio thread. */
    void reset() noexcept override;
    /** In place, delayed by latencySamples(). Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    /** The shifter's delay for the current "Range" at the prepared rate. Any thread. */
    int latencySamples() const override;
    bool hasGrMeter() const override { return false; }

    /** The character table row of a "Character" value (rounded, clamped to 0..7). */
    static const Character& characterFor (float value) noexcept;

    /** The shifter settings and voice-stage state of the last block, for tests. */
    const PitchVoiceParams& shifterSettings() const noexcept { return settings; }
    const VoiceChangerState& voiceStage() const noexcept     { return stage; }
    int rangeInUse() const noexcept                          { return rangeIndex; }

private:
    PitchShifter shifter;
    PitchVoiceParams settings;
    VoiceChangerState stage;
    double rate = 48000.0;
    int rangeIndex = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceChanger)
};

/** A new Voice Changer with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeVoiceChanger();

} // namespace ondrel
