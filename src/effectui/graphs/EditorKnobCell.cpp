/*
 * Ties one effect parameter to a knob and its labels, which become children of a parent the caller
 * supplies while the cell keeps owning them. A knob move writes to the effect and reads the stored
 * value back; sync carries changes the other way. Both paths meet in shownValue, the value last
 * put into the text, which lets sync return early.
 */
#include "effectui/graphs/EditorKnobCell.h"

#include "effectui/ParamText.h"
#include "ui/Fonts.h"

#include <algorithm>

namespace ondrel
{

namespace
{
    // Hands out a reference, so the fallback for an index without a definition is a static that
    // outlives the call.
    const ParamDef& knobCellDefOf (InsertEffect& effect, int paramIndex)
    {
        static const ParamDef none {};
        const auto* def = effect.paramDef (paramIndex);
        return def != nullptr ? *def : none;
    }
}

EditorKnobCell::EditorKnobCell (InsertEffect& e, int index, juce::Rectangle<int> area, bool showName,
                                juce::Component& parent, ValueText text, const juce::String& name)
    : effect (e), paramIndex (index), knob (knobCellDefOf (e, index)), valueText (std::move (text))
{
    // An area lower than 44 moves the knob up by half the shortfall, which keeps it centred:
    // height 30 gives 14 / 2 = 7 px.
    knob.setBounds (area.getCentreX() - 22, area.getY() - std::max (44 - area.getHeight(), 0) / 2, 44, 44);
    knob.setTitle (paramText (knob.getParamDef().name));
    shownValue = effect.param (paramIndex);
    knob.setValue (shownValue, juce::dontSendNotification);
    knob.onValueChange = [this]
    {
        effect.setParamClamped (paramIndex, (float) knob.getValue());
        // Read back because the effect may have clamped the value; the next sync then finds
        // nothing to do.
        shownValue = effect.param (paramIndex);
        valueLabel.setText (textFor (shownValue), juce::dontSendNotification);
    };
    parent.addAndMakeVisible (knob);

    const int valueTop = area.getY() + 46;
    valueLabel.setFont (semiboldFont (10.0f));
    valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setBorderSize ({});
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.setBounds (area.getX(), valueTop, area.getWidth(), std::clamp (area.getBottom() - valueTop, 0, 13));
    valueLabel.setText (textFor (shownValue), juce::dontSendNotification);
    parent.addAndMakeVisible (valueLabel);

    if (showName)
    {
        // The name gets what the value text leaves: an area 71 high has 25 px below the knob, 13
        // for the value and 12 for the name.
        const int nameTop = valueLabel.getBottom();
        nameLabel.setFont (boldFont (9.0f));
        nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff909098));
        nameLabel.setJustificationType (juce::Justification::centred);
        nameLabel.setBorderSize ({});
        nameLabel.setInterceptsMouseClicks (false, false);
        nameLabel.setBounds (area.getX(), nameTop, area.getWidth(), std::clamp (area.getBottom() - nameTop, 0, 12));
        nameLabel.setText (name.isNotEmpty() ? name : paramText (knob.getParamDef().name).toUpperCase(),
                           juce::dontSendNotification);
        parent.addAndMakeVisible (nameLabel);
    }
}

juce::String EditorKnobCell::textFor (double value) const
{
    return valueText ? valueText (paramIndex, value) : formatParamValue (knob.getParamDef(), value);
}

void EditorKnobCell::sync()
{
    const float value = effect.param (paramIndex);

    // NaN never equals itself; two NaNs count as unchanged.
    if (value == shownValue || (value != value && shownValue != shownValue))
        return;

    shownValue = value;
    knob.setValue (value, juce::dontSendNotification);
    valueLabel.setText (textFor (value), juce::dontSendNotification);
}

void EditorKnobCell::setAlpha (float alpha)
{
    knob.setAlpha (alpha);
    valueLabel.setAlpha (alpha);
    // Without showName this label has no parent, so the call shows nothing.
    nameLabel.setAlpha (alpha);
}

void EditorKnobCell::setEnabled (bool enabled)
{
    knob.setEnabled (enabled);
    valueLabel.setEnabled (enabled);
    nameLabel.setEnabled (enabled);
}

} // namespace ondrel
