/*
 * Builds a harmony effect's editing panel, keeps its controls in step with the effect and draws
 * the live readings. The constructor places the controls at fixed pixel positions, reads the
 * effect's values into them and then starts a timer. A click or combo choice writes a parameter
 * through store, and the controls are then refreshed by reading the effect back, so the effect
 * holds the true value. Live data takes a second path: the timer copies the effect's status into
 * one member, which the note labels and the paint methods read. The voice rows must exist before
 * the first sync or tick, since both index them without checking.
 */
#include "effectui/graphs/HarmonizerEditor.h"

#include "core/Translation.h"
#include "effects/framework/PitchClassSets.h"
#include "effects/space/Harmonizer.h"
#include "effects/space/HarmonizerText.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

// Each rectangle is x, y, width, height in the editor's own pixels. The sections tile the fixed
// size with 3 px gaps and a 4 px margin: across, 4 + 150 = 154, then 157 to 489, 492 to 912 and
// 915 to 979, leaving 4 of 983. Changing one width means moving its neighbours and the literal
// positions in the build methods.
const juce::Rectangle<int> HarmonizerEditor::inputArea { 4, 4, 150, 325 };
const juce::Rectangle<int> HarmonizerEditor::harmonyArea { 157, 4, 332, 325 };
const juce::Rectangle<int> HarmonizerEditor::voicesArea { 492, 4, 420, 325 };
const juce::Rectangle<int> HarmonizerEditor::toneArea { 4, 332, 318, 97 };
const juce::Rectangle<int> HarmonizerEditor::outputArea { 325, 332, 132, 97 };
const juce::Rectangle<int> HarmonizerEditor::meterArea { 915, 4, 64, 325 };
// These areas are painted, not components, so the child controls have to be placed around them by
// hand. The pitch box ends at y 88 and the range buttons start at 96; the chord caption ends at
// 162, where the chord source box begins.
const juce::Rectangle<int> HarmonizerEditor::pitchBox { 12, 24, 134, 64 };
const juce::Rectangle<int> HarmonizerEditor::latencyArea { 12, 118, 134, 14 };
const juce::Rectangle<int> HarmonizerEditor::keyLineArea { 165, 74, 316, 18 };
const juce::Rectangle<int> HarmonizerEditor::chordBox { 165, 94, 222, 50 };
const juce::Rectangle<int> HarmonizerEditor::chordCaptionArea { 165, 150, 222, 12 };

namespace
{
    // The colour is ARGB with alpha 0x73, about 45 % opaque, so a lit button still shows some of
    // what lies behind it.
    constexpr juce::uint32 harmonizerOnColour = 0x7370a0e0;

    // Turns a float parameter into a usable index or count: 1.6 with limits 0 and 2 gives 2, and 7
    // gives 2 as well.
    int harmonizerRounded (float value, int lo, int hi) noexcept
    {
        // Rounding a NaN or infinity has no defined integer result, so such a value becomes the
        // lower limit before lround sees it.
        if (! std::isfinite (value))
            return lo;

        return std::clamp ((int) std::lround (value), lo, hi);
    }

    // Wraps any note or root into 0 to 11, negative input included.
    int harmonizerPitchClass (int p) noexcept
    {
        // In C++ the remainder takes the sign of p, hence the added 12 and the second remainder:
        // -1 gives -1, then 11; 14 gives 2, then 14, then 2.
        return ((p % 12) + 12) % 12;
    }

    // Shows a state without notifying listeners, so refreshing the buttons from the effect cannot
    // be mistaken for a click and write back to it.
    void setHarmonizerToggle (juce::Button& button, bool on)
    {
        if (button.getToggleState() != on)
            button.setToggleState (on, juce::dontSendNotification);
    }

    void setHarmonizerAlpha (juce::Component& c, float alpha)
    {
        if (c.getAlpha() != alpha)
            c.setAlpha (alpha);
    }

    // The empty border removes the label's default inset, so the text is justified within the full
    // bounds given to it. With mouse clicks off, the label lets them through to what lies beneath.
    void styleHarmonizerLabel (juce::Label& label, juce::Font font, juce::Colour colour, juce::Justification j)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        label.setJustificationType (j);
        label.setBorderSize ({});
        label.setInterceptsMouseClicks (false, false);
    }
}

//==============================================================================
HarmonizerEditor::HarmonizerEditor (HarmonizerEffect& e)
    : effect (e), outputMeter (&e), chordSource (e, Harmonizer::keySource), knobBank (e, *this)
{
    // Set before the first knob is added, so the bank has the formatter from the start. Capturing
    // this is sound because the bank is a member and cannot outlive the editor.
    knobBank.valueText = [this] (int p, double v) { return valueText (p, v); };
    setSize (editorWidth, editorHeight);
    outputMeter.setBounds (meterArea);
    addAndMakeVisible (outputMeter);

    buildInput();
    buildHarmony();
    buildVoices();

    static constexpr int toneParams[] = { Harmonizer::pitchLock, Harmonizer::glide, Harmonizer::humanize,
                                          Harmonizer::formant, Harmonizer::consonants };
    // The knobs stand side by side, each 62 px wide: x is 8, 70, 132, 194 and 256, and the last
    // ends at 318, inside the TONE section's right edge at 322.
    for (int k = 0; k < 5; ++k)
        addKnob (toneParams[k], { 8 + 62 * k, 352, 62, 71 }, true);

    addKnob (Harmonizer::dry, { 329, 352, 62, 71 }, true);
    addKnob (Harmonizer::harmony, { 391, 352, 62, 71 }, true);

    // This comes after the build calls because it dereferences every voice row with its level and
    // pan cells. The timer starts last for the same reason.
    syncFromEffect();
    startTimer (33);
}

HarmonizerEditor::~HarmonizerEditor()
{
    // Stops the callbacks while the members they use still exist; the Timer base class is
    // destroyed only after those members are gone.
    stopTimer();
}

//==============================================================================
HarmonizerEditor::KnobCell& HarmonizerEditor::addKnob (int paramIndex, juce::Rectangle<int> area, bool showName, int)
{
    // The tips are kept as source strings and translated when a knob is added. A parameter without
    // an entry, such as a voice's level or pan, gets no tooltip here.
    static const struct { int param; const char* tip; } tips[] = {
        { Harmonizer::gate, "Input level below which the voice is treated as silence (no harmony)." },
        { Harmonizer::pitchLock, "0 % = harmony follows the singer's intonation and vibrato. 100 % = harmony notes are exactly in tune." },
        { Harmonizer::glide, "How smoothly the harmony voices slide between notes." },
        { Harmonizer::humanize, "Small random timing and tuning differences between the voices (sounds like a real choir)." },
        { Harmonizer::formant, "Shift the vocal character of the harmony voices (lower = bigger, higher = smaller)." },
        { Harmonizer::consonants, "Level of s / t / f sounds in the harmony voices." },
        { Harmonizer::dry, "Level of the original (delayed) signal. Turn it all the way down for Off = harmony only." },
        { Harmonizer::harmony, "Overall level of all harmony voices. All the way down = Off." },
        { Harmonizer::chordResp, "How long a new chord must be heard before the harmony follows it." },
    };

    // The bank owns the cell. Callers get a reference, and the voice rows keep its address, so the
    // bank must leave its items where they are.
    auto& cell = knobBank.add (paramIndex, area);
    // The voice rows pass false, since the painted LEVEL and PAN headings above the columns name
    // their knobs.
    cell.nameLabel.setVisible (showName);

    if (paramIndex == Harmonizer::chordResp)
        cell.nameLabel.setText (translate ("CHORD RESP"), juce::dontSendNotification);

    for (const auto& t : tips)
        if (t.param == paramIndex)
            cell.knob.setTooltip (translate (t.tip));

    return cell;
}

// Formats a knob's value for its label. The Off limit sits just above -60, so -59.95 reads Off
// while -59.8 goes to the ordinary formatter. A parameter without a definition gives an empty
// text.
juce::String HarmonizerEditor::valueText (int paramIndex, double value) const
{
    if ((paramIndex == Harmonizer::dry || paramIndex == Harmonizer::harmony) && value <= -59.9)
        return translate ("Off");

    const auto* def = effect.paramDef (paramIndex);
    return def != nullptr ? formatParamValue (*def, value) : juce::String();
}

HarmonizerEditor::KnobCell* HarmonizerEditor::findKnobCell (int paramIndex) const noexcept
{
    return knobBank.findItem (paramIndex);
}

// Gives the range, mode, key mode and count buttons one look. The text and tooltip are used as
// passed, so a caller that wants them translated must do that first.
void HarmonizerEditor::setChoiceButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    // A click must not light the button by itself: the handler stores the value, and the sync that
    // follows lights the one matching button and clears the others.
    button.setClickingTogglesState (false);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (harmonizerOnColour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (button);
}

// The buttons and combos write their parameters through here. It does not refresh anything, so a
// handler has to update the affected controls afterwards.
void HarmonizerEditor::store (int paramIndex, float value)
{
    effect.setParamClamped (paramIndex, value);
}

//==============================================================================
void HarmonizerEditor::buildInput()
{
    // The position in this list is the value stored in the range parameter, so captions and tips
    // must keep the same order: LOW is 0, MID 1, HIGH 2.
    static const char* const texts[] = { "LOW", "MID", "HIGH" };
    static const char* const tips[] = { "Low voice / bass (65 Hz and up). Longest latency.", "Normal voices (90 Hz and up).",
                                        "High voices (140 Hz and up). Shortest latency." };

    for (int k = 0; k < 3; ++k)
    {
        setChoiceButton (rangeButtons[(size_t) k], texts[k], translate (tips[k]));
        // The buttons start at x 12, 58 and 104; the last ends at 146, level with the pitch box's
        // right edge.
        rangeButtons[(size_t) k].setBounds (12 + 46 * k, 96, 42, 22);
        rangeButtons[(size_t) k].onClick = [this, k] { store (Harmonizer::range, (float) k); syncFromEffect(); };
    }

    addKnob (Harmonizer::gate, { 12, 138, 134, 71 }, true);
}

void HarmonizerEditor::buildHarmony()
{
    // The order is the mode parameter's value and other code depends on it: 1 is tested to
    // highlight the chord name, and 2 adds the semitone unit to the intervals.
    static const char* const texts[] = { "SCALE", "CHORD", "FIXED" };
    static const char* const tips[] = { "Voices follow the key / scale (interval in scale steps).",
                                        "Voices sing chord tones of the detected chord (from the chord source).",
                                        "Voices are fixed semitone intervals from the sung note." };

    for (int k = 0; k < 3; ++k)
    {
        setChoiceButton (modeButtons[(size_t) k], texts[k], translate (tips[k]));
        modeButtons[(size_t) k].setBounds (165 + 106 * k, 24, 102, 22);
        modeButtons[(size_t) k].onClick = [this, k] { store (Harmonizer::mode, (float) k); syncFromEffect(); };
    }

    // Index 0 is manual and index 1 automatic, matching the 0 and 1 that setKeyMode stores.
    auto& manual = keyModeButtons[0];
    auto& automatic = keyModeButtons[1];
    setChoiceButton (manual, translate ("MANUAL"), translate ("Use the Key and Scale below."));
    setChoiceButton (automatic, translate ("AUTO"), translate ("Detect the key automatically (from the sung notes and the chord source)."));
    manual.setTitle (translate ("Key manual"));
    manual.setDescription (translate ("The harmony uses the Key and Scale chosen below."));
    automatic.setTitle (translate ("Key auto"));
    automatic.setDescription (translate ("The key is detected from the sung notes and the chord source."));
    manual.setBounds (165, 52, 60, 22);
    automatic.setBounds (229, 52, 44, 22);
    manual.onClick = [this] { setKeyMode (false); };
    automatic.onClick = [this] { setKeyMode (true); };

    // A JUCE combo box reserves id 0 for no selection, so an item's id is its value plus one. The
    // change handlers subtract it again and the sync adds it.
    for (int p = 0; p < 12; ++p)
        keyCombo.addItem (pitchClassName (p), p + 1);

    for (int s = 0; s < numScales; ++s)
        scaleCombo.addItem (scaleName (s), s + 1);

    keyCombo.setTitle (translate ("Key"));
    scaleCombo.setTitle (translate ("Scale"));

    for (auto* combo : { &keyCombo, &scaleCombo })
    {
        combo->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*combo);
    }

    keyCombo.setBounds (281, 52, 52, 22);
    scaleCombo.setBounds (337, 52, 144, 22);
    // The new key must be stored before keyChoiceChanged runs. In AUTO that method resynchronises
    // the combos from the effect, which would otherwise put the old key back over the user's
    // choice.
    keyCombo.onChange = [this] { store (Harmonizer::key, (float) (keyCombo.getSelectedId() - 1)); keyChoiceChanged(); };
    scaleCombo.onChange = [this] { store (Harmonizer::scale, (float) (scaleCombo.getSelectedId() - 1)); keyChoiceChanged(); };

    chordSource.setSourceNoun (translate ("Chord source"));
    chordSource.setBounds (165, 162, 222, 24);
    addAndMakeVisible (chordSource);

    addKnob (Harmonizer::chordResp, { 391, 94, 90, 73 }, true);
}

void HarmonizerEditor::buildVoices()
{
    // Here n is the voice count itself, 1 to 4, and is what gets stored; the array index and the x
    // position use n - 1.
    for (int n = 1; n <= 4; ++n)
    {
        auto& button = countButtons[(size_t) n - 1];
        setChoiceButton (button, juce::String (n), translate ("Number of harmony voices"));
        button.setBounds (570 + 34 * (n - 1), 24, 30, 22);
        button.onClick = [this, n] { store (Harmonizer::voices, (float) n); syncFromEffect(); };
    }

    for (int v = 0; v < numVoices; ++v)
    {
        // Each row is allocated on its own because its labels and buttons are registered with the
        // editor by address; growing the vector then moves only the pointers.
        auto row = std::make_unique<VoiceRow>();
        // The rows are 64 px high and start at y 62, 126, 190 and 254. The last ends at 318,
        // inside the VOICES section, which ends at 329.
        const int y = 62 + 64 * v;
        const auto n = juce::String (v + 1);
        // Interval, level and pan are stepped by three per voice, so voice index 2 uses v1Interval
        // + 6. Mute and solo are stepped by one. The parameter numbering must keep both spacings.
        const int intervalParam = Harmonizer::v1Interval + 3 * v;

        styleHarmonizerLabel (row->nameLabel, boldFont (12.0f), juce::Colour (0xffd8d8dc), juce::Justification::centred);
        row->nameLabel.setText ("V" + n, juce::dontSendNotification);
        row->nameLabel.setBounds (500, y, 24, 64);

        row->downButton.setBounds (524, y + 16, 24, 20);
        row->upButton.setBounds (551, y + 16, 24, 20);
        row->muteButton.setBounds (582, y + 16, 24, 20);
        row->soloButton.setBounds (609, y + 16, 24, 20);

        row->downButton.setTooltip (translate ("Interval down"));
        row->upButton.setTooltip (translate ("Interval up"));
        row->downButton.setTitle (translate ("Voice {1} interval down", n));
        row->upButton.setTitle (translate ("Voice {1} interval up", n));
        row->downButton.onClick = [this, intervalParam]
        {
            // Steps from the effect's current value, rounded to a whole interval. The outer clamp
            // stops at the ends: 24 plus 1 stays 24.
            store (intervalParam, (float) std::clamp (harmonizerRounded (effect.param (intervalParam), -24, 24) - 1, -24, 24));
            updateIntervalTexts();
        };
        row->upButton.onClick = [this, intervalParam]
        {
            store (intervalParam, (float) std::clamp (harmonizerRounded (effect.param (intervalParam), -24, 24) + 1, -24, 24));
            updateIntervalTexts();
        };

        auto& mute = row->muteButton;
        mute.setTitle (translate ("Mute voice {1}", n));
        mute.setTooltip (translate ("Mute voice {1}", n));
        mute.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe04040));
        mute.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        mute.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffd8d8dc));
        mute.onClick = [this, v]
        {
            // Flips the effect's value rather than the button's, because the button may lag behind
            // a change made elsewhere until the next sync.
            store (Harmonizer::v1Mute + v, effect.param (Harmonizer::v1Mute + v) > 0.5f ? 0.0f : 1.0f);
            syncFromEffect();
        };

        auto& solo = row->soloButton;
        solo.setTitle (translate ("Solo voice {1}", n));
        solo.setTooltip (translate ("Solo voice {1} (only the soloed voices are heard)", n));
        solo.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe0c040));
        solo.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
        solo.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffd8d8dc));
        solo.onClick = [this, v]
        {
            // Writes this voice's own parameter and leaves the other solos alone, so several
            // voices can be soloed together.
            store (Harmonizer::v1Solo + v, effect.param (Harmonizer::v1Solo + v) > 0.5f ? 0.0f : 1.0f);
            syncFromEffect();
        };

        // A row is a plain struct, not a component, so its parts become direct children of the
        // editor and their bounds are editor coordinates.
        for (auto* b : { &row->downButton, &row->upButton, &row->muteButton, &row->soloButton })
        {
            b->setClickingTogglesState (false);
            addAndMakeVisible (*b);
        }

        mute.getProperties().set ("menuFont", true);
        solo.getProperties().set ("menuFont", true);

        styleHarmonizerLabel (row->intervalLabel, boldFont (12.0f), juce::Colours::white, juce::Justification::centredLeft);
        row->intervalLabel.setBounds (638, y + 16, 86, 20);
        styleHarmonizerLabel (row->descriptionLabel, juce::Font (10.0f), juce::Colour (0xff909098), juce::Justification::centredLeft);
        row->descriptionLabel.setBounds (524, y + 36, 200, 14);
        styleHarmonizerLabel (row->noteLabel, boldFont (13.0f), juce::Colour (0xffffd070), juce::Justification::centred);
        row->noteLabel.setTooltip (translate ("Note this voice is singing now"));
        row->noteLabel.setBounds (726, y, 40, 64);

        for (auto* l : { &row->nameLabel, &row->intervalLabel, &row->descriptionLabel, &row->noteLabel })
            addAndMakeVisible (*l);

        // These pointers do not own the cells. Both must be set before the row is used, as
        // syncFromEffect dereferences them without a null test.
        row->level = &addKnob (Harmonizer::v1Level + 3 * v, { 770, y + 2, 64, 59 }, false);
        row->pan = &addKnob (Harmonizer::v1Pan + 3 * v, { 838, y + 2, 64, 59 }, false);
        voiceRows.push_back (std::move (row));
    }
}

//==============================================================================
juce::String HarmonizerEditor::intervalValueText (int mode, int interval)
{
    // A negative number brings its own sign, so the plus is added from zero up: 0 gives "+0".
    return (interval >= 0 ? "+" : "") + juce::String (interval) + (mode == 2 ? " st" : "");
}

void HarmonizerEditor::updateIntervalTexts()
{
    const int mode = harmonizerRounded (effect.param (Harmonizer::mode), 0, 2);

    for (int v = 0; v < numVoices; ++v)
    {
        auto& row = *voiceRows[(size_t) v];
        const int interval = harmonizerRounded (effect.param (Harmonizer::v1Interval + 3 * v), -24, 24);

        // Mode is part of the comparison because the same interval reads differently in each mode:
        // 4 is "+4" in CHORD but "+4 st" in FIXED. A row starts with 1000 and -1, which the limits
        // above cannot produce, so the first call fills every label.
        if (interval == row.shownInterval && mode == row.shownMode)
            continue;

        row.shownInterval = interval;
        row.shownMode = mode;
        row.intervalLabel.setText (intervalValueText (mode, interval), juce::dontSendNotification);
        row.descriptionLabel.setText (intervalText (mode, interval), juce::dontSendNotification);
    }
}

// Copies one way, from the effect to the controls, without triggering their handlers. It can be
// repeated at any time once the rows are built, which lets both the handlers and the timer call
// it.
void HarmonizerEditor::syncFromEffect()
{
    const int range = harmonizerRounded (effect.param (Harmonizer::range), 0, 2);
    const int mode = harmonizerRounded (effect.param (Harmonizer::mode), 0, 2);

    for (int k = 0; k < 3; ++k)
    {
        setHarmonizerToggle (rangeButtons[(size_t) k], range == k);
        setHarmonizerToggle (modeButtons[(size_t) k], mode == k);
    }

    const bool automatic = effect.param (Harmonizer::keyMode) > 0.5f;
    setHarmonizerToggle (keyModeButtons[0], ! automatic);
    setHarmonizerToggle (keyModeButtons[1], automatic);

    const int keyId = harmonizerRounded (effect.param (Harmonizer::key), 0, 11) + 1;
    const int scaleId = harmonizerRounded (effect.param (Harmonizer::scale), 0, numScales - 1) + 1;

    // The silent update matters here: a notification would run onChange, and keyChoiceChanged
    // would then switch AUTO to MANUAL although the user chose nothing.
    if (keyCombo.getSelectedId() != keyId)
        keyCombo.setSelectedId (keyId, juce::dontSendNotification);

    if (scaleCombo.getSelectedId() != scaleId)
        scaleCombo.setSelectedId (scaleId, juce::dontSendNotification);

    for (auto* combo : { &keyCombo, &scaleCombo })
    {
        // The combo's opacity doubles as the record of the key mode shown last, so it must be read
        // before it is set below. The description is then replaced only when the mode has
        // switched.
        const bool wasAuto = combo->getAlpha() < 1.0f;

        if (wasAuto != automatic)
            combo->setDescription (automatic ? translate ("Not used while the key is AUTO; choosing one switches to MANUAL.")
                                             : juce::String());

        // The combos are dimmed but stay enabled in AUTO, since choosing from one is a way back to
        // MANUAL.
        setHarmonizerAlpha (*combo, automatic ? 0.6f : 1.0f);
    }

    // The value labels follow the knobs too (presets, undo, learn).
    knobBank.syncFromEffect();

    const int count = harmonizerRounded (effect.param (Harmonizer::voices), 1, 4);

    for (int n = 1; n <= 4; ++n)
        setHarmonizerToggle (countButtons[(size_t) n - 1], n == count);

    for (int v = 0; v < numVoices; ++v)
    {
        auto& row = *voiceRows[(size_t) v];
        setHarmonizerToggle (row.muteButton, effect.param (Harmonizer::v1Mute + v) > 0.5f);
        setHarmonizerToggle (row.soloButton, effect.param (Harmonizer::v1Solo + v) > 0.5f);

        // Rows beyond the voice count are faded, not disabled: with a count of 2, voice indexes 2
        // and 3 drop to 0.35 and can still be edited.
        const float alpha = v < count ? 1.0f : 0.35f;

        // The casts give the braced list one element type; a mix of label and button pointers
        // would not compile as a list.
        for (juce::Component* c : { (juce::Component*) &row.nameLabel, (juce::Component*) &row.downButton,
                                    (juce::Component*) &row.upButton, (juce::Component*) &row.intervalLabel,
                                    (juce::Component*) &row.descriptionLabel, (juce::Component*) &row.noteLabel })
            setHarmonizerAlpha (*c, alpha);

        for (auto* cell : { row.level, row.pan })
        {
            setHarmonizerAlpha (cell->knob, alpha);
            setHarmonizerAlpha (cell->valueLabel, alpha);
        }
    }

    updateIntervalTexts();
    chordSource.refresh (false);
}

// Takes the names from the combos' text, so both callers sync first to make them show the stored
// key and scale.
juce::String HarmonizerEditor::keyModeAnnouncement() const
{
    return translate ("Key manual, {1} {2}", keyCombo.getText(), scaleCombo.getText());
}

// The sync between store and announcement makes the spoken names match the effect. Pressing the
// mode that is already active announces it again.
void HarmonizerEditor::setKeyMode (bool automatic)
{
    store (Harmonizer::keyMode, automatic ? 1.0f : 0.0f);
    syncFromEffect();
    announce (automatic ? translate ("Key auto") : keyModeAnnouncement());
}

// Expects the new key or scale to be stored already. In MANUAL there is nothing more to do,
// because the combo that changed already shows the choice.
void HarmonizerEditor::keyChoiceChanged()
{
    if (effect.param (Harmonizer::keyMode) <= 0.5f)
        return;

    store (Harmonizer::keyMode, 0.0f);
    syncFromEffect();
    announce (keyModeAnnouncement());
}

//==============================================================================
void HarmonizerEditor::timerCallback()
{
    status = effect.getStatus();
    const int count = harmonizerRounded (effect.param (Harmonizer::voices), 1, 4);

    for (int v = 0; v < numVoices; ++v)
    {
        auto& row = *voiceRows[(size_t) v];
        // Three cases share one number: -2 is a row beyond the voice count and shows blank, -1 is
        // a counted voice without a note, and 0 or more is a note. Anything lower from the status
        // is raised to -1, so it cannot be taken for an unused row.
        const int note = v < count ? std::max (status.voiceNotes[v], -1) : -2;

        if (note != row.shownNote)
        {
            row.shownNote = note;
            row.noteLabel.setText (note >= -1 ? noteNameOf (note) : juce::String(), juce::dontSendNotification);
        }
    }

    // Fifteen ticks of 33 ms make about half a second, the longest a change made outside the
    // editor normally waits before the controls show it.
    if (++tickCount % 15 == 0)
        syncFromEffect();

    repaint (pitchBox.expanded (4));
    // This section holds the key line and the chord box, which are both drawn from the status just
    // copied.
    repaint (harmonyArea);
}

//==============================================================================
float HarmonizerEditor::centsOf (const HarmonizerStatus& s) noexcept
{
    if (! s.voiced || ! std::isfinite (s.detectedNote))
        return 0.0f;

    // Notes count in semitones, so the difference times 100 is cents: 60.25 sung against a held 60
    // gives 25. The result is not limited here; tuningMarkerX clamps it for drawing.
    return (s.detectedNote - (float) s.heldNote) * 100.0f;
}

float HarmonizerEditor::tuningMarkerX (juce::Rectangle<int> box, float cents) noexcept
{
    // The track is inset 10 px at each side, which must match the one drawn in paintPitchBox. For
    // the 134 px box at x 12, half is 57 and the centre 79, so 25 cents lands at 107.5 and 80
    // cents stops at the right end, 136.
    const float half = (float) (box.getWidth() - 20) / 2.0f;
    const float centre = (float) box.getX() + 10.0f + half;
    return centre + std::clamp (std::isfinite (cents) ? cents : 0.0f, -50.0f, 50.0f) / 50.0f * half;
}

juce::Colour HarmonizerEditor::tuningMarkerColour (float cents) noexcept
{
    // Tests the unrounded value, so 11.9 is still green although its text reads +12; exactly 12 is
    // amber.
    return std::abs (cents) < 12.0f ? juce::Colour (0xff50c880) : juce::Colour (0xffe0c040);
}

juce::String HarmonizerEditor::latencyText (const HarmonizerStatus& s)
{
    // A missing or invalid rate falls back to 48000 to keep the division below defined. The
    // latency is in samples: 480 at 48000 gives 10.0 ms.
    const double rate = s.sampleRate > 0.0 && std::isfinite (s.sampleRate) ? s.sampleRate : 48000.0;
    return translate ("Latency {1} ms", juce::String ((double) s.latency * 1000.0 / rate, 1));
}

juce::String HarmonizerEditor::keyLineText (const HarmonizerStatus& s)
{
    if (s.key < 0)
        return "Key: --";

    auto text = juce::String ("Key: ") + pitchClassName (harmonizerPitchClass (s.key)) + (s.keyMinor ? " minor" : " major");

    // The confidence is a fraction, limited to 0 to 1 and shown as a whole percentage: 0.804 reads
    // 80%.
    if (s.keyAuto)
        return text + "  (auto " + juce::String ((int) std::lround (std::clamp (s.keyConfidence, 0.0f, 1.0f) * 100.0f)) + "%)";

    return text + "  (manual)";
}

juce::String HarmonizerEditor::chordText (const HarmonizerStatus& s)
{
    // A negative root means no chord. Otherwise the root is wrapped to 0 to 11 and the type held
    // within 0 to 6 before the name is looked up.
    return s.chordRoot < 0 ? juce::String ("N.C.") : chordName (harmonizerPitchClass (s.chordRoot), std::clamp (s.chordType, 0, 6));
}

int HarmonizerEditor::pitchClassBarHeight (const HarmonizerStatus& s, int i, int h) noexcept
{
    const float level = std::isfinite (s.chroma[i]) ? s.chroma[i] : 0.0f;
    // The level is tripled, so a third already fills the bar. The 11 px taken off h leave room for
    // the note name below. With h at 40, a level of 0.2 gives 0.6 of 29, cut down to 17 px.
    return (int) (std::clamp (level * 3.0f, 0.0f, 1.0f) * (float) (h - 11));
}

void HarmonizerEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, inputArea, translate ("INPUT"), false);
    drawSectionPanel (g, harmonyArea, translate ("HARMONY"), false);
    drawSectionPanel (g, voicesArea, translate ("VOICES"), false);
    drawSectionPanel (g, toneArea, translate ("TONE"), false);
    drawSectionPanel (g, outputArea, translate ("OUTPUT"), false);

    paintPitchBox (g);

    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (0xff909098));
    g.drawText (latencyText (status), latencyArea, juce::Justification::centred);

    g.setFont (semiboldFont (10.0f));
    g.drawText (keyLineText (status), keyLineArea, juce::Justification::centredLeft);

    paintChordBox (g);

    // Font and colour are set again because paintChordBox leaves its own behind in the graphics
    // context.
    g.setFont (boldFont (9.0f));
    g.setColour (juce::Colour (0xff909098));
    g.drawText (translate ("CHORD SOURCE"), chordCaptionArea, juce::Justification::centredLeft);
    // The x positions and widths of these three headings repeat those of the note label and the
    // level and pan knobs in buildVoices, and must move with them.
    g.drawText (translate ("NOTE"), juce::Rectangle<int> (726, 50, 40, 12), juce::Justification::centred);
    g.drawText (translate ("LEVEL"), juce::Rectangle<int> (770, 50, 64, 12), juce::Justification::centred);
    g.drawText (translate ("PAN"), juce::Rectangle<int> (838, 50, 64, 12), juce::Justification::centred);
    g.drawText (translate ("COUNT"), juce::Rectangle<int> (500, 24, 70, 22), juce::Justification::centredLeft);
}

void HarmonizerEditor::paintPitchBox (juce::Graphics& g) const
{
    const auto box = pitchBox.toFloat();
    g.setColour (juce::Colour (0xff0d0d10));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (0xff151517));
    // A 1 px line is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the box.
    g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);

    // The same test as in centsOf, so the cents text and the marker agree with it on when there is
    // a pitch. The large note name also needs a held note.
    const bool voiced = status.voiced && std::isfinite (status.detectedNote);
    const bool noted = voiced && status.heldNote >= 0;
    g.setFont (boldFont (30.0f));
    g.setColour (juce::Colour (noted ? 0xff8fd0ff : 0xff909098));
    g.drawText (noted ? noteNameOf (status.heldNote) : juce::String ("--"),
                juce::Rectangle<int> (pitchBox.getX(), pitchBox.getY() + 2, pitchBox.getWidth(), 38), juce::Justification::centred);

    const float cents = centsOf (status);
    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (0xff909098));
    g.drawText (voiced ? translate ("{1} cents", (cents >= 0.0f ? "+" : "") + juce::String ((int) std::lround (cents)))
                       : translate ("no pitch"),
                juce::Rectangle<int> (pitchBox.getX(), pitchBox.getY() + 40, pitchBox.getWidth(), 12), juce::Justification::centred);

    const float bottom = (float) pitchBox.getBottom();
    const float trackX = (float) pitchBox.getX() + 10.0f;
    const float trackW = (float) pitchBox.getWidth() - 20.0f;
    // The cast selects the withAlpha overload that takes 0 to 255 instead of a fraction; 26 is
    // about 10 % opacity, and the 89 below about 35 %.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.fillRoundedRectangle (trackX, bottom - 10.0f, trackW, 6.0f, 3.0f);
    const float centre = trackX + trackW / 2.0f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
    g.fillRect (centre - 1.0f, bottom - 12.0f, 2.0f, 10.0f);

    if (voiced)
    {
        g.setColour (tuningMarkerColour (cents));
        // tuningMarkerX returns the marker's centre, so half of its 6 px width is subtracted to
        // get the left edge.
        g.fillRoundedRectangle (tuningMarkerX (pitchBox, cents) - 3.0f, bottom - 11.0f, 6.0f, 8.0f, 2.0f);
    }
}

void HarmonizerEditor::paintChordBox (juce::Graphics& g) const
{
    const auto box = chordBox.toFloat();
    g.setColour (juce::Colour (0xff0d0d10));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle (box.reduced (0.5f), 4.0f, 1.0f);

    const bool chordMode = harmonizerRounded (effect.param (Harmonizer::mode), 0, 2) == 1;
    g.setFont (boldFont (24.0f));
    // Grey means no chord, bright amber a chord while the mode is CHORD, and a duller shade a
    // chord in the other modes.
    g.setColour (juce::Colour (status.chordRoot < 0 ? 0xff909098 : chordMode ? 0xffffd070 : 0xffc0b090));
    g.drawText (chordText (status), juce::Rectangle<int> (chordBox.getX(), chordBox.getY(), 86, chordBox.getHeight()),
                juce::Justification::centred);

    // The 222 px box leaves 126 px after the chord name and margins, so each pitch class gets 10
    // px. The maximum keeps a narrower box from giving a negative step.
    const int p = std::max (chordBox.getWidth() - 96, 0) / 12;
    const int h = chordBox.getHeight() - 10;
    const auto tones = chordPitchClasses (status.chordRoot < 0 ? -1 : harmonizerPitchClass (status.chordRoot), status.chordType);
    // With h at 40 this is y 128. The tallest bar, 29 px, then reaches up to 99, which is 5 px
    // below the top of the box.
    const int barBottom = chordBox.getY() + 5 + h - 11;
    g.setFont (juce::Font (8.0f));

    for (int i = 0; i < 12; ++i)
    {
        const int x = chordBox.getX() + 92 + i * p;
        const int barHeight = pitchClassBarHeight (status, i, h);
        const bool tone = status.chordRoot >= 0 && tones[(size_t) i];
        g.setColour (juce::Colour (tone ? 0xe6ffd070 : 0xcc5a80b0));
        // Bars grow upwards from the common base line, and the 2 px taken off the width separate
        // neighbours.
        g.fillRect (x, barBottom - barHeight, p - 2, barHeight);
        g.setColour (juce::Colour (0xff909098));
        // The label reaches 2 px beyond the 8 px bar on both sides, which gives the name more room
        // and keeps it centred under the bar.
        g.drawText (pitchClassName (i), juce::Rectangle<int> (x - 2, chordBox.getY() + 5 + h - 10, p + 2, 10), juce::Justification::centred);
    }
}

} // namespace ondrel
