// The engine's structural upkeep on the message thread: retirement, the processing
// order, delay compensation and the reports of the CPU panel.

#include "engine/AudioEngine.h"

#include "effects/framework/InsertEffect.h"
#include "engine/BeatClock.h"
#include "engine/DelayCompensation.h"
#include "engine/EngineReports.h"
#include "engine/ProcessingOrder.h"

namespace ondrel
{

namespace
{

/** The coalesced order update: delivered on the message thread, it does nothing once the
    engine is gone. */
class OrderUpdateMessage final : public juce::CallbackMessage
{
public:
    OrderUpdateMessage (std::weak_ptr<bool> aliveTokenToWatch, AudioEngine& engineToUpdate)
        : alive (std::move (aliveTokenToWatch)), engine (engineToUpdate)
    {
    }

    void messageCallback() override
    {
        if (alive.lock() == nullptr)
            return;

        engine.orderUpdatePending.store (false);
        ++engine.orderUpdateRuns;
        engine.updateOrder();
        engine.updatePdc();
    }

private:
    std::weak_ptr<bool> alive;
    AudioEngine& engine;
};

constexpr size_t publishedReserve = 1024;

} // namespace

//==============================================================================
void AudioEngine::requestOrderUpdate()
{
    if (orderUpdatePending.exchange (true))
        return;

    (new OrderUpdateMessage (aliveToken, *this))->post();
}

//==============================================================================
void AudioEngine::retireObject (RetiredObject object)
{
    retirement.retire (std::move (object), clock.millisecondCounter(), callbackCount.load());
}

void AudioEngine::retireObjectSoon (std::unique_ptr<InsertEffect> effect, float gain)
{
    // In its slot the effect took pieces of at most the inserts' block.
    retirement.retireSoon (std::move (effect), gain, clock.millisecondCounter(), callbackCount.load(), insertBlock.load());
}

void AudioEngine::collectRetired()
{
    retirement.collect (clock.millisecondCounter(), callbackCount.load());
}

void AudioEngine::processRetireList (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    retirement.processBlock (tailScratch, outputs, numOutputs, numSamples, sampleRate, callbackCount.load());
}

//==============================================================================
void AudioEngine::updateOrder()
{
    JUCE_ASSERT_MESSAGE_THREAD

    collectRetired();
    retirement.deleteDue (clock.millisecondCounter(), callbackCount.load());

    // The channel list only changes on this thread, so it is read here without the lock.
    const auto snapshot = channels;
    std::vector<EngineChannel*> nonMasters, masters;
    std::vector<std::int64_t> identities;
    identities.reserve (snapshot.size());

    for (auto* ch : snapshot)
    {
        identities.push_back ((std::int64_t) reinterpret_cast<std::intptr_t> (ch));
        (ch->type.load() == EngineChannel::master ? masters : nonMasters).push_back (ch);
    }

    std::vector<ChannelRouting> routing;
    routing.reserve (nonMasters.size());

    for (auto* ch : nonMasters)
        routing.push_back (ChannelRouting::of (*ch));

    auto signature = routingSummary (identities, routing);

    if (signature == orderSignature)
        return;

    orderSignature = std::move (signature);

    auto computed = computeProcessingOrder (routing);
    loopText = computed.loopText;

    // Side-chain loops: the keys between members hear the previous block's output tap. A
    // set of block buffers still waiting for the audio thread is taken back first, so that
    // the prepared length stays as read and no tap changes under the swap.
    withdrawPreparedBuffers();
    const auto needed = std::max (1, (int) preparedBlock);

    for (size_t i = 0; i < nonMasters.size(); ++i)
    {
        auto& ch = *nonMasters[i];
        const auto mark = computed.loopMarks[i];

        if (mark == 0)
        {
            if (ch.loopId.load() != 0)
                ch.loopId.store (0, std::memory_order_release);

            continue;
        }

        if ((int) ch.prevTapL.size() < needed && ch.loopId.load() == 0)
        {
            ch.prevTapL.assign ((size_t) std::max (512, (int) preparedBlock), 0.0f);
            ch.prevTapR.assign ((size_t) std::max (512, (int) preparedBlock), 0.0f);
        }

        ch.loopId.store (mark, std::memory_order_release);
    }

    std::vector<EngineChannel*> newOrder;
    newOrder.reserve (std::max (publishedReserve, snapshot.size()));

    for (auto position : computed.order)
        newOrder.push_back (nonMasters[(size_t) position]);

    const auto newSerialCount = (std::uint64_t) newOrder.size();
    newOrder.insert (newOrder.end(), masters.begin(), masters.end());

    auto newLevels = std::move (computed.levels);

    if (newOrder == order && newLevels == levels)
        return;

    std::vector<std::int32_t> newJobPerm (newOrder.size(), 0), newSortScratch (newOrder.size(), 0);
    newLevels.reserve (publishedReserve);
    newJobPerm.reserve (publishedReserve);
    newSortScratch.reserve (publishedReserve);

    {
        ScopedLock lock (*this, "updateOrder");
        order.swap (newOrder);
        levels.swap (newLevels);
        jobPerm.swap (newJobPerm);
        sortScratch.swap (newSortScratch);
        serialCount = newSerialCount;
    }
    // The old vectors are freed here, after the lock is released.
}

void AudioEngine::updatePdc()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto snapshot = channels;
    const auto enabled = beatClock::pdcEnabled().load();

    std::vector<PdcChannel> summary;
    summary.reserve (snapshot.size());

    for (auto* ch : snapshot)
        summary.push_back (PdcChannel::of (*ch));

    const auto delays = computeDelayCompensation (summary, enabled);

    for (size_t i = 0; i < snapshot.size(); ++i)
        storeDelays (*snapshot[i], delays[i]);
}

//==============================================================================
std::vector<BlockRecord> AudioEngine::blockHistory() const
{
    return history.copy();
}

juce::String AudioEngine::poolReport()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only numbers are copied under the lock; the text is built after it is released.
    if (! tryLockEngine())
        return poolReportCache;

    PoolReportFigures figures;
    figures.mcActive = mcActive;
    figures.workers = mcActive ? workerPool.workerCount() : 0;
    figures.works = (int) works.size();
    figures.jobPermLength = (int) jobPerm.size();
    figures.orderLength = (int) order.size();
    summariseLevels (levels, order, figures);
    figures.forkedLevels = forkedLevelCount.load();
    unlockEngine();

    poolReportCache = formatPoolReport (loopText, figures);
    return poolReportCache;
}

juce::String AudioEngine::serialChannelsReport()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! tryLockEngine())
        return serialReportCache;

    const auto figures = summariseSerialChannels (levels, order);
    unlockEngine();

    serialReportCache = formatSerialChannelsReport (figures);
    return serialReportCache;
}

} // namespace ondrel
