#pragma once

#include "VisualPaintSupport.h"

#include <limits>

namespace ondrel::test
{

/**
    Paints a visual of `effect` at small and large sizes with every parameter set (past
    the clamped setter, as a crafted project could) to NaN, to infinities and to huge
    numbers, and with its meters at the same values: every shape stays finite. Puts the
    defaults and zero meters back afterwards.
*/
inline void expectFinitePaintsAtCraftedValues (InsertEffect& effect, const std::function<std::unique_ptr<Visual>()>& make)
{
    const float crafted[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 1.0e9f };
    const juce::Point<int> sizes[] = { { 20, 34 }, { 40, 60 }, { 300, 200 }, { 900, 420 } };

    for (const auto value : crafted)
    {
        for (int i = 0; i < effect.numParams(); ++i)
            effect.setParam (i, value);

        for (auto& meter : effect.meterValues)
            meter = value;

        for (const auto size : sizes)
        {
            auto visual = make();
            auto faults = 0;
            paintVisual (*visual, size.x, size.y, &faults);
            EXPECT_EQ (faults, 0) << "value " << value << " at " << size.x << " x " << size.y;
        }
    }

    for (int i = 0; i < effect.numParams(); ++i)
        effect.setParam (i, effect.paramDef (i)->defaultValue);

    for (auto& meter : effect.meterValues)
        meter = 0.0f;
}

} // namespace ondrel::test
