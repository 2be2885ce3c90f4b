/*
 * Checks the text and figures of the engine's load reports with hand-made channels, without
 * running an engine. Each report test fills a CostedOrder, cuts its order into levels given as
 * index ranges, and compares the result with an exact string. Costs go in as microseconds, while
 * the serial report prints milliseconds with two decimals. The last test covers the number
 * formatting by itself.
 */
#include "engine/EngineReports.h"

#include "engine/EngineChannel.h"

#include <gtest/gtest.h>

#include <deque>

using namespace ondrel;

namespace
{

/** Channels with given costs, in order, and the pointers an order holds. */
struct CostedOrder
{
    // A deque, because emplace_back leaves references to earlier elements valid; the pointers in
    // `order` would dangle if a growing vector moved its elements.
    std::deque<EngineChannel> channels;
    std::vector<EngineChannel*> order;

    CostedOrder& add (float costUs, int type = 0, int index = 1)
    {
        auto& c = channels.emplace_back();
        c.smoothedCost = costUs;
        c.type.store (type);
        c.index.store (index);
        order.push_back (&c);
        return *this;
    }
};

} // namespace

TEST (EngineReports, NoLevels)
{
    CostedOrder none;
    PoolReportFigures pool;
    summariseLevels ({}, none.order, pool);

    // Empty loop text is printed as "none", and a pool without levels still prints every field as
    // zero.
    EXPECT_EQ (juce::String ("loop: none\npool: mcActive 0, workers 0, works 0, jobPerm 0 / order 0, levels 0, "
                             "widest level 0 (0 us), levels worth a fork 0, levels run on the pool 0"),
               formatPoolReport ({}, pool));
    EXPECT_EQ (juce::String ("Serial channels: 0, 0.00 ms"),
               formatSerialChannelsReport (summariseSerialChannels ({}, none.order)));
}

TEST (EngineReports, PoolReportFields)
{
    CostedOrder o;
    o.add (10).add (20).add (30.5f).add (1).add (2).add (3).add (0, 4, 1);
    PoolReportFigures pool;
    pool.mcActive = true;
    pool.workers = 2;
    pool.works = 3;
    pool.jobPermLength = 7;
    pool.orderLength = 7;
    // Larger than 32 bits can hold, so a narrowed count would show in the text.
    pool.forkedLevels = 12345678901LL;
    // Ranges exclude their end: { 0, 3 } costs 10 + 20 + 30.5 = 60.5 us and { 3, 6 } only 6 us, so
    // one level is worth a fork. The seventh channel belongs to no level.
    summariseLevels ({ { 0, 3 }, { 3, 6 } }, o.order, pool);

    EXPECT_EQ (2, pool.levels);
    EXPECT_EQ (3, pool.widestWidth);
    EXPECT_FLOAT_EQ (60.5f, pool.widestCostUs);
    EXPECT_EQ (1, pool.levelsWorthFork);
    EXPECT_EQ (juce::String ("loop: 2 channels in a loop; first ones: x\npool: mcActive 1, workers 2, works 3, "
                             "jobPerm 7 / order 7, levels 2, widest level 3 (60.5 us), levels worth a fork 1, "
                             "levels run on the pool 12345678901"),
               formatPoolReport ("2 channels in a loop; first ones: x", pool));
}

TEST (EngineReports, ForkWorthyLevelIsLeftOutOfTheSerialReport)
{
    CostedOrder o;
    // The 500 us channel is alone in its level, so despite its cost there is nothing to run beside
    // it and it counts as serial.
    o.add (40, 0, 1).add (30, 0, 2).add (500, 1, 3);
    const LevelRanges levels { { 0, 2 }, { 2, 3 } };

    PoolReportFigures pool;
    summariseLevels (levels, o.order, pool);
    EXPECT_EQ (1, pool.levelsWorthFork);
    EXPECT_EQ (2, pool.widestWidth);
    EXPECT_FLOAT_EQ (70.0f, pool.widestCostUs);

    EXPECT_EQ (juce::String ("Serial channels: 1, 0.50 ms  (Instrument 3 0.50 ms)"),
               formatSerialChannelsReport (summariseSerialChannels (levels, o.order)));
}

TEST (EngineReports, CheapChannelsAreCountedButNotListed)
{
    CostedOrder o;
    // The total keeps all three, 4 + 200 + 3 = 207 us, shown as 0.21 ms.
    o.add (4, 2, 2).add (200, 0, 1).add (3, 3, 1);
    EXPECT_EQ (juce::String ("Serial channels: 3, 0.21 ms  (Audio 1 0.20 ms)"),
               formatSerialChannelsReport (summariseSerialChannels ({ { 0, 1 }, { 1, 2 }, { 2, 3 } }, o.order)));
}

TEST (EngineReports, TopThreeMostExpensiveFirstWithClampedTypeNames)
{
    CostedOrder o;
    // Type 7 is named as Master and -1 as Audio. The 50 us channel is fourth, so it appears only
    // in the count and the 650 us total.
    o.add (100, 7, 3).add (300, -1, 1).add (50, 2, 9).add (200, 3, 2);
    EXPECT_EQ (juce::String ("Serial channels: 4, 0.65 ms  (Audio 1 0.30, Group 2 0.20, Master 3 0.10 ms)"),
               formatSerialChannelsReport (summariseSerialChannels ({ { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 } }, o.order)));
}

TEST (EngineReports, WideCheapLevelIsSerial)
{
    CostedOrder o;
    // Three channels wide, but 55 us together is too little for a fork. The 5 us channel is still
    // listed, rounded up to 0.01 ms.
    o.add (20, 0, 1).add (30, 0, 2).add (5, 0, 3);
    EXPECT_EQ (juce::String ("Serial channels: 3, 0.06 ms  (Audio 2 0.03, Audio 1 0.02, Audio 3 0.01 ms)"),
               formatSerialChannelsReport (summariseSerialChannels ({ { 0, 3 } }, o.order)));
}

TEST (EngineReports, NumberFormats)
{
    // Six significant digits without trailing zeros, with an exponent for very large or small
    // values.
    const std::pair<double, const char*> general[] = {
        { 0.0, "0" }, { 70.0, "70" }, { 12.5, "12.5" }, { 123.456789, "123.457" },
        { 1234567.0, "1.23457e+06" }, { 0.000012, "1.2e-05" }, { -3.25, "-3.25" } };

    for (auto& [value, text] : general)
        EXPECT_EQ (juce::String (text), generalNumberText (value)) << value;

    const std::pair<double, const char*> twoDecimals[] = {
        { 0.0, "0.00" }, { 0.207, "0.21" }, { 1.0, "1.00" }, { 12.345678, "12.35" } };

    for (auto& [value, text] : twoDecimals)
        EXPECT_EQ (juce::String (text), twoDecimalText (value)) << value;
}
