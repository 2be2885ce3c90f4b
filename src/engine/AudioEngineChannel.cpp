// Stage A of a channel: input, delay line, input gain, filters, inserts, meters, tap.

#include "engine/AudioEngine.h"

#include "effects/framework/InsertEffect.h"
#include "effects/framework/InsertMetering.h"
#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <cmath>

namespace ondrel
{

namespace
{
    using namespace engineDsp;

    constexpr double butterworthQ1 = 0.5411961;
    constexpr double butterworthQ2 = 1.3065630;
    constexpr float highPassOffBelow = 20.5f;   // a high-pass at or below this is off
    constexpr float lowPassOffAbove = 19950.0f; // a low-pass at or above this is off
    constexpr int crossfadeLength = 256;
    constexpr int firstBlockFade = 10;
    constexpr int compressorTypeId = 4;
    constexpr int duckingTypeId = 29;

    void setSections (EngineChannel::FilterSections& f, bool highPass, float cutoff, double rate) noexcept
    {
        f.first.setLowOrHighPass (highPass, cutoff, rate, butterworthQ1);
        f.second.setLowOrHighPass (highPass, cutoff, rate, butterworthQ2);
    }

    // Runs up to four cascaded sections per side over one or two sides in a single pass,
    // on local copies so that the states stay in registers (the samples could otherwise
    // alias them); the independent recursions of both sides overlap in the pipeline.
    template <int numSections>
    void runCascade (Biquad* const* left, Biquad* const* right, float* xl, float* xr, int n) noexcept
    {
        Biquad a[numSections], b[numSections];

        for (int k = 0; k < numSections; ++k)
            a[k] = *left[k];

        if (xr == nullptr)
        {
            for (int i = 0; i < n; ++i)
            {
                float y = xl[i];

                for (int k = 0; k < numSections; ++k)
                    y = a[k].processSample (y);

                xl[i] = y;
            }
        }
        else
        {
            for (int k = 0; k < numSections; ++k)
                b[k] = *right[k];

            for (int i = 0; i < n; ++i)
            {
                float yl = xl[i], yr = xr[i];

                for (int k = 0; k < numSections; ++k)
                {
                    yl = a[k].processSample (yl);
                    yr = b[k].processSample (yr);
                }

                xl[i] = yl;
                xr[i] = yr;
            }

            for (int k = 0; k < numSections; ++k)
                *right[k] = b[k];
        }

        for (int k = 0; k < numSections; ++k)
            *left[k] = a[k];
    }

    // Filters xl (and xr when not null) through the given filters of one channel.
    // states: high-pass L, R, low-pass L, R.
    void runFilters (std::array<EngineChannel::FilterSections, 4>& states, bool highPass, float hpHz,
                     bool lowPass, float lpHz, double rate, float* xl, float* xr, int n) noexcept
    {
        Biquad* left[4];
        Biquad* right[4];
        int count = 0;

        auto addFilter = [&] (int first, bool hp, float cutoff)
        {
            setSections (states[(size_t) first], hp, cutoff, rate);
            left[count] = &states[(size_t) first].first;
            left[count + 1] = &states[(size_t) first].second;

            if (xr != nullptr)
            {
                setSections (states[(size_t) first + 1], hp, cutoff, rate);
                right[count] = &states[(size_t) first + 1].first;
                right[count + 1] = &states[(size_t) first + 1].second;
            }

            count += 2;
        };

        if (highPass) addFilter (0, true, hpHz);
        if (lowPass)  addFilter (2, false, lpHz);

        if (count == 2)
            runCascade<2> (left, right, xl, xr, n);
        else if (count == 4)
            runCascade<4> (left, right, xl, xr, n);
    }

    void rampGain (float* d, const float* s, int n, float g0, float g1) noexcept
    {
        if (g0 == g1)
        {
            juce::FloatVectorOperations::copyWithMultiply (d, s, g1, n);
            return;
        }

        const float step = (g1 - g0) / (float) n;

        for (int i = 0; i < n; ++i)
            d[i] = s[i] * (g0 + (float) i * step);
    }

    // work = from × (1 − s) + work × s over the first m samples, work alone after.
    void fadeInto (float* work, const float* from, int n, int m) noexcept
    {
        for (int i = 0; i < m && i < n; ++i)
        {
            const float s = (float) (i + 1) / (float) m;
            work[i] = from[i] * (1.0f - s) + work[i] * s;
        }
    }

    float peakOf (const float* l, const float* r, int n) noexcept
    {
        float p = l != nullptr ? absPeak (l, n) : 0.0f;

        if (r != nullptr && r != l)
            p = std::max (p, absPeak (r, n));

        return p;
    }

    void raise (std::atomic<float>& meter, float v) noexcept
    {
        if (v > meter.load (std::memory_order_relaxed))
            meter.store (v, std::memory_order_relaxed);
    }

    void replaceNonFinite (float* d, const float* s, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            d[i] = std::isfinite (s[i]) ? s[i] : 0.0f;
    }
}

//==============================================================================
void AudioEngine::runTimedChannel (const BlockContext& ctx, EngineChannel& channel, WorkSet& work) noexcept
{
    const auto start = clock.highResolutionTicks();
    fetchChannelInput (ctx, channel, work);
    const auto cost = microsSince (start);
    channel.lastCost = cost;
    channel.smoothedCost += 0.25f * (cost - channel.smoothedCost);
}

void AudioEngine::fetchChannelInput (const BlockContext& ctx, EngineChannel& ch, WorkSet& work) noexcept
{
    if (! ch.active.load (std::memory_order_relaxed))
        return;

    const int n = ctx.numSamples;

    if (ch.type.load (std::memory_order_relaxed) == EngineChannel::group)
    {
        const int g = ch.index.load (std::memory_order_relaxed);

        if (g >= 1 && g <= numGroups)
            processChannel (ctx, ch, groupBuses[(size_t) g].channel (0), groupBuses[(size_t) g].channel (1), n, work);
        else
            processChannel (ctx, ch, nullptr, nullptr, n, work);

        return;
    }

    // A removed or muted channel processes silence, so its effect tails ring out.
    int id = ch.inputId.load (std::memory_order_relaxed);

    if (ch.removed.load (std::memory_order_relaxed) || ch.mute.load (std::memory_order_relaxed))
        id = -2;

    auto src = fetchSource (ctx, id);

    if (id != -2)
    {
        bool summed = false;

        for (auto& e : ch.extraSources)
            summed = summed || e.load (std::memory_order_relaxed) >= 0;

        for (auto& e : ch.extraInputs)
            summed = summed || e.load (std::memory_order_relaxed) != 0;

        if (summed)
        {
            float* sl = work.inputSum.channel (0);
            float* sr = work.inputSum.channel (1);

            if (src.left != nullptr) copy (sl, src.left, n); else zero (sl, n);
            if (src.right != nullptr) copy (sr, src.right, n); else zero (sr, n);

            auto addSource = [&] (int sourceId)
            {
                const auto extra = fetchSource (ctx, sourceId);

                if (extra.left != nullptr)  add (sl, extra.left, n);
                if (extra.right != nullptr) add (sr, extra.right, n);
            };

            for (auto& e : ch.extraSources)
            {
                const auto v = e.load (std::memory_order_relaxed);

                if (v < 0)
                    continue;

                if (v == EngineChannel::extraSourcePads)
                    addSource (RoutingId::samplePadsSource);
                else if (v == EngineChannel::extraSourcePlayer)
                    addSource (RoutingId::playerSource);
                else
                    addSource (RoutingId::applicationBase + (v & 0x0FFFFFFF));
            }

            for (auto& e : ch.extraInputs)
                if (const auto v = e.load (std::memory_order_relaxed); v != 0)
                    addSource (v);

            src = { sl, sr };
        }

        int idx = 0;

        if (ch.appMono.load (std::memory_order_relaxed) && decodeSourceId (id, idx) == SourceKind::application
            && src.left != nullptr && src.right != nullptr && src.left != src.right)
        {
            float* m = work.inputSum.channel (0);

            for (int i = 0; i < n; ++i)
                m[i] = (src.left[i] + src.right[i]) * 0.5f;

            src = { m, m };
        }
    }

    // A generator needs a buffer to fill even without an input.
    if (src.left == nullptr && ch.hasGenerator.load (std::memory_order_relaxed))
        src = { silenceBuffer.channel (0), silenceBuffer.channel (0) };

    if (ch.lastInputId < 0)
    {
        // First block after a device start: fade in over 10 samples.
        if (src.left != nullptr || src.right != nullptr)
        {
            const int m = std::min (n, firstBlockFade);
            const bool mono = src.left == src.right;
            float* fl = work.inputFade.channel (0);
            float* fr = mono ? fl : work.inputFade.channel (1);

            auto fade = [&] (float* d, const float* s)
            {
                if (s == nullptr)
                {
                    zero (d, n);
                    return;
                }

                for (int i = 0; i < n; ++i)
                    d[i] = i < m ? s[i] * (float) (i + 1) / (float) m : s[i];
            };

            fade (fl, src.left);

            if (! mono)
                fade (fr, src.right);

            src = { fl, fr };
        }
    }
    else if (ch.lastInputId != id)
    {
        const auto old = fetchSource (ctx, ch.lastInputId);

        if (src.left != nullptr || old.left != nullptr)
        {
            const int m = std::min (n, crossfadeLength);
            const bool mono = src.left == src.right && old.left == old.right;
            float* fl = work.inputFade.channel (0);
            float* fr = mono ? fl : work.inputFade.channel (1);

            auto mix = [&] (float* d, const float* nw, const float* od)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float a = nw != nullptr ? nw[i] : 0.0f;
                    const float b = od != nullptr ? od[i] : 0.0f;

                    if (i < m)
                    {
                        const float h = (float) (i + 1) / (float) m;
                        d[i] = a * h + b * (1.0f - h);
                    }
                    else
                    {
                        d[i] = a;
                    }
                }
            };

            mix (fl, src.left, old.left);

            if (! mono)
                mix (fr, src.right, old.right);

            src = { fl, fr };
        }
    }

    ch.lastInputId = id;
    processChannel (ctx, ch, src.left, src.right, n, work);
}

//==============================================================================
void AudioEngine::processChannel (const BlockContext& ctx, EngineChannel& ch, const float* L,
                                  const float* R, int n, WorkSet& work) noexcept
{
    ch.noInput = L == nullptr;

    if (L == nullptr)
        R = nullptr;

    std::array<InsertEffect*, EngineChannel::numInserts> cur;
    bool inPlay = false;

    for (size_t k = 0; k < cur.size(); ++k)
    {
        cur[k] = ch.insertBypass[k].load (std::memory_order_acquire) ? nullptr : ch.inserts[k].load (std::memory_order_acquire);
        inPlay = inPlay || cur[k] != nullptr || cur[k] != ch.activeInserts[k];
    }

    ch.insertsInPlay = inPlay;

    // Delay compensation line.
    const int inputDelay = ch.inputDelay.load (std::memory_order_relaxed);

    if (inputDelay > 0 && L != nullptr && (int) ch.delayL.size() == EngineChannel::delayLineLength
        && (int) ch.delayR.size() == EngineChannel::delayLineLength)
    {
        if (! ch.delayPrimed)
        {
            zero (ch.delayL.data(), EngineChannel::delayLineLength);
            zero (ch.delayR.data(), EngineChannel::delayLineLength);
            ch.delayPrimed = true;
        }

        constexpr int mask = EngineChannel::delayLineLength - 1;
        const int d = std::min (inputDelay, mask);
        const bool separateRight = R != nullptr && R != L;
        float* outL = work.delayOut.channel (0);
        float* outR = work.delayOut.channel (1);
        float* dl = ch.delayL.data();
        float* dr = ch.delayR.data();
        int pos = ch.delayPos;

        for (int i = 0; i < n; ++i)
        {
            dl[pos] = L[i];
            outL[i] = dl[(pos - d) & mask];

            if (separateRight)
            {
                dr[pos] = R[i];
                outR[i] = dr[(pos - d) & mask];
            }

            pos = (pos + 1) & mask;
        }

        ch.delayPos = pos;
        R = R == nullptr ? nullptr : (separateRight ? outR : outL);
        L = outL;
    }
    else if (inputDelay <= 0 || L == nullptr)
    {
        ch.delayPrimed = false;
    }

    // Input meters.
    float peakL = L != nullptr ? absPeak (L, n) : 0.0f;
    float peakR = R == nullptr ? 0.0f : (R == L ? peakL : absPeak (R, n));
    const float gain = ch.inputGain.load (std::memory_order_relaxed);
    raise (ch.inPeakL, gain * peakL);
    raise (ch.inPeakR, gain * peakR);

    // Filters.
    const float h = followCutoff (ch.hpfFollower, ch.hpfHz.load (std::memory_order_relaxed), ch, n);
    const float l = followCutoff (ch.lpfFollower, ch.lpfHz.load (std::memory_order_relaxed), ch, n);
    const bool hpOn = h > highPassOffBelow;
    const bool lpOn = l < lowPassOffAbove;

    if (! hpOn && ! ch.hpfWasOn)
    {
        ch.filterState[0].reset();
        ch.filterState[1].reset();
    }

    if (! lpOn && ! ch.lpfWasOn)
    {
        ch.filterState[2].reset();
        ch.filterState[3].reset();
    }

    const bool switching = hpOn != ch.hpfWasOn || lpOn != ch.lpfWasOn;

    if (L != nullptr && (hpOn || lpOn || gain != 1.0f || ch.lastInputGain != 1.0f || switching))
    {
        const bool separateRight = R != nullptr && R != L;
        float* wl = ch.workL.data();
        float* wr = ch.workR.data();

        rampGain (wl, L, n, ch.lastInputGain, gain);

        if (separateRight)
            rampGain (wr, R, n, ch.lastInputGain, gain);

        float* wrOrNull = separateRight ? wr : nullptr;

        // Filters that stay on run together in one pass.
        runFilters (ch.filterState, hpOn && ch.hpfWasOn, h, lpOn && ch.lpfWasOn, l, sampleRate, wl, wrOrNull, n);

        if (switching)
        {
            float* xl = work.filterFade.channel (0);
            float* xr = separateRight ? work.filterFade.channel (1) : nullptr;
            copy (xl, wl, n);

            if (separateRight)
                copy (xr, wr, n);

            // A filter turning on filters the work signal, one turning off the copy.
            runFilters (ch.filterState, hpOn && ! ch.hpfWasOn, h, lpOn && ! ch.lpfWasOn, l, sampleRate, wl, wrOrNull, n);
            runFilters (ch.filterState, ! hpOn && ch.hpfWasOn, ch.lastHpfHz, ! lpOn && ch.lpfWasOn, ch.lastLpfHz,
                        sampleRate, xl, xr, n);

            const int m = std::min (n, crossfadeLength);
            fadeInto (wl, xl, n, m);

            if (separateRight)
                fadeInto (wr, xr, n, m);
        }

        ch.lastInputGain = gain;
        L = wl;
        R = separateRight ? wr : (R == nullptr ? nullptr : wl);
        peakL = absPeak (L, n);
        peakR = R == nullptr ? 0.0f : (R == L ? peakL : absPeak (R, n));
    }

    ch.hpfWasOn = hpOn;
    ch.lpfWasOn = lpOn;

    if (hpOn) ch.lastHpfHz = h;
    if (lpOn) ch.lastLpfHz = l;

    // Inserts, with crossfades where one was added, removed, bypassed or replaced.
    if (L != nullptr && inPlay)
    {
        float* wl = ch.workL.data();
        float* wr = ch.workR.data();

        if (R == L)
        {
            copy (wl, L, n);
            copy (wr, wl, n);
        }
        else
        {
            if (R == nullptr)
                zero (wr, n);
            else
                copy (wr, R, n);

            copy (wl, L, n);
        }

        const int m = std::min (n, crossfadeLength);
        float* al = work.insertA.channel (0);
        float* ar = work.insertA.channel (1);

        for (size_t k = 0; k < cur.size(); ++k)
        {
            auto* old = ch.activeInserts[k];
            auto* now = cur[k];

            if (old == now)
            {
                if (now != nullptr)
                    runInsert (ctx, ch, *now, wl, wr, work);

                continue;
            }

            copy (al, wl, n);
            copy (ar, wr, n);

            if (old != nullptr && now != nullptr)
            {
                // Replaced: the old effect on path A, the new one on the work signal.
                runInsert (ctx, ch, *old, al, ar, work);
                runInsert (ctx, ch, *now, wl, wr, work);
                fadeInto (wl, al, n, m);
                fadeInto (wr, ar, n, m);
            }
            else if (old != nullptr)
            {
                // Removed or bypassed: from the effect's output to the dry signal.
                runInsert (ctx, ch, *old, al, ar, work);
                fadeInto (wl, al, n, m);
                fadeInto (wr, ar, n, m);
            }
            else
            {
                // Added or un-bypassed: from the dry signal to the effect's output.
                now->reset();
                runInsert (ctx, ch, *now, al, ar, work);

                for (int i = 0; i < n; ++i)
                {
                    const float s = i < m ? (float) (i + 1) / (float) m : 1.0f;
                    wl[i] = al[i] * s + wl[i] * (1.0f - s);
                    wr[i] = ar[i] * s + wr[i] * (1.0f - s);
                }
            }
        }

        L = wl;
        R = wr;
        peakL = absPeak (wl, n);
        peakR = absPeak (wr, n);
    }

    ch.activeInserts = cur;

    raise (ch.postPeakL, peakL);
    raise (ch.postPeakR, peakR);

    // Output tap: the processed signal before the fader, zero when muted.
    if ((int) ch.tapL.size() >= n && (int) ch.tapR.size() >= n)
    {
        if (L != nullptr && ! ch.mute.load (std::memory_order_relaxed))
        {
            copy (ch.tapL.data(), L, n);
            copy (ch.tapR.data(), R != nullptr ? R : L, n);
        }
        else
        {
            zero (ch.tapL.data(), n);
            zero (ch.tapR.data(), n);
        }
    }

    ch.hasLeft = L != nullptr;
    ch.hasRight = R != nullptr;
    ch.monoOut = L != nullptr && R == L;

    if (L != nullptr)
    {
        copy (ch.workL.data(), L, n);

        if (R != nullptr && R != L)
            copy (ch.workR.data(), R, n);
    }
}

//==============================================================================
void AudioEngine::runInsert (const BlockContext& ctx, const EngineChannel& ch, InsertEffect& e,
                             float* left, float* right, WorkSet& work) noexcept
{
    const int n = ctx.numSamples;
    const float* keyL = nullptr;
    const float* keyR = nullptr;
    float* ksL = work.keyScratch.channel (0);
    float* ksR = work.keyScratch.channel (1);
    const int k = e.keyParamIndex();

    if (k >= 0)
    {
        bool anyExtra = false;

        for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
            anyExtra = anyExtra || e.extraKeySources[j] >= 0;

        const int mainId = (int) std::lround (e.param (k));

        if (! anyExtra)
        {
            if (mainId > 0)
            {
                const auto key = fetchKeySignal (mainId, &ch, n);

                if (key.left != nullptr)
                {
                    keyL = key.left;
                    keyR = key.right != nullptr ? key.right : key.left;
                }
                else if (e.typeId() == compressorTypeId || e.typeId() == duckingTypeId)
                {
                    // These key on a silent signal rather than on their own input.
                    zero (ksL, n);
                    zero (ksR, n);
                    keyL = ksL;
                    keyR = ksR;
                }
            }
        }
        else
        {
            zero (ksL, n);
            zero (ksR, n);

            auto addKey = [&] (int id)
            {
                if (id <= 0)
                {
                    add (ksL, left, n);
                    add (ksR, right, n);
                    return;
                }

                const auto key = fetchKeySignal (id, &ch, n);

                if (key.left != nullptr)
                {
                    add (ksL, key.left, n);
                    add (ksR, key.right != nullptr ? key.right : key.left, n);
                }
            };

            addKey (mainId);

            for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
                if (e.extraKeySources[j] >= 0)
                    addKey (e.extraKeySources[j]);

            keyL = ksL;
            keyR = ksR;
        }

        if (keyL != nullptr && ! (allFinite (keyL, n) && allFinite (keyR, n)))
        {
            replaceNonFinite (ksL, keyL, n);
            replaceNonFinite (ksR, keyR, n);
            keyL = ksL;
            keyR = ksR;
        }
    }

    // Inner key inputs (the FX Chain's slots).
    const int numKeys = e.numKeyInputs();

    for (int j = 0; j < numKeys; ++j)
    {
        int listed[InsertEffect::numExtraKeySources];
        int numListed = 0;

        for (int x = 0; x < InsertEffect::numExtraKeySources; ++x)
            if (const int v = e.keyInputExtraSource (j, x); v >= 2)
                listed[numListed++] = v;

        const float* l = nullptr;
        const float* r = nullptr;

        if (numListed == 0 || j > 7)
        {
            const int id = e.keyInputSource (j);

            if (id >= 2)
            {
                const auto key = fetchKeySignal (id, &ch, n);

                if (key.left != nullptr && allFinite (key.left, n)
                    && (key.right == nullptr || allFinite (key.right, n)))
                {
                    l = key.left;
                    r = key.right;
                }
            }
        }
        else
        {
            float* pl = work.keys.channel (2 * j);
            float* pr = work.keys.channel (2 * j + 1);
            zero (pl, n);
            zero (pr, n);

            auto addKey = [&] (int id)
            {
                const auto key = fetchKeySignal (id, &ch, n);

                if (key.left != nullptr)
                {
                    add (pl, key.left, n);
                    add (pr, key.right != nullptr ? key.right : key.left, n);
                }
            };

            if (const int id = e.keyInputSource (j); id >= 2)
                addKey (id);

            for (int x = 0; x < numListed; ++x)
                addKey (listed[x]);

            if (! (allFinite (pl, n) && allFinite (pr, n)))
            {
                zero (pl, n);
                zero (pr, n);
            }

            l = pl;
            r = pr;
        }

        e.setKeyInputBuffers (j, l, r);
    }

    measureAndProcessInsert (e, left, right, keyL, keyR, n);

    // A non-finite output becomes silence; the effect is reset and counted.
    if (! (allFinite (left, n) && allFinite (right, n)))
    {
        zero (left, n);
        zero (right, n);
        e.reset();
        nonFiniteResetCount.fetch_add (1, std::memory_order_relaxed);
    }
}

//==============================================================================
AudioEngine::StereoSource AudioEngine::fetchSource (const BlockContext& ctx, int id) noexcept
{
    if (id == -2)
        return { silenceBuffer.channel (0), silenceBuffer.channel (0) };

    auto input = [&] (int deviceChannel) -> const float*
    {
        if (deviceChannel < 0 || deviceChannel >= maxDeviceChannels || ctx.inputs == nullptr)
            return nullptr;

        const int slot = inputMap[(size_t) deviceChannel];
        return slot >= 0 && slot < ctx.numInputs ? ctx.inputs[slot] : nullptr;
    };

    int idx = 0;

    switch (decodeSourceId (id, idx))
    {
        case SourceKind::inputChannel:
            if (idx >= 1 && idx <= maxDeviceChannels)
            {
                const auto* p = input (idx - 1);
                return { p, p };
            }
            return {};

        case SourceKind::inputPair:
            if (idx >= 1 && idx <= maxDeviceChannels / 2)
                return { input (2 * idx - 2), input (2 * idx - 1) };
            return {};

        case SourceKind::bus:
            if (idx >= 1 && idx <= numBuses)
                return { busBuffer.channel (2 * idx - 2), busBuffer.channel (2 * idx - 1) };
            return {};

        case SourceKind::samplePads:
            return { padBuffer.channel (0), padBuffer.channel (1) };

        case SourceKind::player:
            return { playerBuffer.channel (0), playerBuffer.channel (1) };

        case SourceKind::application:
            for (int i = 0; i < numCaptureSlots; ++i)
                if (captureRings[(size_t) i].appHash.load (std::memory_order_relaxed) == (std::uint32_t) idx)
                    return { captureBuffer.channel (2 * i), captureBuffer.channel (2 * i + 1) };
            return {};

        case SourceKind::auxStrip:
            for (auto* c : channels)
                if (c->type.load (std::memory_order_relaxed) == EngineChannel::aux
                    && c->index.load (std::memory_order_relaxed) == idx)
                {
                    if (c->auxStamp == ctx.blockCounter && (int) c->auxL.size() >= ctx.numSamples)
                        return { c->auxL.data(), c->auxR.data() };

                    return {};
                }
            return {};

        case SourceKind::none:
        default:
            return {};
    }
}

AudioEngine::StereoSource AudioEngine::fetchKeySignal (int keyId, const EngineChannel* requester, int n) noexcept
{
    if (keyId <= 0)
        return {};

    if (keyId >= 5001 && keyId <= 5000 + numBuses)
    {
        const int b = keyId - 5000;
        return { busBuffer.channel (2 * b - 2), busBuffer.channel (2 * b - 1) };
    }

    if (keyId >= 5000)
        return {};

    const int type = (keyId - 1) / 100, index = (keyId - 1) % 100;

    for (auto* c : channels)
    {
        if (c == requester || c->type.load (std::memory_order_relaxed) != type
            || c->index.load (std::memory_order_relaxed) != index || (int) c->tapL.size() < n)
            continue;

        // A channel of the same side-chain loop is heard with its previous block.
        if (requester != nullptr && c->loopId != 0 && c->loopId == requester->loopId
            && (int) c->prevTapL.size() >= n && (int) c->prevTapR.size() >= n)
            return { c->prevTapL.data(), c->prevTapR.data() };

        return { c->tapL.data(), c->tapR.data() };
    }

    return {};
}

float AudioEngine::followCutoff (FilterFollower& f, float base, const EngineChannel& ch, int n) noexcept
{
    if (! f.isActive())
    {
        f.envelope.store (0.0f, std::memory_order_relaxed);
        f.cutoff.store (0.0f, std::memory_order_relaxed);
        return base;
    }

    const auto key = fetchKeySignal (f.keySource.load (std::memory_order_relaxed), &ch, n);
    const float p = peakOf (key.left, key.right, n);
    const float level = p > 1e-6f ? 20.0f * std::log10 (p) : -120.0f;
    f.level.store (level, std::memory_order_relaxed);

    const float g = std::clamp ((level - f.threshold.load (std::memory_order_relaxed)) / 12.0f, 0.0f, 1.0f);
    float env = f.envelope.load (std::memory_order_relaxed);
    const float tau = std::max (g > env ? f.attack.load (std::memory_order_relaxed)
                                        : f.release.load (std::memory_order_relaxed), 0.5f);
    env += (float) (1.0 - std::exp (-(double) n / ((double) tau * sampleRate / 1000.0))) * (g - env);
    f.envelope.store (env, std::memory_order_relaxed);

    const float octaves = f.depth.load (std::memory_order_relaxed) * f.direction.load (std::memory_order_relaxed) * env;
    const float cutoff = std::clamp (std::exp2 (octaves) * std::max (base, 20.0f), 20.0f, 20000.0f);
    f.cutoff.store (cutoff, std::memory_order_relaxed);
    return cutoff;
}

} // namespace ondrel
