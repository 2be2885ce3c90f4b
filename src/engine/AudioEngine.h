#pragma once

#include "engine/BlockHistory.h"
#include "engine/BlockRecord.h"
#include "engine/EngineBuffer.h"
#include "engine/EngineChannel.h"
#include "engine/ExternalClock.h"
#include "engine/PendingSums.h"
#include "engine/RetireLists.h"
#include "engine/WorkerPool.h"
#include "hardware/TapRing.h"
#include "pads/RetroPlayer.h"
#include "pads/RetroRecorder.h"
#include "pads/SamplePads.h"
#include "platform/Clock.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ondrel
{

class InsertEffect;
struct InsertOutput;

//==============================================================================
/**
    The real-time mixer: the audio device callback that, once per block, renders the
    built-in sources, runs every channel in processing order (stage A: input, delay
    line, gain, filters, inserts; stage B: fader, pan, sends, routing), sums Groups,
    buses and Masters into the outputs, feeds the recorders and records block timing.

    The engine lock (an int spin lock with a holder text) serialises the structural state
    (channels, order, levels, buffer sizes, channel maps) between the message thread and
    the audio thread. Writers spin 21 times, then yield between tries; the audio thread
    tries once and outputs a silent, SKIPPED block when the lock is busy. The audio
    thread never allocates: every buffer it touches is sized at device start, when a
    channel is registered, or aside for a new device block length, which the audio thread
    swaps in between two blocks (AudioEngineBlockFollow.cpp).

    Extension points for registration, order, delay compensation and reports:
    `channels`, `order`, `levels`, `serialCount` (read only under the lock),
    `requestOrderUpdate`, `processRetireList` and `tailScratch` (sized at device start).

    Structural upkeep on the message thread (AudioEngineOrder.cpp): `updateOrder` rebuilds
    the processing order when the routing summary changes, `updatePdc` keeps latencies
    and delay compensation, `retireObject` / `retireObjectSoon` defer deletions (with an
    audible tail) until the audio thread is certainly past an object, and the reports
    summarise the order, the pool and the block history.
*/
class alignas (128) AudioEngine : public juce::AudioIODeviceCallback
{
public:
    explicit AudioEngine (Clock& clock = Clock::system());
    ~AudioEngine() override;

    //==============================================================================
    /** The block road. Audio thread. */
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Prepares for the device: block size, rate, channel maps, buffers, inserts. Runs under
        the engine lock on the thread that starts the device. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;

    /** Counts the stop (deviceStops); buffers, channels and maps stay. A device that
        restarts (a JACK device on every change of its connections) stops too: the mixer
        asks the device whether it still runs. Any thread. */
    void audioDeviceStopped() override;

    /** Counts the device's error (deviceErrors), as the framework or the device reports
        it. Any thread. */
    void audioDeviceError (const juce::String& errorMessage) override;

    /** Follows a device whose blocks have taken another length without a restart (a sound
        server's new buffer size): once the audio thread has seen a few blocks of a new
        length in a row, sizes a set of the block buffers for it aside, without the engine
        lock, and hands it to the audio thread, which swaps it in at the start of its next
        block (so no block is skipped); returns true when it handed a set over. It also
        frees the set the last swap gave back. The inserts keep their preparation and state:
        from the swap on they are given pieces of at most the shortest block they may have
        been prepared for (insertBlock), and hosted plug-ins prepare for the new device
        block (publishedDeviceBlock, set here) on the message thread by themselves. Until the swap longer blocks are
        processed in pieces of the prepared block. Message thread (the interface tick). */
    bool followDeviceBlock();

    //==============================================================================
    /** Registers a channel (its type and index already set); sizes its buffers first. A
        non-Master channel runs alone in a level of its own after the existing levels until
        the next order update. Message thread. */
    void addChannel (EngineChannel& channel);

    /** Unregisters a channel; once it returns the audio thread no longer touches it.
        Message thread. */
    void removeChannel (EngineChannel& channel);

    /** Asks for a fresh processing order and delay compensation: any number of requests
        before the posted update runs cause one run. Message thread. */
    void requestOrderUpdate();

    /** Rebuilds the processing order and its levels when the routing summary changed, after
        the retirement housekeeping; takes the engine lock only to publish a changed order.
        Message thread (every interface tick and every posted update). */
    void updateOrder();

    /** Stores every channel's own latency and, while beatClock::pdcEnabled() is on, its
        delay-compensation delays (samples); takes no lock. Message thread. */
    void updatePdc();

    //==============================================================================
    /** Takes ownership of an object the audio thread may still use; it is deleted on the
        message thread once 501 ms and 8 device callbacks have passed. Null does nothing.
        Message thread. */
    template <typename T>
    void retireObject (std::unique_ptr<T> object)      { retireObject (RetiredObject (std::move (object))); }

    /** As above, for an object already wrapped. Message thread. */
    void retireObject (RetiredObject object);

    /** Takes ownership of a removed effect whose tail is heard on every output pair at the
        given linear gain until it fades out (at most 20 s), then retires it. Null does
        nothing. Message thread. */
    void retireObjectSoon (std::unique_ptr<InsertEffect> effect, float gain);

    /** Moves finished tails, and waiting effects beyond 16, into the retire list. Message thread. */
    void collectRetired();

    //==============================================================================
    /** The block history, oldest first (at most 128 records), each record whole; one the
        audio thread overwrites during the copy is left out. Takes no lock. Message thread. */
    std::vector<BlockRecord> blockHistory() const;

    /** Sets the overrun count, the skipped-block count and the worst block back to 0 and
        forgets the previous callback's start, so no gap is measured across the reset.
        Atomic exchanges only; any thread. */
    void resetXrFigures() noexcept;

    /** The loop line and the worker-pool line of the CPU panel. With the engine lock busy
        it repeats its last text; it never formats under the lock. Message thread. */
    juce::String poolReport();

    /** The channels run one after another and the three most expensive of them. With the
        engine lock busy it repeats its last text. Message thread. */
    juce::String serialChannelsReport();

    /** The process-wide engine that the mixer publishes (null when none), for strips and
        effects that need the current rate. Any thread. */
    static AudioEngine* current() noexcept;
    /** Publishes the process-wide engine (the mixer, on the message thread). */
    static void setCurrent (AudioEngine* engine) noexcept;

    /** The player's direct output destinations above 0, in slot order. Message thread. */
    std::vector<int> playerOutputIds() const;

    //==============================================================================
    /** Takes the engine lock with the writer protocol, then names the operation as its
        holder (a writer still waiting is never named). Message thread. */
    void lockEngine (const char* holder) noexcept;
    /** Takes the engine lock with the writer protocol, leaving the holder name alone. */
    void lockEngineQuietly() noexcept;
    /** Makes a single try of the engine lock. */
    bool tryLockEngine() noexcept;
    /** Releases the engine lock. */
    void unlockEngine() noexcept;

    /** Holds the engine lock for a scope (writer protocol). */
    class ScopedLock
    {
    public:
        ScopedLock (AudioEngine& e, const char* holder) noexcept : engine (e) { engine.lockEngine (holder); }
        ~ScopedLock() noexcept { engine.unlockEngine(); }

    private:
        AudioEngine& engine;
        JUCE_DECLARE_NON_COPYABLE (ScopedLock)
    };

    /** Takes an int compare-and-swap lock with the writer protocol (21 tries, then a yield
        between tries). */
    static void spinLockWriter (std::atomic<std::int32_t>& lock) noexcept;

    //==============================================================================
    /** The values of one processed block that channel processing reads. */
    struct BlockContext
    {
        int numSamples = 0;
        const float* const* inputs = nullptr;
        int numInputs = 0;
        std::uint64_t blockCounter = 0;
        bool soloActive = false;
        /** The longest piece an insert is given (insertBlock; no limit before a start). */
        int insertPiece = std::numeric_limits<int>::max();
    };

    /** What the end-of-block step needs. */
    struct DiagnosticsContext
    {
        int numSamples = 0;
        std::int64_t startTicks = 0;
        float gapUs = 0.0f;
    };

    /** Left and right of a source or key; either may be null, left == right means mono. */
    struct StereoSource
    {
        const float* left = nullptr;
        const float* right = nullptr;
    };

    //==============================================================================
    // Stage A (channel input to inserts).

    /** Stage A between two counter readings; the cost goes to lastCost and smoothedCost. */
    void runTimedChannel (const BlockContext& ctx, EngineChannel& channel, WorkSet& work) noexcept;
    /** The same from a counter reading taken before; returns the reading that ends it. */
    std::int64_t runTimedChannel (const BlockContext& ctx, EngineChannel& channel, WorkSet& work,
                                  std::int64_t startTicks) noexcept;
    /** Stage A of an ordinary or Group channel: input, then processChannel. */
    void fetchChannelInput (const BlockContext& ctx, EngineChannel& channel, WorkSet& work) noexcept;
    /** Delay line, input gain, filters, inserts, meters and output tap. */
    void processChannel (const BlockContext& ctx, EngineChannel& channel, const float* left,
                         const float* right, int numSamples, WorkSet& work) noexcept;
    /** The buffers of a source id for this block. */
    StereoSource fetchSource (const BlockContext& ctx, int id) noexcept;
    const float* finiteInput (const BlockContext& ctx, int slot) noexcept;
    /** The key buffers of a side-chain source number for the requesting channel. */
    StereoSource fetchKeySignal (int keyId, const EngineChannel* requester, int numSamples) noexcept;
    /** Runs one insert with its keys and the non-finite guard on a stereo pair; inputPeak
        is the pair's largest |sample| when known (else negative). Returns the output's. */
    float runInsert (const BlockContext& ctx, const EngineChannel& channel, InsertEffect& effect,
                     float* left, float* right, WorkSet& work, float inputPeak = -1.0f) noexcept;
    /** Runs one insert over n samples in pieces of at most `chunk`, its key and its inner
        keys (as runInsert left them in work.pieceKeys) at each piece's offset; the output's
        peaks and finiteness over all of them. */
    [[gnu::noinline]] static InsertOutput processInsertInPieces (InsertEffect& effect, float* left, float* right, const float* keyL,
                                               const float* keyR, int n, int chunk, const WorkSet& work) noexcept;
    /** Follows a filter's side-chain key; returns the cutoff to use in Hz. */
    float followCutoff (FilterFollower& follower, float baseCutoff, const EngineChannel& channel,
                        int numSamples) noexcept;

    //==============================================================================
    // Stage B (fader, pan, sends, routing).

    enum SendsMode { noSends = 0, hardwareSendsOnly = 1, allSends = 2 };

    /** Stage B of an ordinary or Group channel, timed. */
    void runStageB (const BlockContext& ctx, EngineChannel& channel, float* const* outputs, int numOutputs) noexcept;
    /** The same from a counter reading taken before; returns the reading that ends it. */
    std::int64_t runStageB (const BlockContext& ctx, EngineChannel& channel, float* const* outputs, int numOutputs,
                            std::int64_t startTicks) noexcept;
    /** Fader, pan, meters, Aux copy and sends; the result is left in stageBBuffer. */
    void processSendsAndOutputs (const BlockContext& ctx, EngineChannel& channel, int n, bool silenced,
                                 int sendsMode, float* const* outputs, int numOutputs) noexcept;
    /** Delays stageBBuffer by the channel's output delay. */
    void applyOutputDelay (EngineChannel& channel, int n) noexcept;
    /** Sums stageBBuffer into one destination. Like the sends and addToInternalBus, it
        queues its sums: they are made at the next flushSums, which stage B and the
        callback call before the signal or the destinations change. */
    void routeToDestination (int id, bool fromMasterOrGroup, int n, float* const* outputs,
                             int numOutputs, int ownGroup) noexcept;
    /** Sums stageBBuffer into the channel's extra outputs. */
    void routeExtraOutputs (EngineChannel& channel, bool fromMasterOrGroup, int n,
                            float* const* outputs, int numOutputs) noexcept;
    /** Adds left and right into internal bus 1..384 with a linear gain ramp. */
    void addToInternalBus (int bus, const float* left, const float* right, int n, float g0, float g1) noexcept;
    /** Makes the queued sums of the routing functions over n samples. Audio thread. */
    void flushSums (int n) noexcept;
    /** d[i] += s[i] × gain ramping linearly from g0 to g1 over n samples. */
    static void addWithGain (float* d, const float* s, int n, float g0, float g1) noexcept;

    //==============================================================================
    /** Copies the record into the history ring with its sequence and wall clock. Audio thread. */
    void pushBlockRecord (BlockRecord record) noexcept;
    /** The end-of-block step: beat clock, smoothed figures, OVERRUN and LATE records. */
    void finishBlockDiagnostics (const DiagnosticsContext& ctx) noexcept;

    /** Sizes every buffer for preparedBlock and sampleRate; prepares every insert. Called
        under the engine lock. */
    void prepare();

    /** Retire-list step of a processed block (under the engine lock). Audio thread. */
    void processRetireList (float* const* outputs, int numOutputs, int numSamples) noexcept;

    //==============================================================================
    static constexpr int historySize = BlockHistory::size;
    static constexpr int numBuses = 384;
    static constexpr int numMasters = 32;
    static constexpr int numGroups = 16;
    static constexpr int numCaptureSlots = 8;
    static constexpr int numPlayerOutputs = 8;
    static constexpr int maxDeviceChannels = 512;
    static constexpr int minPreparedBlock = 512;
    /** Blocks of a new length in a row after which the engine follows it. */
    static constexpr int blocksToFollow = 3;
    static constexpr int writerQuickTries = 21;

    //==============================================================================
    // Members, in declaration order.
    std::atomic<bool> orderUpdatePending { false };
    std::uint64_t orderUpdateRuns = 0;   ///< posted order updates delivered (message thread)
    std::shared_ptr<bool> aliveToken;
    std::atomic<std::int32_t> overrunCount { 0 };
    std::atomic<std::int32_t> lockMissCount { 0 };
    std::atomic<std::int32_t> nonFiniteResetCount { 0 };
    /** Stops and errors of the device since the engine was made: the mixer's interface
        timer compares them with what it saw last. */
    std::atomic<std::uint32_t> deviceStops { 0 };
    std::atomic<std::uint32_t> deviceErrors { 0 };
    std::atomic<std::int64_t> forkedLevelCount { 0 };
    bool rotateLanes = false;
    std::atomic<float> smoothedBlockUs { 0.0f };
    std::atomic<float> smoothedPoolUs { 0.0f };
    std::atomic<float> peakLoad { 0.0f };
    BlockHistory history;   ///< written by the audio thread, copied whole by any other
    std::atomic<const char*> lockHolder { "" };
    std::atomic<std::int64_t> lastCallbackTicks { 0 };   ///< 0: none, no gap measured
    float sourcesUs = 0.0f, levelsUs = 0.0f, tailUs = 0.0f;
    std::uint64_t blockCounter = 0;
    juce::String serialReportCache;
    juce::String poolReportCache;
    juce::String loopText;
    std::vector<std::int64_t> orderSignature;
    std::atomic<float> fadeTarget { 1.0f };
    std::atomic<float> fadeStep { 0.001f };
    float fadeGain = 1.0f;
    std::vector<float> fadeGainBuffer;
    std::atomic<std::int32_t> engineLock { 0 };
    std::vector<EngineChannel*> channels;
    std::vector<EngineChannel*> order;
    std::vector<std::pair<std::int32_t, std::int32_t>> levels;
    std::vector<std::atomic<std::uint8_t>> doneFlags;   ///< 8192; set by the job of each channel of a forked level
    std::vector<std::int32_t> sortScratch;
    std::vector<std::int32_t> jobPerm;
    std::uint64_t serialCount = 0;
    /** The helper threads of the parallel path; started at device start when helperCount > 0. */
    WorkerPool workerPool;
    std::int64_t expectedNextCallback = 0, expectedPeriod = 0;
    bool periodKnown = false;
    std::int64_t lastPeriodTicks = 0, smoothedPeriod = 0;
    bool mcActive = false;
    double smoothingRate = 0.0;
    float panSmoothing = 0.0f;
    std::int64_t stageBTotal = 0, stageBMax = 0;
    std::int32_t stageBMaxType = -1, stageBMaxIndex = 0;
    std::int64_t poolTicks = 0;
    std::atomic<std::uint64_t> callbackCount { 0 };
    /** True while the device is inside the engine's callback: a device that calls for no
        new block while the engine still works on one is busy, not silent. */
    std::atomic<bool> inDeviceCallback { false };
    /** The retire list, the soon, tail and done lists and their spin lock. */
    RetireLists retirement;
    /** Two channels; the retire step renders dying effect tails into it. Sized at device start. */
    EngineBuffer tailScratch;
    EngineBuffer busBuffer;
    std::array<std::uint8_t, numBuses + 1> busUsed {};   ///< index = bus number (1..384)
    std::array<EngineBuffer, numMasters + 1> masterBuses;  ///< index = Master number (1..32)
    std::int32_t masterCount = 1;
    std::array<EngineBuffer, numGroups + 1> groupBuses;   ///< index = Group number (1..16)
    EngineBuffer stageBBuffer;
    std::vector<std::unique_ptr<WorkSet>> works;
    SamplePads samplePads;
    RetroRecorder retroRecorder;
    RetroPlayer retroPlayer;
    std::array<std::atomic<std::int32_t>, numPlayerOutputs> playerOutIds;
    EngineBuffer playerBuffer;
    ExternalClock externalClock;
    EngineBuffer padBuffer;
    std::array<TapRing, numCaptureSlots> captureRings;
    EngineBuffer captureBuffer;
    EngineBuffer silenceBuffer;
    EngineBuffer sendDelayBuffer;
    double sampleRate = 48000.0;
    std::array<std::int32_t, maxDeviceChannels> inputMap;
    /** Each device input as the block's strips read it, silence when the device's block
        holds a NaN or an infinity: checked by the first strip that reads it in a block
        (the block's counter in the stamp), on any of the block's threads. */
    std::array<std::atomic<const float*>, maxDeviceChannels> checkedInputs {};
    std::array<std::atomic<std::uint64_t>, maxDeviceChannels> inputCheckStamps {};
    std::array<std::int32_t, maxDeviceChannels> outputMap;
    std::int32_t preparedBlock = 0;
    /** The device's own block, which hosted plug-ins are prepared for (engine lock). */
    std::int32_t deviceBlock = 0;
    /** Helper threads wanted (0..255), read at device start. The program leaves it at 0,
        the serial path; tests and benchmarks set it. */
    std::int32_t helperCount = 0;

    std::atomic<double> publishedRate { 48000.0 };
    std::atomic<std::int32_t> publishedBlock { 512 };
    /** The device's own block as the engine was last prepared or is being prepared for it
        (0 before a start): hosted plug-ins prepare for it. */
    std::atomic<std::int32_t> publishedDeviceBlock { 0 };
    /** A new block length the audio thread has seen blocksToFollow times in a row; 0 none. */
    std::atomic<std::int32_t> arrivingBlock { 0 };
    /** The longest piece every insert in a slot takes: the prepared block of the last device
        start, lowered by every shorter one followed since (engine lock or audio thread). */
    std::atomic<std::int32_t> insertBlock { 0 };
    /** Device starts so far: a set of buffers made before the last one is not swapped in. */
    std::atomic<std::uint32_t> startGeneration { 0 };

    Clock& clock;

private:
    struct PreparedBuffers;

    /** The block buffers of a new length, sized on the message thread. */
    std::unique_ptr<PreparedBuffers> makePreparedBuffers (int deviceBlockSize);
    /** At the start of a block: swaps in the set handed over, if any, and gives the old
        buffers back in it. Audio thread, under the engine lock; allocates nothing. */
    void adoptPreparedBuffers() noexcept;
    /** Takes back a set the audio thread has not swapped in yet and frees it, before the
        channels or their buffers change. Message thread (or the device start). */
    void withdrawPreparedBuffers();
    /** Frees the buffers the last swap gave back. Message thread. */
    void freeRetiredBuffers();

    void setDeviceBlock (int deviceBlockSize) noexcept;
    void restartWorkerPool();
    void noteBlockLength (int numSamples) noexcept;
    void processLockedBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                             int numSamples) noexcept;
    void runLevels (const BlockContext& ctx, float* const* outputs, int numOutputs) noexcept;
    bool usesParallelPath() const noexcept;
    void runParallelLevels (const BlockContext& ctx, float* const* outputs, int numOutputs) noexcept;
    void runMasterStage (const BlockContext& ctx, float* const* outputs, int numOutputs) noexcept;
    void applyOutputFade (float* const* outputs, int numOutputs, int n) noexcept;
    void feedTaps (int n) noexcept;
    void noteSlowestChannel() noexcept;
    void sumIntoBus (int bus, const float* left, const float* right, int n, float g0, float g1) noexcept;
    StereoSource sidechainSource (int s, int n) noexcept;
    float microsSince (std::int64_t startTicks) const noexcept;
    float ticksToMicros (std::int64_t ticks) const noexcept;

    double ticksPerSecond;

    // The block road's own scratch, sized at device start: the sums of the stage-B channel
    // being routed, the per-sample fader gains of a fader ramp, the buses written in the
    // last processed block and that block's length (how far the next block clears them).
    PendingSums pendingSums;
    EngineChannel* peakChannel = nullptr;   ///< whose output meters the next flush raises
    std::vector<float> faderRamp;
    float faderRampStart = 0.0f, faderRampStep = 0.0f;   ///< the ramp faderRamp holds
    std::int32_t faderRampLength = 0;                    ///< its length; 0 = none
    std::array<std::int16_t, numBuses> writtenBuses {};
    // A block longer than the prepared one goes through in pieces: the device's channel
    // pointers at each piece's offset, and the new length being counted in a row.
    std::array<const float*, maxDeviceChannels> pieceInputs {};
    std::array<float*, maxDeviceChannels> pieceOutputs {};
    std::int32_t candidateBlock = 0, candidateCount = 0;
    std::int32_t writtenBusCount = 0;
    std::int32_t lastBlockSamples = 0;

    // The channel with the largest last stage-A cost, found while the engine lock is held
    // so that the end-of-block step never walks `channels` unlocked.
    std::int32_t slowestType = -1, slowestIndex = 0;
    float slowestUs = 0.0f;

    // A set of block buffers handed to the audio thread, and the old set it gave back.
    std::atomic<PreparedBuffers*> pendingBuffers { nullptr };
    std::atomic<PreparedBuffers*> retiredBuffers { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};

} // namespace ondrel
