/*
 * Clamps and compares side-chain follower records; the clamp works on a copy and leaves src as it
 * is, so a bad source id passes through.
 */
#include "strip/state/FilterScSettings.h"

#include "strip/state/ValueScales.h"

#include <tuple>

namespace ondrel
{

FilterScSettings FilterScSettings::withClampedRanges() const noexcept
{
    const FilterScSettings defaults;
    auto c = *this;
    c.amount = clampToRange (amount, -100.0, 100.0, defaults.amount);
    c.range = clampToRange (range, 0.5, 6.0, defaults.range);
    c.thresh = clampToRange (thresh, -60.0, 0.0, defaults.thresh);
    c.attack = clampToRange (attack, 1.0, 200.0, defaults.attack);
    c.release = clampToRange (release, 10.0, 3000.0, defaults.release);
    return c;
}

bool FilterScSettings::operator== (const FilterScSettings& o) const noexcept
{
    // The doubles are compared exactly, so a record holding a NaN is unequal even to itself.
    return std::tie (src, amount, range, thresh, attack, release)
        == std::tie (o.src, o.amount, o.range, o.thresh, o.attack, o.release);
}

} // namespace ondrel
