/*
 * Waits for the last writes by polling on a timer, and covers its area with a notice when shown.
 * Each check asks first whether the writes are done, then whether the late warning or the deadline
 * is due. Both outcomes go through `end`, which runs the finish step.
 */
#include "mixer/EndingWrites.h"

#include "core/Translation.h"

namespace ondrel
{

EndingWrites::EndingWrites (Steps stepsIn, int limitMs)
    : steps (std::move (stepsIn)), deadline (juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, limitMs))
{
    setVisible (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setTitle (translate ("Saving..."));
    startTimer (checkIntervalMs);
}

EndingWrites::~EndingWrites()
{
    stopTimer();
}

bool EndingWrites::checkNow()
{
    if (ended)
        return true;

    if (steps.done && steps.done())
    {
        end (false);
        return true;
    }

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // A limit of 3000 ms warns after 2500 ms; one of 500 or less warns at the first unfinished
    // check.
    if (! wasLate && now >= deadline - lateLeadMs)
    {
        wasLate = true;
        if (steps.late)
            steps.late();
    }

    if (now >= deadline)
    {
        end (true);
        return true;
    }

    return false;
}

void EndingWrites::timerCallback()
{
    checkNow();
}

void EndingWrites::end (bool timedOut)
{
    stopTimer();
    // Set before the callbacks, so that a `checkNow` made from one of them returns at once.
    ended = true;
    setVisible (false);
    if (timedOut && steps.timedOut)
        steps.timedOut();
    if (steps.finish)
        steps.finish();
}

void EndingWrites::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    auto box = getLocalBounds().withSizeKeepingCentre (juce::jmin (getWidth(), 260), juce::jmin (getHeight(), 70));
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    g.setColour (juce::Colours::white);
    g.setFont (18.0f);
    g.drawText (translate ("Saving..."), box, juce::Justification::centred);
}

} // namespace ondrel
