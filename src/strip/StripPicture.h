#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace ondrel
{

//==============================================================================
/**
    A channel strip's picture, kept between paints: only the areas repainted since are
    drawn again, as in the framework's buffered image.

    While it is held, repaints of the strip and its children are collected instead of
    passed on, and the window shows the strip's last picture; released, the collected
    repaints go on. A scene's apply changes every strip at once, and drawing all of them
    in one paint holds the window for tens of milliseconds: the mixer holds their pictures
    through the apply and the pacer releases them a few at a time, about a frame's worth
    of drawing each time. Message thread.
*/
class StripPicture final : public juce::CachedComponentImage
{
public:
    explicit StripPicture (juce::Component& owner);

    /** Collects repaints from now on (nothing while the strip has no picture yet or is
        not on screen: it would be drawn whole anyway, or not at all). */
    void hold();
    /** Passes the collected repaints on and stops collecting. */
    void release();
    bool isHeld() const noexcept { return held; }

    /** While set, repaints are dropped: the picture stays as it is (a change that leaves
        the strip looking as it did, such as a list refilled with the same entries). */
    void setDiscarding (bool shouldDiscard) noexcept { discarding = shouldDiscard; }
    bool isDiscarding() const noexcept { return discarding; }

    /** How long the last drawing of the whole strip took, in milliseconds (0 before one). */
    double lastDrawingMs() const noexcept { return drawingMs; }

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    float scale = 1.0f;
    bool held = false;
    bool discarding = false;
    juce::RectangleList<int> waiting;
    double drawingMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripPicture)
};

//==============================================================================
/**
    Releases held strip pictures a few at a time: on each 15 ms tick the strips off screen
    at once, then those on screen in order until their last drawings add up to about 10 ms
    (always one). One process-wide object, made on first use and deleted at shut-down; its
    timer runs only while pictures wait. The time is read from the strips' clock
    (stripClock). Message thread.
*/
class StripPicturePacer : private juce::Timer,
                          private juce::DeletedAtShutdown
{
public:
    static constexpr int intervalMs = 15;
    static constexpr double budgetMs = 10.0;
    /** What a strip's drawing is taken to cost before it was first measured. */
    static constexpr double unmeasuredMs = 2.5;

    static StripPicturePacer& instance();
    static StripPicturePacer* existing() noexcept;

    /** Releases the strip's held picture on a later tick (nothing when it is not held). */
    void releaseLater (juce::Component& strip);

    /** The timer's next tick comes a whole interval from now at the earliest (see
        ListRebuildQueue::waitWholeInterval). */
    void waitWholeInterval();

    /** One tick: releases what fits into the budget; stops the timer when none waits. */
    void runTick();

    /** The strips waiting (those gone meanwhile included). */
    int size() const noexcept { return (int) waiting.size(); }

    ~StripPicturePacer() override;

private:
    StripPicturePacer() = default;
    void timerCallback() override;

    double restUntilMs = 0.0;   ///< the timer does nothing before this time (stripClock)
    std::deque<juce::Component::SafePointer<juce::Component>> waiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripPicturePacer)
};

/** Drops the strip's repaints for its lifetime (nothing when the strip keeps no picture,
    or one is dropping them already). */
class ScopedDiscardedRepaints
{
public:
    explicit ScopedDiscardedRepaints (juce::Component& strip);
    ~ScopedDiscardedRepaints();

private:
    juce::Component::SafePointer<juce::Component> strip;
    bool set = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedDiscardedRepaints)
};

/** The strip's picture when it keeps one of this kind, else null. */
StripPicture* stripPictureOf (juce::Component& strip) noexcept;

/** Holds the pictures of these strips (a scene is applied to them). */
void holdStripPictures (const juce::Array<juce::Component*>& strips);

/** Hands the held pictures of these strips to the pacer, in this order. */
void releaseStripPicturesPaced (const juce::Array<juce::Component*>& strips);

} // namespace ondrel
