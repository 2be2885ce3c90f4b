// Stage B of a channel: fader, pan, meters, Aux copy, sends, output delay and routing.

#include "engine/AudioEngine.h"

#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <cmath>
#include <utility>

namespace ondrel
{

namespace
{
    using namespace engineDsp;

    // Turns a channel's work buffers into its faded and panned stereo signal and spreads that to
    // sends, buses, groups, masters and device outputs. runStageB sets the order:
    // processSendsAndOutputs fills stageBBuffer and queues the sends, applyOutputDelay shifts the
    // same buffer in place, then the routing calls queue the main and extra destinations. Much of
    // the arithmetic only waits in pendingSums until flushSums runs it, so a buffer that a queued
    // entry reads or writes must not be reused before a flush. Gain, pan, send and delay state
    // stays in the channel between blocks, so that changes glide instead of jumping.
    constexpr double panTimeConstantSeconds = 0.025;
    // The pan glide approaches its target exponentially and would keep creeping; within this
    // distance the state is set to the target, which lets the vector paths take over.
    constexpr float panSnapDistance = 1e-5f;
    constexpr int maxHardwarePair = 256;
    constexpr int numUserBuses = 256;

    inline void addStereo (PendingSums& sums, EngineBuffer& bus, const float* l, const float* r, int n) noexcept
    {
        // The samples reach the bus only at the next flush, so l and r must stay unchanged until
        // then.
        bus.markWritten (n);
        sums.addPair (bus.channel (0), bus.channel (1), l, r, 1.0f, 1.0f, n);
    }

    // One side of the pan, out = inL × a + inR × b (times the per-sample gains), made in
    // the flush. A term whose coefficient is zero adds nothing and is left out.
    inline void producePan (PendingSums& sums, PendingSums::Side side, float* out, const float* inL,
                     const float* inR, float a, float b, const float* gains) noexcept
    {
        // With only b non-zero, inR becomes the single source. With both zero the other branch
        // still queues the output at zero gain, so it does not keep samples of an earlier channel.
        if (a == 0.0f && b != 0.0f && inR != nullptr)
            sums.produce (side, out, inR, nullptr, b, 0.0f, gains);
        else
            sums.produce (side, out, inL, b != 0.0f ? inR : nullptr, a, b, gains);
    }

    // The gain of every sample of a fader ramp as the per-sample loop steps it: g, then
    // g + step, (g + step) + step, and so on.
    void accumulateGains (float* gains, float g, float step, int n) noexcept
    {
        // The gain is added up step by step because g + i * step would round differently from the
        // per-sample loop. For n = 10 the first loop fills 0 to 7 and the second fills 8 and 9.
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            gains[i] = g;      g += step;
            gains[i + 1] = g;  g += step;
            gains[i + 2] = g;  g += step;
            gains[i + 3] = g;  g += step;
        }

        for (; i < n; ++i)
        {
            gains[i] = g;
            g += step;
        }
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

    // The ramp stops one step short of g1, so that the next block can begin exactly there: from 0
    // to 1 over 4 samples the gains are 0, 0.25, 0.5 and 0.75.
    const float step = (g1 - g0) / (float) n;

    for (int i = 0; i < n; ++i)
        d[i] += s[i] * (g0 + (float) i * step);
}

// The sends' bus sums, inline where stage B makes them.
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void AudioEngine::sumIntoBus (int bus, const float* left, const float* right, int n, float g0, float g1) noexcept
{
    if (bus < 1 || bus > numBuses)
        return;

    busBuffer.clear = false;
    // Buses count from 1 and own two neighbouring channels: bus 3 uses channels 4 and 5.
    pendingSums.addPair (busBuffer.channel (2 * bus - 2), busBuffer.channel (2 * bus - 1), left, right, g0, g1, n);

    // The flag puts a bus on the written list once, however many channels feed it while the flag
    // is set.
    if (busUsed[(size_t) bus] == 0)
    {
        busUsed[(size_t) bus] = 1;
        writtenBuses[(size_t) writtenBusCount++] = (std::int16_t) bus;
    }
}

// Gives other callers the same range check and bookkeeping as the inlined sends; the sum is queued
// here too and needs a later flush.
void AudioEngine::addToInternalBus (int bus, const float* left, const float* right, int n, float g0, float g1) noexcept
{
    sumIntoBus (bus, left, right, n, g0, g1);
}

void AudioEngine::flushSums (int n) noexcept
{
    pendingSums.flush (n);

    // Taking the channel out of peakChannel makes the first flush after a produced signal deliver
    // its peaks; further flushes for the same channel leave the meters alone. A meter value is
    // only ever raised here.
    if (auto* ch = std::exchange (peakChannel, nullptr))
    {
        const float pl = pendingSums.takePeak (PendingSums::left);
        const float pr = pendingSums.takePeak (PendingSums::right);

        if (pl > ch->outPeakL.load (std::memory_order_relaxed)) ch->outPeakL.store (pl, std::memory_order_relaxed);
        if (pr > ch->outPeakR.load (std::memory_order_relaxed)) ch->outPeakR.store (pr, std::memory_order_relaxed);
    }
}

//==============================================================================
void AudioEngine::runStageB (const BlockContext& ctx, EngineChannel& ch, float* const* outputs, int numOutputs) noexcept
{
    runStageB (ctx, ch, outputs, numOutputs, clock.highResolutionTicks());
}

// Returns its end time so that a caller can hand it on as the start of the next channel and save a
// clock read. An inactive channel skips the audio work but is still timed.
std::int64_t AudioEngine::runStageB (const BlockContext& ctx, EngineChannel& ch, float* const* outputs, int numOutputs,
                                     std::int64_t start) noexcept
{
    const int n = ctx.numSamples;

    if (ch.active.load (std::memory_order_relaxed))
    {
        const bool mute = ch.mute.load (std::memory_order_relaxed);

        if (ch.type.load (std::memory_order_relaxed) == EngineChannel::group)
        {
            const int g = ch.index.load (std::memory_order_relaxed);
            // A group whose index is out of range still reaches its outputs, but its sends are
            // left out and their ramps reset.
            processSendsAndOutputs (ctx, ch, n, mute, (g >= 1 && g <= numGroups) ? allSends : noSends, outputs, numOutputs);
            applyOutputDelay (ch, n);
            routeToDestination (ch.outputId.load (std::memory_order_relaxed), true, n, outputs, numOutputs, g);
            routeExtraOutputs (ch, true, n, outputs, numOutputs);
        }
        else
        {
            // Outside groups, mute counts here only for a channel with a generator, while an
            // active solo silences whatever is neither soloed nor safe. Silencing only sets the
            // target gain to zero, so the signal fades over the block instead of being cut.
            const bool silenced = (ch.hasGenerator.load (std::memory_order_relaxed) && mute)
                               || (ctx.soloActive && ! ch.solo.load (std::memory_order_relaxed)
                                   && ! ch.safe.load (std::memory_order_relaxed));
            processSendsAndOutputs (ctx, ch, n, silenced, allSends, outputs, numOutputs);
            applyOutputDelay (ch, n);
            routeToDestination (ch.outputId.load (std::memory_order_relaxed), false, n, outputs, numOutputs, 0);
            routeExtraOutputs (ch, false, n, outputs, numOutputs);
        }

        // The queued sums read stageBBuffer, which the next channel overwrites, so they have to
        // run before this channel ends.
        flushSums (n);
    }

    const auto end = clock.highResolutionTicks();
    const auto t = end - start;
    stageBTotal += t;

    if (t > stageBMax)
    {
        stageBMax = t;
        stageBMaxType = ch.type.load (std::memory_order_relaxed);
        stageBMaxIndex = ch.index.load (std::memory_order_relaxed);
    }

    return end;
}

// Applies fader and pan into stageBBuffer, either at once or as queued work, then makes the Aux
// copy and the sends. n must be at least 1, because the fader step divides by it.
void AudioEngine::processSendsAndOutputs (const BlockContext& ctx, EngineChannel& ch, int n, bool silenced,
                                          int sendsMode, float* const* outputs, int numOutputs) noexcept
{
    stageBBuffer.markWritten (n);
    float* outL = stageBBuffer.channel (0);
    float* outR = stageBBuffer.channel (1);
    const float* inL = ch.hasLeft ? ch.workL.data() : nullptr;
    // A mono channel feeds its left signal to both sides of the pan matrix.
    const float* inR = ch.monoOut ? inL : (ch.hasRight ? ch.workR.data() : nullptr);

    float target = 0.0f;

    if (! silenced && ! ch.noInput)
    {
        target = ch.fader.load (std::memory_order_relaxed);

        // Inverted phase is a negative gain, so switching it ramps through zero: a fader at 0.8
        // runs from 0.8 to -0.8 within one block.
        if (ch.phase.load (std::memory_order_relaxed))
            target = -target;
    }

    auto& matrix = ch.insertsInPlay ? ch.panWet : ch.panDry;
    // Entries 0 and 1 weight the left and right input for the left output, entries 2 and 3 for the
    // right. They are loaded once, so the distance test and the glide work towards the same
    // target.
    const std::array<float, 4> m { matrix[0].load (std::memory_order_relaxed), matrix[1].load (std::memory_order_relaxed),
                                   matrix[2].load (std::memory_order_relaxed), matrix[3].load (std::memory_order_relaxed) };

    // The first block adopts the matrix directly, as there is no earlier pan to glide from.
    if (! ch.panStateValid)
    {
        ch.panState = m;
        ch.panStateValid = true;
    }

    // The exponential is worked out again only when the sample rate changes. At 48000 Hz the
    // coefficient is about 0.00083, so a glide covers some 63% of its way in 1200 samples, which
    // is 25 ms.
    if (sampleRate != smoothingRate)
    {
        smoothingRate = sampleRate;
        panSmoothing = (float) (1.0 - std::exp (-1.0 / (sampleRate * panTimeConstantSeconds)));
    }

    float distance = 0.0f;
    distance = std::max (distance, std::abs (m[0] - ch.panState[0]));
    distance = std::max (distance, std::abs (m[1] - ch.panState[1]));
    distance = std::max (distance, std::abs (m[2] - ch.panState[2]));
    distance = std::max (distance, std::abs (m[3] - ch.panState[3]));
    const bool moving = distance > panSnapDistance;

    if (! moving)
        ch.panState = m;

    float g = ch.gainState;
    const float step = (target - g) / (float) n;
    auto& p = ch.panState;
    float peakL = 0.0f, peakR = 0.0f;
    bool produced = false;

    if (moving || (step != 0.0f && (int) faderRamp.size() < n))
    {
        // The pan glides (every sample has its own matrix), or the fader ramps without
        // its gain buffer.
        for (int i = 0; i < n; ++i)
        {
            // p refers to the channel's own state, so an unfinished glide carries on in the next
            // block.
            if (moving)
                for (size_t k = 0; k < 4; ++k)
                    p[k] += (m[k] - p[k]) * panSmoothing;

            const float l = inL != nullptr ? inL[i] : 0.0f;
            const float r = inR != nullptr ? inR[i] : 0.0f;
            outL[i] = (p[0] * l + p[1] * r) * g;
            outR[i] = (p[2] * l + p[3] * r) * g;
            g += step;
        }

        peakL = absPeak (outL, n);
        peakR = absPeak (outR, n);
    }
    else if (inL == nullptr)
    {
        zero (outL, n);
        zero (outR, n);
    }
    else if (step != 0.0f)
    {
        // The fader ramps: the gains of the per-sample loop, then vector passes. A pan
        // term whose coefficient is zero is left out (it adds nothing). Faders that move
        // together (a group, a selection) ramp alike: their gains are worked out once.
        if (faderRampLength != n || faderRampStart != g || faderRampStep != step)
        {
            // The comparison is exact, since only an identical ramp may share these gains. They
            // can be overwritten because an active channel ends with a flush, which leaves no
            // earlier entry reading them.
            accumulateGains (faderRamp.data(), g, step, n);
            faderRampStart = g;
            faderRampStep = step;
            faderRampLength = n;
        }

        producePan (pendingSums, PendingSums::left, outL, inL, inR, p[0], p[1], faderRamp.data());
        producePan (pendingSums, PendingSums::right, outR, inL, inR, p[2], p[3], faderRamp.data());
        produced = true;
    }
    else
    {
        // With a steady fader the gain is folded into the pan coefficients, and no gain buffer is
        // needed.
        producePan (pendingSums, PendingSums::left, outL, inL, inR, g * p[0], g * p[1], nullptr);
        producePan (pendingSums, PendingSums::right, outR, inL, inR, g * p[2], g * p[3], nullptr);
        produced = true;
    }

    // Storing the target rather than the summed g keeps rounding errors out of the next block; an
    // unchanged fader then gives a step of exactly zero and takes the steady path.
    ch.gainState = target;

    // A produced signal is made in the flush, with the sums that follow from it; its
    // peaks reach the meters then.
    if (produced)
        peakChannel = &ch;

    if (ch.type.load (std::memory_order_relaxed) == EngineChannel::aux
        && (int) ch.auxL.size() >= n && (int) ch.auxR.size() >= n)
    {
        // The copy below needs finished samples, and a produced signal exists only after a flush.
        if (produced)
            flushSums (n);

        copy (ch.auxL.data(), outL, n);
        copy (ch.auxR.data(), outR, n);
        // Marks the block that the copy belongs to, so an older copy can be told apart.
        ch.auxStamp = blockCounter;
    }

    if (! produced)
    {
        if (peakL > ch.outPeakL.load (std::memory_order_relaxed)) ch.outPeakL.store (peakL, std::memory_order_relaxed);
        if (peakR > ch.outPeakR.load (std::memory_order_relaxed)) ch.outPeakR.store (peakR, std::memory_order_relaxed);
    }

    // Sends.
    if (sendsMode == noSends || inL == nullptr)
    {
        // Forgetting gains and ids makes the sends fade in from silence once they run again.
        ch.sendGainState.fill (0.0f);
        ch.sendLastIds.fill (0);
        return;
    }

    for (size_t k = 0; k < (size_t) EngineChannel::numSends; ++k)
    {
        const int id = ch.sendIds[k].load (std::memory_order_relaxed);

        // No send: nothing is summed, and a send set later starts from silence.
        if (id < 2)
        {
            ch.sendLastIds[k] = id;
            ch.sendGainState[k] = 0.0f;
            continue;
        }

        // j is the gain at the end of this block. Switching a send off or silencing the channel
        // sets it to zero, and the send still runs for one block to fade out.
        const float j = (silenced || ch.sendOff[k].load (std::memory_order_relaxed))
                          ? 0.0f : ch.sendGains[k].load (std::memory_order_relaxed);

        // A send whose destination changed starts again from silence.
        if (id != ch.sendLastIds[k])
        {
            ch.sendLastIds[k] = id;
            ch.sendGainState[k] = 0.0f;
        }

        const float kGain = ch.sendGainState[k];

        // A send that was silent and stays silent is skipped entirely, so its delay line is not
        // fed meanwhile.
        if (kGain == 0.0f && j == 0.0f)
            continue;

        ch.sendGainState[k] = j;

        const float* sl = outL;
        const float* sr = outR;

        if (ch.sendPre[k].load (std::memory_order_relaxed))
        {
            // A pre-fader send reads the work buffers, before fader and pan; without a right input
            // the left one serves both sides.
            sl = inL;
            sr = inR != nullptr ? inR : inL;
        }

        if (const int delay = ch.sendDelays[k].load (std::memory_order_relaxed);
            delay > 0 && (int) ch.sendDelayL.size() >= EngineChannel::numSends * EngineChannel::sendDelaySegment
                      && (int) ch.sendDelayR.size() >= EngineChannel::numSends * EngineChannel::sendDelaySegment)
        {
            // Wrapping with a mask works only while the segment length is a power of two. Send k
            // owns the segment that starts at k times that length.
            constexpr int mask = EngineChannel::sendDelaySegment - 1;
            float* segL = ch.sendDelayL.data() + k * (size_t) EngineChannel::sendDelaySegment;
            float* segR = ch.sendDelayR.data() + k * (size_t) EngineChannel::sendDelaySegment;

            // The delay buffer is shared by the delayed sends: what reads it runs first.
            flushSums (n);

            // The line may still hold audio from before the send fell silent; clearing it keeps
            // that from sounding when the send returns.
            if (kGain == 0.0f)
            {
                zero (segL, EngineChannel::sendDelaySegment);
                zero (segR, EngineChannel::sendDelaySegment);
            }

            // The longest delay is one less than the segment, since a full segment would wrap
            // round to the sample just written.
            const int d = std::min (delay, mask);
            float* dl = sendDelayBuffer.channel (0);
            float* dr = sendDelayBuffer.channel (1);
            int pos = ch.sendDelayPos[k];

            for (int i = 0; i < n; ++i)
            {
                segL[pos] = sl[i];
                segR[pos] = sr[i];
                // The mask also wraps negative positions: in a segment of 8, position 2 with a
                // delay of 5 reads (2 - 5) & 7 = 5.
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
                sumIntoBus (bus, sl, sr, n, kGain, j);
        }
        else if (const int pair = sendOutputPairIndex (id); pair >= 1 && pair <= maxHardwarePair)
        {
            // Pairs count from 1 and device channels from 0, so pair 2 goes to channels 2 and 3.
            pendingSums.addPair (deviceOutput (outputMap, 2 * pair - 2, outputs, numOutputs),
                                 deviceOutput (outputMap, 2 * pair - 1, outputs, numOutputs), sl, sr, kGain, j, n);
        }
    }
}

// Runs between the sends and the routing, so the sends keep the undelayed signal while the main
// and extra outputs are delayed. Without a delay or full-size delay lines the buffer stays as it
// is.
void AudioEngine::applyOutputDelay (EngineChannel& ch, int n) noexcept
{
    const int delay = ch.outputDelay.load (std::memory_order_relaxed);

    if (delay <= 0 || (int) ch.outDelayL.size() < EngineChannel::outputDelayLength
        || (int) ch.outDelayR.size() < EngineChannel::outputDelayLength)
        return;

    // The sends queued so far read the undelayed signal.
    flushSums (n);

    constexpr int mask = EngineChannel::outputDelayLength - 1;
    const int d = std::min (delay, mask);
    float* l = stageBBuffer.channel (0);
    float* r = stageBBuffer.channel (1);
    float* dl = ch.outDelayL.data();
    float* dr = ch.outDelayR.data();
    int pos = ch.outDelayPos;

    for (int i = 0; i < n; ++i)
    {
        // The input must be stored before the lines below replace it, because the delay works in
        // place.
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
            // A master number is clamped rather than dropped: with two masters, 0 goes to master 1
            // and 5 to master 2. The group and device cases ignore numbers out of range.
            addStereo (pendingSums, masterBuses[(size_t) std::min (std::max (idx, 1), masterCount)], l, r, n);
            break;

        case DestinationKind::group:
            if (idx >= 1 && idx <= numGroups)
                addStereo (pendingSums, groupBuses[(size_t) idx], l, r, n);
            break;

        case DestinationKind::outputChannel:
            // Both sides go to one device channel at half gain, so equal left and right keep their
            // level.
            if (idx >= 1 && idx <= maxDeviceChannels)
                pendingSums.addMono (deviceOutput (outputMap, idx - 1, outputs, numOutputs), l, r, 0.5f, n);
            break;

        case DestinationKind::outputPair:
            if (idx >= 1 && idx <= maxHardwarePair)
            {
                pendingSums.addPair (deviceOutput (outputMap, 2 * idx - 2, outputs, numOutputs),
                                     deviceOutput (outputMap, 2 * idx - 1, outputs, numOutputs), l, r, 1.0f, 1.0f, n);
            }
            break;

        case DestinationKind::bus:
            // The fader is already in the signal, so the bus gets it at a constant gain of 1.
            sumIntoBus (idx, l, r, n, 1.0f, 1.0f);
            break;

        case DestinationKind::none:
        default:
            break;
    }
}

// Queues the same signal again for each used extra slot. Destinations the channel type may not use
// are skipped here, because routeToDestination would turn some of them into a master and add an
// unwanted copy there.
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

        // A master may not feed a master through an extra slot, which keeps the master buses from
        // feeding one another this way.
        if (kind == DestinationKind::master && isMaster)
            continue;

        // Groups and masters are refused as sources, so a group cannot reach its own bus or
        // another group's from an extra slot.
        if (kind == DestinationKind::group && ! ordinary)
            continue;

        // Extra slots reach only the user buses 1 to 256, even if the engine has more.
        if (kind == DestinationKind::bus && (! ordinary || idx < 1 || idx > numUserBuses))
            continue;

        routeToDestination (id, fromMasterOrGroup, n, outputs, numOutputs, ownGroup);
    }
}

} // namespace ondrel
