/*
 * Draws recent input and output levels as mirrored envelopes, with reference lines for a threshold
 * or a ceiling. Each paint chooses a point count from the plot width, copies that many newest
 * entries from two rings into member arrays, and builds paths from the copies. Envelopes and lines
 * share one decibel-to-height scale, so they can be compared by eye. The waveform flag, fixed at
 * construction, decides which line is drawn and whether a lamp follows.
 */
#include "effectui/visuals/HistoryVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/PlotText.h"

#include <cmath>

namespace ondrel
{

namespace
{
// The member arrays and the clamps use maxHistoryColumns while the index mask uses historySize, so
// the two must change together.
static_assert (maxHistoryColumns == InsertEffect::historySize, "a plot shows at most the whole ring");

constexpr juce::uint32 historyInputColour = 0xff7b8798;
constexpr juce::uint32 historyLampOn = 0xff40c040;
constexpr juce::uint32 historyLampOff = 0xff555560;
} // namespace

//==============================================================================
int historyColumnCount (float plotWidth) noexcept
{
    // Written as a negation so that NaN also lands here, before any conversion to int.
    if (! (plotWidth >= 80.0f))
        return 40;

    // Returns before the conversion below, because converting infinity or a huge float to int is
    // undefined.
    if (plotWidth >= 2048.0f)
        return maxHistoryColumns;

    // The cast applies before the division: 301.9 becomes 301, then 150 points, about one per 2
    // px.
    return juce::jlimit (40, maxHistoryColumns, (int) plotWidth / 2);
}

void copyLevelHistory (const std::atomic<float>* ring, std::uint32_t writeCount, int n, float* dest) noexcept
{
    const auto count = (std::uint32_t) juce::jlimit (0, maxHistoryColumns, n);
    // Masking replaces a modulo only because the ring size is a power of two.
    const auto mask = (std::uint32_t) InsertEffect::historySize - 1u;

    // With writeCount 2 and 40 points, the first index wraps below zero and masks to 986, and the
    // last is 1. The wrap is harmless because 2^32 is a multiple of the ring size.
    for (std::uint32_t k = 0; k < count; ++k)
        dest[k] = ring[(writeCount + k - count) & mask].load (std::memory_order_relaxed);
}

//==============================================================================
HistoryVisual::HistoryVisual (InsertEffect& effectToShow, const juce::String& captionText, bool waveform)
    : Visual (effectToShow, captionText), waveformMode (waveform)
{
    // A path stores three floats per point, and the filled shape holds an upper and a lower edge.
    // Reserving for the largest plot keeps the paths from growing during paints.
    shape.preallocateSpace (3 * (2 * maxHistoryColumns + 2));
    upperEdge.preallocateSpace (3 * (maxHistoryColumns + 1));
    lowerEdge.preallocateSpace (3 * (maxHistoryColumns + 1));
}

HistoryVisual::~HistoryVisual() = default;

float HistoryVisual::amp (float db) noexcept
{
    // Written so that NaN counts as silence.
    if (! (db > -99.0f))
        return 0.0f;

    // At 0 dB the result is 1 and at -20 dB it is 0.1. The cap of 1.2 is reached near +1.6 dB; the
    // early return also keeps huge values out of the power.
    return db >= 20.0f ? 1.2f : juce::jmin (std::pow (10.0f, db / 20.0f), 1.2f);
}

bool HistoryVisual::gateOpen (float reductionDb) noexcept
{
    // Exactly -1.5 dB counts as closed, and so does NaN.
    return reductionDb > -1.5f;
}

juce::String HistoryVisual::lampText (bool open)
{
    return open ? translate ("OPEN") : translate ("CLOSED");
}

juce::String HistoryVisual::ceilingText (float ceilingDb)
{
    return translate ("CEILING {1} dB", plotNumberText ((double) ceilingDb, 1));
}

void HistoryVisual::drawEnvelope (juce::Graphics& g, const float* levels, int n, juce::Rectangle<float> p,
                                  juce::Colour colour, float opacity, bool outline)
{
    const auto mid = p.getY() + p.getHeight() * 0.5f;
    const auto scale = p.getHeight() * 0.46f;
    // Needs n of at least 2; historyColumnCount gives 40 or more. The first point lies on the left
    // edge and the last on the right.
    const auto step = p.getWidth() / (float) (n - 1);
    const auto xOf = [&p, step] (int i) { return p.getX() + (float) i * step; };

    shape.clear();
    upperEdge.clear();
    lowerEdge.clear();

    for (int i = 0; i < n; ++i)
    {
        const auto top = mid - amp (levels[i]) * scale;

        if (i == 0)
        {
            shape.startNewSubPath (xOf (i), top);
            upperEdge.startNewSubPath (xOf (i), top);
        }
        else
        {
            shape.lineTo (xOf (i), top);
            upperEdge.lineTo (xOf (i), top);
        }
    }

    // Goes back from right to left along the mirrored edge, so that closing the path encloses one
    // area between both edges.
    for (int i = n; --i >= 0;)
        shape.lineTo (xOf (i), mid + amp (levels[i]) * scale);

    shape.closeSubPath();

    g.setColour (colour.withAlpha ((juce::uint8) std::lround (opacity * 255.0f)));
    g.fillPath (shape);

    if (! outline)
        return;

    // The lower edge gets its own open path; stroking the closed shape instead would add vertical
    // lines at both ends.
    for (int i = 0; i < n; ++i)
    {
        const auto bottom = mid + amp (levels[i]) * scale;

        if (i == 0)
            lowerEdge.startNewSubPath (xOf (i), bottom);
        else
            lowerEdge.lineTo (xOf (i), bottom);
    }

    g.setColour (colour);
    g.strokePath (upperEdge, juce::PathStrokeType (1.5f));
    g.strokePath (lowerEdge, juce::PathStrokeType (1.5f));
}

void HistoryVisual::drawLevelLines (juce::Graphics& g, float levelDb, const juce::String& text, juce::Rectangle<float> p)
{
    const auto mid = p.getY() + p.getHeight() * 0.5f;
    // The factor 0.46 must match drawEnvelope. On a plot 200 px high, -0.3 dB lies about 89 px
    // from the centre and -40 dB less than 1 px, so the two threshold lines nearly meet.
    const auto a = amp (levelDb) * p.getHeight() * 0.46f;
    const auto accent = accentColour();
    const float dashes[] = { 4.0f, 3.0f };

    g.setColour (accent.withAlpha ((juce::uint8) 0xcc));

    if (p.getWidth() > 0.0f)
    {
        g.drawDashedLine ({ p.getX(), mid - a, p.getRight(), mid - a }, dashes, 2, 1.0f);
        g.drawDashedLine ({ p.getX(), mid + a, p.getRight(), mid + a }, dashes, 2, 1.0f);
    }

    drawPlotLabel (g, text, { p.getX(), mid - a - 14.0f, p.getWidth(), 14.0f }, juce::Justification::centredLeft, accent);
}

void HistoryVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto n = historyColumnCount (p.getWidth());
    // Loaded once and before the entries, so both copies end at the same ring position and point k
    // of the input lines up with point k of the output.
    const auto count = effect.historyCount.load (std::memory_order_acquire);
    copyLevelHistory (effect.inputHistory, count, n, inputPoints.data());
    copyLevelHistory (effect.outputHistory, count, n, outputPoints.data());

    drawPlotGrid (g, p, 6, 4);
    drawEnvelope (g, inputPoints.data(), n, p, juce::Colour (historyInputColour), 0.25f, false);
    drawEnvelope (g, outputPoints.data(), n, p, accentColour(), 0.35f, true);

    if (waveformMode)
    {
        const auto ceiling = finiteOr (paramValue ("Ceiling", -0.3f), -0.3f);
        drawLevelLines (g, ceiling, ceilingText (ceiling), p);
        return;
    }

    drawLevelLines (g, finiteOr (paramValue ("Threshold", -40.0f), -40.0f), "THRESHOLD", p);

    // A reading that is not finite becomes 0 dB of reduction here, which shows the gate as open.
    const auto open = gateOpen (finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), 0.0f));
    g.setColour (juce::Colour (open ? historyLampOn : historyLampOff));
    g.fillEllipse (p.getRight() - 16.0f - 4.5f, p.getY() + 8.0f - 4.5f, 9.0f, 9.0f);
    drawPlotLabel (g, lampText (open), { p.getX(), p.getY(), juce::jmax (p.getWidth() - 22.0f, 0.0f), p.getHeight() },
                   juce::Justification::topRight, juce::Colour (labelColour));
}

} // namespace ondrel
