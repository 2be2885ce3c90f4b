/*
 * Checks the channel wizard without showing a window: how port ids are stepped, how counts and
 * choices become requests, and how the preview, layout and card list follow them. The fixture
 * builds a wizard from made-up mixer facts and records its callback and its announcements, and the
 * tests work the wizard's own controls. Text changes and triggered clicks arrive through the
 * message loop, so a test runs it before looking at their results. Values set without a
 * notification are there to show that the wizard reads its controls directly.
 */
#include "project/NewTrackWizard.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"
#include "ui/DrawnText.h"
#include "ui/OndrelLookAndFeel.h"
#include "GlyphCoverage.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace ondrel;
using TrackWizard = NewTrackWizard::Wizard;

//==============================================================================
TEST (TrackRequestOffsets, StepThroughPortsAndFallBackToNone)
{
    // Input ids do not run on evenly: ports 1 to 8 are ids 1 to 8, port 9 onwards is 1000 + port,
    // pairs 1 to 4 are ids 9 to 12, and pair 5 onwards is 2000 + pair. Port 7 stepped by 3 is port
    // 10, so 1010 on 16 ports but 17 on 8. Id 9 stepped by 4 is pair 5, which needs ports 9 and
    // 10, so 8 ports give 17 again.
    struct Case { bool input; int id, n; bool ascending; int ports; int expected; };
    // Outputs step within their own run. The groups are ids 2 to 5 and then 14 to 25, so 5 + 1
    // gives 14 and 25 + 1 leaves the run and gives 26. Single ports are 6 to 9 and then 3005
    // onwards, so 6 + 4 is port 5, or 3005, and 6 + 8 is past the eighth port. Id 1 stays 1
    // whatever the step.
    const Case cases[] = {
        { true,  1,  3, true,  16, 4 },
        { true,  7,  3, true,  16, 1010 },
        { true,  7,  3, true,  8,  17 },
        { true,  9,  3, true,  16, 12 },
        { true,  9,  4, true,  16, 2005 },
        { true,  9,  4, true,  8,  17 },
        { true,  7,  3, false, 16, 7 },
        { true,  7,  0, true,  16, 7 },
        { false, 5,  1, true,  8,  14 },
        { false, 25, 1, true,  8,  26 },
        { false, 1,  5, true,  8,  1 },
        { false, 6,  4, true,  8,  3005 },
        { false, 6,  8, true,  8,  26 },
        { false, 10, 3, true,  8,  13 },
        { false, 10, 4, true,  8,  26 },
        { false, 5,  1, false, 8,  5 },
        { false, 5,  0, true,  8,  5 },
    };

    for (const auto& c : cases)
    {
        const int got = c.input ? offsetInputId (c.id, c.n, c.ascending, c.ports)
                                : offsetOutputId (c.id, c.n, c.ascending, c.ports);
        EXPECT_EQ (got, c.expected) << (c.input ? "input " : "output ") << c.id << " + " << c.n;
    }
}

//==============================================================================
class NewTrackWizardTest : public ::testing::Test
{
protected:
    NewTrackWizardTest()
    {
        // The query and the sink are shared by the whole process, so the destructor has to put
        // both back or later tests would inherit them.
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool) { announced.add (text); });
    }

    ~NewTrackWizardTest() override
    {
        // The sink points at this fixture and must be cleared before the fixture is gone.
        setAnnouncementSink ({});
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    // The callback writes into the fixture, so a wizard must not outlive it; each test keeps its
    // wizard as a local, which ends first.
    std::unique_ptr<TrackWizard> makeWizard (int inputs = 16, int outputs = 8, std::function<int (int)> next = {})
    {
        NewTrackWizard::MixerFacts facts;
        facts.hardwareInputs = inputs;
        facts.hardwareOutputs = outputs;
        facts.nextChannelNumber = std::move (next);
        return std::make_unique<TrackWizard> (std::move (facts), [this] (const std::vector<NewTrackRequest>& r)
        {
            ++calls;
            received = r;
        });
    }

    /** Types into the count editor; its change notice arrives through the message loop. */
    static void typeCount (TrackWizard& w, const juce::String& text)
    {
        w.countEditor().setText (text, true);
        test::runMessageLoopFor (5);
    }

    static std::vector<int> itemIds (juce::ComboBox& box)
    {
        std::vector<int> ids;
        for (int i = 0; i < box.getNumItems(); ++i)
            ids.push_back (box.getItemId (i));
        return ids;
    }

    juce::StringArray announced;
    int calls = 0;
    std::vector<NewTrackRequest> received;
};

TEST_F (NewTrackWizardTest, CreateWithNoCountsPostsNothingAndSaysWhy)
{
    auto wizard = makeWizard();
    EXPECT_FALSE (wizard->createButton().isEnabled());
    EXPECT_EQ (wizard->createButton().getButtonText(), "Create");

    // The button is disabled here and could not be clicked, so the Return key is what reaches the
    // refusal and its spoken reason.
    EXPECT_TRUE (wizard->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    test::runMessageLoopFor (20);

    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (announced.contains ("Nothing to create. Set a number of channels for at least one type."));
}

TEST_F (NewTrackWizardTest, RequestsFollowCardOrderAndDropWhatATypeCannotHave)
{
    auto wizard = makeWizard();

    // Group first, with the (disabled) input controls pointing elsewhere.
    wizard->cards().activateCard (3);
    wizard->inputChoice().setSelectedId (1, juce::dontSendNotification);
    wizard->inputSwitch().setToggleState (true, juce::dontSendNotification);
    typeCount (*wizard, "1");

    wizard->cards().activateCard (0);
    typeCount (*wizard, "2");
    wizard->inputChoice().setSelectedId (9);
    // The label adds up the counts of the cards: 1 from card 3 and 2 from card 0, although just
    // one of them is being edited.
    EXPECT_EQ (wizard->createButton().getButtonText(), "Create 3");

    wizard->cards().activateCard (4);
    typeCount (*wizard, "1");
    wizard->outputChoice().setSelectedId (26);

    // The cards were filled in the order 3, 0, 4, and the requests must come out as 0, 3, 4.
    wizard->createButton().triggerClick();
    test::runMessageLoopFor (50);

    ASSERT_EQ (calls, 1);
    ASSERT_EQ (received.size(), 3u);

    EXPECT_EQ (received[0].type, 0);
    EXPECT_EQ (received[0].count, 2);
    EXPECT_EQ (received[0].inputId, 9);
    EXPECT_TRUE (received[0].inputAscending);

    // Card 3 had input 1 and a switched-on toggle in its controls; the request carries 17 and
    // false instead, because this type has no input.
    EXPECT_EQ (received[1].type, 3);
    EXPECT_EQ (received[1].inputId, 17);
    EXPECT_FALSE (received[1].inputAscending);

    // In the same way the output 26 chosen on card 4 is replaced by 1.
    EXPECT_EQ (received[2].type, 4);
    EXPECT_EQ (received[2].outputId, 1);
    EXPECT_FALSE (received[2].outputAscending);
}

TEST_F (NewTrackWizardTest, CountsAreClampedEverywhere)
{
    auto wizard = makeWizard();
    typeCount (*wizard, "999");

    // The typed text is left alone while it is being edited; the limit of 128 is applied where the
    // count is read. Of those 128 channels the preview shows 4, which leaves 124 for the text
    // below it.
    EXPECT_EQ (wizard->countEditor().getText(), "999");
    EXPECT_EQ (wizard->editorCount(), 128);
    EXPECT_EQ (wizard->createButton().getButtonText(), "Create 128");
    EXPECT_EQ (wizard->summaryText(), "128 Audio");
    EXPECT_EQ (wizard->previewMoreText(), "+ 124 more");

    // A step starts from the limited count, not from 999, so it stays at 128 and that number is
    // written back into the editor.
    wizard->moreButton().triggerClick();
    test::runMessageLoopFor (10);
    EXPECT_EQ (wizard->countEditor().getText(), "128");
    EXPECT_EQ (announced[announced.size() - 1], "128 Audio");

    EXPECT_EQ (wizard->buildTrackRequests().at (0).count, 128);

    // An empty editor counts as 0, and stepping down from 0 stays at 0.
    typeCount (*wizard, "");
    EXPECT_EQ (wizard->editorCount(), 0);
    wizard->lessButton().triggerClick();
    test::runMessageLoopFor (10);
    EXPECT_EQ (wizard->countEditor().getText(), "0");
}

TEST_F (NewTrackWizardTest, ChoiceListsOfferThePortsOfTheDevice)
{
    auto wizard = makeWizard (16, 8);

    std::vector<int> inputs { 17 };
    for (int i = 1; i <= 8; ++i) inputs.push_back (i);
    for (int i = 9; i <= 16; ++i) inputs.push_back (1000 + i);
    for (int p = 1; p <= 4; ++p) inputs.push_back (8 + p);
    for (int p = 5; p <= 8; ++p) inputs.push_back (2000 + p);
    EXPECT_EQ (itemIds (wizard->inputChoice()), inputs);

    // The order of the list differs from the order of the ids: groups 14 to 25 come before the
    // ports 6 to 9.
    std::vector<int> groups { 2, 3, 4, 5 };
    for (int id = 14; id <= 25; ++id) groups.push_back (id);
    const std::vector<int> hardware { 6, 7, 8, 9, 3005, 3006, 3007, 3008, 10, 11, 12, 13 };

    std::vector<int> audioOutputs { 1, 26 };
    audioOutputs.insert (audioOutputs.end(), groups.begin(), groups.end());
    audioOutputs.insert (audioOutputs.end(), hardware.begin(), hardware.end());
    EXPECT_EQ (itemIds (wizard->outputChoice()), audioOutputs);

    wizard->cards().activateCard (3);
    // A group is offered the ports but not the other groups, so the ids 2 to 5 and 14 to 25 are
    // missing.
    std::vector<int> groupOutputs { 1, 26 };
    groupOutputs.insert (groupOutputs.end(), hardware.begin(), hardware.end());
    EXPECT_EQ (itemIds (wizard->outputChoice()), groupOutputs);
    EXPECT_FALSE (wizard->inputChoice().isEnabled());
    EXPECT_EQ (wizard->inputNote(), "Group channels have no input.");

    wizard->cards().activateCard (4);
    EXPECT_FALSE (wizard->outputChoice().isEnabled());
    EXPECT_FALSE (wizard->outputSwitch().isEnabled());
}

TEST_F (NewTrackWizardTest, EachCardKeepsItsValuesWhileAnotherIsEdited)
{
    auto wizard = makeWizard();
    typeCount (*wizard, "3");
    wizard->inputChoice().setSelectedId (10);
    wizard->outputChoice().setSelectedId (14);
    // Both switches change without a notification, so the wizard has to read them when the card is
    // left for their states to be kept.
    wizard->inputSwitch().setToggleState (false, juce::dontSendNotification);
    wizard->outputSwitch().setToggleState (true, juce::dontSendNotification);

    wizard->cards().activateCard (3);
    EXPECT_EQ (wizard->countEditor().getText(), "0");
    EXPECT_EQ (wizard->createButton().getButtonText(), "Create 3");
    EXPECT_EQ (wizard->outputChoice().getSelectedId(), 1);

    wizard->cards().activateCard (0);
    EXPECT_EQ (wizard->countEditor().getText(), "3");
    EXPECT_EQ (wizard->inputChoice().getSelectedId(), 10);
    EXPECT_EQ (wizard->outputChoice().getSelectedId(), 14);
    EXPECT_FALSE (wizard->inputSwitch().getToggleState());
    EXPECT_TRUE (wizard->outputSwitch().getToggleState());
    EXPECT_EQ (wizard->cards().item (0).getDescription(), "3 to create");
    EXPECT_EQ (wizard->cards().item (1).getDescription(), "");
}

TEST_F (NewTrackWizardTest, PreviewFollowsTheLiveControls)
{
    // The function gives the first free number for a type: 5 for type 0, so the four rows are
    // named 5 to 8, and 2 for type 1, so its second row is 3.
    auto wizard = makeWizard (16, 8, [] (int type) { return type == 0 ? 5 : 2; });
    typeCount (*wizard, "5");
    wizard->inputChoice().setSelectedId (8);
    wizard->outputChoice().setSelectedId (24);
    wizard->outputSwitch().setToggleState (true, juce::dontSendNotification);

    EXPECT_EQ (wizard->previewRowCount(), 4);
    EXPECT_EQ (wizard->previewMoreText(), "+ 1 more");
    EXPECT_EQ (wizard->previewChannelName (0), "Audio 5");
    EXPECT_EQ (wizard->previewChannelName (3), "Audio 8");

    const auto arrow = juce::String::fromUTF8 ("  \xe2\x86\x92  ");
    // Row 0 has the chosen ids and each later row is stepped once more. The input goes from port 8
    // to 1009 and 1010; the output goes from 24 to 25, the last group, and then falls back to 26.
    EXPECT_EQ (wizard->previewRouteText (0), inputSourceName (8) + arrow + destinationDisplayName (24));
    EXPECT_EQ (wizard->previewRouteText (1), inputSourceName (1009) + arrow + destinationDisplayName (25));
    EXPECT_EQ (wizard->previewRouteText (2), inputSourceName (1010) + arrow + destinationDisplayName (26));

    // The routes' arrow is drawn in a face that has it.
    {
        OndrelLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        const auto drawn = glyphsDrawnBy (*wizard);
        EXPECT_TRUE (std::any_of (drawn.begin(), drawn.end(), [] (const DrawnGlyph& g) { return g.character == 0x2192; }));
        EXPECT_EQ (test::missingDrawnGlyphs (drawn), "");
        // The default look and feel is a local of this block, so the global pointer must be
        // cleared before the block ends.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    typeCount (*wizard, "4");
    EXPECT_EQ (wizard->previewRowCount(), 4);
    EXPECT_EQ (wizard->previewMoreText(), "");

    wizard->cards().activateCard (1);
    EXPECT_EQ (wizard->previewChannelName (1), "Inst 3");
    EXPECT_TRUE (wizard->previewRouteText (0).startsWith ("MIDI" + arrow));

    wizard->cards().activateCard (4);
    // The third row would have a number for other types; this type's name is given without one,
    // and its route is empty.
    EXPECT_EQ (wizard->previewChannelName (2), "Master");
    EXPECT_EQ (wizard->previewRouteText (0), "");
    EXPECT_EQ (wizard->summaryText(), "4 Audio");
}

TEST_F (NewTrackWizardTest, LayoutAndPainting)
{
    auto wizard = makeWizard();
    ASSERT_EQ (wizard->getBounds(), juce::Rectangle<int> (0, 0, 680, 396));

    EXPECT_EQ (wizard->cards().getBounds(), juce::Rectangle<int> (10, 44, 176, 310));
    EXPECT_EQ (wizard->inputChoice().getBounds(), juce::Rectangle<int> (220, 94, 436, 30));
    EXPECT_EQ (wizard->outputChoice().getBounds(), juce::Rectangle<int> (220, 170, 436, 30));
    EXPECT_EQ (wizard->inputSwitch().getX(), 626);
    EXPECT_EQ (wizard->outputSwitch().getBounds(), juce::Rectangle<int> (626, 148, 30, 18));
    EXPECT_EQ (wizard->previewBounds(), juce::Rectangle<int> (220, 218, 436, 100));

    const std::pair<juce::Component*, juce::Rectangle<int>> bottom[] = {
        { &wizard->createButton(), { 560, 340, 96, 34 } },
        { &wizard->cancelButton(), { 466, 340, 86, 34 } },
        { &wizard->lessButton(),   { 294, 340, 30, 34 } },
        { &wizard->countEditor(),  { 328, 340, 48, 34 } },
        { &wizard->moreButton(),   { 380, 340, 30, 34 } },
    };
    for (const auto& [component, bounds] : bottom)
        EXPECT_EQ (component->getBounds(), bounds) << component->getTitle();

    // Cards are 58 high and repeat every 62 pixels. That puts y = 60 in the gap after card 0, and
    // y = 4 * 62 + 57 = 305 on the last pixel row of card 4.
    auto& cards = wizard->cards();
    EXPECT_EQ (cards.cardAt ({ 20, 10 }), 0);
    EXPECT_EQ (cards.cardAt ({ 20, 60 }), -1);
    EXPECT_EQ (cards.cardAt ({ 20, 62 * 4 + 57 }), 4);
    EXPECT_EQ (cards.item (2).getBounds(), juce::Rectangle<int> (0, 124, 176, 58));

    juce::Image image (juce::Image::ARGB, 680, 396, true);
    {
        juce::Graphics g (image);
        wizard->paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (100, 380), juce::Colour (0xff2a2a2e));
    EXPECT_EQ (image.getPixelAt (195, 380), juce::Colour (0xff151517));
    EXPECT_EQ (image.getPixelAt (670, 20), juce::Colour (0xff38383c));
    EXPECT_EQ (image.getPixelAt (11, 44 + 30), juce::Colour (0xff70a0e0));  // accent bar of card 0
    // The same spot one card lower is plain background, which shows that the bar belongs to the
    // selected card alone.
    EXPECT_EQ (image.getPixelAt (11, 44 + 62 + 30), juce::Colour (0xff2a2a2e));
}

TEST_F (NewTrackWizardTest, ClickingACardSelectsIt)
{
    auto wizard = makeWizard();
    auto& cards = wizard->cards();
    // Card 2 starts at y = 124, so this point lies 20 pixels inside it.
    const juce::Point<float> onAux (40.0f, 62.0f * 2 + 20.0f);

    cards.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), onAux, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &cards, &cards, juce::Time(), onAux, juce::Time(), 1, false));
    EXPECT_EQ (cards.getHoveredCard(), 2);

    // The selection is made with the space key on the card's own item, and it has to reach the
    // list, the wizard and the accessibility state alike.
    cards.item (2).keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (cards.getSelectedCard(), 2);
    EXPECT_EQ (wizard->getEditedCard(), 2);
    EXPECT_TRUE (cards.item (2).getActions().isOn());
    EXPECT_FALSE (cards.item (0).getActions().isOn());
}

} // namespace
