#pragma once

#include "EffectHarness.h"

#include <gtest/gtest.h>

namespace ondrel::test
{

/** Fills the registry with the dynamics effects and puts the process-wide switches (live
    mode among them) back to their start values before and after each test. */
class DynamicsTest : public ::testing::Test
{
protected:
    DynamicsTest();
    ~DynamicsTest() override;
};

/** Same, for value-parameterised tests. */
template <typename Row>
class DynamicsTestWithParam : public DynamicsTest, public ::testing::WithParamInterface<Row>
{
};

} // namespace ondrel::test
