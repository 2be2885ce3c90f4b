#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/Visual.h"

#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace ondrel::test
{

/** Whether a pixel within `radius` px of (x, y) (a square) is within `tolerance` of `colour`. */
inline bool colourNear (const juce::Image& image, int x, int y, juce::Colour colour, int radius = 1, int tolerance = 6)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.getBounds().contains (x + dx, y + dy) && near (image.getPixelAt (x + dx, y + dy), colour, tolerance))
                return true;

    return false;
}

/** Whether any pixel of `area` is within `tolerance` of `colour`. */
inline bool colourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

/** The number of separate runs of pixels near `colour` along row `y` from `x0` to `x1`. */
inline int colourRuns (const juce::Image& image, int y, int x0, int x1, juce::Colour colour, int tolerance = 40)
{
    auto runs = 0;
    auto inside = false;

    for (int x = x0; x < x1; ++x)
    {
        const auto hit = near (image.getPixelAt (x, y), colour, tolerance);
        runs += hit && ! inside ? 1 : 0;
        inside = hit;
    }

    return runs;
}

/** Puts the effect's readings (meters, levels, the four histories, the count) and its
    parameters at `value`, the count at `count`. */
inline void setEveryReading (InsertEffect& effect, float value, std::uint32_t count)
{
    for (auto& m : effect.meterValues)
        m = value;

    effect.inputLevelDb = value;
    effect.outputLevelDb = value;

    for (int i = 0; i < InsertEffect::historySize; ++i)
    {
        effect.inputHistory[i] = value;
        effect.outputHistory[i] = value;
        effect.keyHistory[i] = value;
        effect.grHistory[i] = value;
    }

    effect.historyCount = count;

    for (int i = 0; i < effect.numParams(); ++i)
        effect.setParam (i, value);
}

/**
    Paints a visual of `effect` with every reading and parameter at values a fresh effect
    or a crafted project may hold (NaN, infinities, huge numbers) and a wrapped history
    count, at sizes from 10 x 10 to 4000 x 300: every shape has finite coordinates. The
    effect's parameters go back to their defaults, its readings to silence, afterwards.
*/
inline void expectFiniteWithBrokenReadings (InsertEffect& effect, const std::function<std::unique_ptr<Visual>()>& make)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1.0e9f, -1.0e9f };
    const juce::Point<int> sizes[] = { { 10, 10 }, { 40, 60 }, { 300, 200 }, { 4000, 300 } };

    for (const auto value : values)
    {
        setEveryReading (effect, value, 0xfffffff0u);

        for (const auto size : sizes)
        {
            auto visual = make();
            auto faults = 0;
            paintVisual (*visual, size.x, size.y, &faults);
            EXPECT_EQ (faults, 0) << "value " << value << " at " << size.x << " x " << size.y;
        }
    }

    setEveryReading (effect, InsertEffect::silenceDb, 0);

    for (auto& m : effect.meterValues)
        m = 0.0f;

    for (int i = 0; i < InsertEffect::historySize; ++i)
        effect.grHistory[i] = 0.0f;

    for (int i = 0; i < effect.numParams(); ++i)
        effect.setParam (i, effect.paramDef (i)->defaultValue);
}

} // namespace ondrel::test
