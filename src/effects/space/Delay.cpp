/*
 * Echoes a stereo signal through two ring lines in one of three routings, with filtered feedback,
 * and can swap the lines for a longer or shorter pair while audio runs. updateOffAudioThread()
 * allocates a new pair into the pending slot; process() starts by taking it and parks the old one
 * in the retired slot, which the next updateOffAudioThread() frees. Allocating and freeing thus
 * stay out of process(). prepare() empties both slots and replaces the current pair directly, so
 * it must not overlap with either.
 */
#include "effects/space/Delay.h"

#include "effects/space/CubicInterpolation.h"
#include "effects/space/MixGains.h"
#include "effects/space/NoteLengths.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef delayParams[] = {
        { "Mode", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "DELAY", 1.0f, "Ping-Pong|Stereo|Mono" },
        { "Base", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "DELAY", 1.0f, "ms|Tempo" },
        { "Time", 1.0f, 2000.0f, 375.0f, "ms", 300.0f, 1, "DELAY", 0.1f, nullptr, Delay::base, 0 },
        { "Note", 0.0f, 21.0f, (float) NoteLengths::quarter, "", 0.0f, 0, "DELAY", 1.0f, NoteLengths::choices,
          Delay::base, 1 },
        { "R Ratio", 25.0f, 200.0f, 100.0f, "%", 100.0f, 0, "DELAY" },
        { "Feedback", 0.0f, 95.0f, 35.0f, "%", 0.0f, 0, "FEEDBACK" },
        { "Lo Cut", 20.0f, 1000.0f, 80.0f, "Hz", 200.0f, 0, "FEEDBACK" },
        { "Hi Cut", 1000.0f, 20000.0f, 7000.0f, "Hz", 6000.0f, 0, "FEEDBACK" },
        { "Mix", 0.0f, 100.0f, 30.0f, "%", 0.0f, 0, "OUTPUT" },
    };
    static_assert (std::size (delayParams) == Delay::numDelayParams);

    constexpr double maxTimeMs = 180000.0;
    // About 1667 samples for 63% of a change, some 35 ms at 48000 Hz; the read point slides
    // meanwhile, which bends the pitch of the echoes instead of clicking.
    constexpr double glidePerSample = 0.0006;
    constexpr float twoPi = 6.2831855f;

    // A pair up to this long is kept however short the times become.
    constexpr double keepAnyPairUpToMs = 8000.0;

    // The feedback path: the high cut keeps what lies below "Hi Cut"; subtracting the
    // low-cut state removes what lies below "Lo Cut".
    inline float feedbackFilter (float x, float& h, float& l, float aHi, float aLo) noexcept
    {
        h += (x - h) * aHi;
        l += (h - l) * aLo;
        return h - l;
    }
}

//==============================================================================
DelayLinePair::DelayLinePair (int n) : length (n)
{
    for (auto& line : lines)
        line.assign ((size_t) n, 0.0f);
}

//==============================================================================
Delay::Delay()
    : BuiltInInsertEffect (delayParams)
{
    initParamValues();
}

Delay::~Delay()
{
    // Pairs still waiting in a slot belong to this object; deleting an empty slot's null does
    // nothing.
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

double Delay::leftTimeMs() const noexcept
{
    if (param (base) < 0.5f)
        return param (time);

    const int index = std::clamp ((int) std::lround (param (note)), 0, NoteLengths::count - 1);
    // The tempo is bounded before it is turned into a time, so a zero or wild value cannot give an
    // endless delay.
    const double tempo = std::clamp ((double) beatClock::globalTempo().load (std::memory_order_relaxed), 20.0, 400.0);
    return std::clamp (NoteLengths::milliseconds (index, tempo), 1.0, maxTimeMs);
}

double Delay::rightTimeMs() const noexcept
{
    return std::min ((double) param (rightRatio) * leftTimeMs() * 0.01, maxTimeMs);
}

double Delay::longestTimeMs() const noexcept
{
    // Below 100% the left side is the longer one, so the ratio counts as at least 1. 1500 ms at
    // 150% asks for 2250 ms, while 500 ms still asks for the floor of 2000.
    const double ratio = std::max ((double) param (rightRatio) * 0.01, 1.0);
    return std::max (2000.0, std::min (leftTimeMs() * ratio, maxTimeMs));
}

int Delay::lineLengthFor (double longestMs, double rate) noexcept
{
    // Times are rounded up to half seconds, so small moves of a control ask for the same length.
    // 2000 ms gives 2.05 s, about 98416 samples at 48000 Hz; 2100 ms gives 2.55 s.
    return (int) std::ceil ((std::ceil (longestMs / 500.0) * 0.5 + 0.05) * rate) + 16;
}

//==============================================================================
void Delay::prepare (double newRate, int)
{
    preparedRate = newRate;
    sampleRate = newRate;

    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    current.reset();

    const int n = lineLengthFor (longestTimeMs(), newRate);
    current = std::make_unique<DelayLinePair> (n);
    // An atomic copy of the length lets updateOffAudioThread() compare sizes without touching the
    // current pair, which process() may be replacing.
    currentLength.store (n, std::memory_order_release);

    reset();

    // The times start at their targets, so the first echoes after a prepare do not slide in pitch.
    smoothedLeftMs = leftTimeMs();
    smoothedRightMs = rightTimeMs();
}

void Delay::clearProcessingState() noexcept
{
    // Index 0 fits a line of any length, whereas the old index could lie past the end of a shorter
    // new pair.
    writeIndex = 0;
    highCutL = lowCutL = highCutR = lowCutR = 0.0f;
}

void Delay::reset() noexcept
{
    if (current != nullptr)
        for (auto& line : current->lines)
            std::fill (line.begin(), line.end(), 0.0f);

    clearProcessingState();
}

void Delay::updateOffAudioThread()
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);

    // A pair not yet taken blocks further requests; a later call compares the need again once it
    // has been taken.
    if (preparedRate <= 0.0 || pending.load (std::memory_order_acquire) != nullptr)
        return;

    const int needed = lineLengthFor (longestTimeMs(), preparedRate);
    const int have = currentLength.load (std::memory_order_acquire);

    // Keep the current pair over a wide range, so that turning the time knob does not
    // cause a stream of new lines: anything up to eight seconds, or up to three times
    // the need.
    const bool replace = needed > have || (have > lineLengthFor (keepAnyPairUpToMs, preparedRate) && needed * 3 < have);
    // A pair for 30 s is replaced when 2 s are needed, since three times 2.05 s is less than
    // 30.05; a pair for 6 s is kept.
    if (! replace)
        return;

    auto* fresh = new DelayLinePair (needed);
    delete pending.exchange (fresh, std::memory_order_acq_rel); // only this thread fills the slot: always null
}

void Delay::takePendingPair() noexcept
{
    // The previous retired pair must have been freed by the message thread first, so
    // at most one pair waits in each slot.
    if (retired.load (std::memory_order_acquire) != nullptr)
        return;

    auto* fresh = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (fresh == nullptr)
        return;

    // release() empties the owner first, so the reset on the next line has nothing to free on the
    // audio thread.
    retired.store (current.release(), std::memory_order_release);
    current.reset (fresh);
    currentLength.exchange (fresh->length, std::memory_order_acq_rel);

    // The new lines start silent; the old echoes are not carried over.
    clearProcessingState();
}

void Delay::process (float* left, float* right, int numSamples) noexcept
{
    // Has to come before the length and line pointers are read below, as it may replace the pair
    // they belong to.
    takePendingPair();

    if (current == nullptr)
        return;

    const int n = current->length;
    float* line0 = current->lines[0].data();
    float* line1 = current->lines[1].data();

    const int m = std::clamp ((int) std::lround (param (mode)), 0, 2);
    const float fb = param (feedback) * 0.01f;
    const double targetLeft = leftTimeMs();
    const double targetRight = rightTimeMs();
    const float rate = (float) preparedRate;
    const float aHi = 1.0f - std::exp (-twoPi * param (hiCut) / rate);
    const float aLo = 1.0f - std::exp (-twoPi * param (loCut) / rate);
    const double samplesPerMs = preparedRate * 0.001;
    // Keeps the farthest read and its neighbours inside one lap of the ring. Until a longer pair
    // arrives, a time beyond this is held here.
    const double maxDelay = n - 8;
    const auto gains = MixGains::equalPower (param (mix));

    int w = writeIndex;
    double sl = smoothedLeftMs, sr = smoothedRightMs;
    float hL = highCutL, lL = lowCutL, hR = highCutR, lR = lowCutR;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = left[i];
        const float xR = right[i];

        sl += (targetLeft - sl) * glidePerSample;
        sr += (targetRight - sr) * glidePerSample;
        // With at least 4 samples of delay the newest point the cubic needs is two behind the
        // write index, so it never touches the slot about to be written.
        const double dL = std::clamp (sl * samplesPerMs, 4.0, maxDelay);
        const double dR = std::clamp (sr * samplesPerMs, 4.0, maxDelay);

        const float e = cubicRingRead (line0, n, w - dL);

        switch (m)
        {
            case pingPong:
            {
                const float f = cubicRingRead (line1, n, w - dR);
                line0[w] = feedbackFilter (f, hL, lL, aHi, aLo) * fb + (xL + xR) * 0.5f;
                line1[w] = e;
                left[i] = e * gains.wet + xL * gains.dry;
                right[i] = f * gains.wet + xR * gains.dry;
                break;
            }
            case stereo:
            {
                const float f = cubicRingRead (line1, n, w - dR);
                // Each side feeds back only into itself, so each needs its own pair of filter
                // states.
                line0[w] = feedbackFilter (e, hL, lL, aHi, aLo) * fb + xL;
                line1[w] = feedbackFilter (f, hR, lR, aHi, aLo) * fb + xR;
                left[i] = e * gains.wet + xL * gains.dry;
                right[i] = f * gains.wet + xR * gains.dry;
                break;
            }
            default:
            {
                line0[w] = feedbackFilter (e, hL, lL, aHi, aLo) * fb + (xL + xR) * 0.5f;
                // The right line is not read in this mode, but silence is written over it so that
                // its old echoes are wiped as the index passes and do not return after a mode
                // change.
                line1[w] = 0.0f;
                left[i] = e * gains.wet + xL * gains.dry;
                right[i] = e * gains.wet + xR * gains.dry;
                break;
            }
        }

        if (++w == n)
            w = 0;
    }

    writeIndex = w;
    smoothedLeftMs = sl;
    smoothedRightMs = sr;
    highCutL = hL;
    lowCutL = lL;
    highCutR = hR;
    lowCutR = lR;
}

//==============================================================================
std::unique_ptr<InsertEffect> makeDelay()
{
    return std::make_unique<Delay>();
}

} // namespace ondrel
