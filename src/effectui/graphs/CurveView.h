#pragma once

#include "effects/space/EnvCurve.h"
#include "effects/space/EnvShaper.h"
#include "ui/A11yProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

/** The curve view's tools. */
enum CurveTool
{
    selectCurveTool,   ///< drag nodes and segment handles
    lineCurveTool,     ///< a click adds a node on a straight segment and drags it
    bendCurveTool,     ///< a drag over a segment bends it
    freeCurveTool,     ///< freehand drawing, turned into nodes on release
    stepsCurveTool     ///< paints the columns of a staircase
};

//==============================================================================
/**
    The Env Shaper's editable volume curve. The effect keeps the curve as 64 samples
    (P1..P64 in percent, or 16 of them expanded with Catmull-Rom in 16-point mode); the
    view turns them into a few nodes (simplified at 0.012), edits the nodes with its five
    tools and writes every edit back as 64 samples, switching the effect to 64 points
    (Curve Res first, then P1..P64). It shows the effect's playhead, zooms into part of
    the cycle (0.125 .. 1 of it) and offers one accessible slider per sixteenth.

    No timer of its own: the editor sets the playhead and asks it to resynchronise.
    Message thread; the effect outlives the view.
*/
class CurveView : public juce::Component
{
public:
    static constexpr int numSamples = 64;
    static constexpr int numProxies = 16;
    using Samples = std::array<float, numSamples>;

    explicit CurveView (EnvShaperEffect& effect);
    ~CurveView() override;

    int tool = selectCurveTool;
    int snapDivisions = 16;   ///< grid and snap divisions of the cycle; 0 = snap off
    int stepCount = 8;        ///< columns of the Steps tool: 4, 8, 16 or 32
    float playhead = 0.0f;    ///< the effect's place in its cycle, 0 .. 1
    std::function<void (const juce::String&)> onAnnounce;

    /** Zooms about the visible centre: the width times factor, kept within 0.125 .. 1. */
    void zoomBy (float factor);

    /** Applies preset shape `index` (0 .. 6 of envCurvePresetList) expanded to 64 samples. */
    void loadPresetShape (int index);

    /** Writes the samples to the effect and rebuilds the nodes from them. */
    void setFromSamples (const Samples& samples);

    /** Three passes of a three-sample mean over the inner samples, then setFromSamples. */
    void smoothCurve();

    /** Reads the curve from the effect and rebuilds the nodes (keeps lastWas64Points). */
    void loadFromEffect();

    /** Reloads when the effect's curve changed (64 points) or it went back to 16 points
        since the last write; nothing while a gesture runs. */
    void syncFromEffect();

    //==============================================================================
    /** The 16-to-64 Catmull-Rom expansion of 16 levels (0 .. 1), clamped to 0 .. 1. */
    static Samples expandSixteen (const float* levels);

    /** The sample a proxy stands for: round (63 k / 15). */
    static int proxySample (int k) noexcept;

    float positionOfX (float x) const noexcept;
    float xOfPosition (float position) const noexcept;
    float yOfLevel (float level) const noexcept;
    float levelOfY (float y) const noexcept;
    float snap (float position) const noexcept;
    float curveValue (float position) const noexcept;

    /** The first node within 10 px of the point, else -1. */
    int nodeAt (juce::Point<float> point) const noexcept;

    /** Sets the level of a node within 0.003 of x, else inserts a straight node at x. */
    void insertNode (float x, float level);

    const Samples& getSamples() const noexcept { return samples; }
    const std::vector<EnvCurvePoint>& getNodes() const noexcept { return nodes; }
    float getViewStart() const noexcept { return viewStart; }
    float getViewWidth() const noexcept { return viewWidth; }
    bool wasLastIn64Points() const noexcept { return lastWas64Points; }
    bool isMouseDown() const noexcept { return mouseIsDown; }
    A11y::ValueProxy& getProxy (int k) { return *valueProxies[(size_t) k]; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    float readPercent (int paramIndex) const noexcept;
    void readEffectSamples (Samples& out) const noexcept;
    void writeSamples (const Samples& s);
    void pushToEffect();
    void paintStepColumn (juce::Point<float> mouse);
    void announceText (const juce::String& text);
    int handleAt (juce::Point<float> point) const noexcept;

    EnvShaperEffect& effect;
    std::vector<EnvCurvePoint> nodes;
    Samples samples;
    bool lastWas64Points = false;
    std::vector<float> stepValues;
    std::vector<juce::Point<float>> stroke;
    int dragNode = -1;
    int bendSegment = -1;
    float bendStartValue = 0.0f, bendStartY = 0.0f;
    float viewStart = 0.0f, viewWidth = 1.0f;
    bool mouseIsDown = false;
    juce::Colour accent;
    std::vector<std::unique_ptr<A11y::ValueProxy>> valueProxies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveView)
};

} // namespace ondrel
