#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/VuMeterEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The VU meter (type 43): passes the audio unchanged and measures each channel with VU
    ballistics (65 ms both ways, 1.11 x the rectified mean) or PPM ballistics (5 ms attack,
    650 ms release), relative to a calibration level, and lights a lamp per channel for
    "Peak Hold" seconds after a sample of 0.966 or more.

    meterValues: [0] left and [1] right level in dB, [2] left and [3] right lamp.
*/
class VuMeter final : public BuiltInInsertEffect<EffectTypeId::vuMeter, VuMeterEffect>
{
public:
    enum Param
    {
        calibration, meterMode, backlight, peakHold,
        numParameters
    };

    VuMeter() noexcept;
    ~VuMeter() override;

    /** Stores the rate, then resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() noexcept override;
    /** Measures; the samples are not changed. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    float levelDb (int channel) const override;
    bool peakLit (int channel) const override;

    /** The calibration level in dBFS of a "Calibration" value (-20, -18, -14 or -12). */
    static float calibrationDbfs (float value) noexcept;

private:
    float envelope[2] = { 0.0f, 0.0f };
    int holdCounter[2] = { 0, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

/** A new VU Meter with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeVuMeter();

} // namespace ondrel
