#include "effects/space/NoteLengths.h"

#include <algorithm>

namespace ondrel
{

namespace
{
    // Lengths in quarter-note beats: triplets are two thirds, dotted values one and a half
    // of the plain value ("1/16T" = 1/6 beat, "1/16." = 3/8 beat, "1/1" = 4 beats).
    constexpr double beatTable[NoteLengths::count] = {
        0.03125, 0.0625, 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.375, 0.5, 2.0 / 3.0, 0.75, 1.0,
        4.0 / 3.0, 1.5, 2.0, 3.0, 4.0, 8.0, 16.0, 32.0, 64.0, 128.0, 256.0
    };
}

double NoteLengths::beats (int index) noexcept
{
    return beatTable[std::clamp (index, 0, count - 1)];
}

double NoteLengths::milliseconds (int index, double bpm) noexcept
{
    return beats (index) * 60000.0 / bpm;
}

} // namespace ondrel
