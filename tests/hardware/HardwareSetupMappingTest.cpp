#include "hardware/HardwareSetup.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace ondrel;
using Direction = HardwareSetup::Direction;

HardwareSetup setupOf (std::vector<HardwareSetup::Device> devices)
{
    HardwareSetup s;
    s.devices = std::move (devices);
    s.master = s.devices.empty() ? juce::String() : s.devices.front().name;
    return s;
}

// A with 2 outputs and B with 4, then the same two devices the other way round.
const auto abOld = setupOf ({ { "A", 1, 2 }, { "B", 3, 4 } });
const auto baNew = setupOf ({ { "B", 3, 4 }, { "A", 1, 2 } });

TEST (HardwareSetupMapping, ChannelsKeepTheirDeviceAndPosition)
{
    struct Case
    {
        HardwareSetup from, to;
        int channel;
        Direction direction;
        int expected;
    };

    const auto onlyA = setupOf ({ { "A", 1, 2 } });
    const auto smallerB = setupOf ({ { "B", 3, 1 } });
    const auto withEmpty = setupOf ({ { "Z", 0, 0 }, { "A", 1, 2 } });

    const Case cases[] = {
        { abOld, baNew, 3, Direction::outputs, 1 },   // B's first output
        { abOld, baNew, 6, Direction::outputs, 4 },   // B's last output
        { abOld, baNew, 1, Direction::outputs, 5 },   // A's first output follows B
        { abOld, baNew, 2, Direction::inputs, 1 },    // B's first input
        { abOld, baNew, 1, Direction::inputs, 4 },
        { abOld, baNew, 0, Direction::outputs, 0 },   // below 1
        { abOld, baNew, 7, Direction::outputs, 0 },   // beyond the old set-up
        { abOld, onlyA, 3, Direction::outputs, 0 },   // device gone
        { abOld, onlyA, 2, Direction::outputs, 2 },
        { abOld, smallerB, 4, Direction::outputs, 0 },  // fewer channels there
        { abOld, smallerB, 3, Direction::outputs, 1 },
        { withEmpty, abOld, 1, Direction::outputs, 1 },  // a device without channels holds none
    };

    for (const auto& c : cases)
        EXPECT_EQ (HardwareSetup::mapChannel (c.from, c.to, c.channel, c.direction), c.expected)
            << "channel " << c.channel;
}

TEST (HardwareSetupMapping, PairsStayPairsOnlyOnAnOddChannelAndTheNext)
{
    // Pair 1 (A's outputs) lands on 5-6 = pair 3; pair 2 (B's 1-2) on 1-2 = pair 1.
    EXPECT_EQ (HardwareSetup::mapPair (abOld, baNew, 1, Direction::outputs).pair, 3);
    EXPECT_EQ (HardwareSetup::mapPair (abOld, baNew, 2, Direction::outputs).pair, 1);

    // One channel in front shifts A's outputs to 2-3: the pair becomes mono channel 2.
    const auto shifted = setupOf ({ { "C", 0, 1 }, { "A", 1, 2 } });
    const auto moved = HardwareSetup::mapPair (abOld, shifted, 1, Direction::outputs);
    EXPECT_EQ (moved.pair, 0);
    EXPECT_EQ (moved.mono, 2);

    // A pair split over two devices whose order changed keeps only its left channel.
    const auto odd = setupOf ({ { "A", 1, 1 }, { "B", 3, 4 } });
    const auto split = HardwareSetup::mapPair (odd, setupOf ({ { "B", 3, 4 }, { "A", 1, 1 } }), 1, Direction::outputs);
    EXPECT_EQ (split.pair, 0);
    EXPECT_EQ (split.mono, 5);

    // Lost when its left channel is lost, and for pair numbers below 1.
    const auto lost = HardwareSetup::mapPair (abOld, setupOf ({ { "A", 1, 2 } }), 2, Direction::outputs);
    EXPECT_EQ (lost.pair + lost.mono, 0);
    EXPECT_EQ (HardwareSetup::mapPair (abOld, baNew, 0, Direction::outputs).mono, 0);

    // A pair whose channel numbers are beyond the int range lands nowhere.
    for (const int pair : { 1345294336, std::numeric_limits<int>::max() })
    {
        const auto none = HardwareSetup::mapPair (abOld, baNew, pair, Direction::outputs);
        EXPECT_EQ (none.pair + none.mono, 0) << pair;
    }
}

TEST (HardwareSetupMapping, UserNamesFollowTheirPorts)
{
    const std::map<juce::String, juce::String> names { { "om:3", "Stream" }, { "op:1", "Phones" }, { "op:2", "Speakers" },
                                                       { "im:2", "Mic" }, { "ip:9", "Gone" }, { "b:4", "Music" },
                                                       { "g:1", "Voices" }, { "om:x", "Odd key" } };

    const auto moved = remapIoNamesAfterDeviceChange (names, abOld, baNew);
    const std::map<juce::String, juce::String> expected { { "om:1", "Stream" }, { "op:3", "Phones" }, { "op:1", "Speakers" },
                                                          { "im:1", "Mic" }, { "b:4", "Music" },
                                                          { "g:1", "Voices" }, { "om:x", "Odd key" } };
    EXPECT_EQ (moved, expected);

    // A pair that no longer lands as a pair loses its name; the same layout keeps all.
    const auto shifted = remapIoNamesAfterDeviceChange ({ { "op:1", "Phones" } }, abOld, setupOf ({ { "C", 0, 1 }, { "A", 1, 2 } }));
    EXPECT_TRUE (shifted.empty());
    EXPECT_EQ (remapIoNamesAfterDeviceChange (expected, baNew, baNew), expected);
}

} // namespace
