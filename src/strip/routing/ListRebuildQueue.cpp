#include "strip/routing/ListRebuildQueue.h"

#include "strip/ChannelStrip.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripServices.h"

namespace ondrel
{

namespace
{
ListRebuildQueue* queueInstance = nullptr;
} // namespace

ListRebuildQueue& ListRebuildQueue::instance()
{
    if (queueInstance == nullptr)
        queueInstance = new ListRebuildQueue();

    return *queueInstance;
}

ListRebuildQueue* ListRebuildQueue::existing() noexcept
{
    return queueInstance;
}

ListRebuildQueue::~ListRebuildQueue()
{
    stopTimer();

    if (queueInstance == this)
        queueInstance = nullptr;
}

void ListRebuildQueue::append (ChannelStrip& strip)
{
    waiting.emplace_back (&strip);

    if (! isTimerRunning())
        startTimer (intervalMs);
}

void ListRebuildQueue::runTick()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& clock = stripClock();
    const double start = clock.millisecondCounterHiRes();
    bool rebuiltOne = false;

    while (! waiting.empty())
    {
        // A late tick still rebuilds one strip and never runs on past its budget by more.
        if (rebuiltOne && clock.millisecondCounterHiRes() - start >= budgetMs)
            return;

        auto strip = waiting.front();
        waiting.pop_front();

        if (strip != nullptr && strip->listRebuildQueued)
        {
            runListRebuild (*strip);
            rebuiltOne = true;
        }
    }

    stopTimer();
}

//==============================================================================
void queueListRebuild (ChannelStrip& strip, bool full)
{
    strip.listRebuildFull = strip.listRebuildFull || full;

    if (strip.listRebuildQueued)
        return;

    strip.listRebuildQueued = true;
    ListRebuildQueue::instance().append (strip);
}

void runListRebuild (ChannelStrip& strip)
{
    const bool full = strip.listRebuildFull;
    strip.listRebuildQueued = false;
    strip.listRebuildFull = false;

    juce::Component::SafePointer<ChannelStrip> safe (&strip);
    buildRoutingCandidates (strip, 0, 0, false);

    if (full && safe != nullptr)
        rebuildSendBoxes (strip, nullptr, false);
}

void ChannelStrip::rebuildListsIfDirty()
{
    // The queue's entry stays; it is skipped later because the flag is clear.
    if (listRebuildQueued)
        runListRebuild (*this);
}

} // namespace ondrel
