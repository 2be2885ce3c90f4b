// The shared output device's callback for one 512-frame block with 1, 2 and 32 taps, each
// ring primed at 48 kHz, beside a bare 512-frame readTapRing. Under callgrind only the
// measured calls are collected (bench/hardware/callgrind-callback.sh divides by the
// "measured calls" printed at exit).

#include "hardware/SharedDevice.h"
#include "hardware/SinkTap.h"

#include "support/CallgrindCount.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using namespace ondrel;

constexpr int blockFrames = 512;

/** One block of a -12 dBFS sine, interleaved, written into a ring before each call. */
struct ToneBlock
{
    ToneBlock()
    {
        const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
        for (int i = 0; i < blockFrames; ++i)
            frames[(size_t) (2 * i)] = frames[(size_t) (2 * i + 1)] = amplitude * (float) std::sin (0.1309 * i);
    }

    std::vector<float> frames = std::vector<float> (2 * blockFrames);
};

/** A tap with a ring already primed at 48 kHz. */
std::unique_ptr<SinkTap> primedTap (const ToneBlock& tone)
{
    auto tap = std::make_unique<SinkTap>();
    initSinkTap (*tap);
    for (int i = 0; i < 8; ++i)
        tap->ring->write (tone.frames.data(), blockFrames, 2);
    return tap;
}

void BM_ReadTapRing (benchmark::State& state)
{
    const ToneBlock tone;
    auto tap = primedTap (tone);
    std::vector<float> left (blockFrames), right (blockFrames);

    for (auto _ : state)
    {
        tap->ring->write (tone.frames.data(), blockFrames, 2);
        bench::toggleCallgrindCollection();
        readTapRing (*tap->ring, left.data(), right.data(), blockFrames, 48000.0);
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_ReadTapRing);

void BM_SharedDeviceCallback (benchmark::State& state)
{
    const ToneBlock tone;
    CableOut::SharedDevice device;
    device.prepare (48000.0, blockFrames);

    std::vector<std::unique_ptr<SinkTap>> taps;
    for (int i = 0; i < (int) state.range (0); ++i)
    {
        taps.push_back (primedTap (tone));
        device.addTap (*taps.back());
    }

    juce::AudioBuffer<float> out (2, blockFrames);

    for (auto _ : state)
    {
        for (auto& tap : taps)
            tap->ring->write (tone.frames.data(), blockFrames, 2);

        bench::toggleCallgrindCollection();
        device.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, blockFrames, {});
        bench::toggleCallgrindCollection();
        ++bench::measuredCalls.count;
        benchmark::DoNotOptimize (out.getWritePointer (0));
    }

    for (auto& tap : taps)
        device.removeTap (*tap);
}
BENCHMARK (BM_SharedDeviceCallback)->ArgName ("taps")->Arg (0)->Arg (1)->Arg (2)->Arg (32);

} // namespace
