/*
 * Checks the mapping from decibels to a meter position between 0 and 1, first at chosen levels and
 * then as a sweep for monotonic order.
 */
#include "effectui/MeterScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

struct MeterRow
{
    double db, position;
};

class MeterPosFromDb : public ::testing::TestWithParam<MeterRow>
{
};

TEST_P (MeterPosFromDb, Position)
{
    EXPECT_NEAR (meterPosFromDb (GetParam().db), GetParam().position, 1e-12) << GetParam().db;
}

// The scale is not linear in dB: -60 to -55 covers 0.005 per dB, -25 to -20 covers 0.02. Levels
// beyond either end are pinned to 0 or 1.
INSTANTIATE_TEST_SUITE_P (Table, MeterPosFromDb, ::testing::Values (
    MeterRow { -100.0, 0.0 },
    MeterRow { -60.0, 0.0 },
    MeterRow { -55.0, 0.025 },
    MeterRow { -25.0, 0.32 },
    MeterRow { -20.0, 0.42 },
    MeterRow { -4.5, 0.825 },
    MeterRow { 0.0, 1.0 },
    MeterRow { 6.0, 1.0 },
    MeterRow { std::numeric_limits<double>::infinity(), 1.0 },
    MeterRow { -std::numeric_limits<double>::infinity(), 0.0 }));

TEST (MeterPosFromDb, NanReadsAsTheBottom)
{
    EXPECT_EQ (meterPosFromDb (std::nan ("")), 0.0);
}

TEST (MeterPosFromDb, RisesWithTheLevel)
{
    auto last = -1.0;

    for (auto db = -70.0; db <= 5.0; db += 0.25)
    {
        const auto p = meterPosFromDb (db);
        // Equal neighbours are allowed because the ends are flat.
        EXPECT_GE (p, last) << db;
        last = p;
    }
}

} // namespace
} // namespace ondrel::test
