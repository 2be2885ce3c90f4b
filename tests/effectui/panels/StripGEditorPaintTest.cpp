// The Channel Strip editor painted headless at its design size: painted-pixel probes of the
// background, the sections, the meters and the response curve, and a golden image of the
// text-free layers (sections, knob caps, pills, lamps, meters, curve) that catches a moved
// control.
#include "effectui/panels/StripGEditor.h"

#include "PanelTestSupport.h"
#include "StripGTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

struct PaintRig
{
    PaintRig()
    {
        editor.stopTimer();
        editor.timerCallback();
    }

    juce::Image paint()
    {
        editor.timerCallback();
        return paintTextFree (editor);
    }

    FakeStripG effect;
    StripGEditor editor { effect };
};

bool lineIn (const juce::Image& image, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        if (near (image.getPixelAt (x, y), juce::Colour (StripGPanel::Curve::lineColour), 40))
            return true;
    return false;
}

TEST (StripGEditorPaint, BackgroundSectionsAndMetersArePaintedWhereTheyBelong)
{
    PaintRig rig;
    const auto image = rig.paint();
    ASSERT_EQ (image.getWidth(), 720);
    ASSERT_EQ (image.getHeight(), 763);

    const juce::Colour background (StripGEditor::backgroundColour);
    EXPECT_EQ (image.getPixelAt (2, 2), background);
    EXPECT_EQ (image.getPixelAt (2, 760), background);

    for (const auto& section : rig.editor.getSections())
    {
        const auto c = section.bounds.getCentre();
        EXPECT_NE (image.getPixelAt (c.x, c.y), background) << section.title;
        // Inside the panel, off its controls, near its top-left corner.
        EXPECT_EQ (image.getPixelAt (section.bounds.getX() + 3, section.bounds.getBottom() - 3), juce::Colour (StripGEditor::sectionColour))
            << section.title;
    }

    // No signal: every bar frame is dark all along.
    for (auto* meter : { &rig.editor.expMeter, &rig.editor.compMeter, &rig.editor.outMeter })
    {
        const auto b = meter->getBounds();
        for (const int x : { 38, 100, 400, 630 })
            EXPECT_EQ (image.getPixelAt (b.getX() + x, b.getY() + 8), juce::Colour (StripGPanel::HMeter::frameColour))
                << meter->getLabel() << " at " << x;
    }
}

TEST (StripGEditorPaint, MetersLightWithAReductionAndALevel)
{
    PaintRig rig;
    rig.effect.dynamicsDb = -6.0f;
    rig.effect.compressorDb = -6.0f;
    rig.effect.outputDb = -6.0f;
    const auto image = rig.paint();
    const juce::Colour frame (StripGPanel::HMeter::frameColour);

    // A reduction grows from the right end of the bar: a quarter of 596 px for 6 dB.
    for (auto* meter : { &rig.editor.expMeter, &rig.editor.compMeter })
    {
        const auto b = meter->getBounds();
        const int right = b.getX() + 36 + 596;
        EXPECT_NE (image.getPixelAt (right - 5, b.getY() + 8), frame) << meter->getLabel();
        EXPECT_NE (image.getPixelAt (right - 140, b.getY() + 8), frame) << meter->getLabel();
        EXPECT_EQ (image.getPixelAt (right - 160, b.getY() + 8), frame) << meter->getLabel();
        EXPECT_EQ (image.getPixelAt (b.getX() + 40, b.getY() + 8), frame) << meter->getLabel();
    }

    // A level grows from the left end, to 0.77 of the bar at -6 dB, green there.
    const auto out = rig.editor.outMeter.getBounds();
    const auto atLeft = image.getPixelAt (out.getX() + 40, out.getY() + 8);
    EXPECT_TRUE (near (atLeft, juce::Colour (0xff40c040), 6)) << describe (atLeft);
    EXPECT_EQ (image.getPixelAt (out.getX() + 36 + 500, out.getY() + 8), frame);
}

TEST (StripGEditorPaint, TheCurveIsFlatWithEverythingOffAndDropsWithTheHighPass)
{
    PaintRig rig;
    const auto curve = rig.editor.curve.getBounds();
    const int zeroRow = curve.getY() + 42;

    auto flat = rig.paint();
    for (const int x : { 6, 100, 200, 378 })
        EXPECT_TRUE (lineIn (flat, curve.getX() + x, zeroRow - 1, zeroRow + 1)) << x;

    rig.effect.setHighPass (100.0f, 3.0f);
    auto cut = rig.paint();
    EXPECT_FALSE (lineIn (cut, curve.getX() + 8, zeroRow - 1, zeroRow + 1));
    EXPECT_TRUE (lineIn (cut, curve.getX() + 8, zeroRow + 10, curve.getBottom() - 2));
    EXPECT_TRUE (lineIn (cut, curve.getX() + 300, zeroRow - 1, zeroRow + 1)) << "far above the cutoff";
}

TEST (StripGEditorPaint, TheTextFreeLayersMatchTheGoldenImage)
{
    PaintRig rig;
    rig.effect.setParam (2, 120.0f);
    rig.effect.setParam (22, 6.0f);
    rig.effect.setParam (33, 1.0f);
    rig.effect.setParam (8, 2.0f);
    rig.effect.setBand (3, 8000.0f, 6.0f, 0.71f, 0.0f);
    rig.effect.setHighPass (120.0f, 1.0f);
    rig.effect.compressorDb = -9.0f;
    rig.effect.outputDb = -12.0f;
    expectMatchesGolden (rig.paint(), "StripGEditor");
}

} // namespace
} // namespace ondrel::test
