#pragma once

#include "effects/framework/InsertEffect.h"

#include <cmath>

namespace ondrel::dynamics
{

/** ln 10 / 20 in single precision: exp (dB x this) = 10^(dB / 20). */
constexpr float dbToGainFactor = 0.1151292473077774f;

/** The one-pole coefficient of a time in ms at a rate in Hz: exp (-1 / (ms x rate x 0.001)),
    the product in double precision, the rest in single precision. */
inline float timeCoefficient (float ms, double sampleRate) noexcept
{
    const auto samples = (float) ((double) ms * sampleRate * 0.001);
    return std::exp (-1.0f / samples);
}

/** Publishes a block's gain reduction (dB, 0 or below) as the effect's first meter value;
    a non-finite reading shows as no reduction. Audio thread. */
inline void publishReductionDb (InsertEffect& effect, float db) noexcept
{
    effect.meterValues[0].store (std::isfinite (db) ? db : 0.0f, std::memory_order_relaxed);
}

/** 20 log10 (max (0.0001, gain)): the meter reading of a linear gain, never below -80 dB. */
inline float gainToMeterDb (float gain) noexcept
{
    return 20.0f * std::log10 (gain > 0.0001f ? gain : 0.0001f);
}

} // namespace ondrel::dynamics
