#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/*
    The section panel of the effect editors: a rounded card (radius 7, 0xff333338,
    outlined 0xff151517) with its caption in small bold capitals at the top left
    (0xff909098). A highlighted panel leans towards the highlight colour 0xfff0b44a: its
    fill by 3.5 %, its outline by 55 %, its caption fully. Sections of the generic editor,
    the output meter and every visual are drawn on it. Message thread.
*/

/** Draws the panel over `area` with `caption` (written in upper case). */
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, bool highlighted);

/** Where the caption of a panel over `area` is written: 10 px in from the left, 3 px
    down, 13 px high (h - 3 for panels lower than 16 px); never negative. */
juce::Rectangle<int> sectionCaptionArea (juce::Rectangle<int> area) noexcept;

/** The caption's font: bold, 9 px, letter spacing 0.14. */
juce::Font sectionCaptionFont();

} // namespace ondrel
