/*
 * Lays out the controls of a vinyl noise effect and animates a drawn record beside them. The
 * effect's parameters hold the settings: syncFromEffect copies them to the knobs, pills and
 * switch, after a click on the switch and again at a steady pace from the timer. The same timer
 * advances the angle by the speed parameter, and paintRecord turns that angle into light moving
 * over the disc.
 */
#include "effectui/panels/VinylNoiseEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr int vinylSpeedParam = 12;
constexpr int vinylHumFreqParam = 9;
constexpr int vinylNoiseOnlyParam = 20;
constexpr int vinylTicksPerSync = 15;

// Darkens the accent to two thirds for the label's edge, cutting each channel down to a whole
// number: 200 becomes 133. Alpha is kept.
juce::Colour vinylLabelRim (juce::uint32 accent) noexcept
{
    const auto c = juce::Colour (accent);
    auto dim = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * 0.6666667f); };
    return juce::Colour (dim (c.getRed()), dim (c.getGreen()), dim (c.getBlue()), c.getAlpha());
}
} // namespace

//==============================================================================
float VinylNoiseEditor::turnsPerMinute (float speedValue) noexcept
{
    constexpr float turns[] = { 33.333332f, 45.0f, 78.0f };
    // The finite check comes before lround, whose result is unspecified for NaN or infinity; such
    // a value reads as index 0. A stored 1.6 rounds to 2 and gives 78.
    const auto index = std::isfinite (speedValue) ? juce::jlimit (0, 2, (int) std::lround (speedValue)) : 0;
    return turns[index];
}

VinylNoiseEditor::VinylNoiseEditor (InsertEffect& fx)
    : accent (categoryAccentColour ("Vinyl Noise")),
      bank (fx, *this),
      meter (&fx),
      effect (fx)
{
    setSize (editorWidth, editorHeight);

    // The meter takes the rest of the bottom row: the output panel ends at 646, so it runs from
    // 654 to 750, where the panels above end.
    meter.setBounds (outputPanel.getRight() + 8, wornPanel.getY(), 750 - (outputPanel.getRight() + 8), wornPanel.getHeight());
    addAndMakeVisible (meter);

    auto addRow = [this] (std::initializer_list<int> params, int x, int y)
    {
        for (const auto p : params)
        {
            bank.add (p, { x, y, KnobBank::cellWidth, KnobBank::cellHeight });
            x += KnobBank::cellWidth;
        }
    };
    addRow ({ 0, 1, 2, 3, 4, 5 }, cracklePanel.getX() + 14, cracklePanel.getY() + 22);
    addRow ({ 6, 7, 8 }, surfacePanel.getX() + 14, surfacePanel.getY() + 26);
    addRow ({ 10, 11 }, humPanel.getX() + 14, humPanel.getY() + 52);
    addRow ({ 13, 14, 15, 16 }, wornPanel.getX() + 9, wornPanel.getY() + 26);
    addRow ({ 17, 18, 19 }, outputPanel.getX() + 10, outputPanel.getY() + 26);

    addPills (vinylSpeedParam, { "33", "45", "78" },
              { recordPanel.getX() + 10, recordPanel.getBottom() - 38, recordPanel.getWidth() - 20, 28 },
              translate ("Record speed"));
    addPills (vinylHumFreqParam, { "50 Hz", "60 Hz" }, { humPanel.getX() + 10, humPanel.getY() + 22, humPanel.getWidth() - 20, 26 },
              translate ("Hum frequency"));

    noiseOnlyButton.setButtonText (translate ("Noise only"));
    // A click must not flip the button itself: syncFromEffect sets its state, so it shows what the
    // effect has stored.
    noiseOnlyButton.setClickingTogglesState (false);
    noiseOnlyButton.setTitle (translate ("Noise only"));
    noiseOnlyButton.setDescription (translate ("Plays only the noise, crackle and hum. The signal itself is muted. For setting "
                                               "the level of the noise."));
    noiseOnlyButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (accent).withAlpha ((juce::uint8) 0x8c));
    noiseOnlyButton.onClick = [this] { toggleNoiseOnly(); };
    noiseOnlyButton.setBounds (outputPanel.getX() + 208, outputPanel.getY() + 40, 112, 30);
    addAndMakeVisible (noiseOnlyButton);
    // Every effect of this type id gets this editor; one that lacks the parameter learns nothing.
    const auto* noiseOnlyDef = fx.paramDef (vinylNoiseOnlyParam);
    clicker.attach (noiseOnlyButton, noiseOnlyDef != nullptr ? paramNameText (*noiseOnlyDef) : juce::String());

    syncFromEffect();
    startTimer (33);
}

VinylNoiseEditor::~VinylNoiseEditor()
{
    // Ticks end first, since they walk pillRows; the rows are then deleted while the clicker
    // handed to them still exists.
    stopTimer();
    pillRows.clear();
    clicker.names.clear();
}

void VinylNoiseEditor::addPills (int paramIndex, const juce::StringArray& options, juce::Rectangle<int> area,
                                 const juce::String& title)
{
    const auto look = PillRow::Look::titled (options, title, juce::Colour (accent).withAlpha ((juce::uint8) 0x8c));
    PillRow::add (pillRows, *this, effect, clicker, paramIndex, look, area, [this] { syncFromEffect(); });
}

void VinylNoiseEditor::toggleNoiseOnly()
{
    // The new state is worked out from the parameter, not from the button, which may lag behind it
    // until the next sync.
    const auto on = effect.param (vinylNoiseOnlyParam) < 0.5f;
    effect.setParamClamped (vinylNoiseOnlyParam, on ? 1.0f : 0.0f);
    announce (translate (on ? "Noise only on" : "Noise only off"));
    syncFromEffect();
}

void VinylNoiseEditor::syncFromEffect()
{
    bank.syncFromEffect();

    for (auto* row : pillRows)
        row->sync (effect);

    // Without a notification, showing the stored state does not count as a click, which would
    // toggle the parameter again.
    noiseOnlyButton.setToggleState (effect.param (vinylNoiseOnlyParam) > 0.5f, juce::dontSendNotification);
}

void VinylNoiseEditor::timerCallback()
{
    // Dividing by 30 takes a tick as a thirtieth of a second, close to the timer's 33 ms. At 45
    // turns a minute, 0.75 a second, a tick adds 0.157 radians or 9 degrees.
    angle += turnsPerMinute (effect.param (vinylSpeedParam)) / 60.0f * juce::MathConstants<float>::twoPi / 30.0f;

    // One subtraction is enough: the largest step, at 78 turns, is about 0.27 radians.
    if (angle > juce::MathConstants<float>::twoPi)
        angle -= juce::MathConstants<float>::twoPi;

    repaint (recordPanel);

    if (++tickCount >= vinylTicksPerSync)
    {
        tickCount = 0;
        syncFromEffect();
    }
}

void VinylNoiseEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, recordPanel, translate ("RECORD"), false);
    drawSectionPanel (g, cracklePanel, translate ("CRACKLE & POP"), true);
    drawSectionPanel (g, surfacePanel, translate ("SURFACE"), false);
    drawSectionPanel (g, humPanel, translate ("HUM"), false);
    drawSectionPanel (g, wornPanel, translate ("WORN"), false);
    drawSectionPanel (g, outputPanel, translate ("OUTPUT"), false);
    paintRecord (g);
}

// Paints from back to front: disc, grooves, light, label, centre hole, then the arm. Only the two
// wedges of light use the angle; the label and its words stand still.
void VinylNoiseEditor::paintRecord (juce::Graphics& g) const
{
    const auto r = recordPanel;
    const auto cx = (float) r.getX() + 100.0f;
    // The centre lies at (110, 118), so the disc of radius 84 reaches down to 202 and stays clear
    // of the speed pills, which begin at 208.
    const auto cy = (float) r.getY() + 108.0f;
    auto circle = [cx, cy] (float radius) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre ({ cx, cy }); };

    g.setColour (juce::Colour (0xff0b0b0d));
    g.fillEllipse (circle (84.0f));
    g.setColour (juce::Colour (0xff2a2a30));
    g.drawEllipse (circle (84.0f), 1.0f);

    g.setColour (juce::Colour (0xff1b1b20));

    for (float radius = 36.0f; radius < 82.0f; radius += 6.0f)
        g.drawEllipse (circle (radius), 1.0f);

    g.setColour (juce::Colour (0x12ffffff));

    for (int k = 0; k < 2; ++k)
    {
        // The wedges sit half a turn apart, each 0.5 radians wide. The inner 0.38 of the radius is
        // left out, about 31 of 82 pixels, so they begin just outside the label.
        const auto from = angle + (float) k * juce::MathConstants<float>::pi;
        juce::Path wedge;
        wedge.addPieSegment (cx - 82.0f, cy - 82.0f, 164.0f, 164.0f, from, from + 0.5f, 0.38f);
        g.fillPath (wedge);
    }

    g.setColour (juce::Colour (accent));
    g.fillEllipse (circle (28.0f));
    g.setColour (vinylLabelRim (accent));
    g.drawEllipse (circle (28.0f), 1.0f);

    const auto icx = (int) cx;
    const auto icy = (int) cy;
    g.setColour (juce::Colour (0xff2a1d0c));
    g.setFont (boldFont (10.0f));
    g.drawText (translate ("ONDREL"), juce::Rectangle<int> (icx - 28, icy - 12, 56, 12), juce::Justification::centred);
    g.setFont (juce::Font (8.0f));
    g.drawText (translate ("VINYL"), juce::Rectangle<int> (icx - 28, icy, 56, 10), juce::Justification::centred);

    g.setColour (juce::Colour (0xff111111));
    g.fillEllipse (circle (3.0f));

    const juce::Point<float> pivot ((float) r.getRight() - 16.0f, (float) r.getY() + 28.0f);
    g.setColour (juce::Colour (0xff9a9aa4));
    // The arm ends 44 right of and 62 below the centre, about 76 pixels away, so its tip rests on
    // the outer grooves.
    g.drawLine (pivot.x, pivot.y, cx + 44.0f, cy + 62.0f, 3.0f);
    g.setColour (juce::Colour (0xffbdbdc6));
    g.fillEllipse (cx + 39.0f, cy + 58.0f, 10.0f, 8.0f);

    const auto pivotBox = juce::Rectangle<float> (16.0f, 16.0f).withCentre (pivot);
    g.setColour (juce::Colour (0xff34343b));
    g.fillEllipse (pivotBox);
    g.setColour (juce::Colour (0xff6a6a74));
    g.drawEllipse (pivotBox, 1.0f);
}

} // namespace ondrel
