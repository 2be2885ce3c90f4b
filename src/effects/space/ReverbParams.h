#pragma once

#include "effects/framework/InsertEffect.h"
#include "effects/framework/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

//==============================================================================
/** Where the engine settings of a ReverbCore-based effect live in its parameter table. */
struct ReverbParamIndices
{
    int mode, preDelay, size, decay, damping, width, loCut, hiCut;
};

/** The choices of a reverb's "Mode". */
constexpr const char* reverbModeChoices = "Room|Hall|Plate";

/** The engine settings of this block, read once from the effect's parameters; diffusion and
    modulation (0..1) come from the caller. Audio thread. */
inline ReverbSettings readReverbSettings (const InsertEffect& fx, const ReverbParamIndices& p, float diffusion,
                                          float modulation) noexcept
{
    ReverbSettings s;
    s.mode = std::clamp ((int) std::lround (fx.param (p.mode)), 0, 2);
    s.preDelayMs = fx.param (p.preDelay);
    s.size = fx.param (p.size) * 0.01f;
    s.decaySeconds = fx.param (p.decay);
    s.damping = fx.param (p.damping) * 0.01f;
    s.diffusion = diffusion;
    s.modulation = modulation;
    s.width = fx.param (p.width) * 0.01f;
    s.lowCutHz = fx.param (p.loCut);
    s.highCutHz = fx.param (p.hiCut);
    return s;
}

} // namespace ondrel
