/*
 * Animates and draws one vertical gain-reduction bar. The constructor starts a timer, and each
 * tick loads meterValues[0], runs it through nextShown together with the value on display, and
 * stores the result and requests a repaint only if it moved enough. Painting works from that
 * stored value alone. The drawing and wellArea take their rectangles from the same geometry
 * struct, so the bar, its well and the scale marks stay aligned.
 */
#include "effectui/panels/GrMeter.h"

#include "effectui/SectionPanel.h"

#include <cmath>

namespace ondrel
{

namespace
{
// The scale column (lw) is served first and the bar body (bw) gets what is left: a width of 40
// gives inner 32, lw 20, bw 12 and bx 24. The clamps at 0 keep a tiny component from producing
// negative sizes.
struct GrMeterGeometry
{
    int lw, bw, bx, d;

    explicit GrMeterGeometry (int w, int h) noexcept
    {
        const auto inner = juce::jmax (w - 8, 0);
        lw = juce::jmin (inner, 20);
        bw = juce::jmin (inner - lw, 18);
        bx = inner + 4 - bw;
        d = juce::jmax (h - 24, 0);
    }

    int wellWidth() const noexcept { return juce::jmax (bw - 4, 0); }
    int wellHeight() const noexcept { return juce::jmax (d - 8, 0); }
};

// paint divides by this range, so a zero, negative or non-finite one is replaced by 24 dB.
float grMeterRange (const InsertEffect& effect)
{
    const auto range = effect.grMeterRangeDb();
    return std::isfinite (range) && range > 0.0f ? range : 24.0f;
}
} // namespace

//==============================================================================
GrMeter::GrMeter (InsertEffect& fx)
    : effect (fx)
{
    setTitle ("GR");
    setInterceptsMouseClicks (false, false);
    startTimer (tickMillis);
}

GrMeter::~GrMeter()
{
    stopTimer();
}

float GrMeter::nextShown (float shownDb, float readingDb) noexcept
{
    const auto g = std::isfinite (readingDb) ? juce::jmin (readingDb, 0.0f) : 0.0f;

    if (shownDb > g)
        return g;

    // From -10 with a reading of -3 this gives -8.5; from -4 it gives -3, because the release
    // stops at the reading.
    return juce::jmin (shownDb + releasePerTick, g, 0.0f);
}

juce::Rectangle<int> GrMeter::wellArea (juce::Rectangle<int> size) noexcept
{
    const GrMeterGeometry geo (size.getWidth(), size.getHeight());
    return { geo.bx + 2, 24, geo.wellWidth(), geo.wellHeight() };
}

void GrMeter::timerCallback()
{
    const auto next = nextShown (shown, effect.meterValues[0].load (std::memory_order_relaxed));

    // A smaller difference is not stored either, so slow drift adds up against the last drawn
    // value until it passes the threshold.
    if (std::abs (next - shown) > 0.01f)
    {
        shown = next;
        repaint();
    }
}

//==============================================================================
void GrMeter::paint (juce::Graphics& g)
{
    const GrMeterGeometry geo (getWidth(), getHeight());
    const auto range = grMeterRange (effect);

    drawSectionPanel (g, getLocalBounds(), "GR", false);

    const juce::Rectangle<float> body ((float) geo.bx, 20.0f, (float) geo.bw, (float) geo.d);
    g.setColour (juce::Colour (0xff1a1a1e));
    g.fillRoundedRectangle (body, 2.0f);
    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle ((float) geo.bx + 0.5f, 20.5f, (float) geo.bw - 1.0f, (float) geo.d - 1.0f, 2.0f, 1.0f);

    const auto well = wellArea (getLocalBounds());
    g.setColour (juce::Colour (0xff101014));
    g.fillRect (well);

    const auto depth = (int) ((float) well.getHeight() * juce::jlimit (0.0f, 1.0f, -shown / range));

    if (depth > 0)
    {
        g.setColour (juce::Colour (0xffe0c040));
        g.fillRect (well.getX(), 24, well.getWidth(), depth);
    }

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (9.0f));

    for (const auto value : { 0, -6, -12, -24 })
    {
        // Uses the same clamp and truncation as the bar, so a mark lines up with the bar's end: at
        // range 24 and a well 100 high, -6 lies at 25 + 24 = 49.
        const auto y = (int) ((float) well.getHeight() * juce::jlimit (0.0f, 1.0f, -(float) value / range)) + 24;
        g.drawText (juce::String (value), juce::Rectangle<int> (4, y - 5, geo.lw - 3, 10), juce::Justification::centredRight, false);
    }
}

} // namespace ondrel
