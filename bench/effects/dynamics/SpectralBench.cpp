// The spectral and pitch effects: one 128-frame stereo block at 48 kHz per iteration, as
// the engine runs an insert (flush-to-zero on), on a voice-like tone (eight harmonics of
// 220 Hz at -12 dBFS) with a little noise, after two seconds of warm-up so that every ring
// is full and the analysis has settled. Their work per analysis frame (the denoiser's frame
// every hop, the feedback killer's every 1024 samples, the pitch tracker's every hop, the
// chroma frame every 2064 samples) falls on some blocks only: the figure to compare is the
// mean over many blocks, that is over whole frames.
//
// Instructions per process call, the figure that repeats on shared machines: run
//   valgrind --tool=callgrind --toggle-collect='ondrel::FeedbackKiller::process*'
//       build/bench/effects/dynamics/effects_dynamics_bench --benchmark_filter='BM_Spectral/FeedbackKiller$'
// (one command line) and divide the collected instructions by the calls. Adding
// --dump-after='ondrel::FeedbackKiller::process*' writes one profile per call, whose
// largest total is the worst block.

#include "support/BenchReport.h"

#include "effects/dynamics/FeedbackKiller.h"
#include "effects/dynamics/PitchCorrector.h"
#include "effects/dynamics/VoiceChanger.h"
#include "effects/dynamics/VoiceDenoise.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    constexpr int blockSize = 128;
    constexpr double rate = ondrel::bench::benchRate;
    constexpr double twoPi = 2.0 * 3.141592653589793;

    using Settings = std::vector<std::pair<int, float>>;

    enum class Signal { voice, twelveTones };

    struct Case
    {
        const char* name;
        std::unique_ptr<ondrel::InsertEffect> (*make)();
        Settings settings;
        Signal signal = Signal::voice;
        bool withKey = false;
    };

    /** One second that loops seamlessly (220 Hz and the tones below divide 48000). */
    std::vector<float> makeSignal (Signal kind)
    {
        std::vector<float> s ((size_t) rate);
        std::uint32_t seed = 12345u;

        for (size_t i = 0; i < s.size(); ++i)
        {
            double v = 0.0;

            if (kind == Signal::voice)
            {
                for (int k = 1; k <= 8; ++k)
                    v += std::sin (twoPi * 220.0 * k * (double) i / rate) / k;

                v *= 0.25 / 2.7;
                seed = seed * 1664525u + 1013904223u;
                v += 0.003 * ((double) (seed >> 8) * (1.0 / 8388608.0) - 1.0);
            }
            else
            {
                // Twelve steady tones far apart: at High sensitivity each one gets a notch.
                for (int k = 0; k < 12; ++k)
                    v += 0.08 * std::sin (twoPi * (300.0 + 600.0 * k) * (double) i / rate);
            }

            s[i] = (float) v;
        }

        return s;
    }

    /** A C major triad for the key input. */
    std::vector<float> makeKey()
    {
        std::vector<float> s ((size_t) rate);

        for (size_t i = 0; i < s.size(); ++i)
            s[i] = (float) (0.1 * (std::sin (twoPi * 264.0 * (double) i / rate) + std::sin (twoPi * 330.0 * (double) i / rate)
                                   + std::sin (twoPi * 396.0 * (double) i / rate)));

        return s;
    }

    void runCase (benchmark::State& state, const Case& c)
    {
        const juce::ScopedNoDenormals noDenormals;
        auto fx = c.make();

        for (const auto& [param, value] : c.settings)
            fx->setParamClamped (param, value);

        fx->prepare (rate, 512);
        const auto signal = makeSignal (c.signal);
        const auto key = makeKey();
        std::vector<float> left (blockSize), right (blockSize);
        size_t at = 0;

        auto block = [&]
        {
            std::copy_n (signal.begin() + (long) at, blockSize, left.begin());
            std::copy_n (signal.begin() + (long) at, blockSize, right.begin());
            const float* k = c.withKey ? key.data() + at : nullptr;
            fx->processWithKey (left.data(), right.data(), k, k, blockSize);
            at = (at + blockSize) % (signal.size() - blockSize);
        };

        for (int b = 0; b < 750; ++b)
            block();

        for (auto _ : state)
        {
            block();
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
            benchmark::ClobberMemory();
        }

        ondrel::bench::reportPerSample (state, blockSize);
    }

    using VD = ondrel::VoiceDenoise::Param;
    using FK = ondrel::FeedbackKiller::Param;
    using VC = ondrel::VoiceChanger::Param;
    using PC = ondrel::PitchCorrector::Param;

    const std::vector<Case>& cases()
    {
        static const std::vector<Case> all = {
            { "VoiceDenoise", ondrel::makeVoiceDenoise, {} },
            { "VoiceDenoise_UltraLow", ondrel::makeVoiceDenoise, { { VD::latency, 2.0f } } },
            { "FeedbackKiller", ondrel::makeFeedbackKiller, {} },
            { "FeedbackKiller_TwelveNotches", ondrel::makeFeedbackKiller,
              { { FK::sensitivity, 2.0f }, { FK::maxNotches, 12.0f }, { FK::hold, 1.0f } }, Signal::twelveTones },
            { "VoiceChanger", ondrel::makeVoiceChanger, {} },
            { "VoiceChanger_RadioWhisper", ondrel::makeVoiceChanger,
              { { VC::character, 6.0f }, { VC::whisper, 40.0f }, { VC::pitch, -4.0f } } },
            { "PitchCorrector", ondrel::makePitchCorrector, {} },
            { "PitchCorrector_KeyInput", ondrel::makePitchCorrector, { { PC::keyMode, 1.0f } }, Signal::voice, true },
        };

        return all;
    }

    const bool registered = []
    {
        for (const auto& c : cases())
            benchmark::RegisterBenchmark ((std::string ("BM_Spectral/") + c.name).c_str(),
                                          [&c] (benchmark::State& state) { runCase (state, c); });

        return true;
    }();
}
