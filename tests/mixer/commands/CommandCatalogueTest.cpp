/*
 * Checks the table of key commands: its order and default keys, the overrides laid over those
 * defaults, the way a key press finds its command, and the storing of overrides in the settings.
 * The overrides live behind keyOverrides(), outside the mixer, so they outlast one and have to be
 * cleared before a restart can prove anything. Pad keys and learned keys are kept elsewhere and
 * reached through hooks, which the fixture points at its own containers. The mixer tests go the
 * whole way round: save, destroy the mixer, read the stored text and start another mixer.
 */
#include "AssertionHook.h"
#include "MixerTestRig.h"

#include "mixer/commands/CommandCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using namespace ondrel::KeyCommands;
using test::MixerTest;

/** The catalogue with pad keys and learned keys of its own, not a mixer's. */
class CommandCatalogueTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        // Pads count from zero here and from one in the ids, so "pad.2" is padKeys[1]. Reading a
        // pad that was never set adds an empty text to the map, which stands for no key.
        padKeyTextHook() = [this] (int pad) { return padKeys[pad]; };
        padKeyHook() = [this] (int pad, const juce::String& key) { padKeys[pad] = key; };
        learnedKeysProvider() = [this] { return learned; };
        learnKeyHook() = [this] (const juce::String& path, const juce::String& key)
        {
            // Only a path that is already in the list gets a key; an unknown path adds no entry.
            for (auto& l : learned)
                if (l.path == path)
                    l.key = key;
        };
    }

    // The hooks capture this fixture, so they are taken out before it is destroyed; a later key
    // lookup would otherwise call into a dead object.
    void TearDown() override
    {
        padKeyTextHook() = nullptr;
        padKeyHook() = nullptr;
        learnedKeysProvider() = nullptr;
        learnKeyHook() = nullptr;
        MixerTest::TearDown();
    }

    static juce::String commandFor (int code, juce::ModifierKeys mods = {})
    {
        // The last argument is the text character; leaving it at zero makes the lookup rest on the
        // key code and the modifiers.
        return commandForKeyPress (juce::KeyPress (code, mods, 0));
    }

    std::map<int, juce::String> padKeys;
    std::vector<Learned> learned;
};

TEST_F (CommandCatalogueTest, RowsComeInTheirOrderWithTheirDefaultKeys)
{
    const auto& rows = commandCatalogue();
    ASSERT_EQ (rows.size(), 88u);

    std::map<juce::String, int> perCategory;
    // Keeps the categories in the order of their first row, which the sorted map beside it would
    // lose.
    juce::StringArray categories;
    for (const auto& row : rows)
    {
        if (! categories.contains (row.categoryText()))
            categories.add (row.categoryText());
        ++perCategory[row.categoryText()];
    }
    EXPECT_EQ (categories.joinIntoString (","), "File,Edit,Mixer,Tempo,Scenes,Window,Sample Pads,Channel,Master");
    EXPECT_EQ (perCategory["File"], 5);
    EXPECT_EQ (perCategory["Edit"], 9);
    EXPECT_EQ (perCategory["Mixer"], 14);
    EXPECT_EQ (perCategory["Channel"], 32);

    EXPECT_EQ (rows[0].idText(), "file.new");
    EXPECT_EQ (rows[35].idText(), "window.recorder");
    // The pads fill rows 36 to 51, the channel rows 52 to 83 and the master rows 84 to 87. With
    // the 36 rows in front that makes 36 + 16 + 32 + 4 = 88.
    EXPECT_EQ (rows[36].idText(), "pad.1");
    EXPECT_EQ (rows[36].nameText(), "Sample Pad 1 (play)");
    EXPECT_EQ (rows[51].idText(), "pad.16");
    EXPECT_EQ (rows[52].idText(), "channel.moveInserts");
    // The rows of one slot stand together, four to a slot: slot 1 starts at 68, slot 2 at 72, and
    // slot 4 ends at 83.
    EXPECT_EQ (rows[68].idText(), "channel.bypass1");
    EXPECT_EQ (rows[69].idText(), "channel.sendMute1");
    EXPECT_EQ (rows[72].idText(), "channel.bypass2");
    EXPECT_EQ (rows[83].nameText(), "Send 4 Level -1 dB (selected channels)");
    EXPECT_EQ (rows[84].idText(), "master.mute");
    EXPECT_EQ (rows[87].idText(), "master.faderZero");

    // A command without a default key, a pad and an unknown id all give an empty text.
    const std::pair<const char*, const char*> defaults[] = {
        { "mixer.zoomIn", "command + =" }, { "mixer.focusZoom", "Z" }, { "channel.mute", "M" },
        { "tempo.tap", "/" }, { "edit.delete", "delete" }, { "scene.next", "" }, { "pad.3", "" },
        { "no.such", "" } };
    for (const auto& [id, key] : defaults)
    {
        EXPECT_EQ (defaultKeyOf (id), key) << id;
        EXPECT_EQ (keyTextForCommand (id), juce::String (id) == "pad.3" ? "" : key) << id;
    }

    // Asking again keeps the same rows.
    EXPECT_EQ (&commandCatalogue()[40], &rows[40]);
}

TEST_F (CommandCatalogueTest, OverridesKeepOnlyWhatDiffersFromTheDefault)
{
    EXPECT_EQ (keyOverridesToJson(), "{}");
    EXPECT_TRUE (usesDefaultKey ("file.new"));

    setCommandKey ("file.new", "ctrl + K");
    EXPECT_EQ (keyOverridesToJson(), "{\"file.new\": \"ctrl + K\"}");
    EXPECT_FALSE (usesDefaultKey ("file.new"));
    EXPECT_EQ (commandFor ('K', juce::ModifierKeys::ctrlModifier), "file.new");

    // The exact default text removes the override; the same key in other words stays one.
    setCommandKey ("file.new", "command + N");
    EXPECT_TRUE (usesDefaultKey ("file.new"));
    setCommandKey ("file.save", "ctrl + S");
    EXPECT_FALSE (usesDefaultKey ("file.save"));
    EXPECT_EQ (commandFor ('S', juce::ModifierKeys::ctrlModifier), "file.save");

    // A removed key is stored as an empty text.
    setCommandKey ("edit.undo", "");
    // The empty entry has to stay among the overrides, since erasing it would bring the default
    // key back.
    EXPECT_EQ (keyDisplayText ("edit.undo"), "- none -");
    EXPECT_EQ (keyTextOrNoKey ("edit.undo"), "no key");
    EXPECT_EQ (keyOverridesToJson(), "{\"edit.undo\": \"\", \"file.save\": \"ctrl + S\"}");

    // Reading: unknown ids and non-text values vanish, a default drops out, a pad member sets the pad.
    keyOverridesFromJson ("{\"file.open\": \"F2\", \"bogus.id\": \"F3\", \"file.save\": 5, "
                          "\"edit.redo\": \"command + shift + Z\", \"pad.2\": \"B\"}");
    // The load replaces the overrides and does not merge them: the removed key of edit.undo from
    // above is gone as well.
    EXPECT_EQ (keyOverridesToJson(), "{\"file.open\": \"F2\"}");
    EXPECT_EQ (padKeys[1], "B");

    // Anything but a JSON object empties the overrides, so the F2 from the load above is gone
    // after the first of these.
    for (const char* bad : { "", "[1, 2]", "not json", "\"text\"" })
    {
        keyOverridesFromJson (bad);
        EXPECT_EQ (keyOverridesToJson(), "{}") << bad;
    }
}

TEST_F (CommandCatalogueTest, KeysAreComparedAfterNormalisation)
{
    // Outside macOS, JUCE's command modifier is the same flag as Ctrl, so a Ctrl press finds a
    // default written as "command + Z".
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    // Combining the modifier flags with | gives an int, so the table holds an int and the loop
    // builds the ModifierKeys from it.
    struct Case { int code; int mods; const char* command; };
    // The case of a letter code does not matter, but Shift does: Z alone zooms and Shift+Z finds
    // nothing. With Ctrl, '=' and '+' lead to the same command, with or without Shift on the '=';
    // with Shift alone they lead to another one.
    const Case cases[] = {
        { juce::KeyPress::backspaceKey, 0, "edit.delete" },
        { juce::KeyPress::deleteKey, 0, "edit.delete" },
        { '=', ctrl | shift, "mixer.zoomIn" },
        { '+', ctrl, "mixer.zoomIn" },
        { '=', ctrl, "mixer.zoomIn" },
        { '=', shift, "mixer.focusWider" },
        { '+', shift, "mixer.focusWider" },
        { '_', shift, "mixer.focusNarrower" },
        { '_', ctrl, "mixer.zoomOut" },
        { 0x2013, alt | ctrl, "mixer.zoomMin" },
        { 0x2260, alt | ctrl | shift, "mixer.zoomMax" },
        { 'z', 0, "mixer.focusZoom" },
        { 'Z', 0, "mixer.focusZoom" },
        { 'Z', shift, "" },
        { 26, ctrl, "edit.undo" },          // Ctrl+Z as a control character
        { 'Z', ctrl | shift, "edit.redo" },
        { '/', 0, "tempo.tap" },
        { juce::KeyPress::leftKey, shift, "mixer.extPrev" },
        { juce::KeyPress::F5Key, 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (commandFor (c.code, juce::ModifierKeys (c.mods)), c.command) << c.code << " " << c.mods;
}

TEST_F (CommandCatalogueTest, TheEarlierRowWinsAKeyAndBothShowTheConflict)
{
    // scene.next has no default key, so this gives it the key of file.save, whose row comes
    // earlier.
    setCommandKey ("scene.next", "command + S");
    EXPECT_EQ (commandFor ('S', juce::ModifierKeys::ctrlModifier), "file.save");
    EXPECT_TRUE (hasKeyConflict ("file.save"));
    EXPECT_TRUE (hasKeyConflict ("scene.next"));
    EXPECT_FALSE (hasKeyConflict ("file.open"));
    EXPECT_FALSE (hasKeyConflict ("scene.prev")); // no key, no conflict

    // A pad loses to a fixed row and wins over channel, slot and master rows.
    padKeys[0] = "Z";
    // This follows the row order: the Mixer rows stand before the pads, the Channel and Master
    // rows after them.
    EXPECT_EQ (commandFor ('Z'), "mixer.focusZoom");
    padKeys[0] = "M";
    EXPECT_EQ (commandFor ('M'), "pad.1");
    EXPECT_TRUE (hasKeyConflict ("channel.mute"));
    setCommandKey ("master.mute", "Q");
    padKeys[1] = "Q";
    EXPECT_EQ (commandFor ('Q'), "pad.2");
    // The default of a pad is no key, so one with a key counts as changed and pad.5, which has
    // none, does not.
    EXPECT_FALSE (usesDefaultKey ("pad.2"));
    EXPECT_TRUE (usesDefaultKey ("pad.5"));

    // A learned key counts for conflicts but not for the lookup; it never shows changed.
    learned.push_back ({ "0:1/pan", "Pan", "F7" });
    setCommandKey ("window.keys", "F7");
    EXPECT_TRUE (hasKeyConflict ("window.keys"));
    // A learned key is addressed by "learn:" and its path, and the path may hold a colon itself.
    EXPECT_TRUE (hasKeyConflict ("learn:0:1/pan"));
    EXPECT_EQ (commandFor (juce::KeyPress::F7Key), "window.keys");
    EXPECT_EQ (keyTextForCommand ("learn:0:1/pan"), "F7");
    EXPECT_TRUE (usesDefaultKey ("learn:0:1/pan"));
    // Clearing empties the key but keeps the entry in the learned list, because the hook only
    // changes the key text.
    setCommandKey ("learn:0:1/pan", "");
    EXPECT_EQ (keyTextForCommand ("learn:0:1/pan"), "");
}

TEST_F (CommandCatalogueTest, KeyTexts)
{
    EXPECT_EQ (keyDisplayText ("mixer.zoomIn"), "Ctrl+=");
    EXPECT_EQ (keyDisplayText ("edit.deselect"), "Esc");
    // 19 is the control character of S, the nineteenth letter; the description names the letter.
    EXPECT_EQ (keyDescriptionOf (juce::KeyPress (19, juce::ModifierKeys::ctrlModifier, 0)), "ctrl + S");

    juce::PopupMenu menu;
    // The last argument sets the tick. The "Cmd" in the given text comes out as "Ctrl" in the
    // item.
    addMenuItemWithKey (menu, 203, "Save", "Cmd+S", true);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 203);
    EXPECT_EQ (it.getItem().shortcutKeyDescription, "Ctrl+S");
    EXPECT_TRUE (it.getItem().isTicked);
    EXPECT_TRUE (it.getItem().isEnabled);
}

//==============================================================================
/** The setting through the mixer, across a restart. */
TEST_F (MixerTest, KeyCommandsSettingSurvivesARestart)
{
    {
        // The block destroys the mixer before the stored text is read, as a restart would.
        auto mixer = makeMixerWithoutDevice();
        mixer->loadKeyCommands();
        EXPECT_EQ (keyTextForCommand ("edit.undo"), "command + Z");
        mixer->setCommandKey ("edit.undo", "");
        mixer->setCommandKey ("file.new", "ctrl + K");
        mixer->saveKeyCommands();
    }
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{\"edit.undo\": \"\", \"file.new\": \"ctrl + K\"}");

    // Without this the second mixer could find the right keys without having read the settings.
    keyOverrides().clear();
    auto mixer = makeMixerWithoutDevice();
    // loadKeyCommands is not called here, so the stored keys have to be in place by the time a key
    // is looked up.
    EXPECT_EQ (mixer->commandIdForKey (juce::KeyPress ('K', juce::ModifierKeys::ctrlModifier, 0)), "file.new");
    EXPECT_EQ (keyDisplayText ("edit.undo"), "- none -");
    EXPECT_EQ (mixer->commandIdForKey (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier, 0)), "");
}

TEST_F (MixerTest, AKeyCommandsSettingTheJsonDoorRefusesLeavesTheDefaultsAndIsLoggedOnce)
{
    auto log = std::make_unique<test::ScopedLogCapture>();

    // 100,000 nested arrays overflowed the framework parser's stack at the first key press.
    writeSettings ({ { "keyCommands", juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) } });
    {
        auto mixer = makeMixerWithoutDevice();
        // Two lookups and a save follow, yet the log may hold only one line, so the refused text
        // must not be read and reported again at each key press.
        EXPECT_EQ (mixer->commandIdForKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)), "edit.undo");
        EXPECT_EQ (mixer->commandIdForKey (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)), "file.save");
        EXPECT_TRUE (keyOverrides().empty());
        mixer->saveKeyCommands();
    }
    // Saving overwrites the refused text with the empty set of overrides.
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{}");

    // The lines are copied first, since the reset destroys the capture together with its list.
    const auto lines = log->lines;
    log.reset();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("Key commands: the stored keys were not read (")) << lines[0];

    // A digit run beyond any integer (it overflowed the framework's parser) is no key text:
    // that member vanishes, the others are read, saved and read again.
    writeSettings ({ { "keyCommands", "{\"edit.undo\": 99999999999999999999, \"file.open\": \"F2\"}" } });
    keyOverrides().clear();
    {
        auto mixer = makeMixerWithoutDevice();
        EXPECT_EQ (mixer->commandIdForKey (juce::KeyPress (juce::KeyPress::F2Key)), "file.open");
        EXPECT_EQ (mixer->commandIdForKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)), "edit.undo");
        mixer->saveKeyCommands();
    }
    // The dropped member is not written back, so edit.undo keeps its default at later starts too.
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{\"file.open\": \"F2\"}");
    keyOverrides().clear();
    auto mixer = makeMixerWithoutDevice();
    mixer->loadKeyCommands();
    EXPECT_EQ (keyOverridesToJson(), "{\"file.open\": \"F2\"}");
}

TEST_F (MixerTest, NoKeyCommandsSettingGivesEveryDefault)
{
    keyOverrides()["file.new"] = "F9"; // left from elsewhere: the load replaces it
    auto mixer = makeMixerWithoutDevice();
    mixer->loadKeyCommands();
    EXPECT_TRUE (keyOverrides().empty());
    mixer->saveKeyCommands();
    // Having no overrides is stored as an empty object and does not leave the setting out.
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{}");
}

} // namespace
