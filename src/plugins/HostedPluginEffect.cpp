#include "plugins/HostedPluginEffect.h"

#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "plugins/BeforeWatchedCall.h"
#include "plugins/PluginStatePool.h"
#include "plugins/PluginStateText.h"

#include <cmath>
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
    auto step = guardStep (PluginCrashGuard::Step::prepare);
    p.releaseResources();
    p.setRateAndBufferSizeDetails (rate, block);
    p.setPlayHead (&head);
    collector->reset (rate);
    p.prepareToPlay (rate, block);

    const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2);

    if (scratch.getNumChannels() != channels || scratch.getNumSamples() != block)
        scratch.setSize (channels, block);

    scratch.clear();
    midiBuffer.ensureSize (reservedMidiBytes);
    midiBuffer.clear();

    direct = ! instrument && ! mono && ! hasSideChain() && channels == 2;
    preparedBlock = block;
    preparedRate = rate;
    prepared.store (true);

    // A fresh activation is as good as a reset.
    resetWanted.store (false);
    playable.store (true);

    // Its first seconds of processing are watched from here, before its first block.
    if (crashGuard != nullptr)
    {
        crashGuard->endWatch (std::exchange (processingWatch, 0));
        processingWatch = crashGuard->watchProcessing (guardIdentifier, guardName, [this] { return head.sampleCount(); },
                                                       (std::int64_t) (PluginCrashGuard::provenSeconds * rate));
    }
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

    if (prepared.load() && juce::approximatelyEqual (rate, preparedRate) && block == preparedBlock)
        return;

    // Never a block at a rate it was not prepared for; a new block size alone is taken in
    // chunks of the prepared one until the message thread has prepared it again.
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
        // An effect that was not in a slot when the device's set-up changed follows it now.
        const auto rate = engine->publishedRate.load();
        const auto block = juce::jmax (minimumBlock, (int) engine->publishedDeviceBlock.load());

        if (rate > 0.0 && (! juce::approximatelyEqual (rate, preparedRate) || block != preparedBlock))
            prepare (rate, block);
    }

    if (resetWanted.load())
        runWantedReset();
}

bool HostedPluginEffect::holdAudioThread() noexcept
{
    playable.store (false);
    const auto start = juce::Time::getMillisecondCounter();

    while (inProcess.load())
    {
        if (juce::Time::getMillisecondCounter() - start > holdWaitMs)
            return false;

        std::this_thread::yield();
    }

    return true;
}

void HostedPluginEffect::runWantedReset()
{
    if (instance == nullptr || ! prepared.load())
    {
        resetWanted.store (false);
        return;
    }

    runBeforeWatchedPluginCall();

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

    playable.store (true);
}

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
    if (! playable.load (std::memory_order_relaxed) || n <= 0 || left == nullptr || right == nullptr)
        return;

    if (auto* seam = afterFirstLook.load (std::memory_order_relaxed))
        seam();

    // In, then looked again: an activation that began meanwhile has the slot pass through.
    inProcess.store (true);

    if (playable.load())
    {
        const juce::ScopedNoDenormals noDenormals;

        if (direct && left != right)
            runDirect (left, right, n);
        else
            runGeneral (left, right, keyLeft, keyRight, n);
    }

    inProcess.store (false);
}

bool HostedPluginEffect::callPlugin (juce::AudioBuffer<float>& buffer) noexcept
{
    // An exception out of the plug-in must not end the audio thread: the block becomes
    // non-finite, and the engine silences it and resets the effect as for any such block.
    try
    {
        const auto call = markCall (PluginCrashGuard::Step::process);
        instance->processBlock (buffer, midiBuffer);
        blocksDone.fetch_add (1, std::memory_order_relaxed);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void HostedPluginEffect::runDirect (float* left, float* right, int n) noexcept
{
    for (int offset = 0; offset < n;)
    {
        const int chunk = juce::jmin (chunkSize, n - offset);
        float* channels[2] = { left + offset, right + offset };
        juce::AudioBuffer<float> buffer (channels, 2, chunk);
        midiBuffer.clear();

        if (! callPlugin (buffer))
        {
            fillNaN (left, right, n);
            return;
        }

        head.samples.fetch_add (chunk, std::memory_order_relaxed);
        offset += chunk;
    }
}

void HostedPluginEffect::runGeneral (float* left, float* right, const float* keyLeft, const float* keyRight, int n) noexcept
{
    const int channelCount = scratch.getNumChannels();
    auto* const* channels = scratch.getArrayOfWritePointers();

    for (int offset = 0; offset < n;)
    {
        const int chunk = juce::jmin (chunkSize, n - offset);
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

        if (! callPlugin (buffer))
        {
            fillNaN (left, right, n);
            return;
        }

        juce::FloatVectorOperations::copy (left + offset, channels[0], chunk);
        juce::FloatVectorOperations::copy (right + offset, channels[mono ? 0 : 1], chunk);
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
    if (details.programChanged || details.nonParameterStateChanged)
        bumpEditCount();
}

} // namespace ondrel
