/*
 * Exercises renaming, the strip menu and colour picking by calling the strip's own entry points
 * and reading its fields, without showing a menu. The name editor is opened with showNameEditor()
 * and ended through its key and focus callbacks, while menu choices go in as result ids. Several
 * effects reach past one strip: the routing signature, the channel clipboard and the strip
 * selection are shared, so the tests set them to a known state before relying on them.
 */
#include "StripTestSupport.h"

#include "strip/state/ChannelClipboard.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

TEST (StripNameEditorTest, OpensOnTheNameRowOnceAndReturnOrFocusLossCommits)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    s.showNameEditor();
    auto* editor = s.nameEditor.get();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getParentComponent(), &s);
    EXPECT_TRUE (editor->isVisible());
    // The editor lies on the name row, 2 px in from its edges, and the accessibility proxy for
    // that row is hidden until the editor closes.
    EXPECT_EQ (editor->getBounds(), s.areas.name.reduced (2));
    EXPECT_EQ (editor->getText(), "Audio 1");
    EXPECT_EQ (editor->getTitle(), "Rename Audio 1");
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff333338));
    EXPECT_FALSE (s.nameA11y->isVisible());

    s.showNameEditor();   // a second open keeps the first editor
    EXPECT_EQ (s.nameEditor.get(), editor);

    // The text is set without a change message, and the callback is called directly, so no
    // keyboard focus is needed. Surrounding spaces are trimmed on commit.
    editor->setText ("  Lead Vocal ", false);
    editor->onReturnKey();
    EXPECT_EQ (s.nameEditor, nullptr);
    EXPECT_EQ (s.channelName, "Lead Vocal");
    EXPECT_TRUE (s.nameA11y->isVisible());
    // `editor` serves only as an address to look up in the child list here; the strip has already
    // let go of it.
    EXPECT_EQ (s.getIndexOfChildComponent (editor), -1);

    s.showNameEditor();
    s.nameEditor->setText ("Guest", false);
    s.nameEditor->onFocusLost();
    EXPECT_EQ (s.channelName, "Guest");
}

// Covers the ways to end without a new name: Escape drops a perfectly valid text, while Return is
// refused for spaces, which trim to nothing, and for an empty text. Each pass also shows that the
// editor can be opened again after closing.
TEST (StripNameEditorTest, EscapeAndBlankNamesKeepTheOldName)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    for (const char* typed : { "Escaped", "   ", "" })
    {
        SCOPED_TRACE (typed);
        s.showNameEditor();
        s.nameEditor->setText (typed, false);

        // Wrapped in a String so that the texts are compared, not the addresses of two literals.
        if (juce::String (typed) == "Escaped")
            s.nameEditor->onEscapeKey();
        else
            s.nameEditor->onReturnKey();

        EXPECT_EQ (s.nameEditor, nullptr);
        EXPECT_EQ (s.channelName, "Audio 1");
    }

    s.finishNameEdit (true);   // nothing open: nothing happens
    EXPECT_EQ (s.channelName, "Audio 1");
}

// Aux names appear in the routing lists of other strips, so renaming an aux changes the routing
// signature and queues a rebuild; an audio strip's name is not part of it.
TEST (StripNameEditorTest, RenamingAnAuxRebuildsTheRoutingListsAndAnAudioStripDoesNot)
{
    resetRoutingDefaults();
    StripArea area;
    auto& audio = area.add (Type::audio, 1);
    auto& aux = area.add (Type::aux, 1);
    // Primed once both strips exist. A signature left from an earlier state could differ already
    // and make the audio rename look like a routing change.
    lastRoutingSignature() = routingSignatureText (audio);
    // A copy, as `auto` drops the reference; otherwise the later comparisons would hold the
    // signature against itself.
    const auto before = lastRoutingSignature();

    audio.showNameEditor();
    audio.nameEditor->setText ("Mic", false);
    audio.nameEditor->onReturnKey();
    EXPECT_EQ (lastRoutingSignature(), before);
    EXPECT_FALSE (audio.listRebuildQueued);
    EXPECT_FALSE (aux.listRebuildQueued);

    aux.showNameEditor();
    aux.nameEditor->setText ("Reverb Bus", false);
    aux.nameEditor->onReturnKey();
    EXPECT_NE (lastRoutingSignature(), before);
    EXPECT_TRUE (lastRoutingSignature().contains ("Reverb Bus"));
    // Every strip in the area is queued, the renamed aux included. The flag shows only that a
    // rebuild is waiting, not that it ran.
    EXPECT_TRUE (audio.listRebuildQueued);
    EXPECT_TRUE (aux.listRebuildQueued);
}

TEST (StripMenuTest, HoldsTheChannelActionsAndPasteOnlyWhileAChannelWasCopied)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // The clipboard is shared, so its flag is put back at the end. That line is reached even after
    // a failed check, because EXPECT carries on where ASSERT would return.
    const auto saved = channelClipboard().holdsStrip;

    const auto items = [&s]
    {
        std::vector<std::tuple<int, juce::String, bool>> rows;
        // Built anew on each call, so a changed clipboard flag is seen. The menu needs a name of
        // its own because the iterator refers to it while it runs.
        const auto menu = s.buildStripMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.emplace_back (item.itemID, item.isSeparator ? juce::String ("-") : item.text, item.isEnabled);
        }
        return rows;
    };

    channelClipboard().holdsStrip = false;
    const std::vector<std::tuple<int, juce::String, bool>> expected {
        { 1, "Add Channel", true }, { 2, "Delete", true }, { 7, "Duplicate", true }, { 3, "Copy", true },
        { 4, "Paste", false },      { 0, "-", true },      { 5, "Rename", true },    { 6, "Color", true } };
    EXPECT_EQ (items(), expected);

    channelClipboard().holdsStrip = true;
    // Index 4 is Paste by position in the list; that its id is also 4 is a coincidence, as
    // Duplicate stands third with id 7.
    EXPECT_TRUE (std::get<2> (items()[4]));
    channelClipboard().holdsStrip = saved;
}

TEST (StripMenuTest, ResultsRunTheInstalledActions)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    juce::StringArray calls;
    s.onAddChannel = [&calls] { calls.add ("add"); };
    s.onDuplicateSelected = [&calls] { calls.add ("duplicate"); };

    // Besides the two installed actions this sends 2, whose callback is empty, 0, which a JUCE
    // menu returns when nothing was chosen, and the unknown 99. Those three must pass without a
    // call or a crash.
    for (int result : { 1, 2, 7, 0, 99 })   // Delete has no callback installed
        s.onStripMenuResult (result);
    EXPECT_EQ (calls, juce::StringArray ({ "add", "duplicate" }));

    s.onStripMenuResult (5);
    EXPECT_NE (s.nameEditor, nullptr);
    s.finishNameEdit (false);
}

TEST (StripColourTest, APickedColourGoesOpaqueToTheSelectionOrToTheStripAlone)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    auto& d = area.add (Type::audio, 4);
    const auto original = d.colour;
    for (auto* s : { &a, &b, &c })
        s->setSelected (true);

    // The picked alpha of 0x40 is replaced by 0xff. The pick is made on `b`, in the middle of the
    // selection, and reaches `a` and `c` as well.
    b.applyPickedColour (juce::Colour (0x40a03020));
    for (auto* s : { &a, &b, &c })
        EXPECT_EQ (s->colour.getARGB(), 0xffa03020u);
    EXPECT_EQ (d.colour, original);

    // `d` is not selected, so its pick stays with it although three other strips are.
    d.applyPickedColour (juce::Colour (0xff2040c0));
    EXPECT_EQ (d.colour.getARGB(), 0xff2040c0u);
    EXPECT_EQ (a.colour.getARGB(), 0xffa03020u);

    // One strip selected alone counts as no group selection.
    clearStripSelection();
    a.setSelected (true);
    a.applyPickedColour (juce::Colour (0xff00ff00));
    EXPECT_EQ (b.colour.getARGB(), 0xffa03020u);
}

} // namespace
} // namespace ondrel::test
