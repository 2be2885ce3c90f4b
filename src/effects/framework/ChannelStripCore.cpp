/*
 * Runs stereo audio through an input trim, a row of slots that each name a catalogue position, and
 * an output trim, with a peak reading after each trim. ensure() creates an effect, sets it up
 * while the audio path cannot see it, and then publishes it through an atomic pointer in live;
 * process() and reset() reach effects only that way. Each position has its own dry delay and mix,
 * so runSlot() can fade a bypass without changing the latency. prepare() sizes the buffers, and a
 * position without them passes the signal unchanged.
 */
#include "effects/framework/ChannelStripCore.h"

#include "effects/framework/InsertMetering.h"

#include <algorithm>
#include <cmath>

namespace ondrel::EffectStrip
{
namespace
{
    // -1 marks an empty slot; it fails validPosition(), so both creation and processing skip it.
    constexpr int defaultSlotOrder[Core::numSlots] = { 1, 5, 4, -1, -1, -1 };
    constexpr float defaultSavedLookahead[3] = { 1.0f, 1.0f, 2.0f };

    bool validPosition (int p) noexcept
    {
        return p >= 0 && p < catalogueSize;
    }

    float trimGain (float db) noexcept
    {
        // At or below the silent limit the gain is a true zero, not just a small number. Above it,
        // -6 dB gives about 0.5.
        return db <= Core::silentTrimDb ? 0.0f : std::pow (10.0f, db * 0.05f);
    }

    /** Ramps both channels from the previous gain to the new one; the last frame gets
        exactly the new gain. A block at unity throughout is left untouched. */
    void applyGainRamp (float* left, float* right, int n, float previous, float next) noexcept
    {
        if (previous == 1.0f && next == 1.0f)
            return;

        const float d = (next - previous) / (float) std::max (n, 1);

        for (int k = 0; k < n; ++k)
        {
            // k + 1 makes the last frame land on the target: from 1 to 0.5 over 4 frames the gains
            // are 0.875, 0.75, 0.625 and 0.5.
            const float g = previous + d * (float) (k + 1);
            left[k] *= g;
            right[k] *= g;
        }
    }

    float peakDb (const float* left, const float* right, int n) noexcept
    {
        float peak = 0.0f;

        for (int k = 0; k < n; ++k)
            peak = std::max (peak, std::max (std::abs (left[k]), std::abs (right[k])));

        return InsertEffect::peakToDb (peak);
    }

    float clampToParam (const InsertEffect& fx, int param, float v) noexcept
    {
        if (const auto* def = fx.paramDef (param))
        {
            // NaN fails both comparisons inside jlimit and would come out unchanged, so the
            // default replaces it first.
            if (std::isnan (v))
                v = def->defaultValue;

            return juce::jlimit (def->minValue, def->maxValue, v);
        }

        return v;
    }

    int clampedLatency (const InsertEffect& fx) noexcept
    {
        // runSlot() indexes its delay ring with this value, so it must not be negative or exceed
        // the ring. latencySamples() adds up the same limited values, which keeps the reported
        // total equal to the delay applied.
        return juce::jlimit (0, Core::maxLatency, fx.latencySamples());
    }
}

//==============================================================================
Core::Core (bool createDefaultSlots)
{
    for (int i = 0; i < numSlots; ++i)
        slotOrder[i].store (defaultSlotOrder[i], std::memory_order_relaxed);

    for (int p = 0; p < catalogueSize; ++p)
    {
        bypassed[p].store (false, std::memory_order_relaxed);
        live[p].store (nullptr, std::memory_order_relaxed);
    }

    for (int k = 0; k < 3; ++k)
        savedLookahead[k].store (defaultSavedLookahead[k], std::memory_order_relaxed);

    if (createDefaultSlots)
        ensureSlots();
}

Core::~Core() = default;

//==============================================================================
InsertEffect* Core::createdEffect (int position) const noexcept
{
    // This also finds an effect that is not published yet, so the audio path uses
    // liveActiveEffect() instead.
    return validPosition (position) ? owned[(size_t) position].get() : nullptr;
}

bool Core::isLive (int position) const noexcept
{
    return validPosition (position) && live[position].load (std::memory_order_acquire) != nullptr;
}

InsertEffect* Core::activeEffect (int position) const noexcept
{
    // The EQ and the Dynamic EQ share one position, and dynamicMode picks between them. Without a
    // Dynamic EQ the plain one stays active.
    if (position == eqPosition && dynamicMode.load (std::memory_order_relaxed) && dynamicEq != nullptr)
        return dynamicEq.get();

    return createdEffect (position);
}

InsertEffect* Core::liveActiveEffect (int position) const noexcept
{
    if (! validPosition (position))
        return nullptr;

    auto* fx = live[position].load (std::memory_order_acquire);

    // The Dynamic EQ is made before the EQ is published, so it is safe to use once the
    // EQ is live.
    if (fx != nullptr && position == eqPosition && dynamicMode.load (std::memory_order_relaxed) && dynamicEq != nullptr)
        return dynamicEq.get();

    return fx;
}

//==============================================================================
void Core::prepareForChain (InsertEffect& effect)
{
    const int key = effect.keyParamIndex();

    if (key >= 0)
    {
        effect.keyOptions = [] { return std::vector<KeyOption> { { 0, "Internal", true }, { 1, "Sidechain", true } }; };
        effect.setParamClamped (key, sidechainKey.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    }

    // Without a rate there is nothing to prepare for yet; Core::prepare() catches up on the
    // effects that already exist.
    if (sampleRate > 0.0)
    {
        effect.prepare (sampleRate, maxBlock);
        effect.reset();
    }
}

void Core::allocateSlotState (int position)
{
    auto& s = slotState[(size_t) position];
    // The ring holds the dry signal for latency compensation and the other four buffers hold one
    // block each. Sizing them here spares runSlot() any allocation.
    s.dryDelayL.assign ((size_t) dryDelaySize, 0.0f);
    s.dryDelayR.assign ((size_t) dryDelaySize, 0.0f);
    s.writeIndex = 0;

    for (auto* v : { &s.wetL, &s.wetR, &s.dryL, &s.dryR })
        v->assign ((size_t) maxBlock, 0.0f);
}

void Core::refreshLookaheadLinks() noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        auto* fx = owned[(size_t) lookaheadPositions[k]].get();
        // The index is stored before the pointer, whose release store makes it visible: a reader
        // that acquires the pointer first then sees the matching index.
        lookahead[k].param.store (fx != nullptr ? fx->findParam ("Lookahead") : -1, std::memory_order_relaxed);
        lookahead[k].effect.store (fx, std::memory_order_release);
    }
}

bool Core::ensure (int position, const BeforePublish& beforePublish)
{
    if (! validPosition (position))
        return false;

    // Repeated calls are harmless: a live effect is kept, and beforePublish does not run for it
    // again.
    if (isLive (position))
        return true;

    auto fx = createCatalogueEffect (position);

    if (fx == nullptr)
        return false;

    prepareForChain (*fx);

    if (position == eqPosition && dynamicEq == nullptr)
    {
        dynamicEq = createDynamicEq();

        if (dynamicEq != nullptr)
            prepareForChain (*dynamicEq);
    }

    if (sampleRate > 0.0)
        allocateSlotState (position);

    owned[(size_t) position] = std::move (fx);

    // The links read owned, so they are refreshed after the move above. They must also be current
    // before beforePublish runs, because applySlotParam() uses them to recognise a held Lookahead.
    if (position == 1 || position == 2 || position == 8)
        refreshLookaheadLinks();

    // The owner applies its stored settings, keys and extra values first: published
    // earlier, the effect would play blocks at its defaults and at full mix.
    if (beforePublish)
        beforePublish (position);

    // An effect made while Live mode is on starts with its Lookahead held as well; the
    // owner's value for it waits in savedLookahead.
    if (liveMode.load (std::memory_order_relaxed))
        for (int k = 0; k < 3; ++k)
            if (lookaheadPositions[k] == position)
                if (const int param = lookahead[k].param.load (std::memory_order_relaxed); param >= 0)
                    owned[(size_t) position]->setParamClamped (param, 0.0f);

    // The mix starts at its end value, so a new effect does not fade. It has to be set before
    // publication, after which runSlot() changes it.
    slotState[(size_t) position].mix = bypassed[position].load (std::memory_order_relaxed) ? 0.0f : 1.0f;
    // This store stays last: its release, paired with the acquire loads of live, makes the
    // finished effect, its buffers and its mix visible together with the pointer.
    live[position].store (owned[(size_t) position].get(), std::memory_order_release);
    return true;
}

void Core::ensureSlots (const BeforePublish& beforePublish)
{
    for (const auto& slot : slotOrder)
        ensure (slot.load (std::memory_order_relaxed), beforePublish);
}

void Core::setSidechainKey (bool on)
{
    // Storing the flag covers effects created later, since prepareForChain() reads it; the calls
    // below update those that exist, published or not.
    sidechainKey.store (on, std::memory_order_relaxed);

    auto setKey = [on] (InsertEffect* fx)
    {
        if (fx != nullptr)
            if (const int key = fx->keyParamIndex(); key >= 0)
                fx->setParamClamped (key, on ? 1.0f : 0.0f);
    };

    for (auto& fx : owned)
        setKey (fx.get());

    setKey (dynamicEq.get());
}

void Core::setSlotParam (int position, int param, float value)
{
    if (isLive (position))
        applySlotParam (position, param, value);
}

void Core::applySlotParam (int position, int param, float value)
{
    // The created effect is used, not the live one, so a beforePublish callback can apply stored
    // values here before publication. setSlotParam() ignores such a position.
    auto* own = createdEffect (position);

    if (own == nullptr || param < 0)
        return;

    if (liveMode.load (std::memory_order_relaxed))
    {
        for (int k = 0; k < 3; ++k)
        {
            if (lookahead[k].param.load (std::memory_order_relaxed) == param
                && lookahead[k].effect.load (std::memory_order_acquire) == own)
            {
                // While Live mode holds the Lookahead, the new value is only remembered, limited
                // to the parameter's range, and the effect itself is left alone.
                savedLookahead[k].store (clampToParam (*own, param, value), std::memory_order_relaxed);
                return;
            }
        }
    }

    // The first numEqParams parameters are common to both EQs and are written to both, so
    // switching dynamicMode finds the same settings. Higher indices go only to the active one.
    if (position == eqPosition && param < numEqParams)
    {
        own->setParamClamped (param, value);

        if (dynamicEq != nullptr)
            dynamicEq->setParamClamped (param, value);

        return;
    }

    if (auto* fx = activeEffect (position))
        fx->setParamClamped (param, value);
}

std::array<int, Core::numSlots> Core::filterSlotOrder (const int requested[numSlots])
{
    std::array<int, numSlots> result;
    result.fill (-1);

    for (int i = 0; i < numSlots; ++i)
    {
        const int p = requested[i];

        // The first mention of a position wins and later ones become empty: 4, 4, 5 turns into 4,
        // -1, 5. A position has a single effect and a single state, which must not run twice in a
        // block.
        if (validPosition (p) && std::find (result.begin(), result.begin() + i, p) == result.begin() + i)
            result[(size_t) i] = p;
    }

    for (int i = 0; i < numSlots; ++i)
        slotOrder[i].store (result[(size_t) i], std::memory_order_relaxed);

    return result;
}

//==============================================================================
void Core::prepare (double rate, int requestedBlock)
{
    sampleRate = rate;
    maxBlock = std::max (requestedBlock, minBlockSize);

    mixKeyL.assign ((size_t) maxBlock, 0.0f);
    mixKeyR.assign ((size_t) maxBlock, 0.0f);
    silentKey.assign ((size_t) maxBlock, 0.0f);

    // The Dynamic EQ is not in owned, so the loop below would miss it.
    if (dynamicEq != nullptr)
    {
        dynamicEq->prepare (rate, maxBlock);
        dynamicEq->reset();
    }

    for (int p = 0; p < catalogueSize; ++p)
    {
        if (auto* fx = owned[(size_t) p].get())
        {
            fx->prepare (rate, maxBlock);
            fx->reset();
            allocateSlotState (p);
            slotState[(size_t) p].mix = bypassed[p].load (std::memory_order_relaxed) ? 0.0f : 1.0f;
        }
    }

    // A bypass fade lasts 5 ms, which is 240 samples at 48000 Hz, and never less than 16 samples.
    mixStep = 1.0f / (float) std::max (16, (int) (rate * 0.005));
    // Starting at the current trims keeps the first block from ramping up from an old gain.
    inGain = trimGain (inTrimDb.load (std::memory_order_relaxed));
    outGain = trimGain (outTrimDb.load (std::memory_order_relaxed));
}

void Core::reset() noexcept
{
    // Only published positions: one being set up on the message thread is fresh anyway.
    for (int p = 0; p < catalogueSize; ++p)
    {
        auto* fx = live[p].load (std::memory_order_acquire);

        if (fx == nullptr)
            continue;

        fx->reset();

        if (p == eqPosition && dynamicEq != nullptr)
            dynamicEq->reset();

        auto& s = slotState[(size_t) p];
        std::fill (s.dryDelayL.begin(), s.dryDelayL.end(), 0.0f);
        std::fill (s.dryDelayR.begin(), s.dryDelayR.end(), 0.0f);
        // A fade in progress is dropped and the mix jumps to its end. writeIndex can stay where it
        // is, because the whole ring is zero.
        s.mix = bypassed[p].load (std::memory_order_relaxed) ? 0.0f : 1.0f;
    }
}

int Core::latencySamples() const
{
    int total = 0;

    // Bypassed slots count too: runSlot() keeps delaying their dry signal, so the total does not
    // move with bypass.
    for (const auto& slot : slotOrder)
        if (const auto* fx = liveActiveEffect (slot.load (std::memory_order_relaxed)))
            total += clampedLatency (*fx);

    return total;
}

//==============================================================================
float Core::process (float* left, float* right, const float* keyLeft, const float* keyRight,
                     int n, int offset) noexcept
{
    jassert (n <= maxBlock);
    // The block buffers hold maxBlock frames, so a longer request is cut to that even where the
    // assertion is compiled out.
    n = std::min (n, maxBlock);

    if (n <= 0)
        return outPeakDb.load (std::memory_order_relaxed);

    const float newIn = trimGain (inTrimDb.load (std::memory_order_relaxed));
    applyGainRamp (left, right, n, inGain, newIn);
    inGain = newIn;
    inPeakDb.store (peakDb (left, right, n), std::memory_order_relaxed);

    const float* chainL = nullptr;
    const float* chainR = nullptr;

    if (sidechainKey.load (std::memory_order_relaxed) && keyLeft != nullptr)
    {
        chainL = keyLeft;
        // A mono key feeds both sides.
        chainR = keyRight != nullptr ? keyRight : keyLeft;
    }

    for (int i = 0; i < numSlots; ++i)
    {
        const int p = slotOrder[i].load (std::memory_order_relaxed);
        auto* fx = liveActiveEffect (p);

        if (fx == nullptr)
            continue;

        // With f = 1 and no extra key none of the branches below applies, and the chain key, or
        // null without one, is passed on as it is.
        const float* kL = chainL;
        const float* kR = chainR;
        int f = 1;

        // The key parameter selects the source: 0 is the slot's own input, 1 the chain key and
        // anything above a routed source. Effects without such a parameter stay at 1.
        if (const int keyParam = fx->keyParamIndex(); keyParam >= 0)
            f = (int) std::lround (fx->param (keyParam));

        // Only the slot keys are advanced by offset; left, right and the chain key must already
        // point at the first frame of this part. A missing right key falls back to the left one.
        const float* extraL = slotKeyL[i] != nullptr ? slotKeyL[i] + offset : nullptr;
        const float* extraR = slotKeyL[i] != nullptr ? (slotKeyR[i] != nullptr ? slotKeyR[i] : slotKeyL[i]) + offset : nullptr;

        if (f <= 1 && extraL != nullptr && (int) mixKeyL.size() >= n)
        {
            // The slot's extra key summed onto its own input (f = 0) or the chain key (f = 1).
            const float* baseL = f <= 0 ? left : chainL;
            const float* baseR = f <= 0 ? right : chainR;

            for (int j = 0; j < n; ++j)
            {
                mixKeyL[(size_t) j] = extraL[j] + (baseL != nullptr ? baseL[j] : 0.0f);
                mixKeyR[(size_t) j] = extraR[j] + (baseR != nullptr ? baseR[j] : 0.0f);
            }

            kL = mixKeyL.data();
            kR = mixKeyR.data();
        }
        else if (f <= 0)
        {
            kL = kR = nullptr;
        }
        else if (f > 1)
        {
            if (extraL != nullptr)
            {
                kL = extraL;
                kR = extraR;
            }
            else if ((fx->typeId() == EffectTypeId::compressor || fx->typeId() == EffectTypeId::ducking) && (int) silentKey.size() >= n)
            {
                // A routed source that delivers nothing this block must cause no gain
                // reduction, rather than the effect keying on its own input.
                kL = kR = silentKey.data();
            }
            else
            {
                kL = kR = nullptr;
            }
        }

        runSlot (p, left, right, kL, kR, n);
    }

    const float newOut = trimGain (outTrimDb.load (std::memory_order_relaxed));
    applyGainRamp (left, right, n, outGain, newOut);
    outGain = newOut;

    const float out = peakDb (left, right, n);
    outPeakDb.store (out, std::memory_order_relaxed);
    return out;
}

void Core::runSlot (int p, float* left, float* right, const float* keyL, const float* keyR, int n) noexcept
{
    auto* fx = liveActiveEffect (p);

    if (fx == nullptr)
        return;

    auto& s = slotState[(size_t) p];

    if ((int) s.wetL.size() < n || (int) s.dryDelayL.size() != dryDelaySize)
        return;   // not prepared: the signal passes

    const int latency = clampedLatency (*fx);
    const bool bypass = bypassed[p].load (std::memory_order_relaxed);
    // A bypassed effect keeps running until its fade-out has reached 0.
    const bool run = ! bypass || s.mix > 0.0f;
    float* dryL = s.dryL.data();
    float* dryR = s.dryR.data();

    // The dry signal is needed while it is delayed and whenever a fade mixes it in; a
    // fade-out starts at mix 1, so bypass alone asks for it too.
    if (latency > 0 || (run && (bypass || s.mix < 1.0f)))
    {
        if (latency == 0)
        {
            std::copy (left, left + n, dryL);
            std::copy (right, right + n, dryR);
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                // Writing also goes on during full bypass, so the delayed signal has no gap when
                // the effect returns.
                s.dryDelayL[(size_t) s.writeIndex] = left[k];
                s.dryDelayR[(size_t) s.writeIndex] = right[k];
                // Adding the ring size keeps the left operand of % from going negative: index 3
                // with a latency of 10 reads dryDelaySize - 7.
                const int readIndex = (s.writeIndex - latency + dryDelaySize) % dryDelaySize;
                dryL[k] = s.dryDelayL[(size_t) readIndex];
                dryR[k] = s.dryDelayR[(size_t) readIndex];
                s.writeIndex = (s.writeIndex + 1) % dryDelaySize;
            }
        }
    }

    if (! run)
    {
        // Fully bypassed: the dry signal keeps the effect's latency.
        if (latency > 0)
        {
            std::copy (dryL, dryL + n, left);
            std::copy (dryR, dryR + n, right);
        }

        return;
    }

    if (! bypass && s.mix == 0.0f)
        fx->reset();   // back from full bypass: no stale tail fades in

    float* wetL = s.wetL.data();
    float* wetR = s.wetR.data();
    // The effect works on a copy, so the blend below can combine its output with the separate dry
    // signal.
    std::copy (left, left + n, wetL);
    std::copy (right, right + n, wetR);

    const bool keyed = fx->keyParamIndex() >= 0;
    measureAndProcessInsert (*fx, wetL, wetR, keyed ? keyL : nullptr, keyed ? keyR : nullptr, n);

    // The mix snaps to its end within half a step, so a fade lasts exactly 1 / mixStep
    // samples whatever the rounding of the running sum.
    if (bypass)
    {
        for (int k = 0; k < n; ++k)
        {
            // The mix moves before it is used. With a step of 1/240 the first frame has 239/240 of
            // the effect and the 240th has none; after that the mix stays at 0 for the rest of the
            // block.
            s.mix = s.mix - mixStep < 0.5f * mixStep ? 0.0f : s.mix - mixStep;
            left[k] = s.mix * wetL[k] + (1.0f - s.mix) * dryL[k];
            right[k] = s.mix * wetR[k] + (1.0f - s.mix) * dryR[k];
        }
    }
    else if (s.mix < 1.0f)
    {
        for (int k = 0; k < n; ++k)
        {
            // The fade-in continues from the current mix, so un-bypassing halfway through a
            // fade-out turns it round without a jump.
            s.mix = s.mix + mixStep > 1.0f - 0.5f * mixStep ? 1.0f : s.mix + mixStep;
            left[k] = (1.0f - s.mix) * dryL[k] + s.mix * wetL[k];
            right[k] = (1.0f - s.mix) * dryR[k] + s.mix * wetR[k];
        }
    }
    else
    {
        // At full mix the output is copied, which leaves the effect's samples exact.
        std::copy (wetL, wetL + n, left);
        std::copy (wetR, wetR + n, right);
    }
}

} // namespace ondrel::EffectStrip
