/*
 * Draws a static curve of output level against input level, with a dot at the level arriving now.
 * A paint turns the effect's parameters into a plain set of curve values, and one pure function
 * maps levels through them, first for the line and then for the dot. That function branches on the
 * type id, which is fixed at construction and also decides which parameter names are read.
 */
#include "effectui/visuals/TransferVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 transferUnityColour = 0xff44444c;

// A level on the curve's axes, -60..0 dB; what is not a number sits at the bottom.
float transferAxisDb (float db) noexcept
{
    // The test is written so that a NaN fails it and takes the -60 branch; jmin alone would let
    // the NaN through.
    return db > -60.0f ? juce::jmin (db, 0.0f) : -60.0f;
}
} // namespace

//==============================================================================
float kneeCompress (float x, float threshold, float ratio, float knee) noexcept
{
    // The lower bound on the knee also keeps the division by 2 * knee away from zero. With
    // threshold -18, ratio 4 and knee 6, the bend runs from -21 to -15: an input of -18 gives d =
    // 3 and -18.56, and at -15 the bend reaches -17.25, where the straight line takes over without
    // a step.
    if (knee > 0.01f && threshold - knee / 2.0f < x && x < threshold + knee / 2.0f)
    {
        const auto d = x - threshold + knee / 2.0f;
        return x + (1.0f / ratio - 1.0f) * d * d / (2.0f * knee);
    }

    return x > threshold ? threshold + (x - threshold) / ratio : x;
}

//==============================================================================
TransferVisual::TransferVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText), typeId (effectToShow.typeId())
{
}

TransferVisual::~TransferVisual() = default;

float TransferVisual::outputLevel (const Curve& c, float x) noexcept
{
    if (c.typeId == EffectTypeId::compander)
    {
        auto y = x;

        // With the defaults, -65 dB expands to -55 - 10 * 2.5 = -80; at -75 the range wins, -99
        // instead of -105.
        if (x < c.expThreshold)
            y = juce::jmax (c.expThreshold + (x - c.expThreshold) * c.expRatio, x - c.range);

        return kneeCompress (y, c.compThreshold, juce::jmax (c.compRatio, 1.0f), c.knee) + c.makeup;
    }

    if (c.typeId == EffectTypeId::expander)
        return x < c.threshold ? juce::jmax (c.threshold + (x - c.threshold) * c.ratio, x - c.range) : x;

    return kneeCompress (x, c.threshold, juce::jmax (c.ratio, 1.0f), c.knee) + c.makeup;
}

TransferVisual::Curve TransferVisual::currentCurve() const noexcept
{
    const auto read = [this] (const char* name, float fallback) { return finiteOr (paramValue (name, fallback), fallback); };

    // Fields that the chosen branch leaves alone keep their struct defaults; outputLevel does not
    // read them for that type.
    Curve c;
    c.typeId = typeId;

    if (typeId == EffectTypeId::compander)
    {
        c.expThreshold = read ("Exp Thr", -55.0f);
        c.expRatio = read ("Exp Ratio", 2.5f);
        c.range = read ("Range", 24.0f);
        c.compThreshold = read ("Comp Thr", -12.0f);
        c.compRatio = read ("Comp Ratio", 1.0f);
        c.knee = read ("Knee", 6.0f);
        c.makeup = read ("Makeup", 0.0f);
    }
    else if (typeId == EffectTypeId::expander)
    {
        c.threshold = read ("Threshold", -45.0f);
        c.ratio = read ("Ratio", 3.0f);
        c.range = read ("Range", 40.0f);
    }
    else
    {
        c.threshold = read ("Threshold", -18.0f);
        c.ratio = read ("Ratio", 4.0f);
        c.knee = read ("Knee", 6.0f);
        c.makeup = read ("Makeup", 0.0f);
    }

    return c;
}

void TransferVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    // Taken once per paint, so the line and the dot agree even if a parameter moves meanwhile.
    const auto curve = currentCurve();
    const auto accent = accentColour();
    const auto xOf = [&p] (float d) { return p.getX() + (d + 60.0f) * p.getWidth() / 60.0f; };
    const auto yOf = [&p] (float d) { return p.getBottom() - (transferAxisDb (d) + 60.0f) * p.getHeight() / 60.0f; };

    drawPlotGrid (g, p, 4, 4);

    g.setColour (juce::Colour (transferUnityColour));
    g.drawLine (p.getX(), p.getBottom(), p.getRight(), p.getY(), 1.0f);

    juce::Path line;
    // A path point takes three floats, a marker and two coordinates, and the loop adds 121 points.
    line.preallocateSpace (3 * 121);

    for (int i = 0; i <= 120; ++i)
    {
        const auto d = -60.0f + (float) i * 0.5f;
        const juce::Point<float> point (xOf (d), yOf (outputLevel (curve, d)));

        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    g.setColour (accent);
    g.strokePath (line, juce::PathStrokeType (2.2f));

    // A level that is not a number counts as silence; one far above 0 dB is drawn just
    // off the right edge, where the clip hides it.
    const auto input = effect.inputLevelDb.load (std::memory_order_relaxed);

    if (input > -60.0f)
    {
        // The cap also turns an infinite level into a finite position, a third of the plot's width
        // past the right edge.
        const auto level = juce::jmin (input, 20.0f);
        const auto centre = juce::Point<float> (xOf (level), yOf (outputLevel (curve, level)));
        const auto dot = juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre);
        g.setColour (juce::Colours::white);
        g.fillEllipse (dot);
        g.setColour (accent);
        g.drawEllipse (dot, 2.0f);
    }

    drawPlotLabel (g, "IN", p, juce::Justification::bottomLeft, juce::Colour (labelColour));
    drawPlotLabel (g, translate ("OUT"), p, juce::Justification::topLeft, juce::Colour (labelColour));
}

} // namespace ondrel
