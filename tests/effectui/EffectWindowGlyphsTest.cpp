#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/CreateCustomEditor.h"
#include "ui/DrawnText.h"
#include "ui/OndrelLookAndFeel.h"

#include "GlyphCoverage.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Every effect window's frame and editor as they first open: each symbol outside ASCII
// they draw must be in the face it is drawn in (the preset button's menu arrow once was
// a character the semibold face lacks, drawn as a box in every window).
TEST (EffectWindowGlyphs, EveryBuiltInEffectWindowDrawsOnlyGlyphsItsFacesHave)
{
    registerDynamicsEffects();
    registerSpaceEffects();
    int checked = 0;

    // The program's look-and-feel, as the mixer installs it for every window.
    OndrelLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (int id = 2; id <= EffectTypeId::maxBuiltIn; ++id)
    {
        auto fx = createEffect (id);

        if (fx == nullptr)
            continue;

        bool bypass = false;
        BypassFrame frame (createCustomEditor (*fx), fx.get(), [&bypass] { return bypass; }, [&bypass] (bool on) { bypass = on; });
        const auto drawn = glyphsDrawnBy (frame);
        EXPECT_FALSE (drawn.empty()) << fx->name();
        EXPECT_EQ (missingDrawnGlyphs (drawn), "") << fx->name();
        ++checked;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_GT (checked, 40);
}

} // namespace
} // namespace ondrel::test
