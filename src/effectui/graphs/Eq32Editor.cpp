/*
 * Edits a bank of band gains with faders and draws the resulting response above them. The mode
 * parameter and the editor's own choice of side select which of two gain banks the faders, the
 * Flat button and the graph work on; gainOffset makes that decision for all of them. Controls
 * write to the effect first, and the graph is then computed from the effect's values, not from the
 * sliders. A 50 ms timer feeds the analyser display and, at a slower pace, pulls in changes made
 * elsewhere through syncFromEffect.
 */
#include "effectui/graphs/Eq32Editor.h"

#include "core/Translation.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrel
{

namespace
{
    const juce::Rectangle<int> eq32FadersPanel (4, 157, 1040, 250);
    const juce::Rectangle<int> eq32RangePanel (4, 410, 168, 97);
    const juce::Rectangle<int> eq32ModePanel (175, 410, 300, 97);
    const juce::Rectangle<int> eq32QPanel (478, 410, 112, 97);
    const juce::Rectangle<int> eq32OutPanel (593, 410, 112, 97);
    const juce::Rectangle<int> eq32ToolsPanel (708, 410, 336, 97);

    // One caption for each band, in band order; the fader loop indexes this table with the same k
    // as the gain parameters.
    const char* const eq32FaderCaptions[eq32NumBands] = {
        "20", "25", "31", "40", "50", "63", "80", "100", "125", "160", "200", "250", "315", "400", "500", "630",
        "800", "1k", "1.2k", "1.6k", "2k", "2.5k", "3.1k", "4k", "5k", "6.3k", "8k", "10k", "12k", "16k", "18k", "20k"
    };

    void setEq32OnColours (juce::Button& button)
    {
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    void styleEq32Label (juce::Label& label, juce::Font font)
    {
        label.setJustificationType (juce::Justification::centred);
        label.setFont (font);
        label.setInterceptsMouseClicks (false, false);
    }

    // Writes only on a change and without notification, so syncing a button does not run its
    // onClick.
    void setEq32Toggle (juce::Button& button, bool on)
    {
        if (button.getToggleState() != on)
            button.setToggleState (on, juce::dontSendNotification);
    }
}

// The effect has to define both knob parameters, because their definitions are dereferenced before
// the body runs.
Eq32Editor::Eq32Editor (Eq32Effect& eq)
    : qKnob (*eq.paramDef (Eq32Effect::q)), outKnob (*eq.paramDef (Eq32Effect::outGain)), effect (eq)
{
    // NaN compares unequal to everything, so the first setBandValueText fills each label. Starting
    // at 0 would leave the labels of flat bands empty.
    std::fill (std::begin (shownGains), std::end (shownGains), std::numeric_limits<float>::quiet_NaN());

    // 1. The graph.
    graph.setBounds (4, 4, 1040, 150);
    addAndMakeVisible (graph);

    // 2. The faders.
    for (int k = 0; k < eq32NumBands; ++k)
    {
        auto slider = std::make_unique<BandSlider> (k);
        // The raw pointer stays valid after the unique_ptr moves into the vector, since the slider
        // itself does not move.
        auto* s = slider.get();
        s->setBounds (12 + 32 * k, 187, 32, 200);
        s->onValueChange = [this, s]
        {
            if (syncing)
                return;

            // Stored before updateGraph, which reads the gains back from the effect and would
            // otherwise draw the old one.
            effect.setParamClamped (gainOffset() + s->band, (float) s->getValue());
            setBandValueText (s->band, s->getValue());
            updateGraph();
        };

        styleEq32Label (s->valueLabel, semiboldFont (10.0f));
        s->valueLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
        s->valueLabel.setBounds (10 + 32 * k, 173, 36, 14);
        s->captionLabel.setText (eq32FaderCaptions[k], juce::dontSendNotification);
        styleEq32Label (s->captionLabel, juce::Font (9.5f));
        s->captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff909098));
        s->captionLabel.setBounds (10 + 32 * k, 387, 36, 14);

        addAndMakeVisible (*s);
        addAndMakeVisible (s->valueLabel);
        addAndMakeVisible (s->captionLabel);
        // Appended in band order, which setBandValueText needs because it uses the band as index
        // into this vector.
        sliders.push_back (std::move (slider));
    }

    // 3. The range.
    const char* const rangeTexts[] = { "+-6", "+-12", "+-18" };

    for (int k = 0; k < 3; ++k)
    {
        auto& b = rangeButtons[k];
        b.setButtonText (rangeTexts[k]);
        b.setRadioGroupId (3201);
        b.setClickingTogglesState (true);
        b.setTitle (juce::String ("Range ") + rangeTexts[k] + " dB");
        setEq32OnColours (b);
        b.setBounds (14 + 50 * k, 450, 46, 26);
        b.onClick = [this, k]
        {
            // Acts only if the button ends up on, so a radio button that is being switched off
            // cannot select its own range.
            if (rangeButtons[k].getToggleState())
                setRange (k);
        };
        addAndMakeVisible (b);
    }

    // 4. The mode.
    const char* const modeTexts[] = { "Single Stereo", "Dual Mono" };

    for (int k = 0; k < 2; ++k)
    {
        auto& b = modeButtons[k];
        b.setButtonText (modeTexts[k]);
        b.setRadioGroupId (3202);
        b.setClickingTogglesState (true);
        b.setTitle (modeTexts[k]);
        setEq32OnColours (b);
        b.setBounds (185 + 100 * k, 434, 96, 26);
        b.onClick = [this, k]
        {
            if (modeButtons[k].getToggleState())
            {
                effect.setParamClamped (Eq32Effect::mode, (float) k);
                // A full repaint is needed because the fader panel's caption is painted by the
                // editor and depends on the mode.
                syncFromEffect (true);
            }
        };
        addAndMakeVisible (b);
    }

    // 5. The side (editor state only).
    const char* const sideTexts[] = { "L", "R" };
    const juce::String sideTitles[] = { translate ("Edit the left channel"), translate ("Edit the right channel") };

    for (int k = 0; k < 2; ++k)
    {
        auto& b = sideButtons[k];
        b.setButtonText (sideTexts[k]);
        b.setRadioGroupId (3203);
        b.setClickingTogglesState (true);
        b.setTitle (sideTitles[k]);
        setEq32OnColours (b);
        b.setBounds (385 + 40 * k, 434, 36, 26);
        b.onClick = [this, k]
        {
            if (sideButtons[k].getToggleState())
            {
                // Set before the sync, since gainOffset reads it to pick the bank. The choice is
                // not stored in the effect.
                editedSide = k;
                syncFromEffect (true);
            }
        };
        // Added hidden; syncFromEffect shows the side buttons only in Dual Mono.
        addChildComponent (b);
    }

    // 6.
    dualMonoLabel.setText (translate ("Dual Mono: the faders edit one side"), juce::dontSendNotification);
    dualMonoLabel.setFont (juce::Font (10.0f));
    dualMonoLabel.setColour (juce::Label::textColourId, juce::Colour (0xff909098));
    dualMonoLabel.setInterceptsMouseClicks (false, false);
    dualMonoLabel.setBounds (185, 470, 280, 16);
    addChildComponent (dualMonoLabel);

    // 7. The knobs.
    setupKnob (qKnob, qValue, qCaption, "Q", Eq32Effect::q, eq32QPanel);
    setupKnob (outKnob, outValue, outCaption, translate ("OUT GAIN"), Eq32Effect::outGain, eq32OutPanel);

    // 8. RTA.
    rtaButton.setButtonText (translate ("RTA"));
    rtaButton.setClickingTogglesState (true);
    rtaButton.setTitle (translate ("Analyser on or off"));
    rtaButton.setBounds (718, 434, 316, 26);
    setEq32OnColours (rtaButton);
    rtaButton.onClick = [this]
    {
        const bool on = rtaButton.getToggleState();
        effect.setParamClamped (Eq32Effect::rta, on ? 1.0f : 0.0f);

        // Swapping with an empty temporary drops the last spectrum and releases its storage, which
        // clear() would not do.
        if (! on)
            std::vector<float>().swap (graph.analyser);

        graph.repaint();
    };
    addAndMakeVisible (rtaButton);

    // 9. Flat.
    flatButton.setButtonText (translate ("Flat"));
    flatButton.setTitle (translate ("Flat, all bands of the edited side to 0 dB"));
    flatButton.setTooltip (translate ("All bands of the edited side to 0 dB"));
    flatButton.setBounds (718, 466, 316, 26);
    flatButton.onClick = [this]
    {
        // Only the bank being edited goes to 0 dB; in Dual Mono the other side keeps its gains.
        const int offset = gainOffset();

        for (int k = 0; k < eq32NumBands; ++k)
            effect.setParamClamped (offset + k, 0.0f);

        syncFromEffect (true);
    };
    addAndMakeVisible (flatButton);

    // 10. The analyser's columns for this graph, so that not even the first tick allocates.
    analyser.planColumns ((int) graph.plotWidth(), effect.sampleRate);
    display.reserve ((size_t) EqAnalyser::columnCount ((int) graph.plotWidth()));
    // Both buffers get the same room because the timer swaps them, so each takes its turn as the
    // one being filled.
    graph.analyser.reserve (display.capacity());

    // 11.
    setSize (editorWidth, editorHeight);
    // Needs the sliders, buttons and labels built above. It sets the fader ranges and fills the
    // band labels before the timer starts.
    syncFromEffect (true);
    startTimer (50);
}

Eq32Editor::~Eq32Editor()
{
    stopTimer();
}

// Places a knob with its value and caption in a panel and ties it to a parameter. The callback
// holds references to the knob and label, so both have to live as long as the editor, as its
// members do.
void Eq32Editor::setupKnob (EffectKnob& knob, juce::Label& value, juce::Label& caption, const juce::String& text,
                            int paramIndex, juce::Rectangle<int> panel)
{
    knob.setValue ((double) effect.param (paramIndex), juce::dontSendNotification);
    knob.onValueChange = [this, &knob, &value, paramIndex]
    {
        const auto* def = effect.setParamClamped (paramIndex, (float) knob.getValue());

        // A null definition means there is nothing to format with, so the old text stays.
        if (def != nullptr)
            value.setText (formatParamValue (*def, knob.getValue()), juce::dontSendNotification);
    };
    addAndMakeVisible (knob);

    styleEq32Label (value, semiboldFont (10.0f));
    value.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
    value.setText (formatParamValue (knob.getParamDef(), knob.getValue()), juce::dontSendNotification);

    caption.setText (text, juce::dontSendNotification);
    styleEq32Label (caption, boldFont (9.0f));
    caption.setColour (juce::Label::textColourId, juce::Colour (0xff909098));

    // Centre line of the panel: for the Q panel 478 + 112 / 2 = 534, so the 44 px knob spans 512
    // to 556.
    const int c = panel.getX() + panel.getWidth() / 2;
    knob.setBounds (c - 22, panel.getY() + 22, 44, 44);
    value.setBounds (c - 31, panel.getY() + 68, 62, 13);
    caption.setBounds (c - 31, panel.getY() + 81, 62, 12);
    addAndMakeVisible (value);
    addAndMakeVisible (caption);
}

//==============================================================================
float Eq32Editor::rangeDbOf (float rangeValue) noexcept
{
    // Rounds to the nearest choice and covers values outside the list: 0 or less gives 6 dB, 1
    // gives 12 dB, 2 or more gives 18 dB.
    const auto r = std::lround (rangeValue);
    return r <= 0 ? 6.0f : r == 1 ? 12.0f : 18.0f;
}

// Start of the edited bank. In Single Stereo the chosen side is ignored but remembered, so it
// applies again on return to Dual Mono.
int Eq32Editor::gainOffset() const noexcept
{
    return effect.param (Eq32Effect::mode) > 0.5f && editedSide == 1 ? (int) Eq32Effect::firstRightBand : 0;
}

void Eq32Editor::syncKnob (EffectKnob& knob, juce::Label& value, int paramIndex)
{
    const auto v = (double) effect.param (paramIndex);

    // The small tolerance ignores rounding differences, so an idle sync neither moves the knob nor
    // formats text.
    if (std::abs (knob.getValue() - v) > 1.0e-6)
    {
        knob.setValue (v, juce::dontSendNotification);
        value.setText (formatParamValue (knob.getParamDef(), v), juce::dontSendNotification);
    }
}

// Brings every control in line with the effect. repaintAll is for changes that also affect the
// painted panel captions; the timer passes false.
void Eq32Editor::syncFromEffect (bool repaintAll)
{
    const bool dualMono = effect.param (Eq32Effect::mode) > 0.5f;
    const auto rangeChoice = std::lround (effect.param (Eq32Effect::range));

    for (int k = 0; k < 3; ++k)
        setEq32Toggle (rangeButtons[k], k == rangeChoice);

    for (int k = 0; k < 2; ++k)
    {
        setEq32Toggle (modeButtons[k], k == (dualMono ? 1 : 0));
        setEq32Toggle (sideButtons[k], k == editedSide);
        sideButtons[k].setVisible (dualMono);
    }

    dualMonoLabel.setVisible (dualMono);

    // The fader limits are symmetric about 0 dB, so one number describes them.
    const double range = rangeDbOf (effect.param (Eq32Effect::range));
    const int offset = gainOffset();

    for (auto& s : sliders)
    {
        // The range is set before the value; otherwise a gain of 10 dB would be cut to the old
        // limit when the range widens from 6 to 18.
        if (s->getMinimum() != -range || s->getMaximum() != range)
            s->setRange (-range, range, 0.5);

        const float g = effect.param (offset + s->band);

        // A fader held with the mouse is left alone, so a sync does not pull it away from the
        // user's hand.
        if (! s->isMouseButtonDown() && std::abs (s->getValue() - (double) g) > 1.0e-4)
        {
            syncing = true;
            s->setValue ((double) g, juce::dontSendNotification);
            syncing = false;
        }

        // Takes the effect's gain, not the slider's value, so the text is right even for a fader
        // that was skipped.
        setBandValueText (s->band, g);
    }

    syncKnob (qKnob, qValue, Eq32Effect::q);
    syncKnob (outKnob, outValue, Eq32Effect::outGain);
    setEq32Toggle (rtaButton, effect.param (Eq32Effect::rta) > 0.5f);

    updateGraph();

    if (repaintAll)
        repaint();
}

// Recomputes the response for the bank being edited. Reading from the effect means that the curve
// shows the gains as stored, after clamping.
void Eq32Editor::updateGraph()
{
    float gains[eq32NumBands];
    const int offset = gainOffset();

    for (int k = 0; k < eq32NumBands; ++k)
        gains[k] = effect.param (offset + k);

    graph.rangeDb = rangeDbOf (effect.param (Eq32Effect::range));
    computeEq32BandCoefficients (graph.response, gains, effect.param (Eq32Effect::q), effect.sampleRate);
    graph.repaint();
}

void Eq32Editor::setBandValueText (int band, double gainDb)
{
    // The band indexes both shownGains and sliders, so a value outside them is refused first.
    if (band < 0 || band >= eq32NumBands)
        return;

    // Only a changed value is formatted again, so that a quiet refresh allocates nothing.
    const auto g = (float) gainDb;

    if (g == shownGains[band])
        return;

    shownGains[band] = g;
    // One decimal and an explicit plus: 3 gives "+3.0", -4.5 gives "-4.5", and zero is a plain
    // "0".
    const auto text = g == 0.0f ? juce::String ("0") : (g > 0.0f ? "+" : "") + juce::String (gainDb, 1);
    sliders[(size_t) band]->valueLabel.setText (text, juce::dontSendNotification);
}

// Stores the new range and pulls every gain that lies outside it to the nearest limit: at 6 dB,
// +9.5 becomes +6 and -12 becomes -6. The cut is written to the effect, so choosing a wider range
// later does not bring the old gains back.
void Eq32Editor::setRange (int choice)
{
    effect.setParamClamped (Eq32Effect::range, (float) choice);
    const float range = rangeDbOf (effect.param (Eq32Effect::range));

    // Both banks are limited, including the one not shown, so switching sides cannot bring up a
    // gain beyond the faders' range.
    for (const int first : { (int) Eq32Effect::firstBand, (int) Eq32Effect::firstRightBand })
        for (int k = 0; k < eq32NumBands; ++k)
            if (const float g = effect.param (first + k); std::abs (g) > range)
                effect.setParamClamped (first + k, g > 0.0f ? range : -range);

    syncFromEffect (true);
}

// Names the side only in Dual Mono. The text is read at paint time, so a change of mode or side
// has to trigger a repaint.
juce::String Eq32Editor::fadersCaption() const
{
    if (effect.param (Eq32Effect::mode) > 0.5f)
        return translate (editedSide == 1 ? "BANDS (1/3 octave)   -   RIGHT" : "BANDS (1/3 octave)   -   LEFT");

    return translate ("BANDS (1/3 octave)");
}

//==============================================================================
void Eq32Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, eq32FadersPanel, fadersCaption(), false);
    drawSectionPanel (g, eq32RangePanel, translate ("RANGE"), false);
    drawSectionPanel (g, eq32ModePanel, translate ("MODE"), false);
    drawSectionPanel (g, eq32QPanel, "Q", false);
    drawSectionPanel (g, eq32OutPanel, translate ("OUT GAIN"), false);
    drawSectionPanel (g, eq32ToolsPanel, translate ("TOOLS"), false);
}

void Eq32Editor::timerCallback()
{
    ++tickCount;

    // Every fourth tick, about 200 ms, and not while a mouse button is down, so a drag on any
    // control is not disturbed.
    if (tickCount % 4 == 0 && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        syncFromEffect (false);

    // The analyser runs only with RTA on, and the graph is redrawn only when tick reports true.
    if (effect.param (Eq32Effect::rta) >= 0.5f && analyser.tick (effect, (int) graph.plotWidth(), display))
    {
        // Gives the graph the new columns and takes its old buffer back for the next tick, with no
        // copying.
        graph.analyser.swap (display);
        graph.repaint();
    }
}

} // namespace ondrel
