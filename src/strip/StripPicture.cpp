/*
 * Caches a strip's drawing in an image and spreads the redrawing of many strips over several timer
 * ticks. Repaints reach the picture through invalidate and invalidateAll, which shrink the valid
 * area, or collect into the waiting list while the picture is held; paint then redraws only what
 * is not valid. Held pictures are queued in the pacer, whose ticks call release, and that sends
 * the collected areas through the owner's repaint again. Both classes use plain members without
 * locks, so all calls belong on the message thread.
 */
#include "strip/StripPicture.h"

#include "platform/Clock.h"
#include "strip/StripServices.h"

namespace ondrel
{
namespace
{
// Set on first use and nulled by the destructor, so existing() never returns a deleted pacer.
StripPicturePacer* pacerInstance = nullptr;

/** Whether some of the component shows through all its parents (a strip scrolled out of
    the mixer's view does not). */
bool showsOnScreen (juce::Component& component)
{
    if (! component.isShowing())
        return false;

    auto area = component.getLocalBounds();
    auto* child = &component;

    for (auto* parent = component.getParentComponent(); parent != nullptr; child = parent, parent = parent->getParentComponent())
    {
        // The area is converted to each parent's coordinates and clipped there. A strip at x 900
        // in a parent 800 wide leaves nothing, even though isShowing() is true.
        area = parent->getLocalArea (child, area).getIntersection (parent->getLocalBounds());

        if (area.isEmpty())
            return false;
    }

    return true;
}
} // namespace

//==============================================================================
StripPicture::StripPicture (juce::Component& c) : owner (c) {}

void StripPicture::hold()
{
    if (held || image.isNull() || ! showsOnScreen (owner))
        return;

    held = true;
}

void StripPicture::release()
{
    if (! held)
        return;

    // The flag drops before any repaint call, because those calls come back through invalidate and
    // would be collected again if still held. The list is cleared explicitly since a moved-from
    // object's content is not guaranteed.
    held = false;
    const auto pending = std::move (waiting);
    waiting.clear();

    if (pending.containsRectangle (owner.getLocalBounds()))
    {
        owner.repaint();
        return;
    }

    for (const auto& area : pending)
        owner.repaint (area);
}

void StripPicture::paint (juce::Graphics& g)
{
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    // The image is in physical pixels: 70 x 600 at scale 1.5 gives 105 x 900. Another size or
    // display scale therefore means a new image.
    const auto imageBounds = bounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, imageBounds.getWidth()),
                             juce::jmax (1, imageBounds.getHeight()), ! owner.isOpaque());
        validArea.clear();
        waiting.clear();   // all of it is drawn now
    }

    // While held, what waits is left out of the picture (it stays valid) until released.
    if (! validArea.containsRectangle (bounds))
    {
        // Only a drawing that starts with nothing valid is timed; a partial one would make the
        // pacer underestimate the strip's cost.
        const bool whole = validArea.isEmpty();
        const auto& clock = stripClock();
        const double start = clock.millisecondCounterHiRes();

        {
            juce::Graphics imageGraphics (image);
            auto& context = imageGraphics.getInternalContext();
            context.addTransform (juce::AffineTransform::scale (scale));

            // Valid areas are cut out of the clip, so the component's full paint below changes
            // only the stale pixels.
            for (const auto& valid : validArea)
                context.excludeClipRectangle (valid);

            if (! owner.isOpaque())
            {
                // Replaces the old pixels with transparency; drawing a see-through strip over them
                // would blend new with old.
                context.setFill (juce::Colours::transparentBlack);
                context.fillRect (bounds, true);
                context.setFill (juce::Colours::black);
            }

            // The true ignores the component's alpha here, as it is applied once when the image is
            // drawn to the window.
            owner.paintEntireComponent (imageGraphics, true);
        }

        if (whole)
            drawingMs = clock.millisecondCounterHiRes() - start;
    }

    validArea = bounds;

    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) imageBounds.getWidth(),
                                                                 (float) bounds.getHeight() / (float) imageBounds.getHeight()),
                            false);
}

bool StripPicture::invalidateAll()
{
    // Returning false stops the repaint from travelling up to the window. Discarding is tested
    // before held, so a dropped repaint is not collected either.
    if (discarding)
        return false;

    if (held)
    {
        waiting.add (owner.getLocalBounds());
        return false;
    }

    validArea.clear();
    return true;
}

bool StripPicture::invalidate (const juce::Rectangle<int>& area)
{
    if (discarding)
        return false;

    if (held)
    {
        waiting.add (area);
        return false;
    }

    validArea.subtract (area);
    return true;
}

void StripPicture::releaseResources()
{
    // The next paint finds a null image and draws the whole strip again.
    image = {};
}

//==============================================================================
StripPicturePacer& StripPicturePacer::instance()
{
    if (pacerInstance == nullptr)
        pacerInstance = new StripPicturePacer();

    return *pacerInstance;
}

StripPicturePacer* StripPicturePacer::existing() noexcept
{
    return pacerInstance;
}

StripPicturePacer::~StripPicturePacer()
{
    stopTimer();

    if (pacerInstance == this)
        pacerInstance = nullptr;
}

void StripPicturePacer::releaseLater (juce::Component& strip)
{
    auto* picture = stripPictureOf (strip);
    if (picture == nullptr || ! picture->isHeld())
        return;

    // Held as a weak pointer, since the strip may be deleted before its turn. A strip queued twice
    // does no harm: its second entry finds the picture no longer held and costs nothing.
    waiting.emplace_back (&strip);

    if (! isTimerRunning())
        startTimer (intervalMs);
}

void StripPicturePacer::waitWholeInterval()
{
    // The timer keeps running; its callbacks before this time simply do nothing.
    restUntilMs = stripClock().millisecondCounterHiRes() + intervalMs;
}

void StripPicturePacer::timerCallback()
{
    if (stripClock().millisecondCounterHiRes() >= restUntilMs)
        runTick();
}

void StripPicturePacer::runTick()
{
    JUCE_ASSERT_MESSAGE_THREAD

    double spent = 0.0;
    bool releasedOne = false;

    while (! waiting.empty())
    {
        auto strip = waiting.front();
        auto* picture = strip != nullptr ? stripPictureOf (*strip) : nullptr;

        // Entries that are gone, already released or off screen skip the budget and are popped at
        // no cost.
        if (picture != nullptr && picture->isHeld() && showsOnScreen (*strip))
        {
            // With costs of 4, 5 and 3 ms, the first two go (9 ms) and the third would make 12, so
            // it stays at the front and everything behind it waits with it. A first strip of 30 ms
            // still goes, so the queue always advances.
            const double cost = picture->lastDrawingMs() > 0.0 ? picture->lastDrawingMs() : unmeasuredMs;

            // The next strip waits for the next tick once this one's budget is spent.
            if (releasedOne && spent + cost > budgetMs)
                return;

            spent += cost;
            releasedOne = true;
        }

        waiting.pop_front();

        if (picture != nullptr)
            picture->release();
    }

    // Reached only with an empty queue; the early return above leaves the timer running for the
    // rest.
    stopTimer();
}

//==============================================================================
ScopedDiscardedRepaints::ScopedDiscardedRepaints (juce::Component& c) : strip (&c)
{
    // Only the scope that switched discarding on switches it off, so a nested scope does not end
    // the outer one early.
    if (auto* picture = stripPictureOf (c); picture != nullptr && ! picture->isDiscarding())
    {
        picture->setDiscarding (true);
        set = true;
    }
}

ScopedDiscardedRepaints::~ScopedDiscardedRepaints()
{
    // The strip may have been deleted or given another cached image meanwhile, so both are looked
    // up afresh.
    if (set && strip != nullptr)
        if (auto* picture = stripPictureOf (*strip))
            picture->setDiscarding (false);
}

//==============================================================================
StripPicture* stripPictureOf (juce::Component& strip) noexcept
{
    // Gives null both for no cached image and for one of another kind.
    return dynamic_cast<StripPicture*> (strip.getCachedComponentImage());
}

void holdStripPictures (const juce::Array<juce::Component*>& strips)
{
    for (auto* strip : strips)
        if (auto* picture = strip != nullptr ? stripPictureOf (*strip) : nullptr)
            picture->hold();
}

void releaseStripPicturesPaced (const juce::Array<juce::Component*>& strips)
{
    for (auto* strip : strips)
        if (strip != nullptr)
            StripPicturePacer::instance().releaseLater (*strip);
}

} // namespace ondrel
