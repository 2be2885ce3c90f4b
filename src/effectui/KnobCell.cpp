/*
 * Ties an effect knob to a value held elsewhere, and draws a small level bar. A user's edit
 * travels from the knob's onValueChange to bind.set, while refresh carries outside changes back
 * from bind.get; both paths end in updateValueText, so the text follows the knob. LevelMeter
 * stores no level: each paint asks fillProportion, which calls the level function.
 */
#include "effectui/KnobCell.h"

#include "effectui/MeterScale.h"
#include "effectui/PanelBase.h"
#include "ui/Announce.h"

#include <cmath>

namespace ondrel
{

// bind is declared before knob, so it already holds the moved-in definition when the knob is built
// from bind.def; that member order must stay.
KnobCell::KnobCell (Bind b, const juce::String& cellTitle, const juce::String& label)
    : bind (std::move (b)), knob (bind.def), title (cellTitle)
{
    addAndMakeVisible (knob);

    for (auto* l : { &nameLabel, &valueLabel })
    {
        l->setJustificationType (juce::Justification::centred);
        l->setAccessible (false);
        l->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*l);
    }

    nameLabel.setText (label.isNotEmpty() ? label : juce::String (bind.def.name), juce::dontSendNotification);
    nameLabel.setFont (panelFont (13.0f, false));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
    valueLabel.setFont (panelFont (13.0f, true));
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white);

    knob.setTitle (title);

    if (bind.get)
        knob.setValue (bind.get(), juce::dontSendNotification);

    knob.onValueChange = [this]
    {
        // updating is true while refresh moves the knob, so a value that came from bind.get is
        // neither written back nor announced.
        if (! updating)
        {
            if (bind.set)
                bind.set ((float) knob.getValue());

            // During a drag the announcement is left to onDragEnd, so the many steps of one drag
            // are spoken once, at the end.
            if (! knob.isMouseButtonDown())
                announce (title + " " + knob.getTextFromValue (knob.getValue()));
        }

        updateValueText();
    };
    knob.onDragEnd = [this] { announce (title + " " + knob.getTextFromValue (knob.getValue())); };

    setSize (66, 78);
    updateValueText();
}

void KnobCell::resized()
{
    const int w = getWidth();
    nameLabel.setBounds (0, 0, w, 16);
    knob.setBounds ((w - 44) / 2, 17, 44, 44);
    valueLabel.setBounds (0, 61, w, 16);
}

void KnobCell::refresh()
{
    if (! bind.get)
        return;

    const auto a = (double) bind.get();

    // A NaN from bind.get fails this comparison and leaves the knob where it is.
    if (std::abs (a - knob.getValue()) > 0.0001)
    {
        updating = true;
        knob.setValue (a, juce::dontSendNotification);
        updating = false;
        updateValueText();
    }
}

void KnobCell::updateValueText()
{
    valueLabel.setText (knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
}

//==============================================================================
LevelMeter::LevelMeter (std::function<float()> level)
    : levelDb (std::move (level))
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

float LevelMeter::fillProportion() const
{
    const float db = levelDb ? levelDb() : -100.0f;
    // NaN is replaced before std::max, whose result with NaN depends on the argument order. A
    // missing function reads as -100, is raised to -60 and fills nothing; -3 dB fills 0.88.
    const auto p = (float) meterPosFromDb (std::max (std::isnan (db) ? -100.0f : db, -60.0f));
    return juce::jlimit (0.0f, 1.0f, p);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff101014));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 3.0f);

    const float p = fillProportion();

    // Both gradients span fixed parts of the meter rather than the filled length, so a colour
    // marks a level. In an upright meter 100 high the blend ends at y 35 and everything beneath is
    // green.
    if (w > 2 * h)
    {
        const int length = juce::roundToInt ((float) (w - 2) * p);
        juce::ColourGradient grad (juce::Colour (0xff40c040), 1.0f, 0.0f, juce::Colour (0xffe04040), (float) (w - 1), 0.0f, false);
        grad.addColour (0.7, juce::Colour (0xff40c040));
        grad.addColour (0.86, juce::Colour (0xffe0c040));
        g.setGradientFill (grad);
        g.fillRoundedRectangle (1.0f, 1.0f, (float) length, (float) (h - 2), 2.0f);
    }
    else
    {
        const int length = juce::roundToInt ((float) (h - 2) * p);
        juce::ColourGradient grad (juce::Colour (0xffe04040), 0.0f, 1.0f, juce::Colour (0xff40c040), 0.0f, 0.35f * (float) h, false);
        grad.addColour (0.12, juce::Colour (0xffe04040));
        grad.addColour (0.26, juce::Colour (0xffe0c040));
        g.setGradientFill (grad);
        g.fillRoundedRectangle (1.0f, (float) (h - 1 - length), (float) (w - 2), (float) length, 2.0f);
    }
}

} // namespace ondrel
