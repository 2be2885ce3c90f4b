/*
 * Tests the EQ graph on its own, without the editor around it. The geometry and the filter
 * response are checked first, as handle positions, hit tests and drags all build on them. Mouse
 * handlers are then called directly, with points taken from handlePosition, and the results are
 * read from the effect's parameters and from the two callbacks. At the rig's size one decibel is 7
 * px, which most of the expected gains and positions rest on.
 */
#include "effectui/graphs/EqGraph.h"

#include "effects/dynamics/EqEffect.h"
#include "effects/framework/Biquad.h"
#include "ui/MouseWheel.h"

#include "EffectUiTestSupport.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

/** The EQ editor's graph of a fresh EQ, at the editor's size. */
struct EqGraphRig
{
    EqGraphRig()
    {
        // The callbacks hold this, so a rig has to stay where it was built. Selections are kept in
        // order and changes only counted, which lets a test tell a click that selects from one
        // that edits.
        graph.setBounds (0, 0, 704, 280);
        graph.onBandSelected = [this] (int band) { selections.push_back (band); };
        graph.onChange = [this] { ++changes; };
    }

    /** Puts band 1..6 at a frequency and gain, on, as a bell. */
    void placeBell (int band, float hertz, float gainDb, float q = 1.0f)
    {
        // Only bands 1 to 6 may be passed: the filters have -1 in place of gain, Q and shape. The
        // values are clamped by the effect, so a test that needs an exact handle position must
        // stay within the ranges.
        const auto p = eqBandParams (band);
        eq.setParamClamped (p.on, 1.0f);
        eq.setParamClamped (p.freq, hertz);
        eq.setParamClamped (p.gain, gainDb);
        eq.setParamClamped (p.q, q);
        eq.setParamClamped (p.shape, 0.0f);
    }

    // Positions are absolute within the graph, not steps from the last event, so each drag in a
    // test is measured from the press.
    void press (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { graph.mouseDown (mouseAt (graph, p, mods)); }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { graph.mouseDrag (mouseAt (graph, p, mods)); }
    void release (juce::Point<float> p) { graph.mouseUp (mouseAt (graph, p, {})); }

    // The graph works on eq, so eq must stay declared before it: members are built in this order
    // and destroyed in reverse.
    EqEffect eq;
    EqGraph graph { eq };
    std::vector<int> selections;
    int changes = 0;
};

TEST (EqGraph, ThePlotOfTheEditorsGraph)
{
    EqGraphRig rig;
    auto& graph = rig.graph;

    // The margins take 36 px of the width and 28 of the height, so the plot runs from x 6 to 674
    // and from y 10 to 262. Its 252 px hold 36 dB, which makes 7 px a decibel with 0 dB at 136.
    EXPECT_EQ (graph.plotWidth(), 668.0f);
    EXPECT_EQ (graph.plotHeight(), 252.0f);
    EXPECT_FLOAT_EQ (graph.xForFrequency (20.0), 6.0f);
    EXPECT_FLOAT_EQ (graph.xForFrequency (5.0), 6.0f) << "kept within 20 Hz";
    EXPECT_FLOAT_EQ (graph.xForFrequency (20000.0), 674.0f);
    EXPECT_NEAR (graph.frequencyForX (graph.xForFrequency (1000.0)), 1000.0, 1.0e-3);
    // Points outside the plot are held at its ends, so a drag past the edge cannot leave 20 Hz to
    // 20 kHz.
    EXPECT_DOUBLE_EQ (graph.frequencyForX (-50.0f), 20.0);
    EXPECT_DOUBLE_EQ (graph.frequencyForX (900.0f), 20000.0);
    EXPECT_FLOAT_EQ (graph.yForDb (0.0), 136.0f);
    EXPECT_FLOAT_EQ (graph.yForDb (18.0), 10.0f);
    EXPECT_FLOAT_EQ (graph.yForDb (-18.0), 262.0f);
    EXPECT_NEAR (graph.dbForY (graph.yForDb (7.5)), 7.5, 1.0e-5);

    // 20 - 36 and 10 - 28 would both be negative, so the sizes have to stop at 0.
    graph.setSize (20, 10);
    EXPECT_EQ (graph.plotWidth(), 0.0f) << "never below 0";
    EXPECT_EQ (graph.plotHeight(), 0.0f);
}

TEST (EqGraph, AHighPassOfSlopeThreeIsFourButterworthSections)
{
    EqGraphRig rig;
    rig.eq.setParamClamped (EqEffect::hpOn, 1.0f);
    rig.eq.setParamClamped (EqEffect::hpFreq, 120.0f);
    rig.eq.setParamClamped (EqEffect::hpSlope, 3.0f);

    const auto sections = rig.graph.buildEqSections (EqGraph::designRate);
    // The Q values of an eighth-order Butterworth filter, 1 / (2 cos((2j + 1) * 11.25 degrees)): j
    // = 0 gives 0.5098 and j = 3 gives 2.5629. A slope value of 3 means four sections of 12 dB per
    // octave each.
    const double qs[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };

    for (int j = 0; j < 4; ++j)
    {
        const auto expected = designLowOrHighPassBiquad (true, 120.0, qs[j], 48000.0);
        const auto& s = sections[(size_t) j];
        ASSERT_TRUE (s.enabled) << j;
        EXPECT_NEAR (s.b0, expected.b0, 1.0e-12) << j;
        EXPECT_NEAR (s.b1, expected.b1, 1.0e-12) << j;
        EXPECT_NEAR (s.a1, expected.a1, 1.0e-12) << j;
        EXPECT_NEAR (s.a2, expected.a2, 1.0e-12) << j;
    }

    // The other sections stay off because a fresh EQ has its low-pass off and no gain in its bells
    // and shelves.
    for (int j = 4; j < EqGraph::numSections; ++j)
        EXPECT_FALSE (sections[(size_t) j].enabled) << j;

    // Half the power is 10 log10(0.5) = -3.0103 dB, and a Butterworth filter has that at its
    // cutoff whatever its order. 30 Hz is two octaves lower, so the limit of -45 dB leaves a wide
    // margin.
    EXPECT_NEAR (EqGraph::eqResponseDb (sections, 0, 4, 120.0), -3.0103, 0.01) << "Butterworth: -3 dB at the cutoff";
    EXPECT_LT (EqGraph::eqResponseDb (sections, 0, 4, 30.0), -45.0) << "48 dB an octave below";

    // A filter that is on rides the curve at its cutoff; off, it sits on the 0 dB line.
    EXPECT_NEAR (rig.graph.handlePosition (0).y, rig.graph.yForDb (-3.0103), 0.05);
    rig.eq.setParamClamped (EqEffect::hpOn, 0.0f);
    EXPECT_FLOAT_EQ (rig.graph.handlePosition (0).y, rig.graph.yForDb (0.0));
}

TEST (EqGraph, ABandOfNoGainIsDisabledAndABellAddsItsGain)
{
    EqGraphRig rig;
    rig.placeBell (3, 1000.0f, 0.004f);
    auto sections = rig.graph.buildEqSections (EqGraph::designRate);
    // Section 6 belongs to band 3, because the high-pass takes sections 0 to 3 and band 1 starts
    // at 4. The sum over no enabled section is exactly 0, hence the exact comparison.
    EXPECT_FALSE (sections[6].enabled) << "0.004 dB counts as no gain";
    EXPECT_EQ (EqGraph::eqResponseDb (sections, 0, EqGraph::numSections, 1000.0), 0.0);

    rig.placeBell (3, 1000.0f, 6.0f, 1.0f);
    sections = rig.graph.buildEqSections (EqGraph::designRate);
    EXPECT_TRUE (sections[6].enabled);
    // At its centre a bell gives its full gain, while at 20 Hz, more than five octaves away, next
    // to nothing may be left.
    EXPECT_NEAR (EqGraph::eqResponseDb (sections, 0, EqGraph::numSections, 1000.0), 6.0, 0.01);
    EXPECT_NEAR (EqGraph::eqResponseDb (sections, 0, EqGraph::numSections, 20.0), 0.0, 0.05);

    // Switched off, it adds nothing.
    rig.eq.setParamClamped (eqBandParams (3).on, 0.0f);
    EXPECT_FALSE (rig.graph.buildEqSections (EqGraph::designRate)[6].enabled);

    // The graph designs at 48 kHz whatever the effect was prepared for: the same curve.
    rig.eq.setParamClamped (eqBandParams (3).on, 1.0f);
    rig.eq.prepare (44100.0, 512);
    const auto at44 = rig.graph.buildEqSections (EqGraph::designRate);
    // Filter coefficients depend on the sample rate, so an equal b0 shows that designRate was used
    // and not the 44.1 kHz of prepare.
    EXPECT_DOUBLE_EQ (at44[6].b0, sections[6].b0);
}

TEST (EqGraph, TheNearestHandleWithinTwelvePixelsIsHitAndTheLowerBandOnATie)
{
    EqGraphRig rig;
    rig.placeBell (2, 1000.0f, 6.0f);
    rig.placeBell (3, 1000.0f, 6.0f);
    const auto at = rig.graph.handlePosition (2);

    EXPECT_EQ (rig.graph.bandAt (at), 2) << "a tie goes to the lower band";
    // This point is equally far from both handles as well, so the tie rule still decides. The
    // reach is exclusive: 11.9 px hits and exactly 12 does not.
    EXPECT_EQ (rig.graph.bandAt (at + juce::Point<float> (11.9f, 0.0f)), 2);
    EXPECT_EQ (rig.graph.bandAt (at + juce::Point<float> (0.0f, -12.0f)), -1) << "12 px away is a miss";

    rig.placeBell (3, 1000.0f, 3.0f);   // 21 px lower
    // The point is 1 px from band 3 and 20 px from band 2, so the higher band wins once it is
    // nearer.
    EXPECT_EQ (rig.graph.bandAt (rig.graph.handlePosition (3) + juce::Point<float> (0.0f, -1.0f)), 3);
}

TEST (EqGraph, AClickSelectsADragOfThreePixelsSwitchesOnAndMoves)
{
    EqGraphRig rig;
    rig.placeBell (4, 1000.0f, 0.0f);
    const auto q = eqBandParams (4);
    rig.eq.setParamClamped (q.on, 0.0f);
    // The start point is kept because the handle moves during the drag, while every offset below
    // counts from the press.
    const auto start = rig.graph.handlePosition (4);

    rig.press (start);
    EXPECT_EQ (rig.selections, std::vector<int> { 4 });
    EXPECT_EQ (rig.graph.getDragBand(), 4);

    rig.drag (start + juce::Point<float> (2.0f, 0.0f));
    EXPECT_FALSE (rig.graph.hasDragMoved());
    EXPECT_EQ (rig.eq.param (q.on), 0.0f) << "2 px changes nothing";
    EXPECT_EQ (rig.eq.param (q.freq), 1000.0f);
    EXPECT_EQ (rig.changes, 0);

    // The limit is inclusive: 3 px already counts as a drag. From then on the band follows the
    // mouse, and each drag event that edits reports one change, however many parameters it writes.
    rig.drag (start + juce::Point<float> (0.0f, -3.0f));
    EXPECT_TRUE (rig.graph.hasDragMoved());
    EXPECT_EQ (rig.eq.param (q.on), 1.0f) << "at 3 px an off band turns on";
    EXPECT_EQ (rig.changes, 1);

    rig.drag (start + juce::Point<float> (3.0f, -21.0f));
    EXPECT_NEAR (rig.eq.param (q.freq), rig.graph.frequencyForX (start.x + 3.0f), 0.01);
    EXPECT_NEAR (rig.eq.param (q.gain), 3.0f, 0.001) << "21 px up is +3 dB";
    EXPECT_EQ (rig.changes, 2);

    // Shift: a fifth of the mouse's movement, from where the handle was at the press.
    rig.drag (start + juce::Point<float> (50.0f, -70.0f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // A fifth of (50, -70) is (10, -14): 10 px to the right and 14 / 7 = 2 dB up. The result does
    // not depend on the drags before it, so pressing Shift midway rescales the whole movement.
    EXPECT_NEAR (rig.eq.param (q.freq), rig.graph.frequencyForX (start.x + 10.0f), 0.01);
    EXPECT_NEAR (rig.eq.param (q.gain), 2.0f, 0.001);

    // Gains stop at the edges of the plot's range.
    rig.drag (start + juce::Point<float> (0.0f, -400.0f));
    EXPECT_EQ (rig.eq.param (q.gain), 18.0f);

    rig.release (start);
    EXPECT_EQ (rig.graph.getDragBand(), -1);

    // A press on nothing selects nothing.
    rig.press ({ 690.0f, 270.0f });
    // Still one selection: neither the drags nor the press on empty space called onBandSelected
    // again.
    EXPECT_EQ (rig.selections.size(), 1u);
    EXPECT_EQ (rig.graph.getDragBand(), -1);
}

TEST (EqGraph, AltClickPutsABandsGainToZeroButNotAFilters)
{
    EqGraphRig rig;
    rig.placeBell (5, 2000.0f, 9.0f);
    const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    // The point is taken before the press, because the Alt-click itself moves the handle from 9 dB
    // down to the 0 dB line.
    const auto pressedAt = rig.graph.handlePosition (5);
    rig.press (pressedAt, altLeft);
    EXPECT_EQ (rig.eq.param (eqBandParams (5).gain), 0.0f);
    EXPECT_EQ (rig.changes, 1);
    rig.drag (pressedAt + juce::Point<float> (0.0f, -7.0f), altLeft);
    // The mouse is still at the old 9 dB position, yet 7 px up gives 1 dB and not 10, so the
    // drag's origin must be read after the reset.
    EXPECT_NEAR (rig.eq.param (eqBandParams (5).gain), 1.0f, 0.001) << "the drag starts from the reset handle (7 px a dB)";

    rig.release ({});
    // The count restarts here, so that the check below sees only what the press on the low-pass
    // does.
    rig.changes = 0;
    rig.eq.setParamClamped (EqEffect::lpOn, 1.0f);
    const auto lpFreq = rig.eq.param (EqEffect::lpFreq);
    rig.press (rig.graph.handlePosition (7), altLeft);
    EXPECT_EQ (rig.changes, 0) << "Alt does nothing extra on the low-pass";
    EXPECT_EQ (rig.eq.param (EqEffect::lpFreq), lpFreq);
    EXPECT_EQ (rig.selections.back(), 7);
}

TEST (EqGraph, ADoubleClickSwitchesTheBandUnderTheMouse)
{
    EqGraphRig rig;
    const auto at = rig.graph.handlePosition (2);
    ASSERT_EQ (rig.eq.param (eqBandParams (2).on), 1.0f);

    rig.graph.mouseDoubleClick (mouseAt (rig.graph, at, leftButton, 2));
    EXPECT_EQ (rig.eq.param (eqBandParams (2).on), 0.0f);
    // The same point hits again, so switching band 2 off must not have moved its handle. The
    // second double-click then brings back the first state.
    rig.graph.mouseDoubleClick (mouseAt (rig.graph, at, leftButton, 2));
    EXPECT_EQ (rig.eq.param (eqBandParams (2).on), 1.0f);
    EXPECT_EQ (rig.changes, 2);

    rig.graph.mouseDoubleClick (mouseAt (rig.graph, { 690.0f, 270.0f }, leftButton, 2));
    EXPECT_EQ (rig.changes, 2);
}

TEST (EqGraph, TheWheelScalesTheHoveredOrSelectedBandsQWithinItsRange)
{
    struct Row { bool reverse; float deltaY, deltaX; double factor; };
    // Only the direction of the wheel counts, not its size: 0.3 and 0.2 both give one step of
    // 1.12. The horizontal movement serves when there is no vertical one, reversing swaps the
    // factor for its inverse, and no movement leaves Q as it was.
    const Row rows[] = {
        { false, 0.3f, 0.0f, 1.12 }, { false, -0.3f, 0.0f, 1.0 / 1.12 }, { false, 0.0f, 0.2f, 1.12 },
        { true, 0.3f, 0.0f, 1.0 / 1.12 }, { true, -0.3f, 0.0f, 1.12 }, { false, 0.0f, 0.0f, 1.0 },
    };

    for (const auto& row : rows)
    {
        EqGraphRig rig;
        setReverseWheelEnabled (row.reverse);
        rig.graph.selectedBand = 3;
        const int q = eqBandParams (3).q;
        const float before = rig.eq.param (q);
        // No mouseMove came before, so no band is hovered and the wheel acts on the selected one.
        rig.graph.mouseWheelMove (mouseAt (rig.graph, { 690.0f, 270.0f }, {}), wheelOf (row.deltaY, row.deltaX));
        EXPECT_NEAR (rig.eq.param (q), before * row.factor, 1.0e-5) << row.reverse << " " << row.deltaY << " " << row.deltaX;
    }

    // The setting lives outside the rig, so it is put back before the checks below and for later
    // tests.
    setReverseWheelEnabled (false);

    EqGraphRig rig;
    rig.graph.selectedBand = 3;
    const int q3 = eqBandParams (3).q;

    // Sixty steps are more than enough for the whole range: 1.12^41 is already over 100, the ratio
    // of 10 to 0.1. The rest must leave Q at the limit.
    for (int i = 0; i < 60; ++i)
        rig.graph.mouseWheelMove (mouseAt (rig.graph, {}, {}), wheelOf (1.0f));

    EXPECT_EQ (rig.eq.param (q3), 10.0f);

    for (int i = 0; i < 60; ++i)
        rig.graph.mouseWheelMove (mouseAt (rig.graph, {}, {}), wheelOf (-1.0f));

    EXPECT_NEAR (rig.eq.param (q3), 0.1f, 1.0e-6);

    // Over a hovered filter nothing changes, not even the selected band.
    rig.eq.setParamClamped (q3, 1.0f);
    // The hovered band is set by mouseMove, so each wheel check below needs a move first. The
    // high-pass has no Q, and the wheel must not fall back to band 3, although that is the
    // selected one.
    rig.graph.mouseMove (mouseAt (rig.graph, rig.graph.handlePosition (0), {}));
    ASSERT_EQ (rig.graph.getHoverBand(), 0);
    rig.changes = 0;
    rig.graph.mouseWheelMove (mouseAt (rig.graph, rig.graph.handlePosition (0), {}), wheelOf (1.0f));
    EXPECT_EQ (rig.eq.param (q3), 1.0f);
    EXPECT_EQ (rig.changes, 0);

    // The hovered band wins over the selected one.
    rig.graph.mouseMove (mouseAt (rig.graph, rig.graph.handlePosition (5), {}));
    rig.graph.mouseWheelMove (mouseAt (rig.graph, rig.graph.handlePosition (5), {}), wheelOf (1.0f));
    EXPECT_NEAR (rig.eq.param (eqBandParams (5).q), 1.12f, 1.0e-5);
    EXPECT_EQ (rig.eq.param (q3), 1.0f);

    rig.graph.mouseExit (mouseAt (rig.graph, {}, {}));
    EXPECT_EQ (rig.graph.getHoverBand(), -1);
}

TEST (EqGraph, InsideAShiftWheelViewOnlyShiftWithTheWheelChangesQ)
{
    // Counts the wheel events the graph leaves to its parent, which is how a scrolling view around
    // it would receive them.
    struct WheelCountingView : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    EqGraphRig rig;
    WheelCountingView view;
    // The graph finds out through this property on its parent that the plain wheel belongs to the
    // view. The stored value is false here, and the plain wheel is still left alone.
    view.getProperties().set ("fxChainShiftWheel", false);
    view.addAndMakeVisible (rig.graph);
    rig.graph.selectedBand = 2;
    const int q = eqBandParams (2).q;

    rig.graph.mouseWheelMove (mouseAt (rig.graph, {}, {}), wheelOf (1.0f));
    EXPECT_EQ (rig.eq.param (q), 1.0f) << "the plain wheel scrolls the view";
    EXPECT_EQ (view.wheels, 1);

    // With Shift held the movement arrives as deltaX, as some systems report it, and the graph
    // must accept it that way. The view's count stays at 1, so the event was used up and not
    // passed on as well.
    rig.graph.mouseWheelMove (mouseAt (rig.graph, {}, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), wheelOf (0.0f, 1.0f));
    EXPECT_NEAR (rig.eq.param (q), 1.12f, 1.0e-5);
    EXPECT_EQ (view.wheels, 1);
}

TEST (EqGraph, TheReadoutNamesTheBandAndSitsInsideTheGraph)
{
    EqGraphRig rig;
    EXPECT_EQ (rig.graph.readoutText (1), "1   80 Hz   LOW SHELF   0.0 dB   Q 0.71");
    EXPECT_EQ (rig.graph.readoutText (0), "HP   30 Hz");
    EXPECT_EQ (rig.graph.readoutText (7), "LP   16.0 kHz");

    rig.placeBell (4, 1000.0f, -4.5f, 2.5f);
    EXPECT_EQ (rig.graph.readoutText (4), "4   1.00 kHz   BELL   -4.5 dB   Q 2.50");

    const auto box = rig.graph.readoutBox (4);
    const auto handle = rig.graph.handlePosition (4);
    EXPECT_FLOAT_EQ (box.getHeight(), 18.0f);
    // The box is 18 px high and starts 33 px above the handle, so 15 px stay free between them.
    EXPECT_FLOAT_EQ (box.getY(), handle.y - 33.0f) << "above the handle";
    EXPECT_NEAR (box.getCentreX(), handle.x, 0.01f);

    rig.placeBell (4, 1000.0f, 18.0f);
    // At 18 dB the handle is at y 10, and a box above it would start at -23. It goes 14 px below
    // the handle instead, at 24.
    EXPECT_FLOAT_EQ (rig.graph.readoutBox (4).getY(), 10.0f + 14.0f) << "below a handle near the top";

    rig.placeBell (1, 20.0f, 0.0f);
    // Centred on a handle at x 6 or 674 the box would stick out, so it is pushed back until 4 px
    // remain to the graph's edge.
    EXPECT_FLOAT_EQ (rig.graph.readoutBox (1).getX(), 4.0f);
    rig.placeBell (6, 20000.0f, 0.0f);
    const auto right = rig.graph.readoutBox (6);
    EXPECT_FLOAT_EQ (right.getRight(), 704.0f - 4.0f);
}

TEST (EqGraph, PaintsTheFieldTheCurveTheAnalyserAndTheHandles)
{
    EqGraphRig rig;
    rig.eq.setParamClamped (eqBandParams (3).on, 0.0f);
    rig.graph.selectedBand = 2;

    // Renders the graph into a fresh image on every call, so nothing from an earlier picture can
    // satisfy a later check.
    const auto paintGraph = [&rig]
    {
        auto image = blankImage (704, 280);
        juce::Graphics g (image);
        rig.graph.paint (g);
        return image;
    };

    auto image = paintGraph();
    EXPECT_TRUE (near (image.getPixelAt (300, 230), juce::Colour (0xff1a1a1e))) << describe (image.getPixelAt (300, 230));
    // -12 dB lies at 136 + 12 * 7 = 220, and the flat curve of an EQ without gain runs along y
    // 136.
    EXPECT_TRUE (near (image.getPixelAt (300, 220), juce::Colour (0xff2c2c32), 4)) << "the -12 dB line";
    EXPECT_GT (image.getPixelAt (300, 136).getBrightness(), 0.8f) << "the flat curve on the 0 dB line";

    // Band 2 (on) is shaded grey-white, band 3 (off) dark, below their labels.
    const auto on = rig.graph.handlePosition (2), off = rig.graph.handlePosition (3);
    EXPECT_GT (image.getPixelAt ((int) on.x, (int) on.y + 6).getBrightness(), 0.55f);
    EXPECT_TRUE (near (image.getPixelAt ((int) off.x, (int) off.y + 6), juce::Colour (0xff26262a), 4))
        << describe (image.getPixelAt ((int) off.x, (int) off.y + 6));

    // The analyser at a quarter of the height: green under its line.
    rig.graph.setAnalyser (std::vector<float> (335, 0.25f));
    image = paintGraph();
    const auto line = image.getPixelAt (300, 199), filled = image.getPixelAt (300, 230);
    EXPECT_GT (line.getGreen(), line.getRed() + 30) << describe (line);
    EXPECT_GT (filled.getGreen(), juce::Colour (0xff1a1a1e).getGreen() + 10) << describe (filled);

    rig.graph.setAnalyser ({});
    EXPECT_TRUE (rig.graph.getAnalyser().empty());
    image = paintGraph();
    // The pixel that was green must be plain background again, so an empty analyser draws neither
    // line nor fill.
    EXPECT_TRUE (near (image.getPixelAt (300, 230), juce::Colour (0xff1a1a1e)));
}

} // namespace
} // namespace ondrel::test
