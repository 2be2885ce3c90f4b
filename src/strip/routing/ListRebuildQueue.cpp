#include "strip/routing/ListRebuildQueue.h"

#include "strip/ChannelStrip.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingGraph.h"
#include "strip/StripPicture.h"
#include "strip/StripServices.h"

#include <vector>

namespace ondrel
{

namespace
{
ListRebuildQueue* queueInstance = nullptr;

/** The scene apply under way that keeps unchanged lists. */
struct KeptLists
{
    int depth = 0;
    bool routingChanged = false;
    std::vector<juce::Component::SafePointer<ChannelStrip>> strips;
};

KeptLists& keptLists()
{
    static KeptLists kept;
    return kept;
}
/** What a strip shows of its routing: the boxes' texts and counts, the ids its own
    drawing reads and the App Capture button. */
juce::String routingLookOf (ChannelStrip& strip)
{
    const auto shown = [] (juce::ComboBox& box)
    {
        return box.getText() + "#" + box.getProperties().getWithDefault ("extraCount", 0).toString() + (box.isVisible() ? "|" : "-");
    };

    auto look = shown (strip.inputBox) + shown (strip.outputBox);
    for (auto& box : strip.sendBoxes)
        look << shown (box);

    look << selectedIdOf (strip.inputBox) << ":" << selectedIdOf (strip.outputBox) << (strip.appCaptureButton.isVisible() ? "a" : "-");
    return look;
}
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

void ListRebuildQueue::waitWholeInterval()
{
    restUntilMs = stripClock().millisecondCounterHiRes() + intervalMs;
}

void ListRebuildQueue::timerCallback()
{
    // While strips wait to be drawn anew, their drawing has the frames: a tick of both
    // would share one stretch of the window.
    if (auto* pacer = StripPicturePacer::existing(); pacer != nullptr && pacer->size() > 0)
        return;

    if (stripClock().millisecondCounterHiRes() >= restUntilMs)
        runTick();
}

void ListRebuildQueue::runTick()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& clock = stripClock();
    const double start = clock.millisecondCounterHiRes();
    bool rebuiltOne = false;

    // The strips' routing is read once for all the rebuilds of the tick.
    const ScopedRoutingReads reads;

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

    // A rebuild keeps the choices: the boxes are refilled, mostly with what they showed,
    // and a strip that looks as it did is not drawn again.
    const auto before = routingLookOf (strip);
    juce::Component::SafePointer<ChannelStrip> safe (&strip);

    {
        const ScopedDiscardedRepaints discarded (strip);
        buildRoutingCandidates (strip, 0, 0, false);

        if (full && safe != nullptr)
            rebuildSendBoxes (strip, nullptr, false);
    }

    if (safe != nullptr && routingLookOf (strip) != before)
        strip.repaint();
}

//==============================================================================
void beginKeepingUnchangedLists()
{
    ++keptLists().depth;
}

bool keepingUnchangedLists() noexcept
{
    return keptLists().depth > 0;
}

void listsKeptThroughApply (ChannelStrip& strip)
{
    keptLists().strips.emplace_back (&strip);
}

void routingChangedInApply() noexcept
{
    keptLists().routingChanged = true;
}

void endKeepingUnchangedLists()
{
    auto& kept = keptLists();
    if (kept.depth <= 0 || --kept.depth > 0)
        return;

    const auto strips = std::move (kept.strips);
    const bool changed = kept.routingChanged;
    kept.strips.clear();
    kept.routingChanged = false;

    if (changed)
        for (const auto& strip : strips)
            if (strip != nullptr)
                queueListRebuild (*strip, true);
}

void ChannelStrip::rebuildListsIfDirty()
{
    // The queue's entry stays; it is skipped later because the flag is clear.
    if (listRebuildQueued)
        runListRebuild (*this);
}

} // namespace ondrel
