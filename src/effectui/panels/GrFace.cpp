/*
 * Simulates and draws the needle of a gain reduction meter. Each tick reads the reduction from the
 * effect, converts it to an angle with angleForReduction, moves the needle one spring step and
 * repaints the whole face. paint places the arc, the marks and the numbers with the same function,
 * so the needle and the scale agree by construction. The needle's position is kept in degrees, 0
 * being straight up.
 */
#include "effectui/panels/GrFace.h"

#include "core/Translation.h"

#include <cmath>

namespace ondrel
{

namespace
{
// The spring: (2 pi 6)^2 and 2 x 0.8 x (2 pi 6), stepped 60 times a simulated second.
constexpr float grSpringStiffness = 1421.223f;
constexpr float grSpringDamping = 60.31858f;
constexpr float grStepsPerSecond = 60.0f;

// The pivot stands this far below the face; the scale and the needle are measured from it.
constexpr float grPivotDrop = 84.0f;
// These radii are pixels and do not scale with the component. The arc reaches about 170 px to each
// side of the centre and peaks 170.56 px above the bottom edge, so the component's size has to
// suit them.
constexpr float grArcRadius = 254.56f;
constexpr float grMajorInner = 240.56f;
constexpr float grMinorInner = 248.56f;
constexpr float grLabelRadius = 222.56f;
constexpr float grNeedleRadius = 266.4f;

constexpr juce::uint32 grScaleInk = 0xffd9d9d2;
constexpr juce::uint32 grHotInk = 0xffe0594d;

struct GrFaceGeometry
{
    float cx, pivotY;

    juce::Point<float> at (float degrees, float radius) const noexcept
    {
        const auto a = juce::degreesToRadians (degrees);
        // Screen y grows downwards, hence the minus: 0 degrees points up and positive angles turn
        // clockwise.
        return { cx + std::sin (a) * radius, pivotY - std::cos (a) * radius };
    }
};

void drawGrFaceText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, float height, bool bold)
{
    g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    g.drawText (text, box, juce::Justification::centred, false);
}
} // namespace

//==============================================================================
GrFace::GrFace (BusCompEffect& fx)
    : effect (fx)
{
    setTitle (translate ("Gain reduction meter"));
    setDescription (translate ("Needle of the gain reduction in decibels."));
    setInterceptsMouseClicks (false, false);
}

GrFace::~GrFace() = default;

float GrFace::angleForReduction (float reductionDb) noexcept
{
    // The lower limit also keeps a negative base out of pow, which would return NaN. The exponent
    // widens the low end: 0 dB is at -42 degrees, 4 dB at about -20.6, 10 dB at 4.6 and 20 dB at
    // 42. From 24 dB on the needle stays at about 56, past the last mark.
    const auto share = juce::jlimit (0.0f, 1.2f, reductionDb / 20.0f);
    return std::pow (share, 0.85f) * 84.0f - 42.0f;
}

void GrFace::tick()
{
    auto gr = -effect.gainReductionDb();

    // Velocity and position feed into the next tick, so a single NaN would never leave them; such
    // a reading counts as no reduction.
    if (! std::isfinite (gr))
        gr = 0.0f;

    const auto target = angleForReduction (gr);
    // The velocity is updated first and then used for the move. A needle resting at -42 degrees
    // with 10 dB of reduction goes about 18.4 degrees in its first tick, some 39 % of the way.
    velocity += ((target - position) * grSpringStiffness - velocity * grSpringDamping) / grStepsPerSecond;
    position += velocity / grStepsPerSecond;

    if (++tickCount >= stepsPerDescription)
    {
        tickCount = 0;
        const auto d = (int) std::lround (gr);

        if (d != lastAnnounced)
        {
            lastAnnounced = d;
            setDescription (translate ("Gain reduction {1} decibels.", juce::String (d)));
        }
    }

    repaint();
}

//==============================================================================
void GrFace::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const GrFaceGeometry geo { w / 2.0f, h + grPivotDrop };

    g.setColour (juce::Colour (0xff0a0a0b));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
    g.setColour (juce::Colour (0xff2c2c30));
    g.fillRoundedRectangle (5.0f, 5.0f, w - 10.0f, h - 10.0f, 10.0f);

    juce::Graphics::ScopedSaveState saved (g);
    const juce::Rectangle<float> glass (9.0f, 9.0f, w - 18.0f, h - 18.0f);
    juce::Path clip;
    clip.addRoundedRectangle (glass, 8.0f);
    g.reduceClipRegion (clip);

    juce::ColourGradient depth (juce::Colour (0xff2a2a2d), geo.cx, 0.95f * h, juce::Colour (0xff0c0c0d), 0.0f, 0.0f, true);
    depth.addColour (0.6, juce::Colour (0xff17171a));
    g.setGradientFill (depth);
    g.fillRect (glass);

    // The scale: the arc from 0 to 20 dB, major marks every 4 dB, minor ones every 2 dB.
    juce::Path arc;
    // Path arcs also count radians clockwise from the top, so the needle's angles fit without an
    // offset.
    arc.addCentredArc (geo.cx, geo.pivotY, grArcRadius, grArcRadius, 0.0f, juce::degreesToRadians (angleForReduction (0.0f)),
                       juce::degreesToRadians (angleForReduction (20.0f)), true);
    g.setColour (juce::Colour (grScaleInk));
    g.strokePath (arc, juce::PathStrokeType (2.2f));

    for (int db = 0; db <= 20; db += 4)
    {
        const auto a = angleForReduction ((float) db);
        const auto colour = juce::Colour (db >= 16 ? grHotInk : grScaleInk);
        g.setColour (colour);
        g.drawLine (juce::Line<float> (geo.at (a, grMajorInner), geo.at (a, grArcRadius)), 3.0f);

        const auto p = geo.at (a, grLabelRadius);
        drawGrFaceText (g, juce::String (db), { (int) p.x - 16, (int) p.y - 10, 32, 20 }, 17.0f, true);
    }

    g.setColour (juce::Colour (grScaleInk));

    // This loop passes the major marks as well and lays a thin line over their outer 6 px. The
    // curve draws the marks closer together towards the top: 0 to 2 dB spans 11.9 degrees, 18 to
    // 20 dB only 7.2.
    for (int db = 0; db <= 20; db += 2)
    {
        const auto a = angleForReduction ((float) db);
        g.drawLine (juce::Line<float> (geo.at (a, grMinorInner), geo.at (a, grArcRadius)), 1.0f);
    }

    const auto iw = getWidth();
    drawGrFaceText (g, "dB", { 0, 108, iw, 16 }, 12.0f, true);
    drawGrFaceText (g, translate ("COMPRESSION"), { 0, 124, iw, 18 }, 12.0f, true);
    drawGrFaceText (g, translate ("MASTER BUS-Y"), { 0, 148, iw, 28 }, 19.0f, true);

    const auto pivot = juce::Point<float> (geo.cx, geo.pivotY);
    // The needle comes after the scale and the lettering so that it passes over them. Its pivot is
    // 84 px below the face, and the clip leaves just the upper part visible.
    const auto tip = geo.at (position, grNeedleRadius);
    g.setColour (juce::Colour (0x66000000));
    g.drawLine (juce::Line<float> (pivot + juce::Point<float> (3.0f, 3.0f), tip + juce::Point<float> (3.0f, 4.0f)), 4.0f);
    g.setColour (juce::Colour (0xfff2f2f0));
    g.drawLine (juce::Line<float> (pivot, tip), 2.4f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), geo.cx, h / 2.0f, false));
    g.fillRect (glass);

    g.setColour (juce::Colour (0xff050505));
    g.fillEllipse (22.0f - 4.0f, 22.0f - 4.0f, 8.0f, 8.0f);
    g.fillEllipse (w - 22.0f - 4.0f, 22.0f - 4.0f, 8.0f, 8.0f);
}

} // namespace ondrel
