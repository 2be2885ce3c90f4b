#pragma once

// A Channel Strip effect whose meters and EQ values a test sets: the real effect's
// parameters, with the readings the editor takes from the audio thread faked.

#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/StripG.h"
#include "effects/framework/StripGEffect.h"

#include <array>

namespace ondrel::test
{

struct FakeStripG : StripGEffect
{
    FakeStripG()
    {
        initParamValues();
        eq.fill (0.0f);
    }

    int typeId() const override { return 42; }
    juce::String name() const override { return "Channel Strip"; }
    int numParams() const override { return real.numParams(); }
    const ParamDef* paramDef (int i) const override { return real.paramDef (i); }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}

    float dynamicsReductionDb() const noexcept override { return dynamicsDb; }
    float compressorReductionDb() const noexcept override { return compressorDb; }
    float outputLevelDb() const noexcept override { return outputDb; }
    float eqParamValue (int i) const noexcept override { return i >= 0 && i < (int) eq.size() ? eq[(size_t) i] : 0.0f; }

    /** Switches EQ band b (0..5) on with a gain, frequency, Q and shape (0 bell, 1 low
        shelf, 2 high shelf). */
    void setBand (int b, float freq, float gainDb, float q, float shape = 0.0f)
    {
        const auto p = EqEffect::bandParams (b);
        eq[(size_t) p.on] = 1.0f;
        eq[(size_t) p.freq] = freq;
        eq[(size_t) p.gain] = gainDb;
        eq[(size_t) p.q] = q;
        eq[(size_t) p.shape] = shape;
    }

    /** Switches the EQ's high-pass on at `freq` with slope value `slope`. */
    void setHighPass (float freq, float slope)
    {
        eq[EqEffect::hpOn] = 1.0f;
        eq[EqEffect::hpFreq] = freq;
        eq[EqEffect::hpSlope] = slope;
    }

    StripG real;
    std::array<float, EqEffect::numParameters> eq {};
    float dynamicsDb = 0.0f, compressorDb = 0.0f, outputDb = -100.0f;
};

} // namespace ondrel::test
