/*
 * Builds rows of side-by-side choice buttons, each row bound to one parameter, and keeps the lit
 * button in step with the effect. The click handler only writes the effect and leaves the lit
 * state to sync, so the caller's follow-up has to lead to sync for a click to show at once.
 */
#include "effectui/panels/PillRow.h"

#include "effectui/ParamText.h"
#include "ui/Announce.h"

namespace ondrel
{

PillRow::Look PillRow::Look::titled (const juce::StringArray& options, const juce::String& title, juce::Colour on)
{
    Look look;
    look.texts = options;

    for (const auto& o : options)
        look.titles.add (title + " " + o);

    look.onColour = on;
    return look;
}

int PillRow::pillWidth (int areaWidth, int count) noexcept
{
    // A row of n pills has n - 1 gaps of 4 px: two pills in 150 px get (150 - 8 + 4) / 2 = 73
    // each. The division drops any remainder, so a row can end a few pixels short of its area. A
    // count of zero is caught before it would divide.
    return count > 0 ? (areaWidth - 4 * count + 4) / count : 0;
}

void PillRow::sync (const InsertEffect& effect)
{
    // A value that rounds to no pill's index leaves the whole row off.
    const auto chosen = roundedParamValue ((double) effect.param (paramIndex));

    for (int i = 0; i < pills.size(); ++i)
        pills[i]->setToggleState (i == chosen, juce::dontSendNotification);
}

PillRow& PillRow::add (juce::OwnedArray<PillRow>& rows, juce::Component& parent, InsertEffect& effect,
                       FaderMidi::ParamClicker& clicker, int paramIndex, const Look& look, juce::Rectangle<int> area,
                       std::function<void()> afterClick)
{
    auto* row = rows.add (std::make_unique<PillRow>());
    row->paramIndex = paramIndex;

    const auto n = look.texts.size();
    const auto width = pillWidth (area.getWidth(), n);
    const auto* def = effect.paramDef (paramIndex);
    const auto name = def != nullptr ? paramNameText (*def) : juce::String();

    for (int i = 0; i < n; ++i)
    {
        auto* pill = row->pills.add (std::make_unique<juce::TextButton> (look.texts[i]));
        const auto title = look.titles[i];
        pill->setTitle (title);
        pill->setColour (juce::TextButton::buttonOnColourId, look.onColour);

        if (look.tooltip.isNotEmpty())
            pill->setTooltip (look.tooltip);

        pill->setBounds (area.getX() + i * (width + 4), area.getY(), width, area.getHeight());
        // The effect is held by reference and must outlive the button; title and follow-up are
        // copied because the handler runs long after this call has returned.
        pill->onClick = [&effect, paramIndex, i, title, afterClick]
        {
            effect.setParamClamped (paramIndex, (float) i);
            announce (title);

            if (afterClick)
                afterClick();
        };
        parent.addAndMakeVisible (pill);
        clicker.attach (*pill, name);
    }

    return *row;
}

} // namespace ondrel
