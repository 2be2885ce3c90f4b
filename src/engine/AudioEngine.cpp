/*
 * Runs the mixer inside the audio device's callback and keeps its buffers, channel lists and
 * worker pool fit for the current device. A spin lock guards the shared state: threads that change
 * it wait for the lock, while the callback tries once and leaves the block silent if it fails. A
 * processed block passes from the sources through the channels in order to the Masters, then the
 * output fade, the recording taps and the retire list. A device start sets block length and rate
 * before it prepares the buffers and restarts the workers, since both depend on those values.
 */
#include "engine/AudioEngine.h"

#include "effects/framework/InsertEffect.h"
#include "engine/BeatClock.h"
#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace ondrel
{

namespace
{
    using engineDsp::deviceOutput;

    constexpr int defaultOutputPair = 10;  // the destination id of hardware output pair 1

    // Separates the destinations that lead out of the engine from its internal sums. Player
    // signals for these wait until the Masters have run, and a Master's main output is limited to
    // them.
    bool isHardwareDestination (DestinationKind kind) noexcept
    {
        return kind == DestinationKind::outputChannel || kind == DestinationKind::outputPair;
    }

    std::atomic<AudioEngine*> processWideEngine { nullptr };

    /** A source's stereo block that holds a NaN or an infinity becomes silence. */
    void silenceIfNotFinite (float* left, float* right, int n) noexcept
    {
        if (! (engineDsp::allFinite (left, n) && engineDsp::allFinite (right, n)))
        {
            engineDsp::zero (left, n);
            engineDsp::zero (right, n);
        }
    }

    // Maps a device channel number to its place in the callback's arrays, which hold the active
    // channels packed together. With channels 0, 2 and 3 active the map reads 0, -1, 1, 2; -1
    // marks a channel without a buffer. If none is active the highest bit is -1 and the loop does
    // not run.
    void buildChannelMap (std::array<std::int32_t, AudioEngine::maxDeviceChannels>& map, const juce::BigInteger& active)
    {
        map.fill (-1);
        const int highest = active.getHighestBit();
        int position = 0;

        for (int ch = 0; ch <= highest && ch < AudioEngine::maxDeviceChannels; ++ch)
            if (active[ch])
                map[(size_t) ch] = position++;
    }
}

//==============================================================================
AudioEngine::AudioEngine (Clock& c)
    : aliveToken (std::make_shared<bool> (true)),
      workerPool (c),
      retroRecorder (c),
      retroPlayer (c),
      clock (c),
      ticksPerSecond ((double) c.highResolutionTicksPerSecond())
{
    doneFlags = std::vector<std::atomic<std::uint8_t>> (8192);
    // Room for 256 entries up front means that adding a channel below that number does not
    // reallocate these lists while the engine lock is held.
    works.reserve (256);
    channels.reserve (256);
    order.reserve (256);
    levels.reserve (256);

    // An id of 0 means that the player output is unused; readers accept values above 0.
    for (auto& id : playerOutIds)
        id.store (0, std::memory_order_relaxed);

    inputMap.fill (-1);
    outputMap.fill (-1);
}

AudioEngine::~AudioEngine()
{
    // The helpers stop first, so none of them is still working when the buffers and work sets go
    // away.
    workerPool.stop();
    withdrawPreparedBuffers();
    freeRetiredBuffers();
    AudioEngine* self = this;
    // Clears the pointer if it still names this engine; another engine made current in the
    // meantime stays. The exchange needs a variable of its own because it writes the value found
    // into it.
    processWideEngine.compare_exchange_strong (self, nullptr);
}

//==============================================================================
void AudioEngine::spinLockWriter (std::atomic<std::int32_t>& lock) noexcept
{
    for (int i = 0; i < writerQuickTries; ++i)
    {
        // Must be set afresh for each try. A failed exchange stores the value found, 1, in
        // expected, and a second try with that would appear to succeed on a lock held by someone
        // else.
        std::int32_t expected = 0;

        if (lock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
            return;
    }

    for (;;)
    {
        std::int32_t expected = 0;

        if (lock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
            return;

        std::this_thread::yield();
    }
}

// The holder's text is not copied, so it must outlive its use in the block records; a string
// literal does.
void AudioEngine::lockEngine (const char* holder) noexcept
{
    // Named only once held: a writer still waiting must not be blamed for a skipped block.
    spinLockWriter (engineLock);
    lockHolder.store (holder != nullptr ? holder : "", std::memory_order_release);
}

// Leaves lockHolder as it was, so a block skipped meanwhile is recorded under the last name
// stored.
void AudioEngine::lockEngineQuietly() noexcept
{
    spinLockWriter (engineLock);
}

// A single attempt without waiting, because the audio callback must not be held up by another
// thread.
bool AudioEngine::tryLockEngine() noexcept
{
    std::int32_t expected = 0;
    return engineLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

void AudioEngine::unlockEngine() noexcept
{
    // The release store pairs with the acquire in the exchanges above: whoever takes the lock next
    // sees the changes made under it.
    engineLock.store (0, std::memory_order_release);
}

//==============================================================================
void AudioEngine::addChannel (EngineChannel& channel)
{
    // A set of buffers waiting for the audio thread has no place for this channel: it is
    // taken back (and made again on the next tick), so the prepared length stays as read.
    withdrawPreparedBuffers();
    // The buffers are sized before the lock is taken, so the allocation does not cost the audio
    // thread a block. The length is compared again once the lock is held.
    const int n = preparedBlock;
    channel.sizeBlockBuffers (n);
    channel.sizeDelayLines();

    {
        ScopedLock lock (*this, "addChannel");

        // A device start ran in between: size the block buffers again.
        if (preparedBlock != n)
            channel.sizeBlockBuffers (preparedBlock);

        channels.push_back (&channel);

        // order holds the other channels first, serialCount of them, and the Masters behind.
        // Masters belong to no level.
        if (channel.type.load() == EngineChannel::master)
        {
            order.push_back (&channel);
        }
        else
        {
            // Until the order is worked out again, the new channel runs last among the non-Masters
            // in a level of its own. With [A, B, M] and serialCount 2, C goes to index 2, the list
            // becomes [A, B, C, M] and the level is the half-open range 2..3.
            const auto at = (std::int32_t) serialCount;
            order.insert (order.begin() + at, &channel);
            levels.emplace_back (at, at + 1);
            ++serialCount;
        }

        // These two lists have one entry per channel in order, so they change size under the same
        // lock.
        jobPerm.assign (order.size(), 0);
        sortScratch.assign (order.size(), 0);
        orderSignature.clear();
    }

    // Requested after the lock has been released by the end of the inner scope.
    requestOrderUpdate();
}

// The engine keeps plain pointers in channels and order, so this has to run before the channel is
// destroyed. Once the lock is released, neither list names it.
void AudioEngine::removeChannel (EngineChannel& channel)
{
    // A set of buffers waiting for the audio thread must not name a channel that goes.
    withdrawPreparedBuffers();

    {
        ScopedLock lock (*this, "removeChannel");

        channels.erase (std::remove (channels.begin(), channels.end(), &channel), channels.end());

        const auto it = std::find (order.begin(), order.end(), &channel);

        if (it != order.end())
        {
            const auto d = (std::int32_t) (it - order.begin());
            order.erase (it);

            // Removing a Master changes neither the levels nor serialCount, because its index lies
            // beyond them.
            if ((std::uint64_t) d < serialCount)
            {
                // Bounds behind the removed index move down by one. With levels 0..2 and 2..3,
                // removing index 1 leaves 0..1 and 1..2; removing index 2 turns the second into
                // 2..2, which is empty and is erased below.
                for (auto& level : levels)
                {
                    if (d < level.first)  --level.first;
                    if (d < level.second) --level.second;
                }

                levels.erase (std::remove_if (levels.begin(), levels.end(),
                                              [] (const auto& l) { return l.first >= l.second; }),
                              levels.end());
                --serialCount;
            }
        }

        orderSignature.clear();
    }

    requestOrderUpdate();
}

AudioEngine* AudioEngine::current() noexcept
{
    return processWideEngine.load (std::memory_order_acquire);
}

void AudioEngine::setCurrent (AudioEngine* engine) noexcept
{
    processWideEngine.store (engine, std::memory_order_release);
}

std::vector<int> AudioEngine::playerOutputIds() const
{
    std::vector<int> ids;

    for (auto& id : playerOutIds)
        if (const auto v = id.load(); v > 0)
            ids.push_back (v);

    return ids;
}

//==============================================================================
void AudioEngine::resetXrFigures() noexcept
{
    // Atomic exchanges, as the callback may be counting at the same time. Setting
    // lastCallbackTicks to 0 marks that no callback came before, so the next gap is reported as 0
    // and not as the time the device stood still.
    overrunCount.exchange (0);
    lockMissCount.exchange (0);
    peakLoad.exchange (0.0f);
    lastCallbackTicks.exchange (0);
}

void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    resetXrFigures();

    // Held until the end of the start, so a callback that arrives meanwhile finds the lock taken
    // and plays silence instead of half-prepared buffers.
    ScopedLock lock (*this, "audioDeviceAboutToStart");

    // Everything is prepared again here: a set of buffers made for the old device goes.
    startGeneration.fetch_add (1);
    withdrawPreparedBuffers();

    if (device == nullptr)
        return;

    // Block length and rate come before prepare() and restartWorkerPool(), which both read them.
    setDeviceBlock (device->getCurrentBufferSizeSamples());
    sampleRate = device->getCurrentSampleRate();
    samplePads.setDeviceRate (sampleRate);

    // A restart at the same rate (the JACK device restarts on every port connection
    // change) keeps the recorder's ring and what it holds; only a new rate, or a ring
    // that is missing or should not be there, builds it again.
    retroRecorder.setSampleRate (sampleRate);

    // An atomic copy of the rate, which can be read without the engine lock.
    publishedRate.store (sampleRate);

    buildChannelMap (inputMap, device->getActiveInputChannels());
    buildChannelMap (outputMap, device->getActiveOutputChannels());

    prepare();
    restartWorkerPool();
}

void AudioEngine::setDeviceBlock (int deviceBlockSize) noexcept
{
    deviceBlock = std::max (0, deviceBlockSize);
    // Twice the announced block, or the minimum if that is larger. A callback of up to double the
    // announced length is therefore still processed in one piece.
    preparedBlock = std::max (2 * deviceBlock, minPreparedBlock);
    arrivingBlock.store (0);
    candidateBlock = 0;
    candidateCount = 0;
    publishedBlock.store (preparedBlock);
    publishedDeviceBlock.store (deviceBlock);
}

// Spots a device that has settled on a block length other than the one it announced. A new length
// must arrive blocksToFollow times in a row: a block of the announced length sets the count back
// to 0, and a different odd length starts its own count. The test for equality publishes the
// length once per run, not again at each later block.
void AudioEngine::noteBlockLength (int numSamples) noexcept
{
    if (numSamples == deviceBlock || deviceBlock <= 0)
    {
        candidateCount = 0;
        return;
    }

    if (numSamples != candidateBlock)
    {
        candidateBlock = numSamples;
        candidateCount = 0;
    }

    if (++candidateCount == blocksToFollow)
        arrivingBlock.store (numSamples, std::memory_order_relaxed);
}

void AudioEngine::restartWorkerPool()
{
    // The worker pool starts only with helpers; each helper gets a work set of its own.
    mcActive = false;
    workerPool.stop();

    if (helperCount > 0 && preparedBlock > 0 && sampleRate > 0.0)
    {
        const int count = std::min ((int) helperCount, WorkerPool::maxWorkers);

        // Makes one set more than there are helpers, as the audio thread uses the first: 4 helpers
        // need 5 sets. Sets left from an earlier, larger count are kept.
        while ((int) works.size() <= count)
        {
            works.push_back (std::make_unique<WorkSet>());
            works.back()->setBlockSize (preparedBlock);
        }

        // Passes the block period in milliseconds, taking half the prepared length as the block:
        // 960 prepared samples at 48000 Hz give 480 samples, or 10 ms.
        workerPool.start (count, (double) (preparedBlock / 2) * 1000.0 / sampleRate);
        // Set after the pool has started, so the callback does not report its timing to a pool
        // that is not running.
        mcActive = true;
    }
}

// Just counts the stop; buffers and workers stay as they are until the next device start.
void AudioEngine::audioDeviceStopped()
{
    deviceStops.fetch_add (1);
}

void AudioEngine::audioDeviceError (const juce::String&)
{
    deviceErrors.fetch_add (1);
}

// Sizes and resets what a block needs, for preparedBlock samples. The caller must hold the engine
// lock, since the callback uses the same buffers, and must have set the block lengths and the
// rate.
void AudioEngine::prepare()
{
    const int p = preparedBlock;
    insertBlock.store (p);

    for (auto* ch : channels)
        ch->resetFilters();

    // The serial path and the Master stage use works.front() without a check, so one set has to
    // exist even without helpers.
    if (works.empty())
        works.push_back (std::make_unique<WorkSet>());

    for (auto& w : works)
        w->setBlockSize (p);

    silenceBuffer.setSize (2, p);
    silenceBuffer.clearIfNeeded();
    padBuffer.setSize (2, p);
    padBuffer.clearIfNeeded();
    // Two channels per capture slot: slot i uses 2 * i and 2 * i + 1.
    captureBuffer.setSize (2 * numCaptureSlots, p);
    captureBuffer.clearIfNeeded();
    playerBuffer.setSize (2, p);
    playerBuffer.zeroAll();

    fadeGainBuffer.assign ((size_t) p, 1.0f);
    sendDelayBuffer.setSize (2, p);

    for (auto* ch : channels)
    {
        ch->activeInserts.fill (nullptr);
        ch->lastInputId = -1;

        auto resize = [] (std::vector<float>& v, int len) { v.resize ((size_t) len, 0.0f); };

        for (auto* v : { &ch->tapL, &ch->tapR, &ch->auxL, &ch->auxR, &ch->workL, &ch->workR })
            resize (*v, p);

        // Just the channels that already have these buffers get them resized; for the others they
        // stay empty, and the copy at the end of a block checks the sizes first.
        if (! ch->prevTapL.empty())
        {
            resize (ch->prevTapL, std::max (p, 512));
            resize (ch->prevTapR, std::max (p, 512));
        }

        for (auto& slot : ch->inserts)
            if (auto* fx = slot.load())
                fx->prepareForDevice (sampleRate, p, deviceBlock);
    }

    // Forgetting the used flags must not leave old sums behind in a kept buffer.
    busBuffer.setSize (2 * numBuses, p);
    busBuffer.clearIfNeeded();
    // The flags, the count and the last length describe the same past block, so they are reset
    // together; the next block then has no bus to wipe.
    busUsed.fill (0);
    writtenBusCount = 0;
    lastBlockSamples = 0;
    faderRamp.assign ((size_t) p, 0.0f);
    faderRampLength = 0;
    pendingSums.flush (0);

    // Masters and Groups are numbered from 1, so entry 0 of these arrays is not sized here.
    for (int m = 1; m <= numMasters; ++m)
        masterBuses[(size_t) m].setSize (2, p);

    stageBBuffer.setSize (2, p);

    for (int g = 1; g <= numGroups; ++g)
        groupBuses[(size_t) g].setSize (2, p);

    // The retire step renders tails here; sizing it now keeps that step allocation-free.
    tailScratch.setSize (2, (p + 3) / 4 * 4);
}

//==============================================================================
float AudioEngine::ticksToMicros (std::int64_t ticks) const noexcept
{
    return (float) ((double) ticks / ticksPerSecond * 1000000.0);
}

float AudioEngine::microsSince (std::int64_t startTicks) const noexcept
{
    // The subtraction is done in whole ticks; converting the readings first would lose the small
    // difference in a float's precision.
    return ticksToMicros (clock.highResolutionTicks() - startTicks);
}

// Handles one device callback: it silences the outputs, tries the engine lock, takes in buffers
// that are waiting, processes the block whole or in pieces, and unlocks. A block that finds the
// lock taken stays silent and is recorded as skipped. Each way out finishes the diagnostics.
void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                    float* const* outputs, int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    // Decaying filters and tails drift into denormal numbers, which many processors handle very
    // slowly; for this callback they are flushed to zero.
    const juce::ScopedNoDenormals noDenormals;

    callbackCount.fetch_add (1, std::memory_order_relaxed);
    inDeviceCallback.store (true, std::memory_order_relaxed);
    // The guard clears the flag on the early returns as well.
    const juce::ScopeGuard leaving { [this] { inDeviceCallback.store (false, std::memory_order_release); } };
    poolTicks = 0;
    stageBTotal = 0;
    stageBMax = 0;
    stageBMaxType = -1;

    if (mcActive && sampleRate > 0.0 && numSamples >= 1)
    {
        // d is the block's nominal length in clock ticks, the yardstick for the measured period
        // below.
        const auto d = (std::int64_t) ((double) numSamples / sampleRate * ticksPerSecond);
        const auto now = clock.highResolutionTicks();

        // Each new measurement moves the average a quarter of the way, with a late callback
        // counted as at most two periods. With d = 10000, a gap of 30000 counts as 20000 and moves
        // the average from 10000 to 12500.
        if (lastPeriodTicks < 1)
            smoothedPeriod = d;
        else
            smoothedPeriod += (std::int64_t) (0.25 * (double) (std::min (2 * d, now - lastPeriodTicks) - smoothedPeriod));

        lastPeriodTicks = now;
        periodKnown = true;
        // The estimate told to the pool does not exceed the nominal period, so the 12500 above is
        // passed on as 10000, while an average of 9000 stays.
        expectedPeriod = std::clamp (smoothedPeriod, d / 10, std::max (d, d / 10));
        expectedNextCallback = now + expectedPeriod;
        workerPool.noteExpectedCallback (expectedNextCallback, expectedPeriod);
    }

    const auto t0 = clock.highResolutionTicks();
    DiagnosticsContext diag;
    diag.numSamples = numSamples;
    diag.startTicks = t0;
    // One exchange, so a reset from another thread either comes before it (no gap now)
    // or after it (no gap at the next block).
    const auto previousTicks = lastCallbackTicks.exchange (t0, std::memory_order_relaxed);
    diag.gapUs = previousTicks != 0 ? ticksToMicros (t0 - previousTicks) : 0.0f;

    // Silence comes first for two reasons: the signals are added to these buffers later, and a
    // block that leaves early must not play what the device left in them.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr && numSamples > 0)
            std::memset (outputs[c], 0, sizeof (float) * (size_t) numSamples);

    if (! tryLockEngine())
    {
        lockMissCount.fetch_add (1, std::memory_order_relaxed);
        BlockRecord r;
        r.kind = BlockRecord::skipped;
        // The nominal length of the lost block: 480 samples at 48000 Hz are 10000 microseconds.
        r.blockUs = sampleRate > 0.0 ? (float) (numSamples * 1000000.0 / sampleRate) : 0.0f;
        r.gapUs = diag.gapUs;
        r.lockHolder = lockHolder.load (std::memory_order_acquire);
        pushBlockRecord (r);
        finishBlockDiagnostics (diag);
        return;
    }

    // Buffers for a new block length, prepared aside, come in here, between two blocks.
    if (pendingBuffers.load (std::memory_order_relaxed) != nullptr)
        adoptPreparedBuffers();

    if (preparedBlock <= 0 || numSamples <= 0)
    {
        // Walks the channel list, so it has to run while the lock is still held.
        noteSlowestChannel();
        unlockEngine();
        finishBlockDiagnostics (diag);
        return;
    }

    noteBlockLength (numSamples);

    if (numSamples <= preparedBlock)
    {
        processLockedBlock (inputs, numInputs, outputs, numOutputs, numSamples);
    }
    else
    {
        // Longer than prepared (a device that delivers more than it said, or a new block
        // size not followed yet): in pieces of the prepared block, never silence.
        const int ins = std::min (numInputs, maxDeviceChannels);
        // Channels beyond maxDeviceChannels take no part in the pieces; such outputs keep the
        // silence written above.
        const int outs = std::min (numOutputs, maxDeviceChannels);

        // With 960 samples prepared, a block of 2400 is processed as 960, 960 and 480.
        for (int offset = 0; offset < numSamples; offset += preparedBlock)
        {
            for (int c = 0; c < ins; ++c)
                pieceInputs[(size_t) c] = inputs[c] != nullptr ? inputs[c] + offset : nullptr;

            for (int c = 0; c < outs; ++c)
                pieceOutputs[(size_t) c] = outputs[c] != nullptr ? outputs[c] + offset : nullptr;

            processLockedBlock (pieceInputs.data(), ins, pieceOutputs.data(), outs,
                                std::min (preparedBlock, numSamples - offset));
        }
    }

    noteSlowestChannel();
    unlockEngine();

    // Runs after unlocking, which keeps the time other threads wait for the lock short.
    finishBlockDiagnostics (diag);
}

// Processes 1 to preparedBlock samples with the engine lock held. The steps build on each other:
// sources are rendered and old sums wiped before anything is added, channels run before the
// Masters that take their sums, and the fade follows once the player has been added to the
// hardware outputs.
void AudioEngine::processLockedBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                      int numSamples) noexcept
{
    const int n = numSamples;
    const auto tS = clock.highResolutionTicks();

    // Sources, each silenced when it is not finite: the inserts' guard sees only what an
    // insert passes, and these blocks also reach buses and outputs straight.
    padBuffer.clear = false;
    samplePads.render (padBuffer.channel (0), padBuffer.channel (1), n, sampleRate);
    silenceIfNotFinite (padBuffer.channel (0), padBuffer.channel (1), n);
    // The flag stands for a buffer known to hold zeros, so it must drop before samples are
    // written; a later clear could otherwise be skipped.
    playerBuffer.clear = false;
    retroPlayer.render (playerBuffer.channel (0), playerBuffer.channel (1), n, sampleRate);
    silenceIfNotFinite (playerBuffer.channel (0), playerBuffer.channel (1), n);

    for (int i = 0; i < numCaptureSlots; ++i)
    {
        auto& ring = captureRings[(size_t) i];

        // A hash of 0 marks a capture slot that is not in use; its ring is not read.
        if (ring.appHash.load (std::memory_order_acquire) != 0)
        {
            captureBuffer.clear = false;
            readTapRing (ring, captureBuffer.channel (2 * i), captureBuffer.channel (2 * i + 1), n, sampleRate);
            silenceIfNotFinite (captureBuffer.channel (2 * i), captureBuffer.channel (2 * i + 1), n);
        }
    }

    // Starts at 1 because bus 1 is sent to the outputs even when there is no Master. With Masters
    // 1 and 3 the count is 3, so the bus between them is cleared too.
    masterCount = 1;
    bool soloActive = false, hasMaster = false;

    for (auto* ch : channels)
    {
        if (ch->type.load (std::memory_order_relaxed) == EngineChannel::master)
        {
            hasMaster = true;
            masterCount = std::max (masterCount, std::clamp (ch->index.load (std::memory_order_relaxed), 1, numMasters));
        }

        soloActive = soloActive || ch->solo.load (std::memory_order_relaxed);
    }

    for (int m = 1; m <= masterCount; ++m)
        masterBuses[(size_t) m].clearIfNeeded();

    for (int g = 1; g <= numGroups; ++g)
        groupBuses[(size_t) g].clearIfNeeded();

    // Player outputs to hardware are added after the Masters (below).
    std::array<std::int32_t, numPlayerOutputs> playerHardware {};
    // Collected here and mixed in after the Masters, so this signal does not pass through their
    // processing.
    int numPlayerHardware = 0;

    for (auto& slot : playerOutIds)
    {
        const auto id = slot.load (std::memory_order_relaxed);
        int idx = 0;

        if (id > 0 && isHardwareDestination (decodeDestinationId (id, idx)))
            playerHardware[(size_t) numPlayerHardware++] = id;
    }

    // The buses written in the last processed block, as far as that block went.
    for (int k = 0; k < writtenBusCount; ++k)
    {
        const int b = writtenBuses[(size_t) k];

        if (! busBuffer.clear)
        {
            // Bus b lies in channels 2 * b - 2 and 2 * b - 1, so bus 3 uses 4 and 5. Wiping the
            // written buses over the last length avoids clearing the whole buffer at each block;
            // lastBlockSamples must therefore keep the old length until this loop is done.
            busBuffer.zeroChannel (2 * b - 2, lastBlockSamples);
            busBuffer.zeroChannel (2 * b - 1, lastBlockSamples);
        }

        busUsed[(size_t) b] = 0;
    }

    writtenBusCount = 0;
    lastBlockSamples = n;

    BlockContext ctx;
    ctx.numSamples = n;
    ctx.inputs = inputs;
    ctx.numInputs = numInputs;
    ctx.soloActive = soloActive;
    if (const int piece = insertBlock.load (std::memory_order_relaxed); piece > 0)
        ctx.insertPiece = piece;

    // Player outputs into Masters, Groups and buses are summed before any channel runs.
    for (auto& slot : playerOutIds)
    {
        const auto id = slot.load (std::memory_order_relaxed);
        int idx = 0;

        if (id <= 0)
            continue;

        const auto kind = decodeDestinationId (id, idx);

        if (kind == DestinationKind::master || kind == DestinationKind::group || kind == DestinationKind::bus)
        {
            // routeToDestination is not handed a signal: it works from stageBBuffer, which is why
            // the player's block is loaded there first.
            stageBBuffer.loadStereoFrom (playerBuffer, n);

            routeToDestination (id, false, n, outputs, numOutputs, 0);
            flushSums (n);
        }
    }

    // Counts processed pieces, so a long callback that is split raises it several times.
    ++blockCounter;
    ctx.blockCounter = blockCounter;

    sourcesUs = microsSince (tS);
    const auto tL = clock.highResolutionTicks();
    runLevels (ctx, outputs, numOutputs);
    const auto tLevelsEnd = clock.highResolutionTicks();
    levelsUs = ticksToMicros (tLevelsEnd - tL);

    if (hasMaster)
    {
        runMasterStage (ctx, outputs, numOutputs);
    }
    else
    {
        // Without a Master, the sum on bus 1 goes straight to hardware output pair 1.
        stageBBuffer.loadStereoFrom (masterBuses[1], n);

        routeToDestination (defaultOutputPair, true, n, outputs, numOutputs, 0);
        flushSums (n);
    }

    for (int k = 0; k < numPlayerHardware; ++k)
    {
        int idx = 0;
        const auto kind = decodeDestinationId (playerHardware[(size_t) k], idx);
        const float* pl = playerBuffer.channel (0);
        const float* pr = playerBuffer.channel (1);

        if (kind == DestinationKind::outputPair)
        {
            if (idx > 256)
                continue;

            // Pair numbers start at 1, so pair 2 means device channels 2 and 3 counted from 0. The
            // output map then gives their place in the callback's arrays, or no buffer if the
            // channel is not active.
            if (auto* o = deviceOutput (outputMap, 2 * idx - 2, outputs, numOutputs))
                addWithGain (o, pl, n, 1.0f, 1.0f);

            if (auto* o = deviceOutput (outputMap, 2 * idx - 1, outputs, numOutputs))
                addWithGain (o, pr, n, 1.0f, 1.0f);
        }
        else if (idx >= 1 && idx <= maxDeviceChannels)
        {
            if (auto* o = deviceOutput (outputMap, idx - 1, outputs, numOutputs))
            {
                // A single output gets half of each side, so equal left and right signals come out
                // at their own level and not doubled.
                addWithGain (o, pl, n, 0.5f, 0.5f);
                addWithGain (o, pr, n, 0.5f, 0.5f);
            }
        }
    }

    // Placed after the player's hardware outputs, so the fade covers them along with the Masters.
    applyOutputFade (outputs, numOutputs, n);
    feedTaps (n);

    for (auto* ch : order)
    {
        if (ch->loopId != 0 && (int) ch->tapL.size() >= n && (int) ch->prevTapL.size() >= n
            && (int) ch->prevTapR.size() >= n && (int) ch->tapR.size() >= n)
        {
            // Copied after the levels have run, so that during the levels prevTap holds the block
            // before and tap the current one.
            std::memcpy (ch->prevTapL.data(), ch->tapL.data(), sizeof (float) * (size_t) n);
            std::memcpy (ch->prevTapR.data(), ch->tapR.data(), sizeof (float) * (size_t) n);
        }
    }

    processRetireList (outputs, numOutputs, n);
    tailUs = ticksToMicros (clock.highResolutionTicks() - tLevelsEnd);
}

void AudioEngine::noteSlowestChannel() noexcept
{
    const EngineChannel* slowest = nullptr;

    // Costs of 0 do not compete, and on a tie the first channel stays. If no channel has a cost,
    // the type is -1 and the index and time are 0.
    for (auto* ch : channels)
        if (ch->lastCost > 0.0f && (slowest == nullptr || ch->lastCost > slowest->lastCost))
            slowest = ch;

    slowestType = slowest != nullptr ? slowest->type.load (std::memory_order_relaxed) : -1;
    slowestIndex = slowest != nullptr ? slowest->index.load (std::memory_order_relaxed) : 0;
    slowestUs = slowest != nullptr ? slowest->lastCost : 0.0f;
}

void AudioEngine::runLevels (const BlockContext& ctx, float* const* outputs, int numOutputs) noexcept
{
    if (usesParallelPath())
    {
        runParallelLevels (ctx, outputs, numOutputs);
        return;
    }

    // The serial path: every level in turn on the audio thread, stage A then stage B.
    auto& work = *works.front();
    // Stops before the Masters, which have a stage of their own.
    const auto count = std::min<std::uint64_t> (serialCount, order.size());

    // One counter reading ends each stage and starts the next.
    auto ticks = clock.highResolutionTicks();

    for (std::uint64_t i = 0; i < count; ++i)
    {
        auto& ch = *order[(size_t) i];
        ticks = runTimedChannel (ctx, ch, work, ticks);
        // Stage B sends this channel's signal on before the next channel starts, so a channel that
        // takes input from others must come after them in order.
        ticks = runStageB (ctx, ch, outputs, numOutputs, ticks);
    }
}

void AudioEngine::runMasterStage (const BlockContext& ctx, float* const* outputs, int numOutputs) noexcept
{
    const int n = ctx.numSamples;
    auto& work = *works.front();

    for (auto* chp : channels)
    {
        auto& ch = *chp;

        if (ch.type.load (std::memory_order_relaxed) != EngineChannel::master
            || ! ch.active.load (std::memory_order_relaxed) || ch.removed.load (std::memory_order_relaxed))
            continue;

        const int index = ch.index.load (std::memory_order_relaxed);
        // Clamped as in the count of Masters, so an index outside the range still picks an
        // existing bus.
        auto& bus = masterBuses[(size_t) std::clamp (index, 1, numMasters)];
        processChannel (ctx, ch, bus.channel (0), bus.channel (1), n, work);
        processSendsAndOutputs (ctx, ch, n, ch.mute.load (std::memory_order_relaxed), hardwareSendsOnly, outputs, numOutputs);

        auto out = ch.outputId.load (std::memory_order_relaxed);
        int idx = 0;
        const auto kind = decodeDestinationId (out, idx);

        // A Master set to an internal destination goes to hardware pair 1 instead, because the
        // internal sums have already been used for this block. The setting for no output is left
        // alone.
        if (! isHardwareDestination (kind) && kind != DestinationKind::none)
            out = defaultOutputPair;

        routeToDestination (out, true, n, outputs, numOutputs, 0);
        routeExtraOutputs (ch, true, n, outputs, numOutputs);
        flushSums (n);

        // Routing leaves the Master's signal as it is: the recorder takes it now.
        if (retroRecorder.source.load (std::memory_order_relaxed) == 0 && index <= 1)
            retroRecorder.write (stageBBuffer.channel (0), stageBBuffer.channel (1), n);
    }
}

// Moves the gain towards the target by one step per sample and applies the same ramp to every
// output. The gain is kept between blocks, so a fade may last for many of them.
void AudioEngine::applyOutputFade (float* const* outputs, int numOutputs, int n) noexcept
{
    const auto target = fadeTarget.load (std::memory_order_relaxed);

    // Comparing floats exactly works here because min and max in the loop land on the target
    // itself instead of stepping past it. With a step of 0.25, a fade from 1 to 0 gives 0.75, 0.5,
    // 0.25, 0, and the rest of the block stays at 0.
    if (fadeGain != target && (int) fadeGainBuffer.size() >= n)
    {
        const auto step = fadeStep.load (std::memory_order_relaxed);

        for (int i = 0; i < n; ++i)
        {
            if (fadeGain < target)
                fadeGain = std::min (fadeGain + step, target);
            else if (fadeGain > target)
                fadeGain = std::max (fadeGain - step, target);

            fadeGainBuffer[(size_t) i] = fadeGain;
        }

        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::multiply (outputs[c], fadeGainBuffer.data(), n);

        // Leaves before the code below, which would otherwise cut a fade-out to silence in its
        // first block.
        return;
    }

    // A finished fade-out keeps every output exactly silent.
    if (target == 0.0f)
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::memset (outputs[c], 0, sizeof (float) * (size_t) n);
}

// Turns a source number into pointers to this block's samples. 5001 is bus 1; a number from 1 to
// 4999 holds a channel's type and index, so 203 means type 2 and index 2. A channel whose taps are
// shorter than n is passed over, and a pair of null pointers tells the caller that there is no
// source. The pointers lead into the engine's own buffers, so they are good for the current block.
AudioEngine::StereoSource AudioEngine::sidechainSource (int s, int n) noexcept
{
    if (s >= 5001 && s <= 5000 + numBuses)
    {
        const int b = s - 5000;
        return { busBuffer.channel (2 * b - 2), busBuffer.channel (2 * b - 1) };
    }

    if (s >= 1 && s <= 4999)
    {
        const int type = (s - 1) / 100, index = (s - 1) % 100;

        for (auto* ch : channels)
            if (ch->type.load (std::memory_order_relaxed) == type && ch->index.load (std::memory_order_relaxed) == index
                && (int) ch->tapL.size() >= n && (int) ch->tapR.size() >= n)
                return { ch->tapL.data(), ch->tapR.data() };
    }

    return {};
}

// Runs after the channels and Masters, so the taps and buses it reads hold the current block.
void AudioEngine::feedTaps (int n) noexcept
{
    // A source that is gone (or has short buffers) records silence, so the take still runs to its end.
    auto& tap = samplePads.recordingTap;
    auto padSource = tap.wantsSource() ? sidechainSource (tap.source.load (std::memory_order_relaxed), n) : StereoSource {};
    if (padSource.left == nullptr)
        padSource = { silenceBuffer.channel (0), silenceBuffer.channel (1) };
    tap.feed (padSource.left, padSource.right, n);

    const auto s = retroRecorder.source.load (std::memory_order_relaxed);

    // Source 0 means the first Master and has already been written in the Master stage; a second
    // write here would put the block into the recorder twice.
    if (s >= 1)
    {
        const auto src = sidechainSource (s, n);
        // A missing source is written as silence, so the recording advances by n samples and keeps
        // its timing.
        retroRecorder.write (src.left != nullptr ? src.left : silenceBuffer.channel (0),
                             src.right != nullptr ? src.right : silenceBuffer.channel (1), n);
    }
}

} // namespace ondrel
