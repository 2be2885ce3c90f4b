/*
 * Turns the parameters and a preset row into the settings of a shared pitch shifter and lets that
 * shifter rewrite the audio in place. At each block, process refreshes the range, sums user values
 * and row offsets into the voice stage, redesigns its filters, meters the input, then makes one
 * shifter call. prepare has to run first, because the filter designs and the reported latency
 * depend on the rate it stores.
 */
#include "effects/dynamics/VoiceChanger.h"

#include "effects/dynamics/FiniteInput.h"
#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    /** The parameter table, built at the first construction. The index order is stored in
        projects and presets: append only. */
    const ParamDef* initVoiceChangerParams()
    {
        static const ParamDef table[] = {
            { "Character", 0.0f,   7.0f,   0.0f, "",   0.0f, 0, "CHARACTER", 1.0f,
              "Custom|Deep|Kid|Robot|Monster|Whisper|Radio|Alien" },
            { "Pitch",   -12.0f,  12.0f,   0.0f, "st", 0.0f, 1, "VOICE",     0.0f },
            { "Formant", -12.0f,  12.0f,   0.0f, "st", 0.0f, 1, "VOICE",     0.0f },
            { "Robot",     0.0f, 100.0f,   0.0f, "%",  0.0f, 0, "EXTRAS",    0.0f },
            { "Whisper",   0.0f, 100.0f,   0.0f, "%",  0.0f, 0, "EXTRAS",    0.0f },
            { "Glide",     0.0f, 200.0f,  40.0f, "ms", 0.0f, 0, "EXTRAS",    0.0f },
            { "Range",     0.0f,   2.0f,   1.0f, "",   0.0f, 0, "QUALITY",   1.0f,
              "Low (65 Hz)|Mid (90 Hz)|High (140 Hz)" },
            { "Mix",       0.0f, 100.0f, 100.0f, "%",  0.0f, 0, "OUTPUT",    0.0f },
            { "Output",  -24.0f,  12.0f,   0.0f, "dB", 0.0f, 1, "OUTPUT",    0.0f },
        };

        // Catches a row added without its enum entry, or the reverse. It can't see two swapped
        // rows, so the table order must be kept equal to the Param order by hand.
        static_assert (std::size (table) == VoiceChanger::numParameters);
        return table;
    }

    // Row order must match the choice names of "Character". The columns are pitch and formant in
    // semitones, robot and whisper in percent, then the colouring mode. They are offsets: Deep
    // with Pitch at +2 shifts by -5 + 2 = -3 semitones.
    const VoiceChanger::Character characters[VoiceChanger::numCharacters] = {
        {  0.0f,  0.0f,   0.0f,   0.0f, 0 },   // Custom
        { -5.0f, -3.0f,   0.0f,   0.0f, 0 },   // Deep
        {  5.0f,  4.0f,   0.0f,   0.0f, 0 },   // Kid
        {  0.0f,  0.0f, 100.0f,   0.0f, 0 },   // Robot
        { -9.0f, -6.0f,   0.0f,   0.0f, 1 },   // Monster: growl
        {  0.0f,  0.0f,   0.0f, 100.0f, 0 },   // Whisper
        {  0.0f,  0.0f,   0.0f,   0.0f, 2 },   // Radio
        {  3.0f,  8.0f,   0.0f,   0.0f, 0 },   // Alien
    };

    constexpr double whisperCentreHz = 3000.0;
    constexpr double whisperQ = 0.5;
    constexpr float radioLowCutHz = 400.0f;
    constexpr float radioHighCutHz = 3400.0f;
    constexpr double radioQ = 0.7071;
}

//==============================================================================
VoiceChanger::VoiceChanger()
    : BuiltInInsertEffect (initVoiceChangerParams(), numParameters)
{
    initVoiceChangerParams();
    initParamValues();
}

VoiceChanger::~VoiceChanger() = default;

const VoiceChanger::Character& VoiceChanger::characterFor (float value) noexcept
{
    return characters[tone::steppedIndex (value, 0, numCharacters - 1)];
}

int VoiceChanger::latencySamples() const
{
    // Reads the parameter rather than rangeIndex, so a new choice is reported even before the next
    // block applies it.
    return PitchTracker::latencyFor (rate, tone::steppedIndex (param (range), 0, 2));
}

void VoiceChanger::prepare (double newRate, int)
{
    rate = newRate;
    sampleRate = newRate;
    shifter.prepare (newRate);
    rangeIndex = tone::steppedIndex (param (range), 0, 2);
    shifter.setRange (rangeIndex);
    shifter.reset();
    reset();
}

void VoiceChanger::reset() noexcept
{
    shifter.reset();
    stage.primed = false;
    stage.envelope = 0.0f;
    // Restarting from one fixed value makes the noise sequence begin alike after each reset.
    stage.noiseState = 12345u;
    stage.noiseFilter.reset();
    stage.character[0].reset();
    stage.character[1].reset();
    meterValues[0].store (0.0f, std::memory_order_relaxed);
}

void VoiceChanger::process (float* left, float* right, int numSamples) noexcept
{
    const int wanted = tone::steppedIndex (param (range), 0, 2);

    // The shifter is cleared only when the choice really changes; doing it at each block would
    // wipe its history continually.
    if (wanted != rangeIndex)
    {
        rangeIndex = wanted;
        shifter.setRange (rangeIndex);
        shifter.reset();
    }

    const auto& row = characterFor (param (character));
    // The pitch sum is not clamped here: Pitch -12 with Monster's -9 asks for -21 semitones.
    stage.shiftSemitones = param (pitch) + row.pitchSt;
    // Robot and whisper are clamped, since a knob at 30 % plus a row of 100 % would give 1.3
    // instead of full strength.
    stage.flatten = std::clamp ((param (robot) + row.robotPercent) * 0.01f, 0.0f, 1.0f);
    stage.noiseAmount = std::clamp ((param (whisper) + row.whisperPercent) * 0.01f, 0.0f, 1.0f);
    stage.mix = param (mix) * 0.01f;
    stage.outputGain = tone::gainOfDb (param (output));
    stage.characterMode = row.mode;

    designBandPass (stage.noiseFilter, whisperCentreHz, whisperQ, rate);
    stage.character[0].setLowOrHighPass (true, radioLowCutHz, rate, radioQ);
    stage.character[1].setLowOrHighPass (false, radioHighCutHz, rate, radioQ);
    // One-pole smoothing coefficient for a 10 ms time constant, about 0.0021 per sample at 48 kHz.
    stage.envelopeCoef = (float) (1.0 - std::exp (-1.0 / (rate * 0.01)));

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // Has to precede the peak scan and the shifter, so that both see the same finite samples.
    dynamics::zeroNonFinite (left, right, numSamples);
    float inputPeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        inputPeak = std::max (inputPeak, std::max (std::abs (left[i]), std::abs (right[i])));

    meterValues[0].store (std::clamp (inputPeak, 0.0f, 1.0f), std::memory_order_relaxed);

    settings.levelGateDb = -50.0f;
    settings.formantSemitones = param (formant) + row.formantSt;
    settings.glideMs = param (glide);
    settings.unvoicedGain = 0.6f;
    settings.keepInputGrain = true;
    shifter.processVoiceChanger (left, right, numSamples, settings, stage);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeVoiceChanger()
{
    return std::make_unique<VoiceChanger>();
}

} // namespace ondrel
