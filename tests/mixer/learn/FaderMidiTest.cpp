/*
 * Checks the learning of MIDI controls and keys for mixer controls, each addressed by a path such
 * as "0:1/fader". A learn is one shared session: starting it announces it and turns its callback
 * on, and a key, Escape or another learn ends it. A successful key goes into the shared map of
 * learned keys, while a key already in use leads to an alert or an offer to replace it, and the
 * session stays pending meanwhile. The tests call the functions directly and stand in for the
 * mixer through hooks, which are all put back after each test.
 */
#include "mixer/learn/FaderMidi.h"

#include "mixer/learn/LearnedMaps.h"
#include "mixer/learn/MidiControlTable.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace ondrel;
using namespace ondrel::FaderMidi;

/** Empty maps and no pending learn around each test; announcements collected. */
class FaderMidiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool high) { spoken.push_back ({ text, high }); });
    }

    void TearDown() override
    {
        // These functions return references to state shared by the whole process, so assigning
        // through them clears it for the next test. The conflict alert has a value to restore,
        // while the other hooks go back to null.
        learnSession().reset();
        learnedMidiSlots().clear();
        learnedKeys().clear();
        learnMapsDirty() = false;
        learnPathNameHook() = nullptr;
        keyCommandNameHook() = nullptr;
        keyCommandTakenHook() = nullptr;
        shortcutConflictHook() = nullptr;
        conflictAlert() = savedAlert;
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    /** The texts and ids of a menu's items, in order. */
    static std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
    {
        // Separators and headers count as items too. The iterator stays on the top level of the
        // menu and does not enter submenus.
        std::vector<std::pair<int, juce::String>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().itemID, it.getItem().text });
        return items;
    }

    std::vector<std::pair<juce::String, bool>> spoken;
    // Initialised while the fixture is constructed, before a test can replace the alert, so it
    // holds the value that TearDown puts back.
    std::function<void (const juce::String&, const juce::String&)> savedAlert = conflictAlert();
};

//==============================================================================
TEST_F (FaderMidiTest, ButtonTargetsAreThePressControlsAndEverythingElseIsContinuous)
{
    // The control's name alone does not decide. "0:1/mute" is a button, but "0:1/fx2/mute" is an
    // insert's parameter and stays continuous, and "mute" without a path is no button either. Of
    // the insert paths listed, only the one ending in "__bypass" counts as a button.
    const std::pair<const char*, bool> cases[] = {
        { "0:1/mute", true }, { "0:1/solo", true }, { "0:1/safe", true }, { "0:1/inv", true },
        { "0:1/fx2/__bypass", true }, { "app/ducking", true }, { "app/transposeUp", true },
        { "app/transposeDown", true }, { "app/scene3", true }, { "app/scenePrev", true },
        { "0:1/sendmute2", true }, { "0:1/bypass1", true },
        { "0:1/fader", false }, { "0:1/pan", false }, { "0:1/gain", false }, { "0:1/send2", false },
        { "0:1/hpf", false }, { "0:1/lpfsc", false }, { "0:1/fx2/Threshold", false },
        { "0:1/fx2/mute", false }, { "pads/gain3", false }, { "mute", false } };

    for (const auto& [path, button] : cases)
        EXPECT_EQ (isButtonTarget (path), button) << path;
}

TEST_F (FaderMidiTest, SlotPathAndControlNames)
{
    // Slots 0 to 127 are controllers and 128 to 255 are notes with 128 added. Slot 188 is note 60,
    // and 60 / 12 - 2 gives octave 3, so it reads C3. Slot 255 is note 127, which is G8.
    EXPECT_EQ (midiSlotName (7), "CC 7");
    EXPECT_EQ (midiSlotName (0), "CC 0");
    EXPECT_EQ (midiSlotName (188), "Note C3");
    EXPECT_EQ (midiSlotName (128), "Note C-2");
    EXPECT_EQ (midiSlotName (128 + 61), "Note C#3");
    EXPECT_EQ (midiSlotName (255), "Note G8");

    // Numbers are shown as they stand in the path, without adding one, so "fx0" becomes "insert
    // 0". Both spellings of a bypass, "bypass1" and "fx1/__bypass", give the same text.
    const std::pair<const char*, const char*> controls[] = {
        { "sendmute2", "send 2 mute" }, { "send2", "send 2" }, { "bypass1", "insert 1 bypass" },
        { "fx1/__bypass", "insert 1 bypass" }, { "fx0/Threshold", "insert 0 Threshold" },
        { "hpf", "high pass" }, { "lpfsc", "low pass sidechain amount" }, { "inv", "phase invert" },
        { "gain", "input gain" }, { "fader", "fader" }, { "mute", "mute" } };
    for (const auto& [name, text] : controls)
        EXPECT_EQ (controlDisplayName (name), text) << name;

    // No name hook is set yet. The "app" and "pads" paths have names of their own, a strip path
    // falls back to the name of its control, and a path without a slash gives an empty text.
    EXPECT_EQ (learnPathDisplayName ("app/scene12"), "Scene 12");
    EXPECT_EQ (learnPathDisplayName ("app/sceneNext"), "Next scene");
    EXPECT_EQ (learnPathDisplayName ("app/ducking"), "Ducking");
    EXPECT_EQ (learnPathDisplayName ("pads/gain3"), "Sample Pad 3 gain");
    EXPECT_EQ (learnPathDisplayName ("0:9/fader"), "fader");
    EXPECT_EQ (learnPathDisplayName ("nopath"), "");

    learnPathNameHook() = [] (const juce::String& path)
    {
        return path.startsWith ("0:3/") ? "Vocal - " + path.fromFirstOccurrenceOf ("/", false, false) : path;
    };
    // The hook returns "Vocal - fx1/Threshold". The part before the dash is kept and the control
    // part is translated, which gives "Vocal insert 1 Threshold". For strip 4 the hook returns the
    // path unchanged, so there is no strip name to put in front.
    EXPECT_EQ (learnPathDisplayName ("0:3/fx1/Threshold"), "Vocal insert 1 Threshold");
    EXPECT_EQ (learnPathDisplayName ("0:3/gain"), "Vocal input gain");
    EXPECT_EQ (learnPathDisplayName ("0:4/sendmute0"), "send 0 mute");
}

TEST_F (FaderMidiTest, MenuShowsTheKeyHintForContinuousTargetsAndTheClearItemsOfBindings)
{
    learnedMidiSlots()["0:1/fader"] = 7;
    learnedMidiSlots()["0:1/mute"] = 188;
    learnedKeys()["0:1/fader"] = "F";
    learnedKeys()["0:1/mute"] = "ctrl + M";

    using Items = std::vector<std::pair<int, juce::String>>;
    // The item ids are offsets from a base, which is 1 here: learn is the base itself, clearing
    // MIDI is base + 1, clearing the key base + 50 and the key hint base + 60. The header has id
    // 0.
    EXPECT_EQ (itemsOf (learnMenuFor ("0:1/fader")),
               (Items { { 0, "MIDI" }, { 1, "MIDI / Key Learn" }, { 61, "Key: up   Shift: down   Alt: reset" },
                        { 2, "Clear MIDI Mapping (CC 7)" }, { 51, "Clear Key Shortcut (F)" } }));
    // Mute is a button target, so the key hint is missing. The stored "ctrl + M" is shown in the
    // shorter form "Ctrl+M".
    EXPECT_EQ (itemsOf (learnMenuFor ("0:1/mute")),
               (Items { { 0, "MIDI" }, { 1, "MIDI / Key Learn" }, { 2, "Clear MIDI Mapping (Note C3)" },
                        { 51, "Clear Key Shortcut (Ctrl+M)" } }));

    // The hint is shown only for continuous targets, and is never enabled.
    for (const auto& [path, hint] : { std::pair<const char*, bool> { "pads/gain0", true }, { "app/scene2", false },
                                      { "0:1/fx0/__bypass", false }, { "0:1/pan", true } })
    {
        juce::PopupMenu menu;
        // The base is 10 this time, so the hint has to appear as 70 and not as 61. This shows that
        // the ids move with the base.
        buildLearnMenu (menu, path, 10);
        bool found = false;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 70)
            {
                found = true;
                EXPECT_FALSE (it.getItem().isEnabled);
            }
        EXPECT_EQ (found, hint) << path;
    }

    // Clearing: each item removes its binding, marks the maps and announces.
    learnMapsDirty() = false;
    // The second argument must be the base the menu was built with, as the chosen id is read
    // relative to it. The third is the learn callback, which a clear does not need.
    EXPECT_TRUE (LearnTarget { "0:1/fader" }.handleMenuResult (2, 1, {}));
    EXPECT_TRUE (LearnTarget { "0:1/fader" }.handleMenuResult (51, 1, {}));
    EXPECT_EQ (learnedMidiSlots().count ("0:1/fader"), 0u);
    EXPECT_EQ (learnedKeys().count ("0:1/fader"), 0u);
    EXPECT_TRUE (learnMapsDirty().load());
    ASSERT_EQ (spoken.size(), 2u);
    EXPECT_EQ (spoken[0].first, "fader: MIDI mapping cleared");
    EXPECT_EQ (spoken[1].first, "fader: key shortcut cleared");

    // Returns false for ids that do nothing: 0 for a dismissed menu, 61 for the hint and 7 for an
    // id that no item has. A caller can then try the result on its own items.
    EXPECT_FALSE (LearnTarget { "0:1/fader" }.handleMenuResult (0, 1, {}));
    EXPECT_FALSE (LearnTarget { "0:1/fader" }.handleMenuResult (61, 1, {}));
    EXPECT_FALSE (LearnTarget { "0:1/fader" }.handleMenuResult (7, 1, {}));
}

TEST_F (FaderMidiTest, LearningAnotherControlEndsTheFirstSilentlyAndCancelAnnounces)
{
    std::vector<juce::String> states;
    // Each callback writes its name and state into one shared list, so the order of calls between
    // different learns can be compared.
    const auto watch = [&states] (const char* name)
    {
        return [&states, name] (bool on) { states.push_back (juce::String (name) + (on ? " on" : " off")); };
    };

    // An event recorded before the learn raises the total. The session takes that total as its
    // start count, so the earlier movement can be told apart from those that come after the start.
    recordLearnMidi (juce::MidiMessage::controllerEvent (1, 20, 5));
    EXPECT_TRUE (LearnTarget { "0:1/fader" }.handleMenuResult (1, 1, watch ("A")));
    EXPECT_EQ (pendingLearnPath(), "0:1/fader");
    EXPECT_EQ (learnSession()->startCount, midiControlState().total());
    // Item 1 is the learn entry, as item 0 is the header. Its text changes only for the path being
    // learned.
    EXPECT_EQ (itemsOf (learnMenuFor ("0:1/fader"))[1].second, "Cancel MIDI Learn");
    EXPECT_EQ (itemsOf (learnMenuFor ("0:2/fader"))[1].second, "MIDI / Key Learn");

    spoken.clear();
    EXPECT_TRUE (LearnTarget { "0:2/fader" }.handleMenuResult (1, 1, watch ("B")));
    // The first learn is turned off before the second is turned on, so two controls are not shown
    // as learning at the same time.
    EXPECT_EQ (states, (std::vector<juce::String> { "A on", "A off", "B on" }));
    EXPECT_EQ (pendingLearnPath(), "0:2/fader");
    ASSERT_EQ (spoken.size(), 1u);   // only B's start, no cancel of A
    EXPECT_TRUE (spoken[0].first.startsWith ("fader: MIDI / Key Learn. Move a control"));
    EXPECT_TRUE (spoken[0].second);

    spoken.clear();
    // Choosing the learn item again on the pending path cancels it and starts nothing new. The
    // callback passed here is not called, so the last state is "B off" and "C" does not appear.
    EXPECT_TRUE (LearnTarget { "0:2/fader" }.handleMenuResult (1, 1, watch ("C")));
    EXPECT_EQ (learnSession(), nullptr);
    EXPECT_EQ (states.back(), "B off");
    ASSERT_EQ (spoken.size(), 1u);
    EXPECT_EQ (spoken[0].first, "fader: learn cancelled");
    EXPECT_FALSE (spoken[0].second);

    // The callback already sees no pending learn.
    bool sawPending = true;
    // The flag starts as true, so the check below also fails if the callback is not called at all.
    LearnTarget { "0:3/pan" }.startLearn ([&] (bool on) { if (! on) sawPending = learnSession() != nullptr; });
    cancelLearn (false);
    EXPECT_FALSE (sawPending);
}

//==============================================================================
TEST_F (FaderMidiTest, KeysOfContinuousTargetsDropShiftAndAltButtonTargetsKeepEveryModifier)
{
    const juce::KeyPress shiftF ('F', juce::ModifierKeys::shiftModifier, 'F');
    // For a continuous target the modifiers choose the direction when the key is used, so they
    // cannot be part of the learned key. Shift+F is stored as plain "F".
    LearnTarget { "0:1/fader" }.startLearn ({});
    EXPECT_TRUE (learnKey (shiftF));
    EXPECT_EQ (learnedKeys()["0:1/fader"], "F");
    EXPECT_EQ (learnSession(), nullptr);

    LearnTarget { "0:1/mute" }.startLearn ({});
    EXPECT_TRUE (learnKey (juce::KeyPress ('M', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (learnedKeys()["0:1/mute"], "ctrl + M");

    // The lookup follows the same rule: F finds the fader alone, with Shift or with Alt, but
    // Ctrl+F is another key. The mute was learned with Ctrl, so M without it finds nothing.
    EXPECT_EQ (pathsUsingKey (juce::KeyPress ('F', {}, 'f')), juce::StringArray ("0:1/fader"));
    EXPECT_EQ (pathsUsingKey (shiftF), juce::StringArray ("0:1/fader"));
    EXPECT_EQ (pathsUsingKey (juce::KeyPress ('F', juce::ModifierKeys::altModifier, 0)), juce::StringArray ("0:1/fader"));
    EXPECT_TRUE (pathsUsingKey (juce::KeyPress ('F', juce::ModifierKeys::ctrlModifier, 0)).isEmpty());
    EXPECT_TRUE (pathsUsingKey (juce::KeyPress ('M', {}, 'm')).isEmpty());
    EXPECT_EQ (pathsUsingKey (juce::KeyPress ('M', juce::ModifierKeys::ctrlModifier, 0)), juce::StringArray ("0:1/mute"));

    // No modifier steps up, Shift steps down and Alt gives 0, which means reset. Alt wins when
    // both are held.
    EXPECT_EQ (keyStepOf ({}), 1);
    EXPECT_EQ (keyStepOf (juce::ModifierKeys::shiftModifier), -1);
    EXPECT_EQ (keyStepOf (juce::ModifierKeys::altModifier), 0);
    EXPECT_EQ (keyStepOf (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier), 0);

    EXPECT_FALSE (learnKey (juce::KeyPress ('F', {}, 'f')));   // nothing pending: not consumed
}

TEST_F (FaderMidiTest, KeyLearnAnnouncesEndsOnEscapeAndLeavesAKeyInUsePending)
{
    bool learning = false;
    LearnTarget { "0:1/pan" }.startLearn ([&] (bool on) { learning = on; });
    spoken.clear();
    EXPECT_TRUE (learnKey (juce::KeyPress ('P', {}, 'p')));
    EXPECT_FALSE (learning);
    ASSERT_EQ (spoken.size(), 1u);
    EXPECT_EQ (spoken[0].first, "pan: key P");

    LearnTarget { "0:1/gain" }.startLearn ([&] (bool on) { learning = on; });
    spoken.clear();
    // Escape is recognised by its key code, so holding Shift does not turn it into a key that
    // could be learned.
    EXPECT_TRUE (learnKey (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (learning);
    EXPECT_EQ (learnSession(), nullptr);
    EXPECT_EQ (learnedKeys().count ("0:1/gain"), 0u);
    ASSERT_EQ (spoken.size(), 1u);
    EXPECT_EQ (spoken[0].first, "input gain: learn cancelled");

    // A sample pad key cannot be taken over: the plain alert, and the learn stays pending.
    std::vector<std::pair<juce::String, juce::String>> alerts;
    conflictAlert() = [&] (const juce::String& key, const juce::String& usedBy) { alerts.push_back ({ key, usedBy }); };
    // The hook reports which command uses a key, and an empty text means that it is free. The name
    // "Sample Pad key" leads to the plain alert, while other uses lead to the offer to replace.
    keyCommandNameHook() = [] (const juce::KeyPress& k) { return k.getKeyCode() == 'Q' ? juce::String ("Sample Pad key") : juce::String(); };
    bool replaceOffered = false;
    shortcutConflictHook() = [&] (const juce::String&, const juce::String&, std::function<void()>) { replaceOffered = true; };

    LearnTarget { "0:1/mute" }.startLearn ({});
    EXPECT_TRUE (learnKey (juce::KeyPress ('Q', {}, 'q')));
    EXPECT_FALSE (replaceOffered);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], std::make_pair (juce::String ("Q"), juce::String ("Sample Pad key")));
    // After the alert the learn goes on, so the user can press another key without starting again.
    EXPECT_EQ (pendingLearnPath(), "0:1/mute");
    EXPECT_EQ (learnedKeys().count ("0:1/mute"), 0u);
    EXPECT_EQ (conflictMessage ("Q", "Sample Pad key", "\n\nPress another key, or Esc to cancel."),
               "The key \"Q\" is already used by:\n\nSample Pad key\n\nPress another key, or Esc to cancel.");
}

TEST_F (FaderMidiTest, AKeyOfAnotherPathOrCommandOffersReplaceWhichMovesItAndEndsTheLearn)
{
    learnedKeys()["0:2/fader"] = "F";
    learnPathNameHook() = [] (const juce::String& path) { return "Mic - " + path.fromFirstOccurrenceOf ("/", false, false); };

    juce::StringArray offered;
    std::function<void()> confirm;
    // The hook keeps the action instead of running it. Not calling it is the same as the user
    // pressing Cancel.
    shortcutConflictHook() = [&] (const juce::String& key, const juce::String& usedBy, std::function<void()> onConfirm)
    {
        offered.add (key + " | " + usedBy);
        confirm = std::move (onConfirm);
    };

    bool learning = false;
    LearnTarget { "0:1/pan" }.startLearn ([&] (bool on) { learning = on; });
    // Shift is dropped before the conflict check, as pan is continuous. The press is therefore
    // compared as "F" and collides with the fader of the other strip.
    EXPECT_TRUE (learnKey (juce::KeyPress ('F', juce::ModifierKeys::shiftModifier, 'F')));
    EXPECT_EQ (offered, juce::StringArray ("F | Mic - fader"));

    // Cancel (the action never runs) keeps the learn pending and the key where it was.
    EXPECT_EQ (pendingLearnPath(), "0:1/pan");
    EXPECT_TRUE (learning);
    EXPECT_EQ (learnedKeys()["0:2/fader"], "F");

    // Replace moves the key and ends the learn.
    ASSERT_TRUE (confirm);
    // Confirming removes the key from the old path before or together with storing it for the new
    // one, so the key ends up on one path only.
    confirm();
    EXPECT_EQ (learnedKeys().count ("0:2/fader"), 0u);
    EXPECT_EQ (learnedKeys()["0:1/pan"], "F");
    EXPECT_EQ (learnSession(), nullptr);
    EXPECT_FALSE (learning);

    // A key command's key is freed through its hook.
    keyCommandNameHook() = [] (const juce::KeyPress& k) { return k.getKeyCode() == 'K' ? juce::String ("Key Command: view.zoom") : juce::String(); };
    juce::StringArray freed;
    // The hook gets the whole key press, here with Ctrl, because ducking is a button target and
    // keeps its modifiers. It must free the command's key, as the learned map does not hold that
    // one.
    keyCommandTakenHook() = [&] (const juce::KeyPress& k) { freed.add (k.getTextDescription()); return true; };
    LearnTarget { "app/ducking" }.startLearn ({});
    EXPECT_TRUE (learnKey (juce::KeyPress ('K', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_EQ (offered.size(), 2u);
    // The second conflict replaced the stored action, so this call acts on the ducking learn and
    // not on the earlier one for pan.
    confirm();
    EXPECT_EQ (freed, juce::StringArray ("ctrl + K"));
    EXPECT_EQ (learnedKeys()["app/ducking"], "ctrl + K");
}

TEST_F (FaderMidiTest, PressesAreRisesThroughTheMiddleForControllersAndFromZeroForNotes)
{
    // The arguments are the slot, the new value and the one before it. A controller is pressed
    // when it goes from below 64 to 64 or more, so 63 to 64 counts, but 127 to 100 does not, as it
    // was already above the middle.
    EXPECT_TRUE (isPress (64, 127, 0));
    EXPECT_TRUE (isPress (64, 64, 63));
    EXPECT_FALSE (isPress (64, 100, 127));
    EXPECT_FALSE (isPress (64, 63, 0));
    // A note is pressed when its value rises from zero, however softly. Going from 20 to 90 is a
    // change on a note already held, and a fall to 0 is its release.
    EXPECT_TRUE (isPress (188, 1, 0));
    EXPECT_FALSE (isPress (188, 90, 20));
    EXPECT_FALSE (isPress (188, 0, 90));
}

} // namespace
