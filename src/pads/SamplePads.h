#pragma once

#include "pads/RecordSource.h"
#include "platform/Clock.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    One decoded sample of a pad: two channels of equal length at the file's own rate.
    It is never changed once a pad holds it; the message thread owns it through shared
    pointers and the audio thread reads it through a bare pointer.
*/
struct PadSample
{
    /** An empty sample with the next process-wide id (1, 2, 3, ...). Any thread. */
    PadSample();

    /** Channel 1, and channel 2 (a copy of channel 1 for a mono file), `length` frames each. */
    std::vector<float> left, right;
    /** The file's own rate in Hz. */
    double sampleRate = 48000.0;
    /** Frames held (at most 120 s of the file). */
    int length = 0;
    /** The gain that brings the sample's peak to 0.891 (at most 100; 1 for near silence). */
    float normalizeGain = 1.0f;
    /** The file held fewer frames than its header named: the sample holds what was there. */
    bool truncated = false;
    /** Unique among all samples made in this process. */
    const std::int64_t id;
};

//==============================================================================
/**
    The sixteen sample pads: for each pad the loaded sample, its gain, played region,
    MIDI note and controller, computer key, choke group and colour; for the bank the MIDI
    port and channel, the velocity and normalize switches, the master gain, the pending
    MIDI learn and a recording into a pad.

    Threads: the message thread makes every change (the operations below); the audio
    thread renders the pads (`render`) and feeds a recording (`recordingTap.feed`) once
    per block; MIDI input threads trigger the pads (`handleMidi`). Nothing is locked:
    shared values are atomic words, and a sample the audio thread may still read is
    retired when it is replaced and freed by `releaseRetiredSamples` no earlier than
    2500 ms later.

    Operations that can fail answer false (or -1) and, where the user must be told, fill
    an error text; none throws. Pads are numbered 0..15 here and 1..16 in texts.
*/
class SamplePads
{
public:
    static constexpr int numPads = 16;
    static constexpr int firstMidiNote = 36;
    /** A replaced sample stays alive at least this long. */
    static constexpr std::uint32_t retireMillis = 2500;
    /** The longest part of a file that is decoded, and the longest pad recording, in seconds. */
    static constexpr double longestSampleSeconds = 120.0, longestRecordingSeconds = 60.0;
    /** The highest file rate a sample may have, in Hz; files claiming more are refused. */
    static constexpr double highestSampleRate = 768000.0;

    /** The characters of the keys that older bank records gave the pads by default. */
    static constexpr const char* oldDefaultKeys = "1234QWERASDFZXCV";

    /** One pad. The voice fields belong to the audio thread alone. */
    struct Pad
    {
        /** The audio thread's view of the loaded sample (not owning); null = empty pad. */
        std::atomic<const PadSample*> sample { nullptr };
        /** Linear pad gain. */
        std::atomic<float> gain { 1.0f };
        /** The played region as fractions of the sample's length (kept by setStartEnd's rule). */
        std::atomic<float> start { 0.0f }, end { 1.0f };
        /** A velocity above 0 asks the next block to start the pad (views and keys store 1). Any thread. */
        std::atomic<float> trigger { 0.0f };
        /** Whether the voice was still playing at the end of the last block (audio thread; views read it). */
        std::atomic<bool> playing { false };
        /** MIDI note and controller that trigger the pad (-1 none), choke group 1..8 (0 none). */
        std::atomic<int> midiNote { firstMidiNote }, cc { -1 }, choke { 0 };
        /** Largest absolute sample the pad made in the last block, fade included (audio thread; views read it). */
        std::atomic<float> level { 0.0f };

        // The voice: audio thread only.
        const PadSample* voiceSample = nullptr;
        double position = 0.0;
        bool active = false;
        float voiceVelocity = 1.0f;
        int framesPlayed = 0;
        float lastLeft = 0.0f, lastRight = 0.0f;
        float fadeLeft = 0.0f, fadeRight = 0.0f;
        int fadeRemaining = 0;

        // Message thread.
        /** The owning reference of `sample`. */
        std::shared_ptr<const PadSample> sampleHolder;
        /** Display name (the file name without extension when loaded) and the file's full path. */
        juce::String name, path;
        /** The gain as the user set it, in dB. */
        float gainDb = 0.0f;
        /** Key code of the computer key that plays the pad (letters upper case); 0 = none. */
        int key = 0;
        /** Colour index 0..7; -1 = the default colour of the pad's position. */
        int colour = -1;

        /** True when a sample is loaded. Message thread. */
        bool isLoaded() const noexcept { return sampleHolder != nullptr; }
    };

    //==============================================================================
    /** The recording into a pad: the message thread arms it (startRecording), the engine
        feeds it after every block (feed), the message thread collects it (finishRecording). */
    struct RecordingTap
    {
        static constexpr int idle = 0, recording = 1, stopAsked = 2, finished = 3;

        /** 0 idle, 1 recording, 2 stop asked (a view stores it over 1), 3 finished (take waiting). */
        std::atomic<std::int32_t> state { idle };
        /** The recorded source: 1..4999 a channel (type × 100 + index + 1), 5001..5384 bus id − 5001. */
        std::atomic<std::int32_t> source { 0 };
        /** Frames recorded so far (the views show the time from it). */
        std::atomic<std::int32_t> writePosition { 0 };
        /** Frames the buffers hold. Message thread, before the state becomes 1. */
        std::int32_t capacity = 0;
        /** The rate the recording started at, in Hz. Message thread. */
        double rate = 48000.0;
        /** The take, `capacity` frames each while recording. */
        std::vector<float> left, right;

        /** Whether the engine should look for the source's buffers this block. Audio thread. */
        bool wantsSource() const noexcept { return state.load (std::memory_order_acquire) == recording; }

        /** One engine block of n frames: a stop request finishes; while recording, copies
            up to the free room from left and right (right null: left again; left null: the
            frames are counted, nothing copied) and finishes when the buffers are full.
            Never allocates. Audio thread. */
        void feed (const float* sourceLeft, const float* sourceRight, int n) noexcept;
    };

    //==============================================================================
    /** The default bank (notes 36..51, no keys); the clock times retirement, the MIDI
        controller guard and recording names. */
    explicit SamplePads (Clock& clock = Clock::system());
    ~SamplePads();

    //==============================================================================
    /** Decodes the file (channels 1 and 2, at most 120 s) into a new sample through
        openAudioFileSafely: as many frames as the file really holds (reading stops at the
        first read it cannot fill; `truncated` marks a file that holds fewer than its
        header names), samples that are not finite made 0. Null when it is no regular
        file, no decoder may read it, it has no readable frame or an unusable rate, or
        memory runs out. Message thread (any thread, with its own format manager). */
    static std::shared_ptr<PadSample> decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                        juce::String* whyNot = nullptr);

    /** Decodes the file into the pad (name from the file, region 0..1), then onChange.
        False, with the pad as it was, for a pad outside 0..15 or a file that cannot be decoded. */
    bool loadSample (int pad, const juce::File& file);

    /** loadSample without onChange (used while a bank record is read); a file it cannot
        read, or finds cut short, is named by the file notices once a run. */
    bool loadSampleSilently (int pad, const juce::File& file);

    /** The sample files that loads refused although they exist, or found holding less
        than their headers name, by file name. */
    struct FileNotices
    {
        juce::StringArray unreadable, truncated;
        /** Why each of `unreadable` was refused (the door's reason), in its order. */
        juce::StringArray unreadableReasons;

        bool isEmpty() const noexcept { return unreadable.isEmpty() && truncated.isEmpty(); }
    };

    /** The notices gathered since the last call, which it empties: loadSample adds every
        file it could not load, loadSampleSilently (bank records: settings, documents,
        scenes) each file once a run. The main window shows them. Message thread. */
    FileNotices takeFileNotices();

    /** The translated text of the notices, one line a file ("Cannot read "x.wav"." and
        the line of a file cut short). */
    static juce::String fileNoticeText (const FileNotices& notices);

    /** The sample handoff: publishes s (null empties the pad) and retires the old one. */
    void installSample (int pad, std::shared_ptr<const PadSample> s);

    /** Frees retired samples older than 2500 ms. Called by the interface timers. */
    void releaseRetiredSamples();

    /** Samples retired and not yet freed. */
    int retiredSampleCount() const noexcept { return (int) retiredSamples.size(); }

    /** Empties the pad's sample, name, path and region; note, controller, key, choke,
        gain and colour stay. Then onChange. */
    void clearPad (int pad);

    /** Exchanges two pads' samples, gains, regions, notes, controllers, chokes, names,
        paths and colours (keys and voices stay with the position); then onChange. Nothing
        when a = b or either lies outside 0..15. */
    void swapPads (int a, int b);

    /** Stores the pad's gain in dB and its linear value (linearGain), then onChange.
        Nothing for a pad outside 0..15. */
    void setPadGain (int pad, float gainDb);

    /** The linear factor of a gain in dB: 10^(dB/20), and 0 at or below -59.9 dB or for
        what is no number. The one conversion of the pads' and the bank's gains. Any thread. */
    static float linearGain (float gainDb) noexcept;

    /** Gives the pad the key code (0 none), taking it from any other pad that had it;
        onKeyChanged for each pad whose key changed, then onChange. Nothing for a pad
        outside 0..15. */
    void setPadKey (int pad, int keyCode);

    /** Sets the played region: start held to 0..0.999, end to at most 1 and then at least
        start + 0.001 (a NaN start gives 0, a NaN end 1); then onChange. */
    void setStartEnd (int pad, float start, float end);

    /** Sets the region around the audible part (-50 dBFS), 5 ms before and 30 ms after;
        nothing for an empty pad or one shorter than 64 frames. */
    void autoTrim (int pad);

    /** The bank's master gain in dB, held to -60..+6, and its linearGain. Does not call
        onChange. */
    void setMasterGain (float gainDb);

    /** Renames the pad's sample file on disk (same folder, same extension) and every pad
        that uses the file; never replaces a file. False with `error` set when it cannot. */
    bool renameSampleFile (int pad, const juce::String& newName, juce::String& error);

    //==============================================================================
    /** The bank record: "midiPort", "midiChannel", "velocity", "normalize", "masterGain"
        and "pads" (16 objects with "path", "name", "gain", "start", "end", "note",
        "choke", "cc", "key", "colour" and "keyV2"), in that order. */
    juce::var toVar() const;

    /** Applies a bank record (an object with "pads", or the pads array itself): missing
        values take their defaults, a pad whose path is the loaded one keeps its sample,
        others are decoded again (a missing file leaves the pad empty), regions are held
        by setStartEnd's rule, and a key that a record without "keyV2" holds at the pad's
        old default key is dropped. Does not call onChange. */
    void fromVar (const juce::var& value);

    /** The default bank: fromVar of a void value. */
    void reset() { fromVar (juce::var()); }

    /** Writes the bank as a kit file (multi-line JSON, LF line ends); with samples, copies
        the sample files into "<kit name> Samples" beside it and stores relative paths.
        False with `error` set when a folder, copy or the kit cannot be written. The kit
        goes to the file writer: with `written`, the call returns once it is handed over
        and `written` is told on the message thread whether it was written (an empty text)
        or why not; without it, the call waits for the disk (tests, other threads). */
    bool exportKit (const juce::File& kitFile, bool withSamples, juce::String& error,
                    std::function<void (const juce::String& error)> written = {});

    /** Reads a kit file into the bank, finding samples beside the kit when their paths
        moved, then onChange. False with "<file name> is not a sample pad kit." and the
        bank unchanged for a missing, oversized or malformed file. Samples it could not
        load are named by kitImportNotice(). */
    bool importKit (const juce::File& kitFile, juce::String& error);

    /** After importKit: the notice that names the samples the kit could not load and
        those whose files hold less than their headers name, or empty. */
    juce::String kitImportNotice() const;

    /** The file names of the samples the last importKit could not load, and of those it
        loaded cut short. */
    juce::StringArray kitSamplesNotLoaded, kitSamplesTruncated;

    //==============================================================================
    /** Renders the pads into left and right (overwritten) for n frames at the device rate:
        stop-all, chokes, triggered voices with their ramps and fades, the master gain
        ramp. Never allocates, locks or frees. Audio thread. */
    void render (float* left, float* right, int n, double deviceRate) noexcept;

    /** Completes a pending MIDI learn, or turns a note-on or controller move into pad
        triggers (the controller guard is 80 ms). Never allocates, locks or frees. MIDI thread. */
    void handleMidi (const juce::MidiMessage& message) noexcept;

    //==============================================================================
    /** Arms a recording of the source (record source id) into the pad for at most 60 s.
        Refused while one runs or waits to be collected, for a source id <= 0, or when the
        buffers cannot be had. */
    bool startRecording (int pad, int sourceId);

    /** Asks a running recording to stop (the next block finishes it). */
    void stopRecording() noexcept;

    /** Collects a finished take: trims its silent ends, writes it as "Rec_<time>.wav"
        (24-bit stereo, never over another file) in padsRoot/"Recording" and loads it into
        the pad. The pad, or -1 (nothing finished, a take under 64 frames, or a file that
        could not be written or loaded: then recordingError says why). The state is idle after. */
    int finishRecording();

    /** Why the last finishRecording gave no pad ("Could not write the recording"), or empty. */
    juce::String recordingError;

    /** Sets the device rate (the engine, at device start); a running recording started at
        another rate is finished, to be written at the rate it started with. */
    void setDeviceRate (double rate) noexcept;

    //==============================================================================
    /** Play every sample at its normalizeGain; MIDI velocity sets the hit level (off: 1). */
    std::atomic<bool> normalize { true }, velocity { true };
    /** A view stores true to stop every pad; the next block clears it. */
    std::atomic<bool> stopAllRequest { false };
    /** Identifier of the MIDI input whose messages trigger the pads; "*" = any. Message thread. */
    juce::String midiPort { "*" };
    /** MIDI channel 1..16 that triggers the pads; 0 = any. Message thread. */
    int midiChannel = 0;
    /** The device rate in Hz (setDeviceRate). */
    std::atomic<double> sampleRate { 48000.0 };
    /** The sources a pad can record from; installed by the mixer. Message thread. */
    std::function<std::vector<RecordSource>()> recordSourceProvider;
    /** The recording into a pad. */
    RecordingTap recordingTap;
    /** The pad the recording goes into, and the source a view chose (source id + 1; 0 none). Message thread. */
    int recordPad = 0, recordSourceChoice = 0;
    std::array<Pad, numPads> pads;
    /** Told after the bank changed (the mixer marks it for saving). Message thread. */
    std::function<void()> onChange;
    /** Told a pad's new key code (the pad window shows it). Message thread. */
    std::function<void (int pad, int key)> onKeyChanged;
    /** The master gain: linear (read by the audio thread) and in dB (message thread). */
    std::atomic<float> masterGain { 1.0f };
    float masterGainDb = 0.0f;
    /** The master gain the audio thread applied last (its ramp state). Audio thread. */
    float masterGainNow = 1.0f;
    /** Decoders of sample files: WAV, AIFF, FLAC, Ogg Vorbis and MP3. Message thread. */
    juce::AudioFormatManager formats;
    /** Per controller number: millisecond time of its last accepted trigger (0 never). MIDI threads. */
    std::array<std::atomic<std::uint32_t>, 128> lastCcTime {};
    /** Pad waiting for MIDI learn (-1 none), and the count of completed learns. */
    std::atomic<int> learnPad { -1 }, learnCount { 0 };

private:
    struct RetiredSample
    {
        std::shared_ptr<const PadSample> sample;
        std::uint32_t time = 0;
    };

    void changed();
    bool loadInto (int pad, const juce::File& file, bool nameOncePerRun);
    void noteFile (const juce::File& file, bool unreadable, bool oncePerRun, const juce::String& whyNot);
    void cut (Pad&) noexcept;
    void renderPad (Pad&, float* left, float* right, int n, double deviceRate) noexcept;

    Clock& clock;
    std::vector<RetiredSample> retiredSamples;
    FileNotices fileNotices;
    std::set<juce::String> filesNamed;   ///< the files the notices named for records this run

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePads)
};

} // namespace ondrel
