#include "hardware/AudioDeviceScan.h"
#include "hardware/JackConnectionKeeper.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (JackConnectionText, AListGoesThroughItsTextAndBadLinesAreLeftOut)
{
    const std::vector<JackConnection> list { { "ondrel-game:out_1", "Ondrel Quen:in_1" },
                                             { "Ondrel Quen:out_1", "OBS: browser:in 1" },
                                             { "Ondrel Quen Output Router to obs:out_2", "system:playback_2" } };
    EXPECT_EQ (JackConnectionKeeper::fromText (JackConnectionKeeper::toText (list)), list);

    const auto read = JackConnectionKeeper::fromText ("no tab here\n"
                                                      "a:b\tc:d\textra\n"
                                                      ":x\tc:d\n"
                                                      "a:\tc:d\n"
                                                      "\tc:d\n"
                                                      "game:out_1\tOndrel Quen:in_2\r\n");
    EXPECT_EQ (read, (std::vector<JackConnection> { { "game:out_1", "Ondrel Quen:in_2" } }));

    // A port name that a line could not hold is not written.
    EXPECT_EQ (JackConnectionKeeper::toText ({ { "a:b\tc", "d:e" }, { "a:b", "d:e\nf" } }), "");
}

TEST (JackConnectionText, ATextFromOutsideGivesAtMostFourThousandConnections)
{
    juce::String text;
    for (int i = 0; i < 5000; ++i)
        text << "game:out_" << i << "\tOndrel Quen:in_1\n";

    EXPECT_EQ (JackConnectionKeeper::fromText (text).size(), 4096u);
}

struct ClientNameRow
{
    const char* actual;
    const char* lasting;
    bool kept;
};

class JackClientNames : public ::testing::TestWithParam<ClientNameRow>
{
};

TEST_P (JackClientNames, LastingNameAndWhetherItsConnectionsAreKept)
{
    EXPECT_EQ (JackConnectionKeeper::lastingClientName (GetParam().actual), GetParam().lasting);
    EXPECT_EQ (JackConnectionKeeper::keepsClient (GetParam().actual), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P (Rows, JackClientNames,
                          ::testing::Values (ClientNameRow { "Ondrel Quen", "Ondrel Quen", true },
                                             ClientNameRow { "Ondrel Quen-01", "Ondrel Quen", true },
                                             ClientNameRow { "Ondrel Quen-1", "Ondrel Quen-1", false },
                                             ClientNameRow { "Ondrel Quen-012", "Ondrel Quen-012", false },
                                             ClientNameRow { "Ondrel Quen Output Router to obs", "Ondrel Quen Output Router to obs", true },
                                             ClientNameRow { "Ondrel Quen Output Router", "Ondrel Quen Output Router", false },
                                             ClientNameRow { "Ondrel Quen start-up sound", "Ondrel Quen start-up sound", false },
                                             ClientNameRow { "Ondrel Quen connections", "Ondrel Quen connections", false },
                                             ClientNameRow { "obs", "obs", false }));

} // namespace
