/*
 * Turns an icon id and a colour into pixels, and an id into a name, a size correction and a place
 * in the picker. The id's kind picks the route: line and filled icons become SVG text built around
 * an embedded table row, while picture icons are cut from the embedded sheet and tinted. Fitted
 * drawing first renders the icon plainly into a small image, measures its ink, then draws it again
 * scaled and shifted. Tables, sheet and results sit in function-local statics that are filled on
 * first use and never emptied. Applying an icon to a strip can also rename the strip.
 */
#include "strip/widgets/ChannelIcons.h"

#include "strip/ChannelStrip.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

// The drawing tables and the picture sheet, embedded from resources/icons at build time.
namespace ondrel::embedded
{
extern const unsigned char channelIconLines_data[];
extern const std::size_t channelIconLines_size;
extern const unsigned char channelIconFills_data[];
extern const std::size_t channelIconFills_size;
extern const unsigned char channelIconPictures_data[];
extern const std::size_t channelIconPictures_size;
extern const unsigned char channelIconSheet_data[];
extern const std::size_t channelIconSheet_size;
} // namespace ondrel::embedded

namespace ondrel
{
namespace
{
using namespace ChannelIcons;

constexpr int cellSize = 96;
constexpr int sheetColumns = 10;
constexpr int numLine = firstPicture - 1;            // 78
constexpr int numPictures = firstFilled - firstPicture; // 69
constexpr int numFilled = numIcons - firstFilled + 1;   // 40

/** The square of the sheet cell that the sheet tool paints each picture into. */
const juce::Rectangle<int> pictureArea (18, 18, 60, 60);

struct Row
{
    juce::String name;
    juce::String body;   ///< SVG body (line and filled rows)
};

/** The "name|rest" rows of an embedded table; comment and blank lines do not count. */
std::vector<Row> tableRows (const unsigned char* data, std::size_t size)
{
    std::vector<Row> rows;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    // Only the first bar splits a row, so further bars stay in the body. A line without a bar
    // still makes a row, with an empty body, and so still takes up an id.
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().isNotEmpty() && ! line.trimStart().startsWithChar ('#'))
            rows.push_back ({ line.upToFirstOccurrenceOf ("|", false, false).trim(),
                              line.fromFirstOccurrenceOf ("|", false, false) });

    return rows;
}

// An icon's id comes from the position of its row and is not written in the tables. Inserting or
// removing a row in the middle therefore shifts the ids of the rows after it.
struct Tables
{
    std::vector<Row> line;      ///< row 0 "None", then ids 1..78
    std::vector<Row> pictures;  ///< ids 79..147 (the body holds the sheet tool's options)
    std::vector<Row> filled;    ///< ids 148..187
};

const Tables& tables()
{
    static const Tables t = []
    {
        Tables made;
        // This row fills index 0 so that line ids index their table directly. The other two tables
        // have no such row and are indexed by the id minus the first id of their kind.
        made.line.push_back ({ "None", {} });
        for (auto& row : tableRows (embedded::channelIconLines_data, embedded::channelIconLines_size))
            made.line.push_back (std::move (row));
        made.pictures = tableRows (embedded::channelIconPictures_data, embedded::channelIconPictures_size);
        made.filled = tableRows (embedded::channelIconFills_data, embedded::channelIconFills_size);
        return made;
    }();
    return t;
}

// Gives null outside the table, which covers a table with fewer rows than its id range. The
// pointers stay valid because the tables are not changed once built.
const Row* rowAt (const std::vector<Row>& rows, int index)
{
    return index >= 0 && index < (int) rows.size() ? &rows[(size_t) index] : nullptr;
}

using ColourKey = std::pair<int, juce::uint32>;

// The attributes sit on the group around the body, so shapes inherit them unless they set their
// own. Text that does not parse as XML gives null.
std::unique_ptr<juce::Drawable> buildSvg (const juce::String& body, const juce::String& groupAttributes)
{
    const auto text = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><g " + groupAttributes + ">"
                      + body + "</g></svg>";

    if (auto xml = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

const juce::Drawable* cachedSvg (bool filled, int id, juce::Colour colour)
{
    // Two maps, because the key holds only the id and colour and not which of the two styles was
    // asked for.
    static std::map<ColourKey, std::unique_ptr<juce::Drawable>> lineCache, filledCache;
    auto& cache = filled ? filledCache : lineCache;
    // The colour is resolved before the key is made, so a fully transparent colour and the default
    // colour share one entry.
    const auto c = effectiveColour (colour);
    const ColourKey key { id, c.getARGB() };

    if (auto found = cache.find (key); found != cache.end())
        return found->second.get();

    const auto& t = tables();
    const auto* row = filled ? rowAt (t.filled, kindOf (id) == Kind::filled ? id - firstFilled : 0)
                             : rowAt (t.line, id >= 1 && id <= numLine ? id : 0);
    const auto colourText = svgColourText (c);
    // Parts of a body that carry their own colour follow the tint only if they spell it "#fff".
    // The match is plain, case-sensitive text, so "#FFF" would be left as it is.
    const auto body = row != nullptr ? row->body.replace ("#fff", colourText) : juce::String();
    const auto attributes = filled ? "fill=\"" + colourText + "\" stroke=\"none\""
                                   : "fill=\"none\" stroke=\"" + colourText
                                         + "\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";

    // A failed build is remembered as an empty entry, so it is not tried again.
    auto& entry = cache[key];
    if (row != nullptr)
        entry = buildSvg (body, attributes);

    // The cache keeps ownership. Map entries do not move when others are added, so the pointer
    // survives later calls.
    return entry.get();
}

const juce::Image& sheet()
{
    // Decoded once. A failed decode leaves an invalid image that is kept as well, so users of the
    // sheet have to test isValid().
    static const juce::Image decoded = juce::ImageFileFormat::loadFrom (embedded::channelIconSheet_data,
                                                                        embedded::channelIconSheet_size);
    return decoded;
}

} // namespace

//==============================================================================
namespace ChannelIcons
{
Kind kindOf (int id) noexcept
{
    if (id >= 1 && id < firstPicture)        return Kind::line;
    if (id >= firstPicture && id < firstFilled) return Kind::picture;
    if (id >= firstFilled && id <= numIcons)  return Kind::filled;
    return Kind::none;
}

PictureCell pictureCell (int id)
{
    if (kindOf (id) != Kind::picture)
        return {};

    // Cells are counted row by row, ten to a row. Id 100 has index 21, so column 1, row 2; the
    // last picture, id 147, has index 68, so column 8, row 6.
    const int index = id - firstPicture;
    return { index % sheetColumns, index / sheetColumns, pictureArea };
}

juce::Colour effectiveColour (juce::Colour colour) noexcept
{
    // Anything below 0x01000000 has alpha 0, whatever its red, green and blue: 0x00ff0000 becomes
    // the default colour, while 0x01ff0000 is kept.
    return colour.getARGB() < 0x01000000u ? juce::Colour (defaultColour) : colour;
}

juce::String svgColourText (juce::Colour colour)
{
    // Masking off the alpha leaves at most six digits, and the padding restores leading zeros:
    // 0xff0000ff gives "ff", then "0000ff", then "#0000FF".
    return "#" + juce::String::toHexString ((int) (colour.getARGB() & 0xffffffu)).paddedLeft ('0', 6).toUpperCase();
}

OpticalFit opticalFitOfImage (const juce::Image& rendering)
{
    const juce::Image::BitmapData pixels (rendering, juce::Image::BitmapData::readOnly);
    // The limits start inverted, so the first ink pixel sets all four, and maxX stays at -1 when
    // there is no ink. The default fit is returned then, which also avoids dividing by a zero
    // size.
    int minX = rendering.getWidth(), maxX = -1, minY = rendering.getHeight(), maxY = -1;

    for (int y = 0; y < rendering.getHeight(); ++y)
        for (int x = 0; x < rendering.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > 40)
            {
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y);
                maxY = juce::jmax (maxY, y);
            }

    if (maxX < 0)
        return {};

    // Sizes and offsets are taken relative to the 96 pixel cell and not to the image passed in, so
    // the rendering has to be 96 x 96 for the fit to hold.
    const auto side = (float) cellSize;
    const float h = (float) (maxY - minY + 1) / side;
    const float w = (float) (maxX - minX + 1) / side;
    // The longer ink side may reach 0.96 of the square, and the square root of the ink box's area
    // 0.74; the tighter limit wins. Ink of 72 x 72 pixels gives 1.28 and 0.987, so the area
    // decides; ink of 84 x 21 gives 1.097 and 1.691, so the length decides.
    float m = 0.96f / juce::jmax (h, w);
    m = juce::jmin (m, 0.74f / std::sqrt (h * w));

    OpticalFit fit;
    // The upper bound keeps tiny ink from being blown up. Ink that fills the whole cell still
    // gives 0.74, so the lower bound acts only on renderings larger than the cell.
    fit.scale = m < 0.7f ? 0.7f : juce::jmin (m, 1.5f);
    // The + 1 turns the last ink pixel into the ink's outer edge. Ink from x = 20 to 59 has its
    // centre at 40, and 40 / 96 - 0.5 is about -0.083: negative means left of, or above, the
    // middle.
    fit.offsetX = (float) (minX + maxX + 1) / 2.0f / side - 0.5f;
    fit.offsetY = (float) (minY + maxY + 1) / 2.0f / side - 0.5f;
    return fit;
}
} // namespace ChannelIcons

//==============================================================================
juce::String iconName (int id)
{
    const auto& t = tables();
    const Row* row = nullptr;

    switch (kindOf (id))
    {
        case Kind::line:    row = rowAt (t.line, id); break;
        case Kind::picture: row = rowAt (t.pictures, id - firstPicture); break;
        case Kind::filled:  row = rowAt (t.filled, id - firstFilled); break;
        case Kind::none:    break;
    }

    return row != nullptr ? row->name : juce::String ("None");
}

const juce::Drawable* strokeIconDrawable (int id, juce::Colour colour)
{
    return cachedSvg (false, id, colour);
}

const juce::Drawable* filledIconDrawable (int id, juce::Colour colour)
{
    return cachedSvg (true, id, colour);
}

// Uses the sheet as a mask: only its alpha is read, and the colour comes wholly from the argument.
juce::Image tintedSheetIcon (int id, juce::Colour colour)
{
    static std::map<ColourKey, juce::Image> cache;

    if (kindOf (id) != Kind::picture)
        return {};

    const auto c = effectiveColour (colour);
    const ColourKey key { id, c.getARGB() };

    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    const auto cell = pictureCell (id);
    // Cleared to transparent on creation, so pixels that the loop skips, or the whole picture when
    // the sheet is invalid, stay empty.
    juce::Image image (juce::Image::ARGB, cell.area.getWidth(), cell.area.getHeight(), true);

    if (const auto& source = sheet(); source.isValid())
    {
        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        // Top left of the picture in sheet pixels. For id 100, in column 1 and row 2, that is 96 +
        // 18 = 114 across and 192 + 18 = 210 down.
        const int left = cellSize * cell.column + cell.area.getX();
        const int top = cellSize * cell.row + cell.area.getY();
        const int colourAlpha = c.getAlpha();

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const int sx = left + x, sy = top + y;
                if (sx >= source.getWidth() || sy >= source.getHeight())
                    continue;

                const int a = in.getPixelColour (sx, sy).getAlpha();
                // Mask and colour alpha multiply: 128 of 255 in the sheet with a colour alpha of
                // 128 gives 64.
                const int alpha = juce::jmin (255, juce::roundToInt ((float) a / 255.0f * (float) colourAlpha));
                // PixelARGB holds premultiplied channels, which must not exceed alpha. Dividing by
                // 256 keeps to that, at the cost of one step at the top: 255 at full alpha becomes
                // 254.
                const auto premultiply = [alpha] (juce::uint8 channel) { return (juce::uint8) ((channel * alpha + 127) / 256); };
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
                pixel->setARGB ((juce::uint8) alpha, premultiply (c.getRed()), premultiply (c.getGreen()),
                                premultiply (c.getBlue()));
            }
    }

    // A juce::Image shares its pixels between copies, so drawing into the returned image would
    // alter the cached one too.
    cache[key] = image;
    return image;
}

void drawChannelIcon (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto kind = kindOf (id);
    if (kind == Kind::none)
        return;

    const float s = juce::jmin (area.getWidth(), area.getHeight());
    if (s <= 0.0f)
        return;

    const auto square = juce::Rectangle<float> (s, s).withCentre (area.getCentre());

    if (kind == Kind::filled)
    {
        // Filled shapes get a margin of 4% on each side, so a 100 pixel square leaves 92 pixels
        // for the drawing.
        if (auto* drawable = filledIconDrawable (id, colour))
            drawable->drawWithin (g, square.reduced (s * 0.04f), juce::RectanglePlacement::centred, 1.0f);
    }
    else if (kind == Kind::line)
    {
        if (auto* drawable = strokeIconDrawable (id, colour))
            drawable->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        const auto image = tintedSheetIcon (id, colour);
        if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
            return;

        const float k = juce::jmin (s / (float) image.getWidth(), s / (float) image.getHeight());
        const float w = (float) image.getWidth() * k, h = (float) image.getHeight() * k;
        // The opacity and resampling quality set below would otherwise leak into whatever the
        // caller draws next. The tint's alpha is already in the pixels, hence full opacity here.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (image, juce::AffineTransform::scale (k).translated (square.getCentreX() - w / 2.0f,
                                                                                   square.getCentreY() - h / 2.0f));
    }
}

ChannelIcons::OpticalFit iconOpticalFit (int id)
{
    // Keyed by id alone: the fit depends on the shape, so one measurement in the default colour
    // serves all tints.
    static std::map<int, OpticalFit> cache;

    if (auto found = cache.find (id); found != cache.end())
        return found->second;

    juce::Image rendering (juce::Image::ARGB, cellSize, cellSize, true);
    {
        // The Graphics object is confined to this block so that drawing has ended before the
        // pixels are read. It must call the plain draw function, since the fitted one would come
        // back here.
        juce::Graphics g (rendering);
        drawChannelIcon (g, id, { 0.0f, 0.0f, (float) cellSize, (float) cellSize }, juce::Colour (defaultColour));
    }

    const auto fit = opticalFitOfImage (rendering);
    cache[id] = fit;
    return fit;
}

void drawChannelIconFitted (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour)
{
    if (kindOf (id) == Kind::none)
        return;

    const auto f = iconOpticalFit (id);
    // Offsets are fractions of the square, so they are scaled by the enlarged side. In a 100 x 100
    // area at the origin, scale 1.2 and offsetX -0.1 give s = 120 and left = 50 + 12 - 60 = 2,
    // which puts the ink centre at 2 + 0.4 * 120 = 50.
    const float s = juce::jmin (area.getWidth(), area.getHeight()) * f.scale;
    const float left = area.getCentreX() - s * f.offsetX - s / 2.0f;
    const float top = area.getCentreY() - s * f.offsetY - s / 2.0f;
    drawChannelIcon (g, id, { left, top, s, s }, colour);
}

//==============================================================================
const std::vector<ChannelIcons::Group>& stripIconCatalogue()
{
    static const std::vector<Group> catalogue = []
    {
        struct Names
        {
            const char* title;
            std::initializer_list<const char*> names;
        };
        // These names must equal the table names exactly, including case. A name without a match
        // is skipped silently, and its icon, if it has one, ends up in "Other".
        const Names groups[] = {
            { "Vocal - solo", { "Female Voc", "Male Voc", "Mic Vocal", "Mic Backing", "Rap Vocal", "Headset Mic" } },
            { "Vocal - group and choir", { "Vocals", "Choir", "Choir 2" } },
            { "Drums", { "Kick", "Snare", "Hi-Hat", "Tom 1", "Floor Tom", "Overhead", "Cymbals", "Cymbals 2", "Drum Bus" } },
            { "Percussion", { "Cajon", "Djembe", "Tambourine", "Percussion", "Conga", "Mute Conga", "Open Conga", "Congas",
                              "Bongo", "Timbales", "Tabla", "Cabasa", "Shaker", "Maracas", "Cowbell", "Triangle", "Guiro",
                              "Claves", "Woodblock", "Hand Clap" } },
            { "Bass", { "Bass Guitar", "Upright Bass", "DI Bass" } },
            { "Guitar", { "Electric Guitar", "Acoustic Guitar", "Rhythm Guitar", "Lead Guitar", "Distorted Guitar",
                          "Pedal Board", "Ukulele", "Banjo", "Banjo 2" } },
            { "Keys", { "Piano", "EP Piano", "Organ", "Clavinet", "Clavinet 2", "Keyboard Bus", "Melodica", "Accordion" } },
            { "Synth", { "Synth", "Synth Lead", "Super Saw", "Square Lead", "Pad", "Synth Pluck", "Sub Bass", "Bell Synth",
                         "FX Riser", "Noise FX", "Step Sequencer", "Synth Bass", "Arpeggiator", "Synth Pad" } },
            { "Strings", { "Violin", "Cello", "String Section", "Strings" } },
            { "Brass", { "Trumpet", "Trumpet 2", "Trombone", "Saxophone", "Brass Section", "Brass Section 2" } },
            { "Woodwind", { "Flute", "Clarinet", "Oboe", "Woodwind" } },
            { "Delay and reverb FX", { "Delay 1/4", "Delay 1/8", "Delay 1/16", "Delay Dotted 1/8", "Ping Pong", "Slapback",
                                       "Echo", "Drum Verb", "Vocal Verb", "Instrument Verb", "Plate Verb", "Hall Verb",
                                       "Room Verb" } },
            { "FX and utility", { "FX Return L", "FX Return R", "Perc Loop", "Sampler", "Sample Pad", "Aux In", "Aux In 2",
                                  "Talkback", "Monitor", "Sub Mix" } },
        };

        std::vector<Group> made;
        std::vector<bool> taken ((size_t) numIcons + 1, false);

        for (const auto& group : groups)
        {
            Group g { group.title, {} };

            // Ids follow the order of the names here. The search starts at the first picture, so a
            // line icon of the same name is not picked up, and several icons sharing a name are
            // all added.
            for (const auto* name : group.names)
                for (int id = firstPicture; id <= numIcons; ++id)
                    if (iconName (id) == name)
                    {
                        g.ids.push_back (id);
                        taken[(size_t) id] = true;
                    }

            made.push_back (std::move (g));
        }

        Group other { "Other", {} };
        for (int id = firstPicture; id <= numIcons; ++id)
            if (! taken[(size_t) id])
                other.ids.push_back (id);
        if (! other.ids.empty())
            made.push_back (std::move (other));

        Group line { "Line icons", {} };
        for (int id = 1; id <= numLine; ++id)
            line.ids.push_back (id);
        made.push_back (std::move (line));
        return made;
    }();
    return catalogue;
}

void applyIcon (ChannelStrip& strip, int id)
{
    const auto defaultName = defaultChannelName (strip);
    const auto& name = strip.channelName;
    // Has to be worked out before strip.icon changes, because it compares with the old icon's
    // name. A strip called "Kick" with the Kick icon becomes "Snare" along with the Snare icon; a
    // name that matches neither is kept.
    const bool follows = name == defaultName || (strip.icon >= 1 && name == iconName (strip.icon));

    strip.icon = id;

    // Removing the icon with id 0 brings the default name back.
    if (follows)
        strip.setChannelName (id >= 1 ? iconName (id) : defaultName);

    strip.repaint (strip.areas.icon);
}

} // namespace ondrel
