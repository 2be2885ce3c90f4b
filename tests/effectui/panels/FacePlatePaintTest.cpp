// The face plates painted headless at their design size: the streak texture's pattern,
// golden images of the text-free layers (plate, edges, screws, knobs, switches, meter) that
// catch a moved control, and painted-pixel probes.
#include "effectui/panels/BassContourEditor.h"
#include "effectui/panels/ConsoleEqEditor.h"
#include "effectui/panels/PassiveEqEditor.h"
#include "effectui/panels/PlateReverbEditor.h"

#include "effects/dynamics/BassContour.h"
#include "effects/dynamics/ConsoleEq.h"
#include "effects/dynamics/PassiveEq.h"
#include "effects/space/PlateReverb.h"

#include "PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{
namespace
{

/** Paints `editor` whole into an image of its size through its own paint (no children). */
juce::Image paintPlateOnly (FaceEditor& editor)
{
    auto image = blankImage (editor.getWidth(), editor.getHeight());
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

/** A plate of the Bass Contour's height with nothing on it. */
struct BarePlate : FaceEditor
{
    explicit BarePlate (InsertEffect& fx, int height)
        : FaceEditor (fx, height, juce::Colour (0xff222224), juce::Colour (0xff111112), juce::Colours::white)
    {
        start();
    }
};

//==============================================================================
TEST (FacePlatePaint, TheStreakTextureIsTheSamePatternOnEveryRunAndPlate)
{
    const auto first = FaceEditor::makeStreakTexture (1000, 330);
    const auto second = FaceEditor::makeStreakTexture (1000, 330);
    EXPECT_EQ (imageHash (first), imageHash (second));

    // The pattern of seed 7 as it was first made: a changed call order or seed shows here.
    EXPECT_EQ (imageHash (first), 0x98a493d364b6ca0dull) << std::hex << imageHash (first);

    // Faint streaks only: white or black at alpha 0.015..0.05 each, a few overlapping.
    int painted = 0;

    // Rows are taken seven apart and columns one by one: 48 rows of 1000 pixels, enough to meet
    // streaks without reading the whole image.
    for (int y = 0; y < first.getHeight(); y += 7)
    {
        for (int x = 0; x < first.getWidth(); ++x)
        {
            const auto alpha = first.getPixelAt (x, y).getAlpha();
            // The ceiling leaves room for about four overlapping streaks at full strength: 1 -
            // 0.95^4 is 0.185, or 47 of 255. A single one gives about 13.
            EXPECT_LE (alpha, 48) << x << ", " << y;
            painted += alpha > 0 ? 1 : 0;
        }
    }

    EXPECT_GT (painted, 0);

    BassContour contour;
    BassContourEditor editor (contour);
    BarePlate bare (contour, 330);
    // The returned images are dropped. The paints are needed because a plate's texture is null
    // until the first one makes it.
    paintPlateOnly (editor);
    paintPlateOnly (bare);
    EXPECT_EQ (imageHash (editor.getTexture()), imageHash (first));
    EXPECT_EQ (imageHash (bare.getTexture()), imageHash (first)) << "two plates of one height";
}

TEST (FacePlatePaint, TheTextureIsMadeOnceAndOnlyBlittedAfterwards)
{
    PlateReverb effect;
    PlateReverbEditor editor (effect);
    EXPECT_TRUE (editor.getTexture().isNull()) << "made at the first paint";

    paintPlateOnly (editor);
    // The address is kept and not a hash, because a texture made again from the same seed would
    // have the same hash and the rebuild would go unseen.
    const auto* made = editor.getTexture().getPixelData();
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (editor.getTexture().getWidth(), 1000);
    EXPECT_EQ (editor.getTexture().getHeight(), 340);

    paintPlateOnly (editor);
    EXPECT_EQ (editor.getTexture().getPixelData(), made) << "a second paint at the same size reuses it";
}

//==============================================================================
struct PlatePaintCase
{
    // Names the golden image and, through the lambda in the instantiation, the test too, so it has
    // to be unique and made of letters, digits or underscores.
    const char* golden;
    int typeId;
};

// Puts the effect in the caller's pointer and builds the editor on a reference to it. The caller
// has to declare the effect before the editor, so that the editor is destroyed first.
std::unique_ptr<FaceEditor> makePlate (int typeId, std::unique_ptr<InsertEffect>& effect)
{
    switch (typeId)
    {
        case 57: effect = std::make_unique<PassiveEq>(); return std::make_unique<PassiveEqEditor> (*effect);
        case 72: effect = std::make_unique<ConsoleEq>(); return std::make_unique<ConsoleEqEditor> (*effect);
        case 73: effect = std::make_unique<PlateReverb>(); return std::make_unique<PlateReverbEditor> (*effect);
        // Serves 74 and also an id without a case, so a plate added to the list below but not here
        // would be painted as the Bass Contour.
        default: effect = std::make_unique<BassContour>(); return std::make_unique<BassContourEditor> (*effect);
    }
}

class FacePlateImages : public ::testing::TestWithParam<PlatePaintCase> {};

TEST_P (FacePlateImages, TheTextFreeLayersMatchTheGoldenImage)
{
    std::unique_ptr<InsertEffect> effect;
    auto editor = makePlate (GetParam().typeId, effect);
    int glyphs = 0;
    // Text is skipped because lettering is drawn differently from one machine to the next. The
    // count shows that there was lettering to skip.
    const auto image = paintTextFree (*editor, &glyphs);
    EXPECT_GT (glyphs, 0) << "the lettering was there and was left out";
    expectMatchesGolden (image, GetParam().golden);
}

TEST_P (FacePlateImages, ScrewsAreDarkAtTheirCentres)
{
    std::unique_ptr<InsertEffect> effect;
    auto editor = makePlate (GetParam().typeId, effect);
    const auto image = paintWhole (*editor);
    const auto w = editor->getWidth();
    const auto h = editor->getHeight();

    // The centres follow from the editor's size, 24 px in from both edges, so one test fits plates
    // of different heights such as 330 and 340.
    for (const auto screw : { juce::Point<int> (24, 24), juce::Point<int> (w - 24, 24), juce::Point<int> (24, h - 24),
                              juce::Point<int> (w - 24, h - 24) })
    {
        const auto c = image.getPixelAt (screw.x, screw.y);
        EXPECT_LT (c.getBrightness(), 0.08f) << GetParam().golden << " at " << screw.x << ", " << screw.y;
        EXPECT_EQ (c.getAlpha(), 255);
    }

    // Beside a screw the plate shows through.
    EXPECT_GT (image.getPixelAt (40, 24).getBrightness(), image.getPixelAt (24, 24).getBrightness() + 0.03f);
    EXPECT_EQ (image.getPixelAt (500, h / 2).getAlpha(), 255) << "the plate is opaque";
}

INSTANTIATE_TEST_SUITE_P (Plates, FacePlateImages, ::testing::Values (
    PlatePaintCase { "PassiveEqEditor", 57 },
    PlatePaintCase { "ConsoleEqEditor", 72 },
    PlatePaintCase { "PlateReverbEditor", 73 },
    PlatePaintCase { "BassContourEditor", 74 }),
    [] (const auto& info) { return std::string (info.param.golden); });

// Compares the editor with a bare plate of the same height. Both carry the same streaks, so these
// cancel out and what differs comes from the controls.
TEST (FacePlatePaint, TheBassContourMeterStandsOutFromThePlate)
{
    BassContour effect;
    BassContourEditor editor (effect);
    BarePlate bare (effect, 330);
    const auto withMeter = paintTextFree (editor);
    const auto plate = paintTextFree (bare);
    const auto meter = BassContourEditor::meterBounds();

    int differing = 0, probed = 0;

    for (int y = meter.getY() + 12; y < meter.getBottom() - 12; y += 9)
    {
        for (int x = meter.getX() + 12; x < meter.getRight() - 12; x += 9)
        {
            ++probed;
            differing += near (withMeter.getPixelAt (x, y), plate.getPixelAt (x, y), 24) ? 0 : 1;
        }
    }

    // Whole-number arithmetic: of 100 probes at least 91 have to differ. The strict comparison
    // also fails if nothing was probed, as 0 is not greater than 0.
    EXPECT_GT (differing, probed * 9 / 10) << "the dial covers the meter's window";

    // Left of the meter, between the knobs and the meter, only the plate.
    EXPECT_TRUE (near (withMeter.getPixelAt (650, 60), plate.getPixelAt (650, 60), 0));
}

} // namespace
} // namespace ondrel::test
