/*
 * Builds the toolbar's indicators and buttons off screen, puts them into chosen states and checks
 * what they report and paint. Colours are checked through pixelOf, which renders a component into
 * an image and hands back one pixel, so the sampled points depend on the sizes set beforehand.
 * Texts, blink state and rates are read straight from the objects. No timer runs the blinking:
 * blinkTick and blinkOn are driven by hand.
 */
#include "mixer/toolbar/ToolbarIndicators.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

// Takes the painting as a callback so that the caller picks the method, paint or paintButton. The
// image has the component's size, so setSize must come first, and it starts transparent, so a spot
// left unpainted reads as 0.
juce::Colour pixelOf (juce::Component& c, int x, int y, std::function<void (juce::Graphics&)> paint)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    paint (g);
    return image.getPixelAt (x, y);
}

TEST (SyncIndicator, LabelAndSymbolColourFollowTheState)
{
    SyncIndicator sync;
    sync.setSize (64, 22);
    // State 0 is paired with timeCode true on purpose: the label must still read "Sync", so the
    // flag has no say there.
    const struct { int state; bool timeCode; const char* label; juce::uint32 colour; } cases[] = {
        { 0, true, "Sync", 0xff909098 }, { 1, false, "EXT", 0xffe0c040 },
        { 2, true, "MTC", 0xff70a0e0 }, { 3, false, "EXT", 0xff40c040 },
    };
    for (const auto& c : cases)
    {
        sync.state = c.state;
        sync.timeCode = c.timeCode;
        EXPECT_EQ (sync.labelText(), c.label) << c.state;
        const auto symbol = pixelOf (sync, 64 - 14, 11, [&] (juce::Graphics& g) { sync.paint (g); });
        EXPECT_EQ (symbol.getARGB(), c.colour) << c.state;
    }
}

TEST (SampleRateIndicator, SmallChangesAreIgnoredAndTheDescriptionFollowsTheRate)
{
    SampleRateIndicator indicator;
    indicator.setRate (48000.0);
    EXPECT_EQ (indicator.getTitle(), "Sample rate");
    EXPECT_EQ (indicator.getDescription(), "48.0 kilohertz. Click to change.");
    // A step of 0.4 Hz is dropped and the stored rate stays exactly 48000.0, while 44100.0 below
    // gets through.
    indicator.setRate (48000.4);
    EXPECT_EQ (indicator.rate, 48000.0);
    indicator.setRate (44100.0);
    EXPECT_EQ (indicator.getDescription(), "44.1 kilohertz. Click to change.");
    indicator.setRate (0.0);
    EXPECT_EQ (indicator.getDescription(), "No audio device");
}

TEST (TransportButton, RecordBlinksEvery500MsAndKeepsItsPhaseWhenActivatedAgain)
{
    RetroUi::TransportButton record (RetroUi::TransportButton::record, "Record");
    EXPECT_FALSE (record.isBlinking());
    record.setActive (true);
    EXPECT_TRUE (record.isBlinking());
    EXPECT_EQ (record.blinkPeriodMs(), 500);
    record.blinkTick();
    EXPECT_FALSE (record.blinkOn);
    record.setActive (true);   // already active: the phase stays
    EXPECT_FALSE (record.blinkOn);
    record.setActive (false);
    EXPECT_FALSE (record.isBlinking());
    // Switching off puts the phase back to lit, although the tick above had left it dark.
    EXPECT_TRUE (record.blinkOn);

    RetroUi::TransportButton play (RetroUi::TransportButton::play, "Play");
    play.setActive (true);
    EXPECT_FALSE (play.isBlinking());
    EXPECT_EQ (play.getTitle(), "Play");
}

TEST (TransportButton, RecordDotOpacityFollowsActivityBlinkAndEnablement)
{
    // Over the box 0xff4a4a50 the red channel of the dot's centre is 0x4a + (0xe0 - 0x4a) * opacity.
    auto redAtCentre = [] (bool active, bool blinkOn, bool enabled)
    {
        RetroUi::TransportButton record (RetroUi::TransportButton::record, "Record");
        record.setSize (30, 30);
        record.setActive (active);
        // The phase is written after setActive, because setActive can change blinkOn itself.
        record.blinkOn = blinkOn;
        record.setEnabled (enabled);
        return (int) pixelOf (record, 15, 15, [&] (juce::Graphics& g) { record.paintButton (g, false, false); }).getRed();
    };
    auto expected = [] (float opacity) { return 0x4a + (0xe0 - 0x4a) * opacity; };

    // With 0x4a = 74 and 0xe0 = 224 the four expected reds are 156.5, 102.9, 224 and 101. The
    // tolerance of 2 absorbs rounding to 8 bits.
    EXPECT_NEAR (redAtCentre (false, true, true), expected (0.55f), 2.0);
    EXPECT_NEAR (redAtCentre (false, true, false), expected (0.55f * 0.35f), 2.0);
    EXPECT_NEAR (redAtCentre (true, true, true), expected (1.0f), 2.0);
    EXPECT_NEAR (redAtCentre (true, false, true), expected (0.18f), 2.0);
}

TEST (UndoRedoButton, TheIconGreysOutWhenAParentIsDisabled)
{
    juce::Component parent;
    // Declared after parent, so it is destroyed first and takes itself out of the parent's child
    // list.
    UndoRedoButton undo (0);
    parent.addAndMakeVisible (undo);
    undo.setSize (40, 40);
    EXPECT_EQ (undo.getName(), "Undo");
    EXPECT_TRUE (UndoRedoButton (1).isRedo);

    // The arrow body's straight part runs at y = 0.36 of the icon square.
    const float s = 0.74f * 40.0f, x0 = (40.0f - s) / 2.0f;
    // For a 40 px button s is 29.6 and x0 is 5.2, so x = 18.52 rounds to 19 and y = 15.86 rounds
    // to 16.
    const int x = juce::roundToInt (x0 + 0.45f * s), y = juce::roundToInt (x0 + 0.36f * s);
    auto paint = [&] (juce::Graphics& g) { undo.paintButton (g, false, false); };
    const auto lit = pixelOf (undo, x, y, paint);
    // The button's own flag stays on. In JUCE isEnabled also asks the parents, and that is what
    // has to grey the icon.
    parent.setEnabled (false);
    const auto greyed = pixelOf (undo, x, y, paint);
    EXPECT_GT (lit.getBrightness(), greyed.getBrightness() + 0.2f);
}

} // namespace
