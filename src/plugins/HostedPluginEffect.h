#pragma once

#include "effects/framework/InsertEffect.h"
#include "platform/Clock.h"
#include "plugins/PluginCallMarks.h"
#include "plugins/PluginCrashGuard.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The insert effect that runs a hosted (VST3) plug-in in a channel's insert slot.

    It owns the plug-in instance, negotiates a stereo or mono layout with it (with a
    stereo or else a mono side-chain on the second input bus when the plug-in has one),
    feeds it the strip's stereo signal in place in chunks of at most the prepared block
    (with the key on the side-chain, and MIDI from its collector for an instrument),
    gives it a play head that follows the mixer's tempo and beat clock, reports its
    latency, counts the user's edits of the plug-in and keeps its state as a state text.

    Every call into the plug-in is marked (PluginCallMarks) with its step, so a fatal
    signal inside one names the plug-in: on the audio thread as a lock-free mark alone, its
    prepares and editors also with a crash guard record.

    Threads: the audio thread calls the plug-in only to process (process and
    processWithKey), and neither allocates nor locks on this side (the plug-in may; the
    MIDI collector has its own lock). Every activation is a message-thread call: prepare,
    and the reset after a block that was not finite. The engine's prepareForDevice and
    resetAfterFault only take the wish (a new set-up, a reset) and keep the plug-in out of
    play where it must not run as it is; updateOffAudioThread, on the strip's tick, then
    prepares or resets it. While the message thread does that, the audio thread passes the
    slot's audio through: a handshake of two flags keeps it from entering the plug-in (and
    the framework's lock around its process call) while an activation runs; the slot is
    silent meanwhile, never dry, and fades back in after it. Creation, the state texts and
    the accessors are message-thread calls; edits may be counted from any thread the
    plug-in notifies on.

    A new device block at the same rate prepares nothing in place. A longer one goes to
    the plug-in in chunks of its prepared block. A shorter one is gathered into whole
    prepared blocks at once: the output a delay later, the step into it spliced where the
    last output repeats itself best (its first samples the last ones played again).
    Either way a twin (a second instance made with instanceMaker, prepared on the message
    thread for the device block, then given the plug-in's state, as a project load does,
    and run once there) runs on the same input beside it. Its output, delayed as the
    slot's is, must match the plug-in's on both sides (their difference far below the
    signal) over windows that carry signal; it then takes over in an aligned 20 ms
    crossfade, steps out of the gathering's delay where the two agree, and the message
    thread makes it the plug-in. One that does not agree in time, or that would overrun
    the block, is dropped and tried again after a growing pause; a slot makes at most one
    instance every few seconds, and one twin a turn of the message loop is made in the
    whole program. Parameter moves (the plug-in's own or the user's) are carried to the
    twin while it settles; a user's edit beyond them (noteUserEdit) stops it, and it is
    made again once. A plug-in whose making took long gets no twin and stays gathered.
    No twin is made while a view holds the instance (holdInstance) or for an instrument.
*/
class HostedPluginEffect final : public InsertEffect, public juce::AudioProcessorListener
{
public:
    //==============================================================================
    /** The plug-in's play head: the mixer's tempo, beat position and transport, 4/4, and
        a sample counter that every processed chunk advances and every prepare that
        prepares restarts. Any thread. */
    class Head final : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;

        /** Samples processed since the last prepare that prepared. */
        std::int64_t sampleCount() const noexcept { return samples.load (std::memory_order_relaxed); }

        /** The rate of the last prepare, 48000 before the first. */
        double sampleRate() const noexcept { return rate.load (std::memory_order_relaxed); }

    private:
        friend class HostedPluginEffect;
        std::atomic<std::int64_t> samples { 0 };
        std::atomic<double> rate { 48000.0 };
    };

    //==============================================================================
    /** Edits the plug-in reports this long after a state load are not counted (ms). */
    static constexpr std::uint32_t quietAfterLoadMs = 600;

    /** Takes the instance and negotiates its layout; check layoutOk() before using it.
        Message thread. */
    HostedPluginEffect (std::unique_ptr<juce::AudioPluginInstance> instance, int typeId, bool isInstrument);

    /** Stops listening, releases and deletes the plug-in. Message thread. */
    ~HostedPluginEffect() override;

    //==============================================================================
    /** False when the plug-in offered no stereo or mono layout: such an effect is never used. */
    bool layoutOk() const noexcept { return layoutAccepted; }
    /** Whether the plug-in runs with mono main buses (fed (L + R) / 2, its output on both sides). */
    bool isMono() const noexcept { return mono; }
    /** Whether the plug-in's second input bus takes the side-chain key. */
    bool hasSideChain() const noexcept { return keyChannelCount > 0; }
    /** Channels of the side-chain input: 2, 1 (fed (L + R) / 2 of the key), or 0 without one. */
    int keyChannels() const noexcept { return keyChannelCount; }
    /** Whether the plug-in has a side-chain input that no layout of ours could use (it was
        switched off): the plug-in can never be keyed. */
    bool keyInputUnusable() const noexcept { return keyInputRefused; }
    /** Channels of the main buses: 2 stereo, 1 mono. */
    int mainChannels() const noexcept { return mainChannelCount; }
    /** The largest chunk handed to the plug-in (the prepared block, at least 64). */
    int blockSize() const noexcept { return chunkSize; }
    /** Whether a prepare with a good layout has run. */
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_relaxed); }
    /** Whether the audio thread hands blocks to the plug-in (false while unprepared, while
        a set-up at another rate or a reset waits for the message thread). */
    bool isInPlay() const noexcept { return playable.load(); }
    /** Whether a new set-up or a reset waits for updateOffAudioThread. */
    bool hasWorkPending() const noexcept { return setupWanted.load() || resetWanted.load(); }
    /** The rate and block of the last prepare (0 before the first). */
    double preparedSampleRate() const noexcept { return preparedRate; }
    int preparedBlockSize() const noexcept { return preparedBlock; }
    /** Whether the next block takes the direct path (the strip's buffers handed over as they are). */
    bool usesDirectPath() const noexcept { return direct; }

    /** The hosted plug-in. */
    juce::AudioPluginInstance& plugin() const noexcept { return *instance; }

    /** Makes a new, unprepared instance of the same plug-in, or null. Message thread. */
    using InstanceMaker = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;
    /** How twins are made (none: the plug-in stays gathered at a shorter block). */
    void setInstanceMaker (InstanceMaker maker) { makeInstance = std::move (maker); }

    /** Keeps plugin() the same instance for as long as the returned object lives: a view
        on it (an editor, the parameter editor) holds one. A twin that has taken over is
        made the plug-in first; one still settling is dropped. Message thread. */
    std::shared_ptr<void> holdInstance();

    /** Whether blocks shorter than the prepared one are gathered into whole ones. */
    bool isGathering() const noexcept { return gathering.load(); }
    /** The delay that gathering adds (0 when not gathering). */
    int gatherDelay() const noexcept { return gathering.load() ? gatherLag.load() : 0; }
    /** Whether a twin runs beside the plug-in (settling, crossfading or carrying). */
    bool hasTwin() const noexcept { return twin.load() != nullptr; }
    /** Twins that took over since creation. */
    int twinsTakenOver() const noexcept { return twinsSwapped; }
    /** Instances made for twins since creation. */
    int twinsMade() const noexcept { return twinsMadeCount; }
    /** Whether no more twins are made for this slot (a making that took too long). */
    bool twinsRefused() const noexcept { return noMoreTwins; }

    /** How long the plug-in's first making took (ms), told by its maker: one that took
        longer than the message thread may be held gets no twin. Message thread. */
    void noteMakingTime (double ms);

    /** A user's edit of the plug-in that its parameters may not carry (made in its own
        window, a program or state change): a twin settling with the older state goes and
        is made again once. Parameter moves alone never stop a twin. Any thread. */
    void noteUserEdit() noexcept { userEdits.fetch_add (1); }

    /** The clock of the twins' pauses (tests hand in their own). Message thread. */
    void setClock (const Clock& c) noexcept { clock = &c; }
    /** What the last twin held besides its instance: buffers in bytes. */
    std::size_t twinBufferBytes() const noexcept { return lastTwinBytes; }
    /** Whether the plug-in is an instrument (its MIDI comes from midiCollector). */
    bool isInstrument() const noexcept { return instrument; }
    /** The MIDI input of an instrument, shared with the mixer's MIDI routes. */
    std::shared_ptr<juce::MidiMessageCollector> midiCollector() const noexcept { return collector; }
    /** The play head the plug-in reads. */
    const Head& playHead() const noexcept { return head; }

    //==============================================================================
    /** Has the guard keep records of this plug-in by its identifier string and name:
        each prepare, and the first seconds of processing after a prepare; its calls are
        marked with `mark` (taken before the plug-in was made) until it is deleted.
        Message thread, before the first prepare. */
    void setCrashGuard (std::shared_ptr<PluginCrashGuard> guard, const juce::String& identifier, const juce::String& name,
                        PluginCallMarks::Mark mark = {});

    /** A guard record of a step and the mark of its call, for the lifetime of the object. */
    class GuardedCall
    {
    public:
        GuardedCall (PluginCrashGuard::Scope record, const PluginCallMarks::Mark& mark, PluginCrashGuard::Step step) noexcept
            : scope (std::move (record)), call (mark, step)
        {
        }

    private:
        PluginCrashGuard::Scope scope;
        PluginCallMarks::Call call;
    };

    /** A record of this step (none without a guard) and the mark of the call, for its
        lifetime: a step that may hang or crash where only a record names it. */
    [[nodiscard]] GuardedCall guardStep (PluginCrashGuard::Step step);

    /** The mark of a call into the plug-in for its lifetime, without a record: lock-free,
        for calls on any thread (the audio thread's, a parameter's text). */
    [[nodiscard]] PluginCallMarks::Call markCall (PluginCrashGuard::Step step) const noexcept { return { callMark, step }; }

    /** The plug-in's mark, for views that call into it themselves (the parameter editor). */
    const PluginCallMarks::Mark& callMarkOfPlugin() const noexcept { return callMark; }

    //==============================================================================
    /** The plug-in's state as a state text now (empty for an empty state). Message thread. */
    juce::String getState();

    /** Loads a state text into the plug-in. False, touching nothing, for an empty text or
        one the checked decoder refuses. Change notices of the plug-in in the next 600 ms
        are not counted as edits. Message thread. */
    bool setState (const juce::String& stateText);

    /** The cached state text, taken anew when the plug-in was edited since. A playing plug-in
        takes a parameter change with its next block, so a text read before two blocks have
        ended since the last edit is read again on the next call. Message thread. */
    juce::String currentState();

    /** The state pool's handle of currentState. Message thread. */
    juce::String stateHandle();

    /** Counts one user edit of the plug-in, unless within the quiet time after a load. Any thread. */
    void bumpEditCount() noexcept;

    /** The edits counted so far. Any thread. */
    int editCount() const noexcept { return edits.load(); }

    /** The user's edits of every hosted plug-in counted so far in the process: the message
        thread compares it with what it saw last to take an edit made in a plug-in's own
        window, which the program's windows never see, as the user's input. Any thread. */
    static std::uint64_t editsOfAllPlugins() noexcept { return allEdits.load (std::memory_order_relaxed); }

    //==============================================================================
    int typeId() const override { return type; }
    juce::String name() const override;
    int numParams() const override { return hasSideChain() ? 1 : 0; }
    const ParamDef* paramDef (int i) const override;
    /** Prepares (activates) the plug-in for this rate and block: nothing when it is prepared
        for them already. Message thread; the audio thread is kept out of the plug-in for the
        call (a set-up it could not wait out stays wanted for the next tick). */
    void prepare (double sampleRate, int maxBlockSize) override;
    /** The slot starts from the plug-in as it is: nothing reaches the plug-in. Audio thread. */
    void reset() noexcept override;
    /** At a new rate, takes the set-up to prepare on the message thread, the plug-in out
        of play (the slot silent) until then. At the rate it has, any block goes on as it
        was prepared: a longer one in chunks of its block, a shorter one gathered into
        whole ones until a twin takes over. No plug-in call. */
    void prepareForDevice (double sampleRate, int maxBlockSize, int deviceBlockSize) override;
    /** True: blocks go to the plug-in in chunks of the block it was prepared for. */
    bool splitsLongerBlocks() const noexcept override;
    /** Out of play at once; the message thread resets the plug-in and lets it back in. No
        plug-in call. Audio thread. */
    void resetAfterFault() noexcept override;
    /** The wanted set-up (or the current engine's rate, when the device's changed) and the
        wanted reset, each with the slot faded out and the audio thread kept out of the
        plug-in; then the twin's steps (made, handed over, dropped). Message thread. */
    void updateOffAudioThread() override;
    void process (float* left, float* right, int numSamples) noexcept override;
    int latencySamples() const override;
    int keyParamIndex() const override { return hasSideChain() ? 0 : -1; }
    /** An instrument makes sound of its own: the engine gives its strip a buffer to fill
        even without an input. */
    bool isGenerator() const override { return instrument; }
    void processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                         int numSamples) noexcept override;

    /** A seam for tests: called on the audio thread after its first look at whether the
        slot is in play and before it marks itself in (null: nothing). A test parks the
        thread there to show that an activation begun meanwhile is seen. */
    static inline std::atomic<void (*)()> afterFirstLook { nullptr };

    /** A seam for tests: called on the message thread each time it has waited out a
        process call (null: nothing). A block a test runs there while a twin's record goes
        must not reach the twin. */
    static inline std::atomic<void (*)()> afterProcessWaitedOut { nullptr };

    //==============================================================================
    /** A parameter the plug-in changed (its editor, with or without a gesture, on any
        thread) is the user's edit; one the mixer made (a state load) falls in the quiet time
        after it. Lock-free. */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { bumpEditCount(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { bumpEditCount(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { bumpEditCount(); }

private:
    bool negotiateEffectLayout();
    bool negotiateInstrumentLayout();
    void run (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    /** What processes: the plug-in with its scratch and chunk (the instance's or a twin's). */
    struct Lane
    {
        juce::AudioPluginInstance* processor = nullptr;
        juce::AudioBuffer<float>* work = nullptr;
        int chunk = 0;
        bool counts = true;   ///< its chunks advance the play head and the block count
    };
    struct Twin;

    Lane ownLane() noexcept { return { instance.get(), &scratch, chunkSize }; }
    void runLane (const Lane& lane, float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    void runDirect (const Lane& lane, float* left, float* right, int n) noexcept;
    void runGeneral (const Lane& lane, float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    void runGathered (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    void startGathering (int n) noexcept;
    void gatherPiece (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    void keepHistory (const float* left, const float* right, int n) noexcept;
    bool runBesideTwin (Twin& t, float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    void applyFades (float* left, float* right, int n) noexcept;
    /** Audio thread: the plug-in alone, gathered into whole prepared blocks or in chunks of them. */
    void runOwn (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept;
    /** Audio thread: a slot held out for an activation is silent, and fades in once back. */
    void silenceHeldOut (float* left, float* right, int n) noexcept;
    bool callPlugin (const Lane& lane, juce::AudioBuffer<float>& buffer) noexcept;
    bool holdAudioThread() noexcept;
    bool waitOutProcessCall() noexcept;
    void fadeOutBeforeActivation();
    void runWantedReset();
    void sizeGatherBuffers();
    void clearGathering() noexcept;
    void followTwin();
    void makeTwin (int block);
    void carryParametersToTwin();
    void pauseTwins (bool growing);
    void handOverToTwin();
    void dropTwin();
    /** Message thread: the twin's record and its instance (none once handed over) go once
        no block can reach them; false while a block still runs (the next tick tries again). */
    bool freeTwinRecord();
    std::unique_ptr<juce::AudioPluginInstance> releaseInstance();
    void deleteInstance (std::unique_ptr<juce::AudioPluginInstance> old);

    std::shared_ptr<juce::MidiMessageCollector> collector;
    std::shared_ptr<PluginCrashGuard> crashGuard;
    PluginCallMarks::Mark callMark;
    juce::String guardIdentifier, guardName;
    int processingWatch = 0;
    std::atomic<int> edits { 0 };
    static inline std::atomic<std::uint64_t> allEdits { 0 };
    std::atomic<std::uint32_t> blocksDone { 0 }, blocksAtEdit { 0 };
    std::atomic<std::uint32_t> quietUntil { 0 };
    juce::String stateText, stateHandleText;
    int stateEditCount = -1;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    const int type;
    const bool instrument;
    bool layoutAccepted = false;
    bool mono = false;
    bool keyInputRefused = false;
    bool direct = false;
    int keyChannelCount = 0;
    int mainChannelCount = 2;
    int chunkSize = 512;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::atomic<bool> prepared { false };
    std::atomic<bool> soundOffPending { false };

    // The audio thread's way in: it processes only while `playable`, and marks the call
    // with `inProcess`; the message thread clears `playable` and waits out `inProcess`
    // before an activation (both sequentially consistent, so one of them sees the other).
    std::atomic<bool> playable { false }, inProcess { false };
    std::atomic<bool> setupWanted { false }, resetWanted { false };
    std::atomic<double> wantedRate { 0.0 };
    std::atomic<int> wantedBlock { 0 };

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midiBuffer;
    Head head;

    // Silence while held out, and the fades around it (audio thread; samples).
    std::atomic<bool> everPrepared { false };
    int fadeInDone = -1, fadeLength = 480;   // -1: not fading in
    std::atomic<bool> fadeOutWanted { false }, fadedOut { false };
    int fadeOutDone = 0;

    // Gathering shorter blocks into whole prepared ones: `gatherIn` takes the input (and
    // the keys), `ring` the processed output, `history` the last output before.
    std::atomic<bool> gathering { false };
    std::atomic<int> lastBlockSeen { 0 }, gatherLag { 0 };
    juce::AudioBuffer<float> gatherIn, ring, history;
    int gathered = 0, ringRead = 0, ringCount = 0, historyPos = 0;

    // The twin: made and deleted on the message thread, run on the audio thread.
    InstanceMaker makeInstance;
    std::atomic<Twin*> twin { nullptr };
    std::unique_ptr<Twin> ownedTwin;
    std::uint32_t nextTwinTry = 0, twinPauseMs = 0;
    bool anyTwinMade = false, noMoreTwins = false, remadeAfterEdit = false;
    int twinsMadeCount = 0, changeBlock = 0;
    double firstMakingMs = 0.0;
    bool firstPrepareTimed = false;
    std::atomic<int> userEdits { 0 };
    const Clock* clock = &Clock::system();
    std::shared_ptr<std::atomic<int>> views = std::make_shared<std::atomic<int>> (0);
    int twinsSwapped = 0;
    std::size_t lastTwinBytes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPluginEffect)
};

} // namespace ondrel
