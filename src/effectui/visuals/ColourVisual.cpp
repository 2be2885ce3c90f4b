/*
 * Draws the transfer curve of a distortion, saturator or warmer effect, with seven small bars for
 * the harmonics that curve adds to a sine. Each paint reads the effect's parameters into a
 * ColourCurve, and both the line and the bars evaluate that same curve, so they cannot show
 * different settings. The line is worked out again on every paint. The harmonic levels are kept
 * with the curve they came from and measured again when it differs.
 */
#include "effectui/visuals/ColourVisual.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 colourCross = 0xff3a3a42;
constexpr juce::uint32 colourUnity = 0xff44444c;
constexpr juce::uint32 colourLabelGrey = 0xff909098;
constexpr int colourCurvePoints = 160;   // segments: 161 points
// At 256 samples per cycle, the eighth harmonic still gets 32 samples for each of its own periods.
constexpr int colourCyclePoints = 256;

// A reading that is not finite becomes the fallback, not the nearer limit. The test has to come
// first, because NaN fails every comparison and would pass through jlimit unchanged.
double colourHeld (float value, float fallback, float lo, float hi) noexcept
{
    return (double) juce::jlimit (lo, hi, std::isfinite (value) ? value : fallback);
}

double colourShaped (const ColourCurve& c, double x) noexcept
{
    switch (c.shape)
    {
        case ColourCurve::distortionTube:
        case ColourCurve::distortionHard:
        case ColourCurve::distortionFuzz:
        case ColourCurve::distortionFold:
        case ColourCurve::distortionCrush:
        {
            // Bias is added after the drive gain, so its shift does not grow with drive: 50
            // percent moves the curve by 0.3 at any setting.
            const auto b = 0.6 * c.biasPercent / 100.0;
            const auto v = std::pow (10.0, c.driveDb / 20.0) * x + b;

            if (c.shape == ColourCurve::distortionHard)
                return juce::jlimit (-1.0, 1.0, v);

            if (c.shape == ColourCurve::distortionFuzz)
                return 0.9 * std::tanh (3.0 * v);

            // The factor is half of pi, so the output peaks at v = 1 and then folds back, reaching
            // about 0 at v = 2.
            if (c.shape == ColourCurve::distortionFold)
                return std::sin (1.5707964 * v);

            if (c.shape == ColourCurve::distortionCrush)
            {
                // Steps on each side of zero: 8 bits give 128, and the minimum of 2 bits gives 2,
                // so the outputs are -1, -0.5, 0, 0.5 and 1.
                const auto levels = std::pow (2.0, juce::jmax (c.bits, 2.0) - 1.0);
                return std::round (juce::jlimit (-1.0, 1.0, v) * levels) / levels;
            }

            // Subtracting tanh (b) brings zero input back to zero output. The other distortion
            // shapes keep the bias offset.
            return std::tanh (v) - std::tanh (b);
        }

        case ColourCurve::saturatorTape:
        case ColourCurve::saturatorTube:
        case ColourCurve::saturatorTransformer:
        {
            const auto v = std::pow (10.0, c.driveDb / 20.0) * x;

            // The fixed 0.25 offset makes the two halves bend differently, which produces even
            // harmonics; the subtraction keeps the curve through zero.
            if (c.shape == ColourCurve::saturatorTube)
                return std::tanh (v + 0.25) - std::tanh (0.25);

            // Levels off towards 1.2 / 1.4, about 0.86, where the tape curve below approaches 1.
            if (c.shape == ColourCurve::saturatorTransformer)
                return 1.2 * v / (1.4 * std::abs (v) + 1.0);

            return v / (std::abs (v) + 1.0);
        }

        case ColourCurve::warmer:
        default:
        {
            // Saturation of 0 to 100 gives s from 1 to 5 (30 gives 2.2). Dividing by tanh (s) pins
            // full-scale input to full-scale output, and s of at least 1 keeps the divisor away
            // from zero.
            const auto s = 1.0 + 4.0 * c.saturation / 100.0;
            return std::tanh (s * x) / std::tanh (s);
        }
    }
}
} // namespace

//==============================================================================
bool ColourCurve::operator== (const ColourCurve& other) const noexcept
{
    return shape == other.shape && driveDb == other.driveDb && biasPercent == other.biasPercent && bits == other.bits
           && saturation == other.saturation;
}

double colourTransfer (const ColourCurve& curve, double x) noexcept
{
    const auto y = colourShaped (curve, x);
    return std::isfinite (y) ? y : 0.0;
}

// Correlates one cycle of a 0.7 amplitude sine, sent through the curve, with cosines and sines at
// 1 to 8 times its frequency. A constant offset from bias is not measured. Entry 0 of the result
// is the second harmonic and entry 6 the eighth.
std::array<float, 7> colourHarmonicLevels (const ColourCurve& curve) noexcept
{
    double re[9] = {}, im[9] = {};

    for (int j = 0; j < colourCyclePoints; ++j)
    {
        const auto theta = 2.0 * juce::MathConstants<double>::pi * j / colourCyclePoints;
        const auto s = colourTransfer (curve, 0.7 * std::sin (theta));

        for (int n = 1; n <= 8; ++n)
        {
            re[n] += s * std::cos (n * theta);
            im[n] += s * std::sin (n * theta);
        }
    }

    // The floor prevents division by zero when the curve's output is flat. The sums need no
    // scaling by the sample count, as it cancels in the ratio below.
    const auto fundamental = juce::jmax (std::hypot (re[1], im[1]), 0.000001);
    std::array<float, 7> levels {};

    // Taking the magnitude of both sums makes the level independent of phase. A harmonic at 25
    // percent of the fundamental reads 0.4, and from 62.5 percent up it reads 1.
    for (int n = 2; n <= 8; ++n)
        levels[(size_t) (n - 2)] = (float) juce::jlimit (0.0, 1.0, 1.6 * std::hypot (re[n], im[n]) / fundamental);

    return levels;
}

//==============================================================================
ColourVisual::ColourVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText), typeId (effectToShow.typeId())
{
}

ColourVisual::~ColourVisual() = default;

// Mode texts must match exactly; an unmatched one falls back to Tube for distortion and to Tape
// for the saturator. Any other effect type is drawn as the warmer.
ColourCurve ColourVisual::currentCurve() const
{
    ColourCurve c;

    if (typeId == EffectTypeId::distortion)
    {
        const auto mode = paramText ("Mode");
        c.shape = mode == "Hard"    ? ColourCurve::distortionHard
                  : mode == "Fuzz"  ? ColourCurve::distortionFuzz
                  : mode == "Fold"  ? ColourCurve::distortionFold
                  : mode == "Crush" ? ColourCurve::distortionCrush
                                    : ColourCurve::distortionTube;
        c.driveDb = colourHeld (paramValue ("Drive", 14.0f), 14.0f, 0.0f, 48.0f);
        c.biasPercent = colourHeld (paramValue ("Bias", 0.0f), 0.0f, -50.0f, 50.0f);
        c.bits = colourHeld (paramValue ("Bits", 8.0f), 8.0f, 2.0f, 16.0f);
    }
    else if (typeId == EffectTypeId::saturator)
    {
        const auto mode = paramText ("Mode");
        c.shape = mode == "Tube"          ? ColourCurve::saturatorTube
                  : mode == "Transformer" ? ColourCurve::saturatorTransformer
                                          : ColourCurve::saturatorTape;
        c.driveDb = colourHeld (paramValue ("Drive", 8.0f), 8.0f, 0.0f, 24.0f);
    }
    else
    {
        c.shape = ColourCurve::warmer;
        c.saturation = colourHeld (paramValue ("Saturation", 30.0f), 30.0f, 0.0f, 100.0f);
    }

    return c;
}

void ColourVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (plot.isEmpty())
        return;

    const auto x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    drawPlotGrid (g, plot, 4, 4);

    g.setColour (juce::Colour (colourCross));
    // Truncating puts the one-pixel line on a whole coordinate, so it is not smeared over two
    // rows.
    g.fillRect (x, std::trunc (y + 0.5f * h), w, 1.0f);
    g.fillRect (std::trunc (x + 0.5f * w), y, 1.0f, h);

    g.setColour (juce::Colour (colourUnity));
    g.drawLine (x, y + h, x + w, y, 1.0f);

    const auto curve = currentCurve();
    juce::Path path;

    for (int i = 0; i <= colourCurvePoints; ++i)
    {
        const auto u = 2.0 * i / colourCurvePoints - 1.0;
        const auto px = x + (float) (u + 1.0) * 0.5f * w;
        // Output of 1 lies 4 percent of the height inside the plot: in a plot 100 high, 1 is at 4
        // and -1 at 96. The clamp matters because the tube curve can pass 1, reaching about 1.29
        // at a bias of -50. The harmonics are measured without it.
        const auto py = y + 0.5f * h - 0.46f * h * (float) juce::jlimit (-1.0, 1.0, colourTransfer (curve, u));

        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }

    const auto accent = accentColour();
    g.setColour (accent);
    g.strokePath (path, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The run counter forces the first measurement, when no stored curve is valid yet. Levels and
    // curve must be stored together, or later paints would show bars for other settings.
    if (harmonicsRuns == 0 || curve != harmonicsCurve)
    {
        harmonics = colourHarmonicLevels (curve);
        harmonicsCurve = curve;
        ++harmonicsRuns;
    }

    for (int k = 0; k < 7; ++k)
    {
        const auto q = harmonics[(size_t) k];
        // Bars are 1.5 to 38 high, so an absent harmonic still leaves a mark. The tallest ends 50
        // above the plot's bottom, 4 below the label's box.
        const auto barH = juce::jmax (1.5f, 38.0f * q);
        g.setColour (accent.withAlpha (juce::jlimit (0.0f, 1.0f, 0.5f * q + 0.35f)));
        g.fillRect (x + w - 96.0f + 12.0f * (float) k, y + h - 12.0f - barH, 9.0f, barH);
    }

    drawPlotLabel (g, translate ("HARMONICS"), { x + w - 116.0f, y + h - 68.0f, 110.0f, 14.0f },
                   juce::Justification::centredRight, juce::Colour (colourLabelGrey));
}

} // namespace ondrel
