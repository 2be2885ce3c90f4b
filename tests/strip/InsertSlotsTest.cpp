/*
 * Follows an insert slot from the id in its chooser to the effect the engine runs. A test chooses
 * an id, lets syncInsertSlots tick, and checks the effect, the slot's pending, failed and kept
 * plug-in data, its editor window and the alerts. Plug-in loads pass through FakePluginHost, whose
 * answers can be held back, so a slot can change its mind between request and result. Tests with
 * an EngineFixture also check how a replaced effect leaves a running engine; without an engine it
 * is deleted at once.
 */
#include "InsertTestSupport.h"

#include "effects/framework/EffectRegistry.h"
#include "effectui/BypassFrame.h"
#include "effectui/PluginSeam.h"
#include "engine/AudioEngine.h"
#include "MessageLoop.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"
#include "strip/state/StripEntry.h"
#include "strip/state/StripSettingsVar.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

//==============================================================================
TEST (InsertSlots, TheSlotFollowsItsChooser)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);

    // choose selects the id silently and runs one tick, so the checks below see the work of a
    // single syncInsertSlots.
    InsertRig::choose (s, 0, 4);
    ASSERT_NE (s.insertEffects[0], nullptr);
    EXPECT_EQ (s.insertEffects[0]->typeId(), 4);
    // The strip owns the effect and the engine channel holds a bare pointer to it, so both must
    // change together.
    EXPECT_EQ (s.engineChannel.inserts[0].load(), s.insertEffects[0].get());
    EXPECT_EQ (rig.ui.windowsMade, 1);
    EXPECT_EQ (rig.ui.windowTitles.back(), "Audio 1 - Compressor");
    EXPECT_TRUE ((bool) s.insertBoxes[0].getProperties()["fxOpen"]);

    // The bypass switch reaches the engine on the tick; a tick with nothing new changes nothing.
    s.bypassButtons[0].setToggleState (true, juce::dontSendNotification);
    auto* held = s.insertEffects[0].get();
    s.syncInsertSlots();
    EXPECT_TRUE (s.engineChannel.insertBypass[0].load());
    EXPECT_EQ (s.insertEffects[0].get(), held);

    // Emptied: the effect goes, its editor with it.
    InsertRig::choose (s, 0, 1);
    EXPECT_EQ (s.insertEffects[0], nullptr);
    EXPECT_EQ (s.engineChannel.inserts[0].load(), nullptr);
    EXPECT_EQ (s.insertEditors[0], nullptr);
    EXPECT_FALSE ((bool) s.insertBoxes[0].getProperties()["fxOpen"]);
    EXPECT_EQ (*rig.creators.deletions, 1);   // no engine: deleted at once

    // A linked change creates the effect without an editor.
    s.suppressEditorOpen[1] = true;
    // The flag works once: it is set before the tick that makes the effect, and that tick clears
    // it. windowsMade stays at 1, from the compressor.
    InsertRig::choose (s, 1, 3);
    EXPECT_EQ (InsertRig::types (s), (std::vector<int> { 0, 3, 0, 0 }));
    EXPECT_EQ (rig.ui.windowsMade, 1);
    EXPECT_FALSE (s.suppressEditorOpen[1]);
}

TEST (InsertSlots, ABuiltInIdThatMakesNothingIsNotTriedOnEveryTick)
{
    InsertRig rig;
    int calls = 0;
    // A creator that is registered but returns null. It refers to the local calls, so it is
    // unregistered at the end of the test.
    registerEffectCreator (9, [&calls] { ++calls; return std::unique_ptr<InsertEffect>(); });
    auto& s = rig.area.add (Type::audio, 1);

    InsertRig::choose (s, 0, 9);
    s.syncInsertSlots();
    s.syncInsertSlots();
    // Three ticks have run, one inside choose and two after it, yet the creator was asked once.
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (s.insertBoxes[0].getSelectedId(), 9);

    // Emptying the slot forgets the fruitless attempt, so choosing 9 again asks the creator a
    // second time.
    InsertRig::choose (s, 0, 1);
    InsertRig::choose (s, 0, 9);
    EXPECT_EQ (calls, 2);
    registerEffectCreator (9, {});
}

TEST (InsertSlots, AStripFadingOutIsLeftAlone)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    // Set before the choice, so the tick finds a strip that is already on its way out and makes no
    // effect.
    s.engineChannel.removed = true;
    InsertRig::choose (s, 0, 4);
    EXPECT_EQ (s.insertEffects[0], nullptr);
}

//==============================================================================
TEST (PluginLoads, OnlyTheLastChoiceIsInstalled)
{
    InsertRig rig;
    // Loads now wait in the host's queue until completeNext answers them, oldest first.
    rig.host.immediate = false;
    auto& s = rig.area.add (Type::audio, 1);

    InsertRig::choose (s, 0, pluginA);
    EXPECT_EQ (s.pendingPluginId[0], pluginA);
    EXPECT_EQ (s.keptPluginName[0], "Alpha");
    // A component stores its alpha in 8 bits: 0.55 becomes 140 of 255 and reads back as about
    // 0.549, hence the tolerance.
    EXPECT_NEAR (s.insertBoxes[0].getAlpha(), 0.55f, 0.005f);
    EXPECT_EQ (s.insertBoxes[0].getTooltip(), "Loading plug-in...");
    s.syncInsertSlots();   // in flight: not asked again
    EXPECT_EQ (rig.host.requested.size(), 1u);

    InsertRig::choose (s, 0, pluginB);
    EXPECT_EQ (rig.host.requested, (std::vector<int> { pluginA, pluginB }));

    rig.host.completeNext();   // A, an older generation
    // A's effect arrives after B was chosen: it is deleted, and the slot stays empty and goes on
    // waiting for B.
    EXPECT_EQ (*rig.host.deletions, 1);
    EXPECT_EQ (s.insertEffects[0], nullptr);
    EXPECT_EQ (s.pendingPluginId[0], pluginB);

    rig.host.completeNext();
    ASSERT_NE (s.insertEffects[0], nullptr);
    EXPECT_EQ (s.insertEffects[0]->typeId(), pluginB);
    EXPECT_EQ (s.engineChannel.inserts[0].load(), s.insertEffects[0].get());
    EXPECT_EQ (s.pendingPluginId[0], 0);
    EXPECT_FLOAT_EQ (s.insertBoxes[0].getAlpha(), 1.0f);
    EXPECT_TRUE (s.keptPluginName[0].isEmpty());
    EXPECT_EQ (rig.ui.windowsMade, 1);   // the user's choice opens its editor
    EXPECT_TRUE (rig.ui.alertTitles.isEmpty());

    // An installed plug-in matches its chooser, so this tick requests nothing and the count stays
    // at 2.
    s.syncInsertSlots();
    EXPECT_EQ (rig.host.requested.size(), 2u);
}

TEST (PluginLoads, StaleResultsAreDeletedWithoutAMessage)
{
    InsertRig rig;
    rig.host.immediate = false;

    {
        auto& s = rig.area.add (Type::audio, 1);
        InsertRig::choose (s, 0, pluginA);
        // The strip dies while the host still holds its load callback, which must cope with the
        // missing strip. The block ends the use of s along with it.
        rig.area.strips.clear();
    }
    rig.host.completeNext();
    EXPECT_EQ (*rig.host.deletions, 1);

    // The user chose a built-in effect while the plug-in loaded.
    auto& s = rig.area.add (Type::audio, 2);
    InsertRig::choose (s, 1, pluginA);
    // The built-in effect is made within this call, so the plug-in's late answer finds the slot
    // taken and its effect becomes the second deletion.
    InsertRig::choose (s, 1, 4);
    rig.host.completeNext();
    EXPECT_EQ (*rig.host.deletions, 2);
    EXPECT_EQ (InsertRig::types (s), (std::vector<int> { 0, 4, 0, 0 }));

    // A failed load for a slot that moved on says nothing either.
    InsertRig::choose (s, 2, pluginB);
    InsertRig::choose (s, 2, 1);
    // true makes the load fail, which hands the callback a null effect and an error text.
    rig.host.completeNext (true);
    EXPECT_TRUE (rig.ui.alertTitles.isEmpty());
    EXPECT_EQ (s.failedPluginId[2], 0);
}

TEST (PluginLoads, AnUnknownIdAlertsOnceAndIsNotRetried)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    // The host answers an unknown id inside the request itself, so the alert is already there when
    // choose returns.
    InsertRig::choose (s, 0, unknownPlugin);

    ASSERT_EQ (rig.ui.alertTitles.size(), 1);
    EXPECT_EQ (rig.ui.alertTitles[0], "Plug-In");
    EXPECT_EQ (rig.ui.alertMessages[0], "Could not load the plug-in. It may be unsupported, damaged, or not an effect.\n"
                                        "Plug-In is not in the known list (rescan in Setup > Plug-Ins).");
    EXPECT_EQ (s.insertBoxes[0].getSelectedId(), unknownPlugin);
    EXPECT_EQ (s.failedPluginId[0], unknownPlugin);
    EXPECT_TRUE (s.insertBoxes[0].getText().endsWith (" (missing)")) << s.insertBoxes[0].getText();

    // An item added for another plug-in while the failed one is chosen is not marked.
    const int another = unknownPlugin + 1;
    s.addInsertSlotItem (0, another, "Another");
    EXPECT_EQ (s.insertBoxes[0].getItemText (s.insertBoxes[0].indexOfItemId (another)), "Another");

    // The failure is remembered in failedPluginId, so ticks do not ask the host again although the
    // slot has an id and no effect.
    for (int i = 0; i < 3; ++i)
        s.syncInsertSlots();

    EXPECT_EQ (rig.host.requested.size(), 1u);
    EXPECT_EQ (rig.ui.alertTitles.size(), 1);

    // A built-in choice in between keeps the failure; only emptying the slot forgets it.
    InsertRig::choose (s, 0, 4);
    InsertRig::choose (s, 0, unknownPlugin);
    EXPECT_EQ (rig.host.requested.size(), 1u);
    InsertRig::choose (s, 0, 1);
    InsertRig::choose (s, 0, unknownPlugin);
    EXPECT_EQ (rig.host.requested.size(), 2u);
}

TEST (PluginLoads, AKnownPluginThatFailsIsNamedAndKeepsItsState)
{
    InsertRig rig;
    rig.host.immediate = false;
    auto& s = rig.area.add (Type::audio, 1);
    // Without the tick, no load starts from the chooser. The test then calls startPluginLoad
    // itself, as it can pass a saved state along.
    InsertRig::choose (s, 2, pluginB, false);
    // The arguments after the id are a name, the saved state, the key-source values and whether to
    // open the editor. The name is left empty here, and the alert still says "Beta".
    s.startPluginLoad (2, pluginB, "", "saved", { 1.0 }, false);
    rig.host.completeNext (true);

    ASSERT_EQ (rig.ui.alertMessages.size(), 1);
    EXPECT_EQ (rig.ui.alertMessages[0], "Could not load the plug-in \"Beta\". It may be unsupported, damaged, or not an effect.\n"
                                        "no usable bus layout");
    EXPECT_EQ (s.failedPluginId[2], pluginB);
    // The state handed to the load outlives its failure and is what the next save writes, so a
    // project does not lose the settings of a plug-in that did not load.
    EXPECT_EQ (s.keptPluginState[2], "saved");
    EXPECT_EQ (s.keptPluginName[2], "Beta");
    EXPECT_EQ (s.insertPluginStateForSave (2), "saved");
}

TEST (PluginLoads, TheEditorSizesAnEntryRemembersOutliveThePlugInsArrivalAndGoWithAnotherPlugIn)
{
    InsertRig rig;
    rig.host.immediate = false;
    auto& s = rig.area.add (Type::audio, 1);

    // A project read at the start: two plug-ins load while their sizes are read.
    StripSettings settings;
    settings.insertId[0] = pluginA;
    settings.insertId[1] = pluginB;
    // A written entry gives the right shape to start from. A juce::var shares its object, so
    // setting properties through getDynamicObject changes entry itself.
    auto entry = writeStripEntry (s);
    entry.getDynamicObject()->setProperty ("settings", stripSettingsToVar (settings));
    juce::Array<juce::var> sizes;
    // Width and height for each of the four slots in turn: 300 x 200 for slot 0, 460 x 191 for
    // slot 1, and zeros for slots with no remembered size.
    for (const int v : { 300, 200, 460, 191, 0, 0, 0, 0 })
        sizes.add (v);
    entry.getDynamicObject()->setProperty ("fxWin", sizes);
    readStripEntry (s, entry);
    // Both loads are still in the queue, so the sizes were read before there was an effect to go
    // with them.
    ASSERT_EQ (rig.host.waiting.size(), 2u);

    rig.host.completeNext();
    rig.host.completeNext();
    ASSERT_NE (s.insertEffects[0], nullptr);
    ASSERT_NE (s.insertEffects[1], nullptr);
    // The arrival of a plug-in fills its slot but must not count as a change of effect, which
    // would clear the sizes just read.
    EXPECT_EQ (juce::JSON::toString (writeStripEntry (s)["fxWin"], true), "[300, 200, 460, 191, 0, 0, 0, 0]");

    // Another plug-in in the second slot starts at its own size; the first keeps its size.
    InsertRig::choose (s, 1, pluginA);
    rig.host.completeNext();
    ASSERT_NE (s.insertEffects[1], nullptr);
    EXPECT_EQ (s.insertEffects[1]->typeId(), pluginA);
    EXPECT_EQ (juce::JSON::toString (writeStripEntry (s)["fxWin"], true), "[300, 200, 0, 0, 0, 0, 0, 0]");
}

TEST (PluginLoads, AKnownPluginWhoseFileIsGoneSaysWhereItWasAndKeepsItsState)
{
    InsertRig rig;
    rig.host.immediate = false;
    // Listed before the load, so the failure is reported as a lost file with its path. The host's
    // own text, "no usable bus layout", does not appear in the alert.
    rig.host.missingFiles[pluginB] = "/home/someone/.vst3/Beta.vst3";
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 2, pluginB, false);
    s.startPluginLoad (2, pluginB, "", "saved", {}, false);
    rig.host.completeNext (true);

    ASSERT_EQ (rig.ui.alertMessages.size(), 1);
    EXPECT_EQ (rig.ui.alertMessages[0], "The file of the plug-in \"Beta\" is gone. It was at /home/someone/.vst3/Beta.vst3. "
                                        "The slot keeps its settings for when the file is back.");
    EXPECT_EQ (s.failedPluginId[2], pluginB);
    EXPECT_EQ (s.insertBoxes[2].getSelectedId(), pluginB);
    EXPECT_EQ (s.insertPluginStateForSave (2), "saved");
    EXPECT_EQ (s.keptPluginName[2], "Beta");
    EXPECT_EQ (s.insertBoxes[2].getText(), "Beta (missing)");
}

TEST (PluginLoads, APluginKeptOffIsNotMadeAndItsSlotKeepsItsStateBypassedUntilItIsOnAgain)
{
    InsertRig rig;
    rig.host.keptOff.insert (pluginB);
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 1, pluginB, false);
    // For a plug-in that is kept off this asks the host for nothing. It stores the state, switches
    // the slot's bypass on and explains itself in the tooltip instead of an alert.
    s.startPluginLoad (1, pluginB, "Beta", "kept-settings", {}, false);

    EXPECT_EQ (s.insertEffects[1], nullptr);
    EXPECT_TRUE (rig.host.requested.empty());
    EXPECT_TRUE (rig.ui.alertTitles.isEmpty());
    EXPECT_TRUE (s.bypassButtons[1].getToggleState());
    EXPECT_EQ (s.insertBoxes[1].getSelectedId(), pluginB);
    EXPECT_EQ (s.insertPluginStateForSave (1), "kept-settings");
    EXPECT_TRUE (s.insertBoxes[1].getTooltip().startsWith ("Kept off: "));
    // Off, not missing: its file is there.
    EXPECT_EQ (s.insertBoxes[1].getText(), "Beta (off)");

    // Ticks must neither start the load nor drop the kept state while the plug-in stays off.
    for (int i = 0; i < 3; ++i)
        s.syncInsertSlots();

    EXPECT_TRUE (rig.host.requested.empty());
    EXPECT_EQ (s.insertPluginStateForSave (1), "kept-settings");
    EXPECT_EQ (s.insertBoxes[1].getText(), "Beta (off)");

    // Kept off with its file gone since: missing, as any plug-in whose file is gone.
    rig.host.missingFiles[pluginB] = "/home/someone/.vst3/Beta.vst3";
    // Changing the host's map does not touch the chooser, so the item's text is refreshed by hand.
    // A missing file wins over kept off, and with the file back the text returns to "(off)".
    s.refreshPluginItemText (1);
    EXPECT_EQ (s.insertBoxes[1].getText(), "Beta (missing)");
    rig.host.missingFiles.clear();
    s.refreshPluginItemText (1);
    EXPECT_EQ (s.insertBoxes[1].getText(), "Beta (off)");

    // Switched on again: the next tick loads it with the state it kept.
    rig.host.keptOff.clear();
    // The host answers at once here, so this one tick requests the plug-in, restores its state and
    // installs it.
    s.syncInsertSlots();
    ASSERT_NE (s.insertEffects[1], nullptr);
    EXPECT_EQ (rig.host.requested.size(), 1u);
    EXPECT_EQ (static_cast<FakeInsert&> (*s.insertEffects[1]).state, "kept-settings");
    EXPECT_EQ (s.insertPluginStateForSave (1), "kept-settings");
    EXPECT_EQ (s.insertBoxes[1].getText(), "Beta");
}

TEST (PluginLoads, APreparedPluginGoesIntoItsSlotOnlyWhileTheSlotStillWantsIt)
{
    // Declared before the rig, so it is destroyed after it: the strips go while there is still a
    // current engine.
    EngineFixture engine;
    InsertRig rig;
    // The plug-in is created at once, but its preparation is parked in heldPrepares until
    // answerNextPrepare.
    rig.host.holdPrepares = true;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, pluginA, false);
    s.startPluginLoad (0, pluginA, "", "user-settings", {}, true);
    ASSERT_EQ (rig.host.heldPrepares.size(), 1u);

    // While it is prepared the slot is loading: ticks start nothing more.
    for (int i = 0; i < 3; ++i)
        s.syncInsertSlots();

    EXPECT_EQ (rig.host.requested.size(), 1u);
    EXPECT_EQ (s.insertEffects[0], nullptr);
    // Creation is finished by now, yet the pending id and the dimmed chooser stay until the
    // prepared effect is in the slot.
    EXPECT_EQ (s.pendingPluginId[0], pluginA);
    EXPECT_LT (s.insertBoxes[0].getAlpha(), 1.0f);

    rig.host.answerNextPrepare();
    ASSERT_NE (s.insertEffects[0], nullptr);
    auto& fake = static_cast<FakeInsert&> (*s.insertEffects[0]);
    EXPECT_EQ (fake.state, "user-settings");
    // A plug-in gets the device's block, which is smaller than publishedBlock here. Built-in
    // effects are prepared with publishedBlock, as the last test of this file checks.
    EXPECT_EQ (fake.preparedBlock, engine.engine->publishedDeviceBlock.load()) << "prepared at the device's own block";
    EXPECT_LT (fake.preparedBlock, engine.engine->publishedBlock.load());
    EXPECT_EQ (rig.ui.windowsMade, 1);

    // The slot emptied while its plug-in was prepared: the prepared one is deleted unused.
    const auto deletedBefore = *rig.host.deletions;
    InsertRig::choose (s, 1, pluginB, false);
    s.startPluginLoad (1, pluginB, "", {}, {}, false);
    // Ticks with the empty id while slot 1's plug-in is held, so the answer that follows finds
    // nobody who wants it.
    InsertRig::choose (s, 1, 1);
    rig.host.answerNextPrepare();
    EXPECT_EQ (s.insertEffects[1], nullptr);
    EXPECT_EQ (*rig.host.deletions, deletedBefore + 1);
    EXPECT_TRUE (rig.ui.alertMessages.isEmpty());
}

TEST (PluginLoads, ARejectedStateIsReportedAndKeptForTheNextSave)
{
    InsertRig rig;
    // Plug-ins completed from now on refuse a state and stay at "defaults". The plug-in is still
    // installed, and the user is told.
    rig.host.rejectStates = true;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, pluginA, false);
    s.startPluginLoad (0, pluginA, "", "user-settings", {}, false);

    ASSERT_NE (s.insertEffects[0], nullptr);
    ASSERT_EQ (rig.ui.alertMessages.size(), 1);
    EXPECT_TRUE (rig.ui.alertMessages[0].contains ("\"Alpha\""));
    EXPECT_EQ (rig.ui.windowsMade, 0);
    EXPECT_EQ (s.insertPluginStateForSave (0), "user-settings");
    // Asked twice on purpose: reading the kept state for one save must not use it up for the next.
    EXPECT_EQ (s.insertPluginStateForSave (0), "user-settings");

    // Once the user changes the plug-in, its own state is saved.
    static_cast<FakeInsert&> (*s.insertEffects[0]).state = "edited";
    EXPECT_EQ (s.insertPluginStateForSave (0), "edited");

    // An accepted state raises no alert.
    rig.host.rejectStates = false;
    // A new slot is used because the switch affects plug-ins made after it; the one in slot 0 goes
    // on refusing.
    InsertRig::choose (s, 1, pluginB, false);
    s.startPluginLoad (1, pluginB, "", "fine", {}, false);
    EXPECT_EQ (rig.ui.alertMessages.size(), 1);
    EXPECT_EQ (s.insertPluginStateForSave (1), "fine");
}

TEST (PluginLoads, AKeyedPluginGetsItsSourceAndExtraSources)
{
    InsertRig rig;
    // Gives the fake a single parameter. Index 0 is its key source, with a range of 0 to 6000.
    rig.host.pluginParams = 1;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, pluginA, false);
    // The first value goes to the key-source parameter, the rest to the extra sources. 7000 is
    // clamped to 6000, 101 stays, -3 becomes -1, 7000.5 becomes 6000 and 12.9 is cut to 12;
    // sources with no value read -1.
    s.startPluginLoad (0, pluginA, "", {}, { 7000.0, 101.0, -3.0, 7000.5, 12.9 }, false);

    auto& fx = *s.insertEffects[0];
    EXPECT_FLOAT_EQ (fx.param (0), 6000.0f);   // clamped to its range
    EXPECT_EQ ((std::vector<int> (fx.extraKeySources, fx.extraKeySources + 7)),
               (std::vector<int> { 101, -1, 6000, 12, -1, -1, -1 }));
}

//==============================================================================
TEST (InsertEditors, TheEditorRemembersTheUsersSizeUntilTheEffectChanges)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    // Both calls must fail without harm: slot 0 is empty, and 7 is beyond the four slots.
    EXPECT_FALSE (s.openInsertEditor (0));
    EXPECT_FALSE (s.openInsertEditor (7));

    InsertRig::choose (s, 0, 4);
    ASSERT_NE (s.insertEditors[0], nullptr);
    const auto first = s.insertEditors[0]->getBounds().getWidth();
    EXPECT_TRUE (s.openInsertEditor (0));   // brought to the front
    EXPECT_EQ (rig.ui.windowsMade, 1);

    // A change of the window's size is stored in the strip as it happens, not when the window
    // closes.
    s.insertEditors[0]->setSize (first + 200, 450);
    EXPECT_EQ (s.editorSizes[0].width, first + 200);
    EXPECT_EQ (s.editorSizes[0].height, 450);

    // The close button closes it one message-loop turn later.
    s.insertEditors[0]->closeButtonPressed();
    EXPECT_NE (s.insertEditors[0], nullptr);
    runMessageLoopFor (30);
    EXPECT_EQ (s.insertEditors[0], nullptr);

    EXPECT_TRUE (s.openInsertEditor (0));
    // The recorder makes each window with the same small content, so this size can only come from
    // the strip.
    EXPECT_EQ (s.insertEditors[0]->getWidth(), first + 200);
    EXPECT_EQ (s.insertEditors[0]->getHeight(), 450);

    // The effect's key-source hooks know the strip.
    EXPECT_FALSE (s.insertEffects[0]->keySourceChoices().empty());

    // The tick is held back so that the flag can be set first. The effect then changes without
    // opening a window, which lets the forgotten size be checked before openInsertEditor.
    InsertRig::choose (s, 0, 3, false);
    s.suppressEditorOpen[0] = true;
    s.syncInsertSlots();
    EXPECT_EQ (s.editorSizes[0].width, 0);
    EXPECT_TRUE (s.openInsertEditor (0));
    EXPECT_EQ (s.insertEditors[0]->getWidth(), first);
}

TEST (InsertEditors, ResetWindowMakesTheStripForgetTheRememberedSize)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, 4);
    ASSERT_NE (s.insertEditors[0], nullptr);

    s.insertEditors[0]->setSize (500, 400);
    EXPECT_EQ (s.editorSizes[0].width, 500);
    s.insertEditors[0]->resetWindowSize();
    // The window shrinks during the reset, and that resize must not be stored as a new size of the
    // user's.
    EXPECT_EQ (s.editorSizes[0].width, 0);
    EXPECT_EQ (s.editorSizes[0].height, 0);
    // 300 is the width of the content that InsertUiRecorder makes.
    EXPECT_EQ (s.insertEditors[0]->getWidth(), 300);
}

TEST (InsertEditors, AnOpenedWindowReadsAndWritesPluginStatesThroughTheStripsHost)
{
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, pluginA);
    ASSERT_NE (s.insertEffects[0], nullptr);
    ASSERT_NE (s.insertEditors[0], nullptr);

    auto& fx = static_cast<FakeInsert&> (*s.insertEffects[0]);
    auto& seam = EffectUi::pluginSeam();
    EXPECT_EQ (seam.pluginState (fx), "defaults");
    EXPECT_TRUE (seam.setPluginState (fx, "copied"));
    EXPECT_EQ (fx.state, "copied");
    // From here the effect refuses states: the write returns false and leaves "copied" in place.
    fx.acceptsState = false;
    EXPECT_FALSE (seam.setPluginState (fx, "refused"));
    EXPECT_EQ (fx.state, "copied");
}

/** An effect that, when it is freed, notes whether an effect window still shows it. */
struct WatchedInsert : FakeInsert
{
    WatchedInsert (int type, bool& shownWhenFreed) : FakeInsert (type, "Compressor", 3), shown (shownWhenFreed) {}

    ~WatchedInsert() override
    {
        // This body runs before the base destructor, and only the address is compared, so the
        // effect itself is not used.
        for (auto* window : effectWindowList())
            if (auto* frame = window->getFrame(); frame != nullptr && frame->ownedEffect() == this)
                shown = true;
    }

    // Refers to a variable of the test, since the effect is gone by the time the result is read.
    // It is set to true and not reset, so one bad round is enough.
    bool& shown;
};

TEST (InsertEditors, TheRealWindowClosesBeforeItsReplacedOrRemovedEffectIsFreed)
{
    // The program's own windows (no recorder's maker), headless: off the desktop.
    StripArea area;
    FakePluginHost host;
    bool shownWhenFreed = false;
    int made = 0;
    registerEffectCreator (4, [&shownWhenFreed, &made]
    {
        ++made;
        return std::unique_ptr<InsertEffect> (std::make_unique<WatchedInsert> (4, shownWhenFreed));
    });
    // Type 3 needs a creator for the first round, where it replaces the watched effect.
    ScopedFakeCreators others { { 3 } };
    auto& s = area.add (Type::audio, 1);

    // The first round replaces the effect with another, the second empties the slot. Both free a
    // WatchedInsert, so made ends at 2.
    for (const auto next : { 3, ChannelStrip::emptySlotId })
    {
        InsertRig::choose (s, 0, 4);
        ASSERT_NE (s.insertEditors[0], nullptr);
        ASSERT_NE (s.insertEditors[0]->getFrame(), nullptr);
        // The window must really show this effect, or the destructor's search would find nothing
        // and prove nothing.
        EXPECT_EQ (s.insertEditors[0]->getFrame()->ownedEffect(), s.insertEffects[0].get());
        EXPECT_EQ (s.insertEditors[0]->getName(), "Audio 1 - Compressor");

        InsertRig::choose (s, 0, next);
        EXPECT_FALSE (shownWhenFreed) << next;
    }

    EXPECT_EQ (made, 2);
    registerEffectCreator (4, {});
}

//==============================================================================
TEST (InsertRetiring, AReplacedDelayRingsOutAtTheFaderGainAndSilentWhenMuted)
{
    struct Row { bool muted; bool bypassed; float expected; };

    // The delay adds 0.5 to each sample. At -6 dB the gain is about 0.501, so the first row
    // expects about 0.251. A muted strip still lets its delay ring out, but silently.
    for (const auto& row : { Row { false, false, 0.5f * juce::Decibels::decibelsToGain (-6.0f) },
                             Row { true, false, 0.0f }, Row { false, true, 0.0f } })
    {
        EngineFixture fixture;
        InsertRig rig;
        // Declared after the rig, so its creator for type 6, with the 0.5 tail, is the one in
        // force.
        ScopedFakeCreators delay { { 6 }, 0.5f };
        auto& s = rig.area.add (Type::audio, 1);
        InsertRig::choose (s, 0, 6);
        s.bypassButtons[0].setToggleState (row.bypassed, juce::dontSendNotification);
        s.fader.setValue (-6.0, juce::dontSendNotification);
        s.muteToggle.setToggleState (row.muted, juce::dontSendNotification);
        // Brings the fader and the mute to the engine, and the blocks run next let the engine work
        // with them before the delay is replaced.
        s.pushToEngine();
        fixture.device.runBlocks (2);

        InsertRig::choose (s, 0, 5);
        EXPECT_EQ (s.insertEffects[0]->typeId(), 5);
        // An audible delay waits while it rings out. A bypassed one has nothing to ring and goes
        // straight to the retired effects.
        EXPECT_EQ (fixture.engine->retirement.numWaiting(), row.bypassed ? 0 : 1);
        EXPECT_EQ (fixture.engine->retirement.numRetired(), row.bypassed ? 1 : 0);

        fixture.device.runBlocks (6);
        const auto& out = fixture.device.lastOutput();
        EXPECT_NEAR (out.getSample (0, 100), row.expected, 1e-3) << row.muted << row.bypassed;
        EXPECT_NEAR (out.getSample (1, 100), row.expected, 1e-3);
        rig.area.strips.clear();
    }
}

TEST (InsertRetiring, OtherEffectsGoToTheRetireList)
{
    EngineFixture fixture;
    InsertRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    InsertRig::choose (s, 0, 4);
    EXPECT_EQ (static_cast<FakeInsert&> (*s.insertEffects[0]).preparedBlock, fixture.engine->publishedBlock.load());
    InsertRig::choose (s, 0, 3);
    EXPECT_EQ (fixture.engine->retirement.numWaiting(), 0);
    EXPECT_EQ (fixture.engine->retirement.numRetired(), 1);
    EXPECT_EQ (*rig.creators.deletions, 0);   // not on the message thread while in use
}

} // namespace
} // namespace ondrel::test
