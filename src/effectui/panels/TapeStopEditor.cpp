/*
 * Drives a turntable-style stop effect: a button that stops and restarts the sound, and a graph of
 * speed over time with a dot for the live state. The button and the pills write parameters to the
 * effect and then call syncFromEffect, which reads everything back. The timer polls the state and
 * speed about 30 times a second for the graph and does a full sync on every 15th tick, which
 * catches parameter changes made elsewhere. The curve and its corner nodes are both laid out by
 * tapePlotFor, so they agree.
 */
#include "effectui/panels/TapeStopEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr int tapeStopParam = 0;
constexpr int tapeTriggerParam = 1;
constexpr int tapeStopTimeParam = 3;
constexpr int tapeCurveParam = 4;
constexpr int tapeHoldParam = 5;
constexpr int tapeStartTimeParam = 6;
// With the 33 ms timer this makes a full sync about every half second.
constexpr int tapeTicksPerSync = 15;
constexpr int tapeCurveSteps = 48;

// The graph's plot frame inside the graph area.
struct TapePlot
{
    // x0, w, top and h are pixels, while pad and total are seconds. x() turns seconds into pixels,
    // and second 0 is the frame's left edge, before the lead-in of pad seconds.
    float x0, w, top, h;
    float pad, total;

    float x (float seconds) const noexcept { return seconds * w / total + x0; }
    float bottom() const noexcept { return top + h; }
};

TapePlot tapePlotFor (juce::Rectangle<int> area, float s, float h, float u) noexcept
{
    TapePlot plot {};
    plot.x0 = (float) area.getX() + 6.0f;
    plot.w = (float) area.getWidth() - 12.0f;
    plot.top = (float) area.getY() + 18.0f;
    plot.h = (float) area.getHeight() - 30.0f;
    // Adds 12 percent of the cycle at normal speed on each side, so the total is 1.24 times the
    // cycle. With s = 1, h = 0.5 and u = 0.5, pad is 0.24 and total 2.48: the stop starts at 9.7
    // percent of the width and ends at 50 percent.
    plot.pad = 0.12f * (s + h + u);
    plot.total = s + h + u + 2.0f * plot.pad;

    // The effect's minimums keep the total above zero; a bad value must not divide by it.
    if (! (plot.total > 0.0f))
        plot.total = 1.0f;

    return plot;
}
} // namespace

//==============================================================================
StopButton::StopButton (InsertEffect& fx)
    : juce::TextButton ("STOP"), effect (fx)
{
    setTitle (translate ("Stop"));
    setDescription (translate ("Stops the sound like a turntable switched off. With the mouse in Hold mode the sound stops "
                               "while you hold the button, otherwise the button switches on and off."));
    // A click doesn't flip the lit state by itself. The editor sets it from the parameter in
    // syncFromEffect, so the button shows what the effect holds.
    setClickingTogglesState (false);
    onClick = [this]
    {
        // In Hold mode the press already stopped the sound and the release restarts it.
        if (holding && holdMode())
            return;

        // Switches to the opposite of the current value. A click without a mouse press, such as
        // from the keyboard, gets here in Hold mode too, because holding is then false.
        setStop (effect.param (tapeStopParam) < 0.5f);
    };
}

StopButton::~StopButton() = default;

bool StopButton::holdMode() const noexcept
{
    return std::lround (effect.param (tapeTriggerParam)) == 0;
}

// The parameter is written before the callback runs, since the editor's callback reads it back to
// light the button.
void StopButton::setStop (bool on)
{
    effect.setParamClamped (tapeStopParam, on ? 1.0f : 0.0f);
    announce (translate (on ? "Stop on" : "Stop off"));

    if (onStopChanged)
        onStopChanged();
}

void StopButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press is for learn only: it neither holds nor clicks.
    if (e.mods.isPopupMenu())
        return;

    if (holdMode())
    {
        // Set before the base class handles the press, so that onClick on the release knows the
        // sound was stopped by this hold.
        holding = true;
        setStop (true);
    }

    juce::TextButton::mouseDown (e);
}

void StopButton::mouseUp (const juce::MouseEvent& e)
{
    // A release with the popup modifier is ignored only when no hold is active. An active hold
    // must end, or the sound would stay stopped.
    if (e.mods.isPopupMenu() && ! holding)
        return;

    // The base class may call onClick from here, which must still see holding as true. Clearing
    // the flag first would make onClick switch the stop as well.
    juce::TextButton::mouseUp (e);

    // Tests the flag and not the mode, so the hold ends even when the mouse is released outside
    // the button or the trigger mode changed during the press.
    if (holding)
    {
        holding = false;
        setStop (false);
    }
}

//==============================================================================
juce::String TapeStopEditor::stateName (int state)
{
    switch (state)
    {
        case TapeStopEffect::stopping: return "Stopping";
        case TapeStopEffect::stopped: return "Stopped";
        // Recovering is shown as part of the start; the user sees four states, and a value not
        // listed here reads as Running.
        case TapeStopEffect::starting:
        case TapeStopEffect::recovering: return "Starting";
        default: return "Running";
    }
}

// Gives the pitch shift in semitones, 12 for each doubling: speed 0.5 gives -12.0 and speed 1
// gives 0.0. At 0.01 or below, about -80 semitones, it shows "-inf", which also keeps zero away
// from the logarithm.
juce::String TapeStopEditor::pitchText (float speed)
{
    if (speed > 0.01f)
        return juce::String (std::log2 (speed) * 12.0f, 1);

    return "-inf";
}

TapeStopEditor::TapeStopEditor (TapeStopEffect& fx)
    : accent (categoryAccentColour ("Tape Stop")),
      bank (fx, *this),
      stopButton (fx),
      meter (&fx),
      effect (fx)
{
    setSize (editorWidth, editorHeight);

    meter.setBounds (triggerPanel.getX(), triggerPanel.getBottom() + 3, triggerPanel.getWidth(),
                     speedPanel.getBottom() - (triggerPanel.getBottom() + 3));
    addAndMakeVisible (meter);

    stopButton.setBounds (triggerPanel.getX() + 10, triggerPanel.getY() + 22, triggerPanel.getWidth() - 20, 54);
    stopButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (accent).withAlpha ((juce::uint8) 0xb2));
    // Syncs right after a press, so the button lights at once and not at the next full sync.
    stopButton.onStopChanged = [this] { syncFromEffect(); };
    addAndMakeVisible (stopButton);
    clicker.attach (stopButton, paramNameText (*fx.paramDef (tapeStopParam)));

    // Draws nothing itself; it carries the title and the changing description of the graph for
    // screen readers and lets clicks pass.
    graph.setTitle (translate ("Speed graph"));
    graph.setInterceptsMouseClicks (false, false);
    graph.setBounds (graphArea);
    addAndMakeVisible (graph);
    updateGraphDescription();

    addPills (1, { "Hold", "Toggle", "Tempo" }, { 550, 94, 190, 26 }, "Trigger");
    addPills (2, { "Turntable", "Tape" }, { 20, 312, 286, 26 }, "Motor");

    auto addRow = [this] (std::initializer_list<int> params, int x, int y)
    {
        for (const auto p : params)
        {
            bank.add (p, { x, y, KnobBank::cellWidth, KnobBank::cellHeight });
            x += KnobBank::cellWidth;
        }
    };
    addRow ({ 3, 4, 5, 6 }, motorPanel.getX() + 29, motorPanel.getY() + 54);
    addRow ({ 7, 8, 9, 10 }, characterPanel.getX() + (characterPanel.getWidth() - 248) / 2, characterPanel.getY() + 26);
    addRow ({ 11, 12, 13 }, tempoPanel.getX() + 14, tempoPanel.getY() + 22);

    // A repaint is enough, because paintSpeedGraph reads the times and the curve from the effect
    // whenever it draws.
    bank.onChange = [this] (int) { repaint (speedPanel); };

    syncFromEffect();
    startTimer (33);
}

TapeStopEditor::~TapeStopEditor()
{
    // Stopped before the pill rows are deleted, since a tick can end in syncFromEffect, which
    // walks them.
    stopTimer();
    pillRows.clear();
    clicker.names.clear();
}

void TapeStopEditor::addPills (int paramIndex, const juce::StringArray& options, juce::Rectangle<int> area,
                               const juce::String& title)
{
    const auto look = PillRow::Look::titled (options, title, juce::Colour (accent).withAlpha ((juce::uint8) 0x8c));
    PillRow::add (pillRows, *this, effect, clicker, paramIndex, look, area, [this] { syncFromEffect(); });
}

// A speed that is not finite becomes 1, normal speed, so it never reaches the rounding, the pitch
// text or the coordinates.
float TapeStopEditor::liveSpeed() const noexcept
{
    const auto speed = effect.currentSpeed();
    return std::isfinite (speed) ? speed : 1.0f;
}

// Seconds into the cycle, counted from the start of the stop; the graph adds the lead-in before
// drawing. A value that is not finite falls back to 0.
float TapeStopEditor::livePosition() const noexcept
{
    const auto position = effect.cycleSeconds();
    return std::isfinite (position) ? position : 0.0f;
}

void TapeStopEditor::syncFromEffect()
{
    bank.syncFromEffect();

    for (auto* row : pillRows)
        row->sync (effect);

    stopButton.setToggleState (effect.param (tapeStopParam) > 0.5f, juce::dontSendNotification);
    repaint (speedPanel);
}

void TapeStopEditor::timerCallback()
{
    const auto state = effect.currentState();
    const auto speed = liveSpeed();
    // A new state is announced once, because lastState is updated below. Speed alone is never
    // announced, only redrawn.
    bool changed = state != lastState;

    if (changed)
        announce (stateName (state));
    else
        changed = std::abs (speed - lastSpeed) > 0.004f;

    if (changed)
    {
        lastState = state;
        lastSpeed = speed;
        repaint (speedPanel);
        updateGraphDescription();
        stopButton.setDescription (translate ("Stops the sound like a turntable switched off. Now: {1}, speed {2} percent.",
                                              stateName (state), juce::String (juce::roundToInt (speed * 100.0f))));
    }

    if (++tickCount >= tapeTicksPerSync)
    {
        tickCount = 0;
        syncFromEffect();
    }
}

void TapeStopEditor::updateGraphDescription()
{
    const auto speed = liveSpeed();
    graph.setDescription (translate ("Speed {1} percent, {2}. Stop time {3} seconds, hold {4} seconds, start time {5} seconds.",
                                     juce::String (juce::roundToInt (speed * 100.0f)),
                                     stateName (effect.currentState()),
                                     juce::String (effect.param (tapeStopTimeParam), 2),
                                     juce::String (effect.param (tapeHoldParam), 2),
                                     juce::String (effect.param (tapeStartTimeParam), 2)));
}

// The corners of the curve from left to right: the stop begins, the stop ends, the hold ends,
// normal speed is back. With a hold of 0 the two in the middle coincide.
std::array<juce::Point<float>, 4> TapeStopEditor::graphNodes() const
{
    const auto s = effect.param (tapeStopTimeParam);
    const auto h = effect.param (tapeHoldParam);
    const auto u = effect.param (tapeStartTimeParam);
    const auto plot = tapePlotFor (graphArea, s, h, u);
    const auto p = plot.pad;

    return { juce::Point<float> (plot.x (p), plot.top), juce::Point<float> (plot.x (p + s), plot.bottom()),
             juce::Point<float> (plot.x (p + s + h), plot.bottom()), juce::Point<float> (plot.x (p + s + h + u), plot.top) };
}

void TapeStopEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, speedPanel, translate ("SPEED  (100 % = NORMAL)"), true);
    drawSectionPanel (g, triggerPanel, translate ("TRIGGER"), false);
    drawSectionPanel (g, motorPanel, translate ("MOTOR"), false);
    drawSectionPanel (g, characterPanel, translate ("CHARACTER"), false);
    drawSectionPanel (g, tempoPanel, translate ("TEMPO TRIGGER"), false);

    paintSpeedGraph (g);

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (9.0f));
    g.drawFittedText (translate ("Hold: stopped while pressed. Right-click STOP: MIDI Learn."),
                      { triggerPanel.getX() + 10, triggerPanel.getBottom() - 28, triggerPanel.getWidth() - 20, 24 },
                      juce::Justification::centredLeft, 2);
}

void TapeStopEditor::paintSpeedGraph (juce::Graphics& g) const
{
    const auto area = graphArea.toFloat();
    g.setColour (juce::Colour (0xff101013));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colour (0xcc151517));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    const auto s = effect.param (tapeStopTimeParam);
    const auto h = effect.param (tapeHoldParam);
    const auto u = effect.param (tapeStartTimeParam);
    const auto plot = tapePlotFor (graphArea, s, h, u);
    const auto p = plot.pad;
    const auto e = tapeStopCurveExponent (effect.param (tapeCurveParam));
    const auto top = plot.top;
    const auto bottom = plot.bottom();

    g.setColour (juce::Colour (0xff2a2a30));

    for (int i = 0; i <= 4; ++i)
        g.fillRect (plot.x0, (float) (int) ((float) i * plot.h * 0.25f + top), plot.w, 1.0f);

    // The speed falls as 1 - t^e over the stop, stays 0 for the hold and rises again over the start.
    juce::Path curve;
    curve.startNewSubPath (plot.x0, top);
    curve.lineTo (plot.x (p), top);

    // Starts at 1 because the point for t = 0 is already there. The y axis is turned over: a speed
    // of 0.75 lies a quarter of the height below the top.
    for (int i = 1; i <= tapeCurveSteps; ++i)
    {
        const auto t = (float) i / (float) tapeCurveSteps;
        curve.lineTo (plot.x (p + t * s), top + plot.h * (1.0f - tapeStopSpeed (t, e)));
    }

    curve.lineTo (plot.x (p + s + h), bottom);

    // The start runs the stop's curve backwards with the same exponent: 1 - t goes from 1 to 0, so
    // the speed climbs from 0 back to normal.
    for (int i = 1; i <= tapeCurveSteps; ++i)
    {
        const auto t = (float) i / (float) tapeCurveSteps;
        curve.lineTo (plot.x (p + s + h + t * u), top + plot.h * (1.0f - tapeStopSpeed (1.0f - t, e)));
    }

    curve.lineTo (plot.x0 + plot.w, top);

    // The fill uses a copy closed along the bottom, so the stroke of the original shows only the
    // speed line and not the frame's edges.
    auto fill = curve;
    fill.lineTo (plot.x0 + plot.w, bottom);
    fill.lineTo (plot.x0, bottom);
    fill.closeSubPath();
    g.setColour (juce::Colour (accent).withAlpha ((juce::uint8) 0x29));
    g.fillPath (fill);
    g.setColour (juce::Colour (accent));
    g.strokePath (curve, juce::PathStrokeType (2.4f));

    for (const auto& node : graphNodes())
    {
        // The 10 pixel boxes are drawn after the stroke, so they cover the line at each corner.
        const auto box = juce::Rectangle<float> (10.0f, 10.0f).withCentre (node);
        g.setColour (juce::Colour (0xff1c1c20));
        g.fillRect (box);
        g.setColour (juce::Colour (accent));
        g.drawRect (box, 2.0f);
    }

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (10.0f));
    const auto gy = graphArea.getY();
    g.drawText ("100 %", juce::Rectangle<int> ((int) (plot.x0 + 2.0f), gy + 3, 40, 12), juce::Justification::centredLeft);
    g.drawText ("0 %", juce::Rectangle<int> ((int) (plot.x0 + 2.0f), (int) (bottom - 14.0f), 40, 12), juce::Justification::centredLeft);
    g.drawText (translate ("STOP"), juce::Rectangle<int> ((int) (plot.x (p + s * 0.5f) - 20.0f), gy + 3, 40, 12),
                juce::Justification::centred);
    g.drawText (translate ("HOLD"), juce::Rectangle<int> ((int) (plot.x (p + s + h * 0.5f) - 20.0f), (int) (bottom - 28.0f), 40, 12),
                juce::Justification::centred);
    g.drawText (translate ("START"), juce::Rectangle<int> ((int) (plot.x (p + s + h + u * 0.5f) - 20.0f), gy + 3, 40, 12),
                juce::Justification::centred);

    const auto state = effect.currentState();
    const auto speed = liveSpeed();

    // The dot appears only during a cycle. Its height comes from the live speed and not from the
    // curve, so it shows what the effect is really doing even when it leaves the drawn line.
    if (state != TapeStopEffect::running)
    {
        const juce::Point<float> at (plot.x (livePosition() + p), (1.0f - speed) * plot.h + top);
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (at));
    }

    const auto m = speedPanel.getWidth() - 20;
    const auto y = graphArea.getBottom() + 6;
    // Two boxes share the width with a gap of 6. The right one takes what is left, so an odd width
    // loses no pixel: m = 421 gives 207 and 208.
    const juce::Rectangle<int> left (speedPanel.getX() + 10, y, juce::jmax (0, m / 2 - 3), 26);
    const juce::Rectangle<int> right (left.getRight() + 6, y, juce::jmax (0, m - (m / 2 - 3) - 6), 26);
    const juce::String texts[] = { translate ("Speed now: {1} %   (pitch {2} st)",
                                              juce::String (juce::roundToInt (speed * 100.0f)), pitchText (speed)),
                                   "State: " + stateName (state) };
    g.setFont (juce::Font (12.0f));

    for (int i = 0; i < 2; ++i)
    {
        const auto box = (i == 0 ? left : right).toFloat();
        g.setColour (juce::Colour (0xff34343b));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (juce::Colour (0xff4a4a52));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        g.setColour (juce::Colour (0xffd8d8dc));
        g.drawText (texts[i], box.toNearestInt(), juce::Justification::centred);
    }
}

} // namespace ondrel
