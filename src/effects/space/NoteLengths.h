#pragma once

namespace ondrel
{

//==============================================================================
/**
    The note values that tempo-synced parameters offer (Delay, Auto Pan, Tremolo, Phaser,
    Flanger, Envelope Shaper), from "1/128" up to "64/1". A "Note" parameter stores the
    index into this list; the index order is stored in projects.
*/
namespace NoteLengths
{
    /** How many note values there are. */
    constexpr int count = 22;

    /** Index of "1/4", the usual default. */
    constexpr int quarter = 10;

    /** The choices text of a note-value parameter. */
    constexpr const char* choices =
        "1/128|1/64|1/32|1/16T|1/16|1/8T|1/16.|1/8|1/4T|1/8.|1/4|1/2T|1/4.|1/2|1/2.|1/1|2/1|4/1|8/1|16/1|32/1|64/1";

    /** Length of note value `index` in quarter-note beats; the index is clamped to 0..21. */
    double beats (int index) noexcept;

    /** Length of note value `index` in milliseconds at `bpm` beats per minute (no clamping of bpm). */
    double milliseconds (int index, double bpm) noexcept;
}

} // namespace ondrel
