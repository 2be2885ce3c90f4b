#pragma once

#include "effectui/GenericEffectEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/** Makes the editor of one row's effect; never null. Message thread. */
using EditorMaker = std::unique_ptr<juce::Component> (*) (InsertEffect& effect);

/** One row of the editor factory: the effect type id it serves, the maker of its
    editor, and the name of the editor class the row stands for. */
struct EditorRow
{
    int typeId = 0;
    EditorMaker make = nullptr;
    const char* editorName = "";
};

/** A run of factory rows, tested in order. */
struct EditorRows
{
    const EditorRow* first = nullptr;
    std::size_t count = 0;

    const EditorRow* begin() const noexcept { return first; }
    const EditorRow* end() const noexcept { return first + count; }
};

//==============================================================================
/** The maker of an editor constructed from the effect: Editor (InsertEffect&). */
template <typename Editor>
std::unique_ptr<juce::Component> makeEditor (InsertEffect& effect)
{
    return std::make_unique<Editor> (effect);
}

/** The maker of an editor constructed from the effect seen through its interface class:
    Editor (Face&) when the effect implements Face, else the generic editor. */
template <typename Face, typename Editor>
std::unique_ptr<juce::Component> makeEditorAs (InsertEffect& effect)
{
    if (auto* face = dynamic_cast<Face*> (&effect))
        return std::make_unique<Editor> (*face);

    return std::make_unique<GenericEffectEditor> (effect);
}

/** The maker of an editor that expects exactly `count` parameters: Editor (InsertEffect&)
    for an effect with that many, else the generic editor. */
template <int count, typename Editor>
std::unique_ptr<juce::Component> makeEditorWithParams (InsertEffect& effect)
{
    if (effect.numParams() == count)
        return std::make_unique<Editor> (effect);

    return std::make_unique<GenericEffectEditor> (effect);
}

//==============================================================================
/** The factory's own rows, in the order they are tested. */
EditorRows editorRows() noexcept;

/** The first of `rows` that serves `typeId`, or null. */
const EditorRow* findEditorRow (EditorRows rows, int typeId) noexcept;

/**
    The editor of `effect` as createCustomEditor picks it, from `rows`: the first row for
    the effect's type id decides; without one, a hosted plug-in (as the installed
    EffectUi::PluginSeam tells) gets the seam's editor holder, and every other effect (or a
    plug-in whose holder cannot be made) the GenericEffectEditor. Never null. Message thread.
*/
std::unique_ptr<juce::Component> createEditorFromRows (EditorRows rows, InsertEffect& effect);

/**
    The one place that decides which editor shows an effect: a hand-drawn editor for the
    effects that have one, the FX Chain view for the FX Chain, a hosted plug-in's editor
    holder, or the generic editor. Returns a new component that the caller owns; it has
    set its own size but is neither shown nor added. It keeps a plain reference to
    `effect`, which must outlive it. Never null. Message thread.
*/
std::unique_ptr<juce::Component> createCustomEditor (InsertEffect& effect);

} // namespace ondrel
