/*
 * Tests the new scene wizard through its own controls: which fields each start card shows, what
 * goes into the request, what the preview says, and how it is laid out and painted. The fixture
 * builds a wizard from a prepared info and collects the requests it hands over. Requests are
 * posted through the message queue, so the loop must run before one arrives, while buildRequest
 * and previewRows read the current controls directly. Most checks therefore set a control and
 * compare those two.
 */
#include "project/NewSceneWizard.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using SceneWizard = NewSceneWizard::Wizard;

// Three scenes make the default name "Scene 4", and the current scene, index 1, is Talk. The port
// counts can be changed by a test; three inputs leave one port without a partner on purpose.
NewSceneInfo makeInfo (int inputs = 3, int outputs = 10)
{
    NewSceneInfo info;
    info.sceneNames = { "Scene 1", "Talk", "Music" };
    info.defaultName = defaultNewSceneName (info.sceneNames);
    info.currentScene = 1;
    info.availableDevices = { "Dummy" };
    info.currentHardware = "Dummy";
    fillNewScenePorts (info, inputs, outputs);
    // Set after fillNewScenePorts, which provides the blank entries; index 1 is the second input.
    info.inputNames.set (1, "Mic");
    info.sampleRates = { "44100 Hz", "48000 Hz" };
    info.bufferSizes = { "128", "256" };
    info.currentSampleRate = "48000 Hz";
    info.currentBufferSize = "256";
    info.builtInStarts = { "Streaming (fresh mixer)" };
    info.masterOutputName = "Out 1-2";
    return info;
}

/** A wizard whose posted requests are collected. */
struct WizardFixture : ::testing::Test
{
    std::vector<NewSceneRequest> requests;
    std::unique_ptr<SceneWizard> wizard;

    // Takes the info by value and moves it into the wizard, so later changes to a test's own copy
    // do not reach the wizard. Tests that need such a change go through wizard->info.
    void open (NewSceneInfo info = makeInfo())
    {
        wizard = std::make_unique<SceneWizard> (std::move (info), [this] (const NewSceneRequest& r) { requests.push_back (r); });
    }

    // Works once per test, because it expects that no request has arrived before the loop runs. If
    // none comes within the time limit it returns an initial request, so the caller's checks fail
    // instead of reading an empty list.
    NewSceneRequest create()
    {
        wizard->createScene();
        EXPECT_TRUE (requests.empty()) << "the request is posted, not handed over inside Create";
        test::runMessageLoopUntil ([this] { return ! requests.empty(); }, 2000);
        EXPECT_EQ (requests.size(), 1u);
        return requests.empty() ? NewSceneRequest() : requests.back();
    }

    // Finds a preview row by its label. The marker returned for a missing row cannot be mistaken
    // for an empty value.
    juce::String previewValue (const juce::String& label)
    {
        for (const auto& [l, v] : wizard->previewRows())
            if (l == label)
                return v;
        return "<none>";
    }
};

TEST_F (WizardFixture, CreateAtOnceGivesAnEmptySceneRequestWithOneNamePerPort)
{
    open();
    const auto r = create();
    EXPECT_EQ (r.startKind, 0);
    EXPECT_EQ (r.sourceScene, -1);
    EXPECT_EQ (r.builtInStart, -1);
    EXPECT_EQ (r.sceneName, "Scene 4");
    EXPECT_DOUBLE_EQ (r.tempo, 120.0);
    EXPECT_TRUE (r.keepPads);
    EXPECT_TRUE (r.switchTo);
    EXPECT_FALSE (r.atEnd);
    EXPECT_EQ (r.masterOutput, 0);
    // Empty texts stand for keeping the current hardware, rate and buffer size, although the info
    // names all three.
    EXPECT_TRUE (r.hardware.isEmpty() && r.sampleRate.isEmpty() && r.bufferSize.isEmpty());
    // There is one entry per port, blanks included, so position alone says which port a name
    // belongs to. Ten outputs give five pairs and three inputs one.
    EXPECT_EQ (r.inputNames, juce::StringArray ({ "", "Mic", "" }));
    EXPECT_EQ (r.outputNames.size(), 10);
    EXPECT_EQ (r.inputPairNames.size(), 1);
    EXPECT_EQ (r.outputPairNames.size(), 5);
}

TEST_F (WizardFixture, ChoicesGoIntoTheRequest)
{
    open();
    EXPECT_EQ (wizard->hardwareBox.getItemText (0), "Same as current  (Dummy)");
    EXPECT_EQ (wizard->rateBox.getItemText (0), "Current  (48000 Hz)");
    EXPECT_EQ (wizard->masterBox.getItemText (0), "Default  (Out 1-2)");

    // Id 1 is the entry for keeping the current setting, so list entries start at 2: rate id 2 is
    // the first rate, 44100 Hz, and buffer id 3 the second size, 256.
    wizard->hardwareBox.setSelectedId (2);
    wizard->rateBox.setSelectedId (2);
    wizard->bufferBox.setSelectedId (3);
    // The master box uses the output destination ids instead of counting up: 12 is the third pair.
    wizard->masterBox.setSelectedId (12); // Out 5-6
    wizard->positionBox.setSelectedId (2);
    wizard->keepPadsSwitch.setToggleState (false, juce::dontSendNotification);
    wizard->switchToSwitch.setToggleState (false, juce::dontSendNotification);
    wizard->ioRows->pairOutputs[0]->setText ("Stream");
    auto r = create();
    EXPECT_EQ (r.hardware, "Dummy");
    EXPECT_EQ (r.sampleRate, "44100 Hz");
    EXPECT_EQ (r.bufferSize, "256");
    EXPECT_EQ (r.masterOutput, 12);
    EXPECT_TRUE (r.atEnd);
    EXPECT_FALSE (r.keepPads);
    EXPECT_FALSE (r.switchTo);
    EXPECT_EQ (r.outputPairNames[0], "Stream");

    wizard->masterBox.setSelectedId (4005); // Out 9-10
    EXPECT_EQ (wizard->masterBox.getText(), "Out 9-10");
    EXPECT_EQ (wizard->buildRequest().masterOutput, 4005);
    // The high ids begin with the fifth pair. Pair 1 is listed as 10, so 4001 must not exist.
    EXPECT_EQ (wizard->masterBox.indexOfItemId (4001), -1);
}

TEST_F (WizardFixture, TempoIsReadClampedAndPreviewedUnclamped)
{
    open();
    struct Case { const char* text; double request; const char* preview; };
    // Text that is no number reads as 0, which the request lifts to 30. The preview shows the
    // number as typed, so 500 stays 500.0 there while the request gets 300.
    for (const auto& c : { Case { "abc", 30.0, "0.0 BPM" }, Case { "500", 300.0, "500.0 BPM" },
                           Case { "", 30.0, "0.0 BPM" }, Case { "95.5", 95.5, "95.5 BPM" } })
    {
        wizard->tempoEditor.setText (c.text);
        EXPECT_DOUBLE_EQ (wizard->buildRequest().tempo, c.request) << c.text;
        EXPECT_EQ (previewValue ("Tempo"), c.preview) << c.text;
    }
}

TEST_F (WizardFixture, DuplicateCardTakesOnlyItsOwnFields)
{
    open();
    // These fields belong to the empty card. They are filled before the card changes, so the
    // request below would show if any of them leaked into a duplicate.
    wizard->tempoEditor.setText ("90");
    wizard->masterBox.setSelectedId (10);
    wizard->hardwareBox.setSelectedId (2);
    wizard->keepPadsSwitch.setToggleState (false, juce::dontSendNotification);
    wizard->ioRows->monoInputs[0]->setText ("Guitar");
    wizard->cards.activateCard (1);
    wizard->nameEditor.setText ("  Copy  ");
    wizard->positionBox.setSelectedId (2);

    EXPECT_FALSE (wizard->hardwareBox.isVisible());
    EXPECT_FALSE (wizard->tempoEditor.isVisible());
    EXPECT_TRUE (wizard->sourceBox.isVisible());
    // The source is shown but locked to the current scene, since this card always copies that one
    // here.
    EXPECT_FALSE (wizard->sourceBox.isEnabled());
    EXPECT_EQ (wizard->sourceBox.getText(), "Talk");

    const auto r = create();
    const NewSceneRequest initial;
    EXPECT_EQ (r.startKind, 1);
    EXPECT_EQ (r.sourceScene, 1);
    EXPECT_EQ (r.sceneName, "Copy");
    EXPECT_TRUE (r.atEnd);
    EXPECT_EQ (r.masterOutput, initial.masterOutput);
    EXPECT_DOUBLE_EQ (r.tempo, initial.tempo);
    // The switch was turned off on the other card, yet the duplicate's request keeps the initial
    // value.
    EXPECT_TRUE (r.keepPads);
    EXPECT_TRUE (r.hardware.isEmpty());
    EXPECT_TRUE (r.inputNames.isEmpty() && r.outputNames.isEmpty());

    const auto rows = wizard->previewRows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].second, "Identical copy of \"Talk\"");
    EXPECT_EQ (rows[1], std::make_pair (juce::String ("Position"), juce::String ("At the end of the list")));

    // Values typed before come back with another card.
    wizard->cards.activateCard (0);
    // Changing cards hides fields without clearing them.
    EXPECT_EQ (wizard->tempoEditor.getText(), "90");
    EXPECT_FALSE (wizard->sourceBox.isVisible());
}

TEST_F (WizardFixture, SourceIdsAndTemplateDeletion)
{
    auto info = makeInfo();
    juce::StringArray deleted;
    info.templateNames = { "Podcast", "Gaming" };
    info.deleteTemplate = [&deleted] (const juce::String& name) { deleted.add (name); };
    open (info);

    EXPECT_FALSE (wizard->sourceBox.isVisible()) << "the empty card shows no source";
    wizard->cards.activateCard (1);
    // Scene ids are the index plus one, so id 3 is the scene at index 2.
    EXPECT_EQ (wizard->sourceBox.indexOfItemId (3), 2);

    wizard->cards.activateCard (2);
    // On this card ids from 1 are built-in starts and ids from 101 are templates. Id 102 is
    // therefore Gaming, at index 2 after the built-in start and Podcast.
    EXPECT_EQ (wizard->sourceBox.getSelectedId(), 1);
    EXPECT_EQ (wizard->sourceBox.getItemText (0), "Streaming (fresh mixer)");
    EXPECT_EQ (wizard->sourceBox.indexOfItemId (102), 2);
    EXPECT_FALSE (wizard->deleteTemplateButton.isVisible());
    EXPECT_EQ (wizard->buildRequest().builtInStart, 0);

    // Sent synchronously, so the delete button has already been updated when the next line looks
    // at it. It is shown for a template but not for a built-in start.
    wizard->sourceBox.setSelectedId (102, juce::sendNotificationSync);
    EXPECT_TRUE (wizard->deleteTemplateButton.isVisible());
    EXPECT_EQ (wizard->buildRequest().templateName, "Gaming");
    EXPECT_EQ (wizard->buildRequest().builtInStart, -1);
    // The first preview row is labelled with the scene's name, so its label is read from the row
    // instead of being written out.
    EXPECT_EQ (previewValue (wizard->previewRows()[0].first), "Template \"Gaming\"");

    wizard->deleteTemplateButton.triggerClick();
    // triggerClick only posts the click, so the loop has to run before the deletion happens.
    test::runMessageLoopFor (10);
    EXPECT_EQ (deleted, juce::StringArray ({ "Gaming" }));
    EXPECT_EQ (wizard->info.templateNames, juce::StringArray ({ "Podcast" }));
    // Deleting the chosen template moves the selection back to the first entry, and with it the
    // delete button disappears again.
    EXPECT_EQ (wizard->sourceBox.getSelectedId(), 1);
    EXPECT_FALSE (wizard->deleteTemplateButton.isVisible());
    EXPECT_EQ (wizard->sourceBox.indexOfItemId (102), -1);

    // Without a callback the wizard's list still loses the entry.
    wizard->info.deleteTemplate = nullptr;
    wizard->sourceBox.setSelectedId (101, juce::sendNotificationSync);
    wizard->deleteSelectedTemplate();
    EXPECT_TRUE (wizard->info.templateNames.isEmpty());
    EXPECT_EQ (wizard->sourceBox.getNumItems(), 1) << "no separator without a template";
}

TEST_F (WizardFixture, NoBuiltInStartsLeaveTheTemplateCardWithoutASource)
{
    auto info = makeInfo();
    info.builtInStarts.clear();
    open (info);
    // With no built-in start and no template there is nothing to select. The request still carries
    // kind 2, with neither source set, which the creation answers with its default channels.
    wizard->cards.activateCard (2);
    const auto r = wizard->buildRequest();
    EXPECT_EQ (r.startKind, 2);
    EXPECT_EQ (r.builtInStart, -1);
    EXPECT_TRUE (r.templateName.isEmpty());
}

TEST_F (WizardFixture, NameWarningAndBlankNames)
{
    open();
    struct Case { const char* typed; bool warns; const char* requested; };
    // Names are trimmed before they are compared, and case counts: " Scene 1 " matches an existing
    // scene while "scene 1" does not. A match only warns, as the request still carries the name. A
    // blank name becomes the default and does not warn.
    for (const auto& c : { Case { "scene 1", false, "scene 1" }, Case { " Scene 1 ", true, "Scene 1" },
                           Case { "   ", false, "Scene 4" } })
    {
        wizard->nameEditor.setText (c.typed);
        EXPECT_EQ (wizard->nameExists(), c.warns) << c.typed;
        EXPECT_EQ (wizard->buildRequest().sceneName, c.requested) << c.typed;
        EXPECT_EQ (wizard->previewRows()[0].first, c.requested) << c.typed;
    }
}

TEST_F (WizardFixture, PreviewCountsRenamedRowsAndShowsTheHardware)
{
    open (makeInfo (3, 4));
    // Clears the one name that comes from the info, so the count starts at zero.
    wizard->ioRows->monoInputs[1]->setText ({}); // the info's "Mic"
    EXPECT_EQ (previewValue ("I/O names"), "default names (In 1, In 1-2, Out 1, Out 1-2, ...)");
    // Typing the default label counts as renaming, because any text that is not blank does. With
    // the pair name below that makes two.
    wizard->ioRows->monoInputs[0]->setText ("In 1");
    wizard->ioRows->pairOutputs[1]->setText ("Phones");
    EXPECT_EQ (previewValue ("I/O names"), "2 renamed here, the rest default (In 1, In 1-2, Out 1, ...)");
    EXPECT_EQ (previewValue ("Hardware"), "Dummy,  48000 Hz,  buffer 256");
    wizard->rateBox.setSelectedId (2);
    EXPECT_EQ (previewValue ("Hardware"), "Dummy,  44100 Hz,  buffer 256");
    EXPECT_EQ (wizard->previewRows()[0].second, "Empty scene (Master only)");
}

TEST_F (WizardFixture, StereoShowsThePairRowsAndBothSetsAreRequested)
{
    open (makeInfo (3, 4));
    auto& rows = *wizard->ioRows;
    // A row takes 30 pixels and 6 are added at the end; the longer column decides. Four outputs
    // give 4 * 30 + 6 = 126, and in stereo two output pairs give 2 * 30 + 6 = 66.
    EXPECT_EQ (rows.getHeight(), 126);
    EXPECT_TRUE (rows.monoOutputs[3]->isVisible());
    EXPECT_FALSE (rows.pairInputs[0]->isVisible());

    wizard->stereoButton.triggerClick();
    test::runMessageLoopFor (10);
    EXPECT_TRUE (rows.stereo);
    EXPECT_FALSE (rows.monoInputs[0]->isVisible());
    EXPECT_TRUE (rows.pairOutputs[1]->isVisible());
    EXPECT_EQ (rows.getHeight(), 66);
    const auto r = wizard->buildRequest();
    // The stereo switch only chooses which rows are shown. Names in the hidden rows are requested
    // as well.
    EXPECT_EQ (r.inputNames.size(), 3);
    EXPECT_EQ (r.outputPairNames.size(), 2);
}

TEST_F (WizardFixture, KeysCreateOrCancel)
{
    open();
    wizard->tempoEditor.onEscapeKey();
    wizard->ioRows->monoInputs[0]->onEscapeKey();
    // A request would arrive through the loop, so the loop has to run before an empty list proves
    // that Escape created nothing.
    test::runMessageLoopFor (20);
    EXPECT_TRUE (requests.empty());

    wizard->ioRows->monoOutputs[2]->onReturnKey();
    test::runMessageLoopUntil ([this] { return ! requests.empty(); }, 2000);
    EXPECT_EQ (requests.size(), 1u);

    // Return with a modifier is not taken, so it stays available to others; the count of two below
    // confirms that only the plain Return added a request.
    EXPECT_FALSE (wizard->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (wizard->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    test::runMessageLoopUntil ([this] { return requests.size() == 2; }, 2000);
    EXPECT_EQ (requests.size(), 2u);
}

TEST_F (WizardFixture, LayoutAt820By800)
{
    open();
    using R = juce::Rectangle<int>;
    EXPECT_EQ (wizard->nameEditor.getBounds(), R (220, 94, 576, 30));
    EXPECT_EQ (wizard->hardwareBox.getBounds(), R (220, 212, 576, 28));
    // The three boxes share the width of 576 with gaps of 12: 3 * 184 + 2 * 12. The last one ends
    // at 796, the same right edge as the name field and the create button.
    EXPECT_EQ (wizard->rateBox.getBounds(), R (220, 262, 184, 26));
    EXPECT_EQ (wizard->bufferBox.getBounds(), R (416, 262, 184, 26));
    EXPECT_EQ (wizard->masterBox.getBounds(), R (612, 262, 184, 26));
    EXPECT_EQ (wizard->ioViewport.getBounds(), R (220, 346, 576, 124));
    EXPECT_EQ (wizard->positionBox.getBounds(), R (220, 510, 260, 28));
    EXPECT_EQ (wizard->previewArea, R (220, 594, 576, 104));
    EXPECT_EQ (wizard->createButton.getBounds(), R (700, 748, 96, 34));
    EXPECT_EQ (wizard->cancelButton.getBounds(), R (606, 748, 86, 34));
    EXPECT_EQ (wizard->ioRows->getWidth(), 568);
    // The second row starts at 30 and is 26 high, which leaves a gap of 4 to the next.
    EXPECT_EQ (wizard->ioRows->monoOutputs[1]->getBounds(), R (290, 30, 278, 26));

    auto& cards = wizard->cards;
    EXPECT_EQ (cards.getBounds(), R (10, 44, 176, 186));
    for (int i = 0; i < 3; ++i)
    {
        // Cards are 58 high and repeat every 62, so three of them with their gaps fill the 186 of
        // the column. Each proxy must cover its card exactly.
        EXPECT_EQ (cards.cardBounds (i), R (0, 62 * i, 176, 58));
        EXPECT_EQ (cards.proxy (i).getBounds(), cards.cardBounds (i));
    }
    // 58 to 61 is the gap below the first card and 182 the first pixel below the third. A point in
    // a gap belongs to no card.
    for (int y : { 58, 59, 60, 61, 182, 200 })
        EXPECT_EQ (cards.cardAt ({ 10, y }), -1) << y;
    EXPECT_EQ (cards.cardAt ({ 0, 62 }), 1);
    EXPECT_EQ (cards.cardAt ({ 175, 181 }), 2);
    // The right edge is exclusive: x 175 still hits a card and 176 does not.
    EXPECT_EQ (cards.cardAt ({ 176, 10 }), -1);
}

TEST_F (WizardFixture, CardProxiesSelectLikeAClick)
{
    open();
    int chosen = -1;
    auto& cards = wizard->cards;
    auto old = cards.onSelect;
    // The wizard's own handler is kept and called from the new one, otherwise the card would
    // change without the wizard updating its fields.
    cards.onSelect = [&] (int c) { chosen = c; old (c); };

    auto& proxy = cards.proxy (2);
    EXPECT_EQ (proxy.getTitle(), "Template, Ready-made setup");
    EXPECT_EQ (cards.getTitle(), "Start the new scene from");
    EXPECT_TRUE (proxy.getWantsKeyboardFocus());
    EXPECT_FALSE (proxy.getActions().isOn());
    proxy.getActions().onPress();
    EXPECT_EQ (chosen, 2);
    EXPECT_TRUE (proxy.getActions().isOn());
    // The source can be chosen on the template card, unlike on the duplicate card, so an enabled
    // box shows that the press reached the wizard.
    EXPECT_TRUE (wizard->sourceBox.isEnabled());

    cards.setHovered (0);
    EXPECT_EQ (cards.hovered, 0);
}

TEST_F (WizardFixture, PaintsEveryCardIntoAnImage)
{
    auto info = makeInfo();
    info.templateNames = { "Podcast" };
    open (info);
    // The name of an existing scene makes the name warning part of what is painted.
    wizard->nameEditor.setText ("Scene 1");
    for (int card = 0; card < 3; ++card)
    {
        wizard->cards.activateCard (card);
        const auto image = wizard->createComponentSnapshot (wizard->getLocalBounds());
        // The points are chosen clear of controls: below the cards on the left, below the buttons
        // at the bottom, and at y 690 near the lower end of the preview box, which spans 594 to
        // 698.
        EXPECT_EQ (image.getPixelAt (100, 700), juce::Colour (0xff2a2a2e)) << card;
        EXPECT_EQ (image.getPixelAt (195, 700), juce::Colour (0xff151517)) << card;
        EXPECT_EQ (image.getPixelAt (210, 790), juce::Colour (0xff38383c)) << card;
        EXPECT_EQ (image.getPixelAt (400, 690), juce::Colour (0xff333338)) << "preview box, card " << card;
    }
    // The duplicate card's panel stands where the hardware boxes were.
    wizard->cards.activateCard (1);
    const auto image = wizard->createComponentSnapshot (wizard->getLocalBounds());
    // On the empty card this point lies between the hardware boxes, which end at 288, and the port
    // names, which start at 346.
    EXPECT_EQ (image.getPixelAt (230, 320), juce::Colour (0xff333338));
}

} // namespace
