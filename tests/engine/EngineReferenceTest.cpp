// The block road against recorded results: three mixer set-ups run a fixed script of
// strip changes, and every output sample and meter of every block must stay within 1e-6
// of the results recorded in tests/engine/golden. The set-ups cover what the road
// arranges for speed: gain and fader ramps, pan glides, sends (pre, post, ramped,
// delayed, into the same bus twice), routing into buses, Groups, Masters and device
// outputs, the filters switching and following keys, odd block sizes and buffers whose
// channels do not start on a vector boundary, inserts changing, delays, mute and solo.
//
// ONDREL_WRITE_ENGINE_GOLDEN=<folder> writes the results as they are now into that
// folder instead of comparing, for review before they replace the recorded ones.

#include "EngineTestRig.h"

#include "engine/EngineDsp.h"
#include "engine/RoutingIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ondrel::test
{
namespace
{

struct GoldenText
{
    const char* name;
    const char* text;
};

const GoldenText goldenTexts[] = {
#include "EngineGolden.inc"
    { nullptr, nullptr }
};

const char* goldenTextOf (const std::string& name)
{
    for (const auto& g : goldenTexts)
        if (g.name != nullptr && name == g.name)
            return g.text;

    return nullptr;
}

std::vector<float> parseGolden (const char* text)
{
    std::vector<float> values;

    for (const char* p = text; *p != 0;)
    {
        if (*p == '#')
        {
            while (*p != 0 && *p != '\n')
                ++p;

            continue;
        }

        char* end = nullptr;
        const float v = std::strtof (p, &end);

        if (end == p)
        {
            ++p;
            continue;
        }

        values.push_back (v);
        p = end;
    }

    return values;
}

//==============================================================================
/** What one set-up produced: values in a fixed order and a label for each. */
struct Observations
{
    std::vector<float> values;
    std::vector<std::string> labels;

    void add (float v, std::string label)
    {
        values.push_back (v);
        labels.push_back (std::move (label));
    }
};

/** Input c at frame t: two sines and a little deterministic noise, different per channel. */
float testSignal (int c, std::int64_t t)
{
    const double x = (double) t;
    auto hash = (std::uint32_t) (t * 2654435761u) ^ (std::uint32_t) (c * 40503u + 17u);
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    hash ^= hash >> 15;
    const double noise = ((double) (hash & 0xffff) / 65535.0 - 0.5) * 0.1;
    return (float) (0.35 * std::sin (x * 0.013 * (c + 1)) + 0.2 * std::sin (x * 0.21 + c) + noise);
}

/** A rig with the effects its set-up made. */
struct Session
{
    explicit Session (FakeAudioIODevice::Setup s) : rig (s) {}

    TestEffect& effect (float gain, TestEffect::Process process = {})
    {
        effects.push_back (std::make_unique<TestEffect> (gain));
        effects.back()->custom = std::move (process);
        effects.back()->prepare (rig.setup.sampleRate, 512);
        return *effects.back();
    }

    std::vector<std::unique_ptr<TestEffect>> effects;
    EngineRig rig;
};

struct SetUp
{
    const char* name;
    FakeAudioIODevice::Setup device;
    int blocks;
    std::function<int (int block)> blockSize;                 // frames of each block
    std::function<void (Session&)> build;                     // channels and effects
    std::function<void (Session&, int block)> change;         // the strips' push before a block
};

Observations run (const SetUp& s)
{
    Session session (s.device);
    auto& rig = session.rig;
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t first)
    {
        for (int i = 0; i < n; ++i)
            d[i] = testSignal (c, first + i);
    });

    s.build (session);
    rig.start();

    Observations o;

    for (int b = 0; b < s.blocks; ++b)
    {
        s.change (session, b);
        const int n = s.blockSize (b);
        rig.device.runBlockOfSize (n);
        const auto tag = "block " + std::to_string (b) + " ";

        for (int c = 0; c < s.device.outputs; ++c)
            for (int i = 0; i < n; ++i)
                o.add (rig.out (c)[i], tag + "output " + std::to_string (c) + " sample " + std::to_string (i));

        for (size_t k = 0; k < rig.channels.size(); ++k)
        {
            auto& ch = *rig.channels[k];
            const auto who = tag + "channel " + std::to_string (k) + " ";
            o.add (ch.inPeakL.exchange (0.0f), who + "inPeakL");
            o.add (ch.inPeakR.exchange (0.0f), who + "inPeakR");
            o.add (ch.postPeakL.exchange (0.0f), who + "postPeakL");
            o.add (ch.postPeakR.exchange (0.0f), who + "postPeakR");
            o.add (ch.outPeakL.exchange (0.0f), who + "outPeakL");
            o.add (ch.outPeakR.exchange (0.0f), who + "outPeakR");
            o.add (ch.hpfFollower.cutoff.load() / 20000.0f, who + "hpf follower cutoff / 20 kHz");
            o.add (ch.lpfFollower.envelope.load(), who + "lpf follower envelope");
            o.add (ch.tapL[(size_t) (n - 1)], who + "last tapL");
            o.add (ch.tapR[(size_t) (n / 2)], who + "middle tapR");
        }
    }

    for (auto& ch : rig.channels)
        for (auto& slot : ch->inserts)
            slot = nullptr;

    return o;
}

//==============================================================================
// A live mix: stereo and mono channels with gains, faders, pans, four sends each,
// Aux returns from the buses, a Group, two Masters and direct device outputs.
void buildMix (Session& session)
{
    auto& rig = session.rig;
    auto& a1 = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputPair (1), destinationIdForMaster (1));
    a1.inputGain = 0.8f;
    a1.fader = 0.7f;
    a1.panDry[3] = 0.9f;
    const float sendGain[] = { 0.3f, 0.5f, 0.2f, 0.25f };

    for (int k = 0; k < 4; ++k)
    {
        a1.sendIds[(size_t) k] = sendIdForBus (k + 1);
        a1.sendGains[(size_t) k] = sendGain[k];
    }

    a1.sendPre[1] = true;

    // Mono input, panned with the law (right takes a share of the left), into Group 1.
    auto& a2 = rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (3), destinationIdForGroup (1));
    a2.panDry[0] = 0.8f; a2.panDry[1] = 0.0f; a2.panDry[2] = 0.6f; a2.panDry[3] = 0.0f;
    a2.fader = 1.1f;
    a2.sendIds[0] = sendIdForOutputPair (2);
    a2.sendGains[0] = 0.4f;
    a2.safe = true;

    // A stereo pan with cross terms, onto a mono device output and two extra outputs.
    auto& a3 = rig.addChannel (EngineChannel::audio, 3, sourceIdForInputPair (2), destinationIdForOutputChannel (5));
    a3.panDry[0] = 0.9f; a3.panDry[1] = 0.2f; a3.panDry[2] = 0.1f; a3.panDry[3] = 0.8f;
    a3.inputGain = 1.2f;
    a3.extraOutputs[0] = destinationIdForBus (12);
    a3.extraOutputs[1] = destinationIdForMaster (2);
    a3.sendIds[0] = sendIdForBus (1);
    a3.sendGains[0] = 0.5f;

    // Unity gain and no filter: the input is copied. Two sends into the same bus.
    auto& a4 = rig.addChannel (EngineChannel::audio, 4, sourceIdForInputPair (3), destinationIdForMaster (1));
    a4.sendIds[0] = sendIdForBus (2);
    a4.sendGains[0] = 0.3f;
    a4.sendIds[1] = sendIdForBus (2);
    a4.sendGains[1] = 0.2f;
    a4.sendIds[2] = sendIdForOutputPair (2);
    a4.sendGains[2] = 0.5f;
    a4.sendPre[2] = true;

    auto& x1 = rig.addChannel (EngineChannel::aux, 1, sourceIdForBus (1), destinationIdForMaster (1));
    x1.fader = 0.8f;
    auto& x2 = rig.addChannel (EngineChannel::aux, 2, sourceIdForBus (2), destinationIdForOutputPair (3));
    x2.extraOutputs[0] = destinationIdForMaster (2);
    rig.addChannel (EngineChannel::aux, 3, sourceIdForBus (5), destinationIdForMaster (1));

    // Hears Aux 1 of this block.
    auto& a5 = rig.addChannel (EngineChannel::audio, 5, sourceIdForAuxStrip (1), destinationIdForOutputPair (4));
    a5.fader = 0.5f;

    auto& g1 = rig.addChannel (EngineChannel::group, 1, 0, destinationIdForMaster (1));
    g1.fader = 0.9f;
    g1.sendIds[0] = sendIdForBus (3);
    g1.sendGains[0] = 0.6f;

    rig.addChannel (EngineChannel::aux, 4, sourceIdForBus (3), destinationIdForMaster (2));

    auto& m1 = rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (1));
    m1.fader = 0.9f;
    m1.sendIds[0] = sendIdForOutputPair (2);
    m1.sendGains[0] = 0.5f;

    auto& m2 = rig.addChannel (EngineChannel::master, 2, 0, destinationIdForOutputPair (2));
    m2.panDry[0] = 0.8f;
}

void changeMix (Session& session, int block)
{
    auto& rig = session.rig;
    auto& a1 = *rig.channels[0];
    auto& a2 = *rig.channels[1];
    auto& a3 = *rig.channels[2];
    auto& a4 = *rig.channels[3];

    // The fader of channel 1 moves every block.
    a1.fader = (block & 1) != 0 ? 0.72f : 0.7f;

    switch (block)
    {
        case 2:  a3.panDry[0] = 0.5f; a3.panDry[1] = 0.0f; a3.panDry[2] = 0.0f; a3.panDry[3] = 1.0f; break;
        case 3:  a1.fader = 0.5f; a4.fader = 0.6f; break;
        case 4:  a1.inputGain = 1.0f; a3.sendGains[0] = 0.8f; break;
        case 5:  a2.phase = true; a1.sendGains[0] = 0.6f; break;
        case 6:  a1.inputGain = 0.6f; a3.sendIds[0] = sendIdForBus (5); break;
        case 7:  a1.sendOff[1] = true; a4.sendGains[1] = 0.0f; break;
        case 8:  a1.solo = true; break;
        case 9:  a3.sendGains[0] = 0.0f; a1.solo = false; break;
        default: break;
    }
}

//==============================================================================
// Filters: on from the start, switching on and off, cutoff changes, mono and stereo,
// cutoffs following side-chain keys, an input change and blocks of odd sizes.
void setFollower (FilterFollower& f, int key, float depth, float direction, float threshold,
                  float attack, float release)
{
    f.keySource = key;
    f.depth = depth;
    f.direction = direction;
    f.threshold = threshold;
    f.attack = attack;
    f.release = release;
}

void buildFilters (Session& session)
{
    auto& rig = session.rig;
    auto& f1 = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputPair (1), destinationIdForOutputPair (1));
    f1.hpfHz = 80.0f;
    f1.lpfHz = 12000.0f;
    f1.inputGain = 0.9f;

    auto& f2 = rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (3), destinationIdForOutputPair (2));
    f2.hpfHz = 120.0f;

    auto& f3 = rig.addChannel (EngineChannel::audio, 3, sourceIdForInputPair (2), destinationIdForOutputPair (1));
    f3.lpfHz = 8000.0f;
    f3.panDry[1] = 0.3f;

    auto& f4 = rig.addChannel (EngineChannel::audio, 4, sourceIdForInputPair (2), destinationIdForMaster (1));
    f4.hpfHz = 100.0f;
    f4.lpfHz = 6000.0f;
    setFollower (f4.hpfFollower, 2, 2.0f, 1.0f, -30.0f, 5.0f, 50.0f);      // keyed on Audio 1
    setFollower (f4.lpfFollower, 4, 1.0f, -1.0f, -24.0f, 10.0f, 200.0f);   // keyed on Audio 3

    auto& f5 = rig.addChannel (EngineChannel::audio, 5, sourceIdForInputPair (1), destinationIdForMaster (1));
    f5.hpfHz = 200.0f;
    f5.lpfHz = 3000.0f;
    f5.fader = 0.8f;
    f5.sendIds[0] = sendIdForOutputPair (2);
    f5.sendGains[0] = 0.5f;

    rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (2));
}

void changeFilters (Session& session, int block)
{
    auto& rig = session.rig;
    auto& f1 = *rig.channels[0];
    auto& f2 = *rig.channels[1];
    auto& f3 = *rig.channels[2];
    auto& f5 = *rig.channels[4];

    f5.fader = (block & 1) != 0 ? 0.6f : 0.8f;

    switch (block)
    {
        case 3:  f2.lpfHz = 5000.0f; break;
        case 4:  f3.inputId = sourceIdForInputPair (1); f5.panDry[0] = 0.4f; break;
        case 5:  f1.hpfHz = 150.0f; f1.inputGain = 0.5f; break;
        case 7:  f2.hpfHz = 20.0f; break;
        case 8:  f3.hpfHz = 60.0f; break;
        case 9:  f1.lpfHz = 20000.0f; break;
        case 11: f5.hpfHz = 20.0f; f5.lpfHz = 20000.0f; break;
        case 12: f5.hpfHz = 300.0f; break;
        default: break;
    }
}

//==============================================================================
// Inserts coming and going, delays on the input, the sends and the output, mute,
// a generator, summed inputs with the player, a keyed insert and the output fade.
// A one-pole low-pass with its own state, so that a reset or a gap in processing shows.
TestEffect::Process onePole (float coefficient)
{
    auto state = std::make_shared<std::array<float, 2>>();
    return [state, coefficient] (float* l, float* r, const float*, const float*, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            (*state)[0] += coefficient * (l[i] - (*state)[0]);
            (*state)[1] += coefficient * (r[i] - (*state)[1]);
            l[i] = (*state)[0];
            r[i] = (*state)[1];
        }
    };
}

void buildInserts (Session& session)
{
    auto& rig = session.rig;
    auto& i1 = rig.addChannel (EngineChannel::audio, 1, sourceIdForInputPair (1), destinationIdForOutputPair (1));
    i1.inserts[0] = &session.effect (0.5f);
    i1.inserts[2] = &session.effect (1.0f, onePole (0.2f));
    i1.panWet[1] = 0.25f;
    i1.panWet[3] = 0.7f;

    auto& i2 = rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (2), destinationIdForOutputPair (2));
    i2.sendIds[0] = sendIdForBus (1);
    i2.sendGains[0] = 0.7f;
    i2.sendDelays[0] = 100;
    i2.sendIds[1] = sendIdForOutputPair (2);
    i2.sendGains[1] = 0.3f;
    i2.sendPre[1] = true;
    i2.sendDelays[1] = 5000;
    i2.outputDelay = 64;
    i2.inputGain = 0.7f;

    auto& i3 = rig.addChannel (EngineChannel::audio, 3, sourceIdForInputPair (2), destinationIdForMaster (1));
    i3.extraInputs[0] = sourceIdForBus (1);
    i3.extraSources[0] = EngineChannel::extraSourcePlayer;
    auto& keyed = session.effect (1.0f, [] (float* l, float* r, const float* kl, const float* kr, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = 0.5f * l[i] + (kl != nullptr ? 0.25f * kl[i] : 0.0f);
            r[i] = 0.5f * r[i] + (kr != nullptr ? 0.25f * kr[i] : 0.0f);
        }
    });
    keyed.keyParam = 0;
    keyed.setParam (0, 2.0f);   // keyed on Audio 1
    i3.inserts[1] = &keyed;
    i3.hpfHz = 90.0f;

    auto& i4 = rig.addChannel (EngineChannel::instrument, 1, RoutingId::noInputSource, destinationIdForMaster (1));
    auto phase = std::make_shared<double> (0.0);
    i4.inserts[0] = &session.effect (1.0f, [phase] (float* l, float* r, const float*, const float*, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = r[i] = (float) (0.3 * std::sin (*phase));
            *phase += 0.05;
        }
    });
    i4.hasGenerator = true;
    i4.fader = 0.9f;

    auto& master = rig.addChannel (EngineChannel::master, 1, 0, destinationIdForOutputPair (3));
    master.inserts[0] = &session.effect (0.8f);
    master.panWet[0] = 0.9f;

    rig.playTake ([] (int i) { return (float) (0.1 * std::sin (0.02 * i)); },
                  [] (int i) { return (float) (0.1 * std::cos (0.02 * i)); });
    rig.engine->playerOutIds[0] = destinationIdForOutputPair (4);
}

void changeInserts (Session& session, int block)
{
    auto& rig = session.rig;
    auto& i1 = *rig.channels[0];
    auto& i2 = *rig.channels[1];
    auto& i4 = *rig.channels[3];

    switch (block)
    {
        case 2:  i1.inputDelay = 300; break;
        case 3:  i1.insertBypass[0] = true; break;
        case 4:  i4.mute = true; break;
        case 5:  i1.inserts[2] = &session.effect (1.0f, onePole (0.05f)); break;
        case 6:  i2.mute = true; i4.mute = false; break;
        case 7:  i1.inserts[4] = &session.effect (1.5f); break;
        case 8:  i2.mute = false; i2.sendDelays[0] = 0; break;
        case 9:  i1.insertBypass[0] = false; break;
        case 10: i1.inputDelay = 0; i1.inserts[2] = nullptr; break;
        case 11:
            rig.engine->fadeStep = 1.0f / (48000.0f * 0.005f);
            rig.engine->fadeTarget = 0.0f;
            break;
        case 13:
            rig.engine->fadeStep = 1.0f / (48000.0f * 0.025f);
            rig.engine->fadeTarget = 1.0f;
            break;
        default: break;
    }
}

//==============================================================================
const SetUp setUps[] = {
    { "mix", { 8, 8, 48000.0, 128 }, 12, [] (int) { return 128; }, buildMix, changeMix },
    // 259 frames: a prepared block of 518, so bus and work channels start off a vector boundary.
    { "mix259", { 8, 8, 44100.0, 259 }, 6, [] (int) { return 259; }, buildMix,
      [] (Session& session, int block)
      {
          // Two blocks' changes at once; the fader still moves every block.
          changeMix (session, 2 * block + 1);
          changeMix (session, 2 * block);
          session.rig.channels[0]->fader = (block & 1) != 0 ? 0.72f : 0.7f;
      } },
    { "filters", { 4, 4, 48000.0, 128 }, 14,
      [] (int b) { const int sizes[] = { 128, 128, 128, 37, 128, 1, 64, 200, 128, 128, 3, 96, 128, 128 }; return sizes[b]; },
      buildFilters, changeFilters },
    { "inserts", { 4, 4, 48000.0, 128 }, 15, [] (int b) { return b == 12 ? 77 : 128; }, buildInserts, changeInserts },
};

class EngineReference : public ::testing::TestWithParam<SetUp> {};

void compareWithRecorded (const SetUp& s);

// Both vector codes of the block road, SSE2 and (where the processor has it) AVX, against
// the recorded results.
TEST_P (EngineReference, OutputsAndMetersMatchTheRecordedRoad)
{
    const auto& s = GetParam();

    for (const bool wide : { false, true })
    {
        SCOPED_TRACE (wide ? "AVX code" : "SSE2 code");
        engineDsp::allowWideVectors (wide);
        compareWithRecorded (s);
    }

    engineDsp::allowWideVectors (true);
}

void compareWithRecorded (const SetUp& s)
{
    const auto now = run (s);

    if (const char* folder = std::getenv ("ONDREL_WRITE_ENGINE_GOLDEN"); folder != nullptr && *folder != 0)
    {
        const auto path = std::string (folder) + "/" + s.name + ".txt";
        auto* f = std::fopen (path.c_str(), "w");
        ASSERT_NE (f, nullptr) << path;
        std::fprintf (f, "# Engine block road, set-up \"%s\": outputs then meters of each block.\n", s.name);

        for (size_t i = 0; i < now.values.size(); ++i)
            std::fprintf (f, "%.8g%c", (double) now.values[i], (i % 16) == 15 ? '\n' : ' ');

        std::fprintf (f, "\n");
        std::fclose (f);
        GTEST_SKIP() << "written " << path;
    }

    const auto* text = goldenTextOf (s.name);
    ASSERT_NE (text, nullptr) << "no recorded results; add tests/engine/golden/" << s.name << ".txt";
    const auto recorded = parseGolden (text);
    ASSERT_EQ (recorded.size(), now.values.size());

    int reported = 0;

    for (size_t i = 0; i < recorded.size() && reported < 10; ++i)
    {
        if (std::abs (now.values[i] - recorded[i]) > 1.0e-6f || std::isfinite (now.values[i]) != std::isfinite (recorded[i]))
        {
            ADD_FAILURE() << s.name << ", " << now.labels[i] << ": " << now.values[i] << ", recorded " << recorded[i];
            ++reported;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SetUps, EngineReference, ::testing::ValuesIn (setUps),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace ondrel::test
