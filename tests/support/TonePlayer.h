#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ondrel::test
{

/** The private sound server of scripts/test, or empty when there is none (PULSE_SERVER unset). */
juce::String testPulseServer();

/** Skips the calling test, with a clear message, when there is no private sound server. */
#define ONDREL_SKIP_WITHOUT_PULSE()                                                                   \
    if (::ondrel::test::testPulseServer().isEmpty())                                                  \
        GTEST_SKIP() << "PULSE_SERVER is not set: no private PulseAudio server to test against "      \
                        "(scripts/test starts one)"

/**
    "The application" of the capture tests: paplay playing a WAV file written here
    (a sine at -12 dBFS, 1 kHz unless asked otherwise, stereo, 48000 Hz, 10 s by default)
    under a client name, through juce::ChildProcess (no shell). Stopped when destroyed.
*/
class TonePlayer
{
public:
    /** Writes the tone into `folder` once and starts playing it. */
    TonePlayer (const juce::File& folder, const juce::String& clientName = "Tone Player", double seconds = 10.0,
                double frequency = 1000.0);
    ~TonePlayer();

    bool isRunning() const;

    /** The player's process id (0 when it did not start). */
    std::uint32_t processId() const noexcept { return pid; }

    /** Ends the player and waits for it to go. */
    void stop();

    /** The level of the tone: -12 dBFS as a linear peak, and its RMS. */
    static constexpr float peak = 0.25118864f;
    static constexpr float rms = 0.17761718f;

    /** The WAV file of the tone, written when missing. */
    static juce::File writeTone (const juce::File& folder, double seconds, double frequency = 1000.0);

private:
    std::unique_ptr<juce::ChildProcess> process;
    std::uint32_t pid = 0;
};

} // namespace ondrel::test
