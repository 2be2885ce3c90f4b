#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    The one process-wide effect clipboard that the effect frames' Copy and Paste and the
    FX Chain slot panels share: the settings of the effect copied last, kept until the
    program ends. Message thread.
*/
struct EffectClipboard
{
    int typeId = 0;              ///< the type id copied last; 0 at start (no effect has id 0)
    std::vector<float> values;   ///< a built-in effect's parameter values, in parameter order
    juce::String pluginState;    ///< a hosted plug-in's state text; empty for a built-in effect
};

/** The clipboard, empty on first use. Message thread. */
EffectClipboard& effectClipboard();

/** Copies every parameter value of a built-in effect (the plug-in state emptied). */
void copyEffectToClipboard (const InsertEffect& effect);

/** True when the clipboard holds this type's values, exactly one per parameter, and no plug-in state. */
bool canPasteEffect (const InsertEffect& effect);

/** Stores every copied value but the key parameter's, clamped to its range; false (nothing
    changed) when canPasteEffect is false. The caller rebuilds its editor. */
bool pasteEffectFromClipboard (InsertEffect& effect);

/** Stores `values` into every parameter but the key parameter, each clamped to its range;
    the counts must agree (else nothing is stored and false comes back). */
bool storeValuesButKey (InsertEffect& effect, const std::vector<float>& values);

} // namespace ondrel
