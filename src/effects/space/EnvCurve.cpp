/*
 * Evaluates node-based gain curves and turns evenly spaced samples back into a short node list.
 * evalEnvCurve reads nodes sorted by x, while curvePointsFromSamples goes the other way:
 * simplifyCurveSamples flags the samples that matter and each flagged one becomes a node. Nothing
 * is kept between calls; the only shared data is the constant preset table.
 */
#include "effects/space/EnvCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ondrel
{

namespace
{
    // EnvShaper takes its default points from the first entry, so reordering these rows changes
    // that default.
    const EnvCurvePreset envCurvePresets[] = {
        { "Kick", { 0, 18, 40, 58, 72, 82, 89, 94, 97, 99, 100, 100, 100, 100, 100, 100 } },
        { "Pump", { 0, 5, 12, 22, 34, 47, 60, 72, 82, 90, 96, 100, 100, 100, 100, 100 } },
        { "Fast", { 0, 45, 78, 93, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100 } },
        { "Gate", { 100, 100, 100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Swell", { 100, 93, 86, 79, 71, 64, 57, 50, 43, 36, 29, 21, 14, 7, 0, 0 } },
        { "Ramp", { 0, 7, 13, 20, 27, 33, 40, 47, 53, 60, 67, 73, 80, 87, 93, 100 } },
        { "Flat", { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100 } },
    };

    constexpr float curveTolerance = 0.012f;
}

float evalEnvCurve (const std::vector<EnvCurvePoint>& points, float x)
{
    if (points.empty())
        return 1.0f;

    if (x <= points.front().x)
        return points.front().y;

    if (x >= points.back().x)
        return points.back().y;

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];

        // At an inner node's own x the segment to its left wins. With two nodes at x = 0.5, the
        // first gives the value at 0.5 and the second takes over just above it, which makes a
        // vertical jump.
        if (b.x < x)
            continue;

        if (a.step)
            return a.y;

        float t = (x - a.x) / std::max (b.x - a.x, 0.000001f);

        // A bend of 0.5 gives the exponent e^-1 = 0.368, so t = 0.25 becomes about 0.60 and the
        // segment moves early.
        if (std::abs (a.bend) > 0.001f)
            t = std::pow (t, std::exp (-2.0f * a.bend));

        return a.y + (b.y - a.y) * t;
    }

    return points.back().y;
}

void simplifyCurveSamples (const std::vector<float>& samples, int start, int end, float tolerance,
                           std::vector<bool>& keep)
{
    // The shorter of the two vectors bounds every index used below.
    const int n = (int) std::min (samples.size(), keep.size());
    start = std::max (start, 0);
    end = std::min (end, n - 1);

    // Ranges still to look at; an explicit stack, so long curves cannot exhaust the call stack.
    std::vector<std::pair<int, int>> ranges;
    ranges.emplace_back (start, end);

    while (! ranges.empty())
    {
        const auto [from, to] = ranges.back();
        ranges.pop_back();

        if (to - from < 2)
            continue;

        const float y0 = samples[(size_t) from];
        const float slope = (samples[(size_t) to] - y0) / (float) (to - from);
        int farthest = -1;
        float largest = -1.0f;

        for (int k = from + 1; k < to; ++k)
        {
            const float distance = std::abs (samples[(size_t) k] - (y0 + slope * (float) (k - from)));

            if (distance > largest)
            {
                largest = distance;
                farthest = k;
            }
        }

        if (largest > tolerance)
        {
            keep[(size_t) farthest] = true;
            // Both halves share the farthest sample as an end, and a range depends only on its own
            // samples, so the order of the two pushes does not change the result.
            ranges.emplace_back (farthest, to);
            ranges.emplace_back (from, farthest);
        }
    }
}

std::vector<EnvCurvePoint> curvePointsFromSamples (const std::vector<float>& samples)
{
    const int n = (int) samples.size();
    std::vector<EnvCurvePoint> points;

    if (n == 0)
        return points;

    // A single sample is handled apart because the spacing below divides by n - 1.
    if (n == 1)
    {
        points.push_back ({ 0.0f, samples[0], 0.0f, false });
        return points;
    }

    std::vector<bool> keep ((size_t) n, false);
    // The simplification marks inner samples only, so the ends are set here.
    keep.front() = keep.back() = true;
    simplifyCurveSamples (samples, 0, n - 1, curveTolerance, keep);

    for (int i = 0; i < n; ++i)
        if (keep[(size_t) i])
            points.push_back ({ (float) i / (float) (n - 1), samples[(size_t) i], 0.0f, false });

    return points;
}

EnvCurvePresetTable envCurvePresetList() noexcept
{
    return { envCurvePresets, (int) std::size (envCurvePresets) };
}

} // namespace ondrel
