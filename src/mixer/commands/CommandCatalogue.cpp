/*
 * Assembles the list of key commands, works out which key each command has now, and turns a key
 * press into a command id. The list is built on first use from fixed tables and numbered rows;
 * searches by id or key then walk it from the top. A command's key comes from the pad hook, the
 * learned-key provider, the override map or the row's default, depending on the id. Keys are
 * compared in the form normaliseKeyPress gives, so typed keys and stored texts meet there. The
 * catalogue and the overrides are shared statics, and the overrides hold departures from the
 * defaults, which is what goes to and from JSON.
 */
#include "mixer/commands/CommandCatalogue.h"

#include "core/SafeJson.h"
#include "core/Translation.h"
#include "ui/KeyText.h"

namespace ondrel
{

namespace KeyCommands
{

namespace
{

// Row order decides ties: commandForKeyPress returns the first match, so the higher row wins a
// shared key. The ids are also what invokeCommand compares and what the stored overrides are filed
// under, so a renamed id loses the user's key when the setting is next read.
const CommandInfo baseCommandRows[] = {
    { "file.new", "File", "New Project", "command + N" },
    { "file.open", "File", "Open Project...", "command + O" },
    { "file.save", "File", "Save", "command + S" },
    { "file.saveAs", "File", "Save As...", "command + shift + S" },
    { "file.quit", "File", "Quit", "command + Q" },

    { "edit.undo", "Edit", "Undo", "command + Z" },
    { "edit.redo", "Edit", "Redo", "command + shift + Z" },
    { "edit.redo2", "Edit", "Redo (alternative)", "command + Y" },
    { "edit.copy", "Edit", "Copy Channel", "command + C" },
    { "edit.cut", "Edit", "Cut Channel", "command + X" },
    { "edit.paste", "Edit", "Paste Channel", "command + V" },
    { "edit.selectAll", "Edit", "Select All Channels", "command + A" },
    { "edit.delete", "Edit", "Delete Selected Channel", "delete" },
    { "edit.deselect", "Edit", "Deselect Channels", "escape" },

    { "mixer.prev", "Mixer", "Select Previous Channel", "cursor left" },
    { "mixer.next", "Mixer", "Select Next Channel", "cursor right" },
    { "mixer.extPrev", "Mixer", "Extend Selection to the Left", "shift + cursor left" },
    { "mixer.extNext", "Mixer", "Extend Selection to the Right", "shift + cursor right" },
    { "mixer.presetPrev", "Mixer", "Previous Preset (selected)", "command + cursor left" },
    { "mixer.presetNext", "Mixer", "Next Preset (selected)", "command + cursor right" },
    { "mixer.zoomIn", "Mixer", "Strip Zoom In", "command + =" },
    { "mixer.zoomOut", "Mixer", "Strip Zoom Out", "command + -" },
    { "mixer.zoomReset", "Mixer", "Strip Zoom Default", "command + 0" },
    { "mixer.zoomMin", "Mixer", "Strip Zoom Smallest", "command + alt + -" },
    { "mixer.zoomMax", "Mixer", "Strip Zoom Largest", "command + alt + =" },
    { "mixer.focusZoom", "Mixer", "Focused Channel Zoom (on / off)", "Z" },
    { "mixer.focusWider", "Mixer", "Focused Zoom Wider", "shift + =" },
    { "mixer.focusNarrower", "Mixer", "Focused Zoom Narrower", "shift + -" },

    { "tempo.tap", "Tempo", "Tap Tempo", "/" },

    { "scene.next", "Scenes", "Next Scene", "" },
    { "scene.prev", "Scenes", "Previous Scene", "" },
    { "scene.store", "Scenes", "Store Scene", "" },

    { "window.pads", "Window", "Sample Pads", "" },
    { "window.hardware", "Window", "Hardware Setup", "" },
    { "window.keys", "Window", "Key Commands", "" },
    { "window.recorder", "Window", "Player", "" },
};

// For most of these ids the text after the dot is what the strip command hook receives. The four
// move and copy ids are taken earlier by invokeCommand.
const CommandInfo channelCommandRows[] = {
    { "channel.moveInserts", "Channel", "Move all Inserts to the next channel", "" },
    { "channel.copyInserts", "Channel", "Copy all Inserts to the next channel", "" },
    { "channel.moveSends", "Channel", "Move all Sends to the next channel", "" },
    { "channel.copySends", "Channel", "Copy all Sends to the next channel", "" },
    { "channel.mute", "Channel", "Mute (selected channels)", "M" },
    { "channel.solo", "Channel", "Solo (selected channels)", "S" },
    { "channel.safe", "Channel", "Solo Safe (selected channels)", "" },
    { "channel.phase", "Channel", "Phase Invert (selected channels)", "" },
    { "channel.faderUp", "Channel", "Fader +1 dB (selected channels)", "" },
    { "channel.faderDown", "Channel", "Fader -1 dB (selected channels)", "" },
    { "channel.faderZero", "Channel", "Fader 0 dB (selected channels)", "" },
    { "channel.panLeft", "Channel", "Pan Left (selected channels)", "" },
    { "channel.panRight", "Channel", "Pan Right (selected channels)", "" },
    { "channel.panCentre", "Channel", "Pan Centre (selected channels)", "" },
    { "channel.gainUp", "Channel", "Input Gain +1 dB (selected channels)", "" },
    { "channel.gainDown", "Channel", "Input Gain -1 dB (selected channels)", "" },
};

// The "master." prefix makes invokeCommand target the master strips, whatever is selected.
const CommandInfo masterCommandRows[] = {
    { "master.mute", "Master", "Master Mute", "" },
    { "master.faderUp", "Master", "Master Fader +1 dB", "" },
    { "master.faderDown", "Master", "Master Fader -1 dB", "" },
    { "master.faderZero", "Master", "Master Fader 0 dB", "" },
};

/** Insert and send slots that get rows of their own. */
constexpr int slotRowCount = 4;

// The two members belong together: rows holds copies of the generated rows, but their text
// pointers still lead into the strings owned by generated. Clearing generated without refilling
// rows would leave those pointers dangling.
struct Catalogue
{
    std::vector<CommandInfo> rows;
    CommandRowStore generated;
    // -1 equals no slot count, so the first request always builds.
    int builtFor = -1;
};

Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

// With 4 slots the result has 36 base, 16 pad, 16 channel, 4 x 4 slot and 4 master rows, 88 in
// all. References and row pointers taken earlier are invalid after a rebuild.
void buildCatalogue (Catalogue& c, int slots)
{
    c.rows.clear();
    c.generated.clear();

    // Ids count from 1 ("pad.1" to "pad.16"), while padIndexOfCommand gives 0 to 15. The number is
    // filled in here, so the row stores the finished name and not the "{1}" template.
    for (int n = 1; n <= 16; ++n)
        c.generated.appendCommandRow ("pad." + juce::String (n), "Sample Pads",
                                      translate ("Sample Pad {1} (play)", juce::String (n)));
    for (const auto& row : channelCommandRows)
        c.generated.rows.push_back (row);
    // Rows are grouped by slot: the four commands of slot 1, then those of slot 2, and so on. The
    // number is the last part of the id, as in "channel.sendUp3".
    for (int k = 1; k <= slots; ++k)
    {
        const juce::String n (k);
        c.generated.appendCommandRow ("channel.bypass" + n, "Channel",
                                      translate ("Insert {1} Bypass (selected channels)", n));
        c.generated.appendCommandRow ("channel.sendMute" + n, "Channel",
                                      translate ("Send {1} Mute (selected channels)", n));
        c.generated.appendCommandRow ("channel.sendUp" + n, "Channel",
                                      translate ("Send {1} Level +1 dB (selected channels)", n));
        c.generated.appendCommandRow ("channel.sendDown" + n, "Channel",
                                      translate ("Send {1} Level -1 dB (selected channels)", n));
    }
    for (const auto& row : masterCommandRows)
        c.generated.rows.push_back (row);

    // Copied once generated is complete. The copies share its strings, which stay at their
    // addresses.
    c.rows.assign (std::begin (baseCommandRows), std::end (baseCommandRows));
    c.rows.insert (c.rows.end(), c.generated.rows.begin(), c.generated.rows.end());
    // Recorded last, so a first build cut short by an exception is tried again on the next call.
    c.builtFor = slots;
}

// Separate bits, so they can be combined and cleared singly: Shift with Ctrl is 1 + 2 = 3.
constexpr int shiftBit = 1, ctrlBit = 2, altBit = 4;

// On Windows JUCE's command modifier is the Ctrl flag, so "command + N" from the tables gives the
// Ctrl bit here.
int modifierBits (const juce::ModifierKeys& m)
{
    return (m.isShiftDown() ? shiftBit : 0) | (m.isCtrlDown() ? ctrlBit : 0) | (m.isAltDown() ? altBit : 0);
}

/** A Ctrl + control character (1..26 but Backspace, Tab and Return) as its capital letter. */
int letterOfControlCode (int code, bool ctrl)
{
    return (ctrl && code >= 1 && code <= 26 && code != 8 && code != 9 && code != 13) ? code + 64 : code;
}

// The code that strips these prefixes counts characters, 6 for "learn:" and 4 for "pad.", so a
// changed prefix needs changed substring calls too.
bool isLearnId (const juce::String& id) { return id.startsWith ("learn:"); }
bool isPadId (const juce::String& id) { return id.startsWith ("pad."); }

} // namespace

//==============================================================================
const char* CommandRowStore::keep (const juce::String& text)
{
    // A short std::string can hold its characters inside the object, so moving the object would
    // break the pointer returned here. Appending to a deque moves no existing element.
    strings.emplace_back (text.toStdString());
    return strings.back().c_str();
}

// The id and name are copied into the store, but category and defaultKey are kept as bare
// pointers. Pass literals or other storage that outlives the row.
void CommandRowStore::appendCommandRow (const juce::String& id, const char* category, const juce::String& name, const char* defaultKey)
{
    CommandInfo row;
    row.id = keep (id);
    row.category = category;
    row.name = keep (name);
    row.defaultKey = defaultKey;
    rows.push_back (row);
}

// Starts from an empty store, so earlier row pointers are invalid afterwards, and without a
// provider no rows remain. In the loop the first pair of brackets fetches the provider and the
// second calls it.
void CommandRowStore::rebuildLearned()
{
    clear();
    if (! learnedKeysProvider())
        return;

    for (const auto& learned : learnedKeysProvider()())
        appendCommandRow ("learn:" + learned.path, "Learned keys", learned.name);
}

// Both go together, since the rows point into the strings.
void CommandRowStore::clear()
{
    rows.clear();
    strings.clear();
}

//==============================================================================
const std::vector<CommandInfo>& commandCatalogue()
{
    auto& c = catalogue();
    // slotRowCount is a constant, so the condition holds on the first call and not after a
    // completed build.
    if (c.builtFor != slotRowCount)
        buildCatalogue (c, slotRowCount);
    return c.rows;
}

// Learned ids are not in the catalogue, so they give null here. The pointer leads into the row
// list and lasts as long as that list is not rebuilt.
const CommandInfo* findCommandRow (const juce::String& id)
{
    for (const auto& row : commandCatalogue())
        if (id == row.id)
            return &row;
    return nullptr;
}

juce::String defaultKeyOf (const juce::String& id)
{
    const auto* row = findCommandRow (id);
    return row != nullptr ? row->defaultKeyText() : juce::String();
}

// The id must start with "pad.": "pad.7" leaves "7" and gives 6. Text that is not a number reads
// as 0 and gives -1.
int padIndexOfCommand (const juce::String& id)
{
    return id.substring (4).getIntValue() - 1;
}

std::map<juce::String, juce::String>& keyOverrides()
{
    static std::map<juce::String, juce::String> overrides;
    return overrides;
}

juce::String keyTextForCommand (const juce::String& id)
{
    if (isPadId (id))
        return padKeyTextHook() ? padKeyTextHook() (padIndexOfCommand (id)) : juce::String();

    if (isLearnId (id))
    {
        if (! learnedKeysProvider())
            return {};
        const auto path = id.substring (6);
        for (const auto& learned : learnedKeysProvider()())
            if (learned.path == path)
                return learned.key;
        return {};
    }

    // Looks for the entry itself and not for a non-empty text, because an empty override must hide
    // the default. With "file.save" set to "", the result is no key and not "command + S".
    const auto& overrides = keyOverrides();
    if (const auto found = overrides.find (id); found != overrides.end())
        return found->second;
    return defaultKeyOf (id);
}

void setCommandKey (const juce::String& id, const juce::String& keyText)
{
    if (isPadId (id))
    {
        if (padKeyHook())
            padKeyHook() (padIndexOfCommand (id), keyText);
        return;
    }

    if (isLearnId (id))
    {
        if (learnKeyHook())
            learnKeyHook() (id.substring (6), keyText);
        return;
    }

    // Texts are compared, not normalised keys, so another spelling of the default key is kept as
    // an override. Clearing "scene.next", whose default is empty, erases its entry; clearing
    // "file.save" stores an empty one.
    if (keyText == defaultKeyOf (id))
        keyOverrides().erase (id);
    else
        keyOverrides()[id] = keyText;
}

juce::String keyOverridesToJson()
{
    juce::StringArray members;
    // JSON::toString quotes and escapes each text. Joining the members by hand keeps the result on
    // one line, for example {"edit.copy": "F5"}.
    for (const auto& [id, key] : keyOverrides())
        members.add (juce::JSON::toString (juce::var (id)) + ": " + juce::JSON::toString (juce::var (key)));
    return "{" + members.joinIntoString (", ") + "}";
}

void keyOverridesFromJson (const juce::String& json)
{
    // Cleared before the early returns below, so each of them leaves the default keys in force.
    keyOverrides().clear();

    // Through the JSON door: the setting may have been edited by hand or damaged.
    juce::var parsed;
    juce::String whyNot;

    // No setting at all is no fault. (The text is not trimmed here: it may not be UTF-8.)
    if (json.isEmpty())
        return;

    if (! parseJsonSafely (json, parsed, {}, &whyNot))
    {
        juce::Logger::writeToLog ("Key commands: the stored keys were not read (" + whyNot + "); the default keys apply.");
        return;
    }

    // Valid JSON can still be an array or a number, which has no members to read.
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return;

    for (const auto& member : object->getProperties())
    {
        const auto id = member.name.toString();
        // Going through setCommandKey drops members that equal the default and passes pad ids to
        // the pad hook instead of the override map.
        if (findCommandRow (id) != nullptr && member.value.isString())
            setCommandKey (id, member.value.toString());
    }
}

//==============================================================================
NormalKey normaliseKeyPress (const juce::KeyPress& key)
{
    // The control code becomes a letter before the lower-casing below: Ctrl with 19 becomes 83 and
    // then 115, with mods 2. The text "command + S" ends at the same pair on Windows.
    int mods = modifierBits (key.getModifiers());
    int c = letterOfControlCode (key.getKeyCode(), (mods & ctrlBit) != 0);

    // Lets the "delete" default of edit.delete answer to Backspace as well.
    if (c == juce::KeyPress::backspaceKey)
        c = juce::KeyPress::deleteKey;

    bool minusOrEquals = false;
    bool done = false;
    // With Alt held, a keyboard layout may deliver another symbol in place of '-', '=' or '0'.
    // Mapping these back lets rows such as "command + alt + -" match; without Alt the symbols stay
    // as they are.
    if ((mods & altBit) != 0)
    {
        if (c == 0x2013 || c == 0x2014)          { c = '-'; minusOrEquals = true; done = true; }
        else if (c == 0x2260 || c == 0x00b1)     { c = '='; minusOrEquals = true; done = true; }
        else if (c == 0x00b0 || c == 0x00ba)     { c = '0'; done = true; }
    }

    if (! done)
    {
        if (c == '+')
            c = '=';
        else if (c == '_')
            c = '-';
        minusOrEquals = (c == '-' || c == '=');
    }

    // Ctrl with Shift and '=' may arrive as '+', and dropping Shift makes it equal to "command +
    // =". With Shift alone the bit stays, which keeps "shift + =" apart from a plain "=".
    if (minusOrEquals && (mods & (ctrlBit | altBit)) != 0)
        mods &= ~shiftBit;

    // Codes above 255 pass unchanged, as they may be key codes and not characters.
    if (c >= 1 && c <= 255)
        c = (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c);

    return { c, mods };
}

// Takes the same path as a real key press, so both sides of a comparison follow the same rules.
NormalKey normaliseKeyText (const juce::String& keyText)
{
    return normaliseKeyPress (juce::KeyPress::createFromDescription (keyText));
}

bool keysMatch (const juce::KeyPress& a, const juce::KeyPress& b)
{
    return normaliseKeyPress (a) == normaliseKeyPress (b);
}

juce::String commandForKeyPress (const juce::KeyPress& key)
{
    const auto pressed = normaliseKeyPress (key);
    // Key texts are looked up and parsed anew on each press, so a changed key works at once with
    // no cache to refresh. Rows without a key are passed over.
    for (const auto& row : commandCatalogue())
    {
        const auto id = row.idText();
        const auto text = keyTextForCommand (id);
        if (text.isNotEmpty() && normaliseKeyText (text) == pressed)
            return id;
    }
    return {};
}

bool usesDefaultKey (const juce::String& id)
{
    if (isLearnId (id))
        return true;
    if (isPadId (id))
        return keyTextForCommand (id).isEmpty();
    // An override with an empty text counts as changed too: the user has removed the key.
    return keyOverrides().find (id) == keyOverrides().end();
}

bool hasKeyConflict (const juce::String& id)
{
    const auto text = keyTextForCommand (id);
    if (text.isEmpty())
        return false;

    // Compared in normal form, so a clash is found even when the two texts are spelt differently.
    const auto key = normaliseKeyText (text);
    for (const auto& row : commandCatalogue())
    {
        const auto other = row.idText();
        if (other == id)
            continue;
        const auto otherText = keyTextForCommand (other);
        if (otherText.isNotEmpty() && normaliseKeyText (otherText) == key)
            return true;
    }

    // Learned keys need a pass of their own because they are not catalogue rows. The id test keeps
    // a learned command from clashing with itself.
    if (learnedKeysProvider())
        for (const auto& learned : learnedKeysProvider()())
            if ("learn:" + learned.path != id && learned.key.isNotEmpty() && normaliseKeyText (learned.key) == key)
                return true;

    return false;
}

juce::String keyDisplayText (const juce::String& id)
{
    const auto text = keyTextForCommand (id);
    return text.isEmpty() ? juce::String ("- none -") : keyPressText (juce::KeyPress::createFromDescription (text));
}

juce::String keyTextOrNoKey (const juce::String& id)
{
    const auto text = keyTextForCommand (id);
    return text.isEmpty() ? juce::String ("no key") : keyPressText (juce::KeyPress::createFromDescription (text));
}

juce::String keyDescriptionOf (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = letterOfControlCode (key.getKeyCode(), mods.isCtrlDown());
    // Unlike normaliseKeyPress, this keeps Shift and does not lower-case. Held mouse buttons are
    // removed and the text character is 0, so the description rests on the key code and the
    // keyboard modifiers.
    return juce::KeyPress (code, mods.withoutMouseButtons(), 0).getTextDescription();
}

} // namespace KeyCommands

void addMenuItemWithKey (juce::PopupMenu& menu, int itemId, const juce::String& text,
                         const juce::String& shortcutText, bool ticked)
{
    // Built as an Item because the shortcut text is one of its fields. That text is for display
    // and binds no key.
    juce::PopupMenu::Item item (text);
    item.itemID = itemId;
    item.isEnabled = true;
    item.isTicked = ticked;
    item.shortcutKeyDescription = toWindowsKeyNames (shortcutText);
    menu.addItem (std::move (item));
}

} // namespace ondrel
