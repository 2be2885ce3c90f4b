/*
 * Checks the delays that line up channels of different latency, from the reading of a strip to the
 * storing of the result. The table pairs a list of channels with the delays expected at the same
 * positions, and small builder functions keep its rows short. Each row runs twice: with the switch
 * on against the full expectation, and with it off against the latencies alone. Two separate tests
 * cover the ends of the path, where a channel's own latency is summed from its inserts and where
 * finished delays are written back to the strip.
 */
#include "engine/DelayCompensation.h"

#include "effects/framework/InsertEffect.h"
#include "engine/EngineChannel.h"

#include <gtest/gtest.h>

using namespace ondrel;

namespace ondrel
{

// Readable failure output for delay rows.
void PrintTo (const PdcDelays& d, std::ostream* os)
{
    *os << "{latency " << d.latency << ", in " << d.inputDelay << ", out " << d.outputDelay << ", sends";

    for (auto s : d.sendDelays)
        *os << " " << s;

    *os << "}";
}

} // namespace ondrel

namespace
{

constexpr int audio = 0, group = 3, master = 4;
// Output and send numbers are separate ranges. In the rows below output 2 leads to group 1, but
// send 2 leads to the bus that input 13 reads; outputs 7001 and 7002 feed the readers of inputs 13
// and 14.
constexpr int toMaster = 1;

PdcChannel pdc (int type, int in, int out, int own = 0, int index = 1)
{
    PdcChannel c;
    c.type = type;
    c.index = index;
    c.inputId = in;
    c.outputId = out;
    c.ownLatency = own;
    return c;
}

// Changes the channel it is given and returns the same reference, so it needs a named object;
// sending() wraps it for temporaries.
PdcChannel& withSend (PdcChannel& c, int k, int id, float gain = 1.0f, bool off = false)
{
    c.sendIds[(size_t) k] = id;
    c.sendGains[(size_t) k] = gain;
    c.sendOff[(size_t) k] = off;
    return c;
}

// Sends that are not listed are 0: { 0, 50 } delays only send 1, by 50 samples.
PdcDelays delays (int latency, int in, int out, std::array<int, 8> sends = {})
{
    PdcDelays d;
    d.latency = latency;
    d.inputDelay = in;
    d.outputDelay = out;
    d.sendDelays = sends;
    return d;
}

// The expected delays stand in the order of the channels. The name ends up in the test's name, so
// it must be unique and free of spaces and punctuation.
struct PdcCase
{
    const char* name;
    std::vector<PdcChannel> channels;
    std::vector<PdcDelays> expected;
};

PdcChannel muted (PdcChannel c)
{
    c.mute = true;
    return c;
}

// Takes the channel by value, so calls can be nested to set several sends within one row.
PdcChannel sending (PdcChannel c, int k, int id, float gain = 1.0f, bool off = false)
{
    return withSend (c, k, id, gain, off);
}

PdcChannel extraOut (PdcChannel c, int k, int id)
{
    c.extraOutputs[(size_t) k] = id;
    return c;
}

// Rows read as pdc (type, input, output, own latency) and delays (latency, input, output, sends).
// In the first row the channel with 64 samples sets the pace, and the other waits 64 at its input.
// A channel fed by a bus waits at its outputs instead: with a send into a reader of latency 20,
// its main output is held back by 20. The limits differ by kind: 40000 becomes 32767 at an input,
// and 9000 becomes 8191 at an output and 4095 at a send.
std::vector<PdcCase> cases()
{
    return {
        { "TwoLiveChannelsLineUpOnTheSlowest",
          { pdc (audio, 1, toMaster, 64), pdc (audio, 2, toMaster) },
          { delays (64, 0, 0), delays (0, 64, 0) } },
        { "MutedFastChannelStillCounts",
          { pdc (audio, 1, toMaster, 64), muted (pdc (audio, 2, toMaster)) },
          { delays (64, 0, 0), delays (0, 64, 0) } },
        { "MutedSlowChannelDelaysNobody",
          { muted (pdc (audio, 1, toMaster, 64)), pdc (audio, 2, toMaster) },
          { delays (64, 0, 0), delays (0, 0, 0) } },
        { "LiveSendToSlowBusReaderDelaysTheMainOutput",
          { sending (pdc (audio, 9, toMaster), 0, 2), pdc (audio, 13, toMaster, 100) },
          { delays (0, 0, 100), delays (100, 0, 0) } },
        { "SwitchedOffSendIsNotAPath",
          { sending (pdc (audio, 9, toMaster), 0, 2, 1.0f, true), pdc (audio, 13, toMaster, 100) },
          { delays (0, 0, 0), delays (100, 0, 0) } },
        { "SilentSendIsNotAPath",
          { sending (pdc (audio, 9, toMaster), 0, 2, 0.0f), pdc (audio, 13, toMaster, 100) },
          { delays (0, 0, 0), delays (100, 0, 0) } },
        { "BusFedChannelAlignsItsMainPathWithItsSend",
          { sending (pdc (audio, 13, toMaster, 30), 0, 3), pdc (audio, 14, toMaster, 20) },
          { delays (30, 0, 20), delays (20, 0, 0) } },
        { "BusFedChannelDelaysItsHardwareSendBehindASlowMainPath",
          { sending (pdc (audio, 13, 7002), 1, 10), pdc (audio, 14, toMaster, 50) },
          { delays (0, 0, 0, { 0, 50 }), delays (50, 0, 0) } },
        { "GroupLatencyCountsDownstream",
          { sending (pdc (audio, 13, 2), 0, 10), pdc (group, 0, toMaster, 15, 1) },
          { delays (0, 0, 0, { 15 }), delays (15, 0, 0) } },
        { "LiveExtraOutputToBusCountsDownstream",
          { extraOut (pdc (audio, 1, toMaster), 2, 7001), pdc (audio, 13, toMaster, 40), pdc (audio, 2, toMaster) },
          { delays (0, 0, 0), delays (40, 0, 0), delays (0, 40, 0) } },
        { "LiveSendToHardwarePairAlignedWithSlowMainPath",
          { sending (pdc (audio, 1, 7001), 0, 11), pdc (audio, 13, toMaster, 25) },
          { delays (0, 0, 0, { 25 }), delays (25, 0, 0) } },
        { "HugeLatencyClampsTheInputDelay",
          { pdc (audio, 1, toMaster, 40000), pdc (audio, 2, toMaster) },
          { delays (40000, 0, 0), delays (0, 32767, 0) } },
        { "HugeBusLatencyClampsOutputAndSendDelays",
          { sending (sending (pdc (audio, 13, toMaster), 0, 10), 1, 3), pdc (audio, 14, toMaster, 9000) },
          { delays (0, 0, 8191, { 4095, 0 }), delays (9000, 0, 0) } },
        { "ChannelsFeedingEachOtherTerminate",
          { pdc (audio, 13, 7002, 10), pdc (audio, 14, 7001, 20) },
          { delays (10, 0, 0), delays (20, 0, 0) } },
        { "MasterAndApplicationInputsAreNotLive",
          { pdc (master, 0, 10, 12), pdc (audio, 0x50000001, toMaster, 8), pdc (audio, 1, toMaster) },
          { delays (12, 0, 0), delays (8, 0, 0), delays (0, 0, 0) } },
    };
}

class DelayCompensationTable : public ::testing::TestWithParam<PdcCase> {};

} // namespace

TEST_P (DelayCompensationTable, WithTheSwitchOn)
{
    const auto& c = GetParam();
    // Compares whole vectors, so the number and order of the results count as well as their
    // values.
    EXPECT_EQ (c.expected, computeDelayCompensation (c.channels, true));
}

TEST_P (DelayCompensationTable, WithTheSwitchOffOnlyLatencyIsKept)
{
    const auto& c = GetParam();
    const auto result = computeDelayCompensation (c.channels, false);
    // Stops here on a different count, because the loop below indexes both lists by the result's
    // size.
    ASSERT_EQ (c.expected.size(), result.size());

    for (size_t i = 0; i < result.size(); ++i)
        EXPECT_EQ (delays (c.expected[i].latency, 0, 0), result[i]);
}

INSTANTIATE_TEST_SUITE_P (Rows, DelayCompensationTable, ::testing::ValuesIn (cases()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{

class LatentEffect final : public InsertEffect
{
public:
    // Called from this constructor, where virtual calls reach the overrides below; from the base's
    // constructor they would not.
    explicit LatentEffect (int samples) : latency (samples) { initParamValues(); }

    int typeId() const override                     { return 2; }
    juce::String name() const override              { return "Latent"; }
    int numParams() const override                  { return 0; }
    const ParamDef* paramDef (int) const override   { return nullptr; }
    void prepare (double, int) override             {}
    void reset() noexcept override                  {}
    void process (float*, float*, int) noexcept override {}
    int latencySamples() const override             { return latency; }

private:
    int latency;
};

} // namespace

TEST (DelayCompensation, OwnLatencySumsUnbypassedInserts)
{
    // Declared before the channel, so the effects outlive the strip that holds plain pointers to
    // them. With slot 2 bypassed the sum is 64 + 7 = 71, and with it back 64 + 30 + 7 = 101; the
    // empty slots between them add nothing.
    LatentEffect a (64), b (30), c (7);
    EngineChannel channel;
    channel.inserts[0].store (&a);
    channel.inserts[2].store (&b);
    channel.inserts[5].store (&c);
    channel.insertBypass[2].store (true);

    EXPECT_EQ (71, PdcChannel::of (channel).ownLatency);

    channel.insertBypass[2].store (false);
    EXPECT_EQ (101, PdcChannel::of (channel).ownLatency);
}

TEST (DelayCompensation, StoreWritesEveryField)
{
    EngineChannel channel;
    // Each field gets a different number, so a delay stored in the wrong place shows up.
    storeDelays (channel, delays (64, 10, 20, { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (64, channel.latency.load());
    EXPECT_EQ (10, channel.inputDelay.load());
    EXPECT_EQ (20, channel.outputDelay.load());

    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (k + 1, channel.sendDelays[(size_t) k].load());

    // A second store must overwrite the old delays with zeros, including the last send's.
    storeDelays (channel, delays (0, 0, 0));
    EXPECT_EQ (0, channel.latency.load());
    EXPECT_EQ (0, channel.sendDelays[7].load());
}
