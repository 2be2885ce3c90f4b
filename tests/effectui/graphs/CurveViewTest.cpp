#include "effectui/graphs/CurveView.h"

#include "effects/space/EnvShaper.h"
#include "effectui/ShiftWheel.h"

#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

/** The Env Shaper's parameters, noting every parameter whose range is looked up (each
    clamped store looks up its own) while `noting` is set. */
class NotingEnvShaper final : public EnvShaperEffect
{
public:
    NotingEnvShaper() { initParamValues(); }

    int typeId() const override { return 20; }
    juce::String name() const override { return "Env Shaper"; }
    int numParams() const override { return table.numParams(); }
    const ParamDef* paramDef (int i) const override
    {
        if (noting)
            noted.push_back (i);

        return table.paramDef (i);
    }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    float playPosition() const noexcept override { return position; }
    float currentGain() const noexcept override { return 1.0f; }

    EnvShaper table;
    float position = 0.0f;
    bool noting = false;
    mutable std::vector<int> noted;
};

constexpr int curveTestWidth = 640;
constexpr int curveTestHeight = 216;

/** A view of 640 x 216: position = x / 640, y = 200 (1 - level) + 8. */
struct CurveFixture
{
    explicit CurveFixture (bool ramp = true)
    {
        view.setSize (curveTestWidth, curveTestHeight);
        view.onAnnounce = [this] (const juce::String& text) { spoken.add (text); };

        if (ramp)
        {
            CurveView::Samples s;
            for (int k = 0; k < 64; ++k)
                s[(size_t) k] = (float) k / 63.0f;
            view.setFromSamples (s);
        }
    }

    juce::Point<float> at (float position, float level) const
    {
        return { position * (float) curveTestWidth, 200.0f * (1.0f - level) + 8.0f };
    }

    void press (juce::Point<float> p) { view.mouseDown (mouseAt (view, p, leftButton)); }
    void drag (juce::Point<float> p) { view.mouseDrag (mouseAt (view, p, leftButton)); }
    void release (juce::Point<float> p) { view.mouseUp (mouseAt (view, p, {})); }
    void click (juce::Point<float> p) { press (p); release (p); }

    NotingEnvShaper fx;
    CurveView view { fx };
    juce::StringArray spoken;
};

TEST (CurveView, EvaluatesBendsStepsAndTheEmptyCurve)
{
    EXPECT_NEAR (evalEnvCurve ({ { 0.0f, 0.0f, 0.5f, false }, { 1.0f, 1.0f, 0.0f, false } }, 0.5f), 0.7749f, 1.0e-4f);
    EXPECT_FLOAT_EQ (evalEnvCurve ({ { 0.0f, 0.3f, 0.0f, true }, { 1.0f, 1.0f, 0.0f, false } }, 0.9f), 0.3f);
    EXPECT_FLOAT_EQ (evalEnvCurve ({}, 0.4f), 1.0f);
}

TEST (CurveView, ASixteenPointCurveLoadsExpandedAndTheFirstEditWritesSixtyFourPoints)
{
    CurveFixture f (false);
    ASSERT_LE (f.fx.param (EnvShaper::curveResolution), 0.5f);

    const auto& s = f.view.getSamples();
    EXPECT_FLOAT_EQ (s[0], 0.0f);
    EXPECT_NEAR (s[21], 0.82f, 1.0e-6f);
    EXPECT_FLOAT_EQ (s[63], 1.0f);
    EXPECT_FALSE (f.view.wasLastIn64Points());
    EXPECT_EQ (f.view.getNodes().front().x, 0.0f);
    EXPECT_EQ (f.view.getNodes().back().x, 1.0f);

    f.fx.noting = true;
    f.view.mouseDoubleClick (mouseAt (f.view, f.at (0.55f, 0.2f), leftButton, 2));
    f.fx.noting = false;

    ASSERT_EQ (f.fx.noted.size(), 65u);
    EXPECT_EQ (f.fx.noted[0], EnvShaper::curveResolution);
    for (int k = 0; k < 64; ++k)
    {
        EXPECT_EQ (f.fx.noted[(size_t) k + 1], EnvShaper::firstPoint + k);
        EXPECT_FLOAT_EQ (f.fx.param (EnvShaper::firstPoint + k), f.view.getSamples()[(size_t) k] * 100.0f);
    }

    EXPECT_EQ (f.fx.param (EnvShaper::curveResolution), 1.0f);
    EXPECT_TRUE (f.view.wasLastIn64Points());
    EXPECT_EQ (f.spoken.joinIntoString ("/"), "Node added");
}

TEST (CurveView, ALineClickNearANodeSetsItsLevelOnly)
{
    CurveFixture f;
    f.view.tool = lineCurveTool;
    ASSERT_EQ (f.view.getNodes().size(), 2u);

    f.click (f.at (0.5f, 0.5f));
    ASSERT_EQ (f.view.getNodes().size(), 3u);
    EXPECT_FLOAT_EQ (f.view.getNodes()[1].x, 0.5f);

    f.view.snapDivisions = 0;
    f.click (f.at (0.498f, 0.84f));
    ASSERT_EQ (f.view.getNodes().size(), 3u);
    EXPECT_FLOAT_EQ (f.view.getNodes()[1].x, 0.5f);
    EXPECT_NEAR (f.view.getNodes()[1].y, 0.84f, 1.0e-5f);
    EXPECT_NEAR (f.fx.param (EnvShaper::firstPoint + 32), f.view.curveValue (32.0f / 63.0f) * 100.0f, 1.0e-3f);
}

TEST (CurveView, ADraggedInnerNodeSweepsItsNeighboursAndStopsShortOfTheEnds)
{
    struct Case { float to; float expectedX; };
    const Case cases[] = { { 1.2f, 0.994f }, { -0.3f, 0.006f } };

    for (const auto& c : cases)
    {
        CurveFixture f;
        f.view.tool = lineCurveTool;
        for (float x : { 0.25f, 0.5f, 0.75f })
            f.click (f.at (x, x));
        ASSERT_EQ (f.view.getNodes().size(), 5u);

        f.view.tool = selectCurveTool;
        f.view.snapDivisions = 0;
        const int from = c.to > 0.5f ? 1 : 3;
        f.press (f.at (f.view.getNodes()[(size_t) from].x, f.view.getNodes()[(size_t) from].y));
        EXPECT_TRUE (f.view.isMouseDown());
        f.drag (f.at (c.to, 0.3f));
        f.release (f.at (c.to, 0.3f));

        const auto& nodes = f.view.getNodes();
        ASSERT_EQ (nodes.size(), 3u) << c.to;
        EXPECT_NEAR (nodes[1].x, c.expectedX, 1.0e-6f);
        EXPECT_NEAR (nodes[1].y, 0.3f, 1.0e-5f);
        EXPECT_EQ (nodes[0].x, 0.0f);
        EXPECT_EQ (nodes[2].x, 1.0f);
        EXPECT_TRUE (f.spoken[0].startsWith ("Node 2 at ")) << f.spoken[0];
        EXPECT_FALSE (f.view.isMouseDown());
    }
}

TEST (CurveView, DoubleClicksAddAndRemoveInnerNodesButNeverTheEnds)
{
    CurveFixture f;
    const auto before = f.view.getSamples();

    for (float x : { 0.0f, 1.0f })
    {
        f.view.mouseDoubleClick (mouseAt (f.view, f.at (x, x), leftButton, 2));
        EXPECT_EQ (f.view.getNodes().size(), 2u);
    }

    EXPECT_TRUE (f.spoken.isEmpty());
    f.view.mouseDoubleClick (mouseAt (f.view, f.at (0.25f, 0.9f), leftButton, 2));
    ASSERT_EQ (f.view.getNodes().size(), 3u);
    EXPECT_NEAR (f.view.getNodes()[1].y, 0.25f, 1.0e-5f);   // on the curve: the shape stays

    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_NEAR (f.view.getSamples()[k], before[k], 1.0e-5f);

    f.view.mouseDoubleClick (mouseAt (f.view, f.at (0.25f, 0.25f), leftButton, 2));
    EXPECT_EQ (f.view.getNodes().size(), 2u);
    EXPECT_EQ (f.spoken.joinIntoString ("/"), "Node added/Node removed");
}

TEST (CurveView, SegmentsBendByDraggingAndNodesAnnounceWhereTheyLanded)
{
    CurveFixture f;
    f.view.tool = bendCurveTool;

    // Seventy pixels up over the straight ramp bends it by one; the handle sits mid-segment.
    f.press (f.at (0.3f, 0.5f));
    f.drag (f.at (0.3f, 0.5f) - juce::Point<float> (0.0f, 70.0f));
    f.release (f.at (0.3f, 0.5f) - juce::Point<float> (0.0f, 70.0f));
    EXPECT_FLOAT_EQ (f.view.getNodes()[0].bend, 1.0f);
    EXPECT_GT (f.view.getSamples()[20], 20.0f / 63.0f + 0.1f);
    EXPECT_EQ (f.spoken[0], "Segment bend 1.00");

    f.view.tool = selectCurveTool;
    const float m = f.view.curveValue (0.5f);
    f.press (f.at (0.5f, m));
    f.drag (f.at (0.5f, m) + juce::Point<float> (0.0f, 500.0f));
    f.release (f.at (0.5f, m) + juce::Point<float> (0.0f, 500.0f));
    EXPECT_FLOAT_EQ (f.view.getNodes()[0].bend, -1.0f);
    EXPECT_EQ (f.spoken[1], "Segment bend -1.00");

    // The third node at a quarter of the cycle and level 0.8.
    f.view.tool = lineCurveTool;
    f.click (f.at (0.125f, 0.1f));
    f.press (f.at (0.25f, 0.8f));
    f.release (f.at (0.25f, 0.8f));
    EXPECT_EQ (f.spoken[f.spoken.size() - 1], "Node 3 at 25 percent of the cycle, level 80 percent");
}

TEST (CurveView, ZoomsWithinItsLimitsAndTheWheelPansOnlyWhenZoomedIn)
{
    CurveFixture f;
    f.view.zoomBy (1.6f);
    EXPECT_FLOAT_EQ (f.view.getViewWidth(), 1.0f);

    f.view.mouseWheelMove (mouseAt (f.view, {}, {}), wheelOf (0.5f));
    EXPECT_FLOAT_EQ (f.view.getViewStart(), 0.0f);

    for (int k = 0; k < 10; ++k)
        f.view.zoomBy (0.625f);
    EXPECT_FLOAT_EQ (f.view.getViewWidth(), 0.125f);
    EXPECT_NEAR (f.view.getViewStart(), 0.4375f, 1.0e-6f);

    f.view.mouseWheelMove (mouseAt (f.view, {}, {}), wheelOf (0.5f));
    EXPECT_NEAR (f.view.getViewStart(), 0.4375f - 0.125f * 0.25f, 1.0e-6f);
    f.view.mouseWheelMove (mouseAt (f.view, {}, {}), wheelOf (0.1f, -1.0f));
    EXPECT_NEAR (f.view.getViewStart(), 0.4375f - 0.125f * 0.25f + 0.0625f, 1.0e-6f);

    f.view.mouseWheelMove (mouseAt (f.view, {}, juce::ModifierKeys::ctrlModifier), wheelOf (-0.2f));
    EXPECT_NEAR (f.view.getViewWidth(), 0.15625f, 1.0e-6f);
    f.view.mouseWheelMove (mouseAt (f.view, {}, juce::ModifierKeys::ctrlModifier), wheelOf (0.2f));
    EXPECT_NEAR (f.view.getViewWidth(), 0.125f, 1.0e-6f);

    // Inside a scrolling chain the plain wheel belongs to the container.
    juce::Component chain;
    chain.getProperties().set (fxChainShiftWheelProperty, true);
    chain.addChildComponent (f.view);
    const float start = f.view.getViewStart();
    f.view.mouseWheelMove (mouseAt (f.view, {}, {}), wheelOf (0.5f));
    EXPECT_FLOAT_EQ (f.view.getViewStart(), start);
    f.view.mouseWheelMove (mouseAt (f.view, {}, juce::ModifierKeys::shiftModifier), wheelOf (0.5f));
    EXPECT_NE (f.view.getViewStart(), start);
}

TEST (CurveView, ProxiesStandForSixteenSamples)
{
    CurveFixture f;
    const int expectedSample[] = { 0, 4, 8, 13, 17, 21, 25, 29, 34, 38, 42, 46, 50, 55, 59, 63 };
    const int expectedPercent[] = { 0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100 };

    for (int k = 0; k < CurveView::numProxies; ++k)
    {
        EXPECT_EQ (CurveView::proxySample (k), expectedSample[k]);
        auto& proxy = f.view.getProxy (k);
        EXPECT_EQ (proxy.getTitle(), "Curve at " + juce::String (expectedPercent[k]) + " percent of the cycle");
        EXPECT_EQ (proxy.getBounds(), f.view.getLocalBounds());
        EXPECT_NEAR (proxy.getActions().getValue(), (double) expectedSample[k] / 63.0 * 100.0, 1.0e-3);
    }

    EXPECT_EQ (f.view.getProxy (5).getActions().getText(), "33 percent");
    f.view.getProxy (5).getActions().setValue (50.0);
    EXPECT_FLOAT_EQ (f.view.getSamples()[21], 0.5f);
    EXPECT_FLOAT_EQ (f.fx.param (EnvShaper::firstPoint + 21), 50.0f);
    EXPECT_GT (f.view.getNodes().size(), 2u);
}

TEST (CurveView, ANonFiniteCurveValueReadsAsItsDefault)
{
    NotingEnvShaper fx;
    fx.setParam (EnvShaper::curveResolution, 1.0f);
    for (int k = 0; k < 64; ++k)
        fx.setParam (EnvShaper::firstPoint + k, 50.0f);
    fx.setParam (EnvShaper::firstPoint + 4, std::nanf (""));
    fx.setParam (EnvShaper::firstPoint + 9, INFINITY);

    CurveView view (fx);
    view.setSize (curveTestWidth, curveTestHeight);
    EXPECT_FLOAT_EQ (view.getSamples()[4], fx.paramDef (EnvShaper::firstPoint + 4)->defaultValue * 0.01f);
    EXPECT_FLOAT_EQ (view.getSamples()[9], fx.paramDef (EnvShaper::firstPoint + 9)->maxValue * 0.01f);

    for (const auto& n : view.getNodes())
        EXPECT_TRUE (std::isfinite (n.x) && std::isfinite (n.y));

    view.syncFromEffect();   // the crafted values do not count as a change on every sync
    view.mouseDoubleClick (mouseAt (view, { 320.0f, 108.0f }, leftButton, 2));

    for (int k = 0; k < 64; ++k)
        EXPECT_TRUE (std::isfinite (fx.param (EnvShaper::firstPoint + k))) << k;
}

TEST (CurveView, StepsFreeDrawingAndSync)
{
    CurveFixture f;
    f.view.tool = stepsCurveTool;
    f.view.stepCount = 4;
    f.press (f.at (0.1f, 0.9f));
    f.drag (f.at (0.6f, 0.2f));
    f.release (f.at (0.6f, 0.2f));

    ASSERT_EQ (f.view.getNodes().size(), 5u);
    EXPECT_TRUE (f.view.getNodes()[0].step);
    EXPECT_NEAR (f.fx.param (EnvShaper::firstPoint + 5), 90.0f, 1.0e-3f);
    EXPECT_NEAR (f.fx.param (EnvShaper::firstPoint + 40), 20.0f, 1.0e-3f);
    EXPECT_EQ (f.spoken[0], "Steps drawn");

    // A single Free point changes nothing; a fast stroke fills the skipped columns.
    f.view.tool = freeCurveTool;
    const auto before = f.view.getSamples();
    f.press (f.at (0.5f, 0.0f));
    f.release (f.at (0.5f, 0.0f));
    EXPECT_EQ (f.view.getSamples(), before);

    f.press (f.at (10.0f / 63.0f, 0.0f));
    f.drag (f.at (20.0f / 63.0f, 1.0f));
    f.release (f.at (20.0f / 63.0f, 1.0f));
    EXPECT_NEAR (f.view.getSamples()[10], 0.0f, 1.0e-5f);
    EXPECT_NEAR (f.view.getSamples()[15], 0.5f, 1.0e-5f);
    EXPECT_NEAR (f.view.getSamples()[20], 1.0f, 1.0e-5f);

    // Outside changes in 64-point mode show on the next sync, but never during a gesture.
    f.fx.setParam (EnvShaper::firstPoint + 60, 0.0f);
    f.press (f.at (0.9f, 0.5f));
    f.view.syncFromEffect();
    EXPECT_NE (f.view.getSamples()[60], 0.0f);
    f.view.mouseUp (mouseAt (f.view, f.at (0.9f, 0.5f), {}));
    f.fx.setParam (EnvShaper::firstPoint + 60, 0.0f);
    f.view.syncFromEffect();
    EXPECT_EQ (f.view.getSamples()[60], 0.0f);

    // Back in 16-point mode the view reloads once from the sixteen points.
    f.fx.setParam (EnvShaper::curveResolution, 0.0f);
    f.view.syncFromEffect();
    EXPECT_FALSE (f.view.wasLastIn64Points());
}

TEST (CurveView, PresetsSmoothingAndPaintingStayFinite)
{
    CurveFixture f;
    f.view.loadPresetShape (3);   // "Gate"
    EXPECT_FLOAT_EQ (f.view.getSamples()[0], 1.0f);
    EXPECT_FLOAT_EQ (f.view.getSamples()[63], 0.0f);
    f.view.loadPresetShape (99);
    EXPECT_FLOAT_EQ (f.view.getSamples()[0], 1.0f);

    f.view.smoothCurve();
    EXPECT_FLOAT_EQ (f.view.getSamples()[0], 1.0f);
    EXPECT_GT (f.view.getSamples()[33], 0.0f);
    EXPECT_LT (f.view.getSamples()[33], 1.0f);

    juce::Image image (juce::Image::ARGB, curveTestWidth, curveTestHeight, true);
    for (int tool = 0; tool < 5; ++tool)
    {
        f.view.tool = tool;
        f.view.playhead = tool == 4 ? std::nanf ("") : 0.3f;
        juce::Graphics g (image);
        f.view.paint (g);
    }

    EXPECT_EQ (image.getPixelAt (curveTestWidth / 2, 2).getAlpha(), 255);
}

} // namespace
} // namespace ondrel::test
