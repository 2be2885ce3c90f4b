/*
 * Lays out a fixed-size editor around a curve view and keeps it in step with the effect. Tool,
 * snap, preset, zoom and menu actions go straight to the curve, while the trigger buttons write a
 * parameter and then pull the whole state back through syncFromEffect. A timer moves the playhead
 * on each tick and runs the same sync on every tenth, so changes made elsewhere also show up. The
 * constructor builds all children before the first sync and starts the timer last.
 */
#include "effectui/graphs/EnvShaperEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"
#include "ui/OndrelLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

// The areas tile the 780 x 520 window with a 10 px margin: the curve ends at y = 324, the lower
// row runs from 334 to 510, and its three boxes are 8 px apart (450 to 458, 690 to 698).
const juce::Rectangle<int> EnvShaperEditor::curveArea { 10, 10, 760, 314 };
const juce::Rectangle<int> EnvShaperEditor::timingArea { 10, 334, 440, 176 };
const juce::Rectangle<int> EnvShaperEditor::keyArea { 458, 334, 232, 176 };
const juce::Rectangle<int> EnvShaperEditor::meterArea { 698, 334, 72, 176 };

namespace
{
    // The position in this table is the number stored in curve.tool, and the help texts below use
    // the same order.
    const char* const envToolNames[] = { "Select", "Line", "Curve", "Free", "Steps" };
    const char* const envToolHelp[] = {
        "Select: drag a node to move it, drag the round handle of a segment to bend it. Double-click the curve to add a node, double-click a node to remove it.",
        "Line: click to add a node with a straight segment to the one before it; drag to place it.",
        "Curve: drag a segment up or down to bend it, or use its round handle.",
        "Freehand: draw the curve with the mouse; it is turned into a few nodes you can edit.",
        "Steps: paint a staircase; each column takes the height where you press."
    };
    // Same order as the divisions in snapDivisionsOf; a new step has to go into both tables and
    // into the modulo and clamps that use 5 and 4.
    const char* const envSnapTexts[] = { "Snap\noff", "Snap\n1/4", "Snap\n1/8", "Snap\n1/16", "Snap\n1/32" };
    const char* const envShapeNames[] = { "Sine", "Triangle", "Saw", "Square", "Exp" };

    // Touches the button only on a real change and without notification, so a sync neither
    // repaints needlessly nor runs the click handler.
    void setEnvShaperToggle (juce::Button& button, bool on)
    {
        if (button.getToggleState() != on)
            button.setToggleState (on, juce::dontSendNotification);
    }
}

//==============================================================================
EnvShaperEditor::EnvShaperEditor (EnvShaperEffect& e)
    : effect (e), curve (e), outputMeter (&e), keySource (e, EnvShaper::keySource), knobBank (e, *this)
{
    const auto accentOn = juce::Colour (categoryAccentColour (effect.name())).withAlpha ((juce::uint8) 115);
    const auto styleOn = [accentOn] (juce::Button& b)
    {
        b.setColour (juce::TextButton::buttonOnColourId, accentOn);
        b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    };

    // The 78 px on the left hold the tool column: 8 margin, 62 button, 8 gap. The width of 760 -
    // 86 = 674 leaves 8 px free on the right.
    curve.setBounds (curveArea.getX() + 78, 32, curveArea.getWidth() - 86, 250);
    curve.onAnnounce = [this] (const juce::String& text) { say (text); };
    addAndMakeVisible (curve);

    for (int k = 0; k < 5; ++k)
    {
        auto& b = toolButtons[(size_t) k];
        b.setButtonText (envToolNames[k]);
        b.setTitle (juce::String ("Tool ") + envToolNames[k]);
        b.setDescription (translate (envToolHelp[k]));
        b.setTooltip (translate (envToolHelp[k]));
        b.setClickingTogglesState (true);
        // The radio group switches the other tools off when one is clicked, so the handler only
        // has to store its own index.
        b.setRadioGroupId (toolRadioGroup, juce::dontSendNotification);
        // Set without notification, so onClick does not run here and curve.tool keeps the initial
        // value the curve view gave it.
        b.setToggleState (k == 0, juce::dontSendNotification);
        styleOn (b);
        b.setBounds (curveArea.getX() + 8, 32 + 40 * k, 62, 36);
        b.onClick = [this, k]
        {
            curve.tool = k;
            curve.repaint();
            say (juce::String ("Tool ") + envToolNames[k]);
        };
        addAndMakeVisible (b);
    }

    snapButton.setTitle (translate ("Snap"));
    snapButton.setDescription (translate ("Moves nodes in whole steps of a note value. Click to change: off, 1/4, 1/8, 1/16, 1/32."));
    snapButton.setTooltip (translate ("Snap the nodes to a note grid. Click to change."));
    snapButton.setBounds (18, 234, 62, 42);
    snapButton.onClick = [this]
    {
        // Wraps from the last step to off: starting at index 3 (1/16), clicks give 4 (1/32), then
        // 0 (off).
        snapIndex = (snapIndex + 1) % 5;
        curve.snapDivisions = snapDivisionsOf (snapIndex);
        curve.repaint();
        updateSnapButton();
        say (snapButton.getButtonText());
    };
    addAndMakeVisible (snapButton);
    // Brings the curve into line with the initial snapIndex, since no click has done so yet.
    curve.snapDivisions = snapDivisionsOf (snapIndex);
    updateSnapButton();

    const auto presets = envCurvePresetList();
    // 760 - 212 = 548, divided by 7 gives 78 in whole pixels. With 4 px gaps the seventh button
    // ends at x = 588, before the edit button at 600.
    const int presetWidth = (curveArea.getWidth() - 212) / 7;

    // At most seven buttons fit the row; a shorter preset list just gives fewer.
    for (int k = 0; k < std::min (presets.count, 7); ++k)
    {
        const juce::String name (presets.presets[k].name);
        auto b = std::make_unique<juce::TextButton> (name);
        b->setTitle (translate ("Preset curve {1}", name));
        b->setTooltip ("Load the '" + name + translate ("' curve shape"));
        b->setBounds (curveArea.getX() + 8 + (presetWidth + 4) * k, 290, presetWidth, 26);
        // Captures k and name by value, because both are gone when the click comes.
        b->onClick = [this, k, name]
        {
            curve.loadPresetShape (k);
            say (translate ("Curve {1}", name));
        };
        addAndMakeVisible (*b);
        // Moving the pointer leaves the button at its address, so the child registered just before
        // stays valid as the vector grows.
        presetButtons.push_back (std::move (b));
    }

    editButton.setButtonText (translate ("Edit"));
    editButton.setTitle (translate ("Edit curve"));
    editButton.setDescription (translate ("A menu: shapes (Sine, Triangle, Saw, Square, Exp), Invert, Reverse, Smooth and the number of Steps."));
    editButton.setBounds (600, 290, 84, 26);
    editButton.onClick = [this] { showEditMenu(); };
    addAndMakeVisible (editButton);

    zoomOutButton.setTitle (translate ("Zoom out"));
    zoomOutButton.setDescription (translate ("Shows more of the curve. Mouse wheel with Cmd or Ctrl also zooms."));
    zoomOutButton.setBounds (688, 290, 34, 26);
    // 1.6 and 0.625 are reciprocals (1.6 x 0.625 = 1), so as factors one step out and one step in
    // cancel.
    zoomOutButton.onClick = [this] { curve.zoomBy (1.6f); };
    addAndMakeVisible (zoomOutButton);

    zoomInButton.setTitle (translate ("Zoom in"));
    zoomInButton.setDescription (translate ("Shows less of the curve, larger. Mouse wheel with Cmd or Ctrl also zooms; the wheel moves the view."));
    zoomInButton.setBounds (726, 290, 34, 26);
    zoomInButton.onClick = [this] { curve.zoomBy (0.625f); };
    addAndMakeVisible (zoomInButton);

    // (440 - 16) / 2 - 2 = 210, so the two buttons and their 4 px gap fill the box between its 8
    // px margins.
    const int half = (timingArea.getWidth() - 16) / 2 - 2;
    const char* const triggerTexts[] = { "Tempo", "Key" };
    const char* const triggerTips[] = { "Curve follows the global tempo beat grid (Tap Tempo aligns it).",
                                        "Curve restarts on every kick hit in the key / side chain signal." };

    for (int k = 0; k < 2; ++k)
    {
        auto& b = triggerButtons[(size_t) k];
        b.setButtonText (translate (triggerTexts[k]));
        b.setTitle (translate (juce::String ("Trigger ") + triggerTexts[k]));
        b.setTooltip (translate (triggerTips[k]));
        b.setDescription (translate (triggerTips[k]));
        // A click does not flip the button itself; its state follows the parameter through
        // setTrigger and syncFromEffect.
        b.setClickingTogglesState (false);
        styleOn (b);
        b.setBounds (timingArea.getX() + 8 + (half + 4) * k, 356, half, 28);
        b.onClick = [this, k] { setTrigger (k); };
        addAndMakeVisible (b);
    }

    static constexpr int timingParams[] = { EnvShaper::note, EnvShaper::depth, EnvShaper::smooth, EnvShaper::offset, EnvShaper::mix };
    for (int k = 0; k < 5; ++k)
        addKnob (timingParams[k], { 18 + 66 * k, 394, 62, 71 });

    static constexpr int keyParams[] = { EnvShaper::threshold, EnvShaper::hold, EnvShaper::keyLowPass };
    for (int k = 0; k < 3; ++k)
        addKnob (keyParams[k], { 466 + 66 * k, 356, 62, 71 });

    keySource.setBounds (470, 453, 208, 26);
    addAndMakeVisible (keySource);

    outputMeter.setBounds (meterArea);
    addAndMakeVisible (outputMeter);

    setSize (editorWidth, editorHeight);
    // Runs once before the timer starts, so the first paint already shows the effect's values and
    // the right dimming.
    syncFromEffect();
    startTimer (33);
}

EnvShaperEditor::~EnvShaperEditor()
{
    // Ends the callbacks before the members they use are destroyed; the Timer base is destroyed
    // only after those members.
    stopTimer();
}

//==============================================================================
EnvShaperEditor::KnobCell& EnvShaperEditor::addKnob (int paramIndex, juce::Rectangle<int> area)
{
    return knobBank.add (paramIndex, area);
}

EnvShaperEditor::KnobCell* EnvShaperEditor::findKnobCell (int paramIndex) const noexcept
{
    return knobBank.findItem (paramIndex);
}

void EnvShaperEditor::say (const juce::String& text)
{
    announce (text);
}

int EnvShaperEditor::snapDivisionsOf (int index) noexcept
{
    static constexpr int divisions[] = { 0, 4, 8, 16, 32 };
    return divisions[std::clamp (index, 0, 4)];
}

void EnvShaperEditor::updateSnapButton()
{
    snapButton.setButtonText (envSnapTexts[std::clamp (snapIndex, 0, 4)]);
}

// Stores the choice first and then syncs, which switches the two buttons and the dimming at once
// instead of at the next tenth tick.
void EnvShaperEditor::setTrigger (int index)
{
    effect.setParamClamped (EnvShaper::trigger, (float) index);
    say (index == 1 ? translate ("Trigger Key") : translate ("Trigger Tempo"));
    syncFromEffect();
}

void EnvShaperEditor::syncFromEffect()
{
    // The parameter is a float, so the halfway point separates Tempo (0) from Key (1).
    const bool keyTrigger = effect.param (EnvShaper::trigger) > 0.5f;
    setEnvShaperToggle (triggerButtons[0], ! keyTrigger);
    setEnvShaperToggle (triggerButtons[1], keyTrigger);

    // Has to come before the loop below, so that the dimming of unused cells is applied on top of
    // whatever the bank's sync sets.
    knobBank.syncFromEffect();

    for (auto* cell : knobBank.getItems())
    {
        const int p = cell->paramIndex;
        // Tempo leaves the threshold, hold and key low-pass cells without use; Key leaves only the
        // offset without use.
        const bool unused = ((p == EnvShaper::threshold || p == EnvShaper::hold || p == EnvShaper::keyLowPass) && ! keyTrigger)
                            || (p == EnvShaper::offset && keyTrigger);

        // For a cell in use the loop sets just the enabled state of its labels; its knob and the
        // alpha values stay as the bank's sync left them.
        cell->valueLabel.setEnabled (! unused);
        cell->nameLabel.setEnabled (! unused);

        if (! unused)
            continue;

        // The casts give the list one element type, as the knob and the labels are different
        // classes.
        for (juce::Component* c : { (juce::Component*) &cell->knob, (juce::Component*) &cell->valueLabel, (juce::Component*) &cell->nameLabel })
        {
            c->setEnabled (false);
            c->setAlpha (0.35f);
        }
    }

    // Enabled state and alpha change together, and only when the trigger mode differs from what
    // the box shows.
    if (keySource.isEnabled() != keyTrigger)
    {
        keySource.setEnabled (keyTrigger);
        keySource.setAlpha (keyTrigger ? 1.0f : 0.35f);
    }

    curve.syncFromEffect();
}

void EnvShaperEditor::timerCallback()
{
    curve.playhead = effect.playPosition();
    curve.repaint();

    // Ten ticks of 33 ms make about 330 ms between full syncs, while the playhead moves on each
    // tick.
    if (++tickCount >= 10)
    {
        tickCount = 0;
        keySource.refresh (false);
        syncFromEffect();
    }
}

//==============================================================================
juce::PopupMenu EnvShaperEditor::buildEditMenu() const
{
    juce::PopupMenu shapes;
    // Relies on the shape ids being consecutive and in the order of envShapeNames: k = 2 gives id
    // 12, sawItem, shown as Saw.
    for (int k = 0; k < 5; ++k)
        shapes.addItem (sineItem + k, envShapeNames[k]);

    juce::PopupMenu steps;
    // The id carries the count itself, 100 + 16 = 116 for 16 steps, and the count in use is
    // ticked.
    for (int n : { 4, 8, 16, 32 })
        steps.addItem (stepsItemBase + n, translate ("{1} steps", juce::String (n)), true, curve.stepCount == n);

    juce::PopupMenu menu;
    menu.addSubMenu (translate ("Shape"), shapes);
    menu.addItem (invertItem, translate ("Invert"));
    menu.addItem (reverseItem, translate ("Reverse"));
    menu.addItem (smoothItem, translate ("Smooth"));
    menu.addSeparator();
    menu.addSubMenu (translate ("Steps tool"), steps);
    return menu;
}

void EnvShaperEditor::showEditMenu()
{
    // The menu returns at once and reports later; if the editor has been deleted by then, the safe
    // pointer is null and the result is dropped.
    const juce::Component::SafePointer<EnvShaperEditor> safe (this);
    const auto itemHeight = beginBigMenu();
    buildEditMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editButton).withStandardItemHeight (itemHeight),
                                   [safe] (int result)
                                   {
                                       if (auto* editor = safe.getComponent())
                                           editor->applyEditChoice (result);
                                   });
}

// Samples one cycle of a shape at evenly spaced points, with heights from 0 to 1. An id that is
// not a shape gives a flat line at 1.
CurveView::Samples EnvShaperEditor::shapeSamples (int item)
{
    CurveView::Samples s {};

    for (int k = 0; k < CurveView::numSamples; ++k)
    {
        // Dividing by 63 puts the last of the 64 samples exactly at 1, so the curve includes both
        // ends; the divisor has to stay numSamples - 1.
        const double a = k / 63.0;
        double v = 0.0;

        switch (item)
        {
            case sineItem:     v = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * a); break;
            case triangleItem: v = 1.0 - std::abs (2.0 * a - 1.0); break;
            case sawItem:      v = a; break;
            // No sample falls on 0.5: k = 31 gives 0.492 and k = 32 gives 0.508, so the square
            // splits into 32 low and 32 high samples.
            case squareItem:   v = a < 0.5 ? 0.0 : 1.0; break;
            // The divisor scales the rise to reach exactly 1 at the end; halfway it is already at
            // about 0.92.
            case expItem:      v = (1.0 - std::exp (-5.0 * a)) / (1.0 - std::exp (-5.0)); break;
            default:           v = 1.0; break;
        }

        s[(size_t) k] = (float) v;
    }

    return s;
}

// Maps a menu id to an edit of the curve. An id that matches no branch, such as the 0 of a
// dismissed menu, changes nothing.
void EnvShaperEditor::applyEditChoice (int result)
{
    if (result >= sineItem && result <= expItem)
    {
        curve.setFromSamples (shapeSamples (result));
        say (juce::String ("Shape ") + envShapeNames[result - sineItem]);
    }
    else if (result == invertItem)
    {
        // Works on a copy and hands it back whole. A height of 0.25 becomes 0.75, and inverting
        // twice restores the samples up to rounding.
        auto s = curve.getSamples();
        for (auto& v : s)
            v = 1.0f - v;
        curve.setFromSamples (s);
        say (translate ("Curve inverted"));
    }
    else if (result == reverseItem)
    {
        auto s = curve.getSamples();
        std::reverse (s.begin(), s.end());
        curve.setFromSamples (s);
        say (translate ("Curve reversed"));
    }
    else if (result == smoothItem)
    {
        curve.smoothCurve();
        // Each branch announces its result, so the edit is reported even when the menu has closed.
        say (translate ("Curve smoothed"));
    }
    else if (result == stepsItemBase + 4 || result == stepsItemBase + 8 || result == stepsItemBase + 16 || result == stepsItemBase + 32)
    {
        // Undoes the offset added in buildEditMenu, 132 - 100 = 32. This sets the count for the
        // steps tool and does not reshape the curve here.
        curve.stepCount = result - stepsItemBase;
        say (translate ("{1} steps", juce::String (curve.stepCount)));
    }
}

//==============================================================================
void EnvShaperEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, curveArea, translate ("CURVE  (tools on the left; double-click adds / removes a node)"), false);
    drawSectionPanel (g, timingArea, translate ("TIMING"), false);
    drawSectionPanel (g, keyArea, translate ("KEY (Key trigger)"), false);

    g.setColour (juce::Colour (0xff909098));
    g.setFont (boldFont (9.0f));
    // Placed relative to the key source box, 13 px above it, so the caption follows if the box is
    // moved vertically.
    g.drawText (translate ("SOURCE"), juce::Rectangle<int> (keyArea.getX() + 12, keySource.getY() - 13, 80, 12),
                juce::Justification::centredLeft);
}

} // namespace ondrel
