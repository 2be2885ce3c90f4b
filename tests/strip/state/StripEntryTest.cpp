/*
 * Checks how a channel strip is written to a dictionary entry and read back: which keys appear and
 * in what order, how colours, editor sizes and preset names convert, and what a missing, partial
 * or malformed value does to the strip. The tests write a strip with writeStripEntry, change keys
 * through entryOf, hand the result to readStripEntry and then look at the strip's own fields.
 * Wherever strips are built, a ScopedTempHome is made before the StripArea, so that the strips
 * find the temporary folder from the start. The last test needs no strip, because readStripRef
 * works on plain values.
 */
#include "VarBuilders.h"
#include "StripTestSupport.h"
#include "TempHome.h"

#include "core/AppFolders.h"
#include "core/PropertyList.h"
#include "strip/state/ChannelPresets.h"
#include "strip/StripCapture.h"
#include "strip/state/StripEntry.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** A full entry of `strip` with some of its keys replaced or removed (a void value removes). */
juce::var entryOf (ChannelStrip& strip, std::initializer_list<std::pair<const char*, juce::var>> changes)
{
    // Starting from a complete entry lets a test name just the keys it is about. The object is
    // held by reference, so the edits below show in the returned var.
    auto entry = writeStripEntry (strip);
    for (const auto& [key, value] : changes)
    {
        // A `{}` in the list is a void var and takes the key out, while "" is a text and stays in
        // as an empty value. The two cases lead to different reads for "preset".
        if (value.isVoid())
            entry.getDynamicObject()->removeProperty (key);
        else
            entry.getDynamicObject()->setProperty (key, value);
    }
    return entry;
}

// A flat list of width, height, width, height: slot i sits at 2 * i and 2 * i + 1. Shorter lists
// are allowed, so { 640, 480 } speaks for slot 0 alone.
juce::var fxWin (std::initializer_list<int> sizes)
{
    juce::Array<juce::var> list;
    for (auto s : sizes)
        list.add (s);
    return list;
}

//==============================================================================
TEST (StripEntryTest, KeysComeInTheirOrderAndOptionalOnesOnlyWhenSet)
{
    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& s = area.add (Type::audio, 3);
    // An emptied box has no selection, which keeps "preset" out of the expected keys.
    s.presetBox.clear (juce::dontSendNotification);

    EXPECT_EQ (keysOf (writeStripEntry (s)),
               juce::StringArray ({ "type", "index", "name", "colour", "icon", "group", "mute", "solo", "safe", "settings" }));

    // From here each of the eight optional keys gets a reason to be written, so the second key
    // list has 18 names against the 10 of the plain strip.
    s.hidden = true;
    s.stackOf = 258;
    s.stackHead = true;
    s.padsChannel = true;
    s.stackCollapsed = true;
    s.stackPrevOut = 7;
    s.presetBox.clear (juce::dontSendNotification);
    // The id 4 belongs to the box alone; the entry stores the item's text, as the check on "Vocal"
    // below shows.
    s.presetBox.addItem ("Vocal", 4);
    s.presetBox.setSelectedId (4, juce::dontSendNotification);
    s.editorSizes[2] = { 640, 480 };

    const auto entry = writeStripEntry (s);
    // The comparison covers the order too: the stack keys stand between "group" and "mute", while
    // "preset" and "fxWin" follow "settings".
    EXPECT_EQ (keysOf (entry),
               juce::StringArray ({ "type", "index", "name", "colour", "icon", "group", "hidden", "stackOf", "stackHead",
                                    "padsChannel", "stackCollapsed", "stackPrevOut", "mute", "solo", "safe", "settings",
                                    "preset", "fxWin" }));
    EXPECT_EQ ((int) entry["type"], 0);
    EXPECT_EQ ((int) entry["index"], 3);
    EXPECT_EQ ((int) entry["stackOf"], 258);
    EXPECT_EQ ((int) entry["stackPrevOut"], 7);
    EXPECT_EQ (entry["preset"].toString(), "Vocal");
    // Slot 2 lands at places 4 and 5. Unused slots are written as zero pairs, so that a size keeps
    // its position in the list.
    EXPECT_EQ (juce::JSON::toString (entry["fxWin"], true), "[0, 0, 0, 0, 640, 480, 0, 0]");

    // A remembered size of width 0 is no size.
    s.editorSizes = {};
    // The height of 300 does not help: with a width of 0 in all four slots the whole key is left
    // out.
    s.editorSizes[1] = { 0, 300 };
    EXPECT_FALSE (writeStripEntry (s).hasProperty ("fxWin"));
}

TEST (StripEntryTest, ColoursAreLowerCaseHexWithoutLeadingZeros)
{
    struct Case { juce::uint32 argb; const char* text; };
    // Zeros are dropped at the front alone, so 0x00ABC000 loses its alpha digits but keeps the
    // three zeros at the end. The value 0 still gives one digit, not an empty text.
    for (auto c : { Case { 0xFF4A6488u, "ff4a6488" }, Case { 0x0000000Fu, "f" }, Case { 0u, "0" },
                    Case { 0x00ABC000u, "abc000" } })
        EXPECT_EQ (colourHexText (c.argb), c.text);

    EXPECT_EQ (colourFromHexText ("FF4A6488"), 0xFF4A6488u);
    EXPECT_EQ (colourFromHexText ("ff4a6488"), 0xFF4A6488u);
    // Without '#' and '-' the digits ff4a remain and are read as the number 0xFF4A; they are not
    // padded to eight digits, so alpha and red come out as 0.
    EXPECT_EQ (colourFromHexText ("#ff-4a"), 0xFF4Au);   // other characters are skipped

    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& s = area.add (Type::aux, 1);
    s.colour = juce::Colour (0xFF4A6488u);
    EXPECT_EQ (writeStripEntry (s)["colour"].toString(), "ff4a6488");

    auto& t = area.add (Type::aux, 2);
    // Upper-case digits must work from an entry too, although writing gives lower case.
    readStripEntry (t, entryOf (s, { { "colour", "FF4A6488" } }));
    EXPECT_EQ (t.colour.getARGB(), 0xFF4A6488u);
}

TEST (StripEntryTest, AnEntryReadOntoAnotherStripGivesItTheSameSettingsAndLook)
{
    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& from = area.add (Type::audio, 1);
    auto& to = area.add (Type::audio, 2);
    // The source values are set without notification, so the strip's own handlers do not take part
    // in the set-up.
    from.fader.setValue (0.5, juce::dontSendNotification);
    from.panKnob.setPan (-40.0f);
    from.hpfKnob.setValue (120.0, juce::dontSendNotification);
    from.setChannelName ("Guitar");
    from.icon = 12;
    from.groupNumber = 3;
    from.padsChannel = true;
    from.muteToggle.setToggleState (true, juce::dontSendNotification);
    from.safeToggle.setToggleState (true, juce::dontSendNotification);

    // The handler is in place before the read. The entry turns mute on and puts the strip into
    // group 3, so a toggle that sent its click would be counted here.
    int clicks = 0;
    to.muteToggle.onClick = [&clicks] { ++clicks; };
    readStripEntry (to, writeStripEntry (from));

    // The settings are compared as one record; name, icon, group and the switches are entry keys
    // outside "settings" and need their own checks below.
    EXPECT_EQ (captureStripSettings (to), captureStripSettings (from));
    EXPECT_EQ (to.channelName, "Guitar");
    EXPECT_EQ (to.icon, 12);
    EXPECT_EQ (to.groupNumber, 3);
    EXPECT_TRUE (to.padsChannel);
    EXPECT_TRUE (to.muteToggle.getToggleState());
    EXPECT_FALSE (to.soloToggle.getToggleState());
    EXPECT_TRUE (to.safeToggle.getToggleState());
    EXPECT_EQ (clicks, 0);   // nothing spreads from a read
}

TEST (StripEntryTest, MissingKeysClearTheStackAndGroupButKeepNameAndIcon)
{
    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& plain = area.add (Type::audio, 1);
    auto& stacked = area.add (Type::audio, 2);
    // Every field checked below first gets a value of its own, so that a cleared field and a kept
    // one can be told apart.
    stacked.setChannelName ("Keep me");
    stacked.icon = 9;
    stacked.groupNumber = 2;
    stacked.hidden = true;
    stacked.stackOf = 260;
    stacked.stackHead = true;
    stacked.stackCollapsed = true;
    stacked.stackPrevOut = 5;
    stacked.padsChannel = true;

    // The name is present but empty, icon and group are removed, and the stack keys are missing
    // because `plain` has none of them set.
    readStripEntry (stacked, entryOf (plain, { { "name", "" }, { "icon", {} }, { "group", {} } }));

    // An empty name counts as no name. A missing group, by contrast, means group 0, and missing
    // stack keys mean that the strip is in no stack.
    EXPECT_EQ (stacked.channelName, "Keep me");
    EXPECT_EQ (stacked.icon, 9);
    EXPECT_EQ (stacked.groupNumber, 0);
    EXPECT_FALSE (stacked.hidden || stacked.stackHead || stacked.stackCollapsed || stacked.padsChannel);
    EXPECT_EQ (stacked.stackOf, 0);
    EXPECT_EQ (stacked.stackPrevOut, 0);
}

TEST (StripEntryTest, EditorSizesAreReadSafely)
{
    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // Fixes the usable screen area at 1920 x 1040, so the limits in the table do not depend on the
    // machine's displays.
    setDisplayAreasSource ([]
    {
        DisplayAreas areas;
        areas.userAreas.add (juce::Rectangle<int> (0, 0, 1920, 1040));
        return areas;
    });

    struct Case { juce::var sizes; std::array<int, 8> expected; };
    // A size is accepted or dropped as a pair: { -5, 300 } and { 400, -5 } both become 0 x 0. Too
    // large a value is cut in its own direction, so 100000 x 500 becomes 1920 x 500. A small size
    // such as 1 x 2 is kept.
    const Case cases[] = {
        { fxWin ({ 640, 480 }), { 640, 480, 0, 0, 0, 0, 0, 0 } },
        { fxWin ({ 1, 2, 3, 4, 5, 6, 7, 8 }), { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { fxWin ({ -5, 300, 400, -5 }), { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { fxWin ({ 100000, 100000, 100000, 500 }), { 1920, 1040, 1920, 500, 0, 0, 0, 0 } },
        { juce::var ("640x480"), { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // Slot 3 starts with a size, so a list that is too short, or no list at all, must be seen
        // to reset it and not just leave it.
        s.editorSizes[3] = { 77, 77 };
        readStripEntry (s, entryOf (s, { { "fxWin", c.sizes } }));

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (s.editorSizes[i].width, c.expected[2 * i]) << juce::JSON::toString (c.sizes, true) << " slot " << i;
            EXPECT_EQ (s.editorSizes[i].height, c.expected[2 * i + 1]) << juce::JSON::toString (c.sizes, true) << " slot " << i;
        }
    }

    // The source is set for the whole program, so it is taken out again before other tests run.
    setDisplayAreasSource ({});
    EXPECT_EQ (storedEditorSize (0, 300), juce::Point<int>());
}

TEST (StripEntryTest, APresetNameSelectsItsItemOnlyWhenOneMatches)
{
    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // "Vocal" is the second item but has id 3, so the checks below tell an item's id from its
    // position.
    s.presetBox.clear (juce::dontSendNotification);
    s.presetBox.addItem ("Default", 1);
    s.presetBox.addItem ("Vocal", 3);
    s.presetBox.setSelectedId (1, juce::dontSendNotification);

    int changes = 0;
    // Set after the first selection, so the counter covers the reads alone.
    s.presetBox.onChange = [&changes] { ++changes; };

    readStripEntry (s, entryOf (s, { { "preset", "Vocal" } }));
    EXPECT_EQ (s.presetBox.getSelectedId(), 3);
    EXPECT_EQ (s.currentPresetId, 3);
    // The tooltip follows the selection: the preset's name comes first, then a line break.
    EXPECT_TRUE (s.presetBox.getTooltip().startsWith ("Vocal\n"));

    // "vocal" shows that case matters. A name without a match leaves the earlier selection in
    // place and does not empty the box.
    for (const char* name : { "", "vocal", "Nope" })
    {
        readStripEntry (s, entryOf (s, { { "preset", name } }));
        EXPECT_EQ (s.presetBox.getSelectedId(), 3) << name;
    }

    // A partial entry chooses no preset.
    readStripEntry (s, entryOf (s, { { "preset", "Default" }, { "partial", true } }));
    // "Default" is in the box and would match, so it is the "partial" mark that keeps item 3
    // selected.
    EXPECT_EQ (s.presetBox.getSelectedId(), 3);
    EXPECT_EQ (changes, 0);
}

TEST (StripEntryTest, PartialEntriesLeaveTheSwitchesAndSizesTheyDoNotHold)
{
    ScopedTempHome home;   // the preset folder the strips list and match
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    s.muteToggle.setToggleState (true, juce::dontSendNotification);
    s.soloToggle.setToggleState (true, juce::dontSendNotification);
    s.editorSizes[0] = { 500, 400 };
    const auto before = captureStripSettings (s);

    // The settings carry a "partial" mark of their own. With no other key in them, the strip's
    // settings must come out as they were.
    const auto partialSettings = dict ({ { "partial", true } });
    readStripEntry (s, dict ({ { "partial", true }, { "colour", "ff102030" }, { "settings", partialSettings } }));
    EXPECT_TRUE (s.muteToggle.getToggleState() && s.soloToggle.getToggleState());
    EXPECT_EQ (s.editorSizes[0].width, 500);
    EXPECT_EQ (s.colour.getARGB(), 0xFF102030u);
    EXPECT_EQ (captureStripSettings (s), before);

    // With "mute" the three switches are read, a missing one as off.
    readStripEntry (s, dict ({ { "partial", true }, { "mute", true }, { "settings", partialSettings } }));
    EXPECT_TRUE (s.muteToggle.getToggleState());
    EXPECT_FALSE (s.soloToggle.getToggleState());

    // A value that is no dictionary changes nothing.
    s.setChannelName ("Same");
    readStripEntry (s, juce::var ("entry"));
    readStripEntry (s, juce::var());
    EXPECT_EQ (s.channelName, "Same");
}

TEST (StripEntryTest, WithoutAPresetNameTheMatchingPresetIsShown)
{
    ScopedTempHome home;
    // The cache outlives a single test, so it is emptied before and after, and texts from another
    // temporary folder cannot take part in the match.
    clearPresetTextCache();
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    s.fader.setValue (0.4, juce::dontSendNotification);

    const auto folder = presetsFolder (false);
    ASSERT_TRUE (folder.createDirectory());
    // The preset file holds exactly the strip's present settings, which makes "Vocal" the match
    // for an entry written from this strip.
    ASSERT_TRUE (writePlistFile (folder.getChildFile ("Vocal.plist"), stripSettingsToVar (captureStripSettings (s))));
    // Lists the new file but keeps "Default" selected, so that the later change to "Vocal" can
    // come from the read alone.
    s.refreshPresetList ("Default");
    ASSERT_EQ (s.presetBox.getText(), "Default");

    readStripEntry (s, entryOf (s, { { "preset", {} } }));
    EXPECT_EQ (s.presetBox.getText(), "Vocal");

    // An empty name looks for nothing.
    s.presetBox.setSelectedId (1, juce::dontSendNotification);
    // The settings still match "Vocal"; the empty "preset" key is what stops the search, where a
    // missing key would start it.
    readStripEntry (s, entryOf (s, { { "preset", "" } }));
    EXPECT_EQ (s.presetBox.getText(), "Default");
    clearPresetTextCache();
}

TEST (StripEntryTest, StripReferencesNeedATypeAndAnIndex)
{
    struct Case { juce::var ref; bool valid; int type; int index; };
    // Type 4 is accepted and 5 is not; an index starts at 1. The value 1 << 32 | 1 is 4294967297,
    // whose low 32 bits are 1, so a plain cast to int would turn it into a valid index. A text is
    // refused even when it holds a number.
    const Case cases[] = {
        { dict ({ { "type", 4 }, { "index", 1 } }), true, 4, 1 },
        { dict ({ { "type", 0 }, { "index", 12 } }), true, 0, 12 },
        { dict ({ { "type", 5 }, { "index", 1 } }), false, 0, 0 },
        { dict ({ { "type", 0 }, { "index", 0 } }), false, 0, 0 },
        { dict ({ { "type", -1 }, { "index", 1 } }), false, 0, 0 },
        { dict ({ { "index", 1 } }), false, 0, 0 },
        { dict ({ { "type", 2 } }), false, 0, 0 },
        { juce::var ("0:1"), false, 0, 0 },
        // Numbers as a property list stores them, and beyond the int range (no wrap to a
        // valid index): refused.
        { dict ({ { "type", 1.0 }, { "index", (juce::int64) 3 } }), true, 1, 3 },
        { dict ({ { "type", 0 }, { "index", 1.0e300 } }), false, 0, 0 },
        { dict ({ { "type", 0 }, { "index", (juce::int64) 1 << 32 | 1 } }), false, 0, 0 },
        { dict ({ { "type", -1.0e300 }, { "index", 1 } }), false, 0, 0 },
        { dict ({ { "type", 0 }, { "index", "2" } }), false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // No row uses -7, so a refused reference that still wrote to an output would be noticed:
        // both must keep what the caller put in.
        int type = -7, index = -7;
        EXPECT_EQ (readStripRef (c.ref, type, index), c.valid) << juce::JSON::toString (c.ref, true);
        EXPECT_EQ (type, c.valid ? c.type : -7);
        EXPECT_EQ (index, c.valid ? c.index : -7);
    }
}

} // namespace
} // namespace ondrel::test
