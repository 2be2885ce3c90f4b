#pragma once

#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    The side-chain follower of one strip filter: another strip's level moves the
    filter's cutoff up or down while that strip is loud.

    The channel strip exposes this record as its nested type
    `ChannelStrip::FilterScSettings` (`using FilterScSettings = ondrel::FilterScSettings;`
    inside the class), so the stored settings record, the strip and its panel name one
    type. It is declared here, apart from the strip class, because the settings record
    and its readers sit below the strip's view.
*/
struct FilterScSettings
{
    std::int32_t src = 0;     ///< side-chain source id of the strip whose level moves the filter; 0 = none
    double amount = 0.0;      ///< percent of `range`, -100..+100; positive moves the cutoff up while loud
    double range = 3.0;       ///< largest move of the cutoff, octaves (0.5..6)
    double thresh = -34.0;    ///< source level below which nothing moves, dB (-60..0); full move 12 dB above
    double attack = 15.0;     ///< follow time towards a louder source, ms (1..200)
    double release = 400.0;   ///< return time after the source gets quieter, ms (10..3000)

    /** A copy with amount, range, thresh, attack and release clamped to their ranges
        (src unchanged); a value that is not a number takes its default. */
    FilterScSettings withClampedRanges() const noexcept;

    bool operator== (const FilterScSettings& other) const noexcept;
    bool operator!= (const FilterScSettings& other) const noexcept { return ! operator== (other); }
};

/** The highest side-chain source id a stored follower may name. */
constexpr std::int32_t maxFilterScSource = 4999;

} // namespace ondrel
