#include "effectui/panels/VuMeterEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/RepaintMerger.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ondrel
{

namespace
{
constexpr int vuCalibrationParam = 0;
constexpr int vuModeParam = 1;
constexpr int vuBacklightParam = 2;
constexpr int vuPeakHoldParam = 3;

constexpr int vuTicksPerSync = 30;
constexpr int vuTicksPerDescription = 30;
constexpr int vuSnapTicks = 200;
constexpr float vuStepSeconds = 1.0f / 60.0f;

constexpr juce::uint32 vuBackColour = 0xff3f3f44;
constexpr juce::uint32 vuInkColour = 0xff1d1a17;

// The rows of the bands of a needle's place, and the pixels (of the face) that two
// neighbouring bands may cost more as one box.
constexpr int vuBandHeight = 16;
constexpr int vuRepaintSlack = 600;

// The needle and its shadow.
constexpr juce::uint32 vuNeedleColour = 0xff14110f;
constexpr juce::uint32 vuShadowColour = 0x35000000;
constexpr juce::uint32 vuRedColour = 0xffc4342b;

// The scale's points (VU, degrees before the factor 1.06).
struct VuScalePoint
{
    float vu, deg;
};

constexpr VuScalePoint vuScalePoints[] = { { -20.0f, -52.0f }, { -10.0f, -31.0f }, { -7.0f, -21.0f }, { -5.0f, -12.0f },
                                       { -3.0f, -2.0f },   { 0.0f, 24.0f },    { 1.0f, 32.0f },   { 2.0f, 39.0f },
                                       { 3.0f, 46.0f } };

struct VuMainTick
{
    float vu;
    const char* label;
    bool major;
};

constexpr VuMainTick vuMainTicks[] = { { -20.0f, "20", false }, { -10.0f, "10", false }, { -7.0f, "7", false },
                                   { -5.0f, "5", true },    { -3.0f, "3", true },    { 0.0f, "0", true },
                                   { 1.0f, "1", false },    { 2.0f, "2", false },    { 3.0f, "3", true } };

constexpr float vuFineTicks[] = { -19.0f, -18.0f, -17.0f, -16.0f, -15.0f, -14.0f, -13.0f,
                                -12.0f, -11.0f, -9.0f,  -8.0f,  -6.0f,  -4.0f,  -2.0f };

juce::Point<float> vuOnDial (juce::Point<float> pivot, float degrees, float radius) noexcept
{
    const auto a = juce::degreesToRadians (degrees);
    return { pivot.x + radius * std::sin (a), pivot.y - radius * std::cos (a) };
}

bool vuSnapRequested()
{
    const char* snap = std::getenv ("ONDRELVU_SNAP");
    return snap != nullptr && *snap != 0;
}
} // namespace

//==============================================================================
float needleAngleForVu (float v) noexcept
{
    if (v <= -20.0f)
        return -55.12f - juce::jmin (0.2f * (-20.0f - v), 3.0f);

    if (v >= 3.0f)
        return 48.76f + juce::jmin (0.5f * (v - 3.0f), 3.0f);

    auto lower = vuScalePoints[0];

    for (const auto& p : vuScalePoints)
    {
        if (p.vu >= v)
        {
            const auto span = p.vu - lower.vu;
            const auto t = span > 0.0f ? (v - lower.vu) / span : 0.0f;
            return (lower.deg + t * (p.deg - lower.deg)) * 1.06f;
        }

        lower = p;
    }

    return 48.76f;
}

//==============================================================================
VuMeterEditor::Face::Face (VuMeterEffect& fx, int ch)
    : channel (ch), needleDeg (needleAngleForVu (-24.0f)), effect (fx), shownDeg (needleDeg)
{
    setTitle (translate (ch == 0 ? "Left VU meter" : "Right VU meter"));
    setDescription (translate ("Needle reading in VU."));
    setAccessible (true);
    setInterceptsMouseClicks (false, false);
    setOpaque (true);   // its corners show the editor's background, drawn into the dial
}

juce::Point<float> VuMeterEditor::Face::pivot() const noexcept
{
    return { (float) getWidth() * 0.5f, (float) getHeight() + 16.0f };
}

juce::Rectangle<int> VuMeterEditor::Face::needleArea (float degrees) const noexcept
{
    const auto p = pivot();
    const auto tip = vuOnDial (p, degrees, tipRadius);
    const auto area = juce::Rectangle<float> (p, tip).getUnion (juce::Rectangle<float> (p + juce::Point<float> (3.0f, 3.0f),
                                                                                    tip + juce::Point<float> (3.0f, 4.0f)));
    return area.expanded (4.0f).getSmallestIntegerContainer();
}

VuMeterEditor::Face::NeedleBands VuMeterEditor::Face::needleBands (float degreesA, float degreesB) const noexcept
{
    // Each needle and its shadow, which runs from the pivot + (3, 3) to the tip + (3, 4).
    const auto p = pivot();
    juce::Line<float> lines[4];
    int n = 0;

    for (const auto degrees : { degreesA, degreesB })
    {
        const auto tip = vuOnDial (p, degrees, tipRadius);
        lines[n++] = { p, tip };
        lines[n++] = { p + juce::Point<float> (3.0f, 3.0f), tip + juce::Point<float> (3.0f, 4.0f) };
    }

    // A pixel is touched when it lies within half the shadow's width and a pixel of
    // antialiasing (at any scale from 1 up) of a line's centre.
    constexpr float reach = 3.0f;
    auto top = lines[0].getStartY(), bottom = top;

    for (const auto& line : lines)
    {
        top = juce::jmin (top, line.getStartY(), line.getEndY());
        bottom = juce::jmax (bottom, line.getStartY(), line.getEndY());
    }

    // No band reaches past the boxes around the two needles.
    const auto box = needleArea (degreesA).getUnion (needleArea (degreesB)).getIntersection (getLocalBounds());
    NeedleBands bands;
    const auto firstBand = juce::jmax (0, (int) std::floor ((top - reach) / (float) vuBandHeight));

    for (auto y0 = firstBand * vuBandHeight; (float) y0 < bottom + reach && y0 < getHeight(); y0 += vuBandHeight)
    {
        const auto from = (float) y0 - reach, to = (float) (y0 + vuBandHeight) + reach;
        auto left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();

        for (const auto& line : lines)
        {
            // The part of the line's centre between the rows `from` and `to`.
            const auto y1 = line.getStartY(), y2 = line.getEndY();
            const auto lo = juce::jmax (from, juce::jmin (y1, y2)), hi = juce::jmin (to, juce::jmax (y1, y2));

            if (lo > hi)
                continue;

            const auto xAt = [&line, y1, y2] (float y)
            {
                return y2 == y1 ? line.getStartX() : line.getStartX() + (line.getEndX() - line.getStartX()) * (y - y1) / (y2 - y1);
            };

            left = juce::jmin (left, xAt (lo), xAt (hi), y2 == y1 ? line.getEndX() : left);
            right = juce::jmax (right, xAt (lo), xAt (hi), y2 == y1 ? line.getEndX() : right);
        }

        if (left > right)
            continue;

        const auto band = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (left - reach), y0, (int) std::ceil (right + reach),
                                                                    y0 + vuBandHeight)
                              .getIntersection (box);

        // A face taller than the bands hold takes the rest in its last band.
        if (bands.count < NeedleBands::capacity)
            bands.areas[bands.count++] = band;
        else
            bands.areas[NeedleBands::capacity - 1] = bands.areas[NeedleBands::capacity - 1].getUnion (band);
    }

    return bands;
}

void VuMeterEditor::Face::repaintNeedleMove (float fromDegrees, float toDegrees)
{
    // Bands of rows along the old and the new needle: a needle standing aslant covers a
    // small part of the box around it, and bands on one grid of rows meet without overlaps.
    // The old place and the new one each on their own: a needle that swings far leaves the
    // wedge between them as it was. Neighbouring bands are asked for as one box while that
    // costs little more than they hold: every box asked costs its window a copy to the
    // display of its own.
    for (const auto degrees : { fromDegrees, toDegrees })
    {
        const auto bands = needleBands (degrees, degrees);
        RepaintMerger merger (*this, vuRepaintSlack);

        for (int i = 0; i < bands.count; ++i)
            merger.add (bands.areas[i]);
    }
}

void VuMeterEditor::Face::tick()
{
    auto v = effect.levelDb (channel);

    // A bad block before the engine reset the effect reads as silence.
    if (! std::isfinite (v))
        v = -24.0f;

    v = juce::jlimit (-24.0f, 4.0f, v);
    const auto target = needleAngleForVu (v);

    needleVelocity += ((target - needleDeg) * stiffness - needleVelocity * damping) * vuStepSeconds;
    needleDeg += needleVelocity * vuStepSeconds;

    const auto lamp = effect.peakLit (channel);

    if (lamp != lampOn)
    {
        lampOn = lamp;
        repaint (getWidth() - 58, 22, 28, 28);
    }

    if (++tickCount >= vuTicksPerDescription)
    {
        tickCount = 0;
        const auto n = juce::roundToInt (v);

        if (n != lastSpokenVu)
        {
            lastSpokenVu = n;
            const auto reading = n < 0 ? translate ("minus {1}", juce::String (-n)) : juce::String (n);
            setDescription (translate (channel == 0 ? "Left {1} VU" : "Right {1} VU", reading));
        }
    }

    // Only the needle's old and new place change; a still needle repaints nothing.
    if (std::abs (needleDeg - shownDeg) > 0.01f)
    {
        repaintNeedleMove (shownDeg, needleDeg);
        shownDeg = needleDeg;
    }
}

void VuMeterEditor::Face::resized()
{
    invalidateLayers();
}

void VuMeterEditor::Face::invalidateLayers() noexcept
{
    for (auto* layer : { &faceLayer, &shadowLayer, &needleLayer, &liveLayer })
        layer->invalidate();
}

const juce::Path& VuMeterEditor::Face::faceClip() const
{
    // The face's clip and the needle's hub, made again only for a new size.
    if (pathsSize != juce::Point<int> (getWidth(), getHeight()))
    {
        pathsSize = { getWidth(), getHeight() };
        clipPath.clear();
        clipPath.addRoundedRectangle (8.0f, 8.0f, juce::jmax (0.0f, (float) getWidth() - 16.0f),
                                      juce::jmax (0.0f, (float) getHeight() - 16.0f), 10.0f);
        const auto p = pivot();
        hubPath.clear();
        hubPath.addPieSegment (p.x - 42.0f, p.y - 42.0f, 84.0f, 84.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, 0.0f);
    }

    return clipPath;
}

void VuMeterEditor::Face::setLook (bool backlightOn, int calibration)
{
    if (backlightOn == backlight && calibration == calibrationIndex)
        return;

    backlight = backlightOn;
    calibrationIndex = calibration;
    invalidateLayers();
    repaint();
}

void VuMeterEditor::Face::paintDial (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto p = pivot();
    const auto face = juce::Rectangle<float> (8.0f, 8.0f, w - 16.0f, h - 16.0f);

    g.setColour (juce::Colour (0xff0e0e10));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 14.0f);
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRoundedRectangle (5.0f, 5.0f, juce::jmax (0.0f, w - 10.0f), juce::jmax (0.0f, h - 10.0f), 12.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (faceClip());

    const auto m = backlight ? 1.0f : 0.72f;
    juce::ColourGradient light (juce::Colour (0xfffff6d2).withMultipliedBrightness (m), w * 0.5f, h * 0.95f,
                                juce::Colour (0xffcdb069).withMultipliedBrightness (m), 0.0f, 0.0f, true);
    light.addColour (0.55, juce::Colour (0xfff2de9f).withMultipliedBrightness (m));
    g.setGradientFill (light);
    g.fillRect (face);

    auto arc = [&g, p] (float fromVu, float toVu, juce::uint32 colour, float width)
    {
        juce::Path path;
        path.addCentredArc (p.x, p.y, scaleRadius, scaleRadius, 0.0f, juce::degreesToRadians (needleAngleForVu (fromVu)),
                            juce::degreesToRadians (needleAngleForVu (toVu)), true);
        g.setColour (juce::Colour (colour));
        g.strokePath (path, juce::PathStrokeType (width));
    };
    arc (0.0f, 3.0f, vuRedColour, 9.0f);
    arc (-20.0f, 0.0f, vuInkColour, 2.4f);

    g.setFont (boldFont (17.0f));

    for (const auto& t : vuMainTicks)
    {
        const auto a = needleAngleForVu (t.vu);
        const auto length = t.major ? 15.0f : 9.0f;
        const auto colour = juce::Colour (t.vu >= 0.0f ? vuRedColour : vuInkColour);
        g.setColour (colour);
        g.drawLine (juce::Line<float> (vuOnDial (p, a, scaleRadius - length), vuOnDial (p, a, scaleRadius)), t.major ? 3.0f : 1.8f);

        if (t.major)
        {
            const auto at = vuOnDial (p, a, 184.72f);
            g.drawText (t.label, juce::Rectangle<int> ((int) at.x - 14, (int) at.y - 10, 28, 20), juce::Justification::centred, true);
        }
    }

    g.setColour (juce::Colour (vuInkColour));

    for (const auto vu : vuFineTicks)
    {
        const auto a = needleAngleForVu (vu);
        g.drawLine (juce::Line<float> (vuOnDial (p, a, 210.72f), vuOnDial (p, a, scaleRadius)), 1.0f);
    }

    g.setFont (boldFont (46.0f));
    g.drawText ("VU", juce::Rectangle<int> ((int) (w * 0.5f) - 60, 150, 120, 50), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff5a5348));
    g.setFont (juce::Font (10.0f));
    g.drawText (translate ("{1}   0 VU = {2} dBFS",
                           juce::String (channel == 0 ? "L" : "R"), juce::String (calibrationDb (calibrationIndex))),
                juce::Rectangle<int> (34, (int) h - 30, 200, 14), juce::Justification::centredLeft, true);
}

void VuMeterEditor::Face::paint (juce::Graphics& g)
{
    // The dial and the glass only change with the backlight, the calibration, the size or
    // the scale: they are layers laid on the display's pixels, over the editor's background.
    // Each step of drawing the face blends linearly: what a pixel shows is the face without
    // the needle, plus the needle's cover times the difference to the face over a needle
    // that covers the whole pixel. So the needle and its shadow are written as the face
    // blended towards the face as it looks over a needle or a black shadow everywhere,
    // under the glass, by their cover.
    const auto bounds = getLocalBounds();
    const auto under = [this] (juce::Graphics& lg)
    {
        lg.fillAll (juce::Colour (vuBackColour));
        paintDial (lg);
    };
    const auto coveredBy = [this, under] (juce::Colour colour)
    {
        return [this, under, colour] (juce::Graphics& lg)
        {
            under (lg);
            {
                juce::Graphics::ScopedSaveState state (lg);
                lg.reduceClipRegion (faceClip());
                lg.fillAll (colour);
            }
            paintGlass (lg);
        };
    };

    faceLayer.update (g, *this, bounds, [this, under] (juce::Graphics& lg) { under (lg); paintGlass (lg); });
    shadowLayer.update (g, *this, bounds, coveredBy (juce::Colours::black));
    needleLayer.update (g, *this, bounds, coveredBy (juce::Colour (vuNeedleColour)));
    liveLayer.follow (faceLayer);

    // Band by band of rows, each clipped to its own rows: a copy then meets only the
    // rectangles of the clip in its rows.
    const auto clip = g.getClipBounds().getIntersection (bounds);

    for (auto y0 = clip.getY() / vuBandHeight * vuBandHeight; y0 < clip.getBottom(); y0 += vuBandHeight)
    {
        const juce::Rectangle<int> rows (0, y0, getWidth(), vuBandHeight);

        if (! g.clipRegionIntersects (rows))
            continue;

        juce::Graphics::ScopedSaveState state (g);

        if (! g.reduceClipRegion (rows))
            continue;

        liveLayer.inPixels (g, [this] (juce::Graphics& pg, juce::Rectangle<int> pixels)
        {
            writeLivePixels (pixels);
            liveLayer.drawPixels (pg, pixels);
        });
    }

    paintFittings (g);
}

namespace
{
    /**
        The part of a pixel (a unit square about its centre) on one side of a straight edge:
        where n . (p - centre) <= c, for a unit normal n. Exact, for any direction.
    */
    struct VuEdgeCover
    {
        explicit VuEdgeCover (juce::Point<float> normal) noexcept
        {
            const auto a = juce::jmax (std::abs (normal.x), std::abs (normal.y));
            const auto b = juce::jmin (std::abs (normal.x), std::abs (normal.y));
            outer = 0.5f * (a + b);
            inner = 0.5f * (a - b);
            perA = 1.0f / a;
            perTwoAB = b > 1.0e-6f ? 1.0f / (2.0f * a * b) : 0.0f;
        }

        float operator() (float c) const noexcept
        {
            if (c <= -outer)
                return 0.0f;

            if (c >= outer)
                return 1.0f;

            if (c < -inner)
                return (c + outer) * (c + outer) * perTwoAB;

            if (c <= inner)
                return 0.5f + c * perA;

            return 1.0f - (outer - c) * (outer - c) * perTwoAB;
        }

        float outer, inner, perA, perTwoAB;
    };

    /** A straight quad from a to b, `half` wide each side, in an image's pixels: how much of
        each pixel it covers, its far end cut square (its near end, under the face's edge,
        never shows). */
    struct VuQuad
    {
        VuQuad (juce::Point<float> from, juce::Point<float> to, float halfWidth) noexcept
            : a (from), half (halfWidth), side (normalOf (from, to)), end (directionOf (from, to))
        {
            length = (to - from).getDistanceFromOrigin();
            along = directionOf (from, to);
            across = normalOf (from, to);
            slopeX = along.y != 0.0f ? along.x / along.y : 0.0f;
            reachX = (half + 0.71f) / juce::jmax (0.05f, std::abs (across.x));

            // The cover across the quad as a function of the distance from its middle line,
            // sampled finely once: a pixel's cover is then a lookup.
            reach = half + 0.71f;
            perStep = (float) (profileSteps - 1) / (2.0f * reach);

            for (int i = 0; i < profileSteps; ++i)
            {
                const auto d = -reach + (float) i / perStep;
                profile[i] = side (half - d) - side (-half - d);
            }
        }

        static juce::Point<float> directionOf (juce::Point<float> from, juce::Point<float> to) noexcept
        {
            const auto d = to - from;
            const auto l = d.getDistanceFromOrigin();
            return l > 0.0f ? d / l : juce::Point<float> (0.0f, -1.0f);
        }

        static juce::Point<float> normalOf (juce::Point<float> from, juce::Point<float> to) noexcept
        {
            const auto u = directionOf (from, to);
            return { -u.y, u.x };
        }

        /** The x span of row y (its centre) that the quad can touch. */
        juce::Range<float> spanAt (float y) const noexcept
        {
            const auto x = a.x + (y - a.y) * slopeX;
            return { x - reachX, x + reachX };
        }

        /** Writes the cover of the pixels x0 .. x1 - 1 of the row whose centre is y. */
        void coverRow (int x0, int x1, float y, float* cover) const noexcept
        {
            const auto rx = (float) x0 + 0.5f - a.x, ry = y - a.y;
            auto d = rx * across.x + ry * across.y;
            auto t = rx * along.x + ry * along.y;

            for (int x = x0; x < x1; ++x, d += across.x, t += along.x)
            {
                float c = 0.0f;

                if (t <= length + 0.71f && d > -reach && d < reach)
                {
                    const auto at = (d + reach) * perStep;
                    const auto i = juce::jmin ((int) at, profileSteps - 2);
                    c = profile[i] + (profile[i + 1] - profile[i]) * (at - (float) i);

                    if (t > length - 0.71f)
                        c *= end (length - t);
                }

                cover[x - x0] = c;
            }
        }

        static constexpr int profileSteps = 129;

        juce::Point<float> a, along, across;
        float length = 0.0f, half, slopeX = 0.0f, reachX = 0.0f, reach = 0.0f, perStep = 1.0f;
        VuEdgeCover side, end;
        float profile[profileSteps];
    };

    /** Moves the pixel towards `colour` by a part of 0..1 (each channel on its own). */
    inline void vuBlend (juce::PixelRGB& pixel, const juce::PixelRGB& colour, float part) noexcept
    {
        const auto a = (int) (part * 256.0f + 0.5f);

        if (a <= 0)
            return;

        if (a >= 256)
        {
            pixel = colour;
            return;
        }

        auto* d = reinterpret_cast<juce::uint8*> (&pixel);
        const auto* t = reinterpret_cast<const juce::uint8*> (&colour);

        for (int c = 0; c < 3; ++c)
            d[c] = (juce::uint8) ((int) d[c] + ((((int) t[c] - (int) d[c]) * a + 128) >> 8));
    }
}

struct VuMeterEditor::Face::NeedleQuads
{
    NeedleQuads (juce::Point<float> pivotPixel, juce::Point<float> tipPixel, juce::Point<float> shadowPivot,
                 juce::Point<float> shadowTip, float scale) noexcept
        : needle (pivotPixel, tipPixel, 1.3f * scale), shadow (shadowPivot, shadowTip, 2.0f * scale), tip (tipPixel), pixelsPerUnit (scale)
    {
    }

    VuQuad needle, shadow;
    juce::Point<float> tip;
    float pixelsPerUnit;
};

VuMeterEditor::Face::~Face() = default;

void VuMeterEditor::Face::writeLivePixels (juce::Rectangle<int> pixels)
{
    juce::Image::BitmapData out (liveLayer.pixels(), juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData face (faceLayer.getImage(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData shadow (shadowLayer.getImage(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData needle (needleLayer.getImage(), juce::Image::BitmapData::readOnly);

    // The needle and its shadow, which runs from the pivot + (3, 3) to the tip + (3, 4), as
    // they lie in the layers' pixels; the shadow at its colour's opacity.
    const auto p = pivot();
    const auto tip = vuOnDial (p, shownDeg, tipRadius);
    const auto s = liveLayer.pixelsPerUnit();
    const auto tipPixel = liveLayer.toPixels (tip);

    if (needleQuads == nullptr || needleQuads->tip != tipPixel || needleQuads->pixelsPerUnit != s)
    {
        const NeedleQuads quads (liveLayer.toPixels (p), tipPixel, liveLayer.toPixels (p + juce::Point<float> (3.0f, 3.0f)),
                                 liveLayer.toPixels (tip + juce::Point<float> (3.0f, 4.0f)), s);

        if (needleQuads == nullptr)
            needleQuads = std::make_unique<NeedleQuads> (quads);
        else
            *needleQuads = quads;
    }

    const auto& needleQuad = needleQuads->needle;
    const auto& shadowQuad = needleQuads->shadow;
    const auto shadowOpacity = juce::Colour (vuShadowColour).getFloatAlpha();

    // The layers' pixels along the needle are seldom in the caches: they are asked for
    // first, and arrive while the face is copied.
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        for (const auto* layer : { &shadow, &needle })
        {
            const auto span = (layer == &shadow ? shadowQuad : needleQuad).spanAt ((float) y + 0.5f);
            const auto x0 = juce::jlimit (pixels.getX(), pixels.getRight() - 1, (int) span.getStart());
            const auto x1 = juce::jlimit (pixels.getX(), pixels.getRight() - 1, (int) span.getEnd());
            __builtin_prefetch (layer->getPixelPointer (x0, y));
            __builtin_prefetch (layer->getPixelPointer (x1, y));
        }
    }

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        std::memcpy (out.getPixelPointer (pixels.getX(), y), face.getPixelPointer (pixels.getX(), y),
                     (size_t) (pixels.getWidth() * out.pixelStride));

    // Row by row, the shadow first, then the needle over it, each only where it can reach.
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        const auto centreY = (float) y + 0.5f;

        for (const auto* layer : { &shadow, &needle })
        {
            const auto& quad = layer == &shadow ? shadowQuad : needleQuad;
            const auto opacity = layer == &shadow ? shadowOpacity : 1.0f;
            const auto span = quad.spanAt (centreY);
            const auto x0 = juce::jmax (pixels.getX(), (int) std::floor (span.getStart()));
            const auto x1 = juce::jmin (pixels.getRight(), (int) std::ceil (span.getEnd()));

            if (x0 >= x1)
                continue;

            static_assert (sizeof (juce::PixelRGB) == 3);
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x0, y));
            const auto* source = reinterpret_cast<const juce::PixelRGB*> (layer->getPixelPointer (x0, y));
            float covers[64];
            const auto count = juce::jmin (x1 - x0, (int) std::size (covers));
            quad.coverRow (x0, x0 + count, centreY, covers);

            for (int i = 0; i < count; ++i)
                if (covers[i] > 0.0f)
                    vuBlend (pixel[i], source[i], covers[i] * opacity);
        }
    }
}


void VuMeterEditor::Face::drawNeedle (juce::Graphics& g) const
{
    const auto p = pivot();
    const auto tip = vuOnDial (p, shownDeg, tipRadius);
    juce::Path shadow, needle;
    shadow.addLineSegment ({ p.x + 3.0f, p.y + 3.0f, tip.x + 3.0f, tip.y + 4.0f }, 4.0f);
    needle.addLineSegment ({ p, tip }, 2.6f);
    g.setColour (juce::Colour (vuShadowColour));
    g.fillPath (shadow);
    g.setColour (juce::Colour (vuNeedleColour));
    g.fillPath (needle);
}

void VuMeterEditor::Face::paintNeedle (juce::Graphics& g) const
{
    // The face's clip turns the clip into an edge table as high as the clip: only the
    // needle's own box needs it.
    juce::Graphics::ScopedSaveState state (g);

    if (g.reduceClipRegion (needleArea (shownDeg)))
    {
        g.reduceClipRegion (faceClip());
        drawNeedle (g);
    }
}

void VuMeterEditor::Face::paintLive (juce::Graphics& g) const
{
    paintNeedle (g);
    paintGlass (g);
    paintFittings (g);
}

void VuMeterEditor::Face::paintGlass (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto face = juce::Rectangle<float> (8.0f, 8.0f, w - 16.0f, h - 16.0f);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (faceClip());

    g.setColour (juce::Colour (0xff1a1816));
    g.fillPath (hubPath);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x57ffffff), 0.0f, 0.0f, juce::Colour (0x00ffffff), 0.45f * w,
                                             0.5f * h, false));
    g.fillRect (face);

    if (backlight)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x30ffb347), w * 0.5f, h, juce::Colour (0x00ffb347), w * 0.5f,
                                                 0.0f, false));
        g.fillRect (face);
    }
}

void VuMeterEditor::Face::paintFittings (juce::Graphics& g) const
{
    // A needle's repaint never reaches the screws, the lamp or its word: each is drawn only
    // where the repaint reaches it.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (0xff111111));

    for (const auto& c : { juce::Point<float> (22.0f, 22.0f), juce::Point<float> (w - 22.0f, 22.0f),
                           juce::Point<float> (22.0f, h - 22.0f), juce::Point<float> (w - 22.0f, h - 22.0f) })
        if (g.clipRegionIntersects (juce::Rectangle<float> (c.x - 5.0f, c.y - 5.0f, 10.0f, 10.0f).getSmallestIntegerContainer()))
            g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);

    if (g.clipRegionIntersects (juce::Rectangle<float> (w - 58.0f, 22.0f, 28.0f, 28.0f).getSmallestIntegerContainer()))
    {
        g.setColour (juce::Colour (lampOn ? 0xffff4a3a : 0xff5a1f1a));
        g.fillEllipse (w - 51.0f, 29.0f, 14.0f, 14.0f);

        if (lampOn)
        {
            g.setColour (juce::Colour (0x66ff4a3a));
            g.fillEllipse (w - 57.0f, 23.0f, 26.0f, 26.0f);
        }
    }

    if (const juce::Rectangle<int> word ((int) w - 74, 44, 56, 10); g.clipRegionIntersects (word.expanded (2)))
    {
        g.setColour (juce::Colour (0xff7a2a22));
        g.setFont (boldFont (8.0f));
        g.drawText (translate ("PEAK"), word, juce::Justification::centredRight, true);
    }
}

//==============================================================================
int VuMeterEditor::calibrationDb (int index) noexcept
{
    constexpr int levels[] = { -20, -18, -14, -12 };
    return levels[juce::jlimit (0, 3, index)];
}

VuMeterEditor::VuMeterEditor (VuMeterEffect& fx)
    : leftFace (fx, 0), rightFace (fx, 1), peakHoldKnob (*fx.paramDef (vuPeakHoldParam)), effect (fx)
{
    setSize (editorWidth, editorHeight);
    setOpaque (true);
    leftFace.setBounds (10, 10, 420, 250);
    rightFace.setBounds (440, 10, 420, 250);
    addAndMakeVisible (leftFace);
    addAndMakeVisible (rightFace);

    // The modulation accent, looked up by its English name so that every language shows it.
    const auto onColour = juce::Colour (categoryAccentColour ("Env Shaper")).withAlpha ((juce::uint8) 140);

    const char* calibrationTexts[] = { "-20", "-18 dBFS", "-14", "-12" };

    for (int i = 0; i < 4; ++i)
    {
        auto* b = calibrationButtons.add (std::make_unique<juce::TextButton> (calibrationTexts[i]));
        b->setColour (juce::TextButton::buttonOnColourId, onColour);
        b->setBounds (calibrationArea.getX() + 10 + 98 * i, 322, 94, 34);
        b->setTitle (translate ("Calibration 0 VU = {1} dBFS", juce::String (calibrationDb (i))));
        b->setDescription (translate ("The level in dBFS that reads 0 VU. -18 dBFS is +4 dBu on a studio converter."));
        b->onClick = [this, i]
        {
            store (vuCalibrationParam, (float) i);

            if (isScreenReaderActive())
                announce (translate ("0 VU is {1} dBFS", juce::String (calibrationDb (i))));

            syncFromEffect();
        };
        addAndMakeVisible (b);
    }

    for (int i = 0; i < 2; ++i)
    {
        auto* b = modeButtons.add (std::make_unique<juce::TextButton> (i == 0 ? juce::String ("VU") : translate ("PPM")));
        b->setColour (juce::TextButton::buttonOnColourId, onColour);
        b->setBounds (modeArea.getX() + 10 + 94 * i, 322, 90, 34);
        const auto title = translate (i == 0 ? "Mode VU" : "Mode PPM");
        b->setTitle (title);
        b->setDescription (translate (i == 0 ? "The classic VU time: about 300 milliseconds."
                                             : "A fast peak meter: quick attack, slow fall."));
        b->onClick = [this, i, title]
        {
            store (vuModeParam, (float) i);

            if (isScreenReaderActive())
                announce (title);

            syncFromEffect();
        };
        addAndMakeVisible (b);
    }

    backlightButton.setButtonText (translate ("Backlight"));
    backlightButton.setClickingTogglesState (true);
    backlightButton.setColour (juce::TextButton::buttonOnColourId, onColour);
    backlightButton.setBounds (modeArea.getX() + 10, 366, 184, 30);
    backlightButton.setTitle (translate ("Backlight"));
    backlightButton.setDescription (translate ("A warm light behind the faces of the meters."));
    backlightButton.onClick = [this]
    {
        const auto on = backlightButton.getToggleState();
        store (vuBacklightParam, on ? 1.0f : 0.0f);

        if (isScreenReaderActive())
            announce (translate (on ? "Backlight on" : "Backlight off"));

        syncFromEffect();
    };
    addAndMakeVisible (backlightButton);

    peakHoldKnob.setTitle (translate ("Peak Hold"));
    peakHoldKnob.setBounds ((peakHoldArea.getWidth() - 44) / 2 + peakHoldArea.getX(), 312, 44, 44);
    peakHoldKnob.onValueChange = [this]
    {
        const auto v = peakHoldKnob.getValue();
        store (vuPeakHoldParam, (float) v);
        peakHoldLabel.setText (formatParamValue (*effect.paramDef (vuPeakHoldParam), v), juce::dontSendNotification);
    };
    addAndMakeVisible (peakHoldKnob);

    peakHoldLabel.setJustificationType (juce::Justification::centred);
    peakHoldLabel.setFont (semiboldFont (11.0f));
    peakHoldLabel.setBounds (peakHoldArea.getX(), 358, peakHoldArea.getWidth(), 14);
    peakHoldLabel.setInterceptsMouseClicks (false, false);
    peakHoldLabel.setAccessible (false);
    addAndMakeVisible (peakHoldLabel);

    syncFromEffect();

    if (vuSnapRequested())
    {
        for (int i = 0; i < vuSnapTicks; ++i)
        {
            leftFace.tick();
            rightFace.tick();
        }
    }

    startTimer (16);
}

VuMeterEditor::~VuMeterEditor()
{
    stopTimer();
}

void VuMeterEditor::store (int paramIndex, float value)
{
    effect.setParamClamped (paramIndex, value);
}

void VuMeterEditor::timerCallback()
{
    leftFace.tick();
    rightFace.tick();

    if (++tickCounter >= vuTicksPerSync)
    {
        tickCounter = 0;
        syncFromEffect();
    }
}

void VuMeterEditor::syncFromEffect()
{
    const auto cal = juce::jlimit (0, 3, (int) std::lround (effect.param (vuCalibrationParam)));
    const auto lit = effect.param (vuBacklightParam) > 0.5f;
    const auto mode = (int) std::lround (effect.param (vuModeParam));

    leftFace.setLook (lit, cal);
    rightFace.setLook (lit, cal);

    for (int i = 0; i < calibrationButtons.size(); ++i)
        calibrationButtons[i]->setToggleState (i == cal, juce::dontSendNotification);

    for (int i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setToggleState (i == mode, juce::dontSendNotification);

    backlightButton.setToggleState (lit, juce::dontSendNotification);

    const auto hold = (double) effect.param (vuPeakHoldParam);
    peakHoldKnob.setValue (hold, juce::dontSendNotification);
    peakHoldLabel.setText (formatParamValue (*effect.paramDef (vuPeakHoldParam), hold), juce::dontSendNotification);
}

void VuMeterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (vuBackColour));
    drawSectionPanel (g, calibrationArea, translate ("CALIBRATION  (0 VU =)"), false);
    drawSectionPanel (g, modeArea, translate ("MODE"), false);
    drawSectionPanel (g, peakHoldArea, translate ("PEAK HOLD"), false);

    // Under a needle's repaint only the faces' corners show the background.
    const juce::Rectangle<int> left (leftFace.getX(), leftFace.getBottom() + 4, 420, 14);
    const juce::Rectangle<int> right (rightFace.getX(), rightFace.getBottom() + 4, 420, 14);

    if (! g.clipRegionIntersects (left.getUnion (right)))
        return;

    g.setColour (juce::Colour (0xff909098));
    g.setFont (boldFont (10.0f));
    g.drawText (translate ("LEFT"), left, juce::Justification::centred, true);
    g.drawText (translate ("RIGHT"), right, juce::Justification::centred, true);
}

} // namespace ondrel
