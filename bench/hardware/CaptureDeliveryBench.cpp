// What a capture's main-loop thread spends on one 10 ms packet: a 480-frame stereo packet
// through the delivery path (the stream sum and the ring write of writeCapturedAudio) for
// one stream and for two summed, beside a bare TapRing::write of the same packet.
//
// Instructions per packet, the figure that repeats on shared machines:
//   bench/hardware/callgrind-delivery.sh [build folder]
// runs each benchmark for a fixed number of packets under callgrind and divides.

#include "hardware/AppCaptureManager.h"
#include "platform/capture/CaptureSum.h"

#include "support/BenchReport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace ondrel;

constexpr int packetFrames = 480;
constexpr int packets = 20000;   // fixed, so that callgrind totals divide by it

std::vector<float> stereoPacket()
{
    const auto tone = bench::minus12DbSine();
    std::vector<float> packet (2 * packetFrames);
    for (int i = 0; i < packetFrames; ++i)
        packet[(size_t) (2 * i)] = packet[(size_t) (2 * i + 1)] = tone[(size_t) i];
    return packet;
}

void BM_TapRingWrite (benchmark::State& state)
{
    auto ring = std::make_unique<TapRing>();
    const auto packet = stereoPacket();

    for (auto _ : state)
        benchmark::DoNotOptimize (ring->write (packet.data(), packetFrames, 2));

    bench::reportPerSample (state, packetFrames);
}
BENCHMARK (BM_TapRingWrite)->Iterations (packets);

void BM_CaptureDelivery (benchmark::State& state)
{
    auto ring = std::make_unique<TapRing>();
    auto sum = std::make_unique<appcap::CaptureSum> (&writeCapturedAudio, ring.get());
    const auto packet = stereoPacket();
    const int streams = (int) state.range (0);
    std::vector<int> lanes;
    for (int i = 0; i < streams; ++i)
        lanes.push_back (sum->addLane());

    for (auto _ : state)
        for (const int lane : lanes)
            sum->addFrames (lane, packet.data(), packetFrames);

    benchmark::DoNotOptimize (ring->writeCount.load());
    bench::reportPerSample (state, packetFrames);
}
BENCHMARK (BM_CaptureDelivery)->ArgName ("streams")->Arg (1)->Arg (2)->Iterations (packets);

} // namespace
