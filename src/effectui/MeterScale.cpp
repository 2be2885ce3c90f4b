/*
 * Turns a level in dB into a meter position by finding the table segment that holds it and
 * interpolating within it.
 */
#include "effectui/MeterScale.h"

#include <iterator>

namespace ondrel
{

namespace
{
struct ScalePoint
{
    double db, position;
};

constexpr ScalePoint scale[] = { { -60.0, 0.0 },  { -50.0, 0.05 }, { -40.0, 0.11 }, { -30.0, 0.22 },
                                 { -20.0, 0.42 }, { -15.0, 0.54 }, { -10.0, 0.65 }, { -6.0, 0.77 },
                                 { -3.0, 0.88 },  { 0.0, 1.0 } };
} // namespace

double meterPosFromDb (double db) noexcept
{
    // Written as a negated test so that NaN, which fails every comparison, also lands at the
    // bottom.
    if (! (db > scale[0].db))
        return scale[0].position;

    for (auto i = std::size_t (1); i < std::size (scale); ++i)
    {
        if (scale[i].db >= db)
        {
            // For example, -25 dB is halfway from -30 to -20, giving 0.22 + 0.5 * 0.20 = 0.32.
            const auto& a = scale[i - 1];
            const auto& b = scale[i];
            return a.position + (db - a.db) / (b.db - a.db) * (b.position - a.position);
        }
    }

    return scale[std::size (scale) - 1].position;
}

} // namespace ondrel
