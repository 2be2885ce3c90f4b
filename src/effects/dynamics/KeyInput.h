#pragma once

#include "effects/framework/Biquad.h"

#include <type_traits>

namespace ondrel
{

//==============================================================================
/**
    The key (side-chain) input shared by the dynamics effects: the "Key HP" and "Key LP"
    filters of the two key channels and the rule for absent key channels.

    Each block the owner calls update() with the two cutoffs it read; per sample it passes
    the key through filter(). A high-pass at or below 20.5 Hz, or a low-pass at or above
    19950 Hz, is off: its sections are cleared (state 0, no cached design), so that
    switching it on again starts from silence with fresh coefficients. Audio thread.
*/
class KeyFilters
{
public:
    static constexpr float highPassOffAtOrBelowHz = 20.5f;
    static constexpr float lowPassOffAtOrAboveHz = 19950.0f;
    static constexpr double q = 0.70710678;
    static constexpr float noLowPass = 20000.0f;   ///< cutoff for effects without a "Key LP"

    /** Designs (only for a changed cutoff) or clears the sections for this block. */
    void update (float highPassHz, float lowPassHz, double sampleRate) noexcept;

    /** Clears all sections and forgets their designs. */
    void reset() noexcept;

    bool highPassOn() const noexcept { return hpOn; }
    bool lowPassOn() const noexcept  { return lpOn; }
    bool anyOn() const noexcept      { return hpOn || lpOn; }

    /** One key sample of channel 0 (left) or 1 (right): the high-pass, then the low-pass. */
    inline float filter (int channel, float x) noexcept
    {
        if (hpOn)
            x = highPass[channel].processSample (x);

        if (lpOn)
            x = lowPass[channel].processSample (x);

        return x;
    }

    /** The key channel to detect on: the given key, or the effect's own input when absent. */
    static inline const float* channelOrOwn (const float* key, const float* own) noexcept
    {
        return key != nullptr ? key : own;
    }

    Biquad highPass[2], lowPass[2];

private:
    bool hpOn = false, lpOn = false;
};

/** Calls loop (filtered, listening) with both flags as std::bool_constant, so that each of
    the four per-sample loops of a keyed effect is compiled without the two tests. */
template <typename Loop>
inline void runKeyedLoop (bool filtered, bool listening, Loop&& loop) noexcept
{
    using On = std::true_type;
    using Off = std::false_type;

    if (filtered)
    {
        if (listening) loop (On {}, On {});
        else           loop (On {}, Off {});
    }
    else
    {
        if (listening) loop (Off {}, On {});
        else           loop (Off {}, Off {});
    }
}

} // namespace ondrel
