/*
 * Checks which window size an effect editor gets from a stored strip entry. A dummy effect is put
 * in a strip's first slot and its default editor size noted; each case then writes a size into the
 * entry, reads it back into the strip and reopens the editor. The effect's creator is registered
 * globally, so it is taken out again after the strips are gone.
 */
#include "StripTestSupport.h"
#include "TempHome.h"

#include "MessageLoop.h"
#include "effects/framework/EffectRegistry.h"
#include "strip/state/StripEntry.h"
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

constexpr int plainId = 4;

struct Plain : InsertEffect
{
    Plain() { initParamValues(); }
    int typeId() const override { return plainId; }
    juce::String name() const override { return "Plain"; }
    int numParams() const override { return 0; }
    const ParamDef* paramDef (int) const override { return nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
};

void closeEditor (ChannelStrip& s)
{
    s.closeInsertEditor (0);
    ASSERT_EQ (s.insertEditors[0], nullptr);
}

TEST (StripEntryDisplayTest, StoredEditorSizesOpenTheEditorInsideTheScreen)
{
    registerEffectCreator (plainId, [] { return std::unique_ptr<InsertEffect> (std::make_unique<Plain>()); });
    {
        ScopedTempHome home;
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        // The item has to exist before it can be selected. The selection is made silently, and
        // syncInsertSlots then creates the effect and opens its editor.
        s.addInsertSlotItem (0, plainId, {});
        s.insertBoxes[0].setSelectedId (plainId, juce::dontSendNotification);
        s.syncInsertSlots();
        ASSERT_NE (s.insertEditors[0], nullptr);
        // The corner difference is the size as a point: x is the width, y the height.
        const auto defaultSize = s.insertEditors[0]->getBounds().getBottomRight() - s.insertEditors[0]->getPosition();
        closeEditor (s);

        const auto areas = currentDisplayAreas();
        ASSERT_FALSE (areas.userAreas.isEmpty());
        const auto screen = areas.userAreas[areas.mainIndex];

        struct Case { int width, height; bool fitsScreen; };
        // An oversized window is cut to the screen. One negative side discards both, so -5 by 600
        // gives the default height, not 600.
        for (auto c : { Case { 100000, 100000, true }, Case { -5, -5, false }, Case { -5, 600, false } })
        {
            auto entry = writeStripEntry (s);
            entry.getDynamicObject()->setProperty ("fxWin", juce::Array<juce::var> { c.width, c.height });
            readStripEntry (s, entry);

            ASSERT_TRUE (s.openInsertEditor (0));
            const auto bounds = s.insertEditors[0]->getBounds();
            if (c.fitsScreen)
            {
                EXPECT_LE (bounds.getWidth(), screen.getWidth()) << c.width;
                EXPECT_LE (bounds.getHeight(), screen.getHeight()) << c.height;
                // Being wider than the default shows that the stored size was used, not ignored.
                EXPECT_GT (bounds.getWidth(), defaultSize.x);
            }
            else
            {
                EXPECT_EQ (bounds.getWidth(), defaultSize.x) << c.width << " x " << c.height;
                EXPECT_EQ (bounds.getHeight(), defaultSize.y) << c.width << " x " << c.height;
            }
            closeEditor (s);
        }
    }
    registerEffectCreator (plainId, {});
}

} // namespace
} // namespace ondrel::test
