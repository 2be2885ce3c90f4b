#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace ondrel
{

/**
    The end of the program while its writes finish: the window goes on being drawn and
    says "Saving..." over the mixer (which takes no input meanwhile), a check every few
    ms asks whether the writes are done, and the end goes on once they are or once the
    time it was given is over, whatever the disk does. Message thread.
*/
class EndingWrites final : public juce::Component,
                           private juce::Timer
{
public:
    struct Steps
    {
        /** Whether everything the end waits for is written. */
        std::function<bool()> done;
        /** lateLeadMs before the time is over, with writes unfinished (once). */
        std::function<void()> late;
        /** The time is over with writes unfinished: say which. */
        std::function<void()> timedOut;
        /** The end goes on (once). */
        std::function<void()> finish;
    };

    /** Begins the wait, which ends at the latest `limitMs` from now. */
    EndingWrites (Steps steps, int limitMs);
    ~EndingWrites() override;

    /** Checks at once: true when the end went on. */
    bool checkNow();
    /** Whether the end went on. */
    bool finished() const noexcept { return ended; }
    /** Whether the notice is shown (a write was still under way at the first check). */
    bool saying() const noexcept { return isVisible(); }

    static constexpr int checkIntervalMs = 20;
    static constexpr int lateLeadMs = 500;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress&) override { return true; }

private:
    void timerCallback() override;
    void end (bool timedOut);

    Steps steps;
    const double deadline;
    bool ended = false, wasLate = false;

    JUCE_DECLARE_NON_COPYABLE (EndingWrites)
};

} // namespace ondrel
