/*
 * Draws and edits a volume curve held in two forms: a sorted list of nodes, which is what gets
 * painted and dragged, and 64 samples, which are what the effect stores. Node gestures change the
 * nodes and call pushToEffect, which samples them; freehand strokes, smoothing, preset shapes and
 * the accessible sliders make samples and call setFromSamples, which rebuilds the nodes. Both
 * routes end in writeSamples. In the other direction syncFromEffect compares the effect with the
 * samples and reloads, but not between mouseDown and mouseUp, because the drag state holds node
 * indexes.
 */
#include "effectui/graphs/CurveView.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ShiftWheel.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // In cycle positions, not pixels: insertNode changes an existing node this close instead of
    // adding one almost on top of it.
    constexpr float curveSameNodeDistance = 0.003f;
    // Least distance a dragged inner node keeps from both end nodes, and the margin within which
    // it removes other inner nodes.
    constexpr float curveEndGap = 0.006f;

    // Infinities become 0 just as NaN does; only finite values are clamped to the nearer bound.
    float curveClamp01 (float v) noexcept
    {
        return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f;
    }

    // Moves each channel about 23 percent of the way to white and keeps the alpha: 0 becomes 59,
    // 255 stays 255.
    juce::Colour curveNodeOutline (juce::Colour c)
    {
        const auto lift = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * 0.7692308f); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    }
}

//==============================================================================
CurveView::CurveView (EnvShaperEffect& e)
    : effect (e), accent (juce::Colour (categoryAccentColour (e.name())))
{
    // The array has no initialiser in the class, so it gets defined values before the proxies,
    // whose callbacks read it, are created. loadFromEffect replaces them at the end.
    samples.fill (1.0f);
    setTitle (translate ("Envelope curve"));
    setDescription (translate ("The curve of the volume over one cycle. Use the tool buttons to draw it."));

    for (int k = 0; k < numProxies; ++k)
    {
        const int index = proxySample (k);
        A11y::ValueProxyActions actions;
        actions.minimum = 0.0;
        actions.maximum = 100.0;
        actions.interval = 1.0;
        actions.getValue = [this, index] { return (double) samples[(size_t) index] * 100.0; };
        actions.getText = [this, index] { return translate ("{1} percent", juce::String (juce::roundToInt (samples[(size_t) index] * 100.0f))); };
        // Changes one sample in a copy and sends the whole curve through setFromSamples, so a
        // single slider step also switches the effect to 64 points and rebuilds the nodes. A value
        // of 50 becomes level 0.5.
        actions.setValue = [this, index] (double v)
        {
            auto copy = samples;
            copy[(size_t) index] = curveClamp01 ((float) v * 0.01f);
            setFromSamples (copy);
        };

        auto proxy = std::make_unique<A11y::ValueProxy> (
            translate ("Curve at {1} percent of the cycle", juce::String (k * 100 / 15)),
            translate ("Level of the curve here in percent"), std::move (actions));
        // Each proxy covers the whole view (see resized), so it would swallow the mouse gestures
        // if it took clicks.
        proxy->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*proxy);
        valueProxies.push_back (std::move (proxy));
    }

    loadFromEffect();
}

CurveView::~CurveView() = default;

//==============================================================================
int CurveView::proxySample (int k) noexcept
{
    // Spreads 16 proxies over 64 samples with both ends included: k = 1 gives 4.2, so sample 4; k
    // = 15 gives sample 63.
    return juce::roundToInt ((float) k * 63.0f / 15.0f);
}

// Maps sample j to u = 15 j / 63 and interpolates between levels i and i + 1, repeating the end
// levels where a neighbour is lacking. The caller must supply 16 levels.
CurveView::Samples CurveView::expandSixteen (const float* v)
{
    Samples out {};

    for (int j = 0; j < numSamples; ++j)
    {
        const float u = std::clamp ((float) j / 63.0f, 0.0f, 1.0f) * 15.0f;
        // The cap at 14 keeps v[i + 1] inside the array. For j = 63, u is 15, so i = 14 and t = 1,
        // and the polynomial yields exactly p2, the last level.
        const int i = std::min ((int) std::floor (u), 14);
        const float t = u - (float) i;
        const float p0 = v[std::max (i - 1, 0)], p1 = v[i], p2 = v[i + 1], p3 = v[std::min (i + 2, 15)];
        const float value = 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t
                                    + (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
        // The spline can overshoot its inputs: levels 0, 1, 1, 0 give 1.125 halfway between the
        // two ones, which is cut to 1.
        out[(size_t) j] = curveClamp01 (value);
    }

    return out;
}

float CurveView::readPercent (int paramIndex) const noexcept
{
    // A preset or project may hold anything: NaN reads as the default, infinities as the
    // bounds, as a clamped store would make them.
    const auto* def = effect.paramDef (paramIndex);
    float value = effect.param (paramIndex);

    if (def == nullptr)
        return std::isfinite (value) ? value : 100.0f;

    // This must come before the clamp, because std::clamp compares and would let NaN through.
    if (std::isnan (value))
        value = def->defaultValue;

    return std::clamp (value, def->minValue, def->maxValue);
}

void CurveView::readEffectSamples (Samples& out) const noexcept
{
    if (effect.param (EnvShaper::curveResolution) > 0.5f)
    {
        for (int k = 0; k < numSamples; ++k)
            out[(size_t) k] = readPercent (EnvShaper::firstPoint + k) * 0.01f;

        return;
    }

    // In 16-point mode only the first 16 point parameters count; the other 48 are not read.
    float sixteen[16];

    for (int k = 0; k < 16; ++k)
        sixteen[k] = readPercent (EnvShaper::firstPoint + k) * 0.01f;

    out = expandSixteen (sixteen);
}

// Only reads: nothing is written back to the effect. The nodes are a simplified fit, so the
// painted curve can differ slightly from the samples until an edit is written.
void CurveView::loadFromEffect()
{
    readEffectSamples (samples);
    nodes = curvePointsFromSamples (std::vector<float> (samples.begin(), samples.end()));
    repaint();
}

void CurveView::syncFromEffect()
{
    // A reload replaces the nodes, and dragNode or bendSegment would then point at a different
    // node or past the end.
    if (mouseIsDown)
        return;

    if (effect.param (EnvShaper::curveResolution) > 0.5f)
    {
        for (int k = 0; k < numSamples; ++k)
        {
            // The comparison is exact. It settles because loadFromEffect stores this same product,
            // so unchanged parameters compare equal on the next call.
            if (readPercent (EnvShaper::firstPoint + k) * 0.01f != samples[(size_t) k])
            {
                lastWas64Points = true;
                loadFromEffect();
                return;
            }
        }

        return;
    }

    // The flag is cleared so that the return to 16 points causes one reload, not one at every
    // call.
    if (lastWas64Points)
    {
        lastWas64Points = false;
        loadFromEffect();
    }
}

// Expects levels already within 0 .. 1, as both callers ensure, since the local copy is stored
// without clamping. Level 0.25 is written as 25 percent.
void CurveView::writeSamples (const Samples& s)
{
    samples = s;
    lastWas64Points = true;
    effect.setParamClamped (EnvShaper::curveResolution, 1.0f);

    for (int k = 0; k < numSamples; ++k)
        effect.setParamClamped (EnvShaper::firstPoint + k, s[(size_t) k] * 100.0f);
}

// Samples the nodes at k / 63 and leaves the nodes themselves alone, so the indexes a running drag
// holds stay valid. Use this, not setFromSamples, in the middle of a node or bend gesture.
void CurveView::pushToEffect()
{
    Samples s;

    for (int k = 0; k < numSamples; ++k)
        s[(size_t) k] = curveClamp01 (curveValue ((float) k / 63.0f));

    writeSamples (s);
    repaint();
}

// Replaces all nodes, so a node index taken before the call means nothing afterwards.
void CurveView::setFromSamples (const Samples& s)
{
    Samples clean;

    for (size_t k = 0; k < clean.size(); ++k)
        clean[k] = curveClamp01 (s[k]);

    writeSamples (clean);
    nodes = curvePointsFromSamples (std::vector<float> (clean.begin(), clean.end()));
    repaint();
}

void CurveView::loadPresetShape (int index)
{
    const auto table = envCurvePresetList();

    // An index outside the table is ignored and the curve stays as it is.
    if (index < 0 || index >= table.count)
        return;

    float levels[16];

    for (int k = 0; k < 16; ++k)
        levels[k] = table.presets[index].points[k] * 0.01f;

    setFromSamples (expandSixteen (levels));
}

// Each pass reads a copy of the previous one, so a sample already averaged does not leak into its
// neighbour. The two end samples never change. A lone 1 among zeros, away from the ends, falls to
// 7/27, about 0.26, after three passes.
void CurveView::smoothCurve()
{
    auto s = samples;

    for (int pass = 0; pass < 3; ++pass)
    {
        const auto previous = s;

        for (int k = 1; k < numSamples - 1; ++k)
            s[(size_t) k] = (previous[(size_t) k - 1] + previous[(size_t) k] + previous[(size_t) k + 1]) / 3.0f;
    }

    setFromSamples (s);
}

void CurveView::zoomBy (float factor)
{
    const float newWidth = std::clamp (viewWidth * factor, 0.125f, 1.0f);
    // Keeps the window inside the cycle, so near an edge the centre shifts. From the full view a
    // factor of 0.8 gives width 0.8 and start 0.1; zooming back by 1.25 forces the start to 0.
    viewStart = std::clamp (viewStart + viewWidth / 2.0f - newWidth / 2.0f, 0.0f, 1.0f - newWidth);
    viewWidth = newWidth;
    repaint();
}

//==============================================================================
float CurveView::positionOfX (float x) const noexcept
{
    // The minimum of 1 avoids dividing by zero before the view has a size. The result is not
    // clamped, so a mouse outside the view gives a position outside the visible part, and callers
    // clamp where they need to.
    return x / (float) std::max (getWidth(), 1) * viewWidth + viewStart;
}

float CurveView::xOfPosition (float position) const noexcept
{
    return (position - viewStart) / viewWidth * (float) getWidth();
}

float CurveView::yOfLevel (float level) const noexcept
{
    // Leaves 8 px above and below the curve: at height 116, level 1 lies at y = 8 and level 0 at y
    // = 108.
    return (float) (getHeight() - 16) * (1.0f - level) + 8.0f;
}

float CurveView::levelOfY (float y) const noexcept
{
    // Inverse of yOfLevel, with the span kept at 1 or more for very low views. Clamping lets a
    // drag beyond the top or bottom rest at 1 or 0.
    const float span = (float) std::max (getHeight() - 16, 1);
    return std::clamp (1.0f - (y - 8.0f) / span, 0.0f, 1.0f);
}

float CurveView::snap (float position) const noexcept
{
    if (snapDivisions <= 0)
        return position;

    // With 16 divisions, position 0.34 becomes 5.44, rounds to 5 and returns 0.3125.
    return std::round ((float) snapDivisions * position) / (float) snapDivisions;
}

float CurveView::curveValue (float position) const noexcept
{
    return evalEnvCurve (nodes, position);
}

int CurveView::nodeAt (juce::Point<float> point) const noexcept
{
    // Distances are measured in pixels, so zooming in separates nodes that are too close to pick
    // apart.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (point.getDistanceFrom ({ xOfPosition (nodes[i].x), yOfLevel (nodes[i].y) }) < 10.0f)
            return (int) i;

    return -1;
}

// Returns the index of the segment's left node, whose bend value belongs to that segment. The
// handle sits on the curve halfway between the two nodes in x; step segments have none.
int CurveView::handleAt (juce::Point<float> point) const noexcept
{
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
    {
        if (nodes[i].step)
            continue;

        const float m = (nodes[i].x + nodes[i + 1].x) / 2.0f;

        if (point.getDistanceFrom ({ xOfPosition (m), yOfLevel (curveValue (m)) }) < 9.0f)
            return (int) i;
    }

    return -1;
}

void CurveView::insertNode (float x, float level)
{
    // The first node not left of x is both the candidate for reuse and the insertion point that
    // keeps the nodes sorted by x. With nodes at 0, 0.5 and 1, a new one at 0.3 goes before 0.5.
    auto it = std::find_if (nodes.begin(), nodes.end(), [x] (const EnvCurvePoint& n) { return n.x >= x; });

    if (it != nodes.end() && std::abs (it->x - x) < curveSameNodeDistance)
    {
        it->y = curveClamp01 (level);
        return;
    }

    nodes.insert (it, EnvCurvePoint { x, curveClamp01 (level), 0.0f, false });
}

void CurveView::announceText (const juce::String& text)
{
    if (onAnnounce)
        onAnnounce (text);
}

//==============================================================================
void CurveView::mouseDown (const juce::MouseEvent& e)
{
    // From here until mouseUp, syncFromEffect leaves the curve alone. The tests below run in order
    // of priority: the two drawing tools, an existing node, the line tool's new node, a bend
    // handle, then any spot in a segment.
    mouseIsDown = true;
    dragNode = bendSegment = -1;
    const auto p = e.position;

    if (tool == freeCurveTool)
    {
        // The stroke is kept in pixels and reaches the curve only in mouseUp.
        stroke.clear();
        stroke.push_back (p);
        return;
    }

    if (tool == stepsCurveTool)
    {
        stepValues.assign ((size_t) std::max (stepCount, 1), 0.0f);

        // Starts every column at the present curve's level in its middle, so columns the mouse
        // does not touch keep roughly their old height. With 8 columns the first is sampled at
        // 0.0625.
        for (size_t i = 0; i < stepValues.size(); ++i)
            stepValues[i] = curveValue (((float) i + 0.5f) / (float) stepValues.size());

        paintStepColumn (p);
        return;
    }

    if (const int hit = nodeAt (p); hit >= 0)
    {
        dragNode = hit;
        return;
    }

    if (tool == lineCurveTool)
    {
        const float x = std::clamp (snap (positionOfX (p.x)), 0.0f, 1.0f);
        float level = curveValue (x);

        // A click less than 10 px above or below the curve puts the node on the curve; farther
        // away, the node takes the mouse's level.
        if (std::abs (yOfLevel (level) - p.y) >= 10.0f)
            level = levelOfY (p.y);

        insertNode (x, level);

        // insertNode may have reused a node and returns no index, so the node to drag is found by
        // distance. The start value 2 exceeds any distance within 0 .. 1.
        float nearest = 2.0f;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (std::abs (nodes[i].x - x) < nearest)
            {
                nearest = std::abs (nodes[i].x - x);
                dragNode = (int) i;
            }
        }

        pushToEffect();
        return;
    }

    if (const int handle = handleAt (p); handle >= 0)
    {
        bendSegment = handle;
        // The bend and mouse height at the start are kept so that mouseDrag works from the total
        // movement and does not add up small steps.
        bendStartValue = nodes[(size_t) handle].bend;
        bendStartY = p.y;
        return;
    }

    if (tool == bendCurveTool)
    {
        const float position = positionOfX (p.x);

        // With the bend tool the whole segment acts as its handle, at the unsnapped mouse
        // position. Exactly on a shared node the later segment wins, as the loop does not stop at
        // the first match.
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
        {
            if (! nodes[i].step && nodes[i].x <= position && position <= nodes[i + 1].x)
            {
                bendSegment = (int) i;
                bendStartValue = nodes[i].bend;
                bendStartY = p.y;
            }
        }
    }
}

void CurveView::paintStepColumn (juce::Point<float> mouse)
{
    const int count = (int) stepValues.size();

    if (count == 0)
        return;

    // The limit of 0.9999 keeps the right edge in the last column: with 8 columns it gives 7.9992,
    // so column 7. Position 0.3 gives column 2.
    const int column = std::clamp ((int) ((float) count * std::clamp (positionOfX (mouse.x), 0.0f, 0.9999f)), 0, count - 1);
    stepValues[(size_t) column] = levelOfY (mouse.y);

    // The staircase replaces all earlier nodes: one step node at the start of each column, and a
    // closing node at 1 that repeats the last level. Four columns give nodes at 0, 0.25, 0.5, 0.75
    // and 1.
    nodes.clear();
    for (int i = 0; i < count; ++i)
        nodes.push_back ({ (float) i / (float) count, stepValues[(size_t) i], 0.0f, true });

    nodes.push_back ({ 1.0f, stepValues.back(), 0.0f, false });
    pushToEffect();
}

void CurveView::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (tool == freeCurveTool)
    {
        if (mouseIsDown)
            stroke.push_back (p);

        repaint();
        return;
    }

    if (tool == stepsCurveTool)
    {
        paintStepColumn (p);
        return;
    }

    if (dragNode >= 0 && dragNode < (int) nodes.size())
    {
        nodes[(size_t) dragNode].y = levelOfY (p.y);
        const int last = (int) nodes.size() - 1;

        // End nodes move only up and down, so the nodes go on spanning the same range.
        if (dragNode > 0 && dragNode < last)
        {
            const float oldX = nodes[(size_t) dragNode].x;
            const float lo = nodes.front().x + curveEndGap;
            // Keeps the upper limit from falling below the lower one, which std::clamp does not
            // allow.
            const float hi = std::max (lo, nodes.back().x - curveEndGap);
            const float newX = std::clamp (snap (positionOfX (p.x)), lo, hi);
            // The inner nodes the dragged one passes over are deleted, which keeps the list
            // sorted. Dragging from 0.3 to 0.5 removes those between 0.294 and 0.506.
            const float from = std::min (oldX, newX) - curveEndGap, to = std::max (oldX, newX) + curveEndGap;

            // Runs backwards so that an erase does not shift nodes still to be visited, and its
            // bounds spare both end nodes. Removing a node before the dragged one moves that one
            // down an index, hence the correction of dragNode.
            for (int i = (int) nodes.size() - 2; i >= 1; --i)
            {
                if (i == dragNode || nodes[(size_t) i].x < from || nodes[(size_t) i].x > to)
                    continue;

                nodes.erase (nodes.begin() + i);

                if (i < dragNode)
                    --dragNode;
            }

            nodes[(size_t) dragNode].x = newX;
        }

        pushToEffect();
        return;
    }

    if (bendSegment >= 0 && bendSegment < (int) nodes.size())
    {
        // Moving up by 70 px adds 1 to the bend: starting at 0.2, 35 px up gives 0.7.
        nodes[(size_t) bendSegment].bend = std::clamp ((bendStartY - p.y) / 70.0f + bendStartValue, -1.0f, 1.0f);
        pushToEffect();
    }
}

void CurveView::mouseUp (const juce::MouseEvent&)
{
    if (tool == freeCurveTool && stroke.size() >= 2)
    {
        // Starts from the present samples, so columns the stroke does not cross keep their level.
        auto s = samples;
        int previousColumn = -1;
        float previousLevel = 0.0f;

        for (size_t i = 0; i < stroke.size(); ++i)
        {
            const int k = std::clamp ((int) std::lround (positionOfX (stroke[i].x) * 63.0f), 0, 63);
            const float level = levelOfY (stroke[i].y);

            // Within one column the last point drawn wins. Handling equal columns here also keeps
            // the division below from being by zero.
            if (i == 0 || k == previousColumn)
            {
                s[(size_t) k] = level;
            }
            else
            {
                // Fills columns a fast mouse skipped, in either direction. From column 10 at 0.2
                // to column 14 at 1.0, columns 11 to 13 get 0.4, 0.6 and 0.8.
                const int lo = std::min (previousColumn, k), hi = std::max (previousColumn, k);

                for (int c = lo; c <= hi; ++c)
                {
                    const float t = (float) (c - previousColumn) / (float) (k - previousColumn);
                    s[(size_t) c] = previousLevel + (level - previousLevel) * t;
                }
            }

            previousColumn = k;
            previousLevel = level;
        }

        stroke.clear();
        setFromSamples (s);
    }
    else if (tool == freeCurveTool)
    {
        // A click without movement leaves a single point, which is dropped without changing the
        // curve.
        stroke.clear();
    }
    else if (tool == stepsCurveTool)
    {
        announceText (translate ("Steps drawn"));
    }
    else if (dragNode >= 0 && dragNode < (int) nodes.size())
    {
        const auto& n = nodes[(size_t) dragNode];
        announceText (translate ("Node {1} at {2} percent of the cycle, level {3} percent",
                                 juce::String (dragNode + 1),
                                 juce::String (juce::roundToInt (n.x * 100.0f)),
                                 juce::String (juce::roundToInt (n.y * 100.0f))));
    }
    else if (bendSegment >= 0 && bendSegment < (int) nodes.size())
    {
        announceText (translate ("Segment bend {1}", juce::String (nodes[(size_t) bendSegment].bend, 2)));
    }

    // Reset last, because the announcements above still need the drag indexes. syncFromEffect may
    // reload again from here on.
    mouseIsDown = false;
    dragNode = bendSegment = -1;
    repaint();
}

void CurveView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (tool != selectCurveTool && tool != lineCurveTool && tool != bendCurveTool)
        return;

    const int hit = nodeAt (e.position);

    if (hit < 0)
    {
        const float x = std::clamp (snap (positionOfX (e.position.x)), 0.0f, 1.0f);
        insertNode (x, curveValue (x));
        pushToEffect();
        announceText (translate ("Node added"));
        return;
    }

    // The end nodes cannot be removed, since they bound the curve and limit how far inner nodes
    // can be dragged.
    if (hit == 0 || hit == (int) nodes.size() - 1)
        return;

    nodes.erase (nodes.begin() + hit);
    pushToEffect();
    announceText (translate ("Node removed"));
}

void CurveView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Passes a plain wheel movement to the base class, which hands it to the parent component, so
    // the curve does not hold up scrolling around it.
    if (hasShiftWheelAncestor (*this) && ! e.mods.isShiftDown() && ! e.mods.isCommandDown())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    if (e.mods.isCommandDown())
    {
        // The factors are reciprocal, so one step in and one step out restore the width unless a
        // limit was reached.
        zoomBy (wheel.deltaY > 0.0f ? 0.8f : 1.25f);
        return;
    }

    if (viewWidth < 0.999f)
    {
        // Follows whichever wheel axis moved more. A delta of 1 shifts the view by half its
        // visible width, towards the start of the cycle when positive.
        const float delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        viewStart = std::clamp (viewStart - viewWidth * delta * 0.5f, 0.0f, 1.0f - viewWidth);
        repaint();
    }
}

//==============================================================================
void CurveView::resized()
{
    for (auto& proxy : valueProxies)
        proxy->setBounds (getLocalBounds());
}

void CurveView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0d0d10));
    g.fillRoundedRectangle (bounds, 4.0f);

    // With snapping off, the grid still shows 16 divisions.
    const int divisions = snapDivisions < 1 ? 16 : snapDivisions;

    for (int i = 1; i < divisions; ++i)
    {
        const float x = xOfPosition ((float) i / (float) divisions);

        if (x < 0.0f || x > (float) w)
            continue;

        g.setColour (juce::Colours::white.withAlpha (i % 4 == 0 ? 0.1f : 0.04f));
        g.fillRect (x, 0.0f, 1.0f, (float) h);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
    for (int q = 1; q <= 3; ++q)
        g.fillRect (0.0f, (float) (h * q / 4), (float) w, 1.0f);

    juce::Path line, fill;
    fill.startNewSubPath (0.0f, (float) h);

    for (int x = 0; x <= w; x += 2)
    {
        // The line is drawn from the nodes, not the samples, at every second pixel.
        const float y = yOfLevel (curveValue (std::clamp (positionOfX ((float) x), 0.0f, 1.0f)));

        if (x == 0)
            line.startNewSubPath ((float) x, y);
        else
            line.lineTo ((float) x, y);

        fill.lineTo ((float) x, y);
    }

    // Closes the fill straight below the last point drawn: for a width of 301 that is x = 300.
    fill.lineTo ((float) (w - w % 2), (float) h);
    fill.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) 36));
    g.fillPath (fill);
    g.setColour (accent);
    g.strokePath (line, juce::PathStrokeType (2.4f));

    if (tool == selectCurveTool || tool == lineCurveTool || tool == bendCurveTool)
    {
        // The line tool shows no bend handles because mouseDown adds a node before it would test
        // for one.
        if (tool != lineCurveTool)
        {
            for (size_t i = 0; i + 1 < nodes.size(); ++i)
            {
                if (nodes[i].step)
                    continue;

                const float m = (nodes[i].x + nodes[i + 1].x) / 2.0f;
                const juce::Rectangle<float> handle (xOfPosition (m) - 5.0f, yOfLevel (curveValue (m)) - 5.0f, 10.0f, 10.0f);
                g.setColour (juce::Colour (0xff1a1a1e));
                g.fillEllipse (handle);
                g.setColour (accent);
                g.drawEllipse (handle, 1.6f);
            }
        }

        const auto outline = curveNodeOutline (accent);

        // Nodes are painted after the handles and so lie on top, matching mouseDown, which tests
        // nodes first.
        for (const auto& n : nodes)
        {
            const juce::Rectangle<float> square (xOfPosition (n.x) - 5.5f, yOfLevel (n.y) - 5.5f, 11.0f, 11.0f);
            g.setColour (juce::Colour (0xff1a1a1e));
            g.fillRect (square);
            g.setColour (outline);
            g.drawRect (square, 1.8f);
        }
    }

    const float head = std::isfinite (playhead) ? std::clamp (playhead, 0.0f, 1.0f) : 0.0f;
    const float headX = xOfPosition (head);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 191));

    // A lower view would give the playhead line a height of zero or less.
    if (h > 4)
        g.fillRect (headX, 2.0f, 1.0f, (float) h - 4.0f);

    g.fillEllipse (headX - 3.5f, yOfLevel (curveValue (head)) - 3.5f, 7.0f, 7.0f);

    // Shows the raw stroke over the unchanged curve until mouseUp turns it into samples.
    if (tool == freeCurveTool && stroke.size() >= 2)
    {
        juce::Path path;
        path.startNewSubPath (stroke.front());

        for (size_t i = 1; i < stroke.size(); ++i)
            path.lineTo (stroke[i]);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 153));
        g.strokePath (path, juce::PathStrokeType (1.5f));
    }

    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (11.0f));
    g.drawText ("100 %", juce::Rectangle<int> (8, 3, 50, 12), juce::Justification::centredLeft);
    g.drawText ("0 %", juce::Rectangle<int> (8, h - 15, 50, 12), juce::Justification::centredLeft);

    // Shown only when zoomed in; the narrowest view, 0.125, reads as 8.0.
    if (viewWidth < 0.999f)
        g.drawText (translate ("zoom {1}x", juce::String (1.0f / viewWidth, 1)), juce::Rectangle<int> (w - 80, 3, 72, 12),
                    juce::Justification::centredRight);
}

} // namespace ondrel
