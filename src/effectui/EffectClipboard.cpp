/*
 * Copies one effect's parameter values into a single shared clipboard and pastes them into an
 * effect of the same type. Each copy replaces the last one, and both count checks run before the
 * first value is stored, so a refused paste changes nothing.
 */
#include "effectui/EffectClipboard.h"

#include "effects/framework/InsertEffect.h"

namespace ondrel
{

EffectClipboard& effectClipboard()
{
    static EffectClipboard clipboard;
    return clipboard;
}

void copyEffectToClipboard (const InsertEffect& effect)
{
    auto& clip = effectClipboard();
    clip.typeId = effect.typeId();
    clip.values = effect.currentParamValues();
    clip.pluginState.clear();
}

bool canPasteEffect (const InsertEffect& effect)
{
    const auto& clip = effectClipboard();
    return clip.typeId == effect.typeId() && (int) clip.values.size() == effect.numParams() && clip.pluginState.isEmpty();
}

bool pasteEffectFromClipboard (InsertEffect& effect)
{
    if (! canPasteEffect (effect))
        return false;

    return storeValuesButKey (effect, effectClipboard().values);
}

bool storeValuesButKey (InsertEffect& effect, const std::vector<float>& values)
{
    const auto count = effect.numParams();

    if ((int) values.size() != count)
        return false;

    const auto key = effect.keyParamIndex();

    // With four parameters and key index 2, values 0, 1 and 3 are stored and the key stays.
    for (int i = 0; i < count; ++i)
        if (i != key)
            effect.setParamClamped (i, values[(size_t) i]);

    return true;
}

} // namespace ondrel
