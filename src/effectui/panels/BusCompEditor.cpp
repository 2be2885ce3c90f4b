/*
 * Lays out the needle face, nine knobs and three buttons, and keeps them in line with the
 * compressor. A click writes a parameter, announces the change and calls syncFromEffect, which
 * reads everything back; the timer calls the same method, so changes made elsewhere show up too.
 * The Fade button depends on two inputs, the parameter for the direction and the bus's fade level
 * for the progress. The constructor syncs once before starting the timer, and the destructor stops
 * the timer before it detaches the buttons' listener.
 */
#include "effectui/panels/BusCompEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"

#include <cmath>
#include <cstdlib>

namespace ondrel
{

namespace
{
// The position in this list is the parameter index passed to the effect, so a new entry anywhere
// but at the end shifts the ones after it.
enum BusParam
{
    pThreshold, pRatio, pAttack, pRelease, pMakeUp, pScFilter, pMix, pTrim, pRate, pIn, pAnalog, pFade
};

// Three columns of three knobs, column by column from the top.
constexpr int busKnobColumns[3][3] = { { pThreshold, pAttack, pRatio }, { pScFilter, pMix, pTrim }, { pMakeUp, pRelease, pRate } };

// An effect of this type id whose table lacks a parameter gets an empty descriptor for it.
const ParamDef& busDefOf (const InsertEffect& effect, int paramIndex)
{
    // Static, so the returned reference stays valid after the call.
    static const ParamDef noBusParam;
    const auto* def = effect.paramDef (paramIndex);
    return def != nullptr ? *def : noBusParam;
}

bool busSnapRequested()
{
    const char* snap = std::getenv ("ONDRELVU_SNAP");
    // A variable that is set but empty counts as not requested.
    return snap != nullptr && *snap != 0;
}

float busFiniteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

//==============================================================================
BusCompEditor::BusCompEditor (BusCompEffect& fx)
    : effect (fx),
      face (fx),
      bank (fx, *this),
      accent (categoryAccentColour ("Compressor"))
{
    setSize (editorWidth, editorHeight);
    face.setBounds (10, 10, 420, 210);
    addAndMakeVisible (face);

    bank.valueText = [this] (int paramIndex, double value) { return knobValueText (effect, paramIndex, value); };

    // The column centres come to 80, 220 and 360. The rows below start 24 px under the panel's top
    // and are 85 px apart, at 252, 337 and 422.
    const int columnX[3] = { panelArea.getX() + 70, panelArea.getCentreX(), panelArea.getRight() - 70 };

    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            bank.add (busKnobColumns[column][row],
                      { columnX[column] - KnobBank::cellWidth / 2, panelArea.getY() + 24 + 85 * row, KnobBank::cellWidth,
                        KnobBank::cellHeight });

    addToggle (inButton, pIn, "IN", "In", translate ("Compressor in or out. Out = no compression and no make-up."),
               { 30, 536, 120, 36 });
    addToggle (analogButton, pAnalog, translate ("ANALOG"), translate ("Analog"),
               translate ("Adds a little odd harmonic distortion that grows with the gain reduction, like an analog VCA."),
               { 160, 536, 120, 36 });
    setUpFadeButton();

    // Gives the Fade button its first caption, which setUpFadeButton leaves unset, and loads the
    // knobs and lamps before the first paint.
    syncFromEffect();

    // The 200 steps stand for 200 x 16 = 3200 ms of needle movement, done at once so that a
    // snapshot does not catch the needle on its way.
    if (busSnapRequested())
        for (int i = 0; i < snapSteps; ++i)
            face.tick();

    startTimer (tickMillis);
}

BusCompEditor::~BusCompEditor()
{
    stopTimer();

    // Undoes the attach calls while the clicker and the buttons all still exist.
    for (auto* button : { &inButton, &analogButton, &fadeButton })
        button->removeMouseListener (&clicker);
}

//==============================================================================
juce::String BusCompEditor::knobValueText (const InsertEffect& effect, int paramIndex, double value)
{
    // 19.9 reads "Off", 20 reads "20 Hz" and 80.4 reads "80 Hz".
    if (paramIndex == pScFilter)
        return value < 20.0 ? translate ("Off") : juce::String (juce::roundToInt (value)) + " Hz";

    return formatParamValue (busDefOf (effect, paramIndex), value);
}

juce::String BusCompEditor::fadeButtonText (float fade, float level)
{
    // The parameter picks the direction and the level tells whether the fade has arrived. With
    // fade 1, a level of 0.4 is FADING OUT and 0.001 is FADED OUT; with fade 0, 0.4 is FADING IN
    // and 1.0 is FADE OFF. The small margins at both ends accept a level that only comes close to
    // its target.
    if (fade > 0.5f)
        return level <= 0.001f ? translate ("FADED OUT") : translate ("FADING OUT");

    return level < 0.999f ? translate ("FADING IN") : translate ("FADE OFF");
}

bool BusCompEditor::fadeButtonLit (float fade, float level) noexcept
{
    // Uses the same limits as fadeButtonText, so the button is dark exactly when its caption is
    // FADE OFF. Change them together.
    return fade > 0.5f || level < 0.999f;
}

void BusCompEditor::addToggle (juce::TextButton& button, int paramIndex, const juce::String& text, const juce::String& title,
                               const juce::String& description, juce::Rectangle<int> bounds)
{
    button.setButtonText (text);
    button.setClickingTogglesState (false);
    button.setTitle (title);
    button.setDescription (description);
    button.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha ((juce::uint8) 0x99));
    button.setBounds (bounds);

    // The index and the title are captured by value, since the parameters they come from are gone
    // by the time of a click.
    button.onClick = [this, paramIndex, title]
    {
        // Read before the write, so this is the state being switched to: a value below 0.5 was off
        // and now goes on.
        const auto switchedOn = effect.param (paramIndex) < 0.5f;
        effect.setParamClamped (paramIndex, switchedOn ? 1.0f : 0.0f);
        announce (translate (switchedOn ? "{1} on" : "{1} off", title));
        syncFromEffect();
    };

    addAndMakeVisible (button);
    clicker.attach (button, paramNameText (busDefOf (effect, paramIndex)));
}

void BusCompEditor::setUpFadeButton()
{
    fadeButton.setClickingTogglesState (false);
    fadeButton.setTitle (translate ("Fade"));
    fadeButton.setDescription (translate ("Fades the bus out over Rate-S seconds. Press again to fade it in."));
    fadeButton.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha ((juce::uint8) 0x99));
    fadeButton.setBounds (290, 536, 120, 36);

    fadeButton.onClick = [this]
    {
        // This holds the old state, unlike the flag in addToggle, so "on" leads to writing 0 and
        // announcing a fade in.
        const auto wasOn = effect.param (pFade) >= 0.5f;
        effect.setParamClamped (pFade, wasOn ? 0.0f : 1.0f);
        announce (wasOn ? translate ("Fade in") : translate ("Fade out"));
        // Updates the light and the caption right away; the timer's own sync could be up to 240 ms
        // off.
        syncFromEffect();
    };

    addAndMakeVisible (fadeButton);
    clicker.attach (fadeButton, paramNameText (busDefOf (effect, pFade)));
}

void BusCompEditor::syncFromEffect()
{
    bank.syncFromEffect();

    // Without notification, so a sync does not trigger onClick and flip the parameter it has just
    // read.
    inButton.setToggleState (effect.param (pIn) > 0.5f, juce::dontSendNotification);
    analogButton.setToggleState (effect.param (pAnalog) > 0.5f, juce::dontSendNotification);

    // A level that is not finite counts as fully faded in.
    const auto fade = effect.param (pFade);
    const auto level = busFiniteOr (effect.fadeLevel(), 1.0f);
    fadeButton.setToggleState (fadeButtonLit (fade, level), juce::dontSendNotification);
    fadeButton.setButtonText (fadeButtonText (fade, level));
}

//==============================================================================
void BusCompEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    drawSectionPanel (g, panelArea, translate ("MASTER BUS COMPRESSOR"), false);
}

void BusCompEditor::timerCallback()
{
    face.tick();

    // 15 ticks of 16 ms sync the controls about every 240 ms, which is also how often the Fade
    // caption follows a running fade.
    if (++tickCount >= ticksPerSync)
    {
        tickCount = 0;
        syncFromEffect();
    }
}

} // namespace ondrel
