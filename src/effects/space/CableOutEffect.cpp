/*
 * Sends the channel, at a smoothed gain, into one or two device rings and can then silence the
 * channel itself. process() calls writeDestination(), which stages interleaved frames on the stack
 * and writes them to the ring of a destination's tap. Names take another path: setExtraValue()
 * collects numbers until a name is whole, then setDestination() stores it, sets the atomic flag
 * that process() reads and attaches the sink.
 */
#include "effects/space/CableOutEffect.h"

#include "hardware/DeviceNameChunks.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef* cableOutParams()
    {
        static const ParamDef table[] = {
            { "Gain", -60.0f, 12.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT ROUTER", 0.0f },
            { "Mode", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "OUTPUT ROUTER", 1.0f, "Pass through|Send only" },
            { "Gain 2", -60.0f, 12.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT ROUTER", 0.0f },
        };
        static_assert (std::size (table) == CableOutEffect::numCableOutParams);
        return table;
    }

    float glideCoefficient (double rate) noexcept
    {
        // The share of the remaining distance kept per sample: at 48000 Hz it is exp (-1 / 480),
        // about 0.9979, so 480 samples cover some 63% of a gain change.
        return (float) std::exp (-1.0 / (rate * 0.01));
    }

    // A non-finite sample never reaches an extra device: the mixer's own guard zeroes the
    // channel, and the ring must not play out what it zeroed.
    inline float finiteOrZero (float v) noexcept
    {
        return std::isfinite (v) ? v : 0.0f;
    }

    inline int clampDestination (int i) noexcept
    {
        // An index out of range picks the nearest destination: -1 gives 0 and 5 gives 1.
        return std::clamp (i, 0, CableOutEffect::numDestinations - 1);
    }
}

//==============================================================================
CableOutEffect::CableOutEffect()
    : BuiltInInsertEffect (cableOutParams(), numCableOutParams)
{
    for (auto& d : destinations)
        initSinkTap (d.tap);

    smoothing = glideCoefficient (sampleRate);
    initParamValues();
}

CableOutEffect::~CableOutEffect()
{
    for (auto& d : destinations)
    {
        d.active.store (false, std::memory_order_relaxed);
        destroySinkTap (d.tap);
        d.name = {};
    }
}

float CableOutEffect::gainOfDb (float db) noexcept
{
    // The bottom of the range would otherwise still pass 0.001 of the signal; -6 dB gives about
    // 0.5.
    return db <= silentGainDb ? 0.0f : std::pow (10.0f, db * 0.05f);
}

void CableOutEffect::prepare (double newRate, int)
{
    sampleRate = newRate;
    smoothing = glideCoefficient (newRate);

    for (auto& d : destinations)
    {
        // The rate first, then the generation (release): a reader that sees the new
        // generation reads the new rate with it and re-anchors.
        d.tap.ring->writerRate.exchange (newRate);
        d.tap.ring->generation.fetch_add (1, std::memory_order_release);
    }

    reset();
}

void CableOutEffect::reset() noexcept
{
    destinations[0].smoothedGain = gainOfDb (param (gain));
    destinations[1].smoothedGain = gainOfDb (param (gain2));
}

void CableOutEffect::writeDestination (Destination& d, float target, const float* left, const float* right, int n) noexcept
{
    const float step = 1.0f - smoothing;
    float g = d.smoothedGain;
    float staged[2 * chunkFrames];

    for (int start = 0; start < n; start += chunkFrames)
    {
        // The last chunk takes what is left: 600 frames go out as 256, 256 and 88, so the staging
        // buffer never overflows.
        const int count = std::min (chunkFrames, n - start);
        const float* l = left + start;
        const float* r = right + start;

        for (int j = 0; j < count; ++j)
        {
            // The gain moves with each frame and is carried across chunks and blocks, so neither
            // boundary makes a step.
            g += (target - g) * step;
            staged[2 * j] = finiteOrZero (g * l[j]);
            staged[2 * j + 1] = finiteOrZero (g * r[j]);
        }

        // Frames first, then the write count with release ordering.
        d.tap.ring->write (staged, count, 2);
    }

    d.smoothedGain = g;
}

void CableOutEffect::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    writeDestination (destinations[0], gainOfDb (param (gain)), left, right, numSamples);

    // The acquire pairs with the release store in setDestination(). While the flag is off the
    // smoothed gain stands still, and a destination named again glides on from there.
    if (destinations[1].active.load (std::memory_order_acquire))
        writeDestination (destinations[1], gainOfDb (param (gain2)), left, right, numSamples);

    // Must come after the ring writes, which read these same buffers.
    if (param (mode) > 0.5f)
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
    }
}

//==============================================================================
double CableOutEffect::extraValue (int i) const
{
    if (i < 0 || i >= numNameValues)
        return 0.0;

    // With 16 chunks per name, value 18 is chunk 2 of destination 1.
    return nameChunkValue (destinations[i / DeviceNameChunks::numChunks].name, i % DeviceNameChunks::numChunks);
}

void CableOutEffect::setExtraValue (int i, double v)
{
    if (i < 0 || i >= numNameValues)
        return;

    stagedValues[i] = v;

    // Only the last chunk applies the name, so the others must be staged before it; a
    // half-replaced name is not sent to the device.
    if (i % DeviceNameChunks::numChunks == DeviceNameChunks::numChunks - 1)
    {
        const int dest = i / DeviceNameChunks::numChunks;
        setDestination (dest, nameFromChunkValues (stagedValues + dest * DeviceNameChunks::numChunks));
    }
}

juce::String CableOutEffect::destinationName (int i) const
{
    return destinations[clampDestination (i)].name;
}

bool CableOutEffect::setDestination (int i, const juce::String& deviceName)
{
    auto& d = destinations[clampDestination (i)];

    // The same name counts as done only if it is empty or its sink is open; otherwise the call
    // goes on and tries to attach again.
    if (deviceName == d.name && (deviceName.isEmpty() || isSinkOpen (d.tap)))
        return true;

    d.name = deviceName;
    // The flag follows the name, not the result of the attach below, so the ring is written even
    // if the device did not open.
    d.active.store (deviceName.isNotEmpty(), std::memory_order_release);
    return attachSinkToDevice (d.tap, deviceName);
}

bool CableOutEffect::isDestinationOpen (int i) const
{
    return isSinkOpen (destinations[clampDestination (i)].tap);
}

SinkTap& CableOutEffect::destinationTap (int i)
{
    return destinations[clampDestination (i)].tap;
}

bool CableOutEffect::isDestinationActive (int i) const noexcept
{
    return destinations[clampDestination (i)].active.load (std::memory_order_acquire);
}

//==============================================================================
std::unique_ptr<InsertEffect> createCableOutEffect()
{
    return std::make_unique<CableOutEffect>();
}

} // namespace ondrel
