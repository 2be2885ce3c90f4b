/*
 * Tests the recording set-up content by building it over a host whose callbacks read and write
 * plain fields of the fixture. Values travel from the fields to the controls through refresh(),
 * and from the controls back to the fields through the host's setters. The setters also count
 * their calls, which lets a test prove that showing a value did not store it. Clicks made with
 * triggerClick() are delivered asynchronously, so the message loop has to run before their effect
 * is checked.
 */
#include "pads/views/RecordingSetupWindow.h"

#include "MessageLoop.h"
#include "TempHome.h"

#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** The set-up content over settings of the test's own. */
class RecordingSetupContentTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The lambdas look the fields up when called, so a test can change a field after the
        // content is built and see it at the next refresh. The host is filled first, so that its
        // callbacks are in place when the content is constructed.
        host.sources = [this] { return sources; };
        host.source = [this] { return source; };
        host.setSource = [this] (int code) { source = code; ++sourceCalls; };
        host.isAiff = [this] { return aiff; };
        host.setAiff = [this] (bool a) { aiff = a; ++aiffCalls; };
        host.maxMinuteChoices = { 0, 30, 60, 120, 240 };
        host.maxMinutes = [this] { return minutes; };
        host.setMaxMinutes = [this] (int m) { minutes = m; ++minuteCalls; };
        host.folder = [this] { return folder; };
        host.chooseFolder = [this] { ++chooses; };
        host.retroRecord = [this] { return retro; };
        host.setRetroRecord = [this] (bool on) { retro = on; ++retroCalls; };
        content = std::make_unique<RecordingSetupWindow::Content> (host);
    }

    RecordingSetupHost host;
    std::unique_ptr<RecordingSetupWindow::Content> content;
    // The codes are not positions: the third source has code 5001 but is selected in the box by
    // item id 3.
    std::vector<RecordSource> sources { { 0, "Master", true }, { 1, "Mic", true }, { 5001, "Bus 1", true } };
    int source = 0, minutes = 0, sourceCalls = 0, aiffCalls = 0, minuteCalls = 0, retroCalls = 0, chooses = 0;
    bool aiff = false, retro = false;
    juce::File folder = tempHome.home().getChildFile ("Recordings");
};

//==============================================================================
TEST_F (RecordingSetupContentTest, TheThreeSectionsAreLaidOutAt640By408)
{
    auto& c = *content;
    EXPECT_EQ (c.getWidth(), 640);
    EXPECT_EQ (c.getHeight(), 408);
    // The sections span 640 - 2 x 16 = 608 and are 12 apart: 16 + 168 + 12 = 196, then 196 + 66 +
    // 12 = 274.
    EXPECT_EQ (c.sections[0], juce::Rectangle<int> (16, 16, 608, 168));
    EXPECT_EQ (c.sections[1], juce::Rectangle<int> (16, 196, 608, 66));
    EXPECT_EQ (c.sections[2], juce::Rectangle<int> (16, 274, 608, 66));

    // The controls share a column from x 220 to 610, 14 inside the section's right edge at 624.
    // Rows that are split still fill it: 195 + 195 = 390 for the formats, 282 + 8 + 100 = 390 for
    // the folder.
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &c.sourceCaption, { 30, 40, 190, 34 } }, { &c.sourceBox, { 220, 42, 390, 30 } },
        { &c.wavButton, { 220, 76, 195, 30 } },    { &c.aiffButton, { 415, 76, 195, 30 } },
        { &c.timeBox, { 220, 110, 390, 30 } },     { &c.folderLabel, { 220, 144, 282, 30 } },
        { &c.chooseButton, { 510, 144, 100, 30 } }, { &c.retroToggle, { 220, 222, 70, 30 } },
        { &c.retroHint, { 302, 220, 308, 34 } },    { &c.outputCaption, { 30, 298, 190, 34 } },
        { &c.outputsButton, { 220, 300, 390, 30 } }, { &c.showFolderButton, { 434, 352, 190, 30 } },
    };
    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getTitle();

    EXPECT_EQ (c.retroCaption.getText(), "Keep the last 5 minutes");
    EXPECT_EQ (c.chooseButton.getButtonText(), "Choose...");
    EXPECT_EQ (c.wavButton.getRadioGroupId(), 4711);
    EXPECT_EQ (c.aiffButton.getTitle(), "Recording format AIFF 24 bit");
    EXPECT_EQ (c.retroToggle.getTitle(), "Retrospective Record, keeps the last 5 minutes");
    EXPECT_EQ (c.folderLabel.getText(), folder.getFullPathName());

    juce::Image image (juce::Image::ARGB, 640, 408, true);
    {
        // The inner block ends the Graphics before any pixel is read. Calling paint() directly
        // leaves the child components out, so the pixels show only what the content itself draws.
        juce::Graphics g (image);
        c.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff38383c));
    EXPECT_EQ (image.getPixelAt (16, 100), juce::Colour (0xff151517));   // the outline
    EXPECT_EQ (image.getPixelAt (22, 100), juce::Colour (0xff333338));   // inside the section
    EXPECT_EQ (image.getPixelAt (22, 190), juce::Colour (0xff38383c));   // between sections
}

TEST_F (RecordingSetupContentTest, TimeChoicesHaveTheirTextsAndAValueOffTheListShowsTheFirst)
{
    auto& c = *content;
    ASSERT_EQ (c.timeBox.getNumItems(), 5);
    const char* texts[] = { "No limit (until the disk is down to 20 GB free)", "30 minutes", "1 hour", "2 hours", "4 hours" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (c.timeBox.getItemText (i), texts[i]);
    EXPECT_EQ (RecordingSetupWindow::Content::maxTimeText (45), "45 minutes");
    EXPECT_EQ (RecordingSetupWindow::Content::maxTimeText (180), "3 hours");

    // 45 is not among the choices, so the box falls back to its first item without storing that
    // item's 0.
    minutes = 45;
    c.refresh();
    EXPECT_EQ (c.timeBox.getText(), "No limit (until the disk is down to 20 GB free)");
    EXPECT_EQ (minutes, 45);   // the setting is kept until a choice is made
    EXPECT_EQ (minuteCalls, 0);

    // The synchronous notification runs the box's handler before returning, so no message loop is
    // needed. Id 3 is the third choice, 60.
    c.timeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (minutes, 60);
}

TEST_F (RecordingSetupContentTest, ADeletedSourceShowsMasterAndTheListIsRebuiltOnlyWhenTheCodesChange)
{
    auto& c = *content;
    source = 404;
    c.refresh();
    EXPECT_EQ (c.sourceBox.getText(), "Master");
    EXPECT_EQ (source, 404);
    EXPECT_EQ (sourceCalls, 0);

    c.sourceBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (source, 5001);

    sources[1].name = "Voice";   // renamed: shown after the next change of the codes
    c.refresh();
    EXPECT_EQ (c.sourceBox.getItemText (1), "Mic");
    // A new code makes the list differ, and the rebuild also picks up the earlier rename. The
    // selection survives because it is found again from the stored code 5001.
    sources.push_back ({ 5002, "Bus 2", true });
    c.refresh();
    EXPECT_EQ (c.sourceBox.getItemText (1), "Voice");
    EXPECT_EQ (c.sourceBox.getNumItems(), 4);
    EXPECT_EQ (c.sourceBox.getText(), "Bus 1");
}

TEST_F (RecordingSetupContentTest, FormatAndRetrospectiveRecordFollowTheSettingsBothWays)
{
    auto& c = *content;
    EXPECT_TRUE (c.wavButton.getToggleState());
    EXPECT_EQ (c.retroToggle.getButtonText(), "Off");

    aiff = true;
    retro = true;
    c.timerCallback();   // not showing: no refresh
    EXPECT_TRUE (c.wavButton.getToggleState());
    c.refresh();
    EXPECT_TRUE (c.aiffButton.getToggleState());
    EXPECT_FALSE (c.wavButton.getToggleState());
    EXPECT_EQ (c.retroToggle.getButtonText(), "On");
    EXPECT_TRUE (c.retroToggle.getToggleState());
    // Both counters only go up, so a sum of zero means neither setter was called.
    EXPECT_EQ (aiffCalls + retroCalls, 0);   // a refresh writes nothing back

    c.wavButton.triggerClick();
    c.retroToggle.triggerClick();
    test::runMessageLoopFor (20);
    EXPECT_FALSE (aiff);
    EXPECT_FALSE (retro);
    EXPECT_EQ (c.retroToggle.getButtonText(), "Off");

    c.chooseButton.triggerClick();
    test::runMessageLoopFor (20);
    EXPECT_EQ (chooses, 1);
}

TEST_F (RecordingSetupContentTest, ShowRecordingFolderHandsThePathAsOneArgumentAndRunsNothingOfIt)
{
    // The folder name is a shell command substitution. If the path ever went through a shell, a
    // file named x would appear, which the last two checks look for in the temporary home and the
    // working directory.
    folder = tempHome.home().getChildFile ("$(touch x)");
    juce::StringArray launched;
    const auto previous = setShellLauncher ([&] (const juce::StringArray& args) { launched = args; return true; });
    content->showFolderButton.triggerClick();
    test::runMessageLoopFor (20);
    // The launcher holds a reference to the local list, so the previous one is put back before the
    // ASSERT below, which leaves the test at once when it fails.
    setShellLauncher (previous);

    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[0], "xdg-open");
    EXPECT_EQ (launched[1], folder.getFullPathName());
    EXPECT_TRUE (folder.isDirectory());   // made when missing
    EXPECT_FALSE (tempHome.home().getChildFile ("x").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());
}

} // namespace
