#include "strip/ChannelStrip.h"

#include "strip/StripSelection.h"

namespace ondrel
{

// Linked insert parameters: when strips are edited together, a parameter change in one
// strip's insert reaches the same parameter of the same kind of effect in the same slot
// of the others. The push polls every insert against the values it saw last time.

namespace
{
/** How many of an effect's values the poll looks at: its parameter count, never more than
    the value arrays hold (a hosted plug-in may report more). */
int linkedParamCount (const InsertEffect& effect) noexcept
{
    return juce::jlimit (0, InsertEffect::maxParams, effect.numParams());
}

/** Whether the slot's seen record is still this effect: the same object, type and count.
    An effect replaced by another at the same address is a new effect. */
bool isSeenEffect (const ChannelStrip& strip, size_t slot, const InsertEffect& effect) noexcept
{
    return strip.seenInsertEffects[slot] == &effect
        && strip.seenInsertTypeIds[slot] == effect.typeId()
        && strip.seenInsertParamCounts[slot] == linkedParamCount (effect);
}

/** Hands value v of parameter i on to slot k of every target holding the same type. */
void handOn (juce::Array<ChannelStrip*>& targets, size_t k, int typeId, int i, float v)
{
    for (auto* target : targets)
    {
        auto* other = target->insertEffects[k].get();

        if (other == nullptr || other->typeId() != typeId || i >= linkedParamCount (*other))
            continue;

        if (other->setParamClamped (i, v) == nullptr)
            continue;

        // The target records what it now holds, so it does not hand the change back.
        if (isSeenEffect (*target, k, *other))
            target->seenParamValues[k][(size_t) i] = other->param (i);
    }
}
} // namespace

//==============================================================================
void ChannelStrip::syncLinkedInsertParams()
{
    // The targets are looked up only once a change is found: an idle push allocates nothing.
    juce::Array<ChannelStrip*> targets;
    bool targetsKnown = false;

    for (size_t k = 0; k < (size_t) numInsertSlots; ++k)
    {
        const auto* effect = insertEffects[k].get();
        auto& seen = seenParamValues[k];

        if (effect == nullptr)
        {
            seenInsertEffects[k] = nullptr;
            seenInsertTypeIds[k] = 0;
            seenInsertParamCounts[k] = 0;
            continue;
        }

        const int n = linkedParamCount (*effect);

        if (! isSeenEffect (*this, k, *effect))
        {
            for (int i = 0; i < n; ++i)
                seen[(size_t) i] = effect->param (i);

            seenInsertEffects[k] = effect;
            seenInsertTypeIds[k] = effect->typeId();
            seenInsertParamCounts[k] = n;
            continue;
        }

        const int keyParam = effect->keyParamIndex();
        const int typeId = effect->typeId();

        for (int i = 0; i < n; ++i)
        {
            const float v = effect->param (i);

            if (v == seen[(size_t) i])
                continue;

            seen[(size_t) i] = v;

            if (i == keyParam)
                continue;

            if (! targetsKnown)
            {
                targets = editTargetStrips (*this);
                targetsKnown = true;
            }

            handOn (targets, k, typeId, i, v);
        }
    }
}

} // namespace ondrel
