#pragma once

#include "pads/RecordSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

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
    then the pads are silent. What the mixer window touches is here already: each pad's
    computer key and gain, the bank's MIDI port and channel, its change callback and
    the bank record the settings keep.
*/
class SamplePads
{
public:
    static constexpr int numPads = 16;
    static constexpr int firstMidiNote = 36;

    /** The characters of the keys that older bank records gave the pads by default. */
    static constexpr const char* oldDefaultKeys = "1234QWERASDFZXCV";

    /** One pad's record; the pad number + 36 is its MIDI note at construction. */
    struct Pad
    {
        int midiNote = firstMidiNote;
        /** Key code of the computer key that plays the pad (letters upper case); 0 = none. Message thread. */
        int key = 0;
        /** The gain as the user set it, in dB. Message thread. */
        float gainDb = 0.0f;
        /** The linear gain the audio thread applies. */
        std::atomic<float> gain { 1.0f };
        /** A velocity above 0 asks the audio thread to start the pad (computer keys give 1). */
        std::atomic<float> trigger { 0.0f };
        /** The sample file's full path and the pad's name (both empty for an empty pad),
            the played part of the sample as fractions, the choke group (0 none), the MIDI
            controller (-1 none) and the colour index (-1 none). Message thread. */
        juce::String path, name;
        double start = 0.0, end = 1.0;
        int choke = 0;
        int cc = -1;
        int colour = -1;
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

    //==============================================================================
    /** Stores the pad's gain in dB and its linear value (0 at or below -59.9 dB), then
        onChange. Nothing for a pad outside 0..15. Message thread. */
    void setPadGain (int pad, float gainDb);

    /** The bank record: "midiPort", "midiChannel", "velocity", "normalize", "masterGain"
        and "pads" (16 objects with "path", "name", "gain", "start", "end", "note",
        "choke", "cc", "key", "colour" and "keyV2"), in that order. Message thread. */
    juce::var toVar() const;

    /** Applies a bank record (an object with "pads", or the pads array itself); missing
        values take their defaults, and a key that a record without "keyV2" holds at the
        pad's old default key is dropped. A pad keeps its colour when the record has no
        object for it. Does not call onChange. Message thread. */
    void fromVar (const juce::var& value);

    /** The default bank: fromVar of a void value. Message thread. */
    void reset() { fromVar (juce::var()); }

    /** The bank's master gain in dB, held to -60 .. +6. Message thread. */
    void setMasterGain (float gainDb);

    /** Frees replaced samples once the audio thread is past them. Message thread. */
    void releaseRetiredSamples() {}

    //==============================================================================
    /** The pads' rate in Hz, set by the engine at device start. */
    double sampleRate = 48000.0;
    /** Identifier of the MIDI input whose messages trigger the pads; "*" = any input. Message thread. */
    juce::String midiPort { "*" };
    /** MIDI channel 1..16 that triggers the pads; 0 = any. Message thread. */
    int midiChannel = 0;
    /** Whether the pads follow the played velocity, and whether samples are normalised. */
    std::atomic<bool> velocity { true }, normalize { true };
    /** The bank's master gain in dB and linear. */
    float masterGainDb = 0.0f;
    std::atomic<float> masterGain { 1.0f };
    std::array<Pad, numPads> pads;
    RecordingTap recordingTap;
    /** Told after the bank changed (the mixer marks it for saving). Message thread. */
    std::function<void()> onChange;
    /** Told a pad's new key code (the pad window shows it). Message thread. */
    std::function<void (int pad, int key)> onKeyChanged;
    /** The sources a pad can record from; installed by the mixer. Message thread. */
    std::function<std::vector<RecordSource>()> recordSourceProvider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePads)
};

} // namespace ondrel
