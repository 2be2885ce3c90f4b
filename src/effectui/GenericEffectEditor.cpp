/*
 * Builds a control for each parameter of an effect from its ParamDef and keeps the controls, the
 * meters and the effect in step. The constructor picks a control kind per parameter, groups
 * neighbouring rows into captioned sections, derives the size from them and starts a timer. User
 * input is written straight to the effect by the controls' callbacks. Changes from elsewhere come
 * back through the timer, which polls the effect and sets the controls without notification, so
 * they do not write back. The shownValue of a row links both directions by holding the effect
 * value last seen.
 */
#include "effectui/GenericEffectEditor.h"

#include "core/Translation.h"
#include "effectui/CreateVisual.h"
#include "effectui/EffectCategories.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/ParamText.h"
#include "effectui/PicturePill.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 valueTextColour = 0xffd8d8dc;
constexpr juce::uint32 nameTextColour = 0xff909098;
constexpr juce::uint32 toggleOnColour = 0xff1a1a1e;
constexpr float disabledAlpha = 0.35f;
// Both meter rates are per timer tick of 33 ms, so 1.5 dB comes to roughly 45 dB a second.
constexpr float grRisePerTick = 1.5f;    // dB
constexpr float outFallPerTick = 1.5f;   // dB
// At 33 ms a tick this refreshes the key rows about twice a second.
constexpr int keyRefreshTicks = 15;
constexpr int peakResetRowHeight = 36;

juce::StringArray choicesOf (const ParamDef& def)
{
    return juce::StringArray::fromTokens (paramText (def.choices), "|", "");
}

// A missing definition is replaced by a shared blank one, so row numbers keep matching parameter
// indices. It is static so that the returned reference stays valid after the call.
const ParamDef& defOrEmpty (const InsertEffect& effect, int i)
{
    static const ParamDef none;
    const auto* def = effect.paramDef (i);
    return def != nullptr ? *def : none;
}
} // namespace

//==============================================================================
void GenericEffectEditor::LazyCombo::showPopup()
{
    // The hook refills the list, so it has to run before the base class opens the popup.
    if (beforeList)
        beforeList();

    ArrowSafeComboBox::showPopup();
}

GenericEffectEditor::ParamKnob::ParamKnob (const ParamDef& def)
    : knob (def)
{
}

//==============================================================================
int GenericEffectEditor::pillStyleOf (int typeId, const juce::String& name)
{
    switch (typeId)
    {
        case EffectTypeId::nonLinReverb:
            return name == "Shape" ? 2 : 0;
        case EffectTypeId::reverb:
        case EffectTypeId::gateReverb:
        case EffectTypeId::vocalReverb:
        case EffectTypeId::utility:
        case EffectTypeId::sampleDelay:
        case EffectTypeId::autoWah:
        case EffectTypeId::subBooster:
            return name == "Mode" ? 1 : 0;
        case EffectTypeId::pitchCorrector:
            return (name == "Key Mode" || name == "Style" || name == "Scale" || name == "Snap to" || name == "Latency")
                       ? 1 : 0;
        default:
            return 0;
    }
}

// The first match wins: key source, plain number, pills, switch or stepping button, and a knob for
// whatever is left.
int GenericEffectEditor::kindOf (int typeId, const ParamDef& def)
{
    if (def.isKeySource())
        return keyRowKind;

    if (! def.isChoice())
        return knobKind;

    const auto options = choicesOf (def);
    const auto n = options.size();
    // The button kinds store the option number as the value, so there must be one option per whole
    // step of the range: 0 to 3 needs exactly 4 options. On a mismatch the parameter falls through
    // to a knob.
    const auto fillsRange = n == roundedParamValue ((double) def.maxValue - (double) def.minValue) + 1;

    if (pillStyleOf (typeId, paramText (def.name)) != 0 && n >= 2 && n <= 8 && fillsRange)
        return pillRowKind;

    // The switch needs the exact texts Off and On; another pair becomes a button that steps
    // through the choices. Five or more options outside the pill table become a knob.
    if (n >= 2 && n <= 4 && fillsRange)
        return (n == 2 && options[0] == "Off" && options[1] == "On") ? switchKind : choiceKind;

    return knobKind;
}

// The width share of a control, which buildSections() adds up and the constructor turns into the
// editor's width. Three text pills weigh 58 * 3 + 8 = 182, four picture pills 76 * 4 + 8 = 312.
int GenericEffectEditor::controlWeight (int typeId, const ParamDef& def)
{
    switch (kindOf (typeId, def))
    {
        case keyRowKind:
            return 124;
        case pillRowKind:
            return (pillStyleOf (typeId, paramText (def.name)) == 2 ? 76 : 58) * choicesOf (def).size() + 8;
        default:
            return 62;
    }
}

//==============================================================================
GenericEffectEditor::GenericEffectEditor (InsertEffect& effectToEdit)
    : effect (effectToEdit)
{
    const auto n = juce::jlimit (0, InsertEffect::maxParams, effect.numParams());

    for (int i = 0; i < n; ++i)
    {
        // Each row is allocated on its own, so the references its callbacks capture stay valid
        // while the array grows.
        auto* row = knobs.add (new ParamKnob (defOrEmpty (effect, i)));
        buildControl (*row, i);
    }

    buildSections();

    numGrMeters = juce::jlimit (0, 2, effect.numGrMeters());
    hasGrMeter = numGrMeters > 0;

    visual = createVisual (effect);

    if (visual != nullptr)
        addAndMakeVisible (*visual);

    // setSize() calls resized() at once, so the rows, sections, meter count and visual have to
    // exist by now. With a widest section of 256 the width is 331 plus the meter column, raised to
    // 560 if that is less.
    const auto width = juce::jmax (largestSectionTotal() + meterColumnWidth() + 75, 560);
    setSize (width, heightForWidth (width));

    // A row can depend on a later one, so this waits until all rows exist.
    updateEnablement();
    startTimer (33);
}

GenericEffectEditor::~GenericEffectEditor()
{
    // Stopped first, so no tick can reach members that are being destroyed.
    stopTimer();
}

void GenericEffectEditor::buildControl (ParamKnob& row, int index)
{
    const auto& def = row.knob.getParamDef();
    const auto value = effect.param (index);
    row.kind = kindOf (effect.typeId(), def);
    row.shownValue = value;

    switch (row.kind)
    {
        case knobKind:
            // The start value is set silently and before the callback is installed, so opening the
            // editor does not write to the effect.
            row.knob.setValue ((double) value, juce::dontSendNotification);
            row.knob.onValueChange = [this, &row, index]
            {
                const auto v = row.knob.getValue();
                effect.setParamClamped (index, (float) v);
                // The value is read back because the effect may have clamped it. Keeping the
                // result stops the next syncFromEffect() from taking the user's own move for an
                // outside change.
                row.shownValue = effect.param (index);
                row.valueLabel.setText (formatParamValue (row.knob.getParamDef(), v), juce::dontSendNotification);
                // Other rows may be enabled or dimmed by the value just written.
                updateEnablement();
            };
            addAndMakeVisible (row.knob);
            break;

        case switchKind:
        case choiceKind:
            buildToggle (row, index, def);
            break;

        case keyRowKind:
            buildKeyRow (row, index);
            break;

        case pillRowKind:
            buildPills (row, index, def);
            break;

        default:
            break;
    }

    row.valueLabel.setText (formatParamValue (def, (double) value), juce::dontSendNotification);
    row.valueLabel.setJustificationType (juce::Justification::centred);
    row.valueLabel.setFont (semiboldFont (10.0f));
    row.valueLabel.setColour (juce::Label::textColourId, juce::Colour (valueTextColour));
    row.valueLabel.setInterceptsMouseClicks (false, false);

    // The other kinds show their value on the control itself.
    if (row.kind == knobKind)
        addAndMakeVisible (row.valueLabel);

    row.nameLabel.setText (paramText (def.name).toUpperCase(), juce::dontSendNotification);
    row.nameLabel.setJustificationType (juce::Justification::centred);
    row.nameLabel.setFont (boldFont (9.0f));
    row.nameLabel.setColour (juce::Label::textColourId, juce::Colour (nameTextColour));
    row.nameLabel.setInterceptsMouseClicks (false, false);

    // The switch shows the name itself.
    if (row.kind != switchKind)
        addAndMakeVisible (row.nameLabel);
}

void GenericEffectEditor::buildToggle (ParamKnob& row, int index, const ParamDef& def)
{
    const auto isSwitch = row.kind == switchKind;
    auto& button = row.toggle;

    // A switch flips its own state before onClick runs, so the callback reads the new state. A
    // choice button keeps its state, and the callback works out the next option.
    button.setClickingTogglesState (isSwitch);
    button.setTitle (paramText (def.name));
    button.setDescription (isSwitch ? translate ("On or off.") : translate ("Click to go to the next choice."));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (toggleOnColour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    button.onClick = [this, &row, index]
    {
        if (row.kind == switchKind)
        {
            effect.setParamClamped (index, row.toggle.getToggleState() ? 1.0f : 0.0f);
        }
        else
        {
            const auto n = juce::jmax (1, choicesOf (row.knob.getParamDef()).size());
            // Steps to the next option and wraps: with 3 options, value 2 gives 3 % 3 = 0. Adding
            // n and taking the remainder again handles negative values: -5 gives -4 % 3 = -1, then
            // 2. The jmax() above prevents a division by zero.
            const auto next = ((roundedParamValue ((double) effect.param (index)) + 1) % n + n) % n;
            effect.setParamClamped (index, (float) next);
        }

        // Shows what the effect holds after the write, not what was asked of it.
        refreshToggle (row, index);
        updateEnablement();
    };

    refreshToggle (row, index);
    addAndMakeVisible (button);
    clicker.attach (button, paramText (def.name));
}

void GenericEffectEditor::refreshToggle (ParamKnob& row, int index)
{
    const auto& def = row.knob.getParamDef();
    const auto value = effect.param (index);
    row.shownValue = value;

    if (row.kind == switchKind)
    {
        row.toggle.setButtonText (paramText (def.name).toUpperCase());
        row.toggle.setToggleState (value > 0.5f, juce::dontSendNotification);
    }
    else
    {
        row.toggle.setButtonText (formatParamValue (def, (double) value).toUpperCase());
    }
}

void GenericEffectEditor::buildPills (ParamKnob& row, int index, const ParamDef& def)
{
    const auto name = paramText (def.name);
    const auto options = choicesOf (def);
    const auto n = options.size();
    const auto accent = juce::Colour (categoryAccentColour (effect.name()));
    const auto drawsShapes = effect.typeId() == EffectTypeId::nonLinReverb && name == "Shape";
    row.picture = pillStyleOf (effect.typeId(), name) == 2;

    for (int k = 0; k < n; ++k)
    {
        const auto option = options[k];
        juce::Button* pill = nullptr;

        if (row.picture)
        {
            auto* picturePill = new EffectUi::PicturePill (option);
            picturePill->picture = drawsShapes ? pillPicture (k) : juce::Path();
            picturePill->accent = accent;
            pill = picturePill;
        }
        else
        {
            auto* textPill = new juce::TextButton (option);
            textPill->setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (0.45f));
            textPill->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
            pill = textPill;
        }

        row.pills.add (pill);
        pill->setTitle (name + ", " + option);
        pill->setDescription (juce::String (k + 1) + " " + translate ("of") + " " + juce::String (n));
        pill->setClickingTogglesState (true);
        // Radio groups work among siblings, and the pills of all rows have this editor as parent,
        // so each parameter needs its own group id.
        pill->setRadioGroupId (0x4700 + index);
        pill->setWantsKeyboardFocus (true);
        // Pills can be reached with the keyboard, but a mouse click leaves the focus where it was.
        pill->setMouseClickGrabsKeyboardFocus (false);

        pill->onClick = [this, pill, index, k, name, option]
        {
            // Choosing a pill also fires onClick on the one being switched off, and clicking the
            // lit pill fires again. Both stop here, so one choice makes one write and one
            // announcement.
            if (! pill->getToggleState() || k == roundedParamValue ((double) effect.param (index)))
                return;

            effect.setParamClamped (index, (float) k);
            updateEnablement();
            announce (name + " " + option);
        };

        addAndMakeVisible (pill);
        clicker.attach (*pill, name);
    }

    const auto current = roundedParamValue ((double) effect.param (index));

    // Set without notification, so the callbacks above do not run. If the value matches no option,
    // no pill is lit.
    for (int k = 0; k < n; ++k)
        row.pills[k]->setToggleState (k == current, juce::dontSendNotification);
}

void GenericEffectEditor::buildKeyRow (ParamKnob& row, int index)
{
    fillKeyCombo (row, index, false);

    row.combo.beforeList = [this, &row, index] { fillKeyCombo (row, index, true); };
    row.combo.setTitle (translate ("Key source"));
    row.combo.onChange = [this, &row, index]
    {
        // Item ids are the key value plus 1, because ComboBox uses id 0 for no selection: value 3
        // is item 4. An id of 0 writes nothing.
        if (const auto id = row.combo.getSelectedId(); id != 0)
            effect.setParamClamped (index, (float) (id - 1));
    };
    addAndMakeVisible (row.combo);

    auto& button = row.extraButton;
    button.onClick = [this, &row, index] { showExtraKeysMenu (row, index); };
    button.setTooltip (translate ("Add more key sources (up to 8 in total). All selected sources are summed."));
    button.setTitle (translate ("Add more key sources"));
    button.setDescription (translate ("Opens a list where several channels can be ticked; all ticked sources are summed."));
    button.getProperties().set ("menuFont", true);
    addAndMakeVisible (button);
    updateExtraButton (row);
}

void GenericEffectEditor::buildSections()
{
    for (int i = 0; i < knobs.size(); ++i)
    {
        const auto& def = knobs[i]->knob.getParamDef();
        const auto caption = paramText (def.section);

        // Only the previous row's caption is compared, so a caption that returns later opens a
        // second section. That keeps each section one unbroken run of rows, from first to first +
        // count - 1.
        if (sections.empty() || sections.back().caption != caption)
        {
            Section section;
            section.caption = caption;
            section.first = i;
            section.total = 8;
            sections.push_back (section);
        }

        auto& section = sections.back();
        ++section.count;
        // The total starts at 8, so two knobs and a key row come to 8 + 62 + 62 + 124 = 256.
        section.total += controlWeight (effect.typeId(), def);
    }
}

int GenericEffectEditor::largestSectionTotal() const noexcept
{
    auto largest = 0;

    for (const auto& section : sections)
        largest = juce::jmax (largest, section.total);

    return largest;
}

//==============================================================================
void GenericEffectEditor::updateEnablement()
{
    for (auto* row : knobs)
    {
        const auto& def = row->knob.getParamDef();
        const auto j = def.enabledIfParam;

        // A row without a valid controlling parameter is skipped and keeps its state.
        if (j < 0 || j >= knobs.size())
            continue;

        // The condition reads the effect, not the controls, so this method has to run after the
        // write it should reflect.
        const auto enabled = roundedParamValue ((double) effect.param (j)) == def.enabledIfValue;
        const auto alpha = enabled ? 1.0f : disabledAlpha;

        // The row's controls are set whether or not its kind shows them, so no case per kind is
        // needed.
        for (juce::Component* c : { static_cast<juce::Component*> (&row->knob), static_cast<juce::Component*> (&row->toggle),
                                    static_cast<juce::Component*> (&row->valueLabel), static_cast<juce::Component*> (&row->nameLabel),
                                    static_cast<juce::Component*> (&row->combo), static_cast<juce::Component*> (&row->extraButton) })
        {
            c->setEnabled (enabled);
            c->setAlpha (alpha);
        }

        for (auto* pill : row->pills)
        {
            pill->setEnabled (enabled);
            pill->setAlpha (alpha);
        }
    }
}

// Brings values changed outside this editor into the controls. Notifications stay off, or each
// update would be sent back to the effect as if the user had made it.
void GenericEffectEditor::syncFromEffect()
{
    auto changed = false;

    for (int i = 0; i < knobs.size(); ++i)
    {
        auto& row = *knobs[i];
        const auto v = effect.param (i);

        switch (row.kind)
        {
            case knobKind:
            {
                // Compared with the value seen last first, so an idle tick makes no text.
                if (row.knob.isMouseButtonDown() || v == row.shownValue)
                    break;

                // A held knob leaves through the break above without touching shownValue, so an
                // outside change made meanwhile can still be noticed after release.
                row.shownValue = v;
                const auto& def = row.knob.getParamDef();
                // The knob moves only for a difference of at least a ten-thousandth of the range,
                // with the range counted as 1 or more: about 2 for 20 to 20000, and 0.0001 for 0
                // to 0.5.
                const auto tolerance = juce::jmax (std::abs ((double) def.maxValue - (double) def.minValue), 1.0) * 1.0e-4;

                if (std::abs (row.knob.getValue() - (double) v) >= tolerance)
                {
                    row.knob.setValue ((double) v, juce::dontSendNotification);
                    row.valueLabel.setText (formatParamValue (def, (double) v), juce::dontSendNotification);
                    changed = true;
                }
                break;
            }

            case switchKind:
                // On/off states are compared, not values, so a move from 0.6 to 0.9 changes
                // nothing.
                if ((v > 0.5f) != row.toggle.getToggleState())
                {
                    row.toggle.setToggleState (v > 0.5f, juce::dontSendNotification);
                    changed = true;
                }
                break;

            case choiceKind:
                if (v != row.shownValue)
                {
                    row.shownValue = v;

                    if (const auto text = formatParamValue (row.knob.getParamDef(), (double) v).toUpperCase();
                        text != row.toggle.getButtonText())
                    {
                        row.toggle.setButtonText (text);
                        changed = true;
                    }
                }
                break;

            case pillRowKind:
            {
                const auto current = roundedParamValue ((double) v);

                for (int k = 0; k < row.pills.size(); ++k)
                    row.pills[k]->setToggleState (k == current, juce::dontSendNotification);
                break;
            }

            // Key rows land here; timerCallback() refreshes them at a slower pace.
            default:
                break;
        }
    }

    // Done once after the loop, when the rows handled above already show their new values.
    if (changed)
        updateEnablement();
}

//==============================================================================
void GenericEffectEditor::timerCallback()
{
    // Runs before the sync, so any parameter change it makes shows in the same tick.
    effect.updateOffAudioThread();
    syncFromEffect();

    if (++tickCount >= keyRefreshTicks)
    {
        tickCount = 0;

        for (int i = 0; i < knobs.size(); ++i)
        {
            auto& row = *knobs[i];

            // An open list is left alone, so its items do not change while the user is choosing.
            if (row.kind == keyRowKind && ! row.combo.isPopupActive())
            {
                fillKeyCombo (row, i, false);
                updateExtraButton (row);
            }
        }
    }

    tickMeters();
}

void GenericEffectEditor::tickMeters()
{
    auto grMoved = false;

    for (int i = 0; i < numGrMeters; ++i)
    {
        // Reduction is negative dB. With -6 shown and a reading of -2, the ticks give -4.5, -3 and
        // then -2, where the reading stops the fall-back. A reading above 0 counts as 0, and a
        // non-finite one is replaced first so it cannot stick in grShown.
        auto g = effect.meterValues[i].load (std::memory_order_relaxed);

        if (! std::isfinite (g))
            g = 0.0f;

        // A deeper reduction shows at once; the bar falls back 1.5 dB a tick, never past
        // the reading itself.
        const auto next = g < grShown[i] ? g : juce::jmin (grShown[i] + grRisePerTick, juce::jmin (g, 0.0f));
        // Steps of 0.01 dB or less cause no repaint, though the stored value still follows.
        grMoved = grMoved || std::abs (next - grShown[i]) > 0.01f;
        grShown[i] = next;
    }

    if (grMoved)
        repaint (grArea);

    // exchange() takes the peak and clears it in one step, so a peak written between a separate
    // read and reset cannot be lost. It also uses the peak up: a second reader of these fields
    // would take peaks away from this meter.
    const float db[2] = { InsertEffect::peakToDb (effect.outPeakHoldL.exchange (0.0f)),
                          InsertEffect::peakToDb (effect.outPeakHoldR.exchange (0.0f)) };
    auto moved = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        // The bar rises at once and falls by at most 1.5 dB a tick: after 0 dB, silence shows
        // -1.5, -3, -4.5.
        const auto next = juce::jmax (outShown[ch] - outFallPerTick, db[ch]);
        moved = moved || std::abs (next - outShown[ch]) > 0.01f;
        outShown[ch] = next;
    }

    // The text is only made when the held peak moved, so a quiet tick allocates nothing.
    if (const auto held = juce::jmax (peakHold, juce::jmax (db[0], db[1])); held != peakHold)
    {
        // The hold can only rise here; mouseDown() is what lowers it.
        peakHold = held;

        // A small rise may give the same text, and then the hold alone needs no repaint.
        if (auto text = outputPeakText (peakHold); text != peakText)
        {
            peakText = std::move (text);
            moved = true;
        }
    }

    if (moved)
        repaint (meterArea.getIntersection (getLocalBounds()));
}

void GenericEffectEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // Only the top 36 pixels of the meter column react, so a click on the bars below does not
    // clear the held peak.
    if (meterArea.contains (p) && p.y < meterArea.getY() + peakResetRowHeight)
    {
        // Drops the hold to -100 dB, from where the next tick raises it again if the level is
        // higher. The text is set along with it because tickMeters() makes a new one only when the
        // hold moves.
        peakHold = -100.0f;
        peakText = "-inf";
        repaint (meterArea);
    }
}

} // namespace ondrel
