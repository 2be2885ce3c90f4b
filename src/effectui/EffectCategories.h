#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    The effect categories that group effect menus and give editors their accent colour.
    Effects are named by their display names, compared exactly with the names of the
    registry's rows, which hold both categories; a name no row has (a hosted plug-in's) is
    a utility. Message thread.
*/

/** The category names in menu order: "Dynamics", "Cleanup", "Equaliser", "Time and space",
    "Modulation", "Pitch", "Colour", "Imaging", "Metering", "Utility". */
const juce::StringArray& effectCategoryNames();

/** The category of an effect for its colours; unknown names give translate ("Utility"). */
juce::String effectCategoryOf (const juce::String& effectName);

/** The category of an effect in menus: its row's menu category, which differs from the
    colour's for a few effects of the dynamics, cleanup, colour and metering menus. */
juce::String menuCategoryOf (const juce::String& effectName);

/** The accent colour (ARGB) of the effect's category. */
juce::uint32 categoryAccentColour (const juce::String& effectName);

} // namespace ondrel
