#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/EffectWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/** What the effect window of an insert is made from. */
struct InsertEditorRequest
{
    juce::String title;
    InsertEffect& effect;
    juce::Component& anchor;
    std::function<bool()> isBypassed;
    std::function<void (bool)> setBypassed;
};

/** Makes the effect window of an insert (null: no window could be made). */
using InsertEditorMaker = std::function<std::unique_ptr<EffectWindow> (const InsertEditorRequest&)>;

/** Installs the maker of effect windows (empty: the program's own, below). Tests install
    one that makes plain windows. Message thread. */
void setInsertEditorMaker (InsertEditorMaker maker);

/**
    A new effect window from the installed maker, or the program's own: an EffectWindow
    with its frame around the editor that createCustomEditor picks, placed near the strip.
    Message thread.
*/
std::unique_ptr<EffectWindow> makeInsertEditorWindow (const InsertEditorRequest& request);

} // namespace ondrel
