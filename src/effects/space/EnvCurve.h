#pragma once

#include <vector>

namespace ondrel
{

//==============================================================================
/** A node of an envelope curve as the curve editor edits it. */
struct EnvCurvePoint
{
    float x = 0.0f;       ///< 0..1 across the curve
    float y = 0.0f;       ///< 0..1 gain
    float bend = 0.0f;    ///< 0 straight; > 0 rises early, < 0 late
    bool step = false;    ///< the segment after this node holds its y
};

/** A named curve of 16 equally spaced points in percent. */
struct EnvCurvePreset
{
    const char* name;
    float points[16];
};

/** The built-in curve presets. */
struct EnvCurvePresetTable
{
    const EnvCurvePreset* presets;
    int count;
};

//==============================================================================
/** The curve's gain at x for nodes sorted by x: 1 for no nodes, the end nodes' y outside
    them, a held y after a step node, else a straight or bent (t^(e^(-2 bend))) segment.
    Any thread. */
float evalEnvCurve (const std::vector<EnvCurvePoint>& points, float x);

/** Nodes for a curve given at n equally spaced positions: the first and last sample and
    whatever the simplification (tolerance 0.012) keeps, straight and without steps. */
std::vector<EnvCurvePoint> curvePointsFromSamples (const std::vector<float>& samples);

/** Ramer-Douglas-Peucker on equally spaced samples between start and end: marks in keep
    every inner sample whose vertical distance from the chord of its range exceeds the
    tolerance, splitting the range there (the first of equal distances wins). keep must
    hold samples.size() flags. */
void simplifyCurveSamples (const std::vector<float>& samples, int start, int end, float tolerance,
                           std::vector<bool>& keep);

/** The seven curve presets, "Kick" first (the Env Shaper's default curve). */
EnvCurvePresetTable envCurvePresetList() noexcept;

} // namespace ondrel
