/*
 * Delays a stereo signal through two circular lines that share one write position and one
 * smoothed, fractional delay. prepare sizes the lines and derives the glide for the rate; process
 * then writes each input sample, steps the delay towards its target and reads back with linear
 * interpolation. Until prepare has run, the length is 0 and audio passes unchanged.
 */
#include "effects/space/LipSync.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef* lipSyncParams()
    {
        static const ParamDef table[] = {
            { "Delay", 0.0f, 2000.0f, 0.0f, "ms", 0.0f, 1, "DELAY", 0.0f },
            { "Frame Rate", 0.0f, 4.0f, 2.0f, "", 0.0f, 0, "DELAY", 1.0f, "24 fps|25 fps|30 fps|50 fps|60 fps" },
        };
        static_assert (std::size (table) == LipSync::numLipSyncParams);
        return table;
    }
}

//==============================================================================
LipSync::LipSync()
    : BuiltInInsertEffect (lipSyncParams(), numLipSyncParams)
{
    initParamValues();
}

void LipSync::prepare (double newRate, int)
{
    sampleRate = newRate;
    // 2.05 seconds leaves room beyond the longest delay of 2 seconds, so the read position cannot
    // run past the oldest sample.
    length = 8 + (int) (2.05 * newRate);
    glide = (float) (1.0 - std::exp (-1.0 / (newRate * 0.25 * 0.25)));
    lineLeft.assign ((size_t) length, 0.0f);
    lineRight.assign ((size_t) length, 0.0f);
    // Also returns the write position to 0, since an old one could lie outside lines that a lower
    // rate has made shorter.
    reset();
}

void LipSync::reset() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writePos = 0;
    smoothed = -1.0f;
}

void LipSync::process (float* left, float* right, int numSamples) noexcept
{
    if (length == 0)
        return;

    const float target = param (delayMs) * 0.001f * (float) sampleRate;
    const auto len = (float) length;

    // A negative value marks a fresh start: the delay jumps to the target here, and only later
    // changes glide.
    if (smoothed < 0.0f)
        smoothed = target;

    float s = smoothed;
    float* lineL = lineLeft.data();
    float* lineR = lineRight.data();

    for (int i = 0; i < numSamples; ++i)
    {
        s += (target - s) * glide;
        // Written before the read, so that a delay of 0 returns the current sample.
        lineL[writePos] = left[i];
        lineR[writePos] = right[i];

        // With a length of 10, write position 2 and delay 5.5, p goes from -3.5 to 6.5 and the
        // output lies halfway between slots 6 and 7.
        float p = (float) writePos - s;
        while (p < 0.0f)
            p += len;

        int a = (int) p;
        const float f = p - (float) a;
        // Just behind the write position, p + length can round up to the length itself.
        if (a >= length)
            a -= length;
        const int b = a + 1 == length ? 0 : a + 1;

        left[i] = lineL[a] + (lineL[b] - lineL[a]) * f;
        right[i] = lineR[a] + (lineR[b] - lineR[a]) * f;

        if (++writePos == length)
            writePos = 0;
    }

    smoothed = s;
}

//==============================================================================
std::unique_ptr<InsertEffect> makeLipSync()
{
    return std::make_unique<LipSync>();
}

} // namespace ondrel
