/*
 * Checks how dialog requests are built and answered, with no window opened by the fixed sets. A
 * FixedPadDialogs installs itself as the factory while it lives, notes the requests and answers
 * them from queues that a test fills beforehand; an empty queue counts as a cancel or a closed
 * box. Answers arrive before the call returns, so results are read straight away without a message
 * loop. Its end puts the previous factory back, so nested ones must end in reverse order, which
 * their scopes see to.
 */
#include "FixedPadDialogs.h"

#include "pads/RetroTakes.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (PadDialogs, TheInstalledFactoryMakesEverySetAndThePreviousOneComesBack)
{
    juce::Component view;
    {
        test::FixedPadDialogs fixed;
        auto dialogs = PadDialogs::create (view);
        EXPECT_EQ (fixed.sets(), 1);

        {
            test::FixedPadDialogs inner;
            // The returned set is dropped at once: the making of it is what counts, and it counts
            // for the inner object, not the outer.
            PadDialogs::create (nullptr);
            EXPECT_EQ (inner.sets(), 1);
        }
        PadDialogs::create (view);
        EXPECT_EQ (fixed.sets(), 2);   // the outer one is back

        // The answer is queued after the dialog set was made, and the set still finds it.
        fixed.files().push_back (juce::File ("/tmp/kick.wav"));
        juce::File chosen;
        dialogs->chooseSampleFile ({}, [&] (const juce::File& f) { chosen = f; });
        EXPECT_EQ (chosen, juce::File ("/tmp/kick.wav"));
        EXPECT_EQ (fixed.last().owner, &view);
        dialogs->chooseSampleFile ({}, [&] (const juce::File& f) { chosen = f; });
        EXPECT_EQ (chosen, juce::File());   // no answer left: cancelled
    }

    // With no factory installed the program's own dialogs are made.
    EXPECT_NE (PadDialogs::create (view), nullptr);
    // setFactory hands back the factory it replaces, so an empty one here shows that the outer
    // object left nothing installed.
    EXPECT_FALSE (static_cast<bool> (PadDialogs::setFactory (nullptr)));
}

TEST (PadDialogs, TheNamedChoosersAskForTheirFilesUnderTheirTitles)
{
    test::FixedPadDialogs fixed;
    auto dialogs = PadDialogs::create (nullptr);
    const juce::File folder ("/music/Sample Pads");
    // A null callback is accepted; the request is noted all the same.
    dialogs->chooseSampleFile (folder, nullptr);
    dialogs->chooseKitToSave (folder.getChildFile ("Kit.ondrelkit"), nullptr);
    dialogs->chooseKitToLoad ("Load sample pad kit", folder, nullptr);

    using Mode = PadDialogs::FileRequest::Mode;
    struct Row { const char* title; juce::File initial; const char* patterns; Mode mode; };
    const Row rows[] = { { "Load sample", folder, "*.wav;*.aif;*.aiff;*.flac;*.mp3", Mode::openFile },
                         { "Save sample pad kit", folder.getChildFile ("Kit.ondrelkit"), "*.ondrelkit", Mode::saveFile },
                         { "Load sample pad kit", folder, "*.ondrelkit", Mode::openFile } };
    // A wrong count stops the test here, so the loop below can't index past the end.
    ASSERT_EQ (fixed.asked().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& asked = fixed.asked()[i].file;
        EXPECT_EQ (asked.title, rows[i].title);
        EXPECT_EQ (asked.initial, rows[i].initial);
        EXPECT_EQ (asked.patterns, rows[i].patterns);
        EXPECT_EQ (asked.mode, rows[i].mode);
    }
}

TEST (PadDialogs, BoxesAndTextDialogsAnswerWithTheirButtons)
{
    test::FixedPadDialogs fixed;
    auto dialogs = PadDialogs::create (nullptr);

    PadDialogs::Box question;
    question.icon = PadDialogs::Icon::question;
    question.title = "Save kit";
    question.buttons = { "Kit and samples", "Kit only", "Cancel" };
    int pressed = -1;
    fixed.buttons().push_back (1);
    dialogs->showBox (question, [&] (int b) { pressed = b; });
    EXPECT_EQ (pressed, 1);
    dialogs->showBox (question, [&] (int b) { pressed = b; });
    EXPECT_EQ (pressed, 2);   // closed: the last button

    dialogs->showMessage (PadDialogs::Icon::warning, "Load kit", "Kit.ondrelkit is not a sample pad kit.");
    EXPECT_EQ (fixed.last().box.buttons, juce::StringArray ("OK"));
    EXPECT_EQ (fixed.last().box.icon, PadDialogs::Icon::warning);

    PadDialogs::TextRequest rename;
    rename.title = "Rename sample";
    rename.text = "kick";
    // The reply differs from the proposed "kick", so the checks show that the callback carries the
    // answer and not the request's own text.
    fixed.texts().push_back ({ true, "snare" });
    bool confirmed = false;
    juce::String text;
    dialogs->askText (rename, [&] (bool c, const juce::String& t) { confirmed = c; text = t; });
    EXPECT_TRUE (confirmed);
    EXPECT_EQ (text, "snare");

    showRecordingDiskAlert ("Free some space.");   // the recorder's boxes come from the factory too
    EXPECT_EQ (fixed.last().box.title, "Recording disk");
    EXPECT_EQ (fixed.last().box.message, "Free some space.");
}

} // namespace
