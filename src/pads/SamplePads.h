#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The sixteen sample pads, as far as the audio engine uses them: the engine renders
    them into its Sample Pads source once per block and fills the pad-recording tap.
    Playback, triggering, kits and the pad window come with the pads' own code; until
    then the pads are silent.
*/
class SamplePads
{
public:
    static constexpr int numPads = 16;
    static constexpr int firstMidiNote = 36;

    /** One pad's record; the pad number + 36 is its MIDI note at construction. */
    struct Pad
    {
        int midiNote = firstMidiNote;
    };

    /** The pad-recording tap that the engine fills from its source. */
    struct RecordingTap
    {
        static constexpr int recording = 1, stopAsked = 2, finished = 3;

        /** 1 recording, 2 stop asked, 3 finished (set by the engine), anything else idle. */
        std::atomic<std::int32_t> state { 0 };
        /** The recorded source: 1..4999 a channel (type × 100 + index + 1), 5001..5384 bus n − 5000. */
        std::atomic<std::int32_t> source { 0 };
        /** Samples written so far (engine). */
        std::int32_t writePosition = 0;
        /** Length of the recording buffers in samples. */
        std::int32_t capacity = 0;
        /** The recording, at least capacity samples each. */
        std::vector<float> left, right;
    };

    SamplePads();

    /** Renders the pads into left and right for n frames at the given rate. Audio thread. */
    void render (float* left, float* right, int n, double rate) noexcept;

    /** Reacts to a note-on or control change from the pads' MIDI route. MIDI thread. */
    void handleMidi (const juce::MidiMessage& message) noexcept;

    /** The pads' rate in Hz, set by the engine at device start. */
    double sampleRate = 48000.0;
    std::array<Pad, numPads> pads;
    RecordingTap recordingTap;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePads)
};

} // namespace ondrel
