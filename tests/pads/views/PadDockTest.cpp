/*
 * Drives a dock and its bank without a display, calling handlers, timer steps and layout directly
 * and reading the result from widgets, bank fields, counted callbacks, announcements and noted
 * dialog requests. User actions go from the dock into the bank, while refresh and tick bring bank
 * changes back to the dock. A recording passes through idle, recording, stopAsked, finished and
 * idle again: the dock starts and stops it, a feed stands in for the audio side, and a tick
 * collects the finished take. Tests call tick themselves, so its steps can be counted.
 */
#include "FixedPadDialogs.h"
#include "PadViewTestSupport.h"

#include "AllocationCounter.h"
#include "MessageLoop.h"
#include "MenuWalk.h"
#include "TempHome.h"
#include "core/AppFolders.h"
#include "pads/views/PadDock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using Tap = SamplePads::RecordingTap;

/** A dock over a bank of its own, with its three callbacks counted and fixed dialog answers. */
class PadDockTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        folder = tempHome.home().getChildFile ("samples");
        folder.createDirectory();
        bank.onChange = [this] { ++changes; };
        bank.recordSourceProvider = [this] { return sources; };
        dock = std::make_unique<PadDock> (bank, [this] { ++unpins; }, [this] { ++editors; }, [this] { ++hides; });
        dock->setSize (260, 600);
    }

    void TearDown() override { dock.reset(); }

    // Pads count from 0 here, while titles and announcements count from 1. A failed ASSERT leaves
    // just this helper, not the calling test.
    void load (int pad) { ASSERT_TRUE (bank.loadSample (pad, test::padToneFile (folder, "s" + juce::String (pad) + ".wav"))); }

    PadListButton& row (int pad) { return *dock->rows[(size_t) pad]; }

    /** Feeds a tone of `frames` into a running recording, as the engine's tap does. */
    void feedTone (int frames)
    {
        const auto tone = test::sineWave (440.0, 48000.0, frames, 0.5f);
        bank.recordingTap.feed (tone.data(), tone.data(), frames);
    }

    /** Ends the running take as the audio side does after Rec goes off. */
    void endTake()
    {
        // stopRecording only asks for the stop. The next feed ends the take, even with null input,
        // and leaves it finished but not yet stored in a pad; a dock tick or finishRecording
        // collects it.
        bank.stopRecording();
        bank.recordingTap.feed (nullptr, nullptr, 128);
        ASSERT_EQ (bank.recordingTap.state.load(), Tap::finished);
    }

    test::FixedPadDialogs dialogs;
    test::HeardAnnouncements heard;
    SamplePads bank;
    // A source's menu id and stored choice are its code plus one: Mic with code 1 is 2, and Bus 1
    // with code 5001 is 5002.
    std::vector<RecordSource> sources { { 1, "Mic", true }, { 5001, "Bus 1", true } };
    std::unique_ptr<PadDock> dock;
    juce::File folder;
    int changes = 0, unpins = 0, editors = 0, hides = 0;
};

//==============================================================================
TEST_F (PadDockTest, TheFooterFollowsTheDocksWidth)
{
    // The value box keeps to the right margin: 260 - 10 - 64 = 186 in the wide dock, and 169 - 6 -
    // 52 = 111 where margins and boxes shrink. Buttons 26 high sit centred in their row of 30, at
    // 532 + 2 = 534, and the 22-pixel knob at 564 + 4 = 568.
    struct Row
    {
        int width;
        bool wide;
        juce::Rectangle<int> rec, source, value, knob;
    };
    // Height 600: footer rows at y 532 (30 high) and 564 (30 high).
    const Row rows[] = {
        { 260, true, { 10, 534, 52, 26 }, { 62, 532, 26, 30 }, { 186, 564, 64, 30 }, { 77, 568, 22, 22 } },
        { 200, false, { 10, 534, 52, 26 }, { 62, 532, 26, 30 }, { 126, 564, 64, 30 }, { 13, 568, 22, 22 } },
        { 169, false, { 6, 534, 44, 26 }, { 50, 532, 26, 30 }, { 111, 564, 52, 30 }, { 9, 568, 22, 22 } },
        { 160, false, { 6, 534, 44, 26 }, { 50, 532, 26, 30 }, { 102, 564, 52, 30 }, { 9, 568, 22, 22 } },
    };
    for (const auto& r : rows)
    {
        dock->setSize (r.width, 600);
        EXPECT_EQ (dock->recButton.getBounds(), r.rec) << r.width;
        EXPECT_EQ (dock->sourceButton.getBounds(), r.source) << r.width;
        EXPECT_EQ (dock->masterValue.getBounds(), r.value) << r.width;
        EXPECT_EQ (dock->masterKnob.getBounds(), r.knob) << r.width;
        for (auto* c : std::initializer_list<juce::Component*> { &dock->velButton, &dock->normButton, &dock->timeLabel, &dock->masterCaption })
            EXPECT_EQ (c->isVisible(), r.wide) << r.width;
    }

    dock->setSize (260, 600);
    EXPECT_EQ (dock->timeLabel.getBounds(), juce::Rectangle<int> (88, 532, 52, 30));
    EXPECT_EQ (dock->normButton.getBounds(), juce::Rectangle<int> (200, 534, 50, 26));
    EXPECT_EQ (dock->velButton.getBounds(), juce::Rectangle<int> (152, 534, 44, 26));
    EXPECT_EQ (dock->masterCaption.getBounds(), juce::Rectangle<int> (10, 564, 64, 30));
}

TEST_F (PadDockTest, TheHeaderTakesItsSlotsFromTheRightAndHidesATitleWithoutRoom)
{
    // Slots are 28 wide and start 6 pixels from the right edge: 260 - 6 - 28 = 226, then 198, 170
    // and 142. The title gets what is left from 12 to 142, which is 130.
    EXPECT_EQ (dock->moreButton.getBounds(), juce::Rectangle<int> (226, 7, 28, 26));
    EXPECT_EQ (dock->hideButton.getBounds(), juce::Rectangle<int> (198, 7, 28, 26));
    EXPECT_EQ (dock->pinButton.getBounds(), juce::Rectangle<int> (170, 7, 28, 26));
    EXPECT_TRUE (dock->editorButton.getBounds().isEmpty());
    EXPECT_EQ (dock->stopButton.getBounds(), juce::Rectangle<int> (142, 7, 28, 26));
    EXPECT_EQ (dock->titleLabel.getBounds(), juce::Rectangle<int> (12, 7, 130, 26));
    EXPECT_TRUE (dock->titleLabel.isVisible());

    dock->setSize (234, 600);   // 110 pixels beside the buttons
    EXPECT_FALSE (dock->titleLabel.isVisible());
    dock->setSize (235, 600);
    EXPECT_TRUE (dock->titleLabel.isVisible());

    dock->setSize (260, 600);
    // In a window the editor button replaces the hide button, so there are still four slots: the
    // stop button keeps its place while the pin moves one slot to the right.
    dock->setInWindow (true);
    EXPECT_TRUE (dock->hideButton.getBounds().isEmpty());
    EXPECT_EQ (dock->pinButton.getBounds(), juce::Rectangle<int> (198, 7, 28, 26));
    EXPECT_EQ (dock->editorButton.getBounds(), juce::Rectangle<int> (170, 7, 28, 26));
    EXPECT_EQ (dock->stopButton.getBounds(), juce::Rectangle<int> (142, 7, 28, 26));

    // A very narrow dock clips its slots at nothing.
    dock->setSize (40, 100);
    EXPECT_EQ (dock->stopButton.getWidth(), 0);
    // The header takes 40 pixels and the footer area 74, which leaves 100 - 114 = -14 for the
    // list, so its height is held at 0.
    EXPECT_EQ (dock->viewport.getHeight(), 0);
}

TEST_F (PadDockTest, TheListScrollsRowsOf38Pixels)
{
    EXPECT_EQ (dock->viewport.getBounds(), juce::Rectangle<int> (0, 40, 260, 486));
    // Sixteen rows of 38 make 608, more than the 486 in view, so the list scrolls, and the rows
    // leave room for the scroll bar. The last row starts at 15 times 38 = 570.
    const auto rowWidth = 260 - dock->viewport.getScrollBarThickness();
    EXPECT_EQ (dock->listContent.getBounds(), juce::Rectangle<int> (0, 0, rowWidth, 608));
    EXPECT_EQ (row (15).getBounds(), juce::Rectangle<int> (0, 570, rowWidth, 38));

    dock->setSize (90, 600);
    EXPECT_EQ (row (0).getWidth(), 100) << "rows are at least 100 wide";
}

TEST_F (PadDockTest, ThePaintingOfHeaderListAndFooter)
{
    juce::Image image (juce::Image::ARGB, 260, 600, true);
    {
        juce::Graphics g (image);
        // paint draws the dock's own background without its children, so no row or button can
        // cover the sampled pixels.
        dock->paint (g);
    }
    EXPECT_EQ (image.getPixelAt (100, 20), juce::Colour (0xff2a2a2e));
    EXPECT_EQ (image.getPixelAt (100, 39), juce::Colour (0xff151517));
    EXPECT_EQ (image.getPixelAt (100, 300), juce::Colour (0xff2c2c30));
    EXPECT_EQ (image.getPixelAt (100, 526), juce::Colour (0xff151517));
    EXPECT_EQ (image.getPixelAt (100, 560), juce::Colour (0xff2a2a2e));
    EXPECT_TRUE (dock->isOpaque());
    EXPECT_FALSE (dock->getWantsKeyboardFocus());
    EXPECT_EQ (dock->getTitle(), "Sample Pads");
    EXPECT_EQ (dock->titleLabel.getText(), "SAMPLE PADS");
}

//==============================================================================
TEST_F (PadDockTest, TheMasterValueReadsInDecibels)
{
    struct Row
    {
        float db;
        const char* text;
    };
    // Values from -59.5 down read as -inf. A value that rounds to zero gets no sign, so -0.04
    // isn't shown as -0.0, while higher values carry a plus.
    const Row rows[] = { { -60.0f, "-inf" }, { -59.5f, "-inf" }, { -59.4f, "-59.4 dB" }, { 0.0f, "0.0 dB" }, { 0.04f, "0.0 dB" },
                         { -0.04f, "0.0 dB" }, { 1.5f, "+1.5 dB" }, { 3.0f, "+3.0 dB" }, { -12.0f, "-12.0 dB" } };
    for (const auto& r : rows)
        EXPECT_EQ (PadDock::masterGainText (r.db), r.text) << r.db;

    // The knob writes the bank; a refresh brings a bank change to the knob without writing it back.
    dock->masterKnob.setValueByUser (-6.0f);
    EXPECT_FLOAT_EQ (bank.masterGainDb, -6.0f);
    EXPECT_EQ (dock->masterValue.getText(), "-6.0 dB");

    // Setting masterGainDb alone leaves the linear gain at the old -6 dB. If the refresh made the
    // knob write back, the linear gain would move to +1.5 dB and the check below would see it.
    const auto linear = bank.masterGain.load();
    bank.masterGainDb = 1.5f;   // as a bank record sets it
    dock->refresh();
    EXPECT_FLOAT_EQ (dock->masterKnob.getValue(), 1.5f);
    EXPECT_EQ (dock->masterValue.getText(), "+1.5 dB");
    EXPECT_EQ (bank.masterGain.load(), linear) << "the knob did not write back";

    bank.masterGainDb = 1.54f;   // within 0.05 dB: the knob stays
    dock->refresh();
    EXPECT_FLOAT_EQ (dock->masterKnob.getValue(), 1.5f);
}

TEST_F (PadDockTest, VelNormAndStopWriteTheBank)
{
    EXPECT_TRUE (dock->velButton.getToggleState());
    EXPECT_TRUE (dock->normButton.getToggleState());

    dock->velButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (bank.velocity.load());
    dock->normButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (bank.normalize.load());
    EXPECT_EQ (changes, 2);

    bank.velocity.store (true);
    dock->refresh();
    EXPECT_TRUE (dock->velButton.getToggleState());

    dock->stopButton.triggerClick();
    // triggerClick posts the click instead of running it, so the loop has to run before the
    // request flag can be seen.
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return bank.stopAllRequest.load(); }, 1000));

    EXPECT_EQ (dock->velButton.getTitle(), "Velocity sensitive");
    EXPECT_EQ (dock->recButton.getTooltip(), "Records the chosen source (a channel or bus) into the selected pad. Press again to stop; "
                                            "the silence at the start and end is trimmed.");
    EXPECT_EQ (dock->recButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffe04040));
    EXPECT_EQ (dock->velButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff5072a0));
}

TEST_F (PadDockTest, TheDockedAndTheInWindowForms)
{
    EXPECT_TRUE (dock->hideButton.isVisible());
    EXPECT_FALSE (dock->editorButton.isVisible());
    EXPECT_EQ (dock->pinButton.getIcon(), PadIconButton::unpin);
    EXPECT_EQ (dock->pinButton.getTitle(), "Unpin from the mixer");
    EXPECT_EQ (dock->hideButton.getTooltip(), "Hides the listing (View > Sample Pads shows it again)");
    EXPECT_EQ (dock->moreButton.getTitle(), "More");
    EXPECT_EQ (test::idsOf (dock->buildMoreMenu()), (juce::Array<int> { 1, 2, 3 }));
    EXPECT_EQ (test::findItem (dock->buildMoreMenu(), 3)->text, "Open the pad editor...");

    dock->setInWindow (true);
    EXPECT_TRUE (dock->isInWindow());
    EXPECT_FALSE (dock->hideButton.isVisible());
    EXPECT_TRUE (dock->editorButton.isVisible());
    EXPECT_EQ (dock->editorButton.getTitle(), "Show the grid");
    EXPECT_EQ (dock->editorButton.getTooltip(), "Brings the grid with the pads back into this window");
    EXPECT_EQ (dock->pinButton.getIcon(), PadIconButton::pin);
    EXPECT_EQ (dock->pinButton.getTitle(), "Pin to the mixer");
    EXPECT_EQ (dock->pinButton.getDescription(), "Moves the Sample Pads to the right of the master channel");
    EXPECT_EQ (test::findItem (dock->buildMoreMenu(), 3)->text, "Show the grid");

    // The buttons and the More menu run the callbacks.
    for (auto* b : { &dock->pinButton, &dock->editorButton, &dock->hideButton })
        b->triggerClick();
    // The clicks are posted, so the three counters are awaited together. The hide button is
    // invisible in this form, yet its click still reaches the callback.
    test::runMessageLoopUntil ([this] { return unpins + editors + hides == 3; }, 1000);
    EXPECT_EQ (unpins, 1);
    EXPECT_EQ (editors, 1);
    EXPECT_EQ (hides, 1);
    dock->runMoreItem (3);
    EXPECT_EQ (editors, 2);
    dock->actions.runMenuItem (0, PadActions::openEditorItem);
    EXPECT_EQ (editors, 3);

    dock->runMoreItem (1);
    ASSERT_EQ (dialogs.asked().size(), 1u);
    EXPECT_EQ (dialogs.last().file.title, "Load sample pad kit");
    EXPECT_EQ (dialogs.last().owner, dock.get());
    dock->runMoreItem (2);
    EXPECT_EQ (dialogs.last().file.title, "Save sample pad kit");
}

//==============================================================================
TEST_F (PadDockTest, TheRowsSelectMoveAndTakeDroppedFiles)
{
    row (3).onSelect (3);
    EXPECT_EQ (dock->getSelectedPad(), 3);
    EXPECT_TRUE (row (3).selected);
    EXPECT_TRUE (row (3).getDescription().contains ("Selected for recording. "));

    // A move counts from the row number passed in, not from the selection: pad 3 is selected here
    // and Up from row 0 gives 0, and further down 14 - 1 gives 13 while 15 is selected. The result
    // is held within 0 to 15.
    row (0).onMove (0, -1);
    EXPECT_EQ (dock->getSelectedPad(), 0) << "Up on the first row stays on it";
    EXPECT_FALSE (row (3).selected);
    row (15).onMove (15, 1);
    EXPECT_EQ (dock->getSelectedPad(), 15);
    row (14).onMove (14, -1);
    EXPECT_EQ (dock->getSelectedPad(), 13);

    const auto wav = test::padToneFile (folder, "Drop.wav");
    row (2).filesDropped ({ wav.getFullPathName() }, 1, 1);
    EXPECT_EQ (bank.pads[2].name, "Drop");
    EXPECT_EQ (row (2).getTitle(), "Pad 3, Drop") << "the dock refreshed";
}

TEST_F (PadDockTest, KeyLearnMarksTheRowAndTheNextKeyCompletesIt)
{
    // With no key learn waiting, the dock reports the key as unhandled, so JUCE can offer it
    // elsewhere.
    EXPECT_FALSE (dock->keyPressed (juce::KeyPress ('q')));

    dock->actions.runMenuItem (6, PadActions::keyLearnItem);
    EXPECT_TRUE (row (6).waitingForKey);
    // The wait is for a single pad, the latest one, though both rows are flagged. The key press
    // below gives its key to index 7, stored as a capital, and clears both flags.
    dock->actions.startKeyLearn (7);
    EXPECT_TRUE (row (6).waitingForKey) << "the first flag stays until the wait ends";
    EXPECT_TRUE (row (7).waitingForKey);

    EXPECT_TRUE (dock->keyPressed (juce::KeyPress ('q')));
    EXPECT_FALSE (row (6).waitingForKey);
    EXPECT_FALSE (row (7).waitingForKey);
    EXPECT_EQ (bank.pads[7].key, 'Q');
    EXPECT_EQ (bank.pads[6].key, 0);
    EXPECT_TRUE (row (7).getDescription().startsWith ("Key Q. "));
}

TEST_F (PadDockTest, TheTimerTouchesOnlyRowsWhosePlayingChangedAndRefreshesEveryEighthTick)
{
    bank.pads[4].playing.store (true);
    bank.pads[5].key = 'Z';   // a change the dock is not told of
    // No message loop runs in this test, so the dock's own timer can't add ticks and the count to
    // eight is exact.
    dock->tick();
    EXPECT_TRUE (row (4).playing);
    EXPECT_TRUE (row (4).getDescription().contains ("Playing. "));
    EXPECT_FALSE (row (5).getDescription().contains ("Key Z")) << "an unchanged row is not updated";

    for (int i = 2; i <= 7; ++i)
        dock->tick();
    EXPECT_FALSE (row (5).getDescription().contains ("Key Z"));
    dock->tick();   // the 8th
    EXPECT_TRUE (row (5).getDescription().contains ("Key Z"));

    bank.pads[4].playing.store (false);
    // This is the 9th tick, between two refreshes, so the row is updated because of its changed
    // playing flag alone.
    dock->tick();
    EXPECT_FALSE (row (4).playing);
    EXPECT_FALSE (row (4).getDescription().contains ("Playing"));
}

TEST_F (PadDockTest, TicksBetweenRefreshesOnlyCompareFlags)
{
    load (0);
    bank.pads[0].playing.store (true);
    bank.pads[0].level.store (0.5f);
    dock->tick();   // the row takes the new flag
    // These are ticks 2 to 7, short of the 8th with its full refresh. The first tick ran before
    // the counter was armed, since the row's description changes with the flag and that may
    // allocate.
    for (int i = 0; i < 6; ++i)
    {
        bank.pads[0].level.store (0.1f * (float) i);   // a playing row's level bar moves
        test::AllocationCounter::ScopedArm arm;
        dock->tick();
        EXPECT_EQ (arm.allocations(), 0u) << "tick " << i + 2;
    }
}

//==============================================================================
TEST_F (PadDockTest, RecRecordsTheChosenSourceIntoTheFirstEmptyPad)
{
    // With pads 0 and 1 loaded and none selected by the test, the take goes to index 2.
    load (0);
    load (1);
    dock->chooseSource (2, false);   // "Mic", source code 1
    EXPECT_EQ (bank.recordSourceChoice, 2);
    EXPECT_EQ (heard.texts[0], "Record source chosen");
    EXPECT_EQ (bank.recordingTap.state.load(), Tap::idle);

    dock->recButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (bank.recordingTap.state.load(), Tap::recording);
    EXPECT_EQ (bank.recordingTap.source.load(), 1);
    EXPECT_EQ (bank.recordPad, 2);
    EXPECT_TRUE (dock->recButton.getToggleState());
    EXPECT_EQ (heard.texts[1], "Recording into pad 3");

    feedTone (120000);   // 2.5 s at 48 kHz
    dock->tick();
    EXPECT_EQ (dock->timeLabel.getText(), "2.5 s");

    // Rec off asks for the stop; the audio side ends the take and the next tick collects it.
    dock->recButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (bank.recordingTap.state.load(), Tap::stopAsked);
    bank.recordingTap.feed (nullptr, nullptr, 128);
    dock->tick();
    EXPECT_EQ (bank.recordingTap.state.load(), Tap::idle);
    EXPECT_TRUE (bank.pads[2].isLoaded());
    EXPECT_EQ (dock->getSelectedPad(), 2);
    EXPECT_EQ (heard.texts[2], "Recorded into pad 3");
    EXPECT_TRUE (dock->timeLabel.getText().isEmpty());
    EXPECT_FALSE (dock->recButton.getToggleState());
    EXPECT_TRUE (row (2).getTitle().startsWith ("Pad 3, Rec_"));
}

TEST_F (PadDockTest, TheRecordingTargetIsTheSelectionElsePadOne)
{
    // With no empty pad left and nothing selected, the fallback to pad 1 is what remains.
    for (int pad = 0; pad < 16; ++pad)
        load (pad);
    bank.recordSourceChoice = 5002;   // Bus 1
    dock->startRecordingIntoPad();
    EXPECT_EQ (bank.recordPad, 0) << "every pad loaded: pad 1";
    EXPECT_EQ (bank.recordingTap.source.load(), 5001);

    // A second start is refused: Rec goes off and nothing is said.
    const auto said = heard.texts.size();
    // Another pad is selected before the refused start, so the record pad staying at 0 shows that
    // the running take keeps its target.
    dock->selectPad (9);
    dock->startRecordingIntoPad();
    EXPECT_FALSE (dock->recButton.getToggleState());
    EXPECT_EQ (heard.texts.size(), said);
    EXPECT_EQ (bank.recordPad, 0);

    endTake();
    // Frees the tap that endTake left finished, so that the next start is accepted.
    bank.finishRecording();
    dock->chooseSource (3, true);   // choosing a source with start-after records at once
    // A selected pad is the target even when it is already loaded.
    EXPECT_EQ (bank.recordPad, 9);
    EXPECT_TRUE (dock->recButton.getToggleState());
}

TEST_F (PadDockTest, ATakeThatCannotBeWrittenIsToldAndChangesNothingElse)
{
    padsRootFolder().createDirectory();
    // A plain file stands where the take's folder has to be, so writing the take must fail.
    padsRootFolder().getChildFile ("Recording").replaceWithText ("not a folder");
    dock->selectPad (4);
    dock->chooseSource (2, true);
    feedTone (9600);
    // This stops the bank without going through the dock, so the tick has to notice the finished
    // take, report the failure and turn Rec off.
    endTake();
    dock->tick();

    EXPECT_FALSE (dock->recButton.getToggleState());
    EXPECT_FALSE (bank.pads[4].isLoaded());
    EXPECT_EQ (dock->getSelectedPad(), 4);
    ASSERT_EQ (dialogs.asked().size(), 1u);
    EXPECT_EQ (dialogs.last().box.icon, PadDialogs::Icon::warning);
    EXPECT_EQ (dialogs.last().box.message, "Could not write the recording");
    EXPECT_EQ (heard.texts.strings.getLast(), "Could not write the recording");
    EXPECT_FALSE (heard.texts.contains ("Recorded into pad 5"));
}

TEST_F (PadDockTest, AnIdleBankTurnsRecOff)
{
    // dontSendNotification lights Rec without starting a recording, so button and bank disagree
    // until the tick puts the button and the time text right.
    dock->recButton.setToggleState (true, juce::dontSendNotification);
    dock->timeLabel.setText ("1.0 s", juce::dontSendNotification);
    dock->tick();
    EXPECT_FALSE (dock->recButton.getToggleState());
    EXPECT_TRUE (dock->timeLabel.getText().isEmpty());
}

TEST_F (PadDockTest, TheSourceMenuListsTheSourcesAndTicksTheChosenOne)
{
    bank.recordSourceChoice = 5002;
    const auto menu = dock->buildSourceMenu();
    EXPECT_EQ (test::idsOf (menu), (juce::Array<int> { 2, 5002 }));
    EXPECT_EQ (test::findItem (menu, 2)->text, "Mic");
    EXPECT_FALSE (test::findItem (menu, 2)->isTicked);
    EXPECT_TRUE (test::findItem (menu, 5002)->isTicked);

    // The provider reads this list again when a menu is built, so the emptied list shows at once
    // as a single disabled line.
    sources.clear();
    const auto empty = dock->buildSourceMenu();
    juce::PopupMenu::MenuItemIterator it (empty);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "(no channel or bus to record)");
    EXPECT_FALSE (it.getItem().isEnabled);
    EXPECT_FALSE (it.next());

    // Having no provider at all also gives a menu of one item, as the empty list does.
    bank.recordSourceProvider = nullptr;
    EXPECT_EQ (dock->buildSourceMenu().getNumItems(), 1);
}

} // namespace
