/*
 * Drives the effect chain view over a real chain and checks its layout, scrolling, chips, menus,
 * announcements and the traffic between its controls and the model. A test typically fills the
 * slots, builds the view with makeView and compares panels, chips and model. Later slot changes
 * reach an existing view through timerCallback, which the tests call by hand in place of a running
 * timer. The view and the fixture's model work on the same chain, so a change made through one can
 * be read through the other. The layout choice and its change hook are global, so the fixture puts
 * them back after a test.
 */
#include "FxChainTestSupport.h"

#include "EffectUiTestSupport.h"
#include "EffectWindowTestSupport.h"
#include "MenuWalk.h"

#include "effects/framework/EffectRegistry.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/StripContent.h"
#include "ui/DrawnText.h"
#include "ui/ServiceHooks.h"

#include <algorithm>

namespace ondrel::test
{
namespace
{

/** A drag event on `c` pressed at (10, 10) and now at `p`. */
juce::MouseEvent dragFrom10 (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
{
    // One time stamp serves as both press time and event time, so the press has no duration.
    const auto now = juce::Time::getCurrentTime();
    // The component is both receiver and originator, so `p` and the press point are in its own
    // coordinates. The final false leaves the event unmarked as a drag, so only the two positions
    // tell how far the mouse went.
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, { 10.0f, 10.0f }, now,
             1, false };
}

/** A view over the real chain, in the layout the test asks for. */
class ChainView : public FxChainFixture
{
protected:
    void SetUp() override
    {
        FxChainFixture::SetUp();
        savedLayout = fxChainHorizontal();
    }

    void TearDown() override
    {
        // The view's model was built on the raw pointer chain.get(), so the view has to go before
        // the base fixture is torn down.
        view.reset();
        fxChainHorizontal() = savedLayout;
        // A test may install a hook that captures one of its locals by reference; left in place,
        // it would dangle in the next test.
        fxChainHorizontalChangedHook() = {};
        FxChainFixture::TearDown();
    }

    // Sets the global layout before construction because a new view takes its layout from there. A
    // second call replaces the view, so references from an earlier call no longer hold.
    StripContent& makeView (bool horizontal = true)
    {
        fxChainHorizontal() = horizontal;
        view = std::make_unique<StripContent> (std::make_unique<EffectStrip::FxModel> (chain.get()));
        return *view;
    }

    // Counts by the panel's own visibility flag, not by isShowing(), so it works for a view that
    // is in no window.
    int visiblePanels() const
    {
        int n = 0;
        for (auto* p : view->slotPanels)
            n += p->isVisible() ? 1 : 0;
        return n;
    }

    int visibleChips() const
    {
        int n = 0;
        for (auto* c : view->chips)
            n += c->isVisible() ? 1 : 0;
        return n;
    }

    // Reads the order from the model, not from the chips, so it shows what reached the chain. The
    // result has six names, with "_" for an empty position (a negative entry).
    juce::StringArray slotNames() const
    {
        juce::StringArray names;
        for (int s = 0; s < 6; ++s)
            names.add (model->slotEffect (s) < 0 ? juce::String ("_") : juce::String (catalogueName (model->slotEffect (s))));
        return names;
    }

    std::unique_ptr<StripContent> view;
    bool savedLayout = true;
};

// The one extra position gives an empty place to add to, up to the limit of six. With only index 2
// filled, three positions plus one make 4; an empty chain shows 1, and a full one stays at 6.
TEST_F (ChainView, ShowsThePositionsUpToTheLastFilledOnePlusOne)
{
    setSlots ({});
    makeView();
    EXPECT_EQ (view->shownSlotCount(), 1);
    EXPECT_EQ (visiblePanels(), 1);
    EXPECT_EQ (visibleChips(), 1);

    setSlots ({ -1, -1, FxEntry::gate });
    view->timerCallback();
    EXPECT_EQ (visiblePanels(), 4);
    EXPECT_EQ (visibleChips(), 4);

    setSlots ({ 1, 2, 4, 5, 8, 20 });
    view->timerCallback();
    EXPECT_EQ (visiblePanels(), 6);

    // Folded, no module asks for more than a third of the view.
    for (auto* panel : view->slotPanels)
        panel->setFolded (true, false);
    // Indices 3 and 5 are the ends of the second row, so an equal y means the row holds three.
    EXPECT_EQ (view->slotPanels[3]->getY(), view->slotPanels[5]->getY());
    EXPECT_GT (view->slotPanels[3]->getY(), view->slotPanels[0]->getY());
}

TEST_F (ChainView, TheHorizontalLayoutStandsThreeToARow)
{
    setSlots ({ FxEntry::gate, FxEntry::eq, FxEntry::compressor });
    makeView (true);

    // Folded, no module asks for more than a third of the view.
    for (auto* panel : view->slotPanels)
        panel->setFolded (true, false);

    EXPECT_EQ (view->getWidth(), 1240);
    EXPECT_EQ (view->getHeight(), 640);

    view->setSize (700, 640);
    // The column is the view's 700 px less 32. Two gaps of 8 px leave 652 for three slots, 217
    // each after rounding down, so they start at 0, 225 and 450, and the fourth wraps to 0.
    EXPECT_EQ (view->column.getWidth(), 668);
    EXPECT_EQ (view->slotPanels[0]->getWidth(), 217);
    EXPECT_EQ (view->slotPanels[0]->getX(), 0);
    EXPECT_EQ (view->slotPanels[1]->getX(), 225);
    EXPECT_EQ (view->slotPanels[2]->getX(), 450);
    EXPECT_EQ (view->slotPanels[3]->getX(), 0);
    EXPECT_TRUE (view->signalPathLabel.isVisible());
    EXPECT_EQ (view->inStripArea.getWidth(), 217);
    // The output strip is aligned to the column's right edge, so it starts at 451. The third slot
    // starts at 450, since three slots of 217 and two gaps fill only 667 of the 668 px.
    EXPECT_EQ (view->outStripArea.getX(), 668 - 217);

    view->setSize (200, 640);
    // Taking 32 off would leave 168; the column is expected to stop at 200 instead.
    EXPECT_EQ (view->column.getWidth(), 200);

    // The EQ opened needs more than the view, which was sized from outside and keeps its
    // size: the EQ stays in its row at its legible width, the slots beside it keep their
    // share, and the chain scrolls sideways to it.
    view->setSize (700, 640);
    view->slotPanels[1]->setFolded (false, false);
    EXPECT_EQ (view->getWidth(), 700);
    const int eqWidth = view->slotPanels[1]->minimumWidth();
    // The rest of the test needs an EQ wider than the whole column; otherwise there would be
    // nothing to scroll to.
    ASSERT_GT (eqWidth, 668);
    EXPECT_EQ (view->slotPanels[1]->getBounds(), juce::Rectangle<int> (225, 4, eqWidth, view->slotPanels[0]->getHeight()));
    EXPECT_EQ (view->slotPanels[2]->getBounds().getTopLeft(), juce::Point<int> (225 + eqWidth + 8, 4));
    EXPECT_EQ (view->slotPanels[2]->getWidth(), 217);
    EXPECT_EQ (view->slotPanels[3]->getX(), 0);
    // The column now ends where the third slot ends, no longer at the view's width less 32.
    EXPECT_EQ (view->column.getWidth(), 225 + eqWidth + 8 + 217);
    EXPECT_EQ (view->outStripArea.getRight(), view->column.getWidth());
    EXPECT_TRUE (view->chainViewport.getHorizontalScrollBar().isVisible());
    view->goToSlot (1);
    // goToSlot leaves 6 px before the slot, so it scrolls to 219. The column is at least 225 + 669
    // + 8 + 217 = 1119 px wide, which leaves enough range for that position not to be clamped.
    EXPECT_EQ (view->chainViewport.getViewPositionX(), 225 - 6);
}

TEST_F (ChainView, ARowOfWideModulesWidensTheViewUpToTheScreenAndThenScrollsSideways)
{
    // Gate and EQ open side by side need more than a third of 1240 each: the view widens
    // so that the three stand in one row, each module at its legible width and the third
    // slot at the share it has in a view of 1240.
    setSlots ({ FxEntry::gate, FxEntry::eq, FxEntry::compressor });
    makeModules();
    makeView (true);
    auto& gate = *view->slotPanels[0];
    auto& eq = *view->slotPanels[1];
    auto& third = *view->slotPanels[2];
    // 397 is a slot's share at a width of 1240: 1240 - 32 - 16 = 1192, and a third of that rounds
    // down to 397. Both modules must exceed it, or the view would have no reason to widen.
    ASSERT_GT (gate.minimumWidth(), 397);
    ASSERT_GT (eq.minimumWidth(), 397);

    const int thirdNeeds = std::max (397, third.minimumWidth());
    // The three slot widths, two gaps of 8 px, and the 32 px by which the view is wider than its
    // column.
    const int wanted = gate.minimumWidth() + eq.minimumWidth() + thirdNeeds + 16 + 32;
    EXPECT_EQ (view->getWidth(), wanted);
    EXPECT_EQ (view->horizontalDesignWidth(), wanted);
    EXPECT_EQ (view->getHeight(), 640);
    EXPECT_EQ (gate.getY(), eq.getY());
    EXPECT_EQ (eq.getY(), third.getY());
    EXPECT_EQ (gate.getWidth(), gate.minimumWidth());
    EXPECT_EQ (eq.getWidth(), eq.minimumWidth());
    EXPECT_EQ (third.getWidth(), thirdNeeds);
    EXPECT_EQ (view->column.getWidth(), wanted - 32);
    EXPECT_FALSE (view->chainViewport.getHorizontalScrollBar().isVisible());

    // Folded, the view goes back to 1240; opened again, it widens again.
    eq.setFolded (true, false);
    // The gate is still open, so folding the EQ gives back only what the EQ took above its 397
    // share; 1240 is the lower limit.
    EXPECT_EQ (view->getWidth(), std::max (1240, gate.minimumWidth() + 397 + thirdNeeds + 16 + 32));
    eq.setFolded (false, false);
    EXPECT_EQ (view->getWidth(), wanted);

    // On a screen narrower than that the view takes the screen's width and the row
    // scrolls sideways, still three to a row.
    {
        // The display areas must be replaced before the view is built, because its first width is
        // already limited by the screen. The inner scope destroys `narrow` first and then ends the
        // replacement.
        test::ScopedDisplayAreas areas ({ { 0, 0, 1600, 900 } });
        StripContent narrow (std::make_unique<EffectStrip::FxModel> (chain.get()));
        // Without this the row would fit on the screen and the scrolling checks below would mean
        // nothing.
        ASSERT_LT (1600, wanted);
        EXPECT_EQ (narrow.getWidth(), 1600);
        EXPECT_EQ (narrow.slotPanels[0]->getY(), narrow.slotPanels[2]->getY());
        EXPECT_EQ (narrow.slotPanels[1]->getWidth(), eq.minimumWidth());
        EXPECT_GT (narrow.column.getWidth(), 1600 - 32);
        EXPECT_TRUE (narrow.chainViewport.getHorizontalScrollBar().isVisible());
    }

    // Six filled: two rows of three.
    setSlots ({ FxEntry::gate, FxEntry::eq, FxEntry::compressor, FxEntry::expander, FxEntry::limiter, FxEntry::delay });
    makeModules();
    view->timerCallback();
    EXPECT_EQ (view->slotPanels[3]->getX(), 0);
    EXPECT_GT (view->slotPanels[3]->getY(), view->slotPanels[0]->getY());
    EXPECT_EQ (view->slotPanels[3]->getY(), view->slotPanels[5]->getY());
}

TEST_F (ChainView, EveryModuleKeepsItsTextLegibleAndWidensItsSlotInstead)
{
    // Side by side a slot is a third of the view: the EQ module was drawn at 0.7 there,
    // its labels 6 to 7 px high. Now no module's text is drawn below 9 px (or below its
    // own size when that is smaller): its slot widens instead.
    setSlots ({ FxEntry::gate });
    makeView (true);

    for (int entry = 0; entry < catalogueSize; ++entry)
    {
        // The gate already stands in slot 0, and an entry with type id 0 is left out as well.
        if (catalogueTypeId (entry) == 0 || entry == FxEntry::gate)
            continue;

        SCOPED_TRACE (catalogueName (entry));
        setSlots ({ FxEntry::gate, entry });
        makeModules();
        view->timerCallback();

        // modulePanels is indexed by catalogue entry, while slotPanels is indexed by position;
        // here the entry under test sits at position 1.
        auto* panel = view->modulePanels[(size_t) entry].get();
        if (panel == nullptr || panel->getEditor() == nullptr)
            continue;

        // Measured on the editor itself, this is the text height before the panel scales the
        // editor; measuring the panel below includes that scaling.
        const auto natural = smallestTextHeight (*panel->getEditor());
        if (natural > 0.0f)
        {
            // Text of 12 px may shrink to 9, but text that is 7 px by itself must stay at 7. The
            // 0.01 absorbs rounding in the scale.
            EXPECT_GE (smallestTextHeight (*panel) + 0.01f, std::min (9.0f, natural));
        }
        EXPECT_GE (view->slotPanels[1]->getWidth(), panel->minimumWidth());
    }
}

TEST_F (ChainView, TheVerticalLayoutIsOneColumn)
{
    setSlots ({ FxEntry::gate });
    makeView (false);
    EXPECT_EQ (view->getWidth(), 780);
    EXPECT_EQ (view->getHeight(), 900);
    EXPECT_EQ (view->inStripArea, juce::Rectangle<int> (0, 8, 748, 92));
    EXPECT_EQ (view->slotPanels[0]->getBounds().getTopLeft(), juce::Point<int> (0, 118));
    // The vertical gap is 18 px throughout: the input strip ends at 8 + 92 = 100, the first slot
    // starts at 118, and the next one follows 18 px below its end.
    EXPECT_EQ (view->slotPanels[1]->getY(), 118 + view->slotPanels[0]->getHeight() + 18);
    EXPECT_FALSE (view->signalPathLabel.isVisible());
}

TEST_F (ChainView, SwitchingTheLayoutResizesAndIsKept)
{
    setSlots ({});
    makeView (true);
    juce::Array<bool> told;
    fxChainHorizontalChangedHook() = [&told] (bool h) { told.add (h); };

    press (view->layoutButton);
    EXPECT_FALSE (view->isHorizontal());
    EXPECT_FALSE (fxChainHorizontal());
    // The bottom right corner checks position and size together: it equals the size only while the
    // view stays at the origin.
    EXPECT_EQ (view->getBounds().getBottomRight(), juce::Point<int> (780, 900));
    EXPECT_EQ (view->layoutButton.getButtonText(), "Layout: vertical");
    EXPECT_TRUE (announced.contains ("Layout vertical: the slots are in one column"));

    view->toggleLayout();
    EXPECT_EQ (view->getBounds().getBottomRight(), juce::Point<int> (1240, 640));
    // One call per switch, in order: false for the button press, true for toggleLayout.
    EXPECT_EQ (told, juce::Array<bool> ({ false, true }));

    // A new view starts in the last choice.
    view->toggleLayout();
    StripContent second (std::make_unique<EffectStrip::FxModel> (chain.get()));
    EXPECT_FALSE (second.isHorizontal());

    // A widened view comes back at its width after a switch and back.
    view->toggleLayout();
    setSlots ({ FxEntry::gate, FxEntry::eq, FxEntry::compressor });
    makeModules();
    view->timerCallback();
    const auto wide = view->getBounds();
    // The view must really be wider than 1240 here, or coming back at the default width would pass
    // too.
    ASSERT_GT (wide.getWidth(), 1240);
    view->toggleLayout();
    EXPECT_EQ (view->getBounds().getBottomRight(), juce::Point<int> (780, 900));
    view->toggleLayout();
    EXPECT_EQ (view->getBounds(), wide);
}

TEST_F (ChainView, ASlotChangedThroughTheModelAloneRebuildsOnTheNextTick)
{
    setSlots ({ FxEntry::gate, FxEntry::compressor });
    makeView();
    const auto before = view->lastRecord;

    model->setSlotEffect (3, FxEntry::reverb);
    // The model has changed but the view has not ticked, so it still shows the two filled
    // positions plus one. After the tick the last filled index is 3, which gives 5.
    EXPECT_EQ (visiblePanels(), 3);
    view->timerCallback();
    EXPECT_EQ (visiblePanels(), 5);
    // Box ids are the entry plus 2, so entry 0 has id 2. ComboBox reserves id 0 for "nothing
    // selected", so an entry must not map to it.
    EXPECT_EQ (view->slotPanels[3]->effectBox.getSelectedId(), FxEntry::reverb + 2);
    EXPECT_NE (view->lastRecord, before);

    // The bypass of any entry, placed or not, counts (entry 0 included).
    const auto placed = view->lastRecord;
    model->setBypassed (0, true);
    // layoutRecord() is worked out from the present state, while lastRecord holds what the last
    // tick saw; a difference between them is what marks a change.
    EXPECT_NE (view->layoutRecord(), placed);
    view->timerCallback();
    EXPECT_EQ (view->lastRecord, view->layoutRecord());
}

TEST_F (ChainView, TheLatencyShowsInMillisecondsAndSamples)
{
    setSlots ({ FxEntry::gate });
    makeView();
    const int n = model->latencySamples();
    // Samples are turned into milliseconds at 48000 Hz with one decimal: 480 samples would read
    // "10.0".
    const auto ms = juce::String (n * 1000.0 / 48000.0, 1);
    EXPECT_EQ (view->latencyLabel.getText(), "Latency " + ms + " ms (" + juce::String (n) + " samples)");
    EXPECT_EQ (view->latencyLabel.getTitle(), "Latency " + ms + " milliseconds");
}

TEST_F (ChainView, BypassAllTouchesOnlyPlacedEntries)
{
    setSlots ({ FxEntry::gate, FxEntry::compressor });
    // The reverb is in no slot. Its bypass is set explicitly so that the check after the press
    // starts from a known state.
    model->setBypassed (FxEntry::reverb, false);
    makeView();
    EXPECT_FALSE (view->bypassAllButton.getToggleState());

    press (view->bypassAllButton);
    EXPECT_TRUE (model->isBypassed (FxEntry::gate));
    EXPECT_TRUE (model->isBypassed (FxEntry::compressor));
    EXPECT_FALSE (model->isBypassed (FxEntry::reverb));
    EXPECT_TRUE (announced.contains ("All slots bypassed"));

    press (view->bypassAllButton);
    EXPECT_FALSE (model->isBypassed (FxEntry::gate));
    EXPECT_TRUE (announced.contains ("All slots on"));

    // With nothing placed it shows on.
    setSlots ({});
    view->timerCallback();
    EXPECT_TRUE (view->bypassAllButton.getToggleState());
}

TEST_F (ChainView, FoldAllLeavesEmptyPositionsAlone)
{
    setSlots ({ FxEntry::gate, -1, FxEntry::compressor });
    makeView();
    view->foldAll (true);
    EXPECT_TRUE (view->slotPanels[0]->isFolded());
    EXPECT_FALSE (view->slotPanels[1]->isFolded());
    EXPECT_TRUE (view->slotPanels[2]->isFolded());
    // Folding again changes no panel but is still announced, hence the count of 2 below.
    view->foldAll (true);
    EXPECT_EQ (std::count (announced.begin(), announced.end(), juce::String ("All slots folded")), 2);
    view->foldAll (false);
    EXPECT_FALSE (view->slotPanels[0]->isFolded());
    EXPECT_TRUE (announced.contains ("All slots opened"));
}

TEST_F (ChainView, LiveAndTheTrimsGoToTheChain)
{
    makeView();
    press (view->liveButton);
    EXPECT_TRUE (model->isLive());
    EXPECT_TRUE (announced.contains ("Live on"));

    // The synchronous notification runs the knob's listeners before setValue returns, so the model
    // can be read at once. The opposite direction, from model to knob, needs a tick.
    view->inTrimCell->getKnob().setValue (6.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (model->inTrimDb(), 6.0f);
    model->setOutTrimDb (-3.0f);
    view->timerCallback();
    EXPECT_DOUBLE_EQ (view->outTrimCell->getKnob().getValue(), -3.0);
}

//==============================================================================
TEST_F (ChainView, DroppingAChipMovesItsSlotThere)
{
    setSlots ({ FxEntry::gate, FxEntry::expander, FxEntry::compressor, FxEntry::eq });
    makeView();
    // The centre is looked up at each call, not stored, because a move may lay the chips out anew.
    const auto centreOf = [this] (int chip) { return view->chips[chip]->getBounds().getCentre(); };

    // A drop on a filled slot is a move, not a swap: the gate goes to the fourth place and the
    // three between shift one to the left. Dropping it back shifts them right again.
    view->dropChip (0, centreOf (3));
    EXPECT_EQ (slotNames().joinIntoString (" "), "Expander Compressor EQ Gate _ _");
    EXPECT_TRUE (announced.contains ("Gate moved to slot 4"));

    view->dropChip (3, centreOf (0));
    EXPECT_EQ (slotNames().joinIntoString (" "), "Gate Expander Compressor EQ _ _");

    // Onto itself, or outside every chip: nothing.
    view->dropChip (1, centreOf (1));
    view->dropChip (1, { 2, 2 });
    EXPECT_EQ (slotNames().joinIntoString (" "), "Gate Expander Compressor EQ _ _");
}

TEST_F (ChainView, MovingOntoAnEmptyPositionLeavesTheSourceEmpty)
{
    setSlots ({ FxEntry::gate });
    makeView();
    // Unlike a drop on a filled slot, this shifts nothing: the gate lands at index 2 and index 0
    // becomes empty.
    view->moveSlot (0, 2);
    EXPECT_EQ (slotNames().joinIntoString (" "), "_ _ Gate _ _ _");
    // Positions run from 0 to 5, so a target of 6 and a source of -1 are both ignored.
    view->moveSlot (2, 6);
    view->moveSlot (-1, 2);
    EXPECT_EQ (slotNames().joinIntoString (" "), "_ _ Gate _ _ _");
}

TEST_F (ChainView, TheChipMenuMovesOnePlace)
{
    setSlots ({ FxEntry::gate, FxEntry::compressor, 1 + 1, 8, 20, 23 });
    makeView();
    // Item 1 moves a slot one place earlier and item 2 one place later, so the first chip has item
    // 1 disabled and the last chip item 2.
    EXPECT_FALSE (findItem (view->buildChipMenu (0), 1)->isEnabled);
    EXPECT_TRUE (findItem (view->buildChipMenu (0), 2)->isEnabled);
    EXPECT_FALSE (findItem (view->buildChipMenu (5), 2)->isEnabled);

    view->chipMenuChosen (1, 1);
    EXPECT_EQ (model->slotEffect (0), FxEntry::compressor);
    view->chipMenuChosen (0, 2);
    EXPECT_EQ (model->slotEffect (1), FxEntry::compressor);
    // PopupMenu reports 0 when it is dismissed without a choice, so 0 must leave the order alone.
    view->chipMenuChosen (1, 0);
    EXPECT_EQ (model->slotEffect (1), FxEntry::compressor);
}

TEST_F (ChainView, ChipsNameTheirSlots)
{
    setSlots ({ FxEntry::gate, -1, FxEntry::compressor });
    model->setBypassed (FxEntry::compressor, true);
    makeView();
    EXPECT_EQ (view->chips[0]->getButtonText(), "1 Gate");
    EXPECT_EQ (view->chips[1]->getButtonText(), "***");
    EXPECT_EQ (view->chips[1]->getTitle(), "Go to slot 2, empty");
    EXPECT_EQ (view->chips[2]->getTitle(), "Go to slot 3, Compressor, bypassed");
    EXPECT_EQ (view->chips[2]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff141416));
    EXPECT_EQ (view->chips[1]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff4a4a50));

    view->goToSlot (1);
    EXPECT_TRUE (announced.contains ("Slot 2, - Empty -"));
}

TEST_F (ChainView, ADragStartsPastSixPixelsAndDroppedNowhereDoesNothing)
{
    // The click that a short drag still makes is checked on screen (FxChainDisplayTest).
    setSlots ({ 1, 2, 4, 5, 8, 20 });
    makeView (false);
    auto& chip = *view->chips[4];

    chip.mouseDown (mouseAt (chip, { 10, 10 }, leftButton));
    // From x = 10 to 15 is 5 px, still within the limit; the second attempt goes to 18, which is 8
    // px and past it.
    chip.mouseDrag (dragFrom10 (chip, { 15, 10 }, leftButton));
    EXPECT_FALSE (chip.dragging);

    chip.mouseDown (mouseAt (chip, { 10, 10 }, leftButton));
    chip.mouseDrag (dragFrom10 (chip, { 18, 10 }, leftButton));
    EXPECT_TRUE (chip.dragging);
    // The release lies 300 px down, away from the chips, with no button held. The view must
    // neither move a slot nor scroll to the chip's own slot as a click would.
    chip.mouseUp (dragFrom10 (chip, { 18, 300 }, {}));
    EXPECT_FALSE (chip.dragging);
    EXPECT_EQ (view->chainViewport.getViewPositionY(), 0);
    EXPECT_EQ (slotNames().joinIntoString (" "), "Gate Expander Compressor EQ Limiter Delay");

    // A right press opens the menu only.
    int menus = 0;
    // Replacing the handler counts the request and keeps a real menu from opening. The 30 px move
    // that follows would start a drag with the left button.
    chip.onRightClick = [&menus] { ++menus; };
    chip.mouseDown (mouseAt (chip, { 10, 10 }, rightButton));
    chip.mouseDrag (dragFrom10 (chip, { 40, 10 }, rightButton));
    EXPECT_EQ (menus, 1);
    EXPECT_FALSE (chip.dragging);

    // goToSlot scrolls the slot's panel to 6 px below the top.
    view->goToSlot (2);
    EXPECT_EQ (view->chainViewport.getViewPositionY(), view->slotPanels[2]->getY() - 6);
    EXPECT_TRUE (announced.contains ("Slot 3, Compressor"));
}

TEST_F (ChainView, FocusBelowTheVisibleAreaScrollsItIntoView)
{
    setSlots ({ 1, 2, 4, 5, 8, 20 });
    makeView (false);
    const int visible = view->chainViewport.getMaximumVisibleHeight();
    auto& target = view->slotPanels[3]->effectBox;
    // The box is nested inside its panel, so its bounds are converted to column coordinates, the
    // ones the scroll position is measured in.
    const auto inColumn = view->column.getLocalArea (&target, target.getLocalBounds());
    ASSERT_GT (inColumn.getBottom(), visible);
    // There must be 48 px of column left below the box; otherwise the scroll position would be
    // clamped and the sum below would not hold.
    ASSERT_LT (inColumn.getBottom() + 48, view->column.getHeight());

    view->globalFocusChanged (&target);
    // The box's bottom ends up 48 px above the lower edge of the view. With a bottom at 1000 and
    // 800 px visible, the position would be 248.
    EXPECT_EQ (view->chainViewport.getViewPositionY(), inColumn.getBottom() - visible + 48);

    // Already visible: nothing; above the view: 48 px above its top; outside the chain: nothing.
    const int y = view->chainViewport.getViewPositionY();
    view->globalFocusChanged (&target);
    EXPECT_EQ (view->chainViewport.getViewPositionY(), y);
    view->globalFocusChanged (view->inTrimCell.get());
    // The cell is so near the top of the column that 48 px above it lies before the start, so the
    // position is clamped to 0.
    EXPECT_EQ (view->chainViewport.getViewPositionY(), 0);
    view->chainViewport.setViewPosition (0, 300);
    view->globalFocusChanged (&view->liveButton);
    EXPECT_EQ (view->chainViewport.getViewPositionY(), 300);
}

TEST_F (ChainView, TheColumnIsIgnoredByScreenReadersButNotItsChildren)
{
    setSlots ({ FxEntry::gate });
    makeView();
    // Handlers exist only on screen; the roles and flags are checked here.
    EXPECT_TRUE (view->column.isAccessible());
    // The ignored role hides only the column itself. Making it inaccessible would hide its
    // children too, because isAccessible() also asks the parents.
    EXPECT_EQ (view->column.createAccessibilityHandler()->getRole(), juce::AccessibilityRole::ignored);
    EXPECT_TRUE (view->slotPanels[0]->isAccessible());
    EXPECT_TRUE (view->inTrimCell->getKnob().isAccessible());
    EXPECT_FALSE (view->inputMeter.isAccessible());
    EXPECT_EQ (view->chainViewport.getTitle(), "FX Chain slots");
    EXPECT_EQ (view->slotPanels[0]->getTitle(), "Slot 1, Gate");
}

TEST_F (ChainView, TheFactoryMakesTheViewForTheChain)
{
    auto editor = createCustomEditor (*chain);
    EXPECT_NE (dynamic_cast<StripContent*> (editor.get()), nullptr);
}

TEST_F (ChainView, ShiftWheelOverTheChainDoesNotScroll)
{
    // Six slots in one column are taller than the view, so there is room to scroll and a position
    // of 0 means the wheel was really ignored.
    setSlots ({ 1, 2, 4, 5, 8, 20 });
    makeView (false);
    auto& port = view->chainViewport;
    port.mouseWheelMove (mouseAt (port, { 50, 50 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), wheelOf (-1.0f));
    // Steps the animation by hand, so that a smooth scroll started by the wheel would show in the
    // position.
    port.advanceAnimation();
    EXPECT_EQ (port.getViewPositionY(), 0);
    EXPECT_FALSE (port.isAnimating());
}

} // namespace
} // namespace ondrel::test
