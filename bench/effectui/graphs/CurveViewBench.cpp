// One paint of the Env Shaper's curve view into a 760 x 300 image with a 64-node curve, and
// one drag step of its Free tool. Both run at mouse or repaint rate, not on the audio
// thread; the figures are for reference.
#include "effects/space/EnvShaper.h"
#include "effectui/graphs/CurveView.h"

#include "GraphsBenchCalls.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace ondrel;

/** A 64-node curve: a zigzag that no simplification can shorten. */
void setZigzag (CurveView& view)
{
    CurveView::Samples s;
    for (int k = 0; k < CurveView::numSamples; ++k)
        s[(size_t) k] = k % 2 == 0 ? 0.1f : 0.9f;
    view.setFromSamples (s);
}

juce::MouseEvent curveBenchMouse (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &c, &c, now, p, now, 1, false };
}

void BM_CurveViewPaint (benchmark::State& state)
{
    EnvShaper fx;
    CurveView view (fx);
    view.setSize (760, 300);
    setZigzag (view);
    view.playhead = 0.37f;
    juce::Image image (juce::Image::ARGB, 760, 300, true);

    measureEachCall (state, [&]
    {
        juce::Graphics g (image);
        view.paint (g);
    });

    state.counters["nodes"] = (double) view.getNodes().size();
}

void BM_CurveViewFreeDragStep (benchmark::State& state)
{
    EnvShaper fx;
    CurveView view (fx);
    view.setSize (760, 300);
    setZigzag (view);
    view.tool = freeCurveTool;
    view.mouseDown (curveBenchMouse (view, { 10.0f, 150.0f }));

    // Enough room that the stroke's growth is not what is measured.
    int step = 0;
    measureEachCall (state, [&]
    {
        const float x = (float) (step++ % 740) + 10.0f;
        view.mouseDrag (curveBenchMouse (view, { x, 150.0f + 100.0f * std::sin (x * 0.05f) }));
    });

    view.mouseUp (curveBenchMouse (view, { 750.0f, 150.0f }));
}

} // namespace

BENCHMARK (BM_CurveViewPaint)->Apply (graphsCallsFromEnvironment);
BENCHMARK (BM_CurveViewFreeDragStep)->Apply (graphsCallsFromEnvironment);
