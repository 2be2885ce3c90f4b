/*
 * Checks what an effect's name leads to: a category, the accent colour that goes with it, and a
 * menu group that can differ from the category.
 */
#include "effectui/EffectCategories.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

struct AccentRow
{
    const char* effect;
    const char* category;
    juce::uint32 accent;
};

class CategoryAccent : public ::testing::TestWithParam<AccentRow>
{
};

TEST_P (CategoryAccent, CategoryAndColour)
{
    const auto& row = GetParam();
    // Making the expected text a juce::String has the comparison look at the characters, not at
    // pointers.
    EXPECT_EQ (effectCategoryOf (row.effect), juce::String (row.category)) << row.effect;
    EXPECT_EQ (categoryAccentColour (row.effect), row.accent) << row.effect;
}

// The last two rows show the fallback: an unknown name lands in "Utility", and so does "reverb",
// because upper and lower case matter.
INSTANTIATE_TEST_SUITE_P (Table, CategoryAccent, ::testing::Values (
    AccentRow { "Reverb", "Time and space", 0xffd98aa6 },
    AccentRow { "Gate", "Dynamics", 0xffe8963a },
    AccentRow { "EQ 32", "Equaliser", 0xff40c040 },
    AccentRow { "Vinyl Noise", "Modulation", 0xffdcc84a },
    AccentRow { "Transposer", "Pitch", 0xffa8c64e },
    AccentRow { "Megaphone", "Colour", 0xffd9605a },
    AccentRow { "Some Plug-In Synth", "Utility", 0xffa4a4ac },
    AccentRow { "reverb", "Utility", 0xffa4a4ac }));

TEST (MenuCategory, GroupsSomeEffectsApartFromTheirColours)
{
    // The table above files this effect under "Modulation" for its colour, while the menu lists it
    // under "Colour".
    EXPECT_EQ (menuCategoryOf ("Vinyl Noise"), "Colour");
    EXPECT_EQ (menuCategoryOf ("De-esser"), "Cleanup");
    EXPECT_EQ (menuCategoryOf ("Spectrum"), "Metering");
    EXPECT_EQ (menuCategoryOf ("Ducking"), "Dynamics");
    EXPECT_EQ (menuCategoryOf ("Delay"), "Time and space");
}

} // namespace
} // namespace ondrel::test
