#pragma once

#include "effects/framework/EffectRegistryTable.h"
#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    Soft-knee compression of a level `x` (dB) above `threshold` (dB) by `ratio`: within
    a knee wider than 0.01 dB, x + (1 / ratio - 1) (x - threshold + knee / 2)^2 / (2 knee);
    outside it threshold + (x - threshold) / ratio above the threshold, else x. Pure.
*/
float kneeCompress (float x, float threshold, float ratio, float knee) noexcept;

//==============================================================================
/**
    The "Transfer" picture of the Compressor (type id 4), the Compander (10) and the
    Expander (16): the static curve of output level against input level from -60 to
    0 dB on both axes, computed from the effect's parameters, with a dot at the current
    input level. Any other type id draws the Compressor's curve. Animated: the dot
    follows the input. Message thread.
*/
class TransferVisual : public Visual
{
public:
    /** The parameters of a curve, each with the default of the effect that uses it. */
    struct Curve
    {
        int typeId = EffectTypeId::compressor;
        float threshold = -18.0f;      ///< Compressor "Threshold" (Expander: -45)
        float ratio = 4.0f;            ///< Compressor "Ratio" (Expander: 3)
        float knee = 6.0f;             ///< Compressor and Compander "Knee"
        float makeup = 0.0f;           ///< Compressor and Compander "Makeup"
        float range = 24.0f;           ///< Compander "Range" (Expander: 40)
        float expThreshold = -55.0f;   ///< Compander "Exp Thr"
        float expRatio = 2.5f;         ///< Compander "Exp Ratio"
        float compThreshold = -12.0f;  ///< Compander "Comp Thr"
        float compRatio = 1.0f;        ///< Compander "Comp Ratio"
    };

    /** The curve of `effect`'s own type id, read afresh at every paint. */
    TransferVisual (InsertEffect& effect, const juce::String& caption);
    ~TransferVisual() override;

    /** The output level (dB) of input level `x` (dB) on `curve`: the Compander expands
        below "Exp Thr" (by at most "Range") and then compresses with the knee; the
        Expander expands below "Threshold" by at most "Range", without a knee; any other
        type compresses with the knee; ratios below 1 count as 1. Pure. */
    static float outputLevel (const Curve& curve, float x) noexcept;

    /** The curve of the effect's current parameters (a value that is not finite reads
        as its default). */
    Curve currentCurve() const noexcept;

    /** The output level of `x` on the current curve. */
    float outputLevel (float x) const noexcept { return outputLevel (currentCurve(), x); }

    /** The type id given at construction. */
    int getTypeId() const noexcept { return typeId; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    const int typeId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransferVisual)
};

} // namespace ondrel
