/*
 * Checks the arithmetic and the texts behind a strip's readouts as plain function calls, with no
 * strip or engine. Decibels become gains, pan settings become four-gain matrices, and peaks become
 * meter levels that fall step by step or are held for a time; the remaining tests cover the
 * wording of labels, bubbles, tooltips and tags. Apart from the meter fall and PeakHold, where one
 * push builds on the one before, the cases stand alone. Most are tables of input and expected
 * value, chosen around limits and rounding.
 */
#include "core/HelpTexts.h"
#include "strip/StripReadouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{
// NaN compares false with any limit, so a function that merely tests for "too low" would let it
// through; the gains must give 0 for it and the meter its floor.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST (StripReadoutsTest, GainsFromDecibels)
{
    struct Row
    {
        double db;
        float send, trim;
    };

    // A send is silent up to -59.99 dB and has a gain from -59.98 dB, while a trim still passes
    // 0.001 at -60 dB and is 0 at -100 dB.
    const Row rows[] = {
        { -100.0, 0.0f, 0.0f },
        { -60.0, 0.0f, 0.001f },
        { -59.99, 0.0f, 0.0010012f },
        { -59.98, 0.0010023f, 0.0010023f },
        { -24.0, 0.063096f, 0.063096f },
        { 0.0, 1.0f, 1.0f },
        { 12.0, 3.98107f, 3.98107f },
        { nan, 0.0f, 0.0f },
    };

    for (const auto& r : rows)
    {
        // The tolerance scales with the expected gain, one part in 10000, so where 0 is expected
        // almost nothing is allowed.
        EXPECT_NEAR (levelGain (r.db), r.send, r.send * 1e-4f + 1e-9f) << r.db;
        EXPECT_NEAR (trimGain (r.db), r.trim, r.trim * 1e-4f + 1e-9f) << r.db;
    }

    EXPECT_EQ (levelGain (0.0), 1.0f);
}

void expectMatrix (const PanMatrix& m, std::array<float, 4> expected, const char* what)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (m[i], expected[i], 2e-4f) << what << " gain " << i;
}

TEST (StripReadoutsTest, StereoPanPlacesBothChannelsUnderTheLaw)
{
    struct Row
    {
        float pan, width;
        std::array<float, 4> gains;   // LL, RL, LR, RR
        const char* what;
    };

    // At a law of -3 dB a centred channel gets 0.70795, and two channels on one spot are lowered
    // by as much again: 0.70795 x 0.70795 = 0.5012. Hard left only the second factor is left. At
    // pan 50 and width 80 the channels would sit at -30 and 130; both move back by 30, to -60 and
    // 100, and being 160 of 200 apart they lose just 0.6 dB, a gain of 0.9333.
    const Row rows[] = {
        { 0.0f, 100.0f, { 1.0f, 0.0f, 0.0f, 1.0f }, "full width" },
        { 0.0f, 0.0f, { 0.5012f, 0.5012f, 0.5012f, 0.5012f }, "both in the centre" },
        { 50.0f, 100.0f, { 0.5957f, 0.0f, 0.5957f, 0.8414f }, "full width clamps at the edge" },
        { 50.0f, 80.0f, { 0.8877f, 0.0f, 0.2896f, 0.9333f }, "the overshoot moves the left edge" },
        { -100.0f, 100.0f, { 0.70795f, 0.70795f, 0.0f, 0.0f }, "both hard left, lowered as one spot" },
        { -50.0f, 80.0f, { 0.9333f, 0.2896f, 0.0f, 0.8877f }, "mirror image" },
    };

    for (const auto& r : rows)
        expectMatrix (stereoPanMatrix (r.pan, r.width, 1, -3.0f), r.gains, r.what);

    // The law is clamped to -6..-3 dB: -1 behaves as -3.
    expectMatrix (stereoPanMatrix (0.0f, 0.0f, 1, -1.0f), { 0.5012f, 0.5012f, 0.5012f, 0.5012f }, "law clamped");
    // Two channels on one spot at -6 dB: each reaches about 0.5 x 0.5.
    expectMatrix (stereoPanMatrix (0.0f, 0.0f, 1, -6.0f), { 0.2512f, 0.2512f, 0.2512f, 0.2512f }, "-6 dB law");
}

TEST (StripReadoutsTest, BalanceLowersOnlyTheFarSide)
{
    expectMatrix (stereoPanMatrix (100.0f, 30.0f, 0, -3.0f), { 0.0f, 0.0f, 0.0f, 1.0f }, "hard right");
    expectMatrix (stereoPanMatrix (-100.0f, 30.0f, 0, -3.0f), { 1.0f, 0.0f, 0.0f, 0.0f }, "hard left");
    expectMatrix (stereoPanMatrix (0.0f, 0.0f, 0, -6.0f), { 1.0f, 0.0f, 0.0f, 1.0f }, "centre is unity whatever the law");
    // Halfway the left side follows a cosine, cos 45° = 0.70711. The tolerance of 2e-4 tells this
    // from the 0.70795 of the pan law, which a balance does not use; the width has no effect
    // either.
    expectMatrix (stereoPanMatrix (50.0f, 0.0f, 0, -3.0f), { 0.70711f, 0.0f, 0.0f, 1.0f }, "half right");
    expectMatrix (stereoPanMatrix (250.0f, 0.0f, 0, -3.0f), { 0.0f, 0.0f, 0.0f, 1.0f }, "pan clamped");
}

TEST (StripReadoutsTest, MonoSourcePansTheLeftInputAlone)
{
    expectMatrix (monoPanMatrix (-100.0f, -3.0f), { 1.0f, 0.0f, 0.0f, 0.0f }, "fully left");

    // The left input feeds both outputs, so the second and fourth gains, those of the right input,
    // stay 0. The law lowers the centre but not the edges, as the full gain at -6 dB below shows.
    expectMatrix (monoPanMatrix (0.0f, -3.0f), { 0.70795f, 0.0f, 0.70795f, 0.0f }, "centre at -3 dB");
    expectMatrix (monoPanMatrix (100.0f, -6.0f), { 0.0f, 0.0f, 1.0f, 0.0f }, "fully right");
}

TEST (StripReadoutsTest, MeterLevelsFallByAtMostOneAndAHalfDecibels)
{
    EXPECT_FLOAT_EQ (meterLevelDb (1.0f), 0.0f);
    EXPECT_NEAR (meterLevelDb (0.5f), -6.0206f, 1e-4f);
    EXPECT_FLOAT_EQ (meterLevelDb (0.00001f), -100.0f);    // not above the threshold
    EXPECT_NEAR (meterLevelDb (0.0000101f), -99.914f, 1e-3f);
    EXPECT_FLOAT_EQ (meterLevelDb (0.0f), -100.0f);
    EXPECT_FLOAT_EQ (meterLevelDb (nan), -100.0f);

    EXPECT_FLOAT_EQ (fallenMeterLevel (-10.0f, -40.0f), -11.5f);
    EXPECT_FLOAT_EQ (fallenMeterLevel (-10.0f, -3.0f), -3.0f);
    EXPECT_FLOAT_EQ (fallenMeterLevel (-100.0f, -100.0f), -100.0f);

    // From -3 dB to the floor takes 65 pushes of silence.
    float shown = -3.0f;
    // 97 dB at 1.5 dB a push is 64.67 steps: after 64 the level is -99 dB, and the 65th stops at
    // the floor instead of passing it. The bound of 1000 ends the loop should the level ever stop
    // falling.
    int pushes = 0;

    while (shown > meterFloorDb && pushes < 1000)
    {
        shown = fallenMeterLevel (shown, meterLevelDb (0.0f));
        ++pushes;
    }

    EXPECT_EQ (pushes, 65);
}

TEST (StripReadoutsTest, PeakHoldDropsAfterItsTimeOnlyWithAPositiveHold)
{
    struct Row
    {
        int holdSeconds;
        int dropsAtPush;   // 0: never
    };

    // A second of hold counts as 30 pushes and the drop comes on the next one, so 2 s gives 61 and
    // 1 s gives 31. With a hold of 0 or less the peak stays for good, here through 200 lower
    // pushes.
    for (const auto row : { Row { 2, 61 }, Row { 1, 31 }, Row { 0, 0 }, Row { -1, 0 } })
    {
        PeakHold hold;
        ASSERT_TRUE (hold.push (-6.0f, row.holdSeconds));
        int droppedAt = 0;

        for (int push = 1; push <= 200 && droppedAt == 0; ++push)
            if (hold.push (-20.0f, row.holdSeconds))
                droppedAt = push;

        EXPECT_EQ (droppedAt, row.dropsAtPush) << row.holdSeconds;
        EXPECT_FLOAT_EQ (hold.heldDb, row.dropsAtPush > 0 ? -20.0f : -6.0f);
    }

    // A higher peak is taken at once and restarts the count.
    PeakHold hold;
    hold.push (-20.0f, 2);

    // 50 lower pushes stay short of the 60 that the hold lasts, so the change below comes from the
    // higher peak and not from the time running out.
    for (int i = 0; i < 50; ++i)
        hold.push (-30.0f, 2);

    EXPECT_TRUE (hold.push (-10.0f, 2));
    EXPECT_EQ (hold.counter, 0);
    EXPECT_FLOAT_EQ (hold.heldDb, -10.0f);
}

TEST (StripReadoutsTest, PeakAndBubbleTexts)
{
    EXPECT_EQ (peakLabelText (-100.0f), "-inf");
    EXPECT_EQ (peakLabelText (-60.0f), "-inf");
    EXPECT_EQ (peakLabelText (-59.94f), "-59.9");
    EXPECT_EQ (peakLabelText (-6.04f), "-6.0");
    EXPECT_EQ (peakLabelText (0.0f), "0.0");
    EXPECT_EQ (peakLabelText (3.26f), "3.3");

    EXPECT_EQ (sendBubbleText (-60.0f), "-inf");
    // The bubble gives up numbers earlier than the peak label, which still shows -59.9, and
    // earlier than the send itself, which has a gain at -59.98 dB.
    EXPECT_EQ (sendBubbleText (-59.5f), "-inf");
    EXPECT_EQ (sendBubbleText (11.95f), "+12.0 dB");
    EXPECT_EQ (sendBubbleText (12.0f), "+12.0 dB");
    EXPECT_EQ (sendBubbleText (-6.54f), "-6.5 dB");
    EXPECT_EQ (sendBubbleText (0.0f), "0.0 dB");

    EXPECT_EQ (gainBubbleText (6.0f, 6.0f), "+6.0 dB");
    // The plus sign belongs to the top of the range: 5.96 rounds to 6.0 and gets it, while 3.0 is
    // positive but goes without.
    EXPECT_EQ (gainBubbleText (5.96f, 6.0f), "+6.0 dB");
    EXPECT_EQ (gainBubbleText (3.0f, 6.0f), "3.0 dB");
    EXPECT_EQ (gainBubbleText (-24.0f, 6.0f), "-24.0 dB");
}

TEST (StripReadoutsTest, LatencyLabelAndTooltip)
{
    EXPECT_EQ (latencyLabelText (256, 0, 48000.0), "5.3 ms");
    EXPECT_EQ (latencyLabelText (256, 512, 48000.0), "5.3 +10.7 ms");
    EXPECT_EQ (latencyLabelText (0, 0, 44100.0), "0.0 ms");
    EXPECT_EQ (latencyLabelText (72, 0, 48000.0), "1.5 ms");
    EXPECT_EQ (latencyLabelText (256, 0, 0.0), "");

    const auto help = helpText ("h.s.latency");
    // Without this, a missing help text would go unnoticed, as both sides of the comparisons below
    // would lack it alike.
    ASSERT_TRUE (help.isNotEmpty());
    EXPECT_EQ (latencyTooltip (256, 0, 48000.0), help + "\nInsert latency: 5.3 ms");
    EXPECT_EQ (latencyTooltip (256, 512, 48000.0), help + "\nInsert latency: 5.3 ms\nPDC delay added: 10.7 ms");
}

TEST (StripReadoutsTest, FollowerTagNamesTheSourceWhileActive)
{
    struct Row
    {
        std::int32_t src;
        double amount;
        const char* tag;
    };

    // Numbers restart with each group of sources: 3 and 100 give SC2 and SC99 (src - 1), 101 and
    // 200 give SCI0 and SCI99 (src - 101), 205 gives SCA4 (src - 201). A negative amount counts as
    // active too.
    const Row rows[] = {
        { 0, 50.0, "" },      // no source
        { 3, 0.0, "" },       // an amount of 0 moves nothing
        { 3, 50.0, "SC2" },
        { 100, -20.0, "SC99" },
        { 101, 50.0, "SCI0" },
        { 200, 50.0, "SCI99" },
        { 205, 50.0, "SCA4" },
        { 301, 50.0, "SC0" },
    };

    for (const auto& r : rows)
    {
        FilterScSettings f;
        f.src = r.src;
        f.amount = r.amount;
        EXPECT_EQ (filterScTag (f), juce::String (r.tag)) << r.src;
    }
}

} // namespace
} // namespace ondrel::test
