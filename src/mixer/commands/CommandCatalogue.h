#pragma once

#include "mixer/MixerHooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <map>
#include <vector>

namespace ondrel
{

namespace KeyCommands
{

//==============================================================================
/** One row of the command catalogue. The texts point into constant storage or into the
    catalogue's own string store; they stay valid while the row list is not rebuilt. */
struct CommandInfo
{
    const char* id = "";
    const char* category = "";
    const char* name = "";          ///< English; shown through translate
    const char* defaultKey = "";    ///< key description text; empty = no default key

    juce::String idText() const { return juce::String (juce::CharPointer_UTF8 (id)); }
    juce::String categoryText() const { return juce::String (juce::CharPointer_UTF8 (category)); }
    juce::String nameText() const { return juce::String (juce::CharPointer_UTF8 (name)); }
    juce::String defaultKeyText() const { return juce::String (juce::CharPointer_UTF8 (defaultKey)); }
};

/** Rows whose texts the store owns. A deque keeps the strings where they are while rows
    are appended, so the rows' pointers stay valid. */
class CommandRowStore
{
public:
    void appendCommandRow (const juce::String& id, const char* category, const juce::String& name, const char* defaultKey = "");
    /** The rows of the learned keys: "learn:" + path, "Learned keys", the target's name. */
    void rebuildLearned();
    void clear();

    std::vector<CommandInfo> rows;

private:
    std::deque<std::string> strings;
    const char* keep (const juce::String& text);
};

//==============================================================================
/** The catalogue in its order: 36 fixed rows, then the pad, channel, per-slot and master
    rows. Built on first use and rebuilt when the slot layout changes. Message thread. */
const std::vector<CommandInfo>& commandCatalogue();

/** The first row with that id, or null. */
const CommandInfo* findCommandRow (const juce::String& id);
/** The default key text of the row; empty for an id that is not in the catalogue. */
juce::String defaultKeyOf (const juce::String& id);
/** The pad index (0-based) of a "pad.<n>" id: n - 1. */
int padIndexOfCommand (const juce::String& id);

/** The user's keys that differ from the defaults, by id (an empty text: key removed). */
std::map<juce::String, juce::String>& keyOverrides();

/** The key a command has now: a pad's key, a learned key, the override or the default. */
juce::String keyTextForCommand (const juce::String& id);
/** Gives the command a key (empty: none). Pad and learned ids go to their owners; a key
    equal to the default text removes the override. Does not save. */
void setCommandKey (const juce::String& id, const juce::String& keyText);

/** The overrides as one-line JSON in id order ("{}" when none). */
juce::String keyOverridesToJson();
/** Replaces the overrides with the members of the JSON object that name catalogue rows
    and hold texts; anything else is dropped. Text the JSON door refuses (malformed, too
    deep) leaves no overrides and is written to the log (the mixer reads the setting once). */
void keyOverridesFromJson (const juce::String& json);

//==============================================================================
/** A key press in the form keys are compared in: a control character with Ctrl becomes
    its letter, Backspace is Delete, '+' is '=', '_' is '-', Shift is ignored on '-' and
    '=' with Ctrl or Alt, and codes up to 255 are lower-cased. */
struct NormalKey
{
    int code = 0;
    int mods = 0;   ///< Shift 1, Ctrl 2, Alt 4
    bool operator== (const NormalKey& o) const noexcept { return code == o.code && mods == o.mods; }
    bool operator!= (const NormalKey& o) const noexcept { return ! (*this == o); }
};

NormalKey normaliseKeyPress (const juce::KeyPress& key);
/** The normal form of a key description text. */
NormalKey normaliseKeyText (const juce::String& keyText);
/** True when both keys are the same after normalisation. */
bool keysMatch (const juce::KeyPress& a, const juce::KeyPress& b);

/** The first catalogue row whose key matches, or an empty text. Learned keys take no part. */
juce::String commandForKeyPress (const juce::KeyPress& key);

/** True for learned rows, for a pad without a key and for a command without an override. */
bool usesDefaultKey (const juce::String& id);
/** True when the command has a key that another row (catalogue or learned) uses too. */
bool hasKeyConflict (const juce::String& id);
/** The short text of the command's key, "- none -" without one. */
juce::String keyDisplayText (const juce::String& id);
/** The short text of the command's key, "no key" without one. */
juce::String keyTextOrNoKey (const juce::String& id);

/** The description of a pressed key as it is stored: a Ctrl + control character becomes
    its letter, the modifiers as pressed. */
juce::String keyDescriptionOf (const juce::KeyPress& key);

} // namespace KeyCommands

/** Adds an enabled item whose shortcut text is shown with this platform's key names. */
void addMenuItemWithKey (juce::PopupMenu& menu, int itemId, const juce::String& text,
                         const juce::String& shortcutText, bool ticked = false);

} // namespace ondrel
