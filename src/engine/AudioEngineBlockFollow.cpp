// Following a device whose blocks took another length without a restart. The message
// thread sizes a second set of the block buffers for the new length aside; the audio
// thread swaps them in at the start of a block (pointer swaps, under the lock it holds for
// that block anyway) and hands the old set back, which the message thread frees on a later
// tick. No writer takes the engine lock for it, so no block is skipped.

#include "engine/AudioEngine.h"

#include <algorithm>
#include <cstring>

namespace ondrel
{

/** The buffers of one prepared block length, made on the message thread. Before the swap
    they hold the new sizes; after it, the old buffers on their way to be freed. */
struct AudioEngine::PreparedBuffers
{
    /** One registered channel's block buffers. */
    struct ChannelBuffers
    {
        EngineChannel* channel = nullptr;
        std::vector<float> tapL, tapR, auxL, auxR, workL, workR;
        std::vector<float> prevTapL, prevTapR;   ///< empty for a channel outside a loop
    };

    std::int32_t deviceBlock = 0, preparedBlock = 0;
    std::uint32_t startGeneration = 0;   ///< the device start they were made after
    std::vector<std::unique_ptr<WorkSet>> works;
    EngineBuffer silence, pads, capture, player, sendDelay, buses, stageB, tailScratch;
    std::array<EngineBuffer, numMasters + 1> masterBuses;
    std::array<EngineBuffer, numGroups + 1> groupBuses;
    std::vector<float> fadeGains, faderRamp;
    std::vector<ChannelBuffers> channels;
};

//==============================================================================
bool AudioEngine::followDeviceBlock()
{
    freeRetiredBuffers();

    const int arriving = arrivingBlock.load();

    // One set at a time: a set waiting for its block boundary is taken first.
    if (arriving <= 0 || pendingBuffers.load() != nullptr || retiredBuffers.load() != nullptr)
        return false;

    // Nothing but this thread and a device start change the prepared length, and a start
    // drops a set made before it.
    if (arriving == deviceBlock)
    {
        arrivingBlock.store (0);
        return false;
    }

    auto next = makePreparedBuffers (arriving);
    const int newDeviceBlock = next->deviceBlock;
    PreparedBuffers* none = nullptr;

    if (! pendingBuffers.compare_exchange_strong (none, next.get()))
        return false;

    // The device delivers this length already: hosted plug-ins prepare for it on this
    // tick's strip push, as they would after a device start.
    next.release();
    publishedDeviceBlock.store (newDeviceBlock);
    return true;
}

std::unique_ptr<AudioEngine::PreparedBuffers> AudioEngine::makePreparedBuffers (int deviceBlockSize)
{
    auto s = std::make_unique<PreparedBuffers>();
    s->deviceBlock = std::max (0, deviceBlockSize);
    s->preparedBlock = std::max (2 * s->deviceBlock, minPreparedBlock);
    s->startGeneration = startGeneration.load();
    const int p = s->preparedBlock;

    // The channel list and the work sets change only on this thread (and at a device start,
    // which drops this set): they are read here without the lock.
    for (size_t i = 0; i < works.size(); ++i)
    {
        s->works.push_back (std::make_unique<WorkSet>());
        s->works.back()->setBlockSize (p);
    }

    s->silence.setSize (2, p);
    s->pads.setSize (2, p);
    s->capture.setSize (2 * numCaptureSlots, p);
    s->player.setSize (2, p);
    s->sendDelay.setSize (2, p);
    s->buses.setSize (2 * numBuses, p);
    s->stageB.setSize (2, p);
    s->tailScratch.setSize (2, (p + 3) / 4 * 4);

    for (int m = 1; m <= numMasters; ++m)
        s->masterBuses[(size_t) m].setSize (2, p);

    for (int g = 1; g <= numGroups; ++g)
        s->groupBuses[(size_t) g].setSize (2, p);

    s->fadeGains.assign ((size_t) p, 1.0f);
    s->faderRamp.assign ((size_t) p, 0.0f);

    s->channels.reserve (channels.size());

    for (auto* ch : channels)
    {
        auto& c = s->channels.emplace_back();
        c.channel = ch;

        for (auto* v : { &c.tapL, &c.tapR, &c.auxL, &c.auxR, &c.workL, &c.workR })
            v->assign ((size_t) p, 0.0f);

        if (! ch->prevTapL.empty())
        {
            c.prevTapL.assign ((size_t) std::max (p, 512), 0.0f);
            c.prevTapR.assign ((size_t) std::max (p, 512), 0.0f);
        }
    }

    return s;
}

void AudioEngine::adoptPreparedBuffers() noexcept
{
    auto* s = pendingBuffers.exchange (nullptr, std::memory_order_acq_rel);

    if (s == nullptr)
        return;

    // A device start since they were made prepared everything again.
    if (s->startGeneration != startGeneration.load (std::memory_order_relaxed))
    {
        retiredBuffers.store (s, std::memory_order_release);
        return;
    }

    for (size_t i = 0; i < works.size() && i < s->works.size(); ++i)
        works[i]->swapBuffers (*s->works[i]);

    silenceBuffer.swapWith (s->silence);
    padBuffer.swapWith (s->pads);
    captureBuffer.swapWith (s->capture);
    playerBuffer.swapWith (s->player);
    sendDelayBuffer.swapWith (s->sendDelay);
    busBuffer.swapWith (s->buses);
    stageBBuffer.swapWith (s->stageB);
    tailScratch.swapWith (s->tailScratch);

    for (int m = 1; m <= numMasters; ++m)
        masterBuses[(size_t) m].swapWith (s->masterBuses[(size_t) m]);

    for (int g = 1; g <= numGroups; ++g)
        groupBuses[(size_t) g].swapWith (s->groupBuses[(size_t) g]);

    fadeGainBuffer.swap (s->fadeGains);
    faderRamp.swap (s->faderRamp);

    // Every channel of the set is still registered: adding or removing one withdraws it.
    for (auto& c : s->channels)
    {
        auto& ch = *c.channel;
        ch.tapL.swap (c.tapL);
        ch.tapR.swap (c.tapR);
        ch.auxL.swap (c.auxL);
        ch.auxR.swap (c.auxR);
        ch.workL.swap (c.workL);
        ch.workR.swap (c.workR);

        // The previous block's tap, which a side-chain loop hears, goes along.
        if (! c.prevTapL.empty() && ! ch.prevTapL.empty())
        {
            const auto keep = std::min ({ c.prevTapL.size(), ch.prevTapL.size(), ch.prevTapR.size(), c.prevTapR.size() });
            std::memcpy (c.prevTapL.data(), ch.prevTapL.data(), sizeof (float) * keep);
            std::memcpy (c.prevTapR.data(), ch.prevTapR.data(), sizeof (float) * keep);
            ch.prevTapL.swap (c.prevTapL);
            ch.prevTapR.swap (c.prevTapR);
        }
    }

    // The new buses are clear; no ramp or queued sum refers to the old ones.
    busUsed.fill (0);
    writtenBusCount = 0;
    lastBlockSamples = 0;
    faderRampLength = 0;

    // The inserts stay as they were prepared (their state goes on); they are given pieces
    // of at most the shortest block they may have been prepared for since the device start.
    deviceBlock = s->deviceBlock;
    preparedBlock = s->preparedBlock;
    insertBlock.store (std::min (insertBlock.load (std::memory_order_relaxed), preparedBlock), std::memory_order_relaxed);
    arrivingBlock.store (0, std::memory_order_relaxed);
    candidateBlock = 0;
    candidateCount = 0;
    publishedBlock.store (preparedBlock);
    publishedDeviceBlock.store (deviceBlock);

    retiredBuffers.store (s, std::memory_order_release);
}

void AudioEngine::withdrawPreparedBuffers()
{
    // Whichever side exchanges the set first owns it: taken back here, the audio thread
    // never sees it. The next tick prepares the length again.
    delete pendingBuffers.exchange (nullptr, std::memory_order_acq_rel);
}

void AudioEngine::freeRetiredBuffers()
{
    delete retiredBuffers.exchange (nullptr, std::memory_order_acq_rel);
}

} // namespace ondrel
