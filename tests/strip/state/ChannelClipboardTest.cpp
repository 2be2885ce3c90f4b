/*
 * Checks the channel clipboard: copying a strip into it as a stored entry, whole or limited to
 * some parts, and pasting that entry onto one strip or a selection. Clip sets up a source strip
 * whose values differ from those of a new strip, so a pasted value can be told from a default. The
 * clipboard outlives the strips, so Clip empties it at both ends; a paste before a copy changes
 * nothing. The second argument of a copy is a bit mask of parts.
 */
#include "StripTestSupport.h"
#include "TempHome.h"

#include "strip/state/ChannelClipboard.h"
#include "strip/StripCapture.h"
#include "strip/state/StripEntry.h"
#include "strip/state/StripPresetParts.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** A temporary home, made before the strips list its preset folder. */
/** A source strip unlike a fresh one in every part, and the clipboard emptied around the test. */
struct Clip : InTempHome, StripArea
{
    Clip() : source (add (Type::aux, 1))
    {
        channelClipboard() = {};
        source.setChannelName ("Source");
        source.colour = juce::Colour (0xFF123456u);
        source.icon = 42;
        source.groupNumber = 4;
        source.stackOf = 300;
        source.stackHead = true;
        source.stackCollapsed = true;
        source.padsChannel = true;
        // Notifications are off, so the controls take their values without telling their
        // listeners.
        source.fader.setValue (0.3, juce::dontSendNotification);
        source.panKnob.setPan (50.0f);
        source.muteToggle.setToggleState (true, juce::dontSendNotification);
        source.safeToggle.setToggleState (true, juce::dontSendNotification);
        source.editorSizes[1] = { 700, 500 };
    }

    ~Clip() { channelClipboard() = {}; }

    // The list holds its strips by pointer, so this reference stays good while a test adds more.
    ChannelStrip& source;
};

TEST (ChannelClipboardTest, ACopyRecordsTheEntryAndTheTypeAndKeepsTheStateForm)
{
    Clip c;
    EXPECT_FALSE (channelClipboard().holdsStrip);
    // Starts at false, so that a copy which switched the flag on and left it so would show.
    keepPluginStateInline() = false;

    copyStripToClipboard (c.source, allStripPresetParts);
    EXPECT_FALSE (keepPluginStateInline());
    // The comparison below needs writeStripEntry() to write in the inline form, the same as the
    // entry on the clipboard.
    keepPluginStateInline() = true;

    const auto& clip = channelClipboard();
    EXPECT_TRUE (clip.holdsStrip);
    EXPECT_EQ (clip.channelType, (int) Type::aux);
    EXPECT_EQ (juce::JSON::toString (clip.entry), juce::JSON::toString (writeStripEntry (c.source)));
    EXPECT_FALSE (clip.entry.hasProperty ("partial"));
}

TEST (ChannelClipboardTest, APasteKeepsTheTargetsNameGroupAndStack)
{
    Clip c;
    auto& target = c.add (Type::audio, 1);
    target.setChannelName ("Target");
    target.groupNumber = 2;
    target.stackOf = 3;
    target.stackPrevOut = 9;

    copyStripToClipboard (c.source, allStripPresetParts);
    target.pasteChannel();

    EXPECT_EQ (target.channelName, "Target");
    EXPECT_EQ (target.groupNumber, 2);
    EXPECT_EQ (target.stackOf, 3);
    EXPECT_FALSE (target.stackHead || target.stackCollapsed);   // the source headed a stack
    // The target's own stack fields stay together: stackOf is still 3 and the remembered output
    // still 9.
    EXPECT_EQ (target.stackPrevOut, 9);

    // Everything else comes from the source.
    EXPECT_EQ (captureStripSettings (target).fader, captureStripSettings (c.source).fader);
    EXPECT_EQ (captureStripSettings (target).panValue, captureStripSettings (c.source).panValue);
    EXPECT_EQ (target.colour.getARGB(), 0xFF123456u);
    EXPECT_EQ (target.icon, 42);
    EXPECT_TRUE (target.padsChannel);
    EXPECT_TRUE (target.muteToggle.getToggleState() && target.safeToggle.getToggleState());
    EXPECT_EQ (target.editorSizes[1].width, 700);

    // The clipboard's own entry is untouched by the paste.
    EXPECT_EQ (channelClipboard().entry["name"].toString(), "Source");
}

TEST (ChannelClipboardTest, ANameColourIconPasteChangesOnlyColourAndIcon)
{
    Clip c;
    auto& target = c.add (Type::audio, 1);
    target.setChannelName ("Target");
    target.soloToggle.setToggleState (true, juce::dontSendNotification);
    target.editorSizes[0] = { 400, 300 };
    // The row is built by hand, so the check does not depend on which presets the folder holds.
    target.presetBox.clear (juce::dontSendNotification);
    target.presetBox.addItem ("Mine", 2);
    target.presetBox.setSelectedId (2, juce::dontSendNotification);
    const auto settingsBefore = captureStripSettings (target);

    // Mask 1 is bit 0, the part with name, colour and icon.
    copyStripToClipboard (c.source, 1);
    const auto& entry = channelClipboard().entry;
    EXPECT_TRUE ((bool) entry["partial"]);
    EXPECT_TRUE ((bool) entry["settings"]["partial"]);
    for (const char* gone : { "mute", "solo", "safe", "fxWin", "preset" })
        EXPECT_FALSE (entry.hasProperty (gone)) << gone;
    // The entry still has the name, but a paste keeps the target's own, so only colour and icon
    // show.
    for (const char* kept : { "type", "index", "group", "stackOf", "stackHead", "padsChannel", "name", "colour", "icon" })
        EXPECT_TRUE (entry.hasProperty (kept)) << kept;

    target.pasteChannel();
    EXPECT_EQ (target.colour.getARGB(), 0xFF123456u);
    EXPECT_EQ (target.icon, 42);
    EXPECT_EQ (target.channelName, "Target");
    // The source is muted and the target is not. The entry has no mute or solo key, so the paste
    // leaves both toggles as they were.
    EXPECT_FALSE (target.muteToggle.getToggleState());
    EXPECT_TRUE (target.soloToggle.getToggleState());
    EXPECT_EQ (target.editorSizes[0].width, 400);
    EXPECT_EQ (target.presetBox.getSelectedId(), 2);
    EXPECT_EQ (captureStripSettings (target), settingsBefore);
}

TEST (ChannelClipboardTest, APartialCopyHoldsOnlyTheChosenPartsKeys)
{
    Clip c;

    // Only the INSERT part: fader, routing, sends and meter keys go; keys of no part stay.
    copyStripToClipboard (c.source, 1 << 3);
    // 1 << 3 is 8, so bit 3 alone is set. Keys are left out at two levels, in the entry and in its
    // settings.
    const auto& entry = channelClipboard().entry;
    const auto& settings = entry["settings"];
    for (const char* gone : { "fader", "panValue", "inputId", "outputId", "hpf", "sendId", "sendLevel", "meterSrc" })
        EXPECT_FALSE (settings.hasProperty (gone)) << gone;
    for (const char* kept : { "version", "noteOrder", "hpfSc", "lpfSc", "fmt", "insertId", "insertParams" })
        EXPECT_TRUE (settings.hasProperty (kept)) << kept;
    // fxWin goes with the insert part: it is here, and it was missing from the copy made with mask
    // 1.
    EXPECT_TRUE (entry.hasProperty ("fxWin"));
    EXPECT_FALSE (entry.hasProperty ("name") || entry.hasProperty ("mute"));

    // The strip's own entry is left whole.
    EXPECT_TRUE (writeStripEntry (c.source)["settings"].hasProperty ("fader"));
}

TEST (ChannelClipboardTest, PasteToSelectionNeedsACopyAndGoesInSelectionOrder)
{
    Clip c;
    auto& a = c.add (Type::audio, 1);
    auto& b = c.add (Type::audio, 2);
    a.icon = 1;
    b.icon = 2;
    // b is selected before a, so selection order and strip order differ.
    b.setSelected (true);
    a.setSelected (true);

    pasteChannelToSelection();   // nothing copied yet
    EXPECT_EQ (a.icon, 1);
    // The paste for a single strip has to check for a copy as well as the one for the selection.
    a.pasteChannel();
    EXPECT_EQ (a.icon, 1);

    copyStripToClipboard (c.source, 1);
    pasteChannelToSelection();
    EXPECT_EQ (a.icon, 42);
    EXPECT_EQ (b.icon, 42);
    // Clip's own destructor empties only the clipboard, so the selection is cleared here while the
    // strips still exist.
    clearStripSelection();
}

TEST (ChannelClipboardTest, ThePasteButtonPastesOntoItsSelectionOrItself)
{
    Clip c;
    auto& a = c.add (Type::audio, 1);
    auto& b = c.add (Type::audio, 2);
    auto& d = c.add (Type::audio, 3);

    a.pasteButton.onClick();   // nothing copied yet
    EXPECT_EQ (a.icon, 0);

    copyStripToClipboard (c.source, 1);
    b.setSelected (true);
    a.setSelected (true);
    // b is among the selected, so its button pastes onto a and b, while d keeps 0.
    b.pasteButton.onClick();
    EXPECT_EQ (a.icon, 42);
    EXPECT_EQ (b.icon, 42);
    EXPECT_EQ (d.icon, 0);

    d.pasteButton.onClick();   // not among the selected: itself only
    EXPECT_EQ (d.icon, 42);
    clearStripSelection();
}

} // namespace
} // namespace ondrel::test
