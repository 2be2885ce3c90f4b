// The slider, fader and knob drawing of OndrelLookAndFeel, and the knob and card
// helpers that custom editors share.
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{

namespace
{
// Used when a fader has no faderHandleW or faderHandleH property. Drawing and getSliderThumbRadius
// must share the height default, or the slider's travel would no longer fit the handle that is
// painted.
constexpr float defaultHandleW = 30.0f;
constexpr float defaultHandleH = 46.0f;
constexpr float horizontalHandleW = 21.0f;

float numberProperty (const juce::Component& c, const char* name, float fallback)
{
    return (float) (double) c.getProperties().getWithDefault (name, (double) fallback);
}

// Angle 0 points to twelve o'clock and grows clockwise. Because y grows downwards the cosine is
// subtracted: an angle of pi/2 gives the point `radius` to the right of the centre.
juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to,
                float thickness, juce::Colour colour)
{
    // The stroke has rounded ends, so even a tiny arc would show as a dot as wide as the line. A
    // knob whose value sits at its origin therefore draws no value arc.
    if (std::abs (to - from) < 0.001f)
        return;

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawHandleShadowAndBody (juce::Graphics& g, juce::Rectangle<float> body, float corner)
{
    // The shadow goes first, 1.5 lower than the body, so the body covers all of it but a strip
    // along the bottom.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.5f), corner);
    g.setColour (juce::Colour (OndrelColours::handle));
    g.fillRoundedRectangle (body, corner);
}

void drawVerticalFader (juce::Graphics& g, int x, int y, int width, int height, float pos, const juce::Slider& slider)
{
    const auto tx = (float) x + (float) width / 2.0f - 3.0f;
    // The track stops 6 short of each end. Below a height of 13 nothing is drawn, the handle
    // included.
    const auto length = (float) height - 12.0f;

    if (length < 1.0f)
        return;

    g.setColour (juce::Colour (OndrelColours::track));
    g.fillRoundedRectangle ({ tx, (float) y + 6.0f, 6.0f, length }, 3.0f);
    g.setColour (juce::Colour (OndrelColours::outline));
    g.drawRoundedRectangle ({ tx + 0.5f, (float) y + 6.5f, 5.0f, juce::jmax (length - 1.0f, 0.0f) }, 3.0f, 1.0f);

    const auto handleW = numberProperty (slider, "faderHandleW", defaultHandleW);
    const auto handleH = numberProperty (slider, "faderHandleH", defaultHandleH);
    const auto hx = (float) x + (float) width / 2.0f - handleW / 2.0f + 0.5f;
    // `pos` is the handle's centre. The half unit puts the 1-wide outline on whole pixels, and the
    // body is 1 smaller to match: with pos 100 and a height of 46, hy is 77.5, bodyH 45 and cy 100
    // again.
    const auto hy = pos - handleH / 2.0f + 0.5f;
    const auto bodyW = juce::jmax (handleW - 1.0f, 0.0f);
    const auto bodyH = juce::jmax (handleH - 1.0f, 0.0f);
    const auto cy = hy + bodyH / 2.0f;
    const auto x1 = hx + 4.0f;
    const auto x2 = hx + bodyW - 4.0f;
    const juce::Rectangle<float> body (hx, hy, bodyW, bodyH);

    drawHandleShadowAndBody (g, body, 4.0f);

    // A tall handle gets three pairs of grip lines, 10, 16 and 22 from the centre, which fit the
    // 22.5 half height of the default handle. A shorter one gets two thinner pairs, at 6 and 10.5.
    const auto tall = handleH >= 40.0f;
    g.setColour (juce::Colour (OndrelColours::grip));

    for (int i = 0; i < (tall ? 3 : 2); ++i)
    {
        const auto d = tall ? 7.0f + 6.0f * (float) i : 3.0f + 4.5f * (float) i;
        const auto thickness = tall ? 1.8f : 1.4f;
        g.drawLine (x1, cy - d - 3.0f, x2, cy - d - 3.0f, thickness);
        g.drawLine (x1, cy + d + 3.0f, x2, cy + d + 3.0f, thickness);
    }

    g.setColour (juce::Colours::white);
    g.drawLine (x1 - 1.0f, cy, x2 + 1.0f, cy, 1.4f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawLine (x1, hy + 1.0f, x2, hy + 1.0f, 1.0f);
    g.setColour (juce::Colour (OndrelColours::buttonOver));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);
}

void drawHorizontalFader (juce::Graphics& g, int x, int y, int width, int height, float pos)
{
    const auto cy = (float) y + (float) height / 2.0f;

    g.setColour (juce::Colour (OndrelColours::track));
    g.fillRoundedRectangle ({ (float) x, cy - 2.5f, (float) width, 5.0f }, 2.5f);
    g.setColour (juce::Colour (OndrelColours::outline));
    g.drawRoundedRectangle ({ (float) x + 0.5f, cy - 2.0f, (float) juce::jmax (width - 1, 0), 4.0f }, 2.5f, 1.0f);

    // The handle follows the slider's height up to 26, less 1 for the outline: a height of 20
    // gives k 18 and a body 17 high.
    const auto k = (float) juce::jmin (height - 2, 26);
    const auto bodyH = juce::jmax (k - 1.0f, 0.0f);
    // Half of the 21-wide body is 10.5, so hx + 10.5 is `pos` again. The grip lines and the white
    // centre line below are placed from that middle.
    const auto hx = pos - 11.0f + 0.5f;
    const auto hy = cy - k / 2.0f + 0.5f;
    const juce::Rectangle<float> body (hx, hy, horizontalHandleW, bodyH);

    drawHandleShadowAndBody (g, body, 3.0f);

    g.setColour (juce::Colour (OndrelColours::grip));

    for (int i = 0; i < 2; ++i)
    {
        // Gives 5.5 and 9 on either side of the middle, inside the half width of 10.5.
        const auto off = 4.0f + 3.5f * (float) i + 1.5f;
        g.drawLine (hx + 10.5f - off, hy + 4.0f, hx + 10.5f - off, hy + bodyH - 4.0f, 1.2f);
        g.drawLine (hx + 10.5f + off, hy + 4.0f, hx + 10.5f + off, hy + bodyH - 4.0f, 1.2f);
    }

    g.setColour (juce::Colours::white);
    g.drawLine (hx + 10.5f, hy + 3.0f, hx + 10.5f, hy + bodyH - 3.0f, 1.4f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawLine (hx + 3.0f, hy + 1.0f, hx + 18.0f, hy + 1.0f, 1.0f);
    g.setColour (juce::Colour (OndrelColours::buttonOver));
    g.drawRoundedRectangle (body, 3.0f, 1.0f);
}
} // namespace

//==============================================================================
void OndrelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float pos, float minPos, float maxPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the two plain linear styles are drawn by hand; bars, two-value and three-value sliders
    // keep the framework's drawing.
    if (style != juce::Slider::LinearVertical && style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, pos, minPos, maxPos, style, slider);
        return;
    }

    // A position that is infinite or not a number would spread into every handle coordinate, so
    // nothing is drawn for it.
    if (width < 1 || height < 1 || ! std::isfinite (pos))
        return;

    if (style == juce::Slider::LinearVertical)
        drawVerticalFader (g, x, y, width, height, pos, slider);
    else
        drawHorizontalFader (g, x, y, width, height, pos);
}

// The slider's layout keeps this much room at each end of the travel, so it has to match half the
// drawn handle: 11 covers the 10.5 of the horizontal one, and the default vertical height of 46
// gives 23. Change it together with the fader drawing.
int OndrelLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();

    if (style == juce::Slider::LinearHorizontal)
        return 11;

    if (style == juce::Slider::LinearVertical)
        return (int) (numberProperty (slider, "faderHandleH", defaultHandleH) * 0.5f);

    return juce::LookAndFeel_V4::getSliderThumbRadius (slider);
}

void OndrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float proportion, float startAngle, float endAngle, juce::Slider& slider)
{
    // Leaves a margin of 1 on each side; the clamp keeps the radius from going negative in a very
    // small slider.
    const auto w = (float) juce::jmax (width - 2, 0);
    const auto h = (float) juce::jmax (height - 2, 0);
    const juce::Point<float> centre ((float) x + 1.0f + w / 2.0f, (float) y + 1.0f + h / 2.0f);
    const auto r = juce::jmin (w, h) / 2.0f;

    // -1 makes drawKnobArc fill from the start of the travel, 1 from its end.
    float origin = (bool) slider.getProperties().getWithDefault ("arcFromEnd", false) ? 1.0f : -1.0f;

    // A range with zero strictly inside fills from zero and overrides arcFromEnd. An unskewed -12
    // to 12 gives origin 0.5; 0 to 10 is left alone.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        origin = (float) slider.valueToProportionOfLength (0.0);

    drawKnobArc (g, centre, r, startAngle, endAngle, proportion, origin, juce::Colour (OndrelColours::knobValue),
                 slider.isEnabled(), slider.isMouseButtonDown(), false);

    if (slider.getProperties().contains ("liveProp"))
    {
        const auto v = (float) (double) slider.getProperties()["liveProp"];
        // The same thickness and arc radius as in drawKnobArc, so that the dot sits on the middle
        // of the arc; change both together. A radius of 20 gives t 2.4, arcR 18.3 and dotR 2.6.
        const auto t = juce::jmax (0.12f * r, 2.0f);
        const auto arcR = r - t / 2.0f - 0.5f;
        const auto dotR = juce::jmax (0.13f * r, 2.2f);
        // `liveProp` is a proportion of the travel, held to 0..1 so the dot cannot leave the
        // track.
        const auto angle = startAngle + (endAngle - startAngle) * juce::jlimit (0.0f, 1.0f, v);
        const auto p = pointAt (centre, arcR, angle);
        const juce::Rectangle<float> dot (p.x - dotR, p.y - dotR, 2.0f * dotR, 2.0f * dotR);

        g.setColour (juce::Colour (OndrelColours::liveDot));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (dot, 0.8f);
    }
}

//==============================================================================
void drawKnobArc (juce::Graphics& g, juce::Point<float> centre, float r, float a0, float a1,
                  float p, float o, juce::Colour valueColour, bool enabled, bool pressed, bool dimmed)
{
    // One opacity factor for the whole knob. The two states multiply: disabled and dimmed gives
    // 0.4 * 0.55 = 0.22.
    const auto m = (enabled ? 1.0f : 0.4f) * (dimmed ? 0.55f : 1.0f);
    const auto t = juce::jmax (0.12f * r, 2.0f);
    // Puts the outer edge of the stroke half a unit inside the radius, whatever its thickness.
    const auto arcR = r - t / 2.0f - 0.5f;
    const auto bodyR = 0.86f * arcR;
    // `p` is used as it comes, so callers pass 0..1 to keep the value arc and the pointer on the
    // track.
    const auto av = a0 + (a1 - a0) * p;

    strokeArc (g, centre, arcR, a0, a1, t, juce::Colour (OndrelColours::knobTrack).withMultipliedAlpha (m));

    const auto value = valueColour.withMultipliedAlpha (m);

    if (o < 0.0f)
    {
        strokeArc (g, centre, arcR, a0, av, t, value);
    }
    else
    {
        // The value can lie on either side of the origin, so the arc is drawn from the smaller
        // angle to the larger: origin 0.5 and value 0.25 fill the second quarter of the travel.
        const auto ao = a0 + (a1 - a0) * o;
        strokeArc (g, centre, arcR, juce::jmin (av, ao), juce::jmax (av, ao), t, value);
    }

    if (r >= 14.0f)
    {
        // The dots stay at 1.2 up to a radius of 20 and grow with the knob beyond it.
        const auto dotR = juce::jmax (0.06f * r, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * m)));

        for (auto a : { a0, a1 })
        {
            const auto d = pointAt (centre, arcR, a);
            g.fillEllipse (d.x - dotR, d.y - dotR, 2.0f * dotR, 2.0f * dotR);
        }
    }

    auto base = juce::Colour::fromRGB (100, 100, 108);

    if (pressed)
        base = base.brighter (0.06f);

    const juce::Rectangle<float> body (centre.x - bodyR, centre.y - bodyR, 2.0f * bodyR, 2.0f * bodyR);
    // Slightly lighter at the top and darker at the bottom, which gives the flat body a soft
    // curve.
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.06f).withMultipliedAlpha (m), body.getY(),
                                                       base.darker (0.08f).withMultipliedAlpha (m), body.getBottom()));
    g.fillEllipse (body);
    g.setColour (juce::Colour (OndrelColours::outline).withMultipliedAlpha (m));
    g.drawEllipse (body, 1.0f);

    // The pointer uses the value's angle `av`, so it lines up with the value end of the arc. It
    // runs from 30 to 78 percent of the body radius.
    const auto from = pointAt (centre, 0.3f * bodyR, av);
    const auto to = pointAt (centre, 0.78f * bodyR, av);
    g.setColour (juce::Colour (OndrelColours::knobPointer).withMultipliedAlpha (m));
    g.drawLine ({ from, to }, r >= 14.0f ? 2.0f : 1.6f);
}

void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (OndrelColours::panel));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colour (OndrelColours::outline));
    // Inset by half a unit so the 1-wide outline stays within `area`; the clamps keep an area
    // smaller than 1 from giving a negative size.
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f,
                              juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f) },
                            6.0f, 1.0f);
}

} // namespace ondrel
