/*
 * Draws one of three pictures, picked by the effect's type id: standing sine waves for voices, a
 * frequency response swept by a sine, or an LFO curve with a play head. drawContent clears the
 * stored play head, draws the grid and branches; the two moving pictures get their phase from the
 * clock and the current rate. No phase is accumulated, so a paint depends only on the clock, the
 * global tempo and the parameters. Numeric settings are made finite and clamped before they reach
 * the curve formulas, and the rate is made finite on its own path.
 */
#include "effectui/visuals/ModVisual.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "engine/BeatClock.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr int modPoints = 200;   // segments of every curve: 201 points
constexpr juce::uint32 modLabelGrey = 0xff909098;
constexpr double modTwoPi = 6.283185307179586;

float modFinite (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// A percentage as a fraction held within lo..hi.
float modFraction (float percent, float fallbackPercent, float lo, float hi) noexcept
{
    // The finite check has to come before the clamp, because a NaN fails both of jlimit's
    // comparisons and would pass through. The fallback is a percentage too: NaN with a fallback of
    // 70 gives 0.7, and 150 with limits 0..1 gives 1.
    return juce::jlimit (lo, hi, modFinite (percent, fallbackPercent) / 100.0f);
}

juce::PathStrokeType modStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

double modHighResClock()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
float lfoShapeValue (const juce::String& shape, double phase) noexcept
{
    const auto p = std::isfinite (phase) ? phase : 0.0;
    // floor rounds downwards, so a negative phase wraps correctly as well: -0.25 becomes 0.75.
    const auto q = p - std::floor (p);

    if (shape == "Triangle")
        return (float) (2.0 * std::abs (2.0 * q - 1.0) - 1.0);

    if (shape == "Square")
        return q < 0.5 ? 1.0f : -1.0f;

    if (shape == "Saw Up")
        return (float) (2.0 * q - 1.0);

    if (shape == "Saw Down")
        return (float) (1.0 - 2.0 * q);

    // The curve does not close on itself: a cycle ends near -0.64 and the next one starts at 0,
    // which shows as a step.
    if (shape == "Random")
        return (float) (std::cos (7.0 * q) * std::sin (23.0 * q));

    // Also serves an empty or unknown shape text.
    return (float) std::sin (modTwoPi * q);
}

//==============================================================================
ModVisual::ModVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText), typeId (effectToShow.typeId()), clock (&modHighResClock)
{
}

ModVisual::~ModVisual() = default;

double ModVisual::modulationRate (bool tempoSynced, const juce::String& noteText, float rateHz, float tempo)
{
    // Beats per second divided by the note's length in beats: at 120 BPM a one-beat note gives 2
    // Hz and a half-beat note 4 Hz. The 0.01 floor keeps a zero length from dividing by zero.
    const auto rate = tempoSynced ? (double) tempo / 60.0 / juce::jmax (noteLengthInBeats (noteText), 0.01)
                                  : (double) rateHz;
    return std::isfinite (rate) ? rate : 0.0;
}

double ModVisual::currentRate() const
{
    return modulationRate (paramText ("Sync") == "Tempo", paramText ("Note"), paramValue ("Rate", 1.0f),
                           beatClock::globalTempo().load (std::memory_order_relaxed));
}

double ModVisual::phaseAt (double ms, double rate) noexcept
{
    // The phase is the whole clock time multiplied by the rate, so a new rate takes effect on the
    // full product and not from the last drawn position. 2500 ms at 1.5 Hz gives 3.75 cycles,
    // reduced below to 1.75.
    const auto phase = ms * 0.001 * rate;

    if (! std::isfinite (phase))
        return 0.0;

    const auto reduced = phase - 2.0 * std::floor (phase / 2.0);
    // A tiny negative phase can round up to exactly 2.0 in the subtraction; it is folded to 0 so
    // that the range stays half open.
    return reduced >= 0.0 && reduced < 2.0 ? reduced : 0.0;
}

ModVisual::Sweep ModVisual::currentSweep() const noexcept
{
    Sweep sweep;
    sweep.flanger = typeId == EffectTypeId::flanger;
    sweep.depth = modFraction (paramValue ("Depth", 70.0f), 70.0f, 0.0f, 1.0f);
    sweep.mix = modFraction (paramValue ("Mix", 50.0f), 50.0f, 0.0f, 1.0f);
    sweep.delayMs = juce::jlimit (0.0f, 100.0f, modFinite (paramValue ("Delay", 2.0f), 2.0f));
    // The lower limit of 1 keeps the centre above zero, since sweepResponse divides by it inside a
    // logarithm.
    sweep.centreHz = juce::jlimit (1.0f, 100000.0f, modFinite (paramValue ("Freq", 800.0f), 800.0f));

    // Clamped as a float first, so lround only sees a small number. The value is one less than the
    // notch count: 1 gives 2 notches, and 4 or more gives 5.
    const auto stages = juce::jlimit (-10.0f, 10.0f, modFinite (paramValue ("Stages", 1.0f), 1.0f));
    sweep.notches = juce::jlimit (1, 5, (int) std::lround (stages) + 1);
    return sweep;
}

float ModVisual::sweepResponse (const Sweep& sweep, float s, float lfo) noexcept
{
    const auto d = (double) sweep.depth, l = (double) lfo, at = (double) s;
    double g;

    if (sweep.flanger)
    {
        // The LFO scales the delay by up to 80 percent either way, so 2 ms at full depth moves
        // between 0.4 and 3.6 ms. The plot is linear from 0 to 8000 Hz and the response is |cos
        // (pi f delay)|: at 2 ms the first notch falls at 250 Hz.
        const auto delay = (0.8 * d * l + 1.0) * (double) sweep.delayMs;
        g = std::abs (std::cos (juce::jmax (delay, 0.1) * 8000.0 * at * juce::MathConstants<double>::pi / 1000.0));
    }
    else
    {
        // A logarithmic axis from 20 Hz at s = 0 to 20 kHz at s = 1. The centre moves by up to 1.6
        // octaves either way, so 800 Hz at full depth runs from about 264 to 2425 Hz.
        const auto f = 20.0 * std::pow (1000.0, at);
        const auto centre = (double) sweep.centreHz * std::pow (2.0, 1.6 * d * l);
        auto sum = 0.0;

        for (int j = 0; j < sweep.notches; ++j)
        {
            // Each notch is a bell on the logarithmic axis, placed at 1, 2.7, 4.4, 6.1 and 7.8
            // times the centre. At the notch itself e is 0 and the dip is full; 30 percent above
            // it the dip is about half.
            const auto e = 3.2 * std::log (f / ((1.7 * j + 1.0) * centre));
            sum += std::exp (-(e * e));
        }

        // Neighbouring bells overlap and can add up to more than 1, so the sum is capped to keep
        // the response from going below 0.
        g = 1.0 - juce::jmin (1.0, sum);
    }

    const auto m = (double) sweep.mix;
    // The dry share fills up the notches: at a mix of 0.5 the deepest point is 0.5, and only a mix
    // of 1 reaches 0.
    const auto r = g * m + (1.0 - m);
    return std::isfinite (r) ? (float) r : 1.0f;
}

juce::String ModVisual::currentLabel() const
{
    if (typeId == EffectTypeId::chorus)
        return translate ("{1} VOICES  {2} Hz", juce::String (voiceCount()), juce::String (currentRate(), 2));

    if (typeId == EffectTypeId::phaser || typeId == EffectTypeId::flanger)
        return juce::String (currentRate(), 2) + " Hz";

    return {};
}

int ModVisual::voiceCount() const noexcept
{
    const auto voices = juce::jlimit (-10.0f, 10.0f, modFinite (paramValue ("Voices", 3.0f), 3.0f));
    return juce::jlimit (1, 4, (int) std::lround (voices));
}

//==============================================================================
void ModVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    // Reset before the early return, so an empty plot or a picture without a play head does not
    // report the position of an earlier paint.
    playHead = { -1.0f, -1.0f };
    drawPlotGrid (g, plot, 6, 4);

    if (plot.isEmpty())
        return;

    if (typeId == EffectTypeId::chorus)
        drawVoices (g, plot);
    else if (typeId == EffectTypeId::phaser || typeId == EffectTypeId::flanger)
        drawSweep (g, plot, phaseAt (clock(), currentRate()));
    else
        drawLfo (g, plot, phaseAt (clock(), currentRate()));
}

void ModVisual::drawVoices (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto voices = voiceCount();
    const auto depth = modFraction (paramValue ("Depth", 50.0f), 50.0f, 0.0f, 1.0f);
    // 35 percent of the swing remains at zero depth, so the waves never collapse into a flat line.
    const auto swing = 0.34f * plot.getHeight() * (0.65f * depth + 0.35f);
    const auto centreY = plot.getY() + 0.5f * plot.getHeight();
    const auto accent = accentColour();

    // Runs backwards so that voice 0, the only one in full colour and with the thicker line, is
    // painted on top.
    for (int k = voices - 1; k >= 0; --k)
    {
        juce::Path wave;

        for (int i = 0; i <= modPoints; ++i)
        {
            // Two cycles across the plot, with the voices spread evenly over one cycle: three
            // voices start at 0, 1/3 and 2/3.
            const auto cycles = 2.0 * i / modPoints + (double) k / voices;
            const auto px = plot.getX() + plot.getWidth() * (float) i / (float) modPoints;
            const auto py = centreY - (float) std::sin (modTwoPi * cycles) * swing;

            if (i == 0)
                wave.startNewSubPath (px, py);
            else
                wave.lineTo (px, py);
        }

        g.setColour (k == 0 ? accent : accent.withAlpha ((juce::uint8) 0x73));
        g.strokePath (wave, modStroke (k == 0 ? 2.0f : 1.4f));
    }

    drawPlotLabel (g, currentLabel(), plot, juce::Justification::topRight, accent);
}

void ModVisual::drawSweep (juce::Graphics& g, juce::Rectangle<float> plot, double phase)
{
    const auto sweep = currentSweep();
    const auto lfo = (float) std::sin (modTwoPi * phase);
    const auto floorY = plot.getBottom() - 8.0f;
    // With the 8 pixels below floorY this leaves 20 at the top, so an untouched response of 1 runs
    // below the label.
    const auto span = plot.getHeight() - 28.0f;
    juce::Path response;

    for (int i = 0; i <= modPoints; ++i)
    {
        const auto s = (float) i / (float) modPoints;
        const auto r = juce::jlimit (0.0f, 1.0f, sweepResponse (sweep, s, lfo));
        const auto px = plot.getX() + plot.getWidth() * s;
        const auto py = floorY - span * r;

        if (i == 0)
            response.startNewSubPath (px, py);
        else
            response.lineTo (px, py);
    }

    const auto accent = accentColour();
    g.setColour (accent);
    g.strokePath (response, modStroke (1.8f));
    drawPlotLabel (g, currentLabel(), plot, juce::Justification::topRight, accent);
}

void ModVisual::drawLfo (juce::Graphics& g, juce::Rectangle<float> plot, double phase)
{
    const auto shape = paramText ("Shape");
    const auto depth = modFraction (paramValue ("Depth", 60.0f), 60.0f, 0.0f, 1.0f);
    const auto centre = typeId == EffectTypeId::autoPan ? modFraction (paramValue ("Centre", 0.0f), 0.0f, -1.0f, 1.0f) : 0.0f;
    const auto swing = 0.34f * plot.getHeight();
    const auto centreY = plot.getY() + 0.5f * plot.getHeight();
    // Used for both the curve and the play head, which keeps the head on the line. At full depth
    // and full centre the offset is 1.4 x 0.34 = 0.476 of the height, still inside the plot.
    const auto levelAt = [&] (double cycles) { return centreY - (lfoShapeValue (shape, cycles) * depth + 0.4f * centre) * swing; };
    const auto accent = accentColour();
    juce::Path curve;

    for (int i = 0; i <= modPoints; ++i)
    {
        const auto px = plot.getX() + plot.getWidth() * (float) i / (float) modPoints;
        const auto py = levelAt (2.0 * i / modPoints);

        if (i == 0)
            curve.startNewSubPath (px, py);
        else
            curve.lineTo (px, py);
    }

    g.setColour (accent);
    g.strokePath (curve, modStroke (2.0f));

    // The curve shows two cycles and phaseAt returns 0..2, so half the phase is the share of the
    // width: 1.5 lies three quarters across.
    const auto across = (float) (phase / 2.0);
    const auto headX = plot.getX() + across * plot.getWidth();
    playHead = { headX, levelAt (phase) };
    const auto head = juce::Rectangle<float> (9.0f, 9.0f).withCentre (playHead);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.fillRect (headX - 0.5f, plot.getY(), 1.0f, plot.getHeight());
    g.setColour (juce::Colours::white);
    g.fillEllipse (head);
    g.setColour (accent);
    g.drawEllipse (head, 2.0f);

    if (typeId == EffectTypeId::autoPan)
    {
        drawPlotLabel (g, "L", plot, juce::Justification::topLeft, juce::Colour (modLabelGrey));
        drawPlotLabel (g, "R", plot, juce::Justification::bottomLeft, juce::Colour (modLabelGrey));
    }
}

} // namespace ondrel
