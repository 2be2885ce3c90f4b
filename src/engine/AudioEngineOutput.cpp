// Stage B of a channel: fader, pan, meters, Aux copy, sends, output delay and routing.

#include "engine/AudioEngine.h"

#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <cmath>

namespace ondrel
{

namespace
{
    using namespace engineDsp;

    constexpr double panTimeConstantSeconds = 0.025;
    constexpr float panSnapDistance = 1e-5f;
    constexpr int maxHardwarePair = 256;
    constexpr int numUserBuses = 256;

    void addStereo (EngineBuffer& bus, const float* l, const float* r, int n) noexcept
    {
        bus.clear = false;
        add (bus.channel (0), l, n);
        add (bus.channel (1), r, n);
    }
}

void AudioEngine::addWithGain (float* d, const float* s, int n, float g0, float g1) noexcept
{
    if (d == nullptr || s == nullptr || n <= 0)
        return;

    if (g0 == g1)
    {
        juce::FloatVectorOperations::addWithMultiply (d, s, g1, n);
        return;
    }

    const float step = (g1 - g0) / (float) n;

    for (int i = 0; i < n; ++i)
        d[i] += s[i] * (g0 + (float) i * step);
}

void AudioEngine::addToInternalBus (int bus, const float* left, const float* right, int n, float g0, float g1) noexcept
{
    if (bus < 1 || bus > numBuses)
        return;

    busBuffer.clear = false;
    addWithGain (busBuffer.channel (2 * bus - 2), left, n, g0, g1);
    addWithGain (busBuffer.channel (2 * bus - 1), right, n, g0, g1);
    busUsed[(size_t) bus] = 1;
}

//==============================================================================
void AudioEngine::runStageB (const BlockContext& ctx, EngineChannel& ch, float* const* outputs, int numOutputs) noexcept
{
    const auto start = clock.highResolutionTicks();
    const int n = ctx.numSamples;

    if (ch.active.load (std::memory_order_relaxed))
    {
        const bool mute = ch.mute.load (std::memory_order_relaxed);

        if (ch.type.load (std::memory_order_relaxed) == EngineChannel::group)
        {
            const int g = ch.index.load (std::memory_order_relaxed);
            processSendsAndOutputs (ctx, ch, n, mute, (g >= 1 && g <= numGroups) ? allSends : noSends, outputs, numOutputs);
            applyOutputDelay (ch, n);
            routeToDestination (ch.outputId.load (std::memory_order_relaxed), true, n, outputs, numOutputs, g);
            routeExtraOutputs (ch, true, n, outputs, numOutputs);
        }
        else
        {
            const bool silenced = (ch.hasGenerator.load (std::memory_order_relaxed) && mute)
                               || (ctx.soloActive && ! ch.solo.load (std::memory_order_relaxed)
                                   && ! ch.safe.load (std::memory_order_relaxed));
            processSendsAndOutputs (ctx, ch, n, silenced, allSends, outputs, numOutputs);
            applyOutputDelay (ch, n);
            routeToDestination (ch.outputId.load (std::memory_order_relaxed), false, n, outputs, numOutputs, 0);
            routeExtraOutputs (ch, false, n, outputs, numOutputs);
        }
    }

    const auto t = clock.highResolutionTicks() - start;
    stageBTotal += t;

    if (t > stageBMax)
    {
        stageBMax = t;
        stageBMaxType = ch.type.load (std::memory_order_relaxed);
        stageBMaxIndex = ch.index.load (std::memory_order_relaxed);
    }
}

void AudioEngine::processSendsAndOutputs (const BlockContext& ctx, EngineChannel& ch, int n, bool silenced,
                                          int sendsMode, float* const* outputs, int numOutputs) noexcept
{
    stageBBuffer.clear = false;
    float* outL = stageBBuffer.channel (0);
    float* outR = stageBBuffer.channel (1);
    const float* inL = ch.hasLeft ? ch.workL.data() : nullptr;
    const float* inR = ch.monoOut ? inL : (ch.hasRight ? ch.workR.data() : nullptr);

    float target = 0.0f;

    if (! silenced && ! ch.noInput)
    {
        target = ch.fader.load (std::memory_order_relaxed);

        if (ch.phase.load (std::memory_order_relaxed))
            target = -target;
    }

    auto& matrix = ch.insertsInPlay ? ch.panWet : ch.panDry;
    std::array<float, 4> m;

    for (size_t k = 0; k < 4; ++k)
        m[k] = matrix[k].load (std::memory_order_relaxed);

    if (! ch.panStateValid)
    {
        ch.panState = m;
        ch.panStateValid = true;
    }

    if (sampleRate != smoothingRate)
    {
        smoothingRate = sampleRate;
        panSmoothing = (float) (1.0 - std::exp (-1.0 / (sampleRate * panTimeConstantSeconds)));
    }

    float distance = 0.0f;

    for (size_t k = 0; k < 4; ++k)
        distance = std::max (distance, std::abs (m[k] - ch.panState[k]));

    const bool moving = distance > panSnapDistance;

    if (! moving)
        ch.panState = m;

    float g = ch.gainState;
    const float step = (target - g) / (float) n;
    auto& p = ch.panState;

    if (moving || step != 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            if (moving)
                for (size_t k = 0; k < 4; ++k)
                    p[k] += (m[k] - p[k]) * panSmoothing;

            const float l = inL != nullptr ? inL[i] : 0.0f;
            const float r = inR != nullptr ? inR[i] : 0.0f;
            outL[i] = (p[0] * l + p[1] * r) * g;
            outR[i] = (p[2] * l + p[3] * r) * g;
            g += step;
        }
    }
    else if (inL == nullptr)
    {
        zero (outL, n);
        zero (outR, n);
    }
    else
    {
        juce::FloatVectorOperations::copyWithMultiply (outL, inL, g * p[0], n);
        juce::FloatVectorOperations::copyWithMultiply (outR, inL, g * p[2], n);

        if (inR != nullptr)
        {
            juce::FloatVectorOperations::addWithMultiply (outL, inR, g * p[1], n);
            juce::FloatVectorOperations::addWithMultiply (outR, inR, g * p[3], n);
        }
    }

    ch.gainState = target;

    if (ch.type.load (std::memory_order_relaxed) == EngineChannel::aux
        && (int) ch.auxL.size() >= n && (int) ch.auxR.size() >= n)
    {
        copy (ch.auxL.data(), outL, n);
        copy (ch.auxR.data(), outR, n);
        ch.auxStamp = blockCounter;
    }

    {
        const float pl = absPeak (outL, n), pr = absPeak (outR, n);

        if (pl > ch.outPeakL.load (std::memory_order_relaxed)) ch.outPeakL.store (pl, std::memory_order_relaxed);
        if (pr > ch.outPeakR.load (std::memory_order_relaxed)) ch.outPeakR.store (pr, std::memory_order_relaxed);
    }

    // Sends.
    if (sendsMode == noSends || inL == nullptr)
    {
        ch.sendGainState.fill (0.0f);
        ch.sendLastIds.fill (0);
        return;
    }

    const bool haveSendLines = (int) ch.sendDelayL.size() >= EngineChannel::numSends * EngineChannel::sendDelaySegment
                            && (int) ch.sendDelayR.size() >= EngineChannel::numSends * EngineChannel::sendDelaySegment;

    for (size_t k = 0; k < (size_t) EngineChannel::numSends; ++k)
    {
        const int id = ch.sendIds[k].load (std::memory_order_relaxed);
        const float j = (id < 2 || silenced || ch.sendOff[k].load (std::memory_order_relaxed))
                          ? 0.0f : ch.sendGains[k].load (std::memory_order_relaxed);

        // A send whose destination changed starts again from silence.
        if (id != ch.sendLastIds[k])
        {
            ch.sendLastIds[k] = id;
            ch.sendGainState[k] = 0.0f;
        }

        const float kGain = ch.sendGainState[k];

        if (kGain == 0.0f && j == 0.0f)
            continue;

        ch.sendGainState[k] = j;

        const float* sl = outL;
        const float* sr = outR;

        if (ch.sendPre[k].load (std::memory_order_relaxed))
        {
            sl = inL;
            sr = inR != nullptr ? inR : inL;
        }

        const int delay = ch.sendDelays[k].load (std::memory_order_relaxed);

        if (delay > 0 && haveSendLines)
        {
            constexpr int mask = EngineChannel::sendDelaySegment - 1;
            float* segL = ch.sendDelayL.data() + k * (size_t) EngineChannel::sendDelaySegment;
            float* segR = ch.sendDelayR.data() + k * (size_t) EngineChannel::sendDelaySegment;

            if (kGain == 0.0f)
            {
                zero (segL, EngineChannel::sendDelaySegment);
                zero (segR, EngineChannel::sendDelaySegment);
            }

            const int d = std::min (delay, mask);
            float* dl = sendDelayBuffer.channel (0);
            float* dr = sendDelayBuffer.channel (1);
            int pos = ch.sendDelayPos[k];

            for (int i = 0; i < n; ++i)
            {
                segL[pos] = sl[i];
                segR[pos] = sr[i];
                dl[i] = segL[(pos - d) & mask];
                dr[i] = segR[(pos - d) & mask];
                pos = (pos + 1) & mask;
            }

            ch.sendDelayPos[k] = pos;
            sl = dl;
            sr = dr;
        }

        if (const int bus = decodeSendId (id); bus >= 1)
        {
            if (sendsMode == allSends)
                addToInternalBus (bus, sl, sr, n, kGain, j);
        }
        else if (const int pair = sendOutputPairIndex (id); pair >= 1 && pair <= maxHardwarePair)
        {
            addWithGain (deviceOutput (outputMap, 2 * pair - 2, outputs, numOutputs), sl, n, kGain, j);
            addWithGain (deviceOutput (outputMap, 2 * pair - 1, outputs, numOutputs), sr, n, kGain, j);
        }
    }
}

void AudioEngine::applyOutputDelay (EngineChannel& ch, int n) noexcept
{
    const int delay = ch.outputDelay.load (std::memory_order_relaxed);

    if (delay <= 0 || (int) ch.outDelayL.size() < EngineChannel::outputDelayLength
        || (int) ch.outDelayR.size() < EngineChannel::outputDelayLength)
        return;

    constexpr int mask = EngineChannel::outputDelayLength - 1;
    const int d = std::min (delay, mask);
    float* l = stageBBuffer.channel (0);
    float* r = stageBBuffer.channel (1);
    float* dl = ch.outDelayL.data();
    float* dr = ch.outDelayR.data();
    int pos = ch.outDelayPos;

    for (int i = 0; i < n; ++i)
    {
        dl[pos] = l[i];
        dr[pos] = r[i];
        l[i] = dl[(pos - d) & mask];
        r[i] = dr[(pos - d) & mask];
        pos = (pos + 1) & mask;
    }

    ch.outDelayPos = pos;
}

void AudioEngine::routeToDestination (int id, bool fromMasterOrGroup, int n, float* const* outputs,
                                      int numOutputs, int ownGroup) noexcept
{
    const float* l = stageBBuffer.channel (0);
    const float* r = stageBBuffer.channel (1);
    int idx = 0;
    auto kind = decodeDestinationId (id, idx);

    // A Master or Group never feeds a bus, nor a Group its own bus: those go to the Master
    // with the same number.
    if ((fromMasterOrGroup && kind == DestinationKind::bus)
        || (kind == DestinationKind::group && ownGroup > 0 && idx == ownGroup))
        kind = DestinationKind::master;

    switch (kind)
    {
        case DestinationKind::master:
            addStereo (masterBuses[(size_t) std::min (std::max (idx, 1), masterCount)], l, r, n);
            break;

        case DestinationKind::group:
            if (idx >= 1 && idx <= numGroups)
                addStereo (groupBuses[(size_t) idx], l, r, n);
            break;

        case DestinationKind::outputChannel:
            if (idx >= 1 && idx <= maxDeviceChannels)
            {
                if (auto* o = deviceOutput (outputMap, idx - 1, outputs, numOutputs))
                {
                    juce::FloatVectorOperations::addWithMultiply (o, l, 0.5f, n);
                    juce::FloatVectorOperations::addWithMultiply (o, r, 0.5f, n);
                }
            }
            break;

        case DestinationKind::outputPair:
            if (idx >= 1 && idx <= maxHardwarePair)
            {
                if (auto* o = deviceOutput (outputMap, 2 * idx - 2, outputs, numOutputs))
                    add (o, l, n);

                if (auto* o = deviceOutput (outputMap, 2 * idx - 1, outputs, numOutputs))
                    add (o, r, n);
            }
            break;

        case DestinationKind::bus:
            addToInternalBus (idx, l, r, n, 1.0f, 1.0f);
            break;

        case DestinationKind::none:
        default:
            break;
    }
}

void AudioEngine::routeExtraOutputs (EngineChannel& ch, bool fromMasterOrGroup, int n,
                                     float* const* outputs, int numOutputs) noexcept
{
    const int type = ch.type.load (std::memory_order_relaxed);
    const bool isMaster = type == EngineChannel::master;
    const bool ordinary = type == EngineChannel::audio || type == EngineChannel::instrument || type == EngineChannel::aux;
    const int ownGroup = type == EngineChannel::group ? ch.index.load (std::memory_order_relaxed) : 0;

    for (auto& slot : ch.extraOutputs)
    {
        const int id = slot.load (std::memory_order_relaxed);

        if (id <= 0)
            continue;

        int idx = 0;
        const auto kind = decodeDestinationId (id, idx);

        if (kind == DestinationKind::none)
            continue;

        if (kind == DestinationKind::master && isMaster)
            continue;

        if (kind == DestinationKind::group && ! ordinary)
            continue;

        if (kind == DestinationKind::bus && (! ordinary || idx < 1 || idx > numUserBuses))
            continue;

        routeToDestination (id, fromMasterOrGroup, n, outputs, numOutputs, ownGroup);
    }
}

} // namespace ondrel
