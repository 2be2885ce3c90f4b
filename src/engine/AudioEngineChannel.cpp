// Stage A of a channel: input, delay line, input gain, filters, inserts, meters, tap.

#include "engine/AudioEngine.h"

#include "effects/framework/InsertEffect.h"
#include "effects/framework/InsertMetering.h"
#include "engine/BiquadCascade.h"
#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <cmath>

namespace ondrel
{

namespace
{
    using namespace engineDsp;

    // These are the Q values of the two second-order sections that together make a fourth-order
    // Butterworth filter. Their product is 0.7071, so the pair is 3 dB down at the shared cutoff;
    // changing one of them alone gives a bump or a sag there.
    constexpr double butterworthQ1 = 0.5411961;
    constexpr double butterworthQ2 = 1.3065630;
    constexpr float highPassOffBelow = 20.5f;   // a high-pass at or below this is off
    constexpr float lowPassOffAbove = 19950.0f; // a low-pass at or above this is off
    // Users of this length clip it to the block with std::min, so a fade ends in the block it
    // began in and no fade position is carried over. A block of 64 samples fades in 64.
    constexpr int crossfadeLength = 256;
    constexpr int firstBlockFade = 10;

    // What FilterSections::reset does, inline: a filter that stays off is cleared every block.
    inline void clearSections (EngineChannel::FilterSections& f) noexcept
    {
        for (auto* b : { &f.first, &f.second })
        {
            b->z1 = b->z2 = 0.0f;
            b->lastCutoff = -1.0f;
        }
    }

    // Both sections get the same cutoff and differ just in their Q.
    void setSections (EngineChannel::FilterSections& f, bool highPass, float cutoff, double rate) noexcept
    {
        f.first.setLowOrHighPass (highPass, cutoff, rate, butterworthQ1);
        f.second.setLowOrHighPass (highPass, cutoff, rate, butterworthQ2);
    }

    // Filters xl (and xr when not null) through the given filters of one channel.
    // states: high-pass L, R, low-pass L, R.
    void runFilters (std::array<EngineChannel::FilterSections, 4>& states, bool highPass, float hpHz,
                     bool lowPass, float lpHz, double rate, float* xl, float* xr, int n) noexcept
    {
        // Two filters of two sections each is the most that can be collected, hence four entries a
        // side.
        Biquad* left[4];
        Biquad* right[4];
        int count = 0;

        // The argument first is the index of the left state, 0 for the high-pass and 2 for the
        // low-pass, and the right state follows it. Without a right signal the right entries stay
        // unset, which is why xr has to go to runBiquadCascade as null along with them.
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

        // Filters that run together share one pass over the samples.
        if (count > 0)
            runBiquadCascade (left, right, count, xl, xr, n);
    }

    // work = from × (1 − s) + work × s over the first m samples, work alone after.
    void fadeInto (float* work, const float* from, int n, int m) noexcept
    {
        // The weight is 1/m on the first sample and exactly 1 on sample m − 1, so there is no step
        // where the fade ends. With m = 256 the two signals are equal at i = 127. When m is 0 the
        // loop is not entered and nothing is divided.
        for (int i = 0; i < m && i < n; ++i)
        {
            const float s = (float) (i + 1) / (float) m;
            work[i] = from[i] * (1.0f - s) + work[i] * s;
        }
    }

    // A null side counts as silence, and a right pointer equal to the left is not scanned twice.
    float peakOf (const float* l, const float* r, int n) noexcept
    {
        float p = l != nullptr ? absPeak (l, n) : 0.0f;

        if (r != nullptr && r != l)
            p = std::max (p, absPeak (r, n));

        return p;
    }

    // The meter holds the highest value seen, since this function does not lower it. A NaN
    // compares false and leaves it as it was.
    void raise (std::atomic<float>& meter, float v) noexcept
    {
        if (v > meter.load (std::memory_order_relaxed))
            meter.store (v, std::memory_order_relaxed);
    }

    // Source and target may be the same buffer: runInsert passes its key scratch as both when the
    // key was summed there.
    void replaceNonFinite (float* d, const float* s, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            d[i] = std::isfinite (s[i]) ? s[i] : 0.0f;
    }
}

//==============================================================================
void AudioEngine::runTimedChannel (const BlockContext& ctx, EngineChannel& channel, WorkSet& work) noexcept
{
    runTimedChannel (ctx, channel, work, clock.highResolutionTicks());
}

// The end time is returned so that a caller running several channels in a row can pass it as the
// next start and read the clock once per channel.
std::int64_t AudioEngine::runTimedChannel (const BlockContext& ctx, EngineChannel& channel, WorkSet& work,
                                           std::int64_t start) noexcept
{
    fetchChannelInput (ctx, channel, work);
    const auto end = clock.highResolutionTicks();
    const auto cost = ticksToMicros (end - start);
    channel.lastCost = cost;
    // A one-pole average that moves a quarter of the way to the new cost each time: from 0, a
    // steady cost of 100 reads 25, then 43.75, then about 57.8.
    channel.smoothedCost += 0.25f * (cost - channel.smoothedCost);
    return end;
}

// Resolves what the channel hears in this block, as main source, plus extras, mono fold and fade
// from the previous source, and hands two pointers to processChannel. A null pointer means no
// signal, and equal pointers mean mono; later steps rely on both to skip work. An inactive channel
// returns before any of its state is touched.
void AudioEngine::fetchChannelInput (const BlockContext& ctx, EngineChannel& ch, WorkSet& work) noexcept
{
    if (! ch.active.load (std::memory_order_relaxed))
        return;

    const int n = ctx.numSamples;

    if (ch.type.load (std::memory_order_relaxed) == EngineChannel::group)
    {
        const int g = ch.index.load (std::memory_order_relaxed);

        // Group buses are numbered from 1. An index out of range still goes through
        // processChannel, with no input, so that the tap and the output flags are brought up to
        // date.
        if (g >= 1 && g <= numGroups)
            processChannel (ctx, ch, groupBuses[(size_t) g].channel (0), groupBuses[(size_t) g].channel (1), n, work);
        else
            processChannel (ctx, ch, nullptr, nullptr, n, work);

        return;
    }

    // A removed or muted channel processes silence, so its effect tails ring out.
    int id = ch.inputId.load (std::memory_order_relaxed);

    // The id −2 makes fetchSource return the silence buffer instead of null. As it also differs
    // from the stored id, the first muted block crossfades the channel's input down to silence
    // rather than cutting it off.
    if (ch.removed.load (std::memory_order_relaxed) || ch.mute.load (std::memory_order_relaxed))
        id = -2;

    auto src = fetchSource (ctx, id);

    if (id != -2)
    {
        // Every entry is read (no early exit), so the test costs a few instructions.
        std::int32_t allSources = -1, anyInput = 0;

        for (auto& e : ch.extraSources)
            allSources &= e.load (std::memory_order_relaxed);

        // An extra input of 0 is an empty slot, so the OR is nonzero as soon as one slot is
        // filled.
        for (auto& e : ch.extraInputs)
            anyInput |= e.load (std::memory_order_relaxed);

        // Some extra source is >= 0 exactly when the sign bit is clear in all of them ANDed.
        if (allSources >= 0 || anyInput != 0)
        {
            float* sl = work.inputSum.channel (0);
            float* sr = work.inputSum.channel (1);

            // The sum is built in the work set because the source pointers lead to buffers that
            // other channels read too. A missing main side starts at zero, so the extras are heard
            // without a main source.
            if (src.left != nullptr) copy (sl, src.left, n); else zero (sl, n);
            if (src.right != nullptr) copy (sr, src.right, n); else zero (sr, n);

            // A single device input comes back with the same pointer on both sides and so lands in
            // both halves of the sum.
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

                // The two reserved values have to be tested before the mask is applied, or they
                // would be taken for application numbers. The other values keep their low 28 bits
                // as an offset from applicationBase.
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

        // The main id decides whether to fold, but the extras summed above are folded with it.
        // Left 0.8 and right 0.2 become 0.5 on both sides.
        if (ch.appMono.load (std::memory_order_relaxed) && decodeSourceId (id, idx) == SourceKind::application
            && src.left != nullptr && src.right != nullptr && src.left != src.right)
        {
            // This may be the very buffer src.left points to. That works because both sides of a
            // sample are read before it is written.
            float* m = work.inputSum.channel (0);

            for (int i = 0; i < n; ++i)
                m[i] = (src.left[i] + src.right[i]) * 0.5f;

            src = { m, m };
        }
    }

    // A generator needs a buffer to fill even without an input.
    if (src.left == nullptr && ch.hasGenerator.load (std::memory_order_relaxed))
        src = { silenceBuffer.channel (0), silenceBuffer.channel (0) };

    // The id −2 stored by a muted or removed channel is negative as well, so the block after a
    // mute ends takes this path too. It rises from zero with gains 0.1, 0.2 and so on up to 1
    // instead of crossfading from silence over 256 samples.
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
        // The old source is read from the present block, so two running signals are mixed. If it
        // has gone, its side counts as 0 and the new one simply fades in; if the new one is
        // missing, the old fades out.
        const auto old = fetchSource (ctx, ch.lastInputId);

        if (src.left != nullptr || old.left != nullptr)
        {
            const int m = std::min (n, crossfadeLength);
            // One pass is enough only if both sources are mono; a mono source replacing a stereo
            // one still needs a right side of its own.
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

    // The id after the mute override is stored, so muting and unmuting both count as a change of
    // source.
    ch.lastInputId = id;
    processChannel (ctx, ch, src.left, src.right, n, work);
}

//==============================================================================
void AudioEngine::processChannel (const BlockContext& ctx, EngineChannel& ch, const float* L,
                                  const float* R, int n, WorkSet& work) noexcept
{
    std::array<InsertEffect*, EngineChannel::numInserts> cur;
    std::uintptr_t anyInsert = 0, anyChange = 0;

    for (size_t k = 0; k < cur.size(); ++k)
    {
        // Each slot is read once into cur and the rest of the block works from that copy, so an
        // insert changed by another thread meanwhile is picked up in the next block. A bypassed
        // insert is treated exactly like an empty slot.
        auto* fx = ch.inserts[k].load (std::memory_order_acquire);
        cur[k] = ch.insertBypass[k].load (std::memory_order_acquire) ? nullptr : fx;
        anyInsert |= reinterpret_cast<std::uintptr_t> (cur[k]);
        // The XOR is nonzero when the slot differs from what ran in the previous block, including
        // a slot that has just become empty.
        anyChange |= reinterpret_cast<std::uintptr_t> (cur[k]) ^ reinterpret_cast<std::uintptr_t> (ch.activeInserts[k]);
    }

    // A change alone also counts: when the last insert is removed, anyInsert is 0 but the old
    // effect still has to run once more for its fade-out.
    const bool inPlay = anyInsert != 0 || anyChange != 0;

    ch.insertsInPlay = inPlay;

    // Inserts in play without a source (none picked, a capture or an Aux output missing
    // this block, a generator just bypassed) run on silence, as a muted channel's do: their
    // meters fall and their tails ring out instead of holding until a source comes back.
    if (L == nullptr && inPlay)
        L = R = silenceBuffer.channel (0);

    ch.noInput = L == nullptr;

    // From here on a right signal implies a left one, and the code below tests L alone.
    if (L == nullptr)
        R = nullptr;

    // Delay compensation line.
    const int inputDelay = ch.inputDelay.load (std::memory_order_relaxed);

    if (inputDelay > 0 && L != nullptr && (int) ch.delayL.size() == EngineChannel::delayLineLength
        && (int) ch.delayR.size() == EngineChannel::delayLineLength)
    {
        // The lines are cleared when the delay comes into use, as they may still hold audio from
        // before it was switched off or the input went missing. The branch below drops the flag in
        // those cases.
        if (! ch.delayPrimed)
        {
            zero (ch.delayL.data(), EngineChannel::delayLineLength);
            zero (ch.delayR.data(), EngineChannel::delayLineLength);
            ch.delayPrimed = true;
        }

        // Wrapping by mask needs a delayLineLength that is a power of two. With a length of 8,
        // position 2 and a delay of 5, (2 − 5) & 7 is 5, the sample written five steps ago. The
        // delay is capped at the mask, the oldest sample the line holds.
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
        // The three forms of R survive the delay: missing, shared with the left, or separate.
        R = R == nullptr ? nullptr : (separateRight ? outR : outL);
        L = outL;
    }
    else if (inputDelay <= 0 || L == nullptr)
    {
        ch.delayPrimed = false;
    }

    const float gain = ch.inputGain.load (std::memory_order_relaxed);

    // Filters.
    const float h = followCutoff (ch.hpfFollower, ch.hpfHz.load (std::memory_order_relaxed), ch, n);
    const float l = followCutoff (ch.lpfFollower, ch.lpfHz.load (std::memory_order_relaxed), ch, n);
    // The cutoffs of an active follower lie between 20 and 20000 Hz, which reaches into the off
    // range at both ends. So the follower can switch a filter on and off by itself, and hpOn and
    // lpOn must be taken from its result and not from the stored base.
    const bool hpOn = h > highPassOffBelow;
    const bool lpOn = l < lowPassOffAbove;

    // The states are cleared only once the filter was off in the previous block too. In the block
    // where it turns off, the fade-out below still needs them.
    if (! hpOn && ! ch.hpfWasOn)
    {
        clearSections (ch.filterState[0]);
        clearSections (ch.filterState[1]);
    }

    if (! lpOn && ! ch.lpfWasOn)
    {
        clearSections (ch.filterState[2]);
        clearSections (ch.filterState[3]);
    }

    const bool switching = hpOn != ch.hpfWasOn || lpOn != ch.lpfWasOn;
    const bool muted = ch.mute.load (std::memory_order_relaxed);
    const bool haveTap = (int) ch.tapL.size() >= n && (int) ch.tapR.size() >= n;

    // The peaks of the input (the input meters) and of the processed signal; each pass
    // below takes the peaks of what it writes, and the last one also writes the tap.
    float inL = 0.0f, inR = 0.0f, postL = 0.0f, postR = 0.0f;
    // These flags record what the passes below have already produced, so the last pass does just
    // the remaining work. Code that changes the signal after a pass must withdraw postKnown, as
    // the inserts do.
    bool inKnown = false, postKnown = false, tapWritten = false;

    // A gain of 1 still needs this pass if the last applied gain was another value, because the
    // change between them has yet to be carried out. At 1 for both, with the filters off and not
    // switching, the input is used where it lies.
    if (L != nullptr && (hpOn || lpOn || gain != 1.0f || ch.lastInputGain != 1.0f || switching))
    {
        const bool separateRight = R != nullptr && R != L;
        float* wl = ch.workL.data();
        float* wr = ch.workR.data();
        const bool filtering = (hpOn && ch.hpfWasOn) || (lpOn && ch.lpfWasOn) || switching;

        // With nothing after the gain, its pass writes the tap too.
        const bool tapNow = ! filtering && ! inPlay && haveTap && ! muted;
        // Both peaks come from this one pass: the input's before the gain, which the input meters
        // scale later, and the output's, which is final only if no filter or insert follows.
        const auto left = gainWithPeaks (wl, tapNow ? ch.tapL.data() : nullptr, L, n, ch.lastInputGain, gain);
        inL = left.input;
        postL = left.output;

        if (separateRight)
        {
            const auto right = gainWithPeaks (wr, tapNow ? ch.tapR.data() : nullptr, R, n, ch.lastInputGain, gain);
            inR = right.input;
            postR = right.output;
        }
        else if (R != nullptr)
        {
            inR = inL;
            postR = postL;
        }

        // The gain pass wrote just the left tap. A missing right side also gets the left signal
        // here, as it does in the last pass.
        if (tapNow && ! separateRight)
            copy (ch.tapR.data(), ch.tapL.data(), n);

        inKnown = true;
        postKnown = ! filtering;
        tapWritten = tapNow;

        float* wrOrNull = separateRight ? wr : nullptr;

        // Filters that stay on run together in one pass.
        if ((hpOn && ch.hpfWasOn) || (lpOn && ch.lpfWasOn))
            runFilters (ch.filterState, hpOn && ch.hpfWasOn, h, lpOn && ch.lpfWasOn, l, sampleRate, wl, wrOrNull, n);

        if (switching)
        {
            float* xl = work.filterFade.channel (0);
            float* xr = separateRight ? work.filterFade.channel (1) : nullptr;
            // The copy is taken after the filters that stay on have run and before the switching
            // ones do, so both sides of the fade share everything but the filter that changes.
            // With a steady high-pass and a low-pass turning on, the fade goes from high-pass
            // alone to both.
            copy (xl, wl, n);

            if (separateRight)
                copy (xr, wr, n);

            // A filter turning on filters the work signal, one turning off the copy.
            runFilters (ch.filterState, hpOn && ! ch.hpfWasOn, h, lpOn && ! ch.lpfWasOn, l, sampleRate, wl, wrOrNull, n);
            // A filter turning off runs once more at the last cutoff it had while on, since the
            // present one already lies in the off range.
            runFilters (ch.filterState, ! hpOn && ch.hpfWasOn, ch.lastHpfHz, ! lpOn && ch.lpfWasOn, ch.lastLpfHz,
                        sampleRate, xl, xr, n);

            const int m = std::min (n, crossfadeLength);
            fadeInto (wl, xl, n, m);

            if (separateRight)
                fadeInto (wr, xr, n, m);
        }

        // The gain is remembered only when a signal went through it, so after a gap without input
        // the change starts from the last gain that was heard.
        ch.lastInputGain = gain;
        L = wl;
        R = separateRight ? wr : (R == nullptr ? nullptr : wl);
    }
    else if (L != nullptr && inPlay)
    {
        // The input peaks have to be measured here because the inserts are about to change the
        // signal. Without inserts the last pass gets them from the unchanged signal.
        inL = absPeak (L, n);
        inR = R == nullptr ? 0.0f : (R == L ? inL : absPeak (R, n));
        inKnown = true;
    }

    ch.hpfWasOn = hpOn;
    ch.lpfWasOn = lpOn;

    if (hpOn) ch.lastHpfHz = h;
    if (lpOn) ch.lastLpfHz = l;

    // Inserts, with crossfades where one was added, removed, bypassed or replaced.
    if (L != nullptr && inPlay)
    {
        // Inserts work in place on two separate buffers, so a mono signal is doubled and a missing
        // right side becomes silence. The channel leaves this section as stereo, with monoOut
        // false.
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

        // The work signal's peak while it is that of the insert before (else negative).
        float workPeak = -1.0f;

        for (size_t k = 0; k < cur.size(); ++k)
        {
            auto* old = ch.activeInserts[k];
            auto* now = cur[k];

            if (old == now)
            {
                // The output peak of one insert is handed to the next as its input peak, which
                // holds because nothing touches the signal between two unchanged slots.
                if (now != nullptr)
                    workPeak = runInsert (ctx, ch, *now, wl, wr, work, workPeak);

                continue;
            }

            // The fades below alter the signal, so the peak carried so far no longer describes it.
            workPeak = -1.0f;

            // Path A gets its own copy of the slot's input, because the effect overwrites what it
            // processes and the other side of the fade needs the same input.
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
                    // Here the effect's output is on path A and the dry signal in the work
                    // buffers, the reverse of what fadeInto expects, so the mix is written out.
                    // After the fade the weight stays 1 and path A is taken whole.
                    const float s = i < m ? (float) (i + 1) / (float) m : 1.0f;
                    wl[i] = al[i] * s + wl[i] * (1.0f - s);
                    wr[i] = ar[i] * s + wr[i] * (1.0f - s);
                }
            }
        }

        L = wl;
        R = wr;
        postKnown = false;
    }

    // A removed effect is still run in the block that notices its removal, so it must stay alive
    // through that block. From here on activeInserts no longer holds it.
    ch.activeInserts = cur;

    // The last pass: the processed signal into the work buffers (where it is not there
    // yet) and the output tap (zero when muted), taking the peaks it has not got yet.
    const bool tapFromSignal = haveTap && L != nullptr && ! muted && ! tapWritten;

    if (L != nullptr)
    {
        // One side: into its work buffer unless it is there, into its tap, with its peak.
        auto finish = [&] (const float* signal, std::vector<float>& workBuffer, std::vector<float>& tap, float& post)
        {
            float* toWork = signal != workBuffer.data() ? workBuffer.data() : nullptr;
            float* toTap = tapFromSignal ? tap.data() : nullptr;

            // After a plain gain pass that also wrote the tap there is nothing left to do, and the
            // samples are not read again.
            if (toWork != nullptr || toTap != nullptr || ! postKnown)
            {
                const float p = copyWithPeak (toWork, toTap, signal, n);

                if (! postKnown)
                    post = p;
            }
        };

        finish (L, ch.workL, ch.tapL, postL);

        if (R != nullptr && R != L)
        {
            finish (R, ch.workR, ch.tapR, postR);
        }
        else
        {
            // A signal with one side, mono or left alone, goes into both taps, yet the right meter
            // shows 0 when there is no right side.
            if (tapFromSignal)
                copy (ch.tapR.data(), L, n);

            if (! postKnown)
                postR = R == nullptr ? 0.0f : postL;
        }

        // Nothing changed the input: its peaks are those of the signal.
        if (! inKnown)
        {
            inL = postL;
            inR = postR;
        }
    }

    // The input peak was taken before the input gain and is scaled here: 0.5 at a gain of 2 shows
    // as 1.0. The block's new gain is used even while the gain is changing.
    raise (ch.inPeakL, gain * inL);
    raise (ch.inPeakR, gain * inR);
    raise (ch.postPeakL, postL);
    raise (ch.postPeakR, postR);

    // A tap left unwritten would let side-chains hear the previous block again, so a muted channel
    // or one without input clears it.
    if (haveTap && ! (tapWritten || tapFromSignal))
    {
        zero (ch.tapL.data(), n);
        zero (ch.tapR.data(), n);
    }

    ch.hasLeft = L != nullptr;
    ch.hasRight = R != nullptr;
    ch.monoOut = L != nullptr && R == L;
}

//==============================================================================
float AudioEngine::runInsert (const BlockContext& ctx, const EngineChannel& ch, InsertEffect& e,
                              float* left, float* right, WorkSet& work, float inputPeak) noexcept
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

        // The key id is kept in a float parameter; rounding keeps a value slightly below a whole
        // number from selecting the id beneath it.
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
                else if (e.typeId() == EffectTypeId::compressor || e.typeId() == EffectTypeId::ducking)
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
                    // An id of 0 adds the insert's own input. It has to be read now, before the
                    // effect overwrites left and right in place; a negative extra is an empty slot
                    // and does not get here.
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

        // The key may point straight at another channel's tap or a bus, so the repaired copy goes
        // into the scratch buffers and the original is left alone.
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

        // The ids of 2 and above are packed to the front, so numListed tells whether a sum is
        // needed at all.
        for (int x = 0; x < InsertEffect::numExtraKeySources; ++x)
            if (const int v = e.keyInputExtraSource (j, x); v >= 2)
                listed[numListed++] = v;

        const float* l = nullptr;
        const float* r = nullptr;

        // A slot with one source uses that source's buffers directly. Slots 0 to 7 can sum into
        // their own pair of work.keys, up to channel 15; a later slot hears its main source alone.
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

            // The whole summed block becomes silent here, unlike the main key above, where single
            // samples are replaced.
            if (! (allFinite (pl, n) && allFinite (pr, n)))
            {
                zero (pl, n);
                zero (pr, n);
            }

            l = pl;
            r = pr;
        }

        // These pointers lead into taps, buses or scratch memory that later work overwrites, so
        // they are set afresh for each block.
        e.setKeyInputBuffers (j, l, r);

        if (j < WorkSet::maxPieceKeys)   // for a block taken in pieces
        {
            work.pieceKeys[(size_t) (2 * j)] = l;
            work.pieceKeys[(size_t) (2 * j + 1)] = r;
        }
    }

    // The known input peak goes along only with a whole block, because the peak of a block is not
    // that of its pieces.
    const auto out = n <= ctx.insertPiece || e.splitsLongerBlocks()
                         ? measureAndProcessInsert (e, left, right, keyL, keyR, n, inputPeak)
                         : processInsertInPieces (e, left, right, keyL, keyR, n, ctx.insertPiece, work);

    // A non-finite output becomes silence; the effect is reset (or, for one that may not
    // be reset here, kept out until the message thread has) and counted.
    if (! out.finite)
    {
        zero (left, n);
        zero (right, n);
        e.resetAfterFault();
        // The returned 0 matches the silence just written, so the next insert receives a correct
        // input peak.
        nonFiniteResetCount.fetch_add (1, std::memory_order_relaxed);
        return 0.0f;
    }

    return out.peak();
}

// The results are merged as if the block had run whole: finite only if each piece was, and the
// larger peak of each side. With n = 1024 and a chunk of 480 the pieces are 480, 480 and 64. The
// chunk must be above 0, or the loop would not advance.
InsertOutput AudioEngine::processInsertInPieces (InsertEffect& e, float* left, float* right, const float* keyL,
                                                 const float* keyR, int n, int chunk, const WorkSet& work) noexcept
{
    // After a longer device block was followed the insert keeps the preparation it had:
    // it takes the block in pieces it was prepared for, its keys at the same offsets.
    InsertOutput whole;
    const int numKeys = e.numKeyInputs();

    for (int offset = 0; offset < n; offset += chunk)
    {
        const int m = std::min (chunk, n - offset);
        auto at = [offset] (const float* p) { return p != nullptr ? p + offset : nullptr; };

        // runInsert set the keys to the start of the block, so they are moved along with each
        // piece; otherwise later pieces would be keyed by the first samples.
        for (int j = 0; j < numKeys && j < WorkSet::maxPieceKeys; ++j)
            e.setKeyInputBuffers (j, at (work.pieceKeys[(size_t) (2 * j)]), at (work.pieceKeys[(size_t) (2 * j + 1)]));

        const auto piece = measureAndProcessInsert (e, left + offset, right + offset, at (keyL), at (keyR), m);
        whole.finite = whole.finite && piece.finite;
        whole.peakL = std::max (whole.peakL, piece.peakL);
        whole.peakR = std::max (whole.peakR, piece.peakR);
    }

    return whole;
}

//==============================================================================
AudioEngine::StereoSource AudioEngine::fetchSource (const BlockContext& ctx, int id) noexcept
{
    if (id == -2)
        return { silenceBuffer.channel (0), silenceBuffer.channel (0) };

    auto input = [&] (int deviceChannel) -> const float*
    {
        // The map turns a device channel into a slot of this block's input array. A channel
        // without a valid slot gives null, which callers take as no signal.
        if (deviceChannel < 0 || deviceChannel >= maxDeviceChannels || ctx.inputs == nullptr)
            return nullptr;

        const int slot = inputMap[(size_t) deviceChannel];
        return slot >= 0 && slot < ctx.numInputs ? finiteInput (ctx, slot) : nullptr;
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
            // Pairs count from 1 and device channels from 0: pair 3 reads channels 4 and 5.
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
                    // The Aux output is used only if its stamp is from this block; otherwise the
                    // source counts as missing, so an old block is not repeated.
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

const float* AudioEngine::finiteInput (const BlockContext& ctx, int slot) noexcept
{
    // A device block holding a NaN or an infinity (a JACK client can hand anything over)
    // would stay in the strip's filters for good: it is silence instead. Strips on other
    // threads may check the same input at once; they find and store the same pointer.
    auto& stamp = inputCheckStamps[(size_t) slot];
    auto& checked = checkedInputs[(size_t) slot];

    if (stamp.load (std::memory_order_acquire) == ctx.blockCounter)
        return checked.load (std::memory_order_relaxed);

    const float* p = ctx.inputs[slot];

    if (p != nullptr && ! allFinite (p, ctx.numSamples))
        p = silenceBuffer.channel (0);

    checked.store (p, std::memory_order_relaxed);
    // The stamp is stored after the pointer, with release order, so a thread that sees the current
    // stamp through the acquire load also sees the pointer that belongs to it. Reversing the two
    // stores could hand out the previous block's pointer.
    stamp.store (ctx.blockCounter, std::memory_order_release);
    return p;
}

// Ids up to 4999 name a channel as type × 100 + index + 1, so 305 is type 3, index 4. Bus n is
// 5000 + n. The requester is skipped, so a channel cannot find its own tap here, and no match
// gives null pointers.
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

        // This tap belongs to the present block only once that channel has run, so a key source
        // outside a loop has to be processed before the channels that listen to it.
        return { c->tapL.data(), c->tapR.data() };
    }

    return {};
}

float AudioEngine::followCutoff (FilterFollower& f, float base, const EngineChannel& ch, int n) noexcept
{
    if (! f.isActive())
    {
        // Starting again from 0 lets a follower that is turned on later rise from the base cutoff
        // rather than from an old envelope.
        f.envelope.store (0.0f, std::memory_order_relaxed);
        f.cutoff.store (0.0f, std::memory_order_relaxed);
        return base;
    }

    const auto key = fetchKeySignal (f.keySource.load (std::memory_order_relaxed), &ch, n);
    // A missing key gives a peak of 0 and so the −120 dB floor, which also avoids the logarithm of
    // zero. The envelope then falls back at the release time.
    const float p = peakOf (key.left, key.right, n);
    const float level = p > 1e-6f ? 20.0f * std::log10 (p) : -120.0f;
    f.level.store (level, std::memory_order_relaxed);

    // The filter's full travel spans 12 dB above the threshold: with a threshold of −30 dB, a
    // level of −24 dB gives 0.5 and −18 dB or more gives 1.
    const float g = std::clamp ((level - f.threshold.load (std::memory_order_relaxed)) / 12.0f, 0.0f, 1.0f);
    float env = f.envelope.load (std::memory_order_relaxed);
    const float tau = std::max (g > env ? f.attack.load (std::memory_order_relaxed)
                                        : f.release.load (std::memory_order_relaxed), 0.5f);
    // The step depends on the block's duration, so the time constant in milliseconds holds for
    // different block lengths: 480 samples at 48 kHz with 10 ms move the envelope 63 % of the way.
    // The 0.5 ms floor on tau prevents a division by zero.
    env += (float) (1.0 - std::exp (-(double) n / ((double) tau * sampleRate / 1000.0))) * (g - env);
    f.envelope.store (env, std::memory_order_relaxed);

    // The sweep is counted in octaves: depth 2, direction −1 and an envelope of 0.5 give −1
    // octave, so a base of 1000 Hz becomes 500 Hz.
    const float octaves = f.depth.load (std::memory_order_relaxed) * f.direction.load (std::memory_order_relaxed) * env;
    const float cutoff = std::clamp (std::exp2 (octaves) * std::max (base, 20.0f), 20.0f, 20000.0f);
    f.cutoff.store (cutoff, std::memory_order_relaxed);
    return cutoff;
}

} // namespace ondrel
