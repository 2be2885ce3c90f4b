/*
 * Lays out real channel strips at chosen sizes and compares the resulting rectangles and
 * visibility flags with fixed pixel values. LayoutRig sets the configured strip width, builds a
 * strip in a visible parent and then sizes it, which runs the layout; the tests read the strip's
 * `areas` and child bounds from there. Two widths count separately: the strip's own width picks
 * arrow and handle sizes, while the configured width decides input height, icon and latency. The
 * configured width is shared between strips, so the rig puts it back to 100. Tests that fill a
 * slot or set a flag afterwards call resized() before they measure.
 */
#include "StripTestSupport.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;
using R = juce::Rectangle<int>;

/** A strip of `type` laid out at `width` x `height` with the configured strip width
    `configured`, inside a visible parent. Restores the configured width. */
struct LayoutRig
{
    LayoutRig (int width, int height, int configured, Type type = Type::audio)
    {
        // Must come before the strip is built and sized: the setBounds() at the end runs the
        // layout, and that layout depends on the configured width as well as on `width`.
        setDefaultStripWidth (configured);
        parent.setBounds (0, 0, 1000, 1000);
        parent.setVisible (true);
        strip = std::make_unique<ChannelStrip> (type, 1);
        parent.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, width, height);
    }

    ~LayoutRig()
    {
        // The strip goes first, while `parent` still exists and before the configured width
        // changes. That width returns to a fixed 100, not to whatever it was before the rig.
        strip.reset();
        setDefaultStripWidth (100);
    }

    ChannelStrip& operator*() { return *strip; }
    ChannelStrip* operator->() { return strip.get(); }

    juce::Component parent;
    std::unique_ptr<ChannelStrip> strip;
};

// Selects `id` in a slot and adds an item for it first if the box has none, since a ComboBox reads
// back 0 for an id without an item and wants its ids unique. The selection sends no notification,
// so the caller runs resized() to make the row count follow.
void useSlot (ChannelStrip::InsertSlotBox& box, int id)
{
    if (box.indexOfItemId (id) < 0)
        box.addItem ("Used " + juce::String (id), id);
    box.setSelectedId (id, juce::dontSendNotification);
}

// A 100 x 880 strip at configured width 100 has room for the full set of sections, which makes it
// the reference the other cases depart from.
TEST (StripLayoutTest, SectionStackOfTheWorkedExample)
{
    LayoutRig s (100, 880, 100);
    const auto& a = s->areas;

    struct Row
    {
        const char* name;
        R actual;
        int y, h;
    };

    // Sections follow each other with a 3 px gap: preset ends at 4 + 66 = 70 and input starts at
    // 73. Name is the exception, 6 px below latency (820 + 22 = 842, then 848), and ends at 876, 4
    // px above the bottom edge. The fader takes the height that the others leave, here 188.
    const Row rows[] = {
        { "preset", a.preset, 4, 66 },    { "input", a.input, 73, 40 },     { "filter", a.filter, 116, 74 },
        { "insert", a.insert, 193, 106 }, { "sends", a.sends, 302, 106 },   { "output", a.output, 411, 36 },
        { "pan", a.pan, 450, 80 },        { "icon", a.icon, 533, 36 },      { "fader", a.fader, 572, 188 },
        { "mute", a.mute, 763, 54 },      { "latency", a.latency, 820, 22 }, { "name", a.name, 848, 28 },
    };

    // The x position and width are common to the stack: 4 px of margin on both sides leaves 100 -
    // 8 = 92.
    for (const auto& r : rows)
        EXPECT_EQ (r.actual, R (4, r.y, 92, r.h)) << r.name;

    // Children of the worked example.
    EXPECT_EQ (s->presetPrevButton.getBounds(), R (8, 21, 16, 18));
    EXPECT_EQ (s->presetNextButton.getBounds(), R (76, 21, 16, 18));
    // The box fills the space between the arrows with 2 px on either side: the left arrow ends at
    // 24, the box runs from 26 to 74, and the right arrow starts at 76.
    EXPECT_EQ (s->presetBox.getBounds(), R (26, 20, 48, 20));
    EXPECT_EQ (s->copyButton.getBounds(), R (9, 43, 19, 16));
    EXPECT_EQ (s->resetButton.getBounds(), R (72, 43, 19, 16));
    EXPECT_EQ (s->appCaptureButton.getBounds(), R (8, 76, 16, 12));
    EXPECT_EQ (s->phaseButton.getBounds(), R (72, 76, 20, 12));
    EXPECT_EQ (s->inputBox.getBounds(), R (8, 90, 43, 18));
    EXPECT_EQ (a.badge, R (54, 89, 20, 20));
    EXPECT_EQ (s->gainKnob.getBounds(), R (74, 89, 20, 20));
    EXPECT_EQ (a.hpfCaption, R (10, 132, 40, 10));
    EXPECT_EQ (a.lpfCaption, R (50, 132, 40, 10));
    EXPECT_EQ (s->hpfKnob.getBounds(), R (10, 142, 38, 31));
    EXPECT_EQ (s->lpfKnob.getBounds(), R (52, 142, 38, 31));
    EXPECT_EQ (s->scChips[0].getBounds(), R (14, 174, 30, 13));
    EXPECT_TRUE (s->scChips[1].isVisible());
    EXPECT_EQ (s->insertViewport.getBounds(), R (8, 209, 84, 88));
    EXPECT_EQ (s->outputBox.getBounds(), R (8, 427, 84, 18));
    EXPECT_EQ (s->panKnob.getBounds(), R (10, 467, 80, 60));
    EXPECT_EQ (s->fader.getBounds(), R (37, 588, 24, 150));
    // The meter shares the fader's top and height, and the peak readout is the top 14 px of that
    // same rectangle. The value box sits 1 px below both (588 + 150 = 738, then 739) and is
    // centred on the strip, 28 + 44 / 2 = 50.
    EXPECT_EQ (s->meterArea, R (66, 588, 26, 150));
    EXPECT_EQ (s->peakArea, R (66, 588, 26, 14));
    EXPECT_EQ (s->faderValueBox.getBounds(), R (28, 739, 44, 16));
    EXPECT_EQ (s->muteToggle.getBounds(), R (8, 783, 24, 24));
    EXPECT_EQ (s->safeToggle.getBounds(), R (68, 783, 24, 24));
    EXPECT_TRUE (s->safeToggle.isVisible());
    EXPECT_EQ (s->latencyLabel.getBounds(), R (6, 831, 88, 11));
    EXPECT_TRUE (s->latencyLabel.isVisible());
    // The handle size is stored as component properties. A property that was never set would
    // convert to 0.0, so these checks also catch a missing one.
    EXPECT_DOUBLE_EQ ((double) s->fader.getProperties()["faderHandleW"], 30.0);
    EXPECT_DOUBLE_EQ ((double) s->fader.getProperties()["faderHandleH"], 46.0);
}

// Own and configured width are both 52 here, so the effects of the two appear together; the next
// test separates them.
TEST (StripLayoutTest, NarrowStripAtItsConfiguredWidth)
{
    LayoutRig s (52, 880, 52);
    const auto& a = s->areas;

    EXPECT_EQ (a.input.getHeight(), 62);
    EXPECT_TRUE (a.icon.isEmpty());
    EXPECT_TRUE (a.latency.isEmpty());
    EXPECT_FALSE (s->latencyLabel.isVisible());
    // The fader absorbs the changes above and below it: it gains 36 + 3 from the icon and 22 + 3
    // from the latency row and loses 22 to the taller input, so 188 + 39 + 25 - 22 = 230. It ends
    // at 785, and mute follows after the 3 px gap.
    EXPECT_EQ (a.fader, R (4, 555, 44, 230));
    EXPECT_EQ (a.mute.getY(), 788);

    // Own width narrow: no arrows, two toggles, no chips, the input box on its own row.
    EXPECT_FALSE (s->presetPrevButton.isVisible());
    EXPECT_FALSE (s->presetNextButton.isVisible());
    EXPECT_EQ (s->presetBox.getBounds(), R (8, 20, 36, 20));
    EXPECT_FALSE (s->safeToggle.isVisible());
    EXPECT_FALSE (s->scChips[0].isVisible());
    EXPECT_EQ (s->inputBox.getBounds(), R (8, 90, 36, 18));
    // Badge and gain knob move from y 89 to 111, below the input box. Those 22 px are what the
    // input section grew by, from 40 to 62.
    EXPECT_EQ (a.badge, R (11, 111, 20, 20));
    EXPECT_EQ (s->gainKnob.getBounds(), R (21, 111, 20, 20));
    EXPECT_DOUBLE_EQ ((double) s->fader.getProperties()["faderHandleW"], 14.0);
    EXPECT_DOUBLE_EQ ((double) s->fader.getProperties()["faderHandleH"], 22.0);
}

// Keeps the strip itself at 100 px and varies only the configured width, so a layout that looked
// at its own width for these three sections would fail.
TEST (StripLayoutTest, ConfiguredWidthDecidesInputIconAndLatency)
{
    struct Row
    {
        int configured;
        bool stackHead;
        int inputHeight;
        bool icon, latency;
    };

    // The rows sit on both sides of the limits: the icon appears between 57 and 58, while at 72
    // the input is down to one row and latency shows. The last row repeats 57 with `stackHead`
    // set, which brings back the latency label but neither the icon nor the low input.
    for (const auto r : { Row { 57, false, 62, false, false }, Row { 58, false, 62, true, false },
                          Row { 72, false, 40, true, true }, Row { 57, true, 62, false, true } })
    {
        LayoutRig s (100, 880, r.configured);
        s->stackHead = r.stackHead;
        // Setting `stackHead` is a plain assignment that lays nothing out, so the layout has to be
        // run again.
        s->resized();
        EXPECT_EQ (s->areas.input.getHeight(), r.inputHeight) << r.configured;
        EXPECT_EQ (! s->areas.icon.isEmpty(), r.icon) << r.configured;
        EXPECT_EQ (s->latencyLabel.isVisible(), r.latency) << r.configured << r.stackHead;
    }

    // The medium class: 12 px arrows, 20 x 30 handle.
    LayoutRig medium (60, 880, 100);
    EXPECT_EQ (medium->presetPrevButton.getWidth(), 12);
    EXPECT_DOUBLE_EQ ((double) medium->fader.getProperties()["faderHandleW"], 20.0);
    EXPECT_DOUBLE_EQ ((double) medium->fader.getProperties()["faderHandleH"], 30.0);
}

// One free row is offered below the highest used slot, up to the four that exist: rows = min(used
// + 2, 4). With slot 1 used that gives 3; with slot 3 used it would be 5 and stays 4; with none
// used, -1 + 2 = 1.
TEST (StripLayoutTest, RowsFollowTheHighestUsedSlot)
{
    struct Row
    {
        int used;   // -1 none
        int rows;
    };

    for (const auto r : { Row { -1, 1 }, Row { 0, 2 }, Row { 1, 3 }, Row { 2, 4 }, Row { 3, 4 } })
    {
        LayoutRig s (100, 880, 100);

        if (r.used >= 0)
        {
            useSlot (s->insertBoxes[(size_t) r.used], 4);
            useSlot (s->sendBoxes[(size_t) r.used], 3);
        }

        s->resized();
        EXPECT_EQ (s->insertRowCount(), r.rows) << r.used;
        EXPECT_EQ (s->sendRowCount(), r.rows) << r.used;

        // Boxes and send knobs show for the offered rows, including the free one, but bypass and
        // mute buttons belong to the used slot alone. Slots below the used one are empty here and
        // get no button either.
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (s->insertBoxes[(size_t) k].isVisible(), k < r.rows) << r.used << " " << k;
            EXPECT_EQ (s->bypassButtons[(size_t) k].isVisible(), k == r.used) << r.used << " " << k;
            EXPECT_EQ (s->sendBoxes[(size_t) k].isVisible(), k < r.rows);
            EXPECT_EQ (s->sendKnobs[(size_t) k].isVisible(), k < r.rows);
            EXPECT_FALSE (s->prePostButtons[(size_t) k].isVisible());
            EXPECT_EQ (s->sendMuteButtons[(size_t) k].isVisible(), k == r.used);
        }

        if (r.used >= 0)
        {
            const auto& bypass = s->bypassButtons[(size_t) r.used];
            // Button positions are relative to the row content, not to the strip. Rows are 22 px
            // apart, so for slot 2 the bypass is at y 22 * 2 + 1 = 45 and the send mute at 2 + 44
            // = 46.
            EXPECT_EQ (bypass.getBounds(), R (84 - 38, 22 * r.used + 1, 20, 18));
            // A used slot's bypass counts as visible to isVisible() but is fully transparent and
            // takes no clicks in this state, so visibility alone says nothing about what the user
            // sees.
            EXPECT_EQ (bypass.getAlpha(), 0.0f);
            EXPECT_FALSE (takesClicks (bypass));
            EXPECT_EQ (s->sendMuteButtons[(size_t) r.used].getBounds(), R (84 - 20 - 36, 2 + 22 * r.used, 18, 16));
            EXPECT_FALSE (takesClicks (s->sendMuteButtons[(size_t) r.used]));
        }

        // Four rows need 86 px and fit the 88 px viewport.
        EXPECT_EQ (s->insertViewport.getHeight(), 88);
        EXPECT_EQ (s->insertContent.getHeight(), 88);
        // Slot rectangles are in strip coordinates, so the first one starts at the viewport's own
        // origin, 8, 209.
        EXPECT_EQ (s->insertSlotRects[0], R (8, 209, 84, 20));
    }
}

// Row counts are kept per strip: a slot used in `b` opens four rows there, and `a` still has one
// after its own layout.
TEST (StripLayoutTest, AnotherStripsSlotsLeaveTheRowsAlone)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    useSlot (b.insertBoxes[2], 4);
    b.resized();
    a.resized();
    EXPECT_EQ (a.insertRowCount(), 1);
    EXPECT_EQ (b.insertRowCount(), 4);
}

TEST (StripLayoutTest, SendRowGeometry)
{
    // `wide` is fully measured before `narrow` is built, because the second rig changes the
    // configured width for both.
    LayoutRig wide (100, 880, 100);
    useSlot (wide->sendBoxes[1], 3);
    wide->resized();
    EXPECT_EQ (wide->sendKnobs[0].getBounds(), R (66, 0, 20, 20));
    EXPECT_EQ (wide->sendBoxes[0].getBounds(), R (0, 1, 64, 18));
    EXPECT_EQ (wide->sendKnobs[1].getBounds(), R (66, 22, 20, 20));

    LayoutRig narrow (52, 880, 52);
    // In both widths the box ends 2 px before the knob: 64 + 2 = 66 in the wide strip, 20 + 2 = 22
    // here. The knob shrinks from 20 to 16 px and moves down 2 px, so it stays centred in the 20
    // px row.
    EXPECT_EQ (narrow->sendKnobs[0].getBounds(), R (22, 2, 16, 16));
    EXPECT_EQ (narrow->sendBoxes[0].getBounds(), R (0, 1, 20, 18));
}

// In the full-height strip the insert section already ends at 193 + 106 = 299, so 300 px leave
// nothing for pan and fader. Their heights must stop at 0, as a negative height would upset the
// rectangles derived from them.
TEST (StripLayoutTest, AShortStripGivesTheLastSectionsNothing)
{
    LayoutRig s (100, 300, 100);
    const auto& a = s->areas;

    for (const auto& r : { a.preset, a.input, a.filter, a.insert, a.sends, a.output, a.pan, a.icon, a.fader,
                           a.mute, a.latency, a.name })
        EXPECT_GE (r.getHeight(), 0);

    EXPECT_EQ (a.fader.getHeight(), 0);
    EXPECT_EQ (a.pan.getHeight(), 0);
    EXPECT_FALSE (s->meterOverlay.isVisible());
    EXPECT_FALSE (s->sectionA11y[0]->isVisible());

    // An empty fader section leaves the fader where it was.
    LayoutRig tall (100, 880, 100);
    const auto before = tall->fader.getBounds();
    tall->setSize (100, 300);
    EXPECT_EQ (tall->fader.getBounds(), before);
}

TEST (StripLayoutTest, NarrowFaderSectionHasNoScaleColumn)
{
    LayoutRig s (57, 880, 100);   // fader inner width 41
    EXPECT_EQ (s->fader.getWidth(), 12);
    EXPECT_EQ (s->meterArea.getWidth(), 14);
    // The section is 57 - 8 = 49 px wide and its inner part 41. Meter and fader are centred there
    // as a pair: (41 - 14 - 12) / 2 is 7 in integer division, so the fader starts at 15.
    EXPECT_EQ (s->fader.getX(), 8 + (41 - 14 - 12) / 2);
}

// The overlay is a child of the strip's parent, not of the strip, so moves, visibility and changes
// of parent have to be passed on to it explicitly.
TEST (StripLayoutTest, MeterOverlayFollowsTheStripIntoItsParent)
{
    LayoutRig s (100, 880, 100);
    s->setTopLeftPosition (200, 10);
    ASSERT_EQ (s->meterOverlay.getParentComponent(), &s.parent);
    // In parent coordinates the meter area is shifted by the strip's position: 200 + 66 = 266 and
    // 10 + 588 = 598.
    EXPECT_EQ (s->meterOverlay.getBounds(), R (266, 598, 26, 150));
    EXPECT_TRUE (s->meterOverlay.isVisible());
    // The last child is the topmost one, which keeps the overlay above its siblings.
    EXPECT_EQ (s.parent.getIndexOfChildComponent (&s->meterOverlay), s.parent.getNumChildComponents() - 1);

    s->setVisible (false);
    EXPECT_FALSE (s->meterOverlay.isVisible());
    s->setVisible (true);
    EXPECT_TRUE (s->meterOverlay.isVisible());

    juce::Component other;
    other.setBounds (0, 0, 500, 1000);
    // Adding the strip to `other` takes it out of the first parent without a separate removal; the
    // overlay must leave with it, hence the index of -1 below.
    other.addAndMakeVisible (*s.strip);
    EXPECT_EQ (s->meterOverlay.getParentComponent(), &other);
    EXPECT_EQ (s.parent.getIndexOfChildComponent (&s->meterOverlay), -1);

    other.removeChildComponent (s.strip.get());
    EXPECT_EQ (s->meterOverlay.getParentComponent(), nullptr);
    EXPECT_FALSE (s->meterOverlay.isVisible());
}

TEST (StripLayoutTest, ProxiesCoverTheirAreas)
{
    LayoutRig s (100, 880, 100);
    const auto& a = s->areas;
    EXPECT_EQ (s->nameA11y->getBounds(), a.name);
    EXPECT_EQ (s->iconA11y->getBounds(), a.icon);
    EXPECT_EQ (s->peakResetA11y->getBounds(), s->peakArea);
    EXPECT_EQ (s->inputWidthA11y->getBounds(), a.badge);
    EXPECT_TRUE (s->inputWidthA11y->isVisible());
    // The fader caption is inset by 4 px and 12 px high, unlike the pan and filter captions, which
    // span the section's full width and are 16 px high.
    EXPECT_EQ (s->sectionA11y[0]->getBounds(), R (8, 576, 84, 12));
    EXPECT_EQ (s->sectionA11y[1]->getBounds(), R (4, 450, 92, 16));   // pan
    EXPECT_EQ (s->sectionA11y[6]->getBounds(), R (4, 116, 92, 16));   // filter
    EXPECT_TRUE (s->sectionA11y[5]->isVisible());

    // A group strip has no input controls, so the proxy for the input section (index 5) and the
    // one for the badge must be hidden too.
    LayoutRig group (100, 880, 100, Type::group);
    EXPECT_FALSE (group->sectionA11y[5]->isVisible());
    EXPECT_FALSE (group->inputWidthA11y->isVisible());
    EXPECT_TRUE (group->areas.badge.isEmpty());

    for (juce::Component* c : { (juce::Component*) &group->inputBox, (juce::Component*) &group->gainKnob,
                                (juce::Component*) &group->phaseButton, (juce::Component*) &group->appCaptureButton,
                                (juce::Component*) &group->midiPortBox, (juce::Component*) &group->midiChannelBox })
        EXPECT_FALSE (c->isVisible());
}

TEST (StripLayoutTest, InstrumentInputHoldsTheMidiBoxes)
{
    LayoutRig s (100, 880, 100, Type::instrument);
    EXPECT_FALSE (s->inputBox.isVisible());
    EXPECT_FALSE (s->gainKnob.isVisible());
    EXPECT_FALSE (s->phaseButton.isVisible());
    EXPECT_TRUE (s->midiPortBox.isVisible());
    EXPECT_TRUE (s->midiChannelBox.isVisible());
    // Both boxes share the 84 px inner row: 44 for the port, a 2 px gap and 38 for the channel.
    EXPECT_EQ (s->midiChannelBox.getBounds(), R (54, 90, 38, 18));
    EXPECT_EQ (s->midiPortBox.getBounds(), R (8, 90, 44, 18));
    EXPECT_TRUE (s->areas.badge.isEmpty());
}

} // namespace
} // namespace ondrel::test
