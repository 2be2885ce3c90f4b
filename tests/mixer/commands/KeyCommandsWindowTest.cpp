/*
 * Drives the key commands window's content directly, without opening a window, and reads the
 * results back from the command keys, the stored settings, the row labels and the spoken texts. A
 * captured key goes through the content to the command keys, and the change callback then has the
 * mixer save them, so the settings can be checked right after a step. Questions are recorded
 * instead of shown, and their answer callback is kept until the test calls it. Row numbers depend
 * on the current search filter, so tests look rows up by id just before using them.
 */
#include "MixerTestRig.h"

#include "mixer/commands/KeyCommandsWindow.h"
#include "mixer/learn/LearnedMaps.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using namespace ondrel::KeyCommands;
using ondrel::KeyCommandsUi::Content;
using test::MixerTest;

/** The window's content over a mixer's pad and learned keys, its questions answered by the test. */
class KeyCommandsWindowTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeMixerWithoutDevice();
        // With the timer stopped, no timer callback can change the mixer between two steps of a
        // test.
        mixer->stopTimer();
        mixer->loadKeyCommands();
        ScreenReaderState::shared().setQuery ([] { return true; });
        // High priority announcements get a leading "!", so one string comparison checks both the
        // text and its priority.
        setAnnouncementSink ([this] (const juce::String& text, bool high) { spoken.add ((high ? "!" : "") + text); });

        content = std::make_unique<Content>();
        // Counting here lets a test check that one capture causes exactly one save, besides
        // checking what was stored.
        content->onKeysChanged = [this] { ++saves; mixer->saveKeyCommands(); };
        // The answer is kept, not called, so a test can look at the state while the question is
        // still open. The tests then pass 1 to accept and 2 to cancel.
        content->askQuestion = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
        {
            questions.add (options.getTitle() + "|" + options.getMessage());
            pendingAnswer = std::move (answer);
        };
    }

    void TearDown() override
    {
        // The content goes before the mixer because its change callback uses the mixer. The sink
        // captures this fixture and must be removed before the fixture is destroyed.
        content.reset();
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
        mixer.reset();
        MixerTest::TearDown();
    }

    // Header entries have a null row and are skipped. The result is an index into the filtered
    // entries, so it goes stale after rebuildRows, and an id that is filtered out gives -1.
    int entryOf (const juce::String& id) const
    {
        for (size_t i = 0; i < content->entries.size(); ++i)
            if (auto* row = content->entries[i].row; row != nullptr && id == row->id)
                return (int) i;
        return -1;
    }

    // Headers are put in brackets, so a joined list such as "[Edit]|Undo" shows both the grouping
    // and the order.
    juce::StringArray visibleTexts() const
    {
        juce::StringArray texts;
        for (auto& e : content->entries)
            texts.add (e.row != nullptr ? e.row->nameText() : "[" + e.header + "]");
        return texts;
    }

    // Runs a whole capture in two steps. Each leaves its own announcement, so after one capture
    // spoken[0] is the prompt and spoken[1] the outcome, unless a question is still waiting for
    // its answer.
    void capture (const juce::String& id, const juce::KeyPress& key)
    {
        content->startCapture (entryOf (id));
        content->captureKey (key);
    }

    std::unique_ptr<MainComponent> mixer;
    std::unique_ptr<Content> content;
    juce::StringArray spoken, questions;
    std::function<void (int)> pendingAnswer;
    int saves = 0;
};

// Uses the Ctrl modifier, while the defaults are written with "command". Where JUCE treats the two
// as the same modifier, this press equals Save's default key although the texts differ.
const juce::KeyPress ctrlS ('S', juce::ModifierKeys::ctrlModifier, 0);

TEST_F (KeyCommandsWindowTest, TheSearchFiltersByNameCategoryAndKey)
{
    // 88 rows under 9 headers, then the learned scene keys the mixer starts with.
    EXPECT_EQ (content->entries.size(), 88u + 9u + 1u + 10u);
    // The 88 command rows and 9 headers fill the indices 0 to 96, so the header of the learned
    // keys is at 97 and its 10 rows follow it.
    EXPECT_EQ (content->entries[97].header, "Learned keys");
    EXPECT_EQ (content->getNameForRow (0), "File commands");
    EXPECT_EQ (content->getNameForRow (1), "New Project, Ctrl+N");

    // Spaces around the search text and its case are ignored. The false argument suppresses the
    // change notification, so rebuildRows has to be called by hand.
    content->searchField.setText ("  UNDO ", false);
    content->rebuildRows();
    EXPECT_EQ (visibleTexts().joinIntoString ("|"), "[Edit]|Undo");

    // The search matches the key as displayed, "Ctrl+Z", and not the stored text "command + Z".
    content->searchField.setText ("ctrl+z", false);
    content->rebuildRows();
    EXPECT_EQ (visibleTexts().joinIntoString ("|"), "[Edit]|Undo");

    content->searchField.setText ("master", false);
    content->rebuildRows();
    // The count includes the category headers that stay visible, not just the matching commands.
    EXPECT_EQ (visibleTexts().size(), 5);

    content->searchField.setText ("nothing like this", false);
    content->rebuildRows();
    EXPECT_TRUE (content->entries.empty());
    EXPECT_EQ (content->statusLine.getText(), "Click a key (or press Return on a row), then press the new keys.");
    // "M" is already the default of channel.mute. setCommandKey asks no question, so two commands
    // can share a key this way, and the status line reports it even while the filter hides every
    // row.
    setCommandKey ("scene.next", "M");
    content->refreshStatus();
    EXPECT_EQ (content->statusLine.getText(), "Conflict: \"M\" is used by more than one command.");
}

TEST_F (KeyCommandsWindowTest, ACapturedKeyUsedElsewhereAsksAndReplaces)
{
    capture ("file.new", ctrlS);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], "Shortcut already used|The key ctrl + S is already used by \"Save\".\nReplace it with \"New Project\"?");
    // The capture ends as soon as the question appears, but the key stays as it was until the
    // answer arrives.
    EXPECT_EQ (content->captureRow, -1);
    EXPECT_EQ (keyTextForCommand ("file.new"), "command + N");

    pendingAnswer (1);
    EXPECT_EQ (keyTextForCommand ("file.new"), "ctrl + S");
    // The command that loses its key gets an empty override, not its default back. That is why its
    // row reads "no key, changed".
    EXPECT_EQ (keyDisplayText ("file.save"), "- none -");
    EXPECT_EQ (content->getNameForRow (entryOf ("file.save")), "Save, no key, changed");
    EXPECT_EQ (spoken.joinIntoString ("|"), "!Press the new keys for New Project. Escape cancels.|"
                                            "!New Project is now Ctrl+S. The other command has no key.");
    // Only overrides are stored. An empty string records a key that was removed, while a command
    // missing from the object uses its default.
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{\"file.new\": \"ctrl + S\", \"file.save\": \"\"}");

    // Cancel changes nothing.
    spoken.clear();
    // M belongs to channel.mute by default, so this capture opens a question as well and there is
    // an answer to cancel.
    capture ("edit.undo", juce::KeyPress ('M'));
    pendingAnswer (2);
    EXPECT_EQ (keyTextForCommand ("edit.undo"), "command + Z");
    EXPECT_EQ (spoken[1], "!Cancelled. Undo keeps Ctrl+Z.");
}

TEST_F (KeyCommandsWindowTest, CapturingACommandsOwnKeyAsksNothing)
{
    // The command being edited is left out of the search for a conflict, otherwise Save would be
    // asked to replace itself.
    capture ("file.save", ctrlS);
    EXPECT_TRUE (questions.isEmpty());
    // The framework's description names Ctrl where the default says command: it stays an override.
    EXPECT_EQ (keyTextForCommand ("file.save"), "ctrl + S");
    EXPECT_FALSE (usesDefaultKey ("file.save"));
    EXPECT_EQ (spoken[1], "!Save is now Ctrl+S.");
    EXPECT_EQ (saves, 1);
}

TEST_F (KeyCommandsWindowTest, PadRowsTakeOnlyASingleKey)
{
    // A modifier makes the press invalid for a pad row: the capture ends without a question and
    // the pad keeps its empty key.
    capture ("pad.1", juce::KeyPress ('A', juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (content->captureRow, -1);
    EXPECT_EQ (keyTextForCommand ("pad.1"), "");
    EXPECT_EQ (spoken[1], "!A pad key is a single key without Shift, Command, Control or Option. "
                          "Sample Pad 1 (play) keeps - none -.");

    capture ("pad.1", juce::KeyPress ('A'));
    EXPECT_EQ (keyTextForCommand ("pad.1"), "A");
    // Pad ids count from 1 and the engine's array from 0, so pad.1 is pads[0]. The engine must get
    // the new key too, since it holds its own key code.
    EXPECT_EQ (mixer->engine.samplePads.pads[0].key, 'A');
    EXPECT_FALSE (usesDefaultKey ("pad.1"));
}

TEST_F (KeyCommandsWindowTest, EscapeAndTabEndTheCapture)
{
    const int row = entryOf ("tempo.tap");
    content->startCapture (row);
    EXPECT_EQ (content->getNameForRow (row), "Tap Tempo, press the new keys");
    EXPECT_EQ (content->statusLine.getText(), "Press the new keys for \"Tap Tempo\" (Esc = cancel).");
    // Escape is consumed, so captureKey returns true. The cancel text has no "!" here, so it is
    // spoken with normal priority.
    EXPECT_TRUE (content->captureKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (content->captureRow, -1);
    EXPECT_EQ (spoken[1], "Cancelled. Tap Tempo keeps /.");

    content->startCapture (row);
    // Tab ends the capture too but returns false, which leaves the press free to move the focus.
    // Shift does not change that.
    EXPECT_FALSE (content->captureKey (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (content->captureRow, -1);
    EXPECT_EQ (keyTextForCommand ("tempo.tap"), "/");
    EXPECT_FALSE (content->captureKey (juce::KeyPress ('Q'))) << "no capture runs";
}

TEST_F (KeyCommandsWindowTest, ClearAndResetAllKeepPadAndLearnedKeys)
{
    setCommandKey ("pad.2", "B");
    // Learned keys are stored under their control path, and the window lists them with "learn:"
    // put in front of that path.
    learnKeyHook() ("0:1/mute", "F6");
    content->rebuildRows();
    EXPECT_GT (entryOf ("learn:0:1/mute"), entryOf ("master.faderZero"));

    // The click position is measured against the given row width: 45 pixels from the right edge
    // removes the key, and 100 pixels from it starts a capture.
    content->clickEntry (entryOf ("channel.mute"), 680 - 45, 12, 680);
    EXPECT_EQ (keyTextForCommand ("channel.mute"), "");
    EXPECT_EQ (spoken.strings.getLast(), "Mute (selected channels): key removed.");

    content->clickEntry (entryOf ("file.open"), 680 - 100, 12, 680);
    EXPECT_EQ (content->captureRow, entryOf ("file.open"));
    content->captureKey (juce::KeyPress (juce::KeyPress::F2Key));

    content->confirmResetAll();
    // One question in all shows that F2 was free, as the capture before it asked nothing.
    ASSERT_EQ (questions.size(), 1);
    pendingAnswer (2);
    EXPECT_EQ (spoken.strings.getLast(), "Cancelled. The keys are unchanged.");
    EXPECT_FALSE (usesDefaultKey ("file.open"));

    content->confirmResetAll();
    pendingAnswer (1);
    EXPECT_EQ (spoken.strings.getLast(), "All keys are back to their defaults.");
    EXPECT_EQ (keyTextForCommand ("file.open"), "command + O");
    EXPECT_EQ (keyTextForCommand ("channel.mute"), "M");
    EXPECT_EQ (keyTextForCommand ("pad.2"), "B");
    EXPECT_EQ (keyTextForCommand ("learn:0:1/mute"), "F6");
    // The reset drops the empty override of channel.mute as well as the F2 one. The pad and
    // learned keys survive although this setting is empty, so they are not kept in it.
    EXPECT_EQ (storedSettings()->getValue ("keyCommands"), "{}");
}

TEST_F (KeyCommandsWindowTest, LaysOutAndPaints)
{
    content->setSize (680, 520);
    // With margins of 10 and gaps of 8, the width is 680 - 20 = 660, the close button starts at
    // 680 - 10 - 90 = 580 and the reset button at 580 - 8 - 90 = 482. The list runs from 10 + 28 +
    // 8 = 46 down to 480 - 8 = 472, which is 426 high.
    EXPECT_EQ (content->searchField.getBounds(), juce::Rectangle<int> (10, 10, 660, 28));
    EXPECT_EQ (content->closeButton.getBounds(), juce::Rectangle<int> (580, 480, 90, 30));
    EXPECT_EQ (content->resetAllButton.getBounds(), juce::Rectangle<int> (482, 480, 90, 30));
    EXPECT_EQ (content->list.getBounds(), juce::Rectangle<int> (10, 46, 660, 426));

    setCommandKey ("scene.prev", "Z");
    content->startCapture (entryOf ("file.new"));
    juce::Image image (juce::Image::ARGB, 660, 28, true);
    // These rows cover one in capture, one with a changed key and one left alone. The loop only
    // shows that they paint without failing, as no pixel is checked until the header is drawn.
    for (const auto& id : { "file.new", "scene.prev", "scene.store" })
    {
        juce::Graphics g (image);
        content->paintListBoxItem (entryOf (id), g, 660, 28, true);
    }
    juce::Graphics g (image);
    content->paintListBoxItem (0, g, 660, 28, false);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff2a2a2e));
}

} // namespace
