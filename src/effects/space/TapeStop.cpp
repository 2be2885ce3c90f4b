/*
 * Imitates a motor losing power by letting a read head fall behind the write head of two delay
 * lines. For each sample, process writes the input, moves a five-state cycle on and turns its
 * progress into a speed. What that speed lacks of 1 adds up in lag, which places the cubic read;
 * tone filter, recovery crossfade, envelope and mix follow. After the block, publish stores the
 * speed, state and time in the meters that the getters read. prepare must come first, as the lines
 * are empty until then.
 */
#include "effects/space/TapeStop.h"

#include "effects/space/CubicInterpolation.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The table is made on first use. The index order is stored in projects and presets:
    // append only.
    const ParamDef* tapeStopParams() noexcept
    {
        // The rows must keep the order of TapeStop::Param, which the assertion cannot check beyond
        // their number. The lower bounds of 0.05 s matter to process, which divides by both ramp
        // times.
        static const ParamDef rows[] = {
            { "Stop",        0.0f,   1.0f,   0.0f, "",   0.0f, 0, "TRIGGER",       1.0f, "Off|On" },
            { "Trigger",     0.0f,   2.0f,   0.0f, "",   0.0f, 0, "TRIGGER",       1.0f, "Hold|Toggle|Tempo" },
            { "Motor",       0.0f,   1.0f,   0.0f, "",   0.0f, 0, "MOTOR",         1.0f, "Turntable|Tape" },
            { "Stop Time",   0.05f,  5.0f,   1.2f, "s",  1.0f, 2, "MOTOR",         0.0f },
            { "Curve",    -100.0f, 100.0f,  35.0f, "",   0.0f, 0, "MOTOR",         0.0f },
            { "Hold",        0.0f,   4.0f,   0.3f, "s",  0.0f, 2, "MOTOR",         0.0f },
            { "Start Time",  0.05f,  3.0f,   0.4f, "s",  0.6f, 2, "MOTOR",         0.0f },
            { "Tone Loss",   0.0f, 100.0f,  40.0f, "%",  0.0f, 0, "CHARACTER",     0.0f, nullptr, TapeStop::motor, 1 },
            { "Wobble",      0.0f, 100.0f,  10.0f, "%",  0.0f, 0, "CHARACTER",     0.0f, nullptr, TapeStop::motor, 1 },
            { "Mix",         0.0f, 100.0f, 100.0f, "%",  0.0f, 0, "CHARACTER",     0.0f },
            { "Out",       -24.0f,  12.0f,   0.0f, "dB", 0.0f, 1, "CHARACTER",     0.0f },
            { "Every",       0.0f,   3.0f,   1.0f, "",   0.0f, 0, "TEMPO TRIGGER", 1.0f, "1 bar|2 bars|4 bars|8 bars", TapeStop::trigger, 2 },
            { "At",          0.0f,   3.0f,   3.0f, "",   0.0f, 0, "TEMPO TRIGGER", 1.0f, "Beat 1|Beat 2|Beat 3|Beat 4", TapeStop::trigger, 2 },
            { "Length",      0.0f,   4.0f,   2.0f, "",   0.0f, 0, "TEMPO TRIGGER", 1.0f, "1/8|1/4|1/2|1 bar|2 bars", TapeStop::trigger, 2 },
        };
        static_assert (std::size (rows) == TapeStop::numParameters);
        return rows;
    }

    // The "Length" choices in quarter-note beats.
    constexpr double lengthBeats[] = { 0.5, 1.0, 2.0, 4.0, 8.0 };

    constexpr float recoverySeconds = 0.03f;
    constexpr float silentBelowSpeed = 0.04f;   // the output fades out below this speed
    constexpr float wobbleHz = 5.5f;

    int lineLengthFor (double rate) noexcept
    {
        // At 48 kHz this is 576000 + 16 = 576016 samples. Twelve seconds is the sum of the longest
        // stop (5 s), hold (4 s) and start (3 s).
        return (int) std::ceil (TapeStop::lineSeconds * rate) + 16;
    }

    int choice (float value, int highest) noexcept
    {
        return std::clamp ((int) std::lround (value), 0, highest);
    }

    /** Reads a line `lag` samples behind the sample just written at writePos (readAt is
        writePos - lag, wrapped). The cubic takes two samples past its position: while the
        lag is below one sample, the second of them is not written yet and still holds the
        audio of twelve seconds ago, so the newest sample stands in for it. */
    float readBehind (const float* line, int length, int writePos, double lag, double readAt) noexcept
    {
        if (! (lag > 0.0 && lag < 1.0))
            return cubicRingRead (line, length, readAt);

        // The position lies between the previous sample and the newest. At writePos 0 the
        // neighbours wrap to length - 1 and length - 2. A lag of 0.25 gives t = 0.75, three
        // quarters of the way to the newest sample.
        const int previous = writePos > 0 ? writePos - 1 : length - 1;
        const int before = previous > 0 ? previous - 1 : length - 1;
        const float t = (float) (readAt - std::floor (readAt));
        return catmullRom (line[before], line[previous], line[writePos], line[writePos], t);
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct TapeStop::Block
{
    // Times are in seconds, targetGain is linear and mix is 0..1, while toneLoss and wobble stay
    // in percent. The beat values count quarter notes, and maxLag is in samples.
    bool stopSwitch, tempo, tape;
    float targetGain, curveExponent, stopTime, holdTime, startTime, toneLoss, wobble, mix;
    double cycleBeats, atBeat, lengthBeats, beatStep, beatAtStart, maxLag;
};

TapeStop::TapeStop()
    : BuiltInInsertEffect (tapeStopParams(), numParameters)
{
    // The length is known from construction on, but the lines stay empty until prepare, and
    // process returns early while they are.
    lineSize = lineLengthFor (sampleRate);
    initParamValues();
}

void TapeStop::prepare (double newRate, int)
{
    sampleRate = newRate;
    lineSize = lineLengthFor (newRate);
    lineL.assign ((size_t) lineSize, 0.0f);
    lineR.assign ((size_t) lineSize, 0.0f);
    // A Stop left at On would begin a stop ramp on the first sample after the reset.
    setParam (stop, 0.0f);
    reset();
}

void TapeStop::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePos = 0;
    holdCounter = 0;
    state = running;
    progress = recoveryFade = wobblePhase = 0.0f;
    lag = 0.0;
    toneStateL = toneStateR = 0.0f;
    // A negative gain means unset: the next block jumps to its target instead of gliding there.
    outputGain = -1.0f;
    meterValues[0].exchange (1.0f);
    meterValues[1].exchange (0.0f);
    meterValues[2].exchange (0.0f);
}

float TapeStop::currentSpeed() const { return meterValues[0].load (std::memory_order_relaxed); }
int TapeStop::currentState() const { return (int) std::lround (meterValues[1].load (std::memory_order_relaxed)); }
float TapeStop::cycleSeconds() const { return meterValues[2].load (std::memory_order_relaxed); }

void TapeStop::process (float* left, float* right, int numSamples) noexcept
{
    if (lineL.empty() || lineR.empty() || left == nullptr || right == nullptr)
        return;

    Block b;
    b.stopSwitch = param (stop) > 0.5f;
    // Hold and Toggle are not told apart here; both follow the Stop switch. Tempo adds the beat
    // window to the switch, so Stop still works in that mode.
    b.tempo = choice (param (trigger), 2) == tempoTrigger;
    b.tape = param (motor) > 0.5f;
    const float outDb = param (out);
    b.targetGain = outDb <= -100.0f ? 0.0f : std::pow (10.0f, outDb * 0.05f);
    b.curveExponent = tapeStopCurveExponent (param (curve));
    b.stopTime = param (stopTime);
    b.holdTime = param (hold);
    b.startTime = param (startTime);
    b.toneLoss = param (toneLoss);
    b.wobble = param (wobble);
    b.mix = param (mix) * 0.01f;
    b.cycleBeats = 4.0 * (double) (1 << choice (param (every), 3));
    b.atBeat = (double) choice (param (at), 3);
    b.lengthBeats = lengthBeats[choice (param (length), 4)];
    // At 120 BPM and 48 kHz this is about 0.0000417 beats a sample. The clock is read once a block
    // and the loop extrapolates from it, so a stop can begin in mid-block.
    b.beatStep = (double) beatClock::globalTempo().load (std::memory_order_relaxed) / 60.0 / sampleRate;
    b.beatAtStart = beatClock::beatPosition().load (std::memory_order_relaxed);
    b.maxLag = (double) (lineSize - 8);

    if (outputGain < 0.0f)
        outputGain = b.targetGain;

    const auto rate = (float) sampleRate;
    const float stopStep = 1.0f / (b.stopTime * rate);
    const float startStep = 1.0f / (b.startTime * rate);
    const float fadeStep = 1.0f / (recoverySeconds * rate);
    const double holdSamples = (double) b.holdTime * sampleRate;
    const float wobbleStep = wobbleHz / rate;
    const float wobbleDepth = b.wobble * 0.01f * 0.2f;
    const bool wobbles = b.tape && b.wobble > 0.0f;
    const bool loosesTone = b.tape && b.toneLoss > 0.0f;
    const float toneExponent = b.toneLoss * 0.02f;
    const double toneScale = -2.0 * juce::MathConstants<double>::pi / sampleRate;

    float* const lineLeft = lineL.data();
    float* const lineRight = lineR.data();

    for (int i = 0; i < numSamples; ++i)
    {
        // The input is kept because the output overwrites the same buffers. It goes into the lines
        // before the read, so that a lag of 0 means the present sample.
        const float dryL = left[i];
        const float dryR = right[i];
        outputGain += (b.targetGain - outputGain) * 0.002f;
        lineLeft[writePos] = dryL;
        lineRight[writePos] = dryR;

        bool stopNow = b.stopSwitch;

        if (b.tempo)
        {
            // u counts the beats since the chosen beat of the cycle. With the defaults (cycle 8,
            // At 3, length 2) beat 12 gives 4 - 3 = 1 and a stop, while beat 13.5 gives 2.5 and
            // none.
            const double u = std::fmod (b.beatAtStart + i * b.beatStep, b.cycleBeats) - b.atBeat;
            stopNow = stopNow || (u >= 0.0 && u < b.lengthBeats);
        }

        switch (state)
        {
            case running:
                if (stopNow)
                {
                    state = stopping;
                    progress = 0.0f;
                    // The tone filters start from the present input, since state left over from an
                    // earlier stop would be heard as a jump.
                    toneStateL = dryL;
                    toneStateR = dryR;
                }
                break;

            case stopping:
                progress += stopStep;

                if (progress >= 1.0f)
                {
                    progress = 1.0f;
                    holdCounter = 0;
                    state = stopped;
                }
                else if (! stopNow)
                {
                    state = starting;   // from the progress reached, without holding
                }
                break;

            case stopped:
                ++holdCounter;

                // Both conditions must be met: an early release still waits out the hold time, and
                // a longer press extends the standstill.
                if (! stopNow && (double) holdCounter >= holdSamples)
                    state = starting;
                break;

            case starting:
                progress -= startStep;

                if (stopNow)
                {
                    // The progress is kept, so the speed turns round where it is instead of
                    // jumping.
                    state = stopping;
                }
                else if (progress <= 0.0f)
                {
                    progress = 0.0f;
                    recoveryFade = 0.0f;
                    state = recovering;
                }
                break;

            default:
                // A stop request is not looked at during the crossfade; one that lasts takes
                // effect from running, with the lag back at 0.
                recoveryFade += fadeStep;

                if (recoveryFade >= 1.0f)
                {
                    state = running;
                    lag = 0.0;   // only now: the crossfade has reached the live input
                }
                break;
        }

        const bool moving = state == running || state == recovering;
        float speed = moving ? 1.0f : tapeStopSpeed (progress, b.curveExponent);

        if (wobbles && ! moving)
        {
            wobblePhase += wobbleStep;

            if (wobblePhase >= 1.0f)
                wobblePhase -= 1.0f;

            const float s = std::sin (2.0f * juce::MathConstants<float>::pi * wobblePhase);
            // The factor (1 - speed) fades the wobble out towards normal speed. At speed 0.5 and
            // the full depth of 0.2 the swing is 10 %, so the speed moves between 0.45 and 0.55.
            speed = std::max (0.0f, (s * wobbleDepth * (1.0f - speed) + 1.0f) * speed);
        }

        // The write head moves one sample and the read head `speed` samples, so at speed 0.25 the
        // gap grows by 0.75. The start ramp does not shrink it; it returns to 0 when the recovery
        // ends. The limit keeps the read inside the line however long the standstill lasts.
        lag = std::min (lag + (1.0 - (double) speed), b.maxLag);

        if (state == running)
        {
            left[i] = dryL * outputGain;
            right[i] = dryR * outputGain;

            // The write head must advance here too, because continue skips the end of the loop.
            // The lines thus keep filling while running, and the past is there when a stop begins.
            if (++writePos >= lineSize)
                writePos = 0;

            continue;
        }

        const float c = state == recovering ? 1.0f : std::clamp (speed / silentBelowSpeed, 0.0f, 1.0f);
        // A smoothstep: speed 0.02 gives c = 0.5 and an envelope of 0.5. At speed 0 it is silent,
        // so a read head at rest on one sample leaves no constant level in the output.
        const float envelope = (3.0f - 2.0f * c) * c * c;

        float k = 1.0f;

        if (loosesTone)
        {
            // The cutoff follows the speed from 20 kHz down to 300 Hz at the lowest. With Tone
            // Loss at 100 the exponent is 2, so half speed gives 20000 x 0.25 = 5000 Hz. k is the
            // one-pole coefficient for it.
            const double cutoff = std::max (20000.0 * std::pow ((double) std::max (speed, 0.0f), (double) toneExponent), 300.0);
            k = (float) (1.0 - std::exp (toneScale * cutoff));
        }

        double readAt = (double) writePos - lag;

        // One wrap is enough, as the lag stays at least 8 samples below the line length.
        if (readAt < 0.0)
            readAt += (double) lineSize;

        float valueL = readBehind (lineLeft, lineSize, writePos, lag, readAt);
        float valueR = readBehind (lineRight, lineSize, writePos, lag, readAt);

        if (k < 1.0f)
        {
            toneStateL += (valueL - toneStateL) * k;
            toneStateR += (valueR - toneStateR) * k;
            valueL = toneStateL;
            valueR = toneStateR;
        }

        if (state == recovering)
        {
            valueL = (1.0f - recoveryFade) * valueL + recoveryFade * dryL;
            valueR = (1.0f - recoveryFade) * valueR + recoveryFade * dryR;
        }

        left[i] = ((valueL * envelope - dryL) * b.mix + dryL) * outputGain;
        right[i] = ((valueR * envelope - dryR) * b.mix + dryR) * outputGain;

        if (++writePos >= lineSize)
            writePos = 0;
    }

    publish (b);
}

void TapeStop::publish (const Block& b) noexcept
{
    // The time is rebuilt from the state and the block's settings. Halfway through the start ramp
    // at the defaults it is 0.5 x 0.4 + 0.3 + 1.2 = 1.7 s. The published speed leaves the wobble
    // out.
    const bool moving = state == running || state == recovering;
    float seconds = 0.0f;

    switch (state)
    {
        case stopping:   seconds = b.stopTime * progress; break;
        case stopped:    seconds = (float) holdCounter / (float) sampleRate + b.stopTime; break;
        case starting:   seconds = (1.0f - progress) * b.startTime + b.holdTime + b.stopTime; break;
        case recovering: seconds = b.holdTime + b.stopTime + b.startTime; break;
        default:         break;
    }

    meterValues[0].store (moving ? 1.0f : tapeStopSpeed (progress, b.curveExponent), std::memory_order_relaxed);
    meterValues[1].store ((float) state, std::memory_order_relaxed);
    meterValues[2].store (seconds, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeTapeStop()
{
    return std::make_unique<TapeStop>();
}

} // namespace ondrel
