#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ondrel
{

class EngineChannel;

//==============================================================================
/** The numbers of the pool report, copied from the engine while its lock is held. */
struct PoolReportFigures
{
    bool mcActive = false;
    int workers = 0;             ///< helper threads of the worker pool
    int works = 0;               ///< work sets
    int jobPermLength = 0;
    int orderLength = 0;         ///< Masters included
    int levels = 0;
    int widestWidth = 0;         ///< channels in the first widest level
    float widestCostUs = 0.0f;   ///< summed smoothed cost of that level
    int levelsWorthFork = 0;     ///< levels of two or more channels costing 60 µs or more
    std::int64_t forkedLevels = 0;
};

/** The numbers of the serial-channels report: the channels of the levels not worth a fork. */
struct SerialReportFigures
{
    struct Slot
    {
        bool used = false;
        int type = 0;
        int index = 0;
        float costUs = 0.0f;
    };

    int count = 0;               ///< channels run one after another
    float totalUs = 0.0f;        ///< their summed smoothed cost
    std::array<Slot, 3> top {};  ///< the three most expensive, most expensive first
};

using LevelRanges = std::vector<std::pair<std::int32_t, std::int32_t>>;

//==============================================================================
/** A level range of two or more channels whose summed cost is at least 60 µs. */
bool isLevelWorthAFork (int width, float costUs) noexcept;

/** Fills the level figures of the pool report (levels, widest level, levels worth a fork)
    from the order and its level ranges. Allocates nothing; call under the engine lock. */
void summariseLevels (const LevelRanges& levels, const std::vector<EngineChannel*>& order,
                      PoolReportFigures& figures) noexcept;

/** The serial-channels figures of the order and its level ranges. Allocates nothing; call
    under the engine lock. */
SerialReportFigures summariseSerialChannels (const LevelRanges& levels,
                                             const std::vector<EngineChannel*>& order) noexcept;

//==============================================================================
/** The pool report's text: the loop line, then the pool line (no final line break). */
juce::String formatPoolReport (const juce::String& loopText, const PoolReportFigures& figures);

/** The serial-channels report's text, such as "Serial channels: 3, 0.21 ms  (Audio 1 0.20 ms)". */
juce::String formatSerialChannelsReport (const SerialReportFigures& figures);

/** A number in the general format of the classic locale (six significant digits, no
    trailing zeros or point). */
juce::String generalNumberText (double value);

/** A number in fixed notation with exactly two decimals (classic locale). */
juce::String twoDecimalText (double value);

/** "Audio", "Instrument", "Aux", "Group" or "Master" for channel types 0..4 (clamped). */
const char* channelTypeName (int type) noexcept;

} // namespace ondrel
