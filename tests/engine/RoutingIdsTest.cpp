/*
 * Pins down the integer ids that stand for routing sources, destinations and sends. Tables of
 * literal ids drive the decoders, literal numbers check the encoders, and loops then send index
 * ranges through both. The name tests turn destination ids into display text and change shared
 * name state, which their fixture resets around each test. The last tests change process-wide
 * settings through returned references or setters and put them back by hand, so a new early exit
 * there would leak into later tests.
 */
#include "engine/PortNames.h"
#include "PortNameState.h"
#include "engine/RoutingIds.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ondrel;

namespace
{
    // One stored id with what it must decode to. The index is one-based for channels, pairs, buses
    // and aux strips, carries the key for application sources, and is 0 for kinds that have no
    // index.
    struct SourceRow
    {
        int id;
        SourceKind kind;
        int index;
    };

    // GoogleTest prints a parameter through this operator, so a failing row shows its id rather
    // than raw bytes. It has to sit in the same namespace as SourceRow to be found.
    std::ostream& operator<< (std::ostream& os, const SourceRow& r)
    {
        return os << "source id " << r.id;
    }

    class DecodeSourceId : public ::testing::TestWithParam<SourceRow> {};

    TEST_P (DecodeSourceId, GivesKindAndIndex)
    {
        const auto row = GetParam();
        int index = 12345;  // must be overwritten, also for None
        // The decode must come first, because it fills index through a reference and the next
        // check reads it.
        EXPECT_EQ (decodeSourceId (row.id, index), row.kind);
        EXPECT_EQ (index, row.index);
    }

    // Low ids are packed without gaps: 1 to 8 are input channels, 9 to 12 input pairs, 13 to 16
    // buses, 17 None. Higher indices use blocks of a thousand, so channel 9 is 1000 + 9 = 1009. An
    // index that has a low id is refused in its block: 1008 would be channel 8, which is already
    // id 8, so it decodes to None. Application keys fill the low 28 bits above 0x50000000, and aux
    // strips the low 16 bits above 0x61000000, where 0 is not a strip.
    INSTANTIATE_TEST_SUITE_P (Table, DecodeSourceId, ::testing::Values (
        SourceRow { 0, SourceKind::none, 0 },
        SourceRow { 17, SourceKind::none, 0 },
        SourceRow { -1, SourceKind::none, 0 },
        SourceRow { INT_MIN, SourceKind::none, 0 },
        SourceRow { 1008, SourceKind::none, 0 },
        SourceRow { 2000, SourceKind::none, 0 },
        SourceRow { 2004, SourceKind::none, 0 },
        SourceRow { 3000, SourceKind::none, 0 },
        SourceRow { 5004, SourceKind::none, 0 },
        SourceRow { 6000, SourceKind::none, 0 },
        SourceRow { 9000, SourceKind::none, 0 },
        SourceRow { 9003, SourceKind::none, 0 },
        SourceRow { 0x4FFFFFFF, SourceKind::none, 0 },
        SourceRow { 0x60000000, SourceKind::none, 0 },
        SourceRow { 0x61000000, SourceKind::none, 0 },
        SourceRow { 0x61010000, SourceKind::none, 0 },
        SourceRow { INT_MAX, SourceKind::none, 0 },
        SourceRow { 1, SourceKind::inputChannel, 1 },
        SourceRow { 8, SourceKind::inputChannel, 8 },
        SourceRow { 1009, SourceKind::inputChannel, 9 },
        SourceRow { 1999, SourceKind::inputChannel, 999 },
        SourceRow { 9, SourceKind::inputPair, 1 },
        SourceRow { 12, SourceKind::inputPair, 4 },
        SourceRow { 2005, SourceKind::inputPair, 5 },
        SourceRow { 2999, SourceKind::inputPair, 999 },
        SourceRow { 13, SourceKind::bus, 1 },
        SourceRow { 16, SourceKind::bus, 4 },
        SourceRow { 5005, SourceKind::bus, 5 },
        SourceRow { 5999, SourceKind::bus, 999 },
        SourceRow { 9001, SourceKind::samplePads, 0 },
        SourceRow { 9002, SourceKind::player, 0 },
        SourceRow { 0x50000000, SourceKind::application, 0 },
        SourceRow { 0x50001234, SourceKind::application, 0x1234 },
        SourceRow { 0x5FFFFFFF, SourceKind::application, 0x0FFFFFFF },
        SourceRow { 0x61000001, SourceKind::auxStrip, 1 },
        SourceRow { 0x6100FFFF, SourceKind::auxStrip, 65535 }));

    //==============================================================================
    struct DestinationRow
    {
        // Ids outside the known ranges are legal input here too: they are expected to give a
        // usable destination, not an error.
        int id;
        DestinationKind kind;
        int index;
    };

    std::ostream& operator<< (std::ostream& os, const DestinationRow& r)
    {
        return os << "destination id " << r.id;
    }

    class DecodeDestinationId : public ::testing::TestWithParam<DestinationRow> {};

    TEST_P (DecodeDestinationId, GivesKindAndIndex)
    {
        const auto row = GetParam();
        // No row expects 12345, so a decoder that leaves index untouched fails, even where the
        // expected index is 0.
        int index = 12345;
        EXPECT_EQ (decodeDestinationId (row.id, index), row.kind);
        EXPECT_EQ (index, row.index);
    }

    // Groups are split over two low ranges: 2 to 5 are groups 1 to 4 and 14 to 25 are groups 5 to
    // 16, so id 14 is 14 - 9 = 5. Output channels and pairs move to 3000 and 4000 blocks from
    // index 5, while buses have no low form and start at 7001. Further masters are 9300 + n for 2
    // to 32; 9301 reaches Master 1 only through the fallback. None has to be asked for with id 26.
    INSTANTIATE_TEST_SUITE_P (Table, DecodeDestinationId, ::testing::Values (
        // Outside the table: Master 1, never None.
        DestinationRow { 0, DestinationKind::master, 1 },
        DestinationRow { -1, DestinationKind::master, 1 },
        DestinationRow { 27, DestinationKind::master, 1 },
        DestinationRow { 3004, DestinationKind::master, 1 },
        DestinationRow { 4000, DestinationKind::master, 1 },
        DestinationRow { 7000, DestinationKind::master, 1 },
        DestinationRow { 8000, DestinationKind::master, 1 },
        DestinationRow { 9301, DestinationKind::master, 1 },
        DestinationRow { 9333, DestinationKind::master, 1 },
        DestinationRow { INT_MAX, DestinationKind::master, 1 },
        DestinationRow { 1, DestinationKind::master, 1 },
        DestinationRow { 9302, DestinationKind::master, 2 },
        DestinationRow { 9332, DestinationKind::master, 32 },
        DestinationRow { 2, DestinationKind::group, 1 },
        DestinationRow { 5, DestinationKind::group, 4 },
        DestinationRow { 14, DestinationKind::group, 5 },
        DestinationRow { 25, DestinationKind::group, 16 },
        DestinationRow { 6, DestinationKind::outputChannel, 1 },
        DestinationRow { 9, DestinationKind::outputChannel, 4 },
        DestinationRow { 3005, DestinationKind::outputChannel, 5 },
        DestinationRow { 3999, DestinationKind::outputChannel, 999 },
        DestinationRow { 10, DestinationKind::outputPair, 1 },
        DestinationRow { 13, DestinationKind::outputPair, 4 },
        DestinationRow { 4005, DestinationKind::outputPair, 5 },
        DestinationRow { 4999, DestinationKind::outputPair, 999 },
        DestinationRow { 7001, DestinationKind::bus, 1 },
        DestinationRow { 7999, DestinationKind::bus, 999 },
        DestinationRow { 26, DestinationKind::none, 0 }));

    //==============================================================================
    struct SendRow
    {
        // At most one of bus and outputPair is non-zero in a row. Both 0 means that the id names
        // no send target.
        int id;
        int bus;
        int outputPair;
    };

    std::ostream& operator<< (std::ostream& os, const SendRow& r)
    {
        return os << "send id " << r.id;
    }

    class DecodeSendId : public ::testing::TestWithParam<SendRow> {};

    // Both functions get the same id, so a row also proves that the one that does not apply
    // answers 0.
    TEST_P (DecodeSendId, GivesBusOrOutputPair)
    {
        const auto row = GetParam();
        EXPECT_EQ (decodeSendId (row.id), row.bus);
        EXPECT_EQ (sendOutputPairIndex (row.id), row.outputPair);
    }

    // Buses 1 to 8 are ids 2 to 9 and go on at 6009; output pairs 1 and 2 are ids 10 and 11 and go
    // on at 8003. As with sources, 6008 and 8002 are refused because bus 8 and pair 2 already have
    // low ids. Unlike destinations, an unknown id means no send and has no fallback target.
    INSTANTIATE_TEST_SUITE_P (Table, DecodeSendId, ::testing::Values (
        SendRow { 1, 0, 0 },
        SendRow { 0, 0, 0 },
        SendRow { -3, 0, 0 },
        SendRow { 2, 1, 0 },
        SendRow { 9, 8, 0 },
        SendRow { 6008, 0, 0 },
        SendRow { 6009, 9, 0 },
        SendRow { 6999, 999, 0 },
        SendRow { 10, 0, 1 },
        SendRow { 11, 0, 2 },
        SendRow { 12, 0, 0 },
        SendRow { 8002, 0, 0 },
        SendRow { 8003, 0, 3 },
        SendRow { 8999, 0, 999 },
        SendRow { 9000, 0, 0 }));

    //==============================================================================
    TEST (RoutingIds, BusAndAuxIndexHelpers)
    {
        // Real bus indices start at 1, which leaves 0 free to mean "not a bus". Id 8 is an input
        // channel and 9001 the sample pads, so both give 0.
        EXPECT_EQ (busIndexOfSourceId (16), 4);
        EXPECT_EQ (busIndexOfSourceId (5005), 5);
        EXPECT_EQ (busIndexOfSourceId (8), 0);
        EXPECT_EQ (busIndexOfSourceId (9001), 0);

        EXPECT_EQ (busIndexOfDestinationId (7001), 1);
        EXPECT_EQ (busIndexOfDestinationId (7257), 257);
        // Id 10 is an output pair, and id 0 decodes to Master 1, so neither may be taken for a
        // bus.
        EXPECT_EQ (busIndexOfDestinationId (10), 0);
        EXPECT_EQ (busIndexOfDestinationId (0), 0);

        EXPECT_EQ (auxIndexOfSourceId (0x61000001), 1);
        EXPECT_EQ (auxIndexOfSourceId (0x6100FFFF), 65535);
        // Strip 0 does not exist, and 0x61010000 is one past the last strip, 65535. Both must give
        // 0 and not a wrapped index.
        EXPECT_EQ (auxIndexOfSourceId (0x61000000), 0);
        EXPECT_EQ (auxIndexOfSourceId (0x61010000), 0);
        EXPECT_EQ (auxIndexOfSourceId (16), 0);
    }

    // Round trips alone would still pass if encoder and decoder changed together. These literals
    // fix the numbers themselves, mostly on both sides of the step from low ids to blocks.
    TEST (RoutingIds, EncodersWriteTheStoredNumbers)
    {
        EXPECT_EQ (sourceIdForInputChannel (8), 8);
        EXPECT_EQ (sourceIdForInputChannel (9), 1009);
        EXPECT_EQ (sourceIdForInputPair (4), 12);
        EXPECT_EQ (sourceIdForInputPair (5), 2005);
        EXPECT_EQ (sourceIdForBus (4), 16);
        EXPECT_EQ (sourceIdForBus (5), 5005);
        // None has a single id, so the index 3 passed here must not shift it.
        EXPECT_EQ (encodeSourceId (SourceKind::none, 3), 17);
        EXPECT_EQ (encodeSourceId (SourceKind::samplePads, 0), 9001);
        EXPECT_EQ (encodeSourceId (SourceKind::player, 0), 9002);
        EXPECT_EQ (sourceIdForApplication (7), 0x50000007);
        EXPECT_EQ (sourceIdForAuxStrip (3), 0x61000003);

        // Master 1 keeps id 1, while Master 2 jumps to 9300 + 2.
        EXPECT_EQ (destinationIdForMaster (1), 1);
        EXPECT_EQ (destinationIdForMaster (2), 9302);
        // Group 4 is 1 + 4 = 5, but the next group is 9 + 5 = 14, because ids 6 to 13 belong to
        // outputs.
        EXPECT_EQ (destinationIdForGroup (4), 5);
        EXPECT_EQ (destinationIdForGroup (5), 14);
        EXPECT_EQ (destinationIdForOutputChannel (4), 9);
        EXPECT_EQ (destinationIdForOutputChannel (5), 3005);
        EXPECT_EQ (destinationIdForOutputPair (1), 10);
        EXPECT_EQ (destinationIdForOutputPair (5), 4005);
        EXPECT_EQ (destinationIdForBus (1), 7001);
        EXPECT_EQ (encodeDestinationId (DestinationKind::none, 0), 26);

        EXPECT_EQ (sendIdForBus (8), 9);
        EXPECT_EQ (sendIdForBus (9), 6009);
        EXPECT_EQ (sendIdForOutputPair (2), 11);
        EXPECT_EQ (sendIdForOutputPair (3), 8003);
        // The value for "no send" is itself an id that decodes to bus 0, so callers can decode it
        // without a special case.
        EXPECT_EQ (RoutingId::noSend, 1);
        EXPECT_EQ (decodeSendId (RoutingId::noSend), 0);
    }

    TEST (RoutingIds, EncodeThenDecodeGivesBackEveryIndex)
    {
        // These kinds share the index range 1 to 999. Groups, masters and aux strips end elsewhere
        // and have loops of their own below.
        const SourceKind sourceKinds[] = { SourceKind::inputChannel, SourceKind::inputPair, SourceKind::bus };
        const DestinationKind destinationKinds[] = { DestinationKind::outputChannel,
                                                     DestinationKind::outputPair,
                                                     DestinationKind::bus };

        // 999 is the last index that fits a block: 1000 + 999 is 1999, and the table above has
        // 2000 as None.
        for (int n = 1; n <= 999; ++n)
        {
            for (auto kind : sourceKinds)
            {
                int index = 0;
                EXPECT_EQ (decodeSourceId (encodeSourceId (kind, n), index), kind) << n;
                EXPECT_EQ (index, n);
            }

            for (auto kind : destinationKinds)
            {
                int index = 0;
                EXPECT_EQ (decodeDestinationId (encodeDestinationId (kind, n), index), kind) << n;
                EXPECT_EQ (index, n);
            }

            // Bus and output pair sends share one number space, so each id is also put to the
            // other function, which must answer 0.
            EXPECT_EQ (decodeSendId (sendIdForBus (n)), n);
            EXPECT_EQ (sendOutputPairIndex (sendIdForBus (n)), 0);
            EXPECT_EQ (sendOutputPairIndex (sendIdForOutputPair (n)), n);
            EXPECT_EQ (decodeSendId (sendIdForOutputPair (n)), 0);
        }

        // The range crosses the gap between group 4 (id 5) and group 5 (id 14).
        for (int n = 1; n <= 16; ++n)
        {
            int index = 0;
            EXPECT_EQ (decodeDestinationId (destinationIdForGroup (n), index), DestinationKind::group);
            EXPECT_EQ (index, n);
        }

        for (int n = 1; n <= 32; ++n)
        {
            int index = 0;
            EXPECT_EQ (decodeDestinationId (destinationIdForMaster (n), index), DestinationKind::master);
            EXPECT_EQ (index, n);
        }

        // ASSERT stops at the first failure; with EXPECT a broken encoder could report tens of
        // thousands of lines.
        for (int n = 1; n <= 65535; ++n)
        {
            int index = 0;
            ASSERT_EQ (decodeSourceId (sourceIdForAuxStrip (n), index), SourceKind::auxStrip);
            ASSERT_EQ (index, n);
        }

        for (int key : { 0, 1, 0x1234567, 0x0FFFFFFF })
        {
            // Key 0 is valid here, so index starts at -1; starting at 0 would hide a decoder that
            // never writes it.
            int index = -1;
            EXPECT_EQ (decodeSourceId (sourceIdForApplication (key), index), SourceKind::application);
            EXPECT_EQ (index, key);
        }

        // Only the kind is checked for these, since they have one id each. The tables above
        // already expect index 0 for them.
        int index = -1;
        EXPECT_EQ (decodeSourceId (encodeSourceId (SourceKind::none, 0), index), SourceKind::none);
        EXPECT_EQ (decodeSourceId (encodeSourceId (SourceKind::samplePads, 0), index), SourceKind::samplePads);
        EXPECT_EQ (decodeSourceId (encodeSourceId (SourceKind::player, 0), index), SourceKind::player);
        EXPECT_EQ (decodeDestinationId (encodeDestinationId (DestinationKind::none, 0), index), DestinationKind::none);
    }

    //==============================================================================
    class DestinationNames : public ::testing::Test
    {
    protected:
        // The names live in state shared by the whole process. Resetting before and after means
        // that neither an earlier test's names nor this one's can leak.
        void SetUp() override    { test::resetPortNameState(); }
        void TearDown() override { test::resetPortNameState(); }
    };

    TEST_F (DestinationNames, DefaultsByKind)
    {
        EXPECT_EQ (destinationDisplayName (1), "Master");
        EXPECT_EQ (destinationDisplayName (9302), "Master 2");
        EXPECT_EQ (destinationDisplayName (9332), "Master 32");
        EXPECT_EQ (destinationDisplayName (26), "- None -");
        EXPECT_EQ (destinationDisplayName (14), "Group 5");
        EXPECT_EQ (destinationDisplayName (6), "Out 1");
        EXPECT_EQ (destinationDisplayName (3005), "Out 5");
        // Pair n covers channels 2n - 1 and 2n, so pair 1 reads 1-2 and pair 5 (id 4005) reads
        // 9-10.
        EXPECT_EQ (destinationDisplayName (10), "Out 1-2");
        EXPECT_EQ (destinationDisplayName (4005), "Out 9-10");
        EXPECT_EQ (destinationDisplayName (7005), "Bus 5");
        // Id 7257 is bus 257 but shows as "Sum 1", so the number in a name is not always the bus
        // index.
        EXPECT_EQ (destinationDisplayName (7257), "Sum 1");

        // Damaged ids play into Master 1 and are named so.
        for (int id : { 0, 27, 9301, 9333, 4000, 8000 })
            EXPECT_EQ (destinationDisplayName (id), "Master") << id;
    }

    TEST_F (DestinationNames, MasterProviderAndUserNames)
    {
        // The provider has a name for master 1 only. For master 2 it returns an empty string, and
        // the default name must come through.
        masterNameProvider() = [] (int n) { return n == 1 ? juce::String ("Stream") : juce::String(); };
        EXPECT_EQ (destinationDisplayName (1), "Stream");
        // Id 0 falls back to Master 1, so it has to take over the provided name as well.
        EXPECT_EQ (destinationDisplayName (0), "Stream");
        EXPECT_EQ (destinationDisplayName (9302), "Master 2");

        // Keys join a kind prefix and the decoded one-based index, not the id: "g:5" names id 14,
        // and "op:1" names id 10.
        userPortNames()["g:5"] = "Band";
        userPortNames()["om:1"] = "Phones";
        userPortNames()["op:1"] = "Monitors";
        userPortNames()["b:5"] = "FX bus";
        EXPECT_EQ (destinationDisplayName (14), "Band");
        EXPECT_EQ (destinationDisplayName (6), "Phones");
        EXPECT_EQ (destinationDisplayName (10), "Monitors");
        EXPECT_EQ (destinationDisplayName (7005), "FX bus");

        // Device names are listed per channel from 0. Id 11 is pair 2, channels 3 and 4, so "Aux
        // 1" and "Aux 2" merge to "Aux 1-2". Id 7 is channel 2 and takes entry 1. Neither has a
        // user name set above.
        deviceOutputChannelNames() = juce::StringArray { "Main L", "Main R", "Aux 1", "Aux 2" };
        EXPECT_EQ (destinationDisplayName (11), "Aux 1-2");
        EXPECT_EQ (destinationDisplayName (7), "Main R");
    }

    //==============================================================================
    TEST (RoutingIds, StripIdText)
    {
        EXPECT_EQ (stripIdText (4, 1), "4:1");
        EXPECT_EQ (stripIdText (0, 12), "0:12");
    }

    TEST (RoutingIds, DefaultMasterOutputStartsAtOutputPairOne)
    {
        // Id 10 is output pair 1 in the destination table.
        EXPECT_EQ (defaultMasterOutput(), 10);
        defaultMasterOutput() = 6;
        EXPECT_EQ (defaultMasterOutput(), 6);
        // The call returns a reference to a shared setting and no fixture resets it. The checks
        // above are EXPECT, so this line is reached even when they fail.
        defaultMasterOutput() = 10;
    }

    TEST (RoutingIds, StripWidthIsClamped)
    {
        EXPECT_EQ (defaultStripWidth(), 100);

        // Each row is the width passed in and the width stored. The limits are 52 and 180, tested
        // at and one step beyond each, plus far outliers.
        const std::pair<int, int> rows[] = { { 51, 52 }, { 52, 52 }, { 181, 180 }, { 180, 180 },
                                             { 120, 120 }, { -10, 52 }, { INT_MAX, 180 } };

        for (auto [in, stored] : rows)
        {
            setDefaultStripWidth (in);
            EXPECT_EQ (defaultStripWidth(), stored) << in;
        }

        // Puts back the 100 that the first check relies on, which matters when the tests are
        // repeated in one process.
        setDefaultStripWidth (100);
    }

    TEST (RoutingIds, NestedRoutingBatches)
    {
        // The depth is a shared counter. If it did not start at 0 the counts below would mean
        // nothing, hence ASSERT.
        ASSERT_EQ (routingBatchDepth(), 0);
        EXPECT_FALSE (isInRoutingBatch());

        // Two levels are opened by hand. Each end takes off one, so the batch counts as open until
        // the depth goes from 2 through 1 to 0.
        ++routingBatchDepth();
        ++routingBatchDepth();
        endRoutingBatch();
        EXPECT_EQ (routingBatchDepth(), 1);
        EXPECT_TRUE (isInRoutingBatch());

        endRoutingBatch();
        EXPECT_EQ (routingBatchDepth(), 0);
        EXPECT_FALSE (isInRoutingBatch());
    }
}
