// The block history and the end-of-block step.

#include "engine/AudioEngine.h"

#include "engine/BeatClock.h"

namespace ondrel
{

// Closes the timing of an audio block: the time taken is set against the block's real-time length,
// then feeds smoothed averages, a peak that only rises here, and a history record when the block
// overran or came late. Records go through pushBlockRecord, which stamps them with wall-clock
// seconds, so the caller leaves that field unset.
void AudioEngine::pushBlockRecord (BlockRecord record) noexcept
{
    record.wallClock = (double) clock.currentTimeMillis() / 1000.0;
    history.push (record);
}

void AudioEngine::finishBlockDiagnostics (const DiagnosticsContext& ctx) noexcept
{
    const double rate = publishedRate.load (std::memory_order_relaxed);

    if (ctx.numSamples < 1 || rate <= 0.0)
        return;

    beatClock::advance (externalClock, ctx.numSamples, rate, clock.millisecondCounterHiRes());

    const float took = microsSince (ctx.startTicks);
    // The real-time budget: 480 samples at 48000 Hz give 10000 µs, so a block that took 5000 µs
    // has a load of 0.5.
    const float block = (float) (ctx.numSamples * 1000000.0 / rate);
    const float load = took / block;

    // Each block moves the average by 2% of the difference: from 100 µs, a block of 200 µs gives
    // 102 µs.
    smoothedBlockUs.store (smoothedBlockUs.load (std::memory_order_relaxed)
                               + 0.02f * (took - smoothedBlockUs.load (std::memory_order_relaxed)),
                           std::memory_order_relaxed);
    const float poolUs = ticksToMicros (poolTicks);
    smoothedPoolUs.store (smoothedPoolUs.load (std::memory_order_relaxed)
                              + 0.02f * (poolUs - smoothedPoolUs.load (std::memory_order_relaxed)),
                          std::memory_order_relaxed);

    if (load > peakLoad.load (std::memory_order_relaxed))
        peakLoad.store (load, std::memory_order_relaxed);

    // An overrun is tested first, so a block that is both over budget and late leaves one record,
    // which still carries the gap.
    if (load > 1.0f)
    {
        overrunCount.fetch_add (1, std::memory_order_relaxed);

        BlockRecord r;
        r.kind = BlockRecord::overrun;
        r.tookUs = took;
        r.blockUs = block;
        r.gapUs = ctx.gapUs;
        r.sourcesUs = sourcesUs;
        r.levelsUs = levelsUs;
        r.tailUs = tailUs;

        // Found under the engine lock; a skipped block keeps the last processed block's.
        r.slowestType = slowestType;
        r.slowestIndex = slowestIndex;
        r.slowestUs = slowestUs;

        r.poolUs = poolUs;
        r.stageBUs = ticksToMicros (stageBTotal);
        r.stageBMaxUs = ticksToMicros (stageBMax);
        r.stageBMaxType = stageBMaxType;
        r.stageBMaxIndex = stageBMaxIndex;
        r.helpers = mcActive ? helperCount : 0;
        pushBlockRecord (r);
    }
    else if (ctx.gapUs > 0.0f && ctx.gapUs > 1.6f * block)
    {
        BlockRecord r;
        r.kind = BlockRecord::late;
        r.tookUs = took;
        r.blockUs = block;
        r.gapUs = ctx.gapUs;
        pushBlockRecord (r);
    }
}

} // namespace ondrel
