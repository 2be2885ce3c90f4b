#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/**
    Spreads the rebuilding of the strips' routing lists over timer ticks. When the
    routing of many strips changes at once (a scene is applied, ports get new names,
    strips are added), each strip waits in the queue once and is rebuilt later, a few
    strips per 15 ms tick and for about 8 ms at most, so the interface stays responsive.

    One process-wide object, made on first use and deleted at shut-down; its timer runs
    only while strips wait, and rests while held strip pictures wait for the pacer
    (StripPicturePacer), so that a stretch of the window holds either rebuilds or the
    drawing of released strips. The time is read from the strips' clock (stripClock).
    Message thread.
*/
class ListRebuildQueue : private juce::Timer,
                         private juce::DeletedAtShutdown
{
public:
    static constexpr int intervalMs = 15;
    static constexpr double budgetMs = 8.0;

    /** The queue, made on first use. */
    static ListRebuildQueue& instance();

    /** The queue when it exists, else null. */
    static ListRebuildQueue* existing() noexcept;

    /** Appends the strip (it must not wait already) and starts the timer when it is stopped. */
    void append (ChannelStrip& strip);

    /** One tick: rebuilds waiting strips in queue order until 8 ms have passed since the
        tick began, always at least one; stops the timer once the queue is empty. */
    void runTick();

    /** The timer's next tick comes a whole interval from now at the earliest: called when
        a long piece of work (a scene's apply) ends, so that the first rebuilds run in a
        stretch of their own and not in the one the work held the window for (the
        framework's timer thread may call a restarted timer at once). runTick itself
        always works. */
    void waitWholeInterval();

    /** The number of entries waiting (strips gone or rebuilt meanwhile included). */
    int size() const noexcept { return (int) waiting.size(); }

    bool isRunning() const noexcept { return isTimerRunning(); }

    ~ListRebuildQueue() override;

private:
    ListRebuildQueue() = default;
    void timerCallback() override;

    double restUntilMs = 0.0;   ///< the timer does nothing before this time (stripClock)
    std::deque<juce::Component::SafePointer<ChannelStrip>> waiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListRebuildQueue)
};

/** Puts the strip into the rebuild queue once: `full` also refills its send lists (ORed
    with the flag of a request already waiting). Message thread. */
void queueListRebuild (ChannelStrip& strip, bool full);

/** The rebuild of a waiting strip: both selections kept, in full; with the full flag
    its send lists too. Clears both flags first. Message thread. */
void runListRebuild (ChannelStrip& strip);

//==============================================================================
/*
    While a whole scene is applied to the strips (inside the routing batch of the apply),
    a strip whose record routes it as its lists show keeps its lists: applyStripSettings
    neither fills them anew nor queues their rebuild, as what they list has not changed.
    When the scene changes another strip's routing, the kept strips are queued when the
    apply ends, as every strip the apply touched would be. The routing signature still
    rebuilds every strip's lists when the mixer's routing as a whole changed. Message
    thread.
*/

/** A scene apply begins, in which strips whose routing stays keep their lists. */
void beginKeepingUnchangedLists();
/** Whether a scene apply that keeps unchanged lists is under way. */
bool keepingUnchangedLists() noexcept;
/** The strip kept its lists through the apply under way. */
void listsKeptThroughApply (ChannelStrip& strip);
/** A strip's routing changed in the apply under way. */
void routingChangedInApply() noexcept;
/** The apply ends: when a strip's routing changed in it, the strips that kept their lists
    are queued for a full rebuild. */
void endKeepingUnchangedLists();

} // namespace ondrel
