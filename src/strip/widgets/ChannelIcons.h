#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/**
    The channel icon set: 187 built-in icons a strip can carry, identified by an id.
    0 is no icon; 1..78 are line drawings, 79..147 pictures cut from the embedded sheet
    "icons_sheet.png", 148..187 filled drawings; any other id draws nothing. Drawings,
    tinted pictures and optical fits are built on first use and cached for the life of
    the process, per (id, colour) and per id.

    Colours are ARGB; a colour whose alpha is 0 stands for the default icon colour.
    Message thread only: the caches are not locked.
*/
namespace ChannelIcons
{
constexpr int numIcons = 187;
constexpr int firstPicture = 79;
constexpr int firstFilled = 148;
constexpr juce::uint32 defaultColour = 0xffcfd3db;

enum class Kind { none, line, picture, filled };

/** The family of an id: line 1..78, picture 79..147, filled 148..187, else none. */
Kind kindOf (int id) noexcept;

/** Where a picture icon lies in the sheet: its cell and the drawing's rectangle inside it. */
struct PictureCell
{
    int column = 0, row = 0;
    juce::Rectangle<int> area;   ///< pixels inside the 96 x 96 cell
};

/** The cell of picture icon `id` (column (id - 79) mod 10, row (id - 79) div 10); an
    empty record for other ids. */
PictureCell pictureCell (int id);

/** The colour an icon is drawn in: `colour`, or the default colour when its alpha is 0. */
juce::Colour effectiveColour (juce::Colour colour) noexcept;

/** "#RRGGBB" of the colour, upper-case hexadecimal, alpha not written. */
juce::String svgColourText (juce::Colour colour);

/** The optical fit of an icon: the size and ink centre that make icons of different
    artwork look alike (scale 0.7..1.5; offsets in units of the square's side). */
struct OpticalFit
{
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

/** The fit rule applied to a rendering: every pixel with alpha above 40 is ink. */
OpticalFit opticalFitOfImage (const juce::Image& rendering);

/** A group of the picker's catalogue. */
struct Group
{
    juce::String title;
    std::vector<int> ids;
};
} // namespace ChannelIcons

/** The name of an icon ("None" for 0 and for ids outside 1..187). */
juce::String iconName (int id);

/** Draws the icon into the largest square centred in `area`. */
void drawChannelIcon (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour);

/** Draws the icon optically normalised: scaled by its fit and moved so that its ink
    centre lands on the centre of `area`. */
void drawChannelIconFitted (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour);

/** The cached optical fit of an icon, from a 96 x 96 rendering in the default colour. */
ChannelIcons::OpticalFit iconOpticalFit (int id);

/** The cached SVG drawing of a line or filled icon in a colour; null when it did not build. */
const juce::Drawable* strokeIconDrawable (int id, juce::Colour colour);
const juce::Drawable* filledIconDrawable (int id, juce::Colour colour);

/** The cached picture of a picture icon in a colour (premultiplied ARGB); transparent
    when the sheet did not decode, invalid for other ids. */
juce::Image tintedSheetIcon (int id, juce::Colour colour);

/** The icon catalogue of the picker: thirteen named groups, "Other" (only when some
    picture or filled icon is in no group) and "Line icons" (1..78). */
const std::vector<ChannelIcons::Group>& stripIconCatalogue();

/** Gives the strip icon `id`; its name follows when it is still the default name or the
    name of the old icon. Repaints the icon box. */
void applyIcon (ChannelStrip& strip, int id);

} // namespace ondrel
