// The Channel Strip editor's horizontal meters: their ballistics, peak hold, numbers and
// accessible values, and what a reading that is not finite does.
#include "effectui/panels/HMeter.h"

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace ondrel::test
{
namespace
{

using StripGPanel::HMeter;

// Feeds a meter from a plain variable: a test sets reading, then update() fetches it through the
// lambda. The lambda holds this, so a rig has to stay where it was built.
struct MeterRig
{
    // With grMode true the meter shows gain reduction from 0 to 24 dB, with false a level from -60
    // to 6 dB with a held peak.
    explicit MeterRig (bool grMode, int width = 688)
        : meter ("M", "A meter", [this] { return reading; }, grMode)
    {
        meter.setSize (width, 17);
    }

    float reading = 0.0f;
    HMeter meter;
};

TEST (StripGMeter, AReductionBeyondTheScaleFillsTheBarAndReadsItsEnd)
{
    MeterRig rig (true);
    rig.reading = -30.0f;
    rig.meter.update();

    // The reduction is kept as a positive number: a reading of -30 becomes 30 and is cut to 24.
    // The minus sign comes back in the text.
    EXPECT_FLOAT_EQ (rig.meter.shownDb, 24.0f);
    EXPECT_EQ (rig.meter.barPx, 688 - 92);
    EXPECT_EQ (rig.meter.getText(), "-24.0 dB") << "the first update sets the number";

    // It rises at once and falls 1 dB an update.
    rig.reading = 0.0f;
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.shownDb, 23.0f);
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.shownDb, 22.0f);
    rig.reading = -23.5f;
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.shownDb, 23.5f);

    // A positive reading is no reduction.
    MeterRig positive (true);
    positive.reading = 5.0f;
    positive.meter.update();
    EXPECT_EQ (positive.meter.barPx, 0);
    EXPECT_EQ (positive.meter.getText(), "0.0 dB");
}

TEST (StripGMeter, TheNumberIsRenewedEveryFourthUpdate)
{
    MeterRig rig (true);
    rig.reading = -3.2f;
    rig.meter.update();
    EXPECT_EQ (rig.meter.getText(), "-3.2 dB");

    rig.reading = -10.0f;
    // Updates two to four leave the text alone although the bar has risen to 10 dB at once; the
    // fifth writes the new number.
    for (int i = 0; i < 3; ++i)
    {
        rig.meter.update();
        EXPECT_EQ (rig.meter.getText(), "-3.2 dB") << i;
    }

    rig.meter.update();
    EXPECT_EQ (rig.meter.getText(), "-10.0 dB");
}

TEST (StripGMeter, ALevelFallingToSilenceHoldsItsPeakThenFollowsTheBar)
{
    MeterRig rig (false);
    rig.reading = 0.0f;
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.peakDb, 0.0f);
    EXPECT_EQ (rig.meter.getText(), "0.0 dB");

    rig.reading = -100.0f;
    int updates = 0;

    // The cap of 200 ends the loop if the bar stops short of -60, so that the count below fails
    // and the test does not hang.
    while (rig.meter.shownDb > -60.0f && updates < 200)
    {
        rig.meter.update();
        ++updates;
        // The hold lasts 60 updates, just as many as the bar needs from 0 to -60, so the peak has
        // not moved when the bar arrives.
        EXPECT_FLOAT_EQ (rig.meter.peakDb, 0.0f) << "held at update " << updates;
    }

    EXPECT_EQ (updates, 60) << "the bar falls 1 dB an update";
    EXPECT_EQ (rig.meter.barPx, 0);
    EXPECT_EQ (rig.meter.getText(), "0.0 dB") << "the number shows the held peak";

    // Then the number falls 1 dB an update, never below the bar, and reads -inf at the bottom.
    for (int i = 1; i <= 60; ++i)
    {
        rig.meter.update();
        EXPECT_FLOAT_EQ (rig.meter.peakDb, (float) -i) << i;
        EXPECT_GE (rig.meter.peakDb, rig.meter.shownDb) << i;
        // valueText() is asked here because getText() is renewed at every fourth update and could
        // lag behind the falling peak.
        EXPECT_EQ (rig.meter.valueText(), i < 60 ? juce::String ((float) -i, 1) + " dB" : juce::String ("-inf")) << i;
    }

    EXPECT_EQ (rig.meter.accessibleValueText(), "no signal");
    // Four updates are sure to include one that renews the shown number.
    for (int i = 0; i < 4; ++i)
        rig.meter.update();
    EXPECT_EQ (rig.meter.getText(), "-inf");
    EXPECT_FLOAT_EQ (rig.meter.peakDb, -60.0f) << "never below the bottom";
    EXPECT_EQ (rig.meter.peakPx, 0);

    // A peak falling through -59.9 dB already reads -inf.
    rig.meter.peakDb = -59.9f;
    // The peak is written directly and no update runs, so this checks the limit of the text alone,
    // apart from hold and fall.
    EXPECT_EQ (rig.meter.valueText(), "-inf");
    rig.meter.peakDb = -59.8f;
    EXPECT_EQ (rig.meter.valueText(), "-59.8 dB");
}

TEST (StripGMeter, ALevelMeterStartsAtRest)
{
    MeterRig rig (false);
    EXPECT_FLOAT_EQ (rig.meter.shownDb, -60.0f);
    rig.reading = -100.0f;
    rig.meter.update();
    EXPECT_EQ (rig.meter.barPx, 0);
    EXPECT_EQ (rig.meter.getText(), "-inf");

    MeterRig gr (true);
    EXPECT_FLOAT_EQ (gr.meter.shownDb, 0.0f);
}

TEST (StripGMeter, ThePeakFallsOneDecibelAnUpdateAfterItsHold)
{
    MeterRig rig (false);
    rig.reading = -6.0f;
    rig.meter.update();
    rig.reading = -20.0f;

    // Uses up the hold of 60. The bar reaches -20 after 14 of these updates, so it is the hold and
    // not the bar that keeps the peak at -6.
    for (int i = 0; i < 60; ++i)
        rig.meter.update();

    EXPECT_FLOAT_EQ (rig.meter.peakDb, -6.0f);
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.peakDb, -7.0f);
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.peakDb, -8.0f);

    // A new higher reading takes the peak and restarts the hold.
    rig.reading = -3.0f;
    rig.meter.update();
    EXPECT_FLOAT_EQ (rig.meter.peakDb, -3.0f);
    EXPECT_EQ (rig.meter.holdTicks, 60);
}

TEST (StripGMeter, AReadingThatIsNotFiniteCountsAsNothing)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        MeterRig gr (true);
        gr.reading = -6.0f;
        gr.meter.update();
        gr.reading = bad;
        gr.meter.update();
        // A bad reading counts as no reduction, so the bar falls its usual 1 dB from 6 to 5. Minus
        // infinity must not fill the bar although it is negative.
        EXPECT_FLOAT_EQ (gr.meter.shownDb, 5.0f) << bad;

        MeterRig level (false);
        level.reading = bad;
        for (int i = 0; i < 4; ++i)
            level.meter.update();
        // For a level, nothing means the bottom of the scale: plus infinity leaves the bar there
        // too and does not drive it to 6.
        EXPECT_FLOAT_EQ (level.meter.shownDb, -60.0f) << bad;
        EXPECT_EQ (level.meter.getText(), "-inf") << bad;
        EXPECT_TRUE (std::isfinite (level.meter.peakDb));
    }
}

TEST (StripGMeter, ANarrowMeterKeepsATenPixelBar)
{
    // The 92 px are taken off first, then the floor of 10 applies: 101 gives 9 and is raised to
    // 10, and 40 would give -52.
    EXPECT_EQ (HMeter::barWidthFor (101), 10);
    EXPECT_EQ (HMeter::barWidthFor (40), 10);
    EXPECT_EQ (HMeter::barWidthFor (688), 596);

    MeterRig rig (true, 60);
    rig.reading = -24.0f;
    rig.meter.update();
    EXPECT_EQ (rig.meter.barPx, 10);
    const auto image = paintTextFree (rig.meter);
    EXPECT_TRUE (near (image.getPixelAt (40, 8), juce::Colour (0xffe8b64a), 40)) << describe (image.getPixelAt (40, 8));
}

TEST (StripGMeter, TheScreenReaderReadsTheShownValue)
{
    MeterRig gr (true);
    gr.reading = -3.3f;
    gr.meter.update();
    auto handler = gr.meter.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::progressBar);
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_TRUE (value->isReadOnly());
    // The value is the size of the reduction, without its sign. The tolerance covers 3.3 having
    // been stored as a float.
    EXPECT_NEAR (value->getCurrentValue(), 3.3, 1e-6);
    EXPECT_EQ (value->getCurrentValueAsString(), "3.3 decibels of gain reduction");
    EXPECT_EQ (value->getRange().getMaximumValue(), 24.0);
    EXPECT_EQ (gr.meter.getTitle(), "M");

    MeterRig level (false);
    level.reading = -12.0f;
    level.meter.update();
    auto levelHandler = level.meter.createAccessibilityHandler();
    auto* levelValue = levelHandler->getValueInterface();
    EXPECT_EQ (levelValue->getCurrentValueAsString(), "-12.0 decibels peak");
    EXPECT_EQ (levelValue->getRange().getMinimumValue(), -60.0);
    EXPECT_EQ (levelValue->getRange().getMaximumValue(), 6.0);
}

} // namespace
} // namespace ondrel::test
