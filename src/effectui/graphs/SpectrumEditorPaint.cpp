#include "effectui/graphs/SpectrumEditor.h"

#include "core/Translation.h"
#include "effects/space/SpectrumEffect.h"
#include "effectui/graphs/MeterGradient.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ondrel
{

namespace
{
    constexpr juce::uint32 spectrumBackColour = 0xff3f3f44, spectrumFieldColour = 0xff0d0d10, spectrumFrameColour = 0xff151517;

    /** A frequency of the grid, and its label (null for a line without one). */
    struct SpectrumGridLine
    {
        int hertz;
        const char* label;
    };

    constexpr SpectrumGridLine spectrumGridLines[] = {
        { 20, "20" },     { 30, nullptr },   { 40, nullptr },   { 50, "50" },       { 60, nullptr },   { 70, nullptr },
        { 80, nullptr },  { 90, nullptr },   { 100, "100" },    { 200, "200" },     { 300, nullptr },  { 400, nullptr },
        { 500, "500" },   { 600, nullptr },  { 700, nullptr },  { 800, nullptr },   { 900, nullptr },  { 1000, "1k" },
        { 2000, "2k" },   { 3000, nullptr }, { 4000, nullptr }, { 5000, "5k" },     { 6000, nullptr }, { 7000, nullptr },
        { 8000, nullptr }, { 9000, nullptr }, { 10000, "10k" }, { 20000, "20k" },
    };
}

//==============================================================================
float SpectrumEditor::xForFrequency (double hertz) const noexcept
{
    return (float) graphArea.getX() + (float) (std::log (hertz / 20.0) / std::log (1000.0)) * (float) graphArea.getWidth();
}

float SpectrumEditor::yForLevel (float db) const noexcept
{
    return yForLevelAt (db, rangeDb());
}

float SpectrumEditor::yForLevelAt (float db, float range) const noexcept
{
    const float y = (float) graphArea.getY() - db / range * (float) graphArea.getHeight();
    return std::clamp (y, (float) graphArea.getY(), (float) graphArea.getBottom());
}

std::vector<int> SpectrumEditor::gridLevels() const
{
    const float r = rangeDb();
    const int step = r == 120.0f ? 20 : 10;
    std::vector<int> levels;

    for (int u = 0; (float) u >= -r + 0.1f; u -= step)
        levels.push_back (u);

    return levels;
}

int SpectrumEditor::nearestBand (double hertz) noexcept
{
    int best = 0;
    double bestDistance = std::abs (std::log (hertz / bandCentres[0]));

    for (int i = 1; i < numBands; ++i)
    {
        const double d = std::abs (std::log (hertz / bandCentres[i]));

        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }

    return best;
}

juce::String SpectrumEditor::readoutText() const
{
    const double f = 20.0 * std::pow (1000.0, (double) (hoverX - graphArea.getX()) / graphArea.getWidth());
    float level = -200.0f;

    if (bandsMode)
        level = bands[nearestBand (f)];
    else if (! curve.empty())
        level = curve[(size_t) std::clamp (hoverX - graphArea.getX(), 0, (int) curve.size() - 1)];

    return readoutTextFor (f, level);
}

juce::String SpectrumEditor::readoutTextFor (double hertz, float levelDb)
{
    const auto frequency = hertz >= 1000.0 ? translate ("{1} kHz", juce::String (hertz / 1000.0, 2)) : juce::String (hertz, 1) + " Hz";
    const auto levelText = levelDb <= -150.0f ? juce::String ("-inf") : juce::String (levelDb, 1);
    return frequency + "   " + noteNameOfFrequency (hertz) + "   " + levelText + " dB";
}

juce::Rectangle<int> SpectrumEditor::readoutBox() const
{
    const int x = std::clamp (hoverX + 10, graphArea.getX() + 2, graphArea.getRight() - 232);
    return { x, graphArea.getY() + 6, 230, 18 };
}

//==============================================================================
void SpectrumEditor::paint (juce::Graphics& g)
{
    // A tick's repaint stays inside the field: the background and the labels around it are
    // left alone then (the clip's bounds are rounded out to whole units, and the field's
    // layer holds the display pixels across its edges).
    if (! graphArea.expanded (1).contains (g.getClipBounds()) || bandsMode)
    {
        g.fillAll (juce::Colour (spectrumBackColour));
        g.setFont (juce::Font (9.0f));
        paintGridLabels (g);
    }

    if (bandsMode)
        paintBands (g);
    else
        paintSmoothField (g);

    if (hoverX >= 0)
        paintReadout (g);
}

void SpectrumEditor::paintGridLines (juce::Graphics& g) const
{
    const float r = rangeDb();
    const auto area = graphArea.toFloat();

    for (const int u : gridLevels())
    {
        const float y = area.getY() + (float) std::abs (u) / r * area.getHeight();
        g.setColour (juce::Colours::white.withAlpha (u == 0 ? 0.18f : 0.07f));
        g.fillRect (area.getX(), std::floor (y), area.getWidth(), 1.0f);
    }

    for (const auto& line : spectrumGridLines)
    {
        g.setColour (juce::Colours::white.withAlpha (line.label != nullptr ? 0.1f : 0.04f));
        g.fillRect ((float) (int) xForFrequency (line.hertz), area.getY(), 1.0f, area.getHeight());
    }
}

void SpectrumEditor::paintGridLabels (juce::Graphics& g) const
{
    const float r = rangeDb();
    g.setColour (juce::Colour (0xff909098));

    for (const int u : gridLevels())
    {
        const float y = (float) graphArea.getY() + (float) std::abs (u) / r * (float) graphArea.getHeight();

        if (const juce::Rectangle<int> box (graphArea.getX() - 38, (int) y - 6, 33, 12); g.clipRegionIntersects (box))
            g.drawText (juce::String (u), box, juce::Justification::centredRight, false);
    }

    if (! g.clipRegionIntersects ({ graphArea.getX() - 16, graphArea.getBottom() + 2, graphArea.getWidth() + 32, 12 }))
        return;

    for (const auto& line : spectrumGridLines)
        if (line.label != nullptr)
            g.drawText (line.label, (int) xForFrequency (line.hertz) - 16, graphArea.getBottom() + 2, 32, 12,
                        juce::Justification::centred, false);
}

void SpectrumEditor::paintBands (juce::Graphics& g) const
{
    g.setColour (juce::Colour (spectrumFieldColour));
    g.fillRect (graphArea);
    paintGridLines (g);

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (graphArea);

        const auto top = (float) graphArea.getY(), bottom = (float) graphArea.getBottom();
        const bool holding = holdOn();
        const double edge = std::pow (2.0, 1.0 / 6.0);

        for (int i = 0; i < numBands; ++i)
        {
            const float left = xForFrequency (bandCentres[i] / edge) + 1.0f;
            const float right = xForFrequency (bandCentres[i] * edge) - 1.0f;
            const float width = std::max (right - left, 1.0f);
            const float y = yForLevel (bands[i]);
            g.setGradientFill (makeMeterGradient (top, bottom, 0.95f));
            g.fillRect (left, y, width, bottom - y);

            if (holding)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
                g.fillRect (left, yForLevel (bandHold[i]), width, 1.5f);
            }
        }
    }

    g.setColour (juce::Colour (spectrumFrameColour));
    g.drawRect (juce::Rectangle<float> ((float) graphArea.getX() + 0.5f, (float) graphArea.getY() + 0.5f,
                                        (float) graphArea.getWidth() - 1.0f, (float) graphArea.getHeight() - 1.0f), 1.0f);
}

//==============================================================================
void SpectrumEditor::paintSmoothField (juce::Graphics& g)
{
    // The fill, the grid and the editor's background at the field's edges, drawn once at
    // the display's resolution (again for another range).
    if (const auto range = rangeDb(); range != fieldLayerRange)
    {
        fieldLayer.invalidate();
        fieldLayerRange = range;
    }

    const auto drawn = fieldLayer.update (g, *this, graphArea, [this] (juce::Graphics& lg)
    {
        lg.fillAll (juce::Colour (spectrumBackColour));
        lg.setColour (juce::Colour (spectrumFieldColour));
        lg.fillRect (graphArea);
        paintGridLines (lg);
    });

    const auto moved = traceLayer.follow (fieldLayer);

    if (filledLayer.follow (fieldLayer) || moved || drawn)
        prepareTracePixels();

    if (! traceLayer.isValid())
        return;

    // The traces' heights in the image's pixels, from the levels as they are now.
    const auto top = traceLayer.toPixels (graphArea.getPosition().toFloat()).y;
    const auto s = traceLayer.pixelsPerUnit();
    const auto y0 = (float) graphArea.getY();
    const bool holding = holdOn() && hold.size() == curve.size();
    const auto range = rangeDb();
    curvePixelY.resize (curve.size());
    holdPixelY.resize (holding ? hold.size() : 0);

    for (size_t j = 0; j < curve.size(); ++j)
        curvePixelY[j] = top + (yForLevelAt (curve[j], range) - y0) * s;

    for (size_t j = 0; j < holdPixelY.size(); ++j)
        holdPixelY[j] = top + (yForLevelAt (hold[j], range) - y0) * s;

    const auto left = traceLayer.toPixels (graphArea.getPosition().toFloat()).x;
    const auto segmentsOf = [left, s] (const std::vector<float>& ys, std::vector<TraceSegment>& segments)
    {
        segments.resize (ys.size() > 1 ? ys.size() - 1 : 0);

        for (size_t j = 0; j < segments.size(); ++j)
        {
            const auto dy = ys[j + 1] - ys[j];
            const auto length2 = s * s + dy * dy;
            segments[j] = { left + (float) j * s, ys[j], dy, dy / s, 1.0f / length2, 1.0f / std::sqrt (length2) };
        }
    };

    segmentsOf (curvePixelY, curveSegments);
    segmentsOf (holdPixelY, holdSegments);
    updateHoldCovers (moved || drawn);

    // Strip by strip of columns: each copy then meets only the few rectangles of the clip
    // that cross its strip.
    for (int first = 0; first < graphArea.getWidth(); first += stripColumns)
    {
        const auto strip = juce::Rectangle<int> (graphArea.getX() + first, graphArea.getY(),
                                                 juce::jmin (stripColumns, graphArea.getWidth() - first), graphArea.getHeight());

        if (! g.clipRegionIntersects (strip))
            continue;

        juce::Graphics::ScopedSaveState state (g);

        if (! g.reduceClipRegion (strip))
            continue;

        traceLayer.inPixels (g, [this] (juce::Graphics& pg, juce::Rectangle<int> pixels)
        {
            writeTracePixels (pixels);
            traceLayer.drawPixels (pg, pixels);
        });
    }
}

void SpectrumEditor::prepareTracePixels()
{
    // The gradients of the fill (alpha 0.45, premultiplied) and of the line (1.0) at the
    // middle of each of the image's rows.
    const auto& image = traceLayer.getImage();
    const auto s = traceLayer.pixelsPerUnit();
    const auto top = traceLayer.toPixels (graphArea.getPosition().toFloat()).y;
    const auto fill = makeMeterGradient ((float) graphArea.getY(), (float) graphArea.getBottom(), 0.45f);
    const auto line = makeMeterGradient ((float) graphArea.getY(), (float) graphArea.getBottom(), 1.0f);
    fillColours.resize ((size_t) image.getHeight());
    lineShades.resize ((size_t) (3 * image.getHeight()));

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto at = juce::jlimit (0.0, 1.0, (double) (((float) y + 0.5f - top) / s) / (double) graphArea.getHeight());
        fillColours[(size_t) y] = fill.getColourAtPosition (at).getPixelARGB();

        // The line's colours are opaque: kept as the image's pixels hold them.
        juce::PixelRGB shade;
        shade.set (line.getColourAtPosition (at).getPixelARGB());
        std::memcpy (lineShades.data() + 3 * y, &shade, 3);
    }

    // The field as it looks under the fill everywhere: a pixel the fill covers in part is
    // then the field moved that part of the way towards it.
    if (! filledLayer.isValid())
        return;

    const juce::Image::BitmapData field (fieldLayer.getImage(), juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData filled (filledLayer.pixels(), juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < filled.height; ++y)
    {
        std::memcpy (filled.getLinePointer (y), field.getLinePointer (y), (size_t) (filled.width * filled.pixelStride));
        auto* pixel = reinterpret_cast<juce::PixelRGB*> (filled.getLinePointer (y));

        for (int x = 0; x < filled.width; ++x)
            pixel[x].blend (fillColours[(size_t) y]);
    }
}

namespace
{
    /** A piece of a trace between two x (image pixels) where its height runs straight. */
    struct TracePiece
    {
        TracePiece() = default;

        TracePiece (float left, float right, float yLeft, float yRight) noexcept
            : a (left), b (right), lo (juce::jmin (yLeft, yRight)), hi (juce::jmax (yLeft, yRight)),
              middle (0.5f * (yLeft + yRight)), perTwoSpans (hi > lo ? 0.5f / (hi - lo) : 0.0f)
        {
        }

        /** The integral over the piece of max (0, t - y): the part of its width x height that
            lies above the row t and below the trace, when the fill lies below the trace. */
        float areaBelow (float t) const noexcept
        {
            if (t <= lo)
                return 0.0f;

            if (t >= hi)
                return (b - a) * (t - middle);

            return (b - a) * (t - lo) * (t - lo) * perTwoSpans;
        }

        float a, b, lo, hi, middle, perTwoSpans;   // left as they are until set: a column holds room for many
    };

    /** The overlap of the spans a0..a1 and b0..b1. */
    inline float spanOverlap (float a0, float a1, float b0, float b1) noexcept
    {
        return juce::jmax (0.0f, juce::jmin (a1, b1) - juce::jmax (a0, b0));
    }

    /** Moves the pixel towards `target` by a part of 0..1 (each channel on its own). */
    inline void lerpPixel (juce::uint8* pixel, const juce::uint8* target, float part) noexcept
    {
        const auto a = (int) (part * 256.0f + 0.5f);

        if (a <= 0)
            return;

        if (a >= 256)
        {
            std::memcpy (pixel, target, 3);
            return;
        }

        for (int c = 0; c < 3; ++c)
            pixel[c] = (juce::uint8) ((int) pixel[c] + ((((int) target[c] - (int) pixel[c]) * a + 128) >> 8));
    }

    /** Blends `colour` over the pixel by a cover of 0..1, as the framework's fills do. */
    inline void blendCover (juce::PixelRGB& pixel, juce::PixelARGB colour, float cover) noexcept
    {
        const auto level = (int) (cover * 255.0f + 0.5f);

        if (level >= 255)
            pixel.blend (colour);
        else if (level > 0)
            pixel.blend (colour, (juce::uint32) level);
    }
}

/**
    The cover of a line of half width `half` along the segments over the pixels of the
    column whose centre is cx: full within `half` of the polyline, falling off over a pixel
    (round joins). Writes the rows it reaches within `rows` into `cover` and answers them;
    only segments that reach the column count, and each only over the rows it reaches.
*/
juce::Range<int> SpectrumEditor::lineCoverOfColumn (float cx, const TraceSegment* segments, int numSegments, float x0,
                                                    float step, float half, juce::Range<int> rows, float* cover) noexcept
{
    const auto reach = half + 0.5f;
    const auto first = juce::jlimit (0, numSegments - 1, (int) std::floor ((cx - reach - x0) / step));
    const auto last = juce::jlimit (0, numSegments - 1, (int) std::floor ((cx + reach - x0) / step));

    // Each segment's rows: its heights over the x within reach of the centre, and reach.
    constexpr int most = 16;
    juce::Range<int> spans[most];
    int top = rows.getEnd(), bottom = rows.getStart();

    for (int j = first; j <= last && j - first < most; ++j)
    {
        const auto& g = segments[j];
        const auto from = juce::jmax (g.ax, cx - reach), to = juce::jmin (g.ax + step, cx + reach);
        auto& span = spans[j - first];
        span = {};

        if (from > to)
            continue;

        const auto y1 = g.ay + g.slope * (from - g.ax), y2 = g.ay + g.slope * (to - g.ax);
        span = { juce::jmax (rows.getStart(), (int) std::floor (juce::jmin (y1, y2) - reach - 0.5f)),
                 juce::jmin (rows.getEnd(), (int) std::ceil (juce::jmax (y1, y2) + reach + 0.5f)) };

        if (! span.isEmpty())
        {
            top = juce::jmin (top, span.getStart());
            bottom = juce::jmax (bottom, span.getEnd());
        }
    }

    if (top >= bottom)
        return {};

    std::fill (cover + top, cover + bottom, 0.0f);
    const auto full = half + 0.5f;

    for (int j = first; j <= last && j - first < most; ++j)
    {
        const auto& span = spans[j - first];

        if (span.isEmpty())
            continue;

        // Along the rows the projection of the pixel's centre onto the segment moves evenly:
        // where it falls inside the segment the distance is the one from the segment's line,
        // which also moves evenly; past its ends, from the end.
        const auto& g = segments[j];
        const auto middle = (float) span.getStart() + 0.5f;
        auto t = ((cx - g.ax) * step + (middle - g.ay) * g.dy) * g.inverseLength2;
        auto across = ((cx - g.ax) * g.dy - (middle - g.ay) * step) * g.inverseLength;
        const auto tStep = g.dy * g.inverseLength2, acrossStep = -step * g.inverseLength;

        for (int r = span.getStart(); r < span.getEnd(); ++r, t += tStep, across += acrossStep)
        {
            float d;

            if (t >= 0.0f && t <= 1.0f)
            {
                d = std::abs (across);
            }
            else
            {
                const auto ex = (t < 0.0f ? g.ax : g.ax + step) - cx;
                const auto ey = (t < 0.0f ? g.ay : g.ay + g.dy) - ((float) r + 0.5f);
                d = std::sqrt (ex * ex + ey * ey);
            }

            if (const auto c = full - d; c > cover[r])
                cover[r] = juce::jmin (c, 1.0f);
        }
    }

    return { top, bottom };
}

void SpectrumEditor::updateHoldCovers (bool everything)
{
    const auto& image = traceLayer.getImage();
    const auto width = image.getWidth(), height = image.getHeight();

    if (holdPixelY.empty() || holdSegments.empty())
    {
        holdCoverY.clear();
        return;
    }

    // The display columns that a moved point of the hold reaches (its two segments, their
    // line and a pixel), or all of them.
    const auto s = traceLayer.pixelsPerUnit();
    const auto left = traceLayer.toPixels (graphArea.getPosition().toFloat()).x;
    everything = everything || holdCoverY.size() != holdPixelY.size() || holdCoverRows.size() != (size_t) width;
    holdCoverPixels.resize ((size_t) (width * height));
    holdCoverRows.resize ((size_t) width);
    holdCovers.resize ((size_t) height);

    const auto redo = [&] (int fromColumn, int toColumn)
    {
        for (int x = juce::jmax (0, fromColumn); x < juce::jmin (width, toColumn); ++x)
        {
            auto* column = holdCoverPixels.data() + (size_t) x * (size_t) height;
            const auto previous = holdCoverRows[(size_t) x];
            std::fill (column + previous.getStart(), column + previous.getEnd(), (juce::uint8) 0);
            const auto rows = lineCoverOfColumn ((float) x + 0.5f, holdSegments.data(), (int) holdSegments.size(), left, s,
                                                 0.5f * s, { 0, height }, holdCovers.data());

            for (int y = rows.getStart(); y < rows.getEnd(); ++y)
                column[y] = (juce::uint8) juce::roundToInt (holdCovers[(size_t) y] * 255.0f);

            holdCoverRows[(size_t) x] = rows;
        }
    };

    if (everything)
    {
        std::fill (holdCoverRows.begin(), holdCoverRows.end(), juce::Range<int> (0, height));
        redo (0, width);
    }
    else
    {
        for (size_t j = 0; j < holdPixelY.size(); ++j)
        {
            if (holdPixelY[j] == holdCoverY[j])
                continue;

            // Columns j - 1 .. j + 1 bound the segments that moved; the line reaches beyond.
            auto last = j;

            while (last + 1 < holdPixelY.size() && holdPixelY[last + 1] != holdCoverY[last + 1])
                ++last;

            redo ((int) std::floor (left + ((float) j - 1.0f) * s - 0.5f * s - 1.0f),
                  (int) std::ceil (left + ((float) last + 1.0f) * s + 0.5f * s + 1.0f) + 1);
            j = last;
        }
    }

    holdCoverY = holdPixelY;
}

void SpectrumEditor::writeTracePixels (juce::Rectangle<int> pixels)
{
    if (pixels.isEmpty() || curveSegments.empty())
        return;

    juce::Image::BitmapData out (traceLayer.pixels(), juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData field (fieldLayer.getImage(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData filled (filledLayer.getImage(), juce::Image::BitmapData::readOnly);
    static_assert (sizeof (juce::PixelRGB) == 3);

    // The filled field is read down the columns: its rows are asked for first, and arrive
    // while the field's pixels are copied (what lies above the traces stays as it is).
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); x += 16)
            __builtin_prefetch (filled.getPixelPointer (x, y));

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        std::memcpy (out.getPixelPointer (pixels.getX(), y), field.getPixelPointer (pixels.getX(), y),
                     (size_t) (pixels.getWidth() * out.pixelStride));

    // The field in the image's pixels, its frame 1 unit wide inside it, and the traces.
    const auto s = traceLayer.pixelsPerUnit();
    const auto corner = traceLayer.toPixels (graphArea.getPosition().toFloat());
    const auto fx0 = corner.x, fy0 = corner.y;
    const auto fx1 = fx0 + (float) graphArea.getWidth() * s, fy1 = fy0 + (float) graphArea.getHeight() * s;
    const auto numSegments = (int) curveSegments.size();
    const auto* segments = curveSegments.data();
    const auto* holds = holdSegments.size() == curveSegments.size() && holdCoverRows.size() == (size_t) out.width
                            ? holdCoverPixels.data() : nullptr;
    const auto frame = juce::Colour (spectrumFrameColour).getPixelARGB();
    const juce::uint8 white[] = { 255, 255, 255 };   // the hold's line at 0x73 of it
    const auto rows = juce::Range<int> (pixels.getY(), pixels.getBottom());
    lineCovers.resize ((size_t) out.height);
    holdCovers.resize ((size_t) out.height);
    const auto segmentOf = [fx0, s, numSegments] (float x) { return juce::jlimit (0, numSegments - 1, (int) std::floor ((x - fx0) / s)); };
    const auto fieldTop = (int) std::floor (fy0), fieldBottom = (int) std::ceil (fy1);
    const auto lastWholeRow = (int) std::floor (fy1);
    const auto lineStride = out.lineStride;

    for (int x = pixels.getX(); x < pixels.getRight(); ++x)
    {
        const auto xa = juce::jmax ((float) x, fx0), xb = juce::jmin ((float) x + 1.0f, fx1);

        if (xa >= xb)
            continue;

        // The trace's pieces across this column, where it runs straight, and the rows it spans.
        TracePiece pieces[32];
        int numPieces = 0;
        auto fillTop = fy1, fillBottom = fy0;

        for (int j = segmentOf (xa); j <= segmentOf (xb) && numPieces < 32; ++j)
        {
            const auto& g = segments[j];
            const auto a = juce::jmax (xa, g.ax), b = juce::jmin (xb, g.ax + s);

            if (b <= a)
                continue;

            const auto& piece = pieces[numPieces++] = TracePiece (a, b, g.ay + g.slope * (a - g.ax), g.ay + g.slope * (b - g.ax));
            fillTop = juce::jmin (fillTop, piece.lo);
            fillBottom = juce::jmax (fillBottom, piece.hi);
        }

        // The lines' cover of this column's rows.
        const auto centre = (float) x + 0.5f;
        const auto line = lineCoverOfColumn (centre, segments, numSegments, fx0, s, 0.7f * s, rows, lineCovers.data());
        const auto heldLine = holds != nullptr ? holdCoverRows[(size_t) x].getIntersectionWith (rows) : juce::Range<int>();
        const auto* heldCovers = holds != nullptr ? holds + (size_t) x * (size_t) out.height : nullptr;

        // Rows above the traces keep the field's pixels; below them the fill covers the
        // whole column (as far as the field reaches into it).
        const auto width = xb - xa;
        const auto end = juce::jmin (pixels.getBottom(), fieldBottom);
        const bool whole = width >= 1.0f;

        // The fill: in part where the trace crosses the row, whole below it.
        {
            const auto from = juce::jmax (pixels.getY(), fieldTop, (int) std::floor (fillTop));
            const auto partEnd = juce::jmin (end, (int) std::ceil (fillBottom));
            auto* row = out.getPixelPointer (x, from);
            const auto* under = filled.getPixelPointer (x, from);
            int y = from;

            // The area below each piece down to the top of the current row.
            float areaAbove[32];

            for (int k = 0; k < numPieces; ++k)
                areaAbove[k] = pieces[k].areaBelow (juce::jmax ((float) y, fy0));

            for (; y < partEnd; ++y, row += lineStride, under += lineStride)
            {
                const auto r1 = juce::jmin ((float) y + 1.0f, fy1);
                float fill = 0.0f;

                for (int k = 0; k < numPieces; ++k)
                {
                    const auto below = pieces[k].areaBelow (r1);
                    fill += below - areaAbove[k];
                    areaAbove[k] = below;
                }

                lerpPixel (row, under, fill);
            }

            // Whole pixels but for the field's last row and its side columns.
            if (whole)
                for (const auto wholeRows = juce::jmin (end, lastWholeRow); y < wholeRows; ++y, row += lineStride, under += lineStride)
                    std::memcpy (row, under, 3);

            for (; y < end; ++y, row += lineStride)
                blendCover (*reinterpret_cast<juce::PixelRGB*> (row), fillColours[(size_t) y],
                            width * spanOverlap ((float) y, (float) y + 1.0f, fy0, fy1));
        }

        // The line over it.
        for (int y = juce::jmax (line.getStart(), fieldTop); y < juce::jmin (line.getEnd(), fieldBottom); ++y)
            if (const auto c = lineCovers[(size_t) y]; c > 0.0f)
                lerpPixel (out.getPixelPointer (x, y), lineShades.data() + 3 * y, c * width * spanOverlap ((float) y, (float) y + 1.0f, fy0, fy1));

        // The hold's line over all of it.
        for (int h = heldLine.getStart(); h < heldLine.getEnd(); ++h)
            if (heldCovers[h] != 0)
                lerpPixel (out.getPixelPointer (x, h), white,
                           width * spanOverlap ((float) h, (float) h + 1.0f, fy0, fy1) * (float) heldCovers[h] * (0x73 / (255.0f * 255.0f)));
    }

    // The frame over all of it: the field's cover of a pixel less the cover of the field
    // inside the frame, in the field's outermost pixels.
    const auto ring = [&] (int x, int y)
    {
        const auto outer = spanOverlap ((float) x, (float) x + 1.0f, fx0, fx1) * spanOverlap ((float) y, (float) y + 1.0f, fy0, fy1);
        const auto inner = spanOverlap ((float) x, (float) x + 1.0f, fx0 + s, fx1 - s) * spanOverlap ((float) y, (float) y + 1.0f, fy0 + s, fy1 - s);

        if (outer > inner)
            blendCover (*reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x, y)), frame, outer - inner);
    };

    // Pixels wholly inside the frame are left alone.
    const auto innerColumns = juce::Range<int> ((int) std::ceil (fx0 + s), (int) std::floor (fx1 - s));
    const auto innerRows = juce::Range<int> ((int) std::ceil (fy0 + s), (int) std::floor (fy1 - s));

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            if (innerRows.contains (y) && innerColumns.contains (x))
                x = juce::jmax (x, innerColumns.getEnd() - 1);
            else
                ring (x, y);
        }
    }
}

void SpectrumEditor::paintReadout (juce::Graphics& g) const
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.fillRect ((float) hoverX, (float) graphArea.getY(), 1.0f, (float) graphArea.getHeight());

    const auto box = readoutBox();
    g.setColour (juce::Colour ((juce::uint8) 0x2a, (juce::uint8) 0x2a, (juce::uint8) 0x2e, (juce::uint8) 0xeb));
    g.fillRect (box);
    g.setColour (juce::Colours::white);
    g.setFont (semiboldFont (11.0f));
    g.drawText (readoutText(), box, juce::Justification::centred, false);
}

} // namespace ondrel
