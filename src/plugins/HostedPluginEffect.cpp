#include "plugins/HostedPluginEffect.h"

#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "plugins/BeforeWatchedCall.h"
#include "plugins/PluginStatePool.h"
#include "plugins/PluginStateText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace ondrel
{

namespace
{
const ParamDef keySourceParam { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" };

constexpr int minimumBlock = 64;
constexpr int reservedMidiBytes = 2048;
constexpr int allSoundOffController = 120;
/** How long an activation waits for a running process call to end (ms). */
constexpr std::uint32_t holdWaitMs = 1000;

using Layout = juce::AudioProcessor::BusesLayout;

/** Takes the plug-in's current layout, changes it, and keeps it when the plug-in takes it. */
template <typename Change>
bool tryLayout (juce::AudioProcessor& p, Change&& change)
{
    auto layout = p.getBusesLayout();
    change (layout);
    return p.checkBusesLayoutSupported (layout) && p.setBusesLayout (layout);
}

void disableBusesFrom (juce::AudioProcessor& p, bool isInput, int first)
{
    for (int i = first; i < p.getBusCount (isInput); ++i)
        if (auto* bus = p.getBus (isInput, i))
            bus->enable (false);
}

/** The 16 All Sound Off messages an instrument gets after a reset, as raw bytes. */
struct SoundOffMessages
{
    SoundOffMessages() noexcept
    {
        for (int ch = 0; ch < 16; ++ch)
        {
            bytes[ch][0] = (juce::uint8) (0xb0 | ch);
            bytes[ch][1] = (juce::uint8) allSoundOffController;
            bytes[ch][2] = 0;
        }
    }

    juce::uint8 bytes[16][3];
};

const SoundOffMessages soundOff;

void fillNaN (float* left, float* right, int n) noexcept
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    juce::FloatVectorOperations::fill (left, nan, n);

    if (right != left)
        juce::FloatVectorOperations::fill (right, nan, n);
}

/** (a + b) / 2 into `dest`: a stereo pair to one channel. */
void averageInto (float* dest, const float* a, const float* b, int n) noexcept
{
    juce::FloatVectorOperations::add (dest, a, b, n);
    juce::FloatVectorOperations::multiply (dest, 0.5f, n);
}
} // namespace

//==============================================================================
/** A second instance of the plug-in, prepared for the device block, that runs beside it
    until it sounds as it does and then takes over. Made and deleted on the message thread;
    its phase moves on the audio thread up to `carrying`, on the message thread after. */
struct HostedPluginEffect::Twin
{
    enum Phase : int
    {
        settling,    ///< both run on the same input; the slot plays the plug-in
        fading,      ///< the slot crossfades from the plug-in to the twin, both delayed alike
        delayed,     ///< the slot plays the twin through the gathering's delay, then steps out of it
        carrying,    ///< the slot plays the twin alone; the message thread hands over
        handedOver,  ///< the twin is the plug-in now; this record waits to be freed
        givenUp      ///< the audio thread could not run it (another block, no time): dropped
    };

    /** Why the audio thread gave it up. */
    enum class Reason : int { none, block, disagreed, overran };

    std::unique_ptr<juce::AudioPluginInstance> owned;
    juce::AudioPluginInstance* processor = nullptr;
    juce::AudioBuffer<float> work, out, late, line;
    int block = 0;
    int userEditsAtStart = 0;
    std::atomic<int> phase { settling };
    std::atomic<Reason> reason { Reason::none };

    // The audio thread's: the twin's output delayed as the slot's is (`lag`), the two
    // compared over windows, the crossfade and the step out of the delay.
    int lag = 0, linePos = 0;
    double own[2] {}, diff[2] {};
    int windowFill = 0, window = 960, matches = 0;
    std::int64_t ran = 0, minRun = 4800, maxRun = 192000, delayedRan = 0, exitWait = 48000;
    int fadePos = 0, fadeLength = 960;
    bool exiting = false;
    double blockSeconds = 0.0, ticksPerSecond = 1.0;
    int slowBlocks = 0, overBlocks = 0;   ///< blocks in a row over the share, over the whole block
};

namespace
{
/** Twins settle over 20 ms windows that carry signal, in which their difference from the
    plug-in lies 30 dB under its level on both sides, five in a row, after at least 250 ms
    (and the delay and latency); one that has not agreed after 6 s is dropped. */
constexpr double twinWindowSeconds = 0.02;
const double twinAgreeRatio = std::pow (10.0, -30.0 / 10.0);   ///< of energies
/** A window below this mean square on both sides (-80 dB) carries no signal. */
constexpr double twinSignalFloor = 1.0e-8;
constexpr int twinMatchesNeeded = 5;
constexpr double twinMinSeconds = 0.25;
constexpr double twinMaxSeconds = 6.0;
constexpr double twinFadeSeconds = 0.02;
/** The step out of the delay waits at most this long for a block where the delayed and
    the live output agree (within 20 dB). */
constexpr double twinExitWaitSeconds = 1.0;
const double twinExitRatio = std::pow (10.0, -20.0 / 10.0);
/** The share of a block's time the plug-in and its twin may take together: a twin is given
    up after three blocks in a row over it, or two over the whole block (one alone may be
    the thread's, not theirs). */
constexpr double twinLoadShare = 0.5;
constexpr int twinSlowBlocks = 3, twinOverBlocks = 2;
/** The fade to silence and back around an activation in place. */
constexpr double activationFadeSeconds = 0.01;
/** A slot makes at most one instance this often (ms); a twin that was dropped unagreed
    is tried again after a pause that doubles each time. */
constexpr std::uint32_t twinSpacingMs = 3000;
constexpr std::uint32_t twinFirstPauseMs = 8000, twinLongestPauseMs = 120000;
/** A making (an instance, its prepare and state) that takes longer holds the message
    thread too long: no more twins for that slot (ms). */
constexpr double twinMakingBudgetMs = 100.0;
/** How much later than needed the gathering's delay may start, to splice its step where
    the signal repeats itself, and the stretch compared for it. */
constexpr int spliceSearch = 1024;
constexpr int spliceWindow = 128;

/** One twin a turn of the message loop in the whole program: input is handled between. */
std::atomic<bool> twinMadeThisTurn { false };

void takeTwinTurn()
{
    twinMadeThisTurn.store (true);

    if (! juce::MessageManager::callAsync ([] { twinMadeThisTurn.store (false); }))
        twinMadeThisTurn.store (false);
}

struct ViewHold
{
    explicit ViewHold (std::shared_ptr<std::atomic<int>> c) : count (std::move (c)) { count->fetch_add (1); }
    ~ViewHold() { count->fetch_sub (1); }
    std::shared_ptr<std::atomic<int>> count;
};

double energyOf (const float* x, int n) noexcept
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];

    return sum;
}

double differenceOf (const float* a, const float* b, int n) noexcept
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double d = (double) a[i] - b[i];
        sum += d * d;
    }

    return sum;
}

/** The samples of a circular buffer's channel from `start` on, `n` of them, into `dest`. */
void readCircular (const juce::AudioBuffer<float>& b, int ch, int start, float* dest, int n) noexcept
{
    const int size = b.getNumSamples();
    start = ((start % size) + size) % size;
    const int first = juce::jmin (n, size - start);
    juce::FloatVectorOperations::copy (dest, b.getReadPointer (ch, start), first);

    if (first < n)
        juce::FloatVectorOperations::copy (dest + first, b.getReadPointer (ch), n - first);
}
} // namespace

//==============================================================================
juce::Optional<juce::AudioPlayHead::PositionInfo> HostedPluginEffect::Head::getPosition() const
{
    PositionInfo info;
    const auto ppq = beatClock::beatPosition().load (std::memory_order_relaxed);
    const auto count = samples.load (std::memory_order_relaxed);
    const auto r = rate.load (std::memory_order_relaxed);

    info.setBpm ((double) beatClock::globalTempo().load (std::memory_order_relaxed));
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeInSamples (count);
    info.setTimeInSeconds (r > 0.0 ? (double) count / r : 0.0);
    info.setIsPlaying (beatClock::transportRunning().load (std::memory_order_relaxed));
    return info;
}

//==============================================================================
HostedPluginEffect::HostedPluginEffect (std::unique_ptr<juce::AudioPluginInstance> plugin, int typeIdIn, bool isInstrumentIn)
    : collector (std::make_shared<juce::MidiMessageCollector>()),
      instance (std::move (plugin)),
      type (typeIdIn),
      instrument (isInstrumentIn)
{
    if (instance == nullptr)
        return;

    layoutAccepted = instrument ? negotiateInstrumentLayout() : negotiateEffectLayout();

    if (hasSideChain())
        initParamValues();

    instance->addListener (this);
}

HostedPluginEffect::~HostedPluginEffect()
{
    // The audio thread is done with the slot: a twin goes with its instance.
    twin.store (nullptr);

    if (ownedTwin != nullptr)
        deleteInstance (std::move (ownedTwin->owned));

    ownedTwin.reset();

    if (crashGuard != nullptr)
        crashGuard->endWatch (std::exchange (processingWatch, 0));

    scratch.setSize (0, 0);
    midiBuffer.clear();

    // The mark goes with the members, once the plug-in is gone.
    const auto call = markCall (PluginCrashGuard::Step::release);

    if (instance != nullptr)
    {
        instance->removeListener (this);
        instance->setPlayHead (nullptr);
        instance->releaseResources();
    }

    instance.reset();
}

bool HostedPluginEffect::negotiateEffectLayout()
{
    auto& p = *instance;
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto monoSet = juce::AudioChannelSet::mono();
    const int inputs = p.getBusCount (true);

    if (p.getBusCount (false) < 1 || inputs < 1)
        return false;

    disableBusesFrom (p, false, 1);
    disableBusesFrom (p, true, 2);

    const auto mains = [] (const juce::AudioChannelSet& set)
    {
        return [set] (Layout& layout)
        {
            layout.getChannelSet (true, 0) = set;
            layout.getChannelSet (false, 0) = set;
        };
    };

    const auto withKey = [&] (const juce::AudioChannelSet& set, const juce::AudioChannelSet& key)
    {
        return tryLayout (p, [&] (Layout& layout)
        {
            mains (set) (layout);
            layout.getChannelSet (true, 1) = key;
        });
    };

    const auto withoutKey = [&] (const juce::AudioChannelSet& set)
    {
        return tryLayout (p, [&] (Layout& layout)
        {
            mains (set) (layout);

            if (inputs > 1)
                layout.getChannelSet (true, 1) = juce::AudioChannelSet::disabled();
        });
    };

    struct Attempt
    {
        int keyChannels;   // 0: the key bus disabled
        bool isMono;
    };

    // A stereo key first, then a mono one (many released plug-ins key on one channel),
    // and only then without a key.
    for (const auto& attempt : { Attempt { 2, false }, Attempt { 2, true }, Attempt { 1, false }, Attempt { 1, true },
                                 Attempt { 0, false }, Attempt { 0, true } })
    {
        if (attempt.keyChannels > 0 && inputs < 2)
            continue;

        const auto& set = attempt.isMono ? monoSet : stereo;

        if (attempt.keyChannels > 0 ? withKey (set, attempt.keyChannels == 2 ? stereo : monoSet) : withoutKey (set))
        {
            mono = attempt.isMono;
            mainChannelCount = mono ? 1 : 2;
            keyChannelCount = attempt.keyChannels;
            keyInputRefused = inputs > 1 && ! hasSideChain();
            return true;
        }
    }

    return false;
}

bool HostedPluginEffect::negotiateInstrumentLayout()
{
    auto& p = *instance;

    if (p.getBusCount (false) < 1)
        return false;

    disableBusesFrom (p, true, 0);
    disableBusesFrom (p, false, 1);

    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        if (tryLayout (p, [&set] (Layout& layout) { layout.getChannelSet (false, 0) = set; }))
        {
            mono = set.size() == 1;
            mainChannelCount = mono ? 1 : 2;
            return true;
        }
    }

    mono = false;
    mainChannelCount = 2;
    return p.getTotalNumOutputChannels() > 0;
}

//==============================================================================
juce::String HostedPluginEffect::name() const
{
    return instance != nullptr ? instance->getName() : juce::String();
}

const ParamDef* HostedPluginEffect::paramDef (int) const
{
    return &keySourceParam;
}

int HostedPluginEffect::latencySamples() const
{
    return instance != nullptr ? juce::jmax (0, instance->getLatencySamples()) : 0;
}

void HostedPluginEffect::setCrashGuard (std::shared_ptr<PluginCrashGuard> guard, const juce::String& identifier,
                                        const juce::String& name, PluginCallMarks::Mark mark)
{
    if (crashGuard != nullptr)
        crashGuard->endWatch (std::exchange (processingWatch, 0));

    crashGuard = std::move (guard);
    guardIdentifier = identifier;
    guardName = name;

    if (mark.isValid())
        callMark = std::move (mark);
}

HostedPluginEffect::GuardedCall HostedPluginEffect::guardStep (PluginCrashGuard::Step step)
{
    return { crashGuard != nullptr ? crashGuard->guard (guardIdentifier, guardName, step) : PluginCrashGuard::Scope(),
             callMark, step };
}

void HostedPluginEffect::prepare (double rate, int maxBlockSize)
{
    const int block = juce::jmax (minimumBlock, maxBlockSize);

    if (prepared.load() && layoutAccepted && juce::approximatelyEqual (rate, preparedRate) && block == preparedBlock)
    {
        // Back at the set-up it has (a wish for another rate came and went): in play again.
        setupWanted.store (false);

        if (! resetWanted.load())
            playable.store (true);

        return;
    }

    // What the user did is kept before a call that may never come back.
    runBeforeWatchedPluginCall();

    // An activation in place: a twin is no longer of use, and the slot fades to silence.
    if (ownedTwin != nullptr)
        dropTwin();

    fadeOutBeforeActivation();

    // A process call that does not end in time leaves the set-up for the next tick.
    if (! holdAudioThread())
    {
        wantedRate.store (rate);
        wantedBlock.store (block);
        setupWanted.store (true);
        return;
    }

    setupWanted.store (false);
    head.rate.store (rate);
    prepared.store (false);
    chunkSize = block;
    head.samples.store (0);

    // Without a layout, or without a rate, audio passes through unchanged.
    if (! layoutAccepted || instance == nullptr || ! (rate > 0.0))
        return;

    sampleRate = rate;
    auto& p = *instance;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        auto step = guardStep (PluginCrashGuard::Step::prepare);
        p.releaseResources();
        p.setRateAndBufferSizeDetails (rate, block);
        p.setPlayHead (&head);
        collector->reset (rate);
        p.prepareToPlay (rate, block);
    }

    // The plug-in's first making ends with its first prepare.
    if (! std::exchange (firstPrepareTimed, true))
        noteMakingTime (juce::Time::getMillisecondCounterHiRes() - started);

    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2);

    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != block)
        scratch.setSize (channels, block);

    scratch.clear();
    midiBuffer.ensureSize (reservedMidiBytes);
    midiBuffer.clear();
    sizeGatherBuffers();
    clearGathering();

    direct = ! instrument && ! mono && ! hasSideChain() && channels == 2;
    preparedBlock = block;
    preparedRate = rate;
    fadeLength = juce::jmax (1, (int) (rate * activationFadeSeconds));
    prepared.store (true);
    everPrepared.store (true);

    // A fresh activation is as good as a reset.
    resetWanted.store (false);
    fadeOutWanted.store (false);
    playable.store (true);

    // Its first seconds of processing are watched from here, before its first block.
    if (crashGuard != nullptr)
    {
        crashGuard->endWatch (std::exchange (processingWatch, 0));
        processingWatch = crashGuard->watchProcessing (guardIdentifier, guardName, [this] { return head.sampleCount(); },
                                                       (std::int64_t) (PluginCrashGuard::provenSeconds * rate));
    }
}

void HostedPluginEffect::noteMakingTime (double ms)
{
    firstMakingMs += ms;

    if (firstMakingMs > twinMakingBudgetMs)
        noMoreTwins = true;
}

void HostedPluginEffect::sizeGatherBuffers()
{
    // Instruments take any block as it comes; effects gather shorter ones, the delay
    // spliced where the output repeats itself best.
    const int c = instrument ? 0 : chunkSize;
    const int extra = instrument ? 0 : spliceSearch + spliceWindow;
    gatherIn.setSize (hasSideChain() ? 4 : 2, c);
    ring.setSize (2, 2 * c + extra);
    history.setSize (2, c + extra);
    gatherIn.clear();
    ring.clear();
    history.clear();
}

void HostedPluginEffect::clearGathering() noexcept
{
    gathering.store (false);
    gatherLag.store (0);
    gathered = ringRead = ringCount = historyPos = 0;
    history.clear();
}

void HostedPluginEffect::reset() noexcept
{
    // A plug-in's reset is a new activation (the framework's VST3 instance deactivates and
    // activates it), which the VST3 rules keep off the audio thread: an added or
    // un-bypassed slot plays the plug-in as it is.
}

void HostedPluginEffect::prepareForDevice (double rate, int maxBlockSize, int deviceBlockSize)
{
    const int block = juce::jmax (minimumBlock, deviceBlockSize > 0 ? deviceBlockSize : maxBlockSize);
    wantedRate.store (rate);
    wantedBlock.store (block);

    // At its rate the plug-in goes on as it was prepared, whatever the block: a longer one
    // in chunks, a shorter one gathered until a twin takes over. A wish for another rate
    // that came before is gone.
    if (prepared.load() && juce::approximatelyEqual (rate, preparedRate))
    {
        if (setupWanted.exchange (false) && ! resetWanted.load())
            playable.store (true);

        return;
    }

    // Never a block at a rate it was not prepared for.
    if (! juce::approximatelyEqual (rate, preparedRate))
        playable.store (false);

    setupWanted.store (true);
}

bool HostedPluginEffect::splitsLongerBlocks() const noexcept
{
    return true;
}

void HostedPluginEffect::resetAfterFault() noexcept
{
    playable.store (false);
    resetWanted.store (true);
}

void HostedPluginEffect::updateOffAudioThread()
{
    if (setupWanted.load())
    {
        prepare (wantedRate.load(), wantedBlock.load());
    }
    else if (const auto* engine = AudioEngine::current(); engine != nullptr && prepared.load())
    {
        // An effect that was not in a slot when the device's rate changed follows it now;
        // a new block alone is never prepared in place.
        const auto rate = engine->publishedRate.load();
        const auto block = juce::jmax (minimumBlock, (int) engine->publishedDeviceBlock.load());

        if (rate > 0.0 && ! juce::approximatelyEqual (rate, preparedRate))
            prepare (rate, block);
    }

    if (resetWanted.load())
        runWantedReset();

    followTwin();
}

bool HostedPluginEffect::holdAudioThread() noexcept
{
    playable.store (false);
    return waitOutProcessCall();
}

bool HostedPluginEffect::waitOutProcessCall() noexcept
{
    const auto start = juce::Time::getMillisecondCounter();

    while (inProcess.load())
    {
        if (juce::Time::getMillisecondCounter() - start > holdWaitMs)
            return false;

        std::this_thread::yield();
    }

    if (auto* seam = afterProcessWaitedOut.load (std::memory_order_relaxed))
        seam();

    return true;
}

void HostedPluginEffect::fadeOutBeforeActivation()
{
    if (! playable.load() || ! everPrepared.load())
        return;

    // The audio thread fades the slot out over its next blocks; without blocks coming
    // there is nothing to fade.
    fadedOut.store (false);
    fadeOutWanted.store (true);
    const auto start = juce::Time::getMillisecondCounter();
    const auto blocks = blocksDone.load();

    while (! fadedOut.load())
    {
        const auto waited = juce::Time::getMillisecondCounter() - start;

        if (waited > 50 || (waited > 10 && blocksDone.load() == blocks))
            break;

        juce::Thread::sleep (1);
    }
}

void HostedPluginEffect::runWantedReset()
{
    if (instance == nullptr || ! prepared.load())
    {
        resetWanted.store (false);
        return;
    }

    runBeforeWatchedPluginCall();

    if (ownedTwin != nullptr)
        dropTwin();

    if (! holdAudioThread())
        return;

    resetWanted.store (false);
    {
        const auto step = guardStep (PluginCrashGuard::Step::prepare);
        instance->reset();
    }

    // The All Sound Off messages go with the next chunk's MIDI.
    if (instrument)
        soundOffPending.store (true);

    clearGathering();
    fadeOutWanted.store (false);
    playable.store (true);
}

//==============================================================================
std::shared_ptr<void> HostedPluginEffect::holdInstance()
{
    if (ownedTwin != nullptr)
        dropTwin();

    return std::make_shared<ViewHold> (views);
}

void HostedPluginEffect::followTwin()
{
    const auto now = clock->millisecondCounter();

    if (auto* t = ownedTwin.get())
    {
        const int phase = t->phase.load();

        if (phase == Twin::handedOver)
        {
            freeTwinRecord();
        }
        else if (phase == Twin::carrying)
        {
            handOverToTwin();
        }
        else if (phase == Twin::givenUp)
        {
            // Unagreed in its time or without the time to run: later, after a longer pause.
            // Another block: as soon as a slot may make an instance again.
            const auto why = t->reason.load();
            dropTwin();

            if (why == Twin::Reason::disagreed || why == Twin::Reason::overran)
                pauseTwins (true);
        }
        else if (userEdits.load() != t->userEditsAtStart || views->load() > 0 || ! playable.load())
        {
            // The user changed the plug-in beyond its parameters since the twin took its
            // state: made again once, later.
            const bool edited = userEdits.load() != t->userEditsAtStart;
            dropTwin();

            if (edited)
            {
                if (std::exchange (remadeAfterEdit, true))
                    nextTwinTry = now + twinLongestPauseMs;
            }
        }
        else
        {
            carryParametersToTwin();
        }

        return;
    }

    // A twin for the block the device gives now: a shorter one the plug-in is gathered at,
    // or a longer one it takes in chunks.
    if (! makeInstance || instrument || noMoreTwins || ! prepared.load() || ! playable.load() || views->load() > 0)
        return;

    const int seen = lastBlockSeen.load();

    if (seen < minimumBlock || ! (gathering.load() || seen > chunkSize))
        return;

    // A new block is a new change: a twin stopped by an edit may be made again once.
    if (seen != changeBlock)
    {
        changeBlock = seen;
        remadeAfterEdit = false;
    }

    if ((std::int32_t) (nextTwinTry - now) > 0 || twinMadeThisTurn.load())
        return;

    makeTwin (seen);
}

void HostedPluginEffect::pauseTwins (bool growing)
{
    if (growing)
        twinPauseMs = twinPauseMs == 0 ? twinFirstPauseMs : juce::jmin (twinLongestPauseMs, 2 * twinPauseMs);

    const auto pause = juce::jmax (twinSpacingMs, growing ? twinPauseMs : 0u);
    nextTwinTry = clock->millisecondCounter() + pause;
}

void HostedPluginEffect::carryParametersToTwin()
{
    // What the plug-in's parameters say now (the user's moves and its own) the twin takes
    // with its next block.
    if (ownedTwin == nullptr || ownedTwin->processor == nullptr || instance == nullptr)
        return;

    const auto& ours = instance->getParameters();
    const auto& theirs = ownedTwin->processor->getParameters();

    if (ours.size() != theirs.size())
        return;

    const auto call = markCall (PluginCrashGuard::Step::state);

    for (int i = 0; i < ours.size(); ++i)
    {
        const float v = ours[i]->getValue();

        if (std::abs (theirs[i]->getValue() - v) > 1.0e-6f)
            theirs[i]->setValue (v);
    }
}

std::unique_ptr<juce::AudioPluginInstance> HostedPluginEffect::releaseInstance()
{
    if (instance != nullptr)
        instance->removeListener (this);

    return std::move (instance);
}

void HostedPluginEffect::deleteInstance (std::unique_ptr<juce::AudioPluginInstance> old)
{
    if (old == nullptr)
        return;

    const auto step = guardStep (PluginCrashGuard::Step::release);
    old->setPlayHead (nullptr);
    old->releaseResources();
    old.reset();
}

void HostedPluginEffect::makeTwin (int block)
{
    // One instance a slot every few seconds, whatever becomes of it.
    pauseTwins (false);
    takeTwinTurn();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    runBeforeWatchedPluginCall();
    std::unique_ptr<juce::AudioPluginInstance> made;
    {
        const auto step = guardStep (PluginCrashGuard::Step::create);
        made = makeInstance();
    }

    if (made == nullptr)
    {
        pauseTwins (true);
        return;
    }

    ++twinsMadeCount;

    // A making that held the message thread too long is the last one.
    const auto overBudget = [this, started]
    {
        if (juce::Time::getMillisecondCounterHiRes() - started > twinMakingBudgetMs)
            noMoreTwins = true;
    };

    // The same layout as the plug-in's, or no twin.
    {
        HostedPluginEffect probe (std::move (made), type, instrument);

        if (! probe.layoutAccepted || probe.mono != mono || probe.keyChannelCount != keyChannelCount)
        {
            overBudget();
            pauseTwins (true);
            return;
        }

        made = probe.releaseInstance();
    }

    // As a project load sets it up: prepared for its block first, then given the state.
    const double rate = preparedRate;
    {
        const auto step = guardStep (PluginCrashGuard::Step::prepare);
        made->setRateAndBufferSizeDetails (rate, block);
        made->setPlayHead (&head);
        made->prepareToPlay (rate, block);
    }

    {
        juce::MemoryBlock state;
        const auto call = markCall (PluginCrashGuard::Step::state);
        instance->getStateInformation (state);

        if (state.getSize() > 0)
            made->setStateInformation (state.getData(), (int) state.getSize());
    }

    const int channels = juce::jmax (made->getTotalNumInputChannels(), made->getTotalNumOutputChannels(), 2);

    if (channels != scratch.getNumChannels())
    {
        deleteInstance (std::move (made));
        overBudget();
        pauseTwins (true);
        return;
    }

    // Its output beside the plug-in's takes any whole number of its blocks the engine
    // hands the slot, and is delayed as the slot's is while gathered.
    auto t = std::make_unique<Twin>();
    const auto* engine = AudioEngine::current();
    const int capacity = juce::jmax (block, 2 * chunkSize, engine != nullptr ? (int) engine->publishedBlock.load() : 0);
    const int lag = gathering.load() ? gatherLag.load() : 0;
    t->work.setSize (channels, block);
    t->work.clear();
    t->out.setSize (2, capacity);
    t->out.clear();
    t->late.setSize (2, capacity);
    t->late.clear();
    t->line.setSize (2, juce::jmax (1, lag));
    t->line.clear();
    t->lag = lag;
    t->block = block;
    t->userEditsAtStart = userEdits.load();
    t->window = juce::jmax (1, (int) (rate * twinWindowSeconds));
    t->minRun = (std::int64_t) (rate * twinMinSeconds) + lag + juce::jmax (0, made->getLatencySamples());
    t->maxRun = (std::int64_t) (rate * twinMaxSeconds) + t->minRun;
    t->exitWait = (std::int64_t) (rate * twinExitWaitSeconds);
    t->fadeLength = juce::jmax (1, (int) (rate * twinFadeSeconds));
    t->blockSeconds = 1.0 / rate;
    t->ticksPerSecond = (double) juce::Time::getHighResolutionTicksPerSecond();

    // Its first process call here, off the audio thread, where what it sets up for itself
    // (the framework's buffers of channel pointers) may allocate: as the audio thread will
    // call it, on two channels in place or on its own buffer.
    {
        const auto call = markCall (PluginCrashGuard::Step::process);
        juce::MidiBuffer none;
        juce::AudioBuffer<float> first (t->work.getArrayOfWritePointers(), direct ? 2 : channels, block);
        first.clear();

        try
        {
            made->processBlock (first, none);
        }
        catch (...)
        {
            deleteInstance (std::move (made));
            noMoreTwins = true;
            return;
        }

        t->work.clear();
    }

    t->processor = made.get();
    t->owned = std::move (made);
    lastTwinBytes = sizeof (float) * (size_t) (channels * block + 4 * capacity + 2 * t->line.getNumSamples());
    overBudget();

    ownedTwin = std::move (t);
    carryParametersToTwin();
    twin.store (ownedTwin.get());
    anyTwinMade = true;
}

void HostedPluginEffect::handOverToTwin()
{
    auto& t = *ownedTwin;

    // What the plug-in's parameters say last goes with it.
    carryParametersToTwin();

    // The audio thread plays the twin alone: the plug-in's side is this thread's until the
    // phase says the twin is the plug-in.
    auto old = releaseInstance();
    instance = std::move (t.owned);
    instance->addListener (this);
    chunkSize = preparedBlock = t.block;
    scratch.setSize (t.work.getNumChannels(), t.block);
    scratch.clear();
    sizeGatherBuffers();
    clearGathering();
    ++twinsSwapped;
    twinPauseMs = 0;
    t.phase.store (Twin::handedOver);
    freeTwinRecord();
    deleteInstance (std::move (old));
}

void HostedPluginEffect::dropTwin()
{
    auto& t = *ownedTwin;
    const int phase = t.phase.load();

    if (phase == Twin::carrying)
    {
        handOverToTwin();
        return;
    }

    if (phase != Twin::handedOver)
        t.phase.store (Twin::givenUp);

    freeTwinRecord();
}

bool HostedPluginEffect::freeTwinRecord()
{
    // No block finds the twin from here on; one that found it before ends before its
    // record goes (a process call that began with the twin alone among them).
    twin.store (nullptr);

    if (! waitOutProcessCall())
        return false;

    auto gone = std::move (ownedTwin);
    if (gone->owned != nullptr)
        deleteInstance (std::move (gone->owned));
    return true;
}

//==============================================================================
void HostedPluginEffect::process (float* left, float* right, int numSamples) noexcept
{
    run (left, right, nullptr, nullptr, numSamples);
}

void HostedPluginEffect::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                         int numSamples) noexcept
{
    run (left, right, keyLeft, keyRight, numSamples);
}

void HostedPluginEffect::run (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;

    lastBlockSeen.store (n, std::memory_order_relaxed);

    // Held out for an activation: silence (once it has played), never the input; it
    // fades back in after.
    if (! playable.load (std::memory_order_relaxed))
    {
        if (everPrepared.load (std::memory_order_relaxed))
            silenceHeldOut (left, right, n);

        return;
    }

    if (auto* seam = afterFirstLook.load (std::memory_order_relaxed))
        seam();

    // In, then looked again: an activation that began meanwhile has the slot silent.
    inProcess.store (true);

    if (playable.load())
    {
        const juce::ScopedNoDenormals noDenormals;
        auto* t = twin.load();
        const int phase = t != nullptr ? t->phase.load() : -1;

        if (phase == Twin::carrying)
        {
            runLane ({ t->processor, &t->work, t->block }, left, right, keyLeft, keyRight, n);
        }
        else if (! ((phase == Twin::settling || phase == Twin::fading || phase == Twin::delayed)
                    && runBesideTwin (*t, left, right, keyLeft, keyRight, n)))
        {
            runOwn (left, right, keyLeft, keyRight, n);
        }

        applyFades (left, right, n);
    }
    else
    {
        silenceHeldOut (left, right, n);
    }

    inProcess.store (false);
}

void HostedPluginEffect::runOwn (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept
{
    if (gathering.load (std::memory_order_relaxed) || (! instrument && n < chunkSize))
    {
        runGathered (left, right, keyLeft, keyRight, n);
    }
    else
    {
        runLane (ownLane(), left, right, keyLeft, keyRight, n);
        keepHistory (left, right, n);
    }
}

void HostedPluginEffect::silenceHeldOut (float* left, float* right, int n) noexcept
{
    juce::FloatVectorOperations::clear (left, n);

    if (right != left)
        juce::FloatVectorOperations::clear (right, n);

    fadeInDone = 0;
    fadeOutDone = 0;
}

void HostedPluginEffect::applyFades (float* left, float* right, int n) noexcept
{
    const float length = (float) fadeLength;

    if (fadeOutWanted.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = juce::jmax (0.0f, 1.0f - (float) (fadeOutDone + i) / length);
            left[i] *= g;

            if (right != left)
                right[i] *= g;
        }

        fadeOutDone = juce::jmin (fadeLength, fadeOutDone + n);

        if (fadeOutDone >= fadeLength)
            fadedOut.store (true);

        return;
    }

    if (fadeInDone < 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        const float g = juce::jmin (1.0f, (float) (fadeInDone + i) / length);
        left[i] *= g;

        if (right != left)
            right[i] *= g;
    }

    fadeInDone += n;

    if (fadeInDone >= fadeLength)
        fadeInDone = -1;
}

void HostedPluginEffect::keepHistory (const float* left, const float* right, int n) noexcept
{
    // The last output, which bridges the delay when shorter blocks begin to be gathered.
    const int h = history.getNumSamples();

    if (h == 0)
        return;

    const int skip = juce::jmax (0, n - h);

    for (int done = skip; done < n;)
    {
        const int span = juce::jmin (n - done, h - historyPos);
        juce::FloatVectorOperations::copy (history.getWritePointer (0, historyPos), left + done, span);
        juce::FloatVectorOperations::copy (history.getWritePointer (1, historyPos), right + done, span);
        historyPos = (historyPos + span) % h;
        done += span;
    }
}

void HostedPluginEffect::startGathering (int n) noexcept
{
    // From here the output is a delay later: its first samples are the last ones played
    // again, from the delay (at least what whole blocks need) at which the last output
    // repeats itself best, so that a steady sound goes on without a step.
    const int c = chunkSize;
    const int needed = n < c && c % n == 0 ? c - n : c;
    const int h = history.getNumSamples();
    const int w = spliceWindow;
    const int longest = juce::jmin (needed + spliceSearch, h - w, ring.getNumSamples() - c);

    // The history in time order at the ring's start: its last sample played last.
    for (int ch = 0; ch < 2; ++ch)
        readCircular (history, ch, historyPos, ring.getWritePointer (ch), h);

    int lag = needed;
    const float* l = ring.getReadPointer (0);
    const float* r = ring.getReadPointer (1);
    const double reference = energyOf (l + h - w, w) + energyOf (r + h - w, w);

    if (reference > twinSignalFloor * 2 * w)
    {
        double best = std::numeric_limits<double>::max();

        for (int d = needed; d <= longest; ++d)
        {
            const double e = differenceOf (l + h - w, l + h - w - d, w) + differenceOf (r + h - w, r + h - w - d, w);

            if (e < best * 0.999)
            {
                best = e;
                lag = d;
            }
        }
    }

    lag = juce::jmin (lag, h);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = ring.getWritePointer (ch);
        std::memmove (data, data + h - lag, sizeof (float) * (size_t) lag);
    }

    ringRead = 0;
    ringCount = lag;
    gathered = 0;
    gatherLag.store (lag, std::memory_order_relaxed);
    gathering.store (true, std::memory_order_relaxed);
}

void HostedPluginEffect::runGathered (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept
{
    const int c = chunkSize;

    if (gatherIn.getNumSamples() < c || ring.getNumSamples() < 2 * c)
    {
        runLane (ownLane(), left, right, keyLeft, keyRight, n);
        return;
    }

    if (! gathering.load (std::memory_order_relaxed))
        startGathering (n);

    for (int offset = 0; offset < n;)
    {
        const int piece = juce::jmin (c, n - offset);
        gatherPiece (left + offset, right + offset, keyLeft != nullptr ? keyLeft + offset : nullptr,
                     keyRight != nullptr ? keyRight + offset : nullptr, piece);
        offset += piece;
    }
}

void HostedPluginEffect::gatherPiece (float* left, float* right, const float* keyLeft, const float* keyRight, int m) noexcept
{
    const int c = chunkSize;
    const int capacity = ring.getNumSamples();
    auto* const* in = gatherIn.getArrayOfWritePointers();
    const bool keyed = gatherIn.getNumChannels() >= 4;

    for (int done = 0; done < m;)
    {
        const int take = juce::jmin (m - done, c - gathered);
        juce::FloatVectorOperations::copy (in[0] + gathered, left + done, take);
        juce::FloatVectorOperations::copy (in[1] + gathered, right + done, take);

        if (keyed)
        {
            // The chosen key, or the strip's own signal, as the general path takes it.
            const float* kL = keyLeft != nullptr ? keyLeft + done : left + done;
            const float* kR = keyLeft != nullptr ? (keyRight != nullptr ? keyRight + done : kL) : right + done;
            juce::FloatVectorOperations::copy (in[2] + gathered, kL, take);
            juce::FloatVectorOperations::copy (in[3] + gathered, kR, take);
        }

        gathered += take;
        done += take;

        if (gathered == c)
        {
            runLane (ownLane(), in[0], in[1], keyed ? in[2] : nullptr, keyed ? in[3] : nullptr, c);

            for (int i = 0; i < c;)
            {
                const int at = (ringRead + ringCount) % capacity;
                const int span = juce::jmin (c - i, capacity - at);

                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::copy (ring.getWritePointer (ch, at), in[ch] + i, span);

                i += span;
                ringCount += span;

                // Never more than the ring holds: the oldest go.
                if (ringCount > capacity)
                {
                    ringRead = (ringRead + ringCount - capacity) % capacity;
                    ringCount = capacity;
                }
            }

            gathered = 0;
        }
    }

    const int available = juce::jmin (m, ringCount);

    for (int i = 0; i < available;)
    {
        const int span = juce::jmin (available - i, capacity - ringRead);
        juce::FloatVectorOperations::copy (left + i, ring.getReadPointer (0, ringRead), span);
        juce::FloatVectorOperations::copy (right + i, ring.getReadPointer (1, ringRead), span);
        ringRead = (ringRead + span) % capacity;
        ringCount -= span;
        i += span;
    }

    if (available < m)
    {
        juce::FloatVectorOperations::clear (left + available, m - available);
        juce::FloatVectorOperations::clear (right + available, m - available);
    }
}

bool HostedPluginEffect::runBesideTwin (Twin& t, float* left, float* right, const float* keyLeft, const float* keyRight,
                                        int n) noexcept
{
    // A block the twin was not prepared for: it is given up, the plug-in goes on alone.
    if (n > t.out.getNumSamples() || n % t.block != 0)
    {
        t.reason.store (Twin::Reason::block);
        t.phase.store (Twin::givenUp);
        return false;
    }

    const int phase = t.phase.load (std::memory_order_relaxed);
    const auto started = juce::Time::getHighResolutionTicks();
    float* tl = t.out.getWritePointer (0);
    float* tr = t.out.getWritePointer (1);
    juce::FloatVectorOperations::copy (tl, left, n);
    juce::FloatVectorOperations::copy (tr, right, n);

    runOwn (left, right, keyLeft, keyRight, n);

    // The twin's chunks leave the play head to the plug-in's.
    runLane ({ t.processor, &t.work, t.block, false }, tl, tr, keyLeft, keyRight, n);

    // Both as late as the slot plays: the twin's output through the gathering's delay.
    // `tl`/`tr` keep the twin's live output, `dl`/`dr` (the line's read side, swapped
    // sample by sample) the delayed one.
    float* dl = t.late.getWritePointer (0);
    float* dr = t.late.getWritePointer (1);

    if (t.lag > 0)
    {
        float* ll = t.line.getWritePointer (0);
        float* lr = t.line.getWritePointer (1);
        int at = t.linePos;

        for (int i = 0; i < n;)
        {
            const int span = juce::jmin (n - i, t.lag - at);
            juce::FloatVectorOperations::copy (dl + i, ll + at, span);
            juce::FloatVectorOperations::copy (dr + i, lr + at, span);
            juce::FloatVectorOperations::copy (ll + at, tl + i, span);
            juce::FloatVectorOperations::copy (lr + at, tr + i, span);
            at = (at + span) % t.lag;
            i += span;
        }

        t.linePos = at;
    }
    else
    {
        dl = tl;
        dr = tr;
    }

    if (phase == Twin::settling)
    {
        // Judged on the two outputs themselves, side by side, in windows that carry
        // signal; a silent window proves nothing, a twin that sounds alone disagrees.
        t.own[0] += energyOf (left, n);
        t.own[1] += energyOf (right, n);
        t.diff[0] += differenceOf (left, dl, n);
        t.diff[1] += differenceOf (right, dr, n);
        t.windowFill += n;
        t.ran += n;

        if (t.windowFill >= t.window)
        {
            const double floor = twinSignalFloor * t.windowFill;
            const bool signal = t.own[0] > floor || t.own[1] > floor;
            bool agree = true;

            for (int ch = 0; ch < 2; ++ch)
                if (t.diff[ch] > twinAgreeRatio * t.own[ch] + 1.0e-3 * floor)
                    agree = false;

            if (! agree)
                t.matches = 0;
            else if (signal)
                ++t.matches;

            t.own[0] = t.own[1] = t.diff[0] = t.diff[1] = 0.0;
            t.windowFill = 0;
        }

        if (t.ran >= t.minRun && t.matches >= twinMatchesNeeded)
        {
            t.fadePos = 0;
            t.phase.store (Twin::fading);
        }
        else if (t.ran >= t.maxRun)
        {
            t.reason.store (Twin::Reason::disagreed);
            t.phase.store (Twin::givenUp);
        }
        else
        {
            // Both together would overrun the block: the plug-in goes on alone.
            const double share = (double) (juce::Time::getHighResolutionTicks() - started) / t.ticksPerSecond
                                 / (t.blockSeconds * n);
            t.slowBlocks = share > twinLoadShare ? t.slowBlocks + 1 : 0;
            t.overBlocks = share > 1.0 ? t.overBlocks + 1 : 0;

            if (t.slowBlocks >= twinSlowBlocks || t.overBlocks >= twinOverBlocks)
            {
                t.reason.store (Twin::Reason::overran);
                t.phase.store (Twin::givenUp);
            }
        }

        return true;
    }

    const float length = (float) t.fadeLength;

    if (phase == Twin::fading)
    {
        // From the plug-in to the twin, each side to its own, both equally late.
        for (int i = 0; i < n; ++i)
        {
            const float g = juce::jmin (1.0f, (float) (t.fadePos + i + 1) / length);
            left[i] += g * (dl[i] - left[i]);
            right[i] += g * (dr[i] - right[i]);
        }

        t.fadePos += n;

        if (t.fadePos >= t.fadeLength)
        {
            t.fadePos = 0;
            t.delayedRan = 0;
            t.exiting = false;
            t.phase.store (t.lag > 0 ? Twin::delayed : Twin::carrying);
        }

        return true;
    }

    // Delayed: the twin alone, as late as before; out of the delay in a crossfade once the
    // delayed and the live output agree (a steady sound), or after a while anyway.
    if (! t.exiting)
    {
        const double live = energyOf (tl, n) + energyOf (tr, n);
        const double apart = differenceOf (tl, dl, n) + differenceOf (tr, dr, n);
        t.delayedRan += n;
        t.exiting = apart <= twinExitRatio * live + twinSignalFloor * n || t.delayedRan >= t.exitWait;
    }

    if (! t.exiting)
    {
        juce::FloatVectorOperations::copy (left, dl, n);
        juce::FloatVectorOperations::copy (right, dr, n);
        return true;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = juce::jmin (1.0f, (float) (t.fadePos + i + 1) / length);
        left[i] = dl[i] + g * (tl[i] - dl[i]);
        right[i] = dr[i] + g * (tr[i] - dr[i]);
    }

    t.fadePos += n;

    if (t.fadePos >= t.fadeLength)
        t.phase.store (Twin::carrying);

    return true;
}

void HostedPluginEffect::runLane (const Lane& lane, float* left, float* right, const float* keyLeft, const float* keyRight,
                                  int n) noexcept
{
    if (direct && left != right)
        runDirect (lane, left, right, n);
    else
        runGeneral (lane, left, right, keyLeft, keyRight, n);
}

bool HostedPluginEffect::callPlugin (const Lane& lane, juce::AudioBuffer<float>& buffer) noexcept
{
    // An exception out of the plug-in must not end the audio thread: the block becomes
    // non-finite, and the engine silences it and resets the effect as for any such block.
    try
    {
        const auto call = markCall (PluginCrashGuard::Step::process);
        lane.processor->processBlock (buffer, midiBuffer);

        if (lane.counts)
            blocksDone.fetch_add (1, std::memory_order_relaxed);

        return true;
    }
    catch (...)
    {
        return false;
    }
}

void HostedPluginEffect::runDirect (const Lane& lane, float* left, float* right, int n) noexcept
{
    for (int offset = 0; offset < n;)
    {
        const int chunk = juce::jmin (lane.chunk, n - offset);
        float* channels[2] = { left + offset, right + offset };
        juce::AudioBuffer<float> buffer (channels, 2, chunk);
        midiBuffer.clear();

        if (! callPlugin (lane, buffer))
        {
            fillNaN (left, right, n);
            return;
        }

        if (lane.counts)
            head.samples.fetch_add (chunk, std::memory_order_relaxed);

        offset += chunk;
    }
}

void HostedPluginEffect::runGeneral (const Lane& lane, float* left, float* right, const float* keyLeft, const float* keyRight,
                                     int n) noexcept
{
    const int channelCount = lane.work->getNumChannels();
    auto* const* channels = lane.work->getArrayOfWritePointers();

    for (int offset = 0; offset < n;)
    {
        const int chunk = juce::jmin (lane.chunk, n - offset);

        const float* inL = left + offset;
        const float* inR = right + offset;

        if (instrument)
        {
            juce::FloatVectorOperations::clear (channels[0], chunk);
            juce::FloatVectorOperations::clear (channels[1], chunk);
        }
        else if (mono)
        {
            averageInto (channels[0], inL, inR, chunk);
        }
        else
        {
            juce::FloatVectorOperations::copy (channels[0], inL, chunk);
            juce::FloatVectorOperations::copy (channels[1], inR, chunk);
        }

        for (int ch = mainChannelCount; ch < channelCount; ++ch)
            juce::FloatVectorOperations::clear (channels[ch], chunk);

        if (! instrument && hasSideChain() && channelCount >= mainChannelCount + keyChannelCount)
        {
            // The chosen key, or the strip's own signal when there is none; a mono key
            // input takes (L + R) / 2 of it.
            const float* kL = keyLeft != nullptr ? keyLeft + offset : inL;
            const float* kR = keyLeft != nullptr ? (keyRight != nullptr ? keyRight + offset : kL) : inR;

            if (keyChannelCount == 1)
            {
                averageInto (channels[mainChannelCount], kL, kR, chunk);
            }
            else
            {
                juce::FloatVectorOperations::copy (channels[mainChannelCount], kL, chunk);
                juce::FloatVectorOperations::copy (channels[mainChannelCount + 1], kR, chunk);
            }
        }

        midiBuffer.clear();

        if (instrument)
        {
            if (soundOffPending.exchange (false))
                for (const auto& message : soundOff.bytes)
                    midiBuffer.addEvent (message, 3, 0);

            collector->removeNextBlockOfMessages (midiBuffer, chunk);
        }

        juce::AudioBuffer<float> buffer (channels, channelCount, chunk);

        if (! callPlugin (lane, buffer))
        {
            fillNaN (left, right, n);
            return;
        }

        juce::FloatVectorOperations::copy (left + offset, channels[0], chunk);
        juce::FloatVectorOperations::copy (right + offset, channels[mono ? 0 : 1], chunk);
        if (lane.counts)
            head.samples.fetch_add (chunk, std::memory_order_relaxed);

        offset += chunk;
    }
}

//==============================================================================
juce::String HostedPluginEffect::getState()
{
    juce::MemoryBlock block;
    {
        const auto call = markCall (PluginCrashGuard::Step::state);
        instance->getStateInformation (block);
    }
    return pluginStateToText (block);
}

bool HostedPluginEffect::setState (const juce::String& text)
{
    const auto bytes = pluginStateFromText (text);

    if (bytes.isEmpty())
        return false;

    // A twin took the state before this one: one that plays alone becomes the plug-in,
    // one still settling goes.
    if (ownedTwin != nullptr)
        dropTwin();

    // 0 means "no quiet time", so a time that wraps onto 0 or 1 is kept as 1.
    auto until = juce::Time::getMillisecondCounter() + quietAfterLoadMs;

    if (until <= 1)
        until = 1;

    quietUntil.store (until);
    runBeforeWatchedPluginCall();
    {
        const auto call = markCall (PluginCrashGuard::Step::state);
        instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
    }
    stateText = text;
    stateHandleText = storePluginState (text);
    stateEditCount = edits.load();
    return true;
}

juce::String HostedPluginEffect::currentState()
{
    const int seen = edits.load();

    if (seen != stateEditCount)
    {
        stateText = getState();
        stateHandleText = storePluginState (stateText);

        // A block that was running at the edit may have begun before it; the one after
        // that has it. Until then the text may be the old one and is not kept as current.
        const bool settled = ! isPrepared() || blocksDone.load() - blocksAtEdit.load() >= 2;
        stateEditCount = settled ? seen : -1;
    }

    return stateText;
}

juce::String HostedPluginEffect::stateHandle()
{
    currentState();
    return stateHandleText;
}

void HostedPluginEffect::bumpEditCount() noexcept
{
    const auto until = quietUntil.load();

    if (until != 0 && (std::int32_t) (until - juce::Time::getMillisecondCounter()) > 0)
        return;

    blocksAtEdit.store (blocksDone.load());
    edits.fetch_add (1);
    allEdits.fetch_add (1, std::memory_order_relaxed);
}

void HostedPluginEffect::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (! (details.programChanged || details.nonParameterStateChanged))
        return;

    // A change of its program or of state beyond its parameters, outside the quiet time
    // after a load, is the user's: no parameter carries it to a twin.
    const auto before = edits.load();
    bumpEditCount();

    if (edits.load() != before)
        noteUserEdit();
}

} // namespace ondrel
