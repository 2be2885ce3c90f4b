/*
 * Draws a scrolling history of voice level and reverb tail, with a small de-esser panel beside it.
 * A paint first stores one sample in two rings that share a write position, then walks them from
 * the oldest slot to the newest, rebuilding the tail from the voice levels as it goes. The tail is
 * thus a drawing derived from the input and the decay setting, not measured audio; just the
 * ducking and de-ess amounts come from the effect's meters.
 */
#include "effectui/visuals/VocalVerbVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "ui/KnobValueText.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 laneFill = 0xff17171b;
constexpr juce::uint32 textColour = 0xff909098;
constexpr juce::uint32 highlight = 0xfff0b44a;
constexpr int deEssBars = 14;

// A reduction in dB (0 or below) as a linear gain; -100 dB and below is silence.
float gainOfReduction (float db) noexcept
{
    // A positive or non-finite reading counts as no reduction, so the gain stays within 0..1. For
    // example -20 dB gives 0.1 and -6 dB about 0.5.
    const auto d = juce::jmin (finiteOr (db, 0.0f), 0.0f);
    return d <= -100.0f ? 0.0f : std::pow (10.0f, d * 0.05f);
}

void fillColumn (juce::Graphics& g, float x, float y, float w, float h)
{
    // In a very small plot the computed sizes can be zero or negative, for instance when the tail
    // lane is under 4 px high; such a column is skipped.
    if (h > 0.0f && w > 0.0f)
        g.fillRect (x, y, w, h);
}
} // namespace

//==============================================================================
float columnNoise (std::uint32_t a, std::uint32_t b) noexcept
{
    // Unsigned arithmetic wraps by definition, so the products may overflow freely. The last step
    // keeps 24 bits, which a float holds exactly, so dividing by 2^24 cannot round up to 1.
    std::uint32_t h = (b * 40503u) ^ (a * 0x9E3779B1u);
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    return (float) ((h ^ (h >> 13)) & 0xFFFFFFu) / 16777216.0f;
}

//==============================================================================
VocalVerbVisual::VocalVerbVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
    // The arrays have no initialiser of their own. Level 0 and gain 1 make the slots not yet
    // sampled draw as silence without ducking.
    voiceRing.fill (0.0f);
    duckRing.fill (1.0f);
}

VocalVerbVisual::~VocalVerbVisual() = default;

VocalVerbVisual::Layout VocalVerbVisual::layoutFor (juce::Rectangle<float> p) noexcept
{
    // A 400 x 200 plot gives a panel of 120, a gap of 8 and lanes 272 wide and 97 high with 6 px
    // between them. In a narrow plot the gap shrinks to what is left, so the lane width does not
    // go below zero.
    const auto s = juce::jmin (p.getWidth() * 0.3f, 130.0f, p.getWidth());
    const auto w = p.getWidth() - s - juce::jmin (p.getWidth() - s, 8.0f);
    const auto half = (p.getHeight() - 6.0f) * 0.5f;
    const auto tailTop = p.getY() + half + 6.0f;

    Layout layout;
    layout.voice = { p.getX(), p.getY(), w, juce::jmax (half, 0.0f) };
    layout.tail = { p.getX(), tailTop, w, juce::jmax (0.0f, p.getBottom() - tailTop) };
    layout.deEss = { p.getRight() - s, p.getY(), s, p.getHeight() };
    return layout;
}

float VocalVerbVisual::tailFallPerColumn (float decaySeconds) noexcept
{
    // A decay of 1.8 s gives a factor of about 0.88 per column. The floor of 0.1 s avoids a
    // division by zero and limits the steepest fall to 0.1.
    return std::pow (10.0f, -0.1f / juce::jmax (decaySeconds, 0.1f));
}

juce::String VocalVerbVisual::tailStateText (float duckDb)
{
    if (duckDb < -0.5f)
        return translate ("DUCKING {1} dB", formatKnobValue ((double) duckDb, 1));

    return "BLOOM";
}

void VocalVerbVisual::takeSample()
{
    const auto input = finiteOr (effect.inputLevelDb.load (std::memory_order_relaxed), -100.0f);
    // Maps -60..0 dB to 0..1, so -30 dB is stored as 0.5; the -100 fallback above lands on 0.
    voiceRing[(size_t) writePos] = juce::jlimit (0.0f, 1.0f, (input + 60.0f) / 60.0f);
    duckRing[(size_t) writePos] = gainOfReduction (effect.meterValues[0].load (std::memory_order_relaxed));
    // Advanced after both rings are written, so a slot holds the two values of one paint. From
    // here on writePos names the oldest sample, the next to be overwritten.
    writePos = (writePos + 1) % historyLength;
}

float VocalVerbVisual::voiceLevel (int age) const noexcept
{
    // The remainder of a negative number is negative in C++, hence the added length: with writePos
    // 0 and age 0, -1 becomes slot 255. An age of 256 comes round to the newest sample again.
    return voiceRing[(size_t) (((writePos - 1 - age) % historyLength + historyLength) % historyLength)];
}

float VocalVerbVisual::duckGain (int age) const noexcept
{
    return duckRing[(size_t) (((writePos - 1 - age) % historyLength + historyLength) % historyLength)];
}

void VocalVerbVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    // Comes before the drawing so that the new sample is the rightmost column. A repaint for
    // another reason, such as a resize, also moves the history on by one.
    takeSample();

    const auto layout = layoutFor (p);
    const auto& voice = layout.voice;
    const auto& tailLane = layout.tail;
    const auto accent = accentColour();

    g.setColour (juce::Colour (laneFill));
    g.fillRoundedRectangle (voice, 3.0f);
    g.fillRoundedRectangle (tailLane, 3.0f);

    // Held to the same floor as in tailFallPerColumn, so the label shows the decay the picture
    // uses.
    const auto decay = juce::jmax (finiteOr (paramValue ("Decay", 1.8f), 1.8f), 0.1f);
    const auto fall = tailFallPerColumn (decay);

    // History, oldest sample at the left.
    const auto pitch = voice.getWidth() / (float) historyLength;
    // In a lane narrower than 256 px the columns overlap instead of becoming thinner than a pixel.
    const auto columnWidth = juce::jmax (pitch, 1.0f);
    const auto voiceMid = voice.getY() + voice.getHeight() * 0.5f;
    const auto tailFloor = tailLane.getBottom();
    const auto tailHeight = tailLane.getHeight() - 4.0f;
    auto tail = 0.0f;

    // The cast picks the overload that takes alpha as 0..255; the other one takes a float from 0
    // to 1.
    const auto white = juce::Colours::white.withAlpha ((juce::uint8) 0x99);
    const auto dim = accent.withAlpha ((juce::uint8) 0x38);

    for (int j = 0; j < historyLength; ++j)
    {
        // Starts at the oldest slot; j = 255 reaches writePos - 1, the newest.
        const auto r = (writePos + j) % historyLength;
        const auto x = p.getX() + (float) j * pitch;
        const auto v = voiceRing[(size_t) r];
        const auto gain = duckRing[(size_t) r];

        // The noise is keyed by ring slot, not by column, so a bar keeps its shape while it
        // scrolls left. It scales the bar by 0.55 to 1, and a full-level bar spans at most 88 % of
        // the lane.
        const auto a = (columnNoise ((std::uint32_t) r, 5) * 0.45f + 0.55f) * v * voice.getHeight() * 0.44f;
        g.setColour (white);
        fillColumn (g, x, voiceMid - a, columnWidth, 2.0f * a);

        // The tail jumps up with the voice and otherwise falls by a fixed factor. One full-level
        // sample followed by silence at 1.8 s gives 0.85, 0.75, 0.66. It starts from 0 at the left
        // edge, so a sample that has scrolled out no longer contributes.
        tail = juce::jmax (v * 0.85f, tail * fall);
        const auto u = tailHeight * tail;
        // u is the height without ducking and k what remains of it; the dim piece sits on top of
        // the bright one. With u = 85 px and a gain of 0.5, both are 42.5 px.
        const auto k = u * gain;
        g.setColour (dim);
        fillColumn (g, x, tailFloor - u, columnWidth, u - k);
        g.setColour (accent);
        fillColumn (g, x, tailFloor - k, columnWidth, k);
    }

    // The pre-delay is shown as text alone: the drawn tail starts in the same column as the voice.
    const auto pre = finiteOr (paramValue ("Pre-Delay", 60.0f), 60.0f);
    drawPlotLabel (g, translate ("VOICE"), voice, juce::Justification::topLeft, juce::Colour (textColour));
    drawPlotLabel (g, translate ("PRE {1} ms  -  DECAY {2} s  -  {3}",
                                 formatKnobValue ((double) pre, 1),
                                 formatKnobValue ((double) decay, 1),
                                 paramText ("Mode").toUpperCase()),
                   voice, juce::Justification::topRight, juce::Colour (textColour));

    const auto duck = finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), 0.0f);
    drawPlotLabel (g, translate ("REVERB TAIL"), tailLane, juce::Justification::topLeft, juce::Colour (textColour));
    drawPlotLabel (g, tailStateText (duck), tailLane, juce::Justification::topRight,
                   duck < -0.5f ? accent : juce::Colour (highlight));

    // The de-esser panel: a stylised spectrum whose band above 60 % shrinks by the reduction.
    const auto& panel = layout.deEss;
    g.setColour (juce::Colour (laneFill));
    g.fillRoundedRectangle (panel, 3.0f);

    const auto e = finiteOr (effect.meterValues[1].load (std::memory_order_relaxed), 0.0f);
    const auto deEssGain = gainOfReduction (e);
    const auto inner = juce::jmax (panel.getWidth() - 16.0f, 0.0f);
    const auto barPitch = inner / (float) deEssBars;
    const auto x0 = panel.getX() + 8.0f;
    // Leaves 18 px above and below the bars, which keeps them apart from the labels in the
    // corners.
    const auto barsHeight = juce::jmax (p.getHeight() - 36.0f, 0.0f);
    const auto barFoot = p.getY() + 18.0f + barsHeight;

    for (int k = 0; k < deEssBars; ++k)
    {
        const auto q = (float) k / (float) deEssBars;
        // The bell peaks at a quarter of the panel's width, where a bar reaches 0.6 + 0.25 = 0.85
        // of the full height.
        const auto spread = (q - 0.25f) * 4.0f;
        auto b = std::exp (-spread * spread) * 0.6f + 0.25f;

        if (q > 0.6f)
            b += 0.25f;

        auto height = juce::jmin (b, 1.0f) * barsHeight;

        // Bars 9 to 13 of 0..13 pass this test, as 9 / 14 is 0.64 and 8 / 14 is 0.57.
        if (q > 0.6f)
        {
            height *= deEssGain;
            g.setColour (juce::Colour (highlight).withAlpha ((juce::uint8) 0xe6));
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        }

        fillColumn (g, x0 + (float) k * barPitch, barFoot - height, barPitch - 2.0f, height);
    }

    if (barsHeight > 0.0f)
    {
        g.setColour (juce::Colour (highlight));
        // Truncated to a whole pixel so that the one-pixel line is not smeared over two.
        g.fillRect (std::trunc (x0 + inner * 0.6f), p.getY() + 18.0f, 1.0f, barsHeight);
    }

    drawPlotLabel (g, translate ("DE-ESS"), panel, juce::Justification::topLeft, juce::Colour (textColour));
    drawPlotLabel (g, e < -0.5f ? "\"s\" " + formatKnobValue ((double) e, 1) + " dB" : juce::String ("5 kHz"), panel,
                   juce::Justification::bottomRight, juce::Colour (highlight));
}

} // namespace ondrel
