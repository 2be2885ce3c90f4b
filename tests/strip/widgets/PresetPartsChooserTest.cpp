/*
 * Checks the preset parts chooser, and how the copy-channel dialog stores its result. Each part is
 * one bit of a six-bit mask: a chooser is built from a mask, ticks change it and presetPartsMask
 * reads it back. The first constructor argument picks the mode, and with false part 0 is hidden.
 * The tests imitate a tick by setting the toggle state silently and then calling onClick, in that
 * order, so that the handler finds the new state.
 */
#include "StripTestSupport.h"

#include "strip/widgets/PresetPartsChooser.h"
#include "strip/state/StripPresetParts.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using PresetParts::Chooser;

TEST (PresetPartsChooser, TheTwoModesShowTheirPartsInTheirGrid)
{
    // Rows start at 26 + 24 * row, and columns split the width evenly: 300 / 3 = 100 and 330 / 2 =
    // 165. The empty rectangle keeps the place of hidden part 0, so bounds stay indexed by part
    // number.
    const struct { bool identity; int width, height; std::vector<juce::Rectangle<int>> bounds; } modes[] = {
        { true, 300, 78, { { 0, 26, 100, 24 }, { 100, 26, 100, 24 }, { 200, 26, 100, 24 },
                           { 0, 50, 100, 24 }, { 100, 50, 100, 24 }, { 200, 50, 100, 24 } } },
        { false, 330, 102, { {}, { 0, 26, 165, 24 }, { 165, 26, 165, 24 }, { 0, 50, 165, 24 },
                             { 165, 50, 165, 24 }, { 0, 74, 165, 24 } } },
    };

    for (const auto& m : modes)
    {
        Chooser chooser (m.identity, 63);
        EXPECT_EQ (chooser.getWidth(), m.width);
        EXPECT_EQ (chooser.getHeight(), m.height);
        EXPECT_EQ (chooser.allToggle().getBounds(), juce::Rectangle<int> (0, 0, m.width, 24));
        EXPECT_TRUE (chooser.allToggle().getToggleState());

        for (int i = 0; i < numStripPresetParts; ++i)
        {
            EXPECT_EQ (chooser.isPartVisible (i), m.identity || i != 0) << i;
            if (chooser.isPartVisible (i))
            {
                EXPECT_EQ (chooser.partToggle (i).getBounds(), m.bounds[(size_t) i]) << i;
            }
            EXPECT_EQ (chooser.partToggle (i).getTitle(), stripPresetParts()[(size_t) i].label);
        }

        EXPECT_EQ (chooser.partToggle (1).getButtonText(), m.identity ? "Mix" : "Fader / pan / mute");
        EXPECT_EQ (chooser.partToggle (2).getButtonText(), m.identity ? "I / O" : "Input / Output");
    }
}

TEST (PresetPartsChooser, TicksMakeTheMaskAndTheHiddenPartAlwaysCounts)
{
    ScopedScreenReader reader (true);
    Announcements heard;

    Chooser save (false, 63);
    save.partToggle (3).setToggleState (false, juce::dontSendNotification);
    save.partToggle (3).onClick();
    EXPECT_FALSE (save.allToggle().getToggleState());
    // The hidden part is left out of the spoken total: five shown parts less one.
    EXPECT_EQ (heard.texts, juce::StringArray { "4 of 5 selected" });
    EXPECT_EQ (presetPartsMask (save), 63 & ~(1 << 3));

    // "All" off: every shown part off, the hidden name part still counts as chosen.
    save.allToggle().setToggleState (false, juce::dontSendNotification);
    save.allToggle().onClick();
    EXPECT_EQ (presetPartsMask (save), 1);
    EXPECT_EQ (heard.texts[1], "0 of 5 selected");

    // Bit 0 is set although part 0 is not ticked, so it does not depend on the starting mask.
    Chooser hidden (false, 0);
    EXPECT_TRUE (presetPartsMask (hidden) & 1);
    EXPECT_FALSE (hidden.isPartTicked (0));

    Chooser copy (true, 0);
    EXPECT_EQ (presetPartsMask (copy), 0);
    EXPECT_FALSE (copy.allToggle().getToggleState());
    copy.allToggle().setToggleState (true, juce::dontSendNotification);
    copy.allToggle().onClick();
    EXPECT_EQ (presetPartsMask (copy), 63);
    EXPECT_EQ (heard.texts[2], "6 of 6 selected");

    Chooser some (true, 0b100101);
    EXPECT_EQ (presetPartsMask (some), 0b100101);
}

TEST (PresetPartsChooser, NothingIsAnnouncedWithoutAScreenReader)
{
    ScopedScreenReader reader (false);
    Announcements heard;
    Chooser chooser (true, 63);
    chooser.partToggle (0).onClick();
    chooser.allToggle().onClick();
    EXPECT_TRUE (heard.texts.isEmpty());
}

TEST (PresetPartsChooser, CopyChannelWithNothingTickedRemembersTheEmptyChoiceAndCopiesNothing)
{
    StripArea area;
    juce::Component::SafePointer<ChannelStrip> strip (&area.add (ChannelStrip::ChannelType::audio, 1));
    // The remembered mask outlives the test, so it is set to a known value here and put back to 63
    // at the end.
    rememberedPartsMask() = 63;

    EXPECT_FALSE (ChannelStrip::finishCopyChannelDialog (strip, 0, 0));   // cancelled
    EXPECT_EQ (rememberedPartsMask(), 63);
    // Accepting with mask 0 returns false just as cancelling does, but the empty choice is stored.
    EXPECT_FALSE (ChannelStrip::finishCopyChannelDialog (strip, 1, 0));
    EXPECT_EQ (rememberedPartsMask(), 0);
    EXPECT_TRUE (ChannelStrip::finishCopyChannelDialog (strip, 1, 5));
    EXPECT_EQ (rememberedPartsMask(), 5);
    rememberedPartsMask() = 63;
}

} // namespace
} // namespace ondrel::test
