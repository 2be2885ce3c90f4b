// The optimised dynamics effects against their first, sample-by-sample forms (the
// references of ReferenceDynamics.cpp): on the test signals of the registry-wide test and
// on a minute of speech-like signal with bursts, at several settings, every output sample
// (but for differences under -120 dBFS, float rounding) and every block's meter value
// within a hundredth of a decibel.

#include "DynamicsTestSupport.h"
#include "ReferenceDynamics.h"

#include "effects/framework/EffectRegistry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::test
{
namespace
{

// 10^(0.01 / 20) - 1: a hundredth of a decibel as a share of the level.
const double hundredthOfDb = std::pow (10.0, 0.01 / 20.0) - 1.0;

// Below this (-120 dBFS, eight steps of a float at full scale) a difference is the
// rounding of a sum of terms near or above full scale that comes out small, as a sum of
// bands or a blend of dry and wet signals does around a zero crossing.
constexpr double roundingFloor = 8.0 * 1.1920929e-7;

using Settings = std::vector<std::pair<const char*, float>>;

// The table fills this by position, so a row that changes just the rate still has to spell out
// `keyed` before it. Names must stay unique once spaces and punctuation are dropped, because
// rowName() makes the test names from them.
struct ReferenceRow
{
    int typeId;
    const char* name;
    Settings settings;
    bool keyed = false;             ///< a key signal of its own instead of the input
    double rate = 48000.0;
    std::uint32_t seededValues = 0;   ///< else every parameter at a value seeded so first
};

std::ostream& operator<< (std::ostream& os, const ReferenceRow& r)
{
    return os << r.name << " at " << r.rate << " Hz";
}

/** How far the effect's run is from the reference's. */
struct Distance
{
    double worstDb = 0.0;        ///< the largest sample difference, in dB of the reference sample
    std::string where;
    double worstMeterDb = 0.0;   ///< the largest difference of a block's meter value
};

/** Runs the effect and its reference through the same seeded random blocks (flush-to-zero
    on, as in the engine) and measures the distance of the two outputs. */
Distance distanceFromReference (const ReferenceRow& row, const Stereo& in, const Stereo* key, std::uint32_t seed)
{
    // Creation goes through the registry, which the DynamicsTest constructor fills, so this has to
    // run inside a test on that fixture.
    auto fx = createEffect (row.typeId);
    auto reference = makeReferenceDynamics (row.typeId);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and won't compile in a
    // function that returns a Distance.
    EXPECT_NE (fx, nullptr);
    EXPECT_NE (reference, nullptr);

    Distance distance;

    // A missing object has failed the test already. The zero distance returned here passes the
    // caller's limits and adds no second, misleading failure.
    if (fx == nullptr || reference == nullptr)
        return distance;

    if (row.seededValues != 0)
        setSeededValues (*fx, row.seededValues);

    for (const auto& [name, value] : row.settings)
    {
        // The juce::String below makes the comparison one of texts; two const char* would compare
        // addresses. The index stays at -1 if no parameter bears the name, which the check after
        // the loop reports.
        int index = -1;

        for (int i = 0; i < fx->numParams(); ++i)
            if (juce::String (fx->paramDef (i)->name) == name)
                index = i;

        EXPECT_GE (index, 0) << name;
        fx->setParamClamped (index, value);
    }

    constexpr int maxBlock = 512;
    // The parameters are set before this, so both sides start at the row's values and rate. No
    // block below exceeds maxBlock, the size promised here.
    fx->prepare (row.rate, maxBlock);
    reference->prepare (row.rate);

    Stereo out = in, expected = in;
    const juce::ScopedNoDenormals noDenormals;
    std::uint32_t sizes = seed;

    for (int at = 0; at < in.frames();)
    {
        // A linear congruential step; unsigned overflow wraps, so a seed gives the same sizes on
        // every platform. The low bits of such a generator repeat quickly, so the size is taken
        // from bit 8 upwards. Seed 1 gives 1015568748, shifted 3967065, modulo 512 is 89: a first
        // block of 90 frames.
        sizes = sizes * 1664525u + 1013904223u;
        // The +1 keeps the size in 1 to 512, so `at` moves on each time and the loop ends; the
        // minimum cuts the last block to what is left.
        const int n = std::min (1 + (int) ((sizes >> 8) % maxBlock), in.frames() - at);
        // The key moves on with the audio, so it must be at least as long as the input. Without a
        // key both pointers stay null for the whole run.
        const float* kl = key != nullptr ? key->left.data() + at : nullptr;
        const float* kr = key != nullptr ? key->right.data() + at : nullptr;

        fx->processWithKey (out.left.data() + at, out.right.data() + at, kl, kr, n);
        // The reference is handed the effect along with the same frames and returns its own meter
        // value for them. The meters are compared here, block by block, before the next block can
        // replace the effect's value.
        const float meter = reference->process (*fx, expected.left.data() + at, expected.right.data() + at, kl, kr, n);
        distance.worstMeterDb = std::max (distance.worstMeterDb,
                                          (double) std::abs (fx->meterValues[0].load() - meter));
        at += n;
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& got = channel == 0 ? out.left : out.right;
        const auto& want = channel == 0 ? expected.left : expected.right;

        for (size_t i = 0; i < got.size(); ++i)
        {
            const double error = std::abs ((double) got[i] - (double) want[i]);
            const double level = std::abs ((double) want[i]);

            // Without this a zero crossing would decide the result: an error of 5e-7 on a
            // reference sample of 1e-7 is a ratio of 6, or 15.6 dB.
            if (error <= roundingFloor)
                continue;

            // The error counts as if it were added to the level, so too quiet and too loud weigh
            // the same. At a reference of 0.5 an error of 0.0005 is 0.0087 dB and passes, while
            // 0.001 is 0.0174 dB and fails. A reference of exactly zero has no ratio; 1000 dB
            // makes it a certain failure.
            const double db = level > 0.0 ? 20.0 * std::log10 (1.0 + error / level) : 1000.0;

            if (db > distance.worstDb)
            {
                distance.worstDb = db;
                distance.where = (channel == 0 ? "left " : "right ") + std::to_string (i) + ": " + std::to_string (got[i])
                                 + " instead of " + std::to_string (want[i]);
            }
        }
    }

    return distance;
}

void expectWithinAHundredthOfADecibel (const ReferenceRow& row, const Stereo& in, const Stereo* key,
                                       std::uint32_t seed, const char* signal)
{
    const auto d = distanceFromReference (row, in, key, seed);
    EXPECT_LE (d.worstDb, 0.01) << signal << ", worst at " << d.where;
    EXPECT_LE (d.worstMeterDb, 0.01) << signal << ": the meter";
}

/** A minute of speech-like signal at 48 kHz, made once. */
const Stereo& aMinuteOfSpeech()
{
    // The static is built on the first call and shared by the rows that run in this process: at
    // 2,880,000 frames a channel it would be slow to make for each.
    static const Stereo speech = speechWithBursts (60.0, 48000.0, 2024u);
    return speech;
}

// Two suites on the same row type, so that they can be given different rows: one makes its signals
// at the row's own rate, the other is tied to the 48 kHz speech.
class DynamicsAgainstReference : public DynamicsTestWithParam<ReferenceRow> {};
class DynamicsAgainstReferenceOnSpeech : public DynamicsTestWithParam<ReferenceRow> {};

TEST_P (DynamicsAgainstReference, TestSignalsStayWithinAHundredthOfADecibel)
{
    const auto& row = GetParam();
    const int frames = (int) row.rate;
    // The key's seed differs from those of the noise inputs (5 and 6), so an effect that listened
    // to its input instead of the key would part from the reference.
    const auto key = signals::noiseWithTone (frames, row.rate, 99u);
    const Stereo* k = row.keyed ? &key : nullptr;

    expectWithinAHundredthOfADecibel (row, signals::dc (frames, 0.0f), k, 1u, "silence");
    expectWithinAHundredthOfADecibel (row, signals::noiseWithTone (frames, row.rate, 5u), k, 2u, "programme");
    expectWithinAHundredthOfADecibel (row, signals::noise (frames, 1.0f, 6u), k, 3u, "full-scale noise");
    expectWithinAHundredthOfADecibel (row, signals::dc (frames, 1.0f), k, 4u, "full-scale DC");
    expectWithinAHundredthOfADecibel (row, signals::clicks (frames, 4801, 1.0f, 100), k, 5u, "clicks");

    for (const float db : { -50.0f, -24.0f, -12.0f, -1.0f })
        expectWithinAHundredthOfADecibel (row, signals::sine (frames, 997.0, row.rate, std::pow (10.0f, db / 20.0f)), k, 6u,
                                          ("sine at " + std::to_string (db) + " dBFS").c_str());
}

TEST_P (DynamicsAgainstReferenceOnSpeech, AMinuteWithBurstsStaysWithinAHundredthOfADecibel)
{
    const auto& row = GetParam();
    const auto& speech = aMinuteOfSpeech();
    Stereo key;

    // Reversed in time and with its sides swapped, the speech serves as its own key: the same
    // length, but loud at other moments than the input, and no second minute to generate.
    if (row.keyed)
        key = Stereo (std::vector<float> (speech.right.rbegin(), speech.right.rend()),
                      std::vector<float> (speech.left.rbegin(), speech.left.rend()));

    expectWithinAHundredthOfADecibel (row, speech, row.keyed ? &key : nullptr, 7u, "speech");
}

// Empty settings leave the effect at its defaults, or at its seeded values where a seed is given.
// Rows at other rates than 48 kHz run in the first suite alone.
const ReferenceRow referenceRows[] = {
    { EffectTypeId::compressor, "Compressor defaults", {} },
    { EffectTypeId::compressor, "Compressor defaults 44k", {}, false, 44100.0 },
    { EffectTypeId::compressor, "Compressor defaults 96k", {}, false, 96000.0 },
    { EffectTypeId::compressor, "Compressor hard", { { "Threshold", -40.0f }, { "Ratio", 20.0f }, { "Knee", 0.0f }, { "Attack", 0.1f },
                              { "Release", 5.0f }, { "Makeup", 24.0f }, { "Mix", 60.0f } } },
    { EffectTypeId::compressor, "Compressor gentle", { { "Threshold", -24.0f }, { "Ratio", 2.5f }, { "Knee", 24.0f }, { "Attack", 50.0f },
                                { "Release", 2000.0f }, { "Makeup", 6.0f } } },
    { EffectTypeId::compressor, "Compressor keyed", { { "Key HP", 400.0f }, { "Threshold", -30.0f } }, true },
    { EffectTypeId::compressor, "Compressor listening", { { "Key HP", 150.0f }, { "Key Listen", 1.0f } }, true },
    { EffectTypeId::compressor, "Compressor ratio 1", { { "Ratio", 1.0f }, { "Makeup", 6.0f }, { "Mix", 80.0f } } },
    { EffectTypeId::compressor, "Compressor seeded 1", {}, false, 48000.0, 41u },
    { EffectTypeId::compressor, "Compressor seeded 2", {}, true, 48000.0, 42u },
    { EffectTypeId::compressor, "Compressor seeded 3", {}, false, 44100.0, 43u },
    { EffectTypeId::limiter, "Limiter defaults", {} },
    { EffectTypeId::limiter, "Limiter defaults 44k", {}, false, 44100.0 },
    { EffectTypeId::limiter, "Limiter defaults 96k", {}, false, 96000.0 },
    { EffectTypeId::limiter, "Limiter driven", { { "Gain", 18.0f }, { "Release", 10.0f } } },
    { EffectTypeId::limiter, "Limiter long", { { "Gain", 9.0f }, { "Ceiling", -6.0f }, { "Release", 1000.0f }, { "Lookahead", 5.0f } } },
    { EffectTypeId::limiter, "Limiter no look-ahead", { { "Gain", 12.0f }, { "Lookahead", 0.0f } } },
    { EffectTypeId::limiter, "Limiter seeded 1", {}, false, 48000.0, 91u },
    { EffectTypeId::limiter, "Limiter seeded 2", {}, false, 96000.0, 92u },
    { EffectTypeId::multibandCompressor, "Multiband defaults", {} },
    { EffectTypeId::multibandCompressor, "Multiband defaults 44k", {}, false, 44100.0 },
    { EffectTypeId::multibandCompressor, "Multiband defaults 96k", {}, false, 96000.0 },
    { EffectTypeId::multibandCompressor, "Multiband heavy", { { "Low Thresh", -48.0f }, { "Low Ratio", 10.0f },
      { "Mid Thresh", -40.0f }, { "Mid Ratio", 8.0f }, { "Mid Attack", 0.3f }, { "High Thresh", -45.0f },
      { "High Ratio", 10.0f }, { "High Attack", 0.1f }, { "High Release", 10.0f }, { "Output", 6.0f } } },
    { EffectTypeId::multibandCompressor, "Multiband soloed", { { "LowMid Solo", 1.0f }, { "High Solo", 1.0f },
      { "LowMid Gain", 6.0f }, { "Mix", 70.0f } } },
    { EffectTypeId::multibandCompressor, "Multiband seeded 1", {}, false, 48000.0, 61u },
    { EffectTypeId::multibandCompressor, "Multiband seeded 2", {}, false, 96000.0, 62u },
    { EffectTypeId::expander, "Expander defaults", {} },
    { EffectTypeId::expander, "Expander defaults 44k", {}, false, 44100.0 },
    { EffectTypeId::expander, "Expander expanding", { { "Threshold", -20.0f }, { "Ratio", 4.0f }, { "Range", 60.0f },
      { "Knee", 0.0f }, { "Hold", 5.0f }, { "Release", 20.0f } } },
    { EffectTypeId::expander, "Expander peak soft", { { "Threshold", -30.0f }, { "Detector", 0.0f }, { "Knee", 12.0f },
      { "Link", 40.0f }, { "Mix", 70.0f } } },
    { EffectTypeId::expander, "Expander keyed", { { "Key HP", 300.0f }, { "Key LP", 5000.0f }, { "Threshold", -25.0f } }, true },
    { EffectTypeId::expander, "Expander seeded 1", {}, false, 48000.0, 71u },
    { EffectTypeId::expander, "Expander seeded 2", {}, true, 96000.0, 72u },
    { EffectTypeId::deEsser, "De-esser defaults", {} },
    { EffectTypeId::deEsser, "De-esser defaults 96k", {}, false, 96000.0 },
    { EffectTypeId::deEsser, "De-esser wide", { { "Mode", 1.0f }, { "Threshold", -45.0f }, { "Range", 24.0f } } },
    { EffectTypeId::deEsser, "De-esser keyed", { { "Threshold", -40.0f }, { "Attack", 0.1f } }, true },
    { EffectTypeId::deEsser, "De-esser seeded 1", {}, false, 48000.0, 81u },
    { EffectTypeId::deEsser, "De-esser seeded 2", {}, true, 44100.0, 82u },
    { EffectTypeId::masterBusY, "Bus compressor defaults", {} },
    { EffectTypeId::masterBusY, "Bus compressor defaults 44k", {}, false, 44100.0 },
    { EffectTypeId::masterBusY, "Bus compressor auto analog", { { "Threshold", -15.0f }, { "Ratio", 2.0f },
      { "Release", 4.0f }, { "Analog", 1.0f }, { "Make-Up", 6.0f } } },
    { EffectTypeId::masterBusY, "Bus compressor filtered", { { "Threshold", -10.0f }, { "Attack", 0.0f },
      { "SC Filter", 150.0f }, { "Mix", 60.0f }, { "Trim", -3.0f } } },
    { EffectTypeId::masterBusY, "Bus compressor seeded 1", {}, false, 48000.0, 51u },
    { EffectTypeId::masterBusY, "Bus compressor seeded 2", {}, false, 96000.0, 52u },
};

// GoogleTest takes only letters, digits and underscores in a test name and refuses duplicates.
// "De-esser defaults 96k" becomes "Deesserdefaults96k".
std::string rowName (const ::testing::TestParamInfo<ReferenceRow>& info)
{
    std::string name;

    // std::isalnum is undefined for negative values other than EOF, which a plain char can hold;
    // hence the cast.
    for (const char* c = info.param.name; *c != 0; ++c)
        if (std::isalnum ((unsigned char) *c))
            name += *c;

    return name;
}

/** The rows at the rate the speech is made at. */
std::vector<ReferenceRow> rowsAt48k()
{
    std::vector<ReferenceRow> rows;

    for (const auto& row : referenceRows)
        if (row.rate == 48000.0)
            rows.push_back (row);

    return rows;
}

INSTANTIATE_TEST_SUITE_P (Rows, DynamicsAgainstReference, ::testing::ValuesIn (referenceRows), rowName);
// ValuesIn copies the rows, so the temporary vector may go; the copied names still point to string
// literals, which last.
INSTANTIATE_TEST_SUITE_P (Rows, DynamicsAgainstReferenceOnSpeech, ::testing::ValuesIn (rowsAt48k()), rowName);

} // namespace
} // namespace ondrel::test
