#pragma once

#include "FakeAudioDevice.h"
#include "ManualClock.h"

#include "effects/framework/InsertEffect.h"
#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace ondrel::test
{

/** Routing ids the engine tests use: destination Master 1, no output, and source
    hardware input 1 (mono). */
constexpr int masterOut = 1;
constexpr int noOutput = 26;
constexpr int hwIn1 = 1;

//==============================================================================
/** A small effect for engine tests: multiplies by a gain, or runs a custom function. */
class TestEffect : public InsertEffect
{
public:
    using Process = std::function<void (float*, float*, const float*, const float*, int)>;

    explicit TestEffect (float g = 1.0f, int type = 90) : gain (g), type (type) { initParamValues(); }

    int typeId() const override { return type; }
    juce::String name() const override { return "Test"; }
    int numParams() const override { return keyParam >= 0 ? keyParam + 1 : 0; }
    const ParamDef* paramDef (int) const override
    {
        static const ParamDef key { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" };
        return &key;
    }
    void prepare (double rate, int block) override
    {
        sampleRate = rate;
        preparedBlock = block;
        ++prepareCount;

        if (onPrepare)
            onPrepare();
    }
    void prepareForDevice (double rate, int block, int device) override
    {
        deviceBlock = device;
        InsertEffect::prepareForDevice (rate, block, device);
    }
    void resetAfterFault() noexcept override
    {
        ++faultResetCount;
        InsertEffect::resetAfterFault();
    }
    void reset() noexcept override { ++resetCount; }
    void process (float* l, float* r, int n) noexcept override { processWithKey (l, r, nullptr, nullptr, n); }
    void processWithKey (float* l, float* r, const float* kl, const float* kr, int n) noexcept override
    {
        lastKeyL = kl;
        lastKeyR = kr;
        ++processCount;
        longestBlock = std::max (longestBlock, n);

        if (custom)
        {
            custom (l, r, kl, kr, n);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            l[i] *= gain;
            r[i] *= gain;
        }
    }
    int keyParamIndex() const override { return keyParam; }
    bool splitsLongerBlocks() const noexcept override { return splits; }

    float gain;
    int type;
    int keyParam = -1;
    Process custom;
    std::function<void()> onPrepare;   ///< called at the end of every prepare
    bool splits = false;               ///< splitsLongerBlocks, as a hosted plug-in
    int prepareCount = 0, resetCount = 0, processCount = 0, preparedBlock = 0, deviceBlock = 0, faultResetCount = 0;
    int longestBlock = 0;
    const float* lastKeyL = nullptr;
    const float* lastKeyR = nullptr;
};

//==============================================================================
/** An engine on a manual clock with a fake device of the given shape. */
struct EngineRig
{
    explicit EngineRig (FakeAudioIODevice::Setup s = { 2, 2, 48000.0, 128 })
        : setup (s), engine (std::make_unique<AudioEngine> (clock)), device (s)
    {
        beatClock::resetToDefaults();
        clock.advanceMillis (1000.0);              // a performance counter is never 0
        engine->retroRecorder.enabled = false;   // no minutes-long ring in unit tests
    }

    ~EngineRig()
    {
        device.stop();
        beatClock::resetToDefaults();
    }

    /** Opens every channel of the device and starts the engine on it. */
    void start (int blockSize = -1, double rate = -1.0)
    {
        juce::BigInteger ins, outs;
        ins.setRange (0, setup.inputs, true);
        outs.setRange (0, setup.outputs, true);
        device.open (ins, outs, rate > 0 ? rate : setup.sampleRate, blockSize > 0 ? blockSize : setup.blockSize);
        device.start (engine.get());
    }

    /** Every input channel carries this constant. */
    void constantInput (float v)
    {
        device.setInputGenerator ([v] (int, float* d, int n, std::int64_t)
                                  { juce::FloatVectorOperations::fill (d, v, n); });
    }

    /** Registers an active channel of the given type, index, input and output. */
    EngineChannel& addChannel (int type, int index, int input, int output)
    {
        channels.push_back (std::make_unique<EngineChannel>());
        auto& c = *channels.back();
        c.type = type;
        c.index = index;
        c.inputId = input;
        c.outputId = output;
        c.active = true;
        engine->addChannel (c);
        return c;
    }

    const float* out (int channel) const { return device.lastOutput().getReadPointer (channel); }

    /** Loads a take of `frames` frames at the device's rate, frame i holding left (i) and
        right (i), and plays it: from the 257th sample on the player renders it unfaded. */
    void playTake (const std::function<float (int)>& left, const std::function<float (int)>& right, int frames = 480000)
    {
        auto take = std::make_shared<RetroRecorder::Take>();
        take->sampleRate = setup.sampleRate;
        take->buffer.setSize (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            take->buffer.setSample (0, i, left (i));
            take->buffer.setSample (1, i, right (i));
        }
        engine->retroPlayer.load (std::move (take));
        engine->retroPlayer.play();
    }

    FakeAudioIODevice::Setup setup;
    ManualClock clock;
    std::unique_ptr<AudioEngine> engine;
    FakeAudioIODevice device;
    std::vector<std::unique_ptr<EngineChannel>> channels;
};

} // namespace ondrel::test
