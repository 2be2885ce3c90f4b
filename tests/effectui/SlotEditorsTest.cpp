/*
 * Tests how an effect's own editor is hosted in a slot, along with the knob cell, the level meter
 * and the catalogue lookups used for names and colours. The hosted-editor tests fill the slots,
 * create the modules and then build a panel from the model; the panel finds its module there and
 * scales the editor to its own width. Edits land in the module first and reach the chain when the
 * panel ticks. The knob and meter tests need no chain: they read plain local values through
 * lambdas.
 */
#include "FxChainTestSupport.h"

#include "EffectUiTestSupport.h"

#include "effectui/EffectCategories.h"
#include "effectui/KnobCell.h"
#include "effectui/PanelBase.h"
#include "effectui/RealPanel.h"
#include "ui/DrawnText.h"

#include <algorithm>
#include <cmath>

namespace ondrel::test
{
namespace
{

using HostedEditors = FxChainFixture;

TEST_F (HostedEditors, AnEditorIsScaledToThePanelsWidth)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    RealPanel panel (*model, FxEntry::compressor, [] (InsertEffect&)
    {
        auto editor = std::make_unique<juce::Component>();
        editor->setSize (600, 400);
        return editor;
    });
    panel.setSize (300, 200);
    EXPECT_FLOAT_EQ (panel.editorScale(), 0.5f);
    EXPECT_EQ (panel.preferredHeight (300), 200);
    // The height rounds up so that the last row of the editor is not cut off: 400 * 301 / 600 is
    // 200.67, which becomes 201.
    EXPECT_EQ (panel.preferredHeight (301), 201);
    ASSERT_NE (panel.getEditor(), nullptr);
    // The editor keeps its own 600 by 400 layout. Only its transform shrinks it, which is why the
    // bounds seen from the parent differ from its own.
    EXPECT_EQ (panel.getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (panel.getEditor()->getBoundsInParent(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (panel.accentColour(), catalogueAccentColour (FxEntry::compressor));
}

TEST_F (HostedEditors, AnEditorIsNeverScaledBelowWhereItsTextIsNinePixels)
{
    // The EQ module once drew its 9 and 10 px labels at 6 and 7 px in a narrow slot.
    struct Row
    {
        float textHeight;   // 0: an editor without text
        // The scale at which the text is 9 px high, capped at 1: 9 / 18 gives 0.5, 9 / 12 gives
        // 0.75, and 9 / 8 would exceed 1 and stays at 1.
        float minimumScale;
        // The editor's 600 px width times the minimum scale, so 0.75 gives 450.
        int minimumWidth;
    };

    setSlots ({ FxEntry::compressor });
    makeModules();

    for (const auto& row : { Row { 0.0f, 0.0f, 0 }, Row { 18.0f, 0.5f, 300 }, Row { 12.0f, 0.75f, 450 },
                             Row { 9.0f, 1.0f, 600 }, Row { 8.0f, 1.0f, 600 } })
    {
        SCOPED_TRACE (row.textHeight);
        RealPanel panel (*model, FxEntry::compressor, [&row] (InsertEffect&)
        {
            auto editor = std::make_unique<juce::Label> ("caption", row.textHeight > 0.0f ? "GAIN" : "");
            editor->setFont (juce::Font (row.textHeight > 0.0f ? row.textHeight : 12.0f));
            editor->setSize (600, 400);
            return editor;
        });

        EXPECT_FLOAT_EQ (panel.minimumScale(), row.minimumScale);
        EXPECT_EQ (panel.minimumWidth(), row.minimumWidth);

        panel.setSize (300, 200);
        // A 300 px slot asks for 300 / 600 = 0.5, and the text's floor wins where it is higher.
        // For 12 px text the scale is 0.75 and the preferred height 300 instead of 200.
        const auto scale = std::max (0.5f, row.minimumScale);
        EXPECT_FLOAT_EQ (panel.editorScale(), scale);
        EXPECT_EQ (panel.preferredHeight (300), (int) std::ceil (400.0f * scale));
        EXPECT_EQ (panel.preferredHeight (900), 600);   // wider slots still scale it up

        if (row.textHeight > 0.0f)
        {
            // Text of 18 and 12 px both end at 9 px. Text of 8 px stays at 8, because the floor
            // stops shrinking but does not enlarge.
            EXPECT_FLOAT_EQ (smallestTextHeight (panel), std::min (row.textHeight, std::max (9.0f, row.textHeight * 0.5f)));
        }
    }
}

TEST_F (HostedEditors, WithoutAModuleThePanelIsEmpty)
{
    setSlots ({});
    RealPanel panel (*model, FxEntry::reverb);
    EXPECT_EQ (panel.getEditor(), nullptr);
    // With no editor to measure, the panel asks for a fixed 40 px. The tick that follows must also
    // cope with the missing module.
    EXPECT_EQ (panel.preferredHeight (300), 40);
    panel.tick();
}

TEST_F (HostedEditors, EditsInTheHostedEditorReachTheChainOnTheNextTick)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    RealPanel panel (*model, FxEntry::compressor);
    ASSERT_NE (panel.getEditor(), nullptr);
    auto* m = model->moduleEffect (FxEntry::compressor);
    const int threshold = m->findParam ("Threshold");
    // Translates the module's own parameter index into the chain's flat numbering. The check below
    // ends the test on a negative index, before it is used to read the chain.
    const int chainIndex = EffectStrip::FxChainParams::get().chainIndexOf (FxEntry::compressor, threshold);
    ASSERT_GE (chainIndex, 0);

    // The module is changed directly, as an editor would do it, so the chain must still hold its
    // old value until the tick copies it over.
    m->setParamClamped (threshold, -33.0f);
    EXPECT_NE (chain->param (chainIndex), -33.0f);
    panel.tick();
    EXPECT_FLOAT_EQ (chain->param (chainIndex), -33.0f);

    // The key choice becomes the entry's stored key source.
    m->setParamClamped (m->keyParamIndex(), 1.0f);
    panel.tick();
    EXPECT_EQ (chain->innerKeyOf (FxEntry::compressor), 1);
    m->setParamClamped (m->keyParamIndex(), 0.0f);
    panel.tick();
    EXPECT_EQ (chain->innerKeyOf (FxEntry::compressor), 0);

    // The editor's module offers the chain's key.
    ASSERT_TRUE ((bool) m->keyOptions);
    EXPECT_EQ (m->keyOptions()[1].label, "FX Chain KEY");

    // A value the chain already holds is not written again.
    chain->setParam (chainIndex, -20.0f);
    panel.tick();
    EXPECT_FLOAT_EQ (chain->param (chainIndex), -20.0f);
}

TEST_F (HostedEditors, TheEqEditorIsRebuiltOnlyWhenItsModeChanges)
{
    setSlots ({ FxEntry::eq });
    makeModules();
    RealPanel eq (*model, FxEntry::eq);
    RealPanel other (*model, FxEntry::eq + 1 - 1);
    const auto* first = eq.getEditor();
    // The answer is true once per change: false while the mode matches the one the editor was
    // built for, true on the first call after the switch, then false again.
    EXPECT_FALSE (eq.refreshEqMode());
    model->setDynamicEq (true);
    EXPECT_TRUE (eq.refreshEqMode());
    EXPECT_NE (eq.getEditor(), nullptr);
    EXPECT_FALSE (eq.refreshEqMode());
    (void) first;

    setSlots ({ FxEntry::compressor });
    makeModules();
    RealPanel compressor (*model, FxEntry::compressor);
    EXPECT_FALSE (compressor.refreshEqMode());
}

TEST (KnobCellTest, ShowsItsDefsNameAndFollowsTheValueFromOutside)
{
    float value = 0.0f;
    int sets = 0;
    ParamDef def { "Out", -24.0f, 24.0f, 0.0f, "dB", 0.0f, 1, "TRIM", 0.1f };
    // The cell holds no value of its own here: it reads through the first lambda and writes
    // through the second, which counts its calls.
    KnobCell cell ({ [&value] { return value; }, [&sets, &value] (float v) { ++sets; value = v; }, def }, "Output trim", {});
    EXPECT_EQ (cell.getWidth(), 66);
    EXPECT_EQ (cell.getHeight(), 78);
    EXPECT_EQ (cell.getNameLabel().getText(), "Out");
    EXPECT_EQ (cell.getKnob().getTitle(), "Output trim");
    // The 44 px knob is centred in the 66 px cell: (66 - 44) / 2 = 11.
    EXPECT_EQ (cell.getKnob().getBounds(), juce::Rectangle<int> (11, 17, 44, 44));

    value = 3.5f;
    // Refreshing moves the knob without calling the setter. Otherwise each change from outside
    // would be written straight back as if the user had made it.
    cell.refresh();
    EXPECT_DOUBLE_EQ (cell.getKnob().getValue(), 3.5);
    EXPECT_EQ (sets, 0);
    EXPECT_EQ (cell.getValueLabel().getText(), cell.getKnob().getTextFromValue (3.5));

    cell.getKnob().setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (sets, 1);
    EXPECT_FLOAT_EQ (value, -6.0f);
}

TEST (LevelMeterTest, FillsByTheMeterScaleAndNothingAtSixtyBelow)
{
    float level = -60.0f;
    LevelMeter meter ([&level] { return level; });
    EXPECT_FLOAT_EQ (meter.fillProportion(), 0.0f);
    // Levels outside the scale are clamped at both ends, so -100 still gives 0 and +20 does not go
    // past 1.
    level = -100.0f;
    EXPECT_FLOAT_EQ (meter.fillProportion(), 0.0f);
    level = -30.0f;
    EXPECT_GT (meter.fillProportion(), 0.1f);
    EXPECT_LT (meter.fillProportion(), 0.9f);
    level = 20.0f;
    EXPECT_LE (meter.fillProportion(), 1.0f);

    // Horizontal meters fill from the left, vertical ones from the bottom.
    level = -30.0f;
    for (auto size : { juce::Point<int> (100, 14), juce::Point<int> (14, 100) })
    {
        meter.setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        meter.paint (g);
        // A meter lies flat when it is more than twice as wide as high: 100 > 28 holds, 14 > 200
        // does not.
        const bool horizontal = size.x > 2 * size.y;
        // Samples lie 2 or 3 px inside each end. At -30 dB the bar covers the start and has not
        // reached the far end, which must show the plain background.
        const auto start = horizontal ? image.getPixelAt (2, 7) : image.getPixelAt (7, 97);
        const auto end = horizontal ? image.getPixelAt (97, 7) : image.getPixelAt (7, 2);
        EXPECT_GT (start.getGreen(), 100) << size.x;
        EXPECT_EQ (end, juce::Colour (0xff101014)) << size.x;
    }
}

TEST (CatalogueAccents, UseTheEffectsOwnNamesWhereTheCatalogueShortensThem)
{
    EXPECT_EQ (catalogueCategoryName (10), "Multiband Compressor");
    EXPECT_EQ (catalogueCategoryName (12), "Env Shaper");
    EXPECT_EQ (catalogueCategoryName (4), "Compressor");
    EXPECT_EQ (catalogueCategoryName (72), "- Empty -");
    EXPECT_EQ (catalogueAccentColour (12), juce::Colour (categoryAccentColour ("Env Shaper")));
    // Chains the two lookups: number 10 gives the full effect name, and that name is what finds
    // the menu category.
    EXPECT_EQ (menuCategoryOf (catalogueCategoryName (10)), "Dynamics");
    EXPECT_TRUE (panelFont (13.0f, true).isBold());
    EXPECT_FLOAT_EQ (panelFont (12.0f, false).getHeight(), 12.0f);
}

} // namespace
} // namespace ondrel::test
