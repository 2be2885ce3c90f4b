#pragma once

#include "effects/framework/InsertEffect.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    A row of choice pills of a hand-laid editor: one text button per choice of one
    parameter, side by side with 4 px between them. A click stores the pill's choice
    index, clamped to the parameter's range, announces the pill's title and calls the
    editor's follow-up (which syncs the editor). sync shows the pill of the parameter's
    rounded value as on, without notification. A right press on a pill opens learn for
    the parameter through the editor's clicker. Message thread.
*/
struct PillRow
{
    /** What a row shows: the pills' texts, their accessible titles (also what a click
        announces), an optional tooltip for every pill and the colour of the pill that is on. */
    struct Look
    {
        juce::StringArray texts;
        juce::StringArray titles;
        juce::String tooltip;
        juce::Colour onColour;

        /** Pills showing `options`, each titled `title`, a space and its text, lit in `on`. */
        static Look titled (const juce::StringArray& options, const juce::String& title, juce::Colour on);
    };

    int paramIndex = 0;
    juce::OwnedArray<juce::TextButton> pills;

    /** Shows the pill of the parameter's rounded value as on, without notification. */
    void sync (const InsertEffect& effect);

    /** The width of each of `count` pills in `area`: (area width - 4 count + 4) / count. */
    static int pillWidth (int areaWidth, int count) noexcept;

    /**
        Adds a row for `paramIndex` to `rows`, its pills visible children of `parent`
        laid out in `area`, each mapped to the parameter's name in `clicker`; a click
        stores the choice and calls `afterClick`.
    */
    static PillRow& add (juce::OwnedArray<PillRow>& rows, juce::Component& parent, InsertEffect& effect,
                         FaderMidi::ParamClicker& clicker, int paramIndex, const Look& look,
                         juce::Rectangle<int> area, std::function<void()> afterClick);
};

} // namespace ondrel
