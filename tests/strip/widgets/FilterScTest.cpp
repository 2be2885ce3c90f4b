/*
 * Checks the filter sidechain from the stored settings of a strip, through the engine record that
 * moves the cutoff, to the panel that edits them. Settings are clamped when stored, reach the
 * engine's follower record on a push, and the record's live cutoff comes back to the knob on the
 * strip's tick. Index 0 stands for the high-pass and 1 for the low-pass throughout. The engine
 * tests run real audio blocks through two strips, while the panel tests drive knobs, wheel and
 * source box with synthetic events and look at the settings reported back.
 */
#include "AllocationCounter.h"
#include "InsertTestSupport.h"

#include "strip/widgets/FilterScPanel.h"
#include "strip/routing/RoutingCandidates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

// Builds settings in the order source, amount, range, threshold, attack, release, so a test names
// just the values it cares about.
FilterScSettings follower (int src, double amount, double range = 3.0, double thresh = -34.0, double attack = 15.0,
                           double release = 400.0)
{
    FilterScSettings s;
    s.src = src;
    s.amount = amount;
    s.range = range;
    s.thresh = thresh;
    s.attack = attack;
    s.release = release;
    return s;
}

//==============================================================================
TEST (FilterFollowers, StoringClampsEveryValueButTheSource)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // Each number lies outside its range: amount -150 becomes -100, range 10 becomes 6, threshold
    // 5 becomes 0, attack 0 becomes 1 and release 5000 becomes 3000. The final false holds back
    // the push to the engine.
    s.setFilterScSettings (1, follower (7000, -150.0, 10.0, 5.0, 0.0, 5000.0), false);
    const auto& stored = s.filterSc[1];
    // The source is an id and not a quantity, so it is kept even when no strip here has it.
    EXPECT_EQ (stored.src, 7000);
    EXPECT_EQ (stored.amount, -100.0);
    EXPECT_EQ (stored.range, 6.0);
    EXPECT_EQ (stored.thresh, 0.0);
    EXPECT_EQ (stored.attack, 1.0);
    EXPECT_EQ (stored.release, 3000.0);

    // Not pushed: the engine record keeps its start values until the push.
    EXPECT_EQ (s.engineChannel.lpfFollower.keySource.load(), 0);
    s.pushFilterScToEngine();
    auto& f = s.engineChannel.lpfFollower;
    EXPECT_EQ (f.keySource.load(), 7000);
    // The engine takes the amount as a signed fraction: -100 percent arrives as -1.
    EXPECT_FLOAT_EQ (f.direction.load(), -1.0f);
    EXPECT_FLOAT_EQ (f.depth.load(), 6.0f);
    EXPECT_FLOAT_EQ (f.threshold.load(), 0.0f);
    EXPECT_FLOAT_EQ (f.attack.load(), 1.0f);
    EXPECT_FLOAT_EQ (f.release.load(), 3000.0f);
    // Index 1 went to the low-pass record; the high-pass one must stay without a source.
    EXPECT_EQ (s.engineChannel.hpfFollower.keySource.load(), 0);
}

TEST (FilterFollowers, TheKnobNamesTheSourceAndMarksTheLiveCutoff)
{
    StripArea area;
    area.add (Type::audio, 1);
    auto& s = area.add (Type::audio, 2);
    const auto prefix = juce::String ("Right-click: MIDI Learn. The SC button under the knob opens the sidechain. Sidechain: ");

    // The description is written by this refresh, which the strip makes on its tick, so the test
    // calls it by hand.
    s.filterKnobHelpText();
    EXPECT_EQ (s.hpfKnob.getDescription(), prefix + "off");

    // Source id 2 is Audio 1. The amount 49.6 is rounded for the text, which therefore says 50
    // percent.
    s.setFilterScSettings (0, follower (2, 49.6), true);
    EXPECT_EQ (s.hpfKnob.getDescription(), prefix + "Audio 1, amount 50 percent");
    EXPECT_EQ (s.filterScTags[0], "SC1");

    // The source's new name shows on the next tick.
    area.strips[0]->channelName = "Mic";
    // Nothing tells the follower about the rename; the refresh looks the name up again and sees
    // that it differs.
    s.filterKnobHelpText();
    EXPECT_EQ (s.hpfKnob.getDescription(), prefix + "Mic, amount 50 percent");

    // The test writes the field that the engine fills while it runs, so no audio is needed here.
    s.engineChannel.hpfFollower.cutoff = 1234.4f;
    s.filterKnobHelpText();
    EXPECT_EQ (s.hpfKnob.getDescription(), prefix + "Mic, amount 50 percent, cutoff now 1234 hertz");
    ASSERT_TRUE (s.hpfKnob.getProperties().contains ("liveProp"));
    // The marker is stored as a position along the knob's travel, not in hertz, so it has to go
    // through the knob's own skewed scale.
    EXPECT_NEAR ((double) s.hpfKnob.getProperties()["liveProp"], s.hpfKnob.valueToProportionOfLength (1234.4), 1e-6);

    // Moves of half a hertz or less leave the marker alone.
    s.engineChannel.hpfFollower.cutoff = 1234.8f;
    s.filterKnobHelpText();
    // The step from 1234.4 to 1234.8 is 0.4 Hz, so the value shown last is kept and the text is
    // not rebuilt.
    EXPECT_FLOAT_EQ (s.shownLiveCutoff[0], 1234.4f);

    // An amount of 0: the source is named, but no tag, no live cutoff and no marker.
    s.setFilterScSettings (0, follower (2, 0.0), true);
    EXPECT_EQ (s.hpfKnob.getDescription(), prefix + "Mic, amount 0 percent");
    EXPECT_TRUE (s.filterScTags[0].isEmpty());
    EXPECT_FALSE (s.hpfKnob.getProperties().contains ("liveProp"));

    // A source that is not here.
    s.setFilterScSettings (1, follower (250, 20.0), true);
    // An id without a strip still gets a description and a tag, so the user sees that a source is
    // set: 250 gives A49, just as 202 gives A1 further down.
    EXPECT_EQ (s.lpfKnob.getDescription(), prefix + "(not here), amount 20 percent");
    EXPECT_EQ (s.filterScTags[1], "SCA49");
}

TEST (FilterFollowers, AnIdleTickMakesNoText)
{
    StripArea area;
    area.add (Type::audio, 1);
    auto& s = area.add (Type::audio, 2);
    s.setFilterScSettings (0, follower (2, 40.0), true);
    s.setFilterScSettings (1, follower (5003, -40.0), true);
    s.engineChannel.hpfFollower.cutoff = 900.0f;
    // This first refresh builds the texts and is allowed to allocate. It has to come before the
    // counter is armed, or the loop would measure that work too.
    s.filterKnobHelpText();

    // Allocations count from here on. With names, amounts and cutoff unchanged, five refreshes
    // must find nothing to rebuild.
    AllocationCounter::ScopedArm arm;
    for (int i = 0; i < 5; ++i)
        s.filterKnobHelpText();
    EXPECT_EQ (arm.allocations(), 0u);
}

//==============================================================================
/** Two strips on an engine with 512-frame blocks at 48 kHz: Audio 1 hears a constant
    level on input pair 1, Audio 2 follows it with its filters. */
struct FollowRig : EngineFixture
{
    // The level is set before the strips exist, so the first block already carries signal: a peak
    // of 0.5 is about -6.02 dB.
    FollowRig()
    {
        setLevel (0.5f);

        for (int i = 1; i <= 2; ++i)
        {
            auto& s = area.add (Type::audio, i);
            buildRoutingCandidates (s, 9, 10, true);
        }
    }

    // The strips are destroyed here, while the engine and device of the base class still exist.
    ~FollowRig() { area.strips.clear(); }

    void setLevel (float peak)
    {
        // The peak is captured by value, so the generator stays valid after this call. It fills
        // every input channel it is asked for with the same constant, which gives a level without
        // ripple.
        device.setInputGenerator ([peak] (int, float* d, int n, std::int64_t) { juce::FloatVectorOperations::fill (d, peak, n); });
    }

    /** Sets the follower of `filter` on Audio 2, pushes both strips and runs blocks. */
    void follow (int filter, const FilterScSettings& settings, double knobHz, int blocks)
    {
        // Audio 2 is the second strip. Its knob is set without a notification, as the pushes below
        // carry the value over.
        auto& s = *area.strips[1];
        (filter == 0 ? s.hpfKnob : s.lpfKnob).setValue (knobHz, juce::dontSendNotification);
        s.setFilterScSettings (filter, settings, true);

        for (auto& strip : area.strips)
            strip->pushToEngine();

        // The order is updated after both pushes and before the first block, so that block already
        // runs with the new settings.
        engine->updateOrder();
        device.runBlocks (blocks);
    }

    // Returns the engine's own record and not a copy, so a reference taken once shows the values
    // of later blocks as well.
    FilterFollower& record (int filter) { return filter == 0 ? area.strips[1]->engineChannel.hpfFollower
                                                             : area.strips[1]->engineChannel.lpfFollower; }

    StripArea area;
};

TEST (FilterFollowers, OneBlockOfAttackAndOfRelease)
{
    FollowRig rig;
    // One block lasts 512 / 48000 s = 10.667 ms. The level is about 24 dB above the threshold, so
    // the envelope heads for 1 and covers 1 - exp (-10.667 / 15) = 0.5089 of the way.
    rig.follow (0, follower (2, 100.0, 3.0, -30.0, 15.0, 400.0), 200.0, 1);
    auto& f = rig.record (0);
    EXPECT_NEAR (f.level.load(), -6.0206f, 1e-3);
    EXPECT_NEAR (f.envelope.load(), 0.5089f, 1e-4);
    // The move is counted in octaves: 3 x 0.5089 = 1.527 octaves above 200 Hz, which is about 576
    // Hz.
    EXPECT_NEAR (f.cutoff.load(), 200.0f * std::exp2 (3.0f * f.envelope.load()), 0.01f);

    // 200 blocks are about 2.1 s, many times the attack of 15 ms, so the release below starts from
    // a full envelope.
    rig.device.runBlocks (200);
    EXPECT_NEAR (f.envelope.load(), 1.0f, 1e-5);
    rig.setLevel (0.0f);
    rig.device.runBlocks (1);
    // Silence has no finite level in dB; the record reports -120 as its floor.
    EXPECT_EQ (f.level.load(), -120.0f);
    // The fall in one block of release is 1 - exp (-10.667 / 400) = 0.0263.
    EXPECT_NEAR (1.0f - f.envelope.load(), 0.02631f, 1e-4);
}

TEST (FilterFollowers, SteadyStatesOfTheCutoff)
{
    // The expected cutoff is knob x 2 ^ (amount / 100 x range x envelope). The envelope settles at
    // the dB above the threshold divided by 12, at most 1, and the input stays at -6.0206 dB for
    // each row.
    struct Row { int filter; double amount, range, thresh, knob, expected; };
    const Row rows[] = {
        { 0, 100.0, 3.0, -30.0, 200.0, 1600.0 },    // 12 dB or more above: the full move, x 8
        { 1, 100.0, 3.0, -30.0, 4000.0, 20000.0 },  // clamped to 20 kHz
        { 1, -50.0, 2.0, -30.0, 4000.0, 2000.0 },   // half of two octaves down: / 2
        { 0, 100.0, 2.0, -12.0206, 300.0, 600.0 },  // 6 dB above: half the move, x 2
    };

    for (const auto& row : rows)
    {
        // A new rig for each row keeps the envelope and cutoff of one row out of the next.
        FollowRig rig;
        // 400 blocks are about 4.3 s, long enough for an attack of 5 ms to settle.
        rig.follow (row.filter, follower (2, row.amount, row.range, row.thresh, 5.0, 50.0), row.knob, 400);
        EXPECT_NEAR (rig.record (row.filter).cutoff.load(), row.expected, row.expected * 1e-3) << row.knob;

        // The strip reads the live cutoff back on its tick.
        rig.area.strips[1]->pushToEngine();
        // The tolerance is a thousandth of the expected value, since the rows reach from 600 Hz to
        // 20 kHz.
        EXPECT_NEAR (rig.area.strips[1]->shownLiveCutoff[(size_t) row.filter], row.expected, row.expected * 1e-3);
    }
}

//==============================================================================
TEST (FilterScPanel, KnobsSkewAndReportEveryEdit)
{
    std::vector<FilterScSettings> reported;
    // The two null arguments are the lookup of source names and the live feed; the panel has to
    // work without them.
    FilterScPanel panel ("HPF SIDECHAIN - Mic", follower (0, 25.0, 2.5), [&] (const FilterScSettings& s) { reported.push_back (s); },
                         nullptr, nullptr);

    EXPECT_EQ (panel.getWidth(), 372);
    EXPECT_EQ (panel.getHeight(), 430);
    EXPECT_EQ (panel.getTitle(), "HPF SIDECHAIN - Mic");
    // Rows 3 and 4 are attack and release. A skew of log (0.5) / log ((30 - 1) / (200 - 1)) =
    // 0.35989 puts 30 ms at the middle of the attack knob, which spreads out the short times.
    EXPECT_NEAR (panel.rows[3].knob.getSkewFactor(), 0.35989, 1e-5);
    EXPECT_NEAR (panel.rows[4].knob.getSkewFactor(), 0.29709, 1e-5);
    EXPECT_NEAR (panel.rows[3].knob.proportionOfLengthToValue (0.5), 30.0, 1e-6);
    EXPECT_DOUBLE_EQ (panel.rows[0].knob.getSkewFactor(), 1.0);

    // The rows run in the order amount, range, threshold, attack, release, and the index alone
    // decides the unit and the number of decimals.
    EXPECT_EQ (panel.rows[0].value.getText(), "25 %");
    EXPECT_EQ (panel.rows[1].value.getText(), "2.5 oct");
    EXPECT_EQ (FilterScPanel::valueText (1, 3.0), "3.0 oct");
    EXPECT_EQ (FilterScPanel::valueText (2, -34.0), "-34 dB");
    EXPECT_EQ (FilterScPanel::valueText (4, 400.0), "400 ms");
    EXPECT_TRUE (panel.rows[4].knob.getTooltip().contains ("Double-click or Option + click = 400 ms. Right-click = menu."));

    // The synchronous notification runs the report inside this call, so it can be checked on the
    // next line.
    panel.rows[2].knob.setValue (-20.0, juce::sendNotificationSync);
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].thresh, -20.0);
    // A report carries the whole set of settings, so the values that were not touched must come
    // along unchanged.
    EXPECT_EQ (reported[0].amount, 25.0);
    EXPECT_EQ (panel.rows[2].value.getText(), "-20 dB");

    // Double-click and Alt-click return to the default; the right press asks for the menu.
    int menuFor = -1;
    panel.onKnobMenu = [&] (int knob) { menuFor = knob; };
    auto& range = panel.rows[1].knob;
    // The range started at 2.5, so a return to 3.0 shows the default and not the value the panel
    // was opened with.
    range.mouseDown (mouseAt (range, { 10.0f, 10.0f }, altLeft));
    EXPECT_EQ (range.getValue(), 3.0);
    range.mouseDown (mouseAt (range, { 10.0f, 10.0f }, right));
    EXPECT_EQ (menuFor, 1);
}

TEST (FilterScPanel, WheelStepsByKnob)
{
    // Default settings start the amount at 0 and the range at 3.0. All callbacks are null, so the
    // edits below also show that a panel without listeners takes them.
    FilterScPanel panel ("t", {}, nullptr, nullptr, nullptr);
    auto& amount = panel.rows[0].knob;
    auto& range = panel.rows[1].knob;

    // A negative delta raises the value. The size of a notch does not matter: -0.2 moves the
    // amount by one whole step of 1.
    amount.mouseWheelMove (mouseAt (amount, { 5.0f, 5.0f }), wheel (-0.2f));
    EXPECT_DOUBLE_EQ (amount.getValue(), 1.0);
    // Ctrl makes the step ten times finer, so the amount goes from 1.0 to 0.9.
    amount.mouseWheelMove (mouseAt (amount, { 5.0f, 5.0f }, ctrlLeft), wheel (0.2f));
    EXPECT_NEAR (amount.getValue(), 0.9, 1e-9);
    range.mouseWheelMove (mouseAt (range, { 5.0f, 5.0f }), wheel (-0.2f));
    EXPECT_NEAR (range.getValue(), 3.1, 1e-9);
    // A delta of zero has no direction and must not count as a step either way.
    range.mouseWheelMove (mouseAt (range, { 5.0f, 5.0f }), wheel (0.0f));
    EXPECT_NEAR (range.getValue(), 3.1, 1e-9);

    // Smooth deltas add up to 0.12 first.
    range.mouseWheelMove (mouseAt (range, { 5.0f, 5.0f }), wheel (-0.05f, 0.0f, true));
    EXPECT_NEAR (range.getValue(), 3.1, 1e-9);
    // The -0.05 from before was kept: together with -0.08 it makes -0.13, which passes 0.12 and
    // gives one step of 0.1.
    range.mouseWheelMove (mouseAt (range, { 5.0f, 5.0f }), wheel (-0.08f, 0.0f, true));
    EXPECT_NEAR (range.getValue(), 3.2, 1e-9);
}

TEST (FilterScPanel, TheSourceBox)
{
    // Announcements are made for a screen reader, so one has to appear active before the box is
    // used.
    ScopedScreenReader reader (true);
    Announcements said;
    std::vector<FilterScSettings> reported;
    // The stored source 5003 is missing from the list set below, so its text has to come from the
    // name lookup.
    FilterScPanel panel ("t", follower (5003, 50.0), [&] (const FilterScSettings& s) { reported.push_back (s); },
                         [] (int id) { return "Bus " + juce::String (id - 5000); }, nullptr);
    // The entry without a name is left out, and the one marked false is listed but disabled.
    panel.setSources ({ { 2, "Mic", true }, { 3, "", true }, { 201, "FX", false } });

    auto& box = panel.sourceBox;
    EXPECT_EQ (box.getItemText (0), "None");
    // "None", "Mic" and "FX" remain. Item ids are 100 plus the position in the full list, so
    // leaving out the second entry does not move FX away from 102.
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getText(), "Bus 3");   // a stored source that is not offered
    EXPECT_FALSE (box.isItemEnabled (102));
    // Filling the box and showing the stored source are not edits, so nothing may be reported.
    EXPECT_TRUE (reported.empty());

    box.setSelectedId (100, juce::sendNotificationSync);
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0].src, 2);
    EXPECT_EQ (said.texts.joinIntoString ("|"), "Sidechain source Mic");

    // Item 1 is "None": it reports source 0 and adds no announcement.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (reported.back().src, 0);
    EXPECT_EQ (said.texts.size(), 1);
}

TEST (FilterScPanel, TheLiveViewFillsItsRings)
{
    // The feed captures both variables by reference, so assigning to them sets what the next tick
    // reads.
    float level = -120.0f, cutoff = 0.0f;
    FilterScPanel panel ("t", {}, nullptr, nullptr, [&] (float& l, float& c) { l = level; c = cutoff; });
    // This stands in for the knob's cutoff, which the history draws whenever the feed gives a live
    // cutoff of 0.
    panel.baseCutoff = 500.0f;
    EXPECT_EQ (panel.levelRing[0], -120.0f);
    EXPECT_EQ (panel.cutoffRing[0], 0.0f);

    panel.tick();
    // The floor of -120 reads as -inf, and a cutoff of 0 means that the follower does not move the
    // filter.
    EXPECT_EQ (panel.liveLabel.getText(), "Level -inf dB   |   Cutoff now = knob   |   green: source, orange: cutoff");
    EXPECT_EQ (panel.cutoffRing[0], 500.0f);
    EXPECT_EQ (panel.writePosition, 1);

    level = -23.456789f;
    cutoff = 2500.0f;
    panel.tick();
    // The level is shown with six significant digits and without trailing zeros, so -6 below has
    // no decimals.
    EXPECT_EQ (panel.liveLabel.getText(), "Level -23.4568 dB   |   Cutoff now 2.5 kHz   |   green: source, orange: cutoff");
    EXPECT_EQ (panel.cutoffRing[1], 2500.0f);
    level = -6.0f;
    panel.tick();
    EXPECT_TRUE (panel.liveLabel.getText().startsWith ("Level -6 dB"));

    // Three ticks came before, so these make it 150, the length of the rings, and the write
    // position wraps to 0.
    for (int i = 0; i < 147; ++i)
        panel.tick();
    EXPECT_EQ (panel.writePosition, 0);

    // The meter and the history paint without trouble.
    juce::Image image (juce::Image::ARGB, 372, 430, true);
    juce::Graphics g (image);
    panel.paint (g);
    const auto meter = panel.meterBar;
    // At -6 dB the bar is lit at its left end but does not reach the right one.
    EXPECT_TRUE (nearColour (image.getPixelAt (meter.getX() + 3, meter.getCentreY()), juce::Colour (0xff40c040), 8));
    EXPECT_TRUE (nearColour (image.getPixelAt (meter.getRight() - 3, meter.getCentreY()), juce::Colour (0xff101014), 8));
}

//==============================================================================
TEST (FilterScPanel, TheStripsPanelEditsTheStrip)
{
    StripArea area;
    LearnRecorder learn;
    area.add (Type::audio, 1);
    auto& s = area.add (Type::audio, 2);
    area.add (Type::aux, 1);
    area.add (Type::group, 1);
    area.add (Type::instrument, 3);
    // The panel takes its base cutoff from the knob when it is made, so the value has to be set
    // first.
    s.hpfKnob.setValue (250.0, juce::dontSendNotification);

    auto panel = s.makeFilterScPanel (0);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getTitle(), "HPF SIDECHAIN - Audio 2");
    EXPECT_FLOAT_EQ (panel->baseCutoff, 250.0f);
    // The strip itself and the group are not offered. The rest come in the order audio, aux,
    // instrument, whatever order they were added in.
    ASSERT_EQ (panel->candidates.size(), 3u);
    EXPECT_EQ (panel->candidates[0].id, 2);
    EXPECT_EQ (panel->candidates[1].id, 202);
    EXPECT_EQ (panel->candidates[2].id, 104);

    // Item 101 is the second candidate, the aux with id 202. The edit has to reach both the stored
    // settings and the engine record without a separate push.
    panel->sourceBox.setSelectedId (101, juce::sendNotificationSync);
    EXPECT_EQ (s.filterSc[0].src, 202);
    EXPECT_EQ (s.engineChannel.hpfFollower.keySource.load(), 202);
    panel->rows[0].knob.setValue (60.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (s.engineChannel.hpfFollower.direction.load(), 0.6f);
    EXPECT_EQ (s.filterScTags[0], "SCA1");

    // The knob menu: a reset for every knob, the learn items for the amount only.
    EXPECT_EQ (s.buildScKnobMenu (0, 1).getNumItems(), 1);
    EXPECT_EQ (s.buildScKnobMenu (0, 0).getNumItems(), 3);
    // Two menus were built, but the learn items were asked for once, for the amount knob.
    EXPECT_EQ (learn.builtFor.joinIntoString ("|"), "0:2/hpfsc");
    // Result 900 is the reset: it takes the amount from 60 back to 0. Other results, such as the 1
    // below, go to MIDI Learn.
    s.onScKnobMenuResult (panel.get(), 0, 0, 900);
    EXPECT_EQ (s.filterSc[0].amount, 0.0);
    s.onScKnobMenuResult (panel.get(), 0, 0, 1);
    EXPECT_EQ (learn.handledFor.joinIntoString ("|"), "0:2/hpfsc");

    // The filter knob's own menu.
    EXPECT_EQ (s.buildFilterScMenu (1).getNumItems(), 2);
    // 99 is the menu's own item and must not reach MIDI Learn; 5 is passed on under the key of the
    // low-pass knob.
    s.onFilterScMenuResult (1, 99);
    s.onFilterScMenuResult (1, 5);
    EXPECT_EQ (learn.handledFor.joinIntoString ("|"), "0:2/hpfsc|0:2/lpf");

    // Its callbacks do nothing once the strip is gone.
    area.strips.clear();
    // The panel outlives its strip here, so the edit and the tick must both notice that the strip
    // is gone. The level then stays at its start value.
    panel->rows[0].knob.setValue (30.0, juce::sendNotificationSync);
    panel->tick();
    EXPECT_EQ (panel->latestLevel, -120.0f);
}

} // namespace
} // namespace ondrel::test
