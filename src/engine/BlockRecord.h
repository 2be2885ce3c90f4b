#pragma once

#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    One entry of the engine's history of blocks that went wrong. Times are microseconds.
*/
struct BlockRecord
{
    enum Kind : std::int32_t
    {
        unused = 0,
        overrun = 1,   ///< the engine's processing took longer than the block
        skipped = 2,   ///< the engine lock was busy, the block stayed silent
        late = 3       ///< the callback arrived late although the work was short
    };

    std::int32_t sequence = 0;
    std::int32_t kind = unused;
    float tookUs = 0.0f;
    float blockUs = 0.0f;
    float gapUs = 0.0f;
    float sourcesUs = 0.0f;
    float levelsUs = 0.0f;
    float tailUs = 0.0f;
    std::int32_t slowestType = -1;
    std::int32_t slowestIndex = 0;
    float slowestUs = 0.0f;
    float poolUs = 0.0f;
    float stageBUs = 0.0f;
    float stageBMaxUs = 0.0f;
    std::int32_t stageBMaxType = -1;
    std::int32_t stageBMaxIndex = 0;
    std::int32_t helpers = 0;
    const char* lockHolder = "";
    /** Seconds since the epoch, millisecond resolution. */
    double wallClock = 0.0;
};

} // namespace ondrel
