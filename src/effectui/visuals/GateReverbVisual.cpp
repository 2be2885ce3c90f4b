/*
 * Draws one gated reverb hit on a timeline and lets the user drag two handles that set "Hold" and
 * "Release". Painting reads the parameters in milliseconds, converts them to seconds and stores
 * the timeline rectangle, its span, the pre-delay and the hold. The mouse methods invert that
 * stored mapping to turn an x into a time, so they depend on a paint having run first. A press
 * picks the handle, each drag event writes its parameter, and the release of the button ends the
 * drag. Two meter values from the effect drive the lamp and the key strip.
 */
#include "effectui/visuals/GateReverbVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effectui/visuals/VocalVerbVisual.h"
#include "ui/KnobSteps.h"
#include "ui/KnobValueText.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 gateColour = 0xfff0b44a;
constexpr juce::uint32 handleOutline = 0xff121215;
constexpr juce::uint32 axisColour = 0xff909098;
constexpr juce::uint32 troughColour = 0xff151517;
constexpr juce::uint32 keyColour = 0xff40c040;
constexpr juce::uint32 lampOff = 0xff3a3226;
constexpr juce::uint32 shutText = 0xff6a5a40;
// The comparison is strict, so exactly 9 px misses. The drawn circle has a radius of 5 px, so a
// handle can be caught up to 4 px beyond its edge.
constexpr float handleReach = 9.0f;

void fillHandle (juce::Graphics& g, juce::Point<float> centre)
{
    const auto circle = juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre);
    g.setColour (juce::Colour (gateColour));
    g.fillEllipse (circle);
    g.setColour (juce::Colour (handleOutline));
    g.drawEllipse (circle, 1.5f);
}

// The timeline grown by `dx` and `dy`, never of negative size.
juce::Rectangle<float> grown (juce::Rectangle<float> area, float dx, float dy) noexcept
{
    return { area.getX() - dx, area.getY() - dy, juce::jmax (0.0f, area.getWidth() + 2.0f * dx),
             juce::jmax (0.0f, area.getHeight() + 2.0f * dy) };
}
} // namespace

//==============================================================================
double snapDraggedValue (const ParamDef& def, double value, juce::ModifierKeys mods) noexcept
{
    const auto range = (double) def.maxValue - (double) def.minValue;
    // A step of 1 or more wins even while Ctrl is held. With a finer step and a range of 0 to 500,
    // 123.4 snaps to 123, or stays 123.4 with Ctrl; a range of 0 to 5 uses tenths either way.
    const auto interval = def.step >= 1.0f ? (double) def.step : ((mods.isCtrlDown() || range < 10.0) ? 0.1 : 1.0);
    return snapToInterval (value, def.minValue, def.maxValue, interval);
}

//==============================================================================
GateReverbVisual::GateReverbVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

GateReverbVisual::~GateReverbVisual() = default;

float GateReverbVisual::timeSpanFor (float pre, float holdSeconds, float release) noexcept
{
    // With 5 ms pre-delay, 250 ms hold and 40 ms release the gate ends at 0.295 s and the span is
    // about 0.428 s. The floor of 0.3 s also keeps the span from being zero where it is a divisor.
    return juce::jmax ((pre + holdSeconds + release) * 1.45f, 0.3f);
}

int GateReverbVisual::handleHitTest (float px, float py) const
{
    const auto& a = timeArea;

    // The rectangle is empty until the first paint, so this test also guards the divisions by the
    // timeline's size below.
    if (a.getWidth() <= 0.0f || ! grown (a, 6.0f, 6.0f).contains (px, py))
        return noHandle;

    // Release is read from the parameter now, while the pre-delay, hold and span are those of the
    // last paint.
    const auto release = finiteOr (paramValue ("Release", 40.0f), 40.0f) / 1000.0f;
    const auto xClose = a.getX() + (preDelay + hold) * a.getWidth() / timeSpan;
    const auto xEnd = a.getX() + (preDelay + hold + release) * a.getWidth() / timeSpan;

    // Tested before the hold handle because a short release puts both within reach of one x. With
    // a release of 0 they share the same x: the lower half then picks release and the upper half
    // picks hold.
    if (std::abs (px - xEnd) < handleReach && py > a.getY() + a.getHeight() * 0.5f)
        return releaseHandle;

    if (std::abs (px - xClose) < handleReach)
        return holdHandle;

    return noHandle;
}

void GateReverbVisual::mouseMove (const juce::MouseEvent& e)
{
    // The comparison relies on noHandle being 0 and the real handles being positive.
    setMouseCursor (handleHitTest (e.position.x, e.position.y) > noHandle ? juce::MouseCursor::LeftRightResizeCursor
                                                                         : juce::MouseCursor::NormalCursor);
}

void GateReverbVisual::mouseDown (const juce::MouseEvent& e)
{
    // A press away from both handles stores noHandle, which makes the drag events that follow do
    // nothing.
    dragHandle = handleHitTest (e.position.x, e.position.y);
}

void GateReverbVisual::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle == noHandle)
        return;

    // Inverts the painted mapping from time to x. On a 400 px timeline spanning 0.428 s, 200 px
    // from the left is 0.214 s; the divisor is at least 1 px. A repaint between two drag events
    // can change the span, and with it the time that the same x stands for.
    const auto t = (e.position.x - timeArea.getX()) / juce::jmax (timeArea.getWidth(), 1.0f) * timeSpan;
    const auto index = paramIndex (dragHandle == holdHandle ? "Hold" : "Release");

    if (index < 0)
        return;

    const auto* def = effect.paramDef (index);

    if (def == nullptr)
        return;

    // Each handle marks the end of its stage, so the stages before it are subtracted. At 0.214 s
    // with a 5 ms pre-delay the hold becomes about 209 ms. A pointer left of the stage's start
    // gives a negative value, which the snapping brings back into the range.
    const auto ms = dragHandle == holdHandle ? (t - preDelay) * 1000.0f : (t - preDelay - hold) * 1000.0f;
    effect.setParamClamped (index, (float) snapDraggedValue (*def, (double) ms, e.mods));
}

void GateReverbVisual::mouseUp (const juce::MouseEvent&)
{
    dragHandle = noHandle;
}

//==============================================================================
void GateReverbVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    // Missing numbers fall back to the defaults and times become seconds here. Decay is not
    // divided by 1000 because it is already in seconds, and its floor of 0.1 keeps the exponent's
    // divisor above zero.
    const auto pre = finiteOr (paramValue ("Pre-Delay", 5.0f), 5.0f) / 1000.0f;
    const auto holdS = finiteOr (paramValue ("Hold", 250.0f), 250.0f) / 1000.0f;
    const auto rel = finiteOr (paramValue ("Release", 40.0f), 40.0f) / 1000.0f;
    const auto decay = juce::jmax (finiteOr (paramValue ("Decay", 2.5f), 2.5f), 0.1f);
    const auto closeT = pre + holdS;
    const auto endT = pre + holdS + rel;
    // Stored in members for the mouse methods, which must use the same scale as the picture on
    // screen.
    timeSpan = timeSpanFor (pre, holdS, rel);
    preDelay = pre;
    hold = holdS;

    // The key strip takes up to 30 px and the gap up to 6 px before the timeline gets any width. A
    // plot 20 px wide leaves a timeline of width 0, so no handle can be hit.
    const auto s = juce::jmin (p.getWidth(), 30.0f);
    const auto gap = juce::jmin (p.getWidth() - s, 6.0f);
    // The 16 px above hold the lamp and the state text, the 14 px below the axis labels. A plot 30
    // px high or less gives a timeline of height 0.
    timeArea = { p.getX() + s + gap, p.getY() + 16.0f, p.getWidth() - s - gap,
                 juce::jmax (0.0f, juce::jmax (0.0f, p.getHeight() - 16.0f) - 14.0f) };

    const auto& a = timeArea;
    const auto bottom = a.getBottom();
    const auto mid = a.getY() + a.getHeight() * 0.5f;
    const auto amp = a.getHeight() * 0.42f;
    const auto span = timeSpan;
    const auto xOf = [&a, span] (float t) { return a.getX() + t * a.getWidth() / span; };

    drawPlotGrid (g, a, 8, 4);

    // A meter value that is not finite counts as -60 dB, so the gate then shows as shut.
    const auto open = finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), -60.0f) > -6.0f;
    const auto n = (int) a.getWidth();
    const auto accent = accentColour();

    // The tail as it would ring without the gate, dashed.
    if (n > 0)
    {
        juce::Path ungated;

        for (int i = 0; i < n; i += 2)
        {
            const auto t = (float) i * span / (float) n;
            // The level falls by 60 dB over one decay time, since 10^-3 is -60 dB. With a decay of
            // 2.5 s, 0.25 s after the hit gives 10^-0.3, about half the height.
            const auto e = t < pre ? 0.0f : std::pow (10.0f, -3.0f * (t - pre) / decay);
            const juce::Point<float> point (a.getX() + (float) i, mid - e * amp);

            if (i == 0)
                ungated.startNewSubPath (point);
            else
                ungated.lineTo (point);
        }

        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
        // The result is already the outline of the dashes, so it is filled below and not stroked
        // again. The count of dash lengths has to be even, as they alternate between dash and gap.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, ungated, dashes, 2);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
        g.fillPath (dashed);
    }

    drawPlotLabel (g, translate ("without the gate"),
                   { a.getX() + a.getWidth() * 0.6f, a.getY(), juce::jmax (0.0f, a.getWidth() * 0.4f), a.getHeight() },
                   juce::Justification::topLeft, juce::Colours::white.withAlpha ((juce::uint8) 0x59));

    // The tail the gate lets through.
    g.setColour (accent.withAlpha ((juce::uint8) (open ? 242 : 140)));

    for (int j = 0; j < n; ++j)
    {
        const auto t = (float) j * span / (float) n;
        // Zero before the hit, 1 through the hold, then a straight fall to 0 at the gate's end: 10
        // ms into a 40 ms release gives 0.75. The floor of 1 ms avoids dividing by a release of
        // zero.
        const auto gate = t < pre ? 0.0f
                        : (t <= closeT ? 1.0f : juce::jmax (0.0f, 1.0f - (t - pre - holdS) / juce::jmax (rel, 0.001f)));
        // The exponent is kept at or below zero, so columns before the hit cannot grow past full
        // level. The noise varies the column heights, and a noise of 0 still leaves 55 % of the
        // height.
        const auto level = std::pow (10.0f, -3.0f * juce::jmax (0.0f, t - pre) / decay) * gate
                           * (columnNoise ((std::uint32_t) j, 3) * 0.45f + 0.55f) * amp;

        // Each column is mirrored around the middle; those less than about 0.6 px high in total
        // are skipped.
        if (level > 0.3f)
            g.fillRect (a.getX() + (float) j, mid - level, 1.0f, 2.0f * level);
    }

    // The hit.
    g.setColour (juce::Colours::white);
    g.fillRect (xOf (pre) - 1.5f, mid - amp * 1.1f, 3.0f, amp * 2.2f);
    drawPlotLabel (g, translate ("HIT"), { xOf (pre) + 2.0f, a.getY() - 2.0f, 40.0f, 16.0f }, juce::Justification::topLeft,
                   juce::Colours::white);

    // The gate's shape and its handles.
    juce::Path shape;
    // Runs along the bottom to the hit, straight up, flat through the hold, down the release slope
    // and along the bottom to the right edge. The factor 1.45 in the span places the gate's end at
    // most about 69 % across, which leaves room for the release label.
    shape.startNewSubPath (a.getX(), bottom - 1.0f);
    shape.lineTo (xOf (pre), bottom - 1.0f);
    shape.lineTo (xOf (pre), a.getY() + 2.0f);
    shape.lineTo (xOf (closeT), a.getY() + 2.0f);
    shape.lineTo (xOf (endT), bottom - 1.0f);
    shape.lineTo (a.getRight(), bottom - 1.0f);
    g.setColour (juce::Colour (gateColour));
    g.strokePath (shape, juce::PathStrokeType (2.0f));

    // These centres use the same x formula as handleHitTest, so a change to one needs the same
    // change in the other.
    fillHandle (g, { xOf (closeT), a.getY() + 2.0f });
    fillHandle (g, { xOf (endT), bottom - 1.0f });

    // At least 90 px wide, so the text still has room when the hold is only a few pixels long.
    drawPlotLabel (g, translate ("HOLD {1} ms", formatKnobValue ((double) holdS * 1000.0, 1)),
                   { xOf (pre), a.getY() + 4.0f, juce::jmax (xOf (closeT) - xOf (pre), 90.0f), 16.0f },
                   juce::Justification::centred, juce::Colour (gateColour));
    drawPlotLabel (g, translate ("RELEASE {1} ms", formatKnobValue ((double) rel * 1000.0, 1)),
                   { xOf (endT) + 4.0f, bottom - 18.0f, 120.0f, 16.0f }, juce::Justification::centredLeft,
                   juce::Colour (gateColour));

    // The time axis.
    drawPlotLabel (g, "0", { a.getX() - 4.0f, bottom, 30.0f, 14.0f }, juce::Justification::centredLeft, juce::Colour (axisColour));
    drawPlotLabel (g, juce::String ((int) std::lround (span * 1000.0f)) + " ms", { a.getRight() - 70.0f, bottom, 74.0f, 14.0f },
                   juce::Justification::centredRight, juce::Colour (axisColour));

    // The key strip: key level beside the threshold.
    const auto cx = p.getX() + s / 2.0f;
    g.setColour (juce::Colour (troughColour));
    g.fillRoundedRectangle (cx - 6.0f, a.getY(), 12.0f, a.getHeight(), 2.0f);

    // Maps -60..0 dB to 0..1, so -30 dB fills half the strip. A value that is not finite becomes
    // -100 dB and is clamped to an empty strip.
    const auto key = juce::jlimit (0.0f, 1.0f, (finiteOr (effect.meterValues[1].load (std::memory_order_relaxed), -100.0f) + 60.0f) / 60.0f);
    const auto keyTop = bottom - a.getHeight() * key;

    // The bar ends 1 px above the trough's bottom, so a key level under that height would give a
    // rectangle with its top below its bottom.
    if (bottom - 1.0f > keyTop)
    {
        g.setColour (juce::Colour (keyColour));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (cx - 5.0f, keyTop, cx + 5.0f, bottom - 1.0f));
    }

    // Uses the same -60..0 dB scale as the key level, so the bar meets the line when the key
    // reaches the threshold.
    const auto threshold = juce::jlimit (0.0f, 1.0f, (finiteOr (paramValue ("Threshold", -30.0f), -30.0f) + 60.0f) / 60.0f);
    const auto thresholdY = bottom - a.getHeight() * threshold;
    g.setColour (juce::Colour (gateColour));
    g.fillRect (cx - 10.0f, thresholdY - 1.0f, 20.0f, 2.0f);
    drawPlotLabel (g, translate ("THR"), { p.getX() - 4.0f, thresholdY - 15.0f, 40.0f, 14.0f }, juce::Justification::centred,
                   juce::Colour (gateColour));
    drawPlotLabel (g, translate ("KEY"), { p.getX() - 4.0f, bottom, 40.0f, 14.0f }, juce::Justification::centred,
                   juce::Colour (axisColour));

    // The lamp and the state.
    if (open)
    {
        // The halo shares the lamp's centre, 9 px above the timeline, and is drawn first so that
        // the lamp lies on top.
        g.setColour (juce::Colour (gateColour).withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (cx - 9.0f, a.getY() - 18.0f, 18.0f, 18.0f);
    }

    g.setColour (juce::Colour (open ? gateColour : lampOff));
    g.fillEllipse (cx - 5.0f, a.getY() - 14.0f, 10.0f, 10.0f);

    drawPlotLabel (g, open ? translate ("GATE OPEN") : translate ("GATE SHUT"), { a.getX(), a.getY() - 16.0f, a.getWidth(), 16.0f },
                   juce::Justification::centredRight, juce::Colour (open ? gateColour : shutText));
}

} // namespace ondrel
