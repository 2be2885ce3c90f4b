/*
 * Turns the engine's level ranges and smoothed channel costs into plain figures, then those
 * figures into the text of two reports. The summarise functions read the channels through the
 * processing order, where a level is a half-open range of positions. The format functions see only
 * the copied figures, so they need neither the channels nor the engine lock. Both summaries judge
 * a level with isLevelWorthAFork, which keeps the two reports consistent with each other.
 */
#include "engine/EngineReports.h"

#include "engine/EngineChannel.h"

#include <locale>
#include <sstream>

namespace ondrel
{

namespace
{

// Fixed, whereas levelScheduling::budgetUs uses the same 60 µs only as a floor and grows with the
// block.
constexpr float forkCostThresholdUs = 60.0f;
// A cost below this would print as 0.00 ms at two decimals.
constexpr float listedCostThresholdUs = 5.0f;

float levelCost (const std::vector<EngineChannel*>& order, std::int32_t begin, std::int32_t end) noexcept
{
    float cost = 0.0f;

    // Positions outside the order and null entries add nothing, so a range that does not fit the
    // order still gives a usable sum.
    for (auto i = begin; i < end; ++i)
        if (i >= 0 && (size_t) i < order.size() && order[(size_t) i] != nullptr)
            cost += order[(size_t) i]->smoothedCost;

    return cost;
}

} // namespace

//==============================================================================
bool isLevelWorthAFork (int width, float costUs) noexcept
{
    return width >= 2 && costUs >= forkCostThresholdUs;
}

void summariseLevels (const LevelRanges& levels, const std::vector<EngineChannel*>& order,
                      PoolReportFigures& figures) noexcept
{
    figures.levels = (int) levels.size();
    figures.widestWidth = 0;
    figures.widestCostUs = 0.0f;
    figures.levelsWorthFork = 0;

    for (auto& range : levels)
    {
        const auto width = range.second - range.first;
        const auto cost = levelCost (order, range.first, range.second);

        // The strict comparison lets the first of equally wide levels win: widths 3, 5, 5 report
        // the cost of the second level. With no levels the zeros set above remain.
        if (width > figures.widestWidth)
        {
            figures.widestWidth = width;
            figures.widestCostUs = cost;
        }

        if (isLevelWorthAFork (width, cost))
            ++figures.levelsWorthFork;
    }
}

SerialReportFigures summariseSerialChannels (const LevelRanges& levels,
                                             const std::vector<EngineChannel*>& order) noexcept
{
    SerialReportFigures figures;

    for (auto& range : levels)
    {
        const auto width = range.second - range.first;

        // The same test as in summariseLevels, so a level counts either there as worth a fork or
        // here as serial, not in both.
        if (isLevelWorthAFork (width, levelCost (order, range.first, range.second)))
            continue;

        for (auto i = range.first; i < range.second; ++i)
        {
            if (i < 0 || (size_t) i >= order.size() || order[(size_t) i] == nullptr)
                continue;

            auto& channel = *order[(size_t) i];
            const auto cost = channel.smoothedCost;

            // Insertion into a short list kept in descending order. With 30, 10, 5 in the slots, a
            // cost of 20 stops at k = 1, moves 10 to the last slot and drops 5. Equal costs keep
            // the earlier channel ahead, and a cost of zero takes no slot because unused ones
            // already hold zero.
            for (size_t k = 0; k < figures.top.size(); ++k)
            {
                if (figures.top[k].costUs < cost)
                {
                    // Runs from the back so that no slot is overwritten before it has been copied.
                    for (auto m = figures.top.size() - 1; m > k; --m)
                        figures.top[m] = figures.top[m - 1];

                    figures.top[k] = { true, channel.type.load(), channel.index.load(), cost };
                    break;
                }
            }

            figures.totalUs += cost;
        }

        figures.count += width;
    }

    return figures;
}

//==============================================================================
juce::String generalNumberText (double value)
{
    std::ostringstream stream;
    // A new stream takes the global locale, which could bring a decimal comma or digit grouping
    // into the report.
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

juce::String twoDecimalText (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed);
    stream.precision (2);
    stream << value;
    return stream.str();
}

const char* channelTypeName (int type) noexcept
{
    static const char* const names[] = { "Audio", "Instrument", "Aux", "Group", "Master" };
    // The clamp keeps the index inside the table: -1 reads as "Audio" and 7 as "Master".
    return names[juce::jlimit (0, 4, type)];
}

juce::String formatPoolReport (const juce::String& loopText, const PoolReportFigures& f)
{
    juce::String text;

    if (loopText.isNotEmpty())
        text << "loop: " << loopText << "\n";
    else
        text << "loop: none\n";

    text << "pool: mcActive " << (f.mcActive ? 1 : 0)
         << ", workers " << f.workers
         << ", works " << f.works
         << ", jobPerm " << f.jobPermLength
         << " / order " << f.orderLength
         << ", levels " << f.levels
         << ", widest level " << f.widestWidth
         << " (" << generalNumberText (f.widestCostUs)
         << " us), levels worth a fork " << f.levelsWorthFork
         << ", levels run on the pool " << (juce::int64) f.forkedLevels;

    return text;
}

juce::String formatSerialChannelsReport (const SerialReportFigures& f)
{
    juce::String text;
    text << "Serial channels: " << f.count << ", " << twoDecimalText (f.totalUs * 0.001) << " ms";

    for (size_t k = 0; k < f.top.size(); ++k)
    {
        auto& slot = f.top[k];

        if (! slot.used || slot.costUs < listedCostThresholdUs)
            continue;

        // The slots descend in cost, so if one is listed, slot 0 is too and opens the bracket.
        // Costs of 200, 8 and 3 µs list 0.20 and 0.01 and leave out the third.
        text << (k == 0 ? "  (" : ", ") << channelTypeName (slot.type) << " " << slot.index
             << " " << twoDecimalText (slot.costUs * 0.001);
    }

    // Must stay the same condition as the one that lists slot 0, or the bracket would be left
    // unbalanced.
    if (f.top[0].used && f.top[0].costUs >= listedCostThresholdUs)
        text << " ms)";

    return text;
}

} // namespace ondrel
