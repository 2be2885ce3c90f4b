// A 128-frame stereo block at 48 kHz through "Test Gain" in a hosted effect, on the direct
// path (the strip's buffers handed over) and on the general path (the mono-only variant),
// and at a device block shorter than the prepared one (gathered, and with a twin beside),
// beside the bare plug-in call with the buffer the effect hands it, so that the effect's
// own part is the difference. A 1024-frame block back at 1024 after the device dipped to
// 64 for 4 s stands beside the same block of an effect that started at 1024. The direct path at 1024 frames shows that part does not
// grow with the block. The effect marks each call into the plug-in, as every hosted
// effect of the program does; "marked:0" runs it without a mark, for what marking costs.
// Under callgrind only the measured calls are collected (bench/plugins/callgrind-process.sh
// divides by the "measured calls" printed at exit).

#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginCallMarks.h"

#include "TestBundles.h"

#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace ondrel;

enum Path { direct = 0, general = 1 };

/** "Test Gain" at a gain of 0.5, prepared at 48 kHz for blocks of `frames`, its calls
    marked unless `marked` is false. */
std::unique_ptr<HostedPluginEffect> testGain (Path path, int frames, bool marked = true)
{
    std::unique_ptr<test::ScopedMonoTestGain> mono;
    if (path == general)
        mono = std::make_unique<test::ScopedMonoTestGain>();

    auto instance = test::loadTestPlugin (test::builtTestBundle ("Test Gain"), 48000.0, frames);
    if (instance == nullptr)
        return {};

    auto effect = std::make_unique<HostedPluginEffect> (std::move (instance), ondrel::EffectTypeId::firstPlugin, false);

    if (marked)
        effect->setCrashGuard (nullptr, "VST3-Test Gain", "Test Gain", PluginCallMarks::take ("VST3-Test Gain", "Test Gain"));

    effect->prepare (48000.0, frames);
    test::findParameter (effect->plugin(), "Gain")->setValueNotifyingHost (0.5f / 4.0f);
    return effect;
}

void BM_HostedProcess (benchmark::State& state)
{
    const auto path = (Path) state.range (0);
    const int frames = (int) state.range (1);
    auto effect = testGain (path, frames, state.range (2) != 0);
    if (effect == nullptr || effect->usesDirectPath() != (path == direct))
    {
        state.SkipWithError ("Test Gain did not load as asked");
        return;
    }

    std::vector<float> left ((size_t) frames, 0.25f), right ((size_t) frames, -0.25f);

    for (auto _ : state)
    {
        bench::toggleCallgrindCollection();
        effect->process (left.data(), right.data(), frames);
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_HostedProcess)
    ->ArgNames ({ "path", "frames", "marked" })
    ->Args ({ direct, 128, 1 })
    ->Args ({ general, 128, 1 })
    ->Args ({ direct, 1024, 1 })
    ->Args ({ direct, 128, 0 })
    ->Args ({ general, 128, 0 });

/** What a shorter device block costs at 128 frames: the plug-in prepared for 128
    (frames:128, as after a twin took over), prepared for 256 and gathered (the delay
    ring), and gathered with a twin for 128 settling beside it (both instances run, and
    the levels are compared). The twin is kept settling: its gain differs. */
enum Stage { prepared = 0, gathered = 1, besideTwin = 2 };

void BM_HostedShorterBlock (benchmark::State& state)
{
    const auto stage = (Stage) state.range (0);
    auto effect = testGain (direct, stage == prepared ? 128 : 256);
    if (effect == nullptr)
    {
        state.SkipWithError ("Test Gain did not load");
        return;
    }

    juce::AudioPluginInstance* twin = nullptr;
    effect->setInstanceMaker ([&twin]
    {
        auto made = test::loadTestPlugin (test::builtTestBundle ("Test Gain"), 48000.0, 128);
        twin = made.get();
        return made;
    });

    std::vector<float> left (128, 0.25f), right (128, -0.25f);
    for (int b = 0; b < 4; ++b)
        effect->process (left.data(), right.data(), 128);

    if (stage == besideTwin)
    {
        effect->updateOffAudioThread();
        if (! effect->hasTwin() || twin == nullptr)
        {
            state.SkipWithError ("no twin was made");
            return;
        }
        test::findParameter (*twin, "Gain")->setValueNotifyingHost (0.25f / 4.0f);
        state.counters["twin buffer bytes"] = (double) effect->twinBufferBytes();
    }

    for (auto _ : state)
    {
        // A signal all along, so that the two levels stay apart.
        std::fill (left.begin(), left.end(), 0.25f);
        std::fill (right.begin(), right.end(), -0.25f);
        bench::toggleCallgrindCollection();
        effect->process (left.data(), right.data(), 128);
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }

    if (stage == besideTwin && ! effect->hasTwin())
        state.SkipWithError ("the twin took over while measured");
}
// At most 1000 blocks: the twin that never agrees takes over after 4 s (1500 blocks).
BENCHMARK (BM_HostedShorterBlock)->ArgNames ({ "stage" })->Arg (prepared)->Arg (gathered)->Arg (besideTwin)->Iterations (1000);

/** A 1 kHz sine of 0.25 into both buffers, from sample `start` on. */
void fillTone (std::vector<float>& left, std::vector<float>& right, std::int64_t start)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto v = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (start + (std::int64_t) i) / 48000.0);
        left[i] = v;
        right[i] = -v;
    }
}

/** Runs the effect on the device's blocks of `frames` for `seconds` of audio, as the engine
    and the strip's tick do: the new block told first, the tick (the message thread's
    steps) every 33 ms of audio, no faster than the wall clock. Returns at the end, or
    early once `done` says so. */
template <typename Done>
void runDevice (HostedPluginEffect& effect, int frames, double seconds, std::int64_t& samples, Done&& done)
{
    effect.prepareForDevice (48000.0, frames, frames);
    effect.updateOffAudioThread();
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    const auto blocks = (int) (seconds * 48000.0 / frames);
    const auto tickEvery = std::max (1, (int) (0.033 * 48000.0 / frames));
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int b = 0; b < blocks; ++b)
    {
        fillTone (left, right, samples);
        effect.process (left.data(), right.data(), frames);
        samples += frames;

        if (b % tickEvery == 0)
        {
            effect.updateOffAudioThread();

            if (done())
                return;

            // The time left until the next tick goes to the message loop, as in the
            // program: a twin is made once a turn of it.
            const auto ahead = (double) b * frames / 48.0 - (juce::Time::getMillisecondCounterHiRes() - started);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, (int) ahead));
        }
    }
}

/** A 1024-frame block through "Test Gain" started at 1024 (start:0), and back at 1024 after
    4 s of a device block of 64 (start:1: the plug-in gathered, a twin for 64 taken over,
    then up to 10 s at 1024 again for it to return to whole blocks). Its calls are what the
    program makes; "prepared block" says what the plug-in runs at when measured. */
void BM_HostedBackAtLongerBlock (benchmark::State& state)
{
    const bool afterDip = state.range (0) != 0;
    auto effect = testGain (direct, 1024);
    if (effect == nullptr)
    {
        state.SkipWithError ("Test Gain did not load");
        return;
    }

    effect->setInstanceMaker ([]
    {
        return test::loadTestPlugin (test::builtTestBundle ("Test Gain"), 48000.0, 512);
    });

    std::int64_t samples = 0;
    runDevice (*effect, 1024, 0.5, samples, [] { return false; });

    if (afterDip)
    {
        runDevice (*effect, 64, 4.0, samples, [] { return false; });
        runDevice (*effect, 1024, 10.0, samples, [&]
        {
            return effect->blockSize() == 1024 && ! effect->isGathering() && ! effect->hasTwin();
        });
    }

    state.counters["prepared block"] = (double) effect->blockSize();
    std::vector<float> left (1024), right (1024);

    for (auto _ : state)
    {
        fillTone (left, right, samples);
        samples += 1024;
        bench::toggleCallgrindCollection();
        effect->process (left.data(), right.data(), 1024);
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_HostedBackAtLongerBlock)->ArgNames ({ "start" })->Arg (0)->Arg (1)->Iterations (200)->Unit (benchmark::kMicrosecond);

/** The plug-in alone, called as the effect calls it: on the strip's two buffers (direct),
    or on a scratch buffer of two channels (general). */
void BM_BarePlugin (benchmark::State& state)
{
    const auto path = (Path) state.range (0);
    const int frames = (int) state.range (1);
    auto effect = testGain (path, frames);
    if (effect == nullptr)
    {
        state.SkipWithError ("Test Gain did not load");
        return;
    }

    std::vector<float> left ((size_t) frames, 0.25f), right ((size_t) frames, -0.25f);
    float* channels[2] = { left.data(), right.data() };
    juce::AudioBuffer<float> buffer (channels, 2, frames);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    auto& plugin = effect->plugin();

    for (auto _ : state)
    {
        bench::toggleCallgrindCollection();
        plugin.processBlock (buffer, midi);
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_BarePlugin)->ArgNames ({ "path", "frames" })->Args ({ direct, 128 })->Args ({ general, 128 })->Args ({ direct, 1024 });

} // namespace
