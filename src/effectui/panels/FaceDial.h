#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace ondrel::Face
{

/** The point at `radius` from `centre` in the direction `degrees` of the face plates'
    dials: 0 degrees straight up, clockwise positive. */
inline juce::Point<float> dialPoint (juce::Point<float> centre, float radius, float degrees) noexcept
{
    const auto a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

} // namespace ondrel::Face
