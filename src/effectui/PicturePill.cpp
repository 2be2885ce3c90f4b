/*
 * Draws a button as a rounded box with a small picture above its text. paintButton works from back
 * to front: box, picture, caption, press shade, focus ring, so each later layer lies over the
 * earlier ones. The two static area functions derive the layout from the pill's size alone, and
 * pillPicture builds paths in the unit coordinates that paintButton scales into the picture area.
 */
#include "effectui/PicturePill.h"

#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{
namespace EffectUi
{

namespace
{
constexpr juce::uint32 pillFill = 0xff33333a;
constexpr juce::uint32 pillFillOver = 0xff424248;
constexpr juce::uint32 pillOutline = 0xff151517;
constexpr juce::uint32 captionText = 0xffd8d8dc;
constexpr juce::uint32 focusRing = 0xffa5c3eb;
constexpr float cornerRadius = 6.0f;
} // namespace

PicturePill::PicturePill (const juce::String& caption)
    : juce::Button (caption)
{
}

PicturePill::~PicturePill() = default;

juce::Rectangle<float> PicturePill::pictureArea (juce::Point<int> size) noexcept
{
    // The extra 1 px matches the outline, which spans size - 1. A pill of 80 x 60 gives 63 x 36;
    // one too small gives 0, never a negative size.
    const auto w = (float) juce::jmax (size.x - 1 - 16, 0);
    const auto h = (float) juce::jmax (juce::jmax (size.y - 1 - 10, 0) - 13, 0);
    return { 8.5f, 5.5f, w, h };
}

juce::Rectangle<int> PicturePill::captionArea (juce::Point<int> size) noexcept
{
    // h - 15.5 always ends in .5: rint rounds it to the even neighbour.
    const auto y0 = (int) std::rint ((double) size.y - 15.5);
    // A height of 60 gives 44.5 and so 44; 61 gives 45.5 and so 46.
    return { 0, y0, juce::jmax (size.x - 1, 0), 15 };
}

void PicturePill::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto w = getWidth(), h = getHeight();
    // The half-pixel inset lets the 1 px outline cover whole pixels instead of blurring over two.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));
    const auto selected = getToggleState();

    if (selected)
    {
        g.setColour (juce::Colour (pillFill).interpolatedWith (accent, 0.3f));
        g.fillRoundedRectangle (r, cornerRadius);
        g.setColour (accent);
        g.drawRoundedRectangle (r, cornerRadius, 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (over ? pillFillOver : pillFill));
        g.fillRoundedRectangle (r, cornerRadius);
        g.setColour (juce::Colour (pillOutline));
        g.drawRoundedRectangle (r, cornerRadius, 1.0f);
    }

    if (! picture.isEmpty())
    {
        const auto area = pictureArea ({ w, h });
        // Works on a copy: transforming the member would scale it again at every repaint.
        auto shape = picture;
        shape.applyTransform (juce::AffineTransform::scale (area.getWidth(), area.getHeight())
                                  .translated (area.getX(), area.getY()));
        g.setColour (accent.withAlpha (selected ? 0.45f : 0.25f));
        g.fillPath (shape);
        g.setColour (accent.withAlpha (selected ? 1.0f : 0.6f));
        g.strokePath (shape, juce::PathStrokeType (1.2f));
    }

    g.setColour (selected ? juce::Colours::white : juce::Colour (captionText));
    g.setFont (semiboldFont (10.0f));
    g.drawText (getButtonText(), captionArea ({ w, h }), juce::Justification::centred, true);

    if (down)
    {
        // The cast picks the 0..255 overload of withAlpha: 0x26 is 38, about 15 % black.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (r, cornerRadius);
    }

    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (focusRing));
        g.drawRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (w - 1 - 2, 0), (float) juce::jmax (h - 1 - 2, 0),
                                cornerRadius, 1.5f);
    }
}

} // namespace EffectUi

juce::Path pillPicture (int k)
{
    juce::Path path;
    path.startNewSubPath (0.0f, 1.0f);

    for (int j = 0; j <= 24; ++j)
    {
        const auto t = (double) j / 24.0;
        // At j = 12, t is 0.5: k = 1 gives c = 0.354 and the point (0.46, 0.646), k = 2 gives c =
        // 0.3625 and (0.46, 0.6375).
        const auto c = k <= 0 ? 0.85 : (k == 1 ? std::pow (1.0 - t, 1.5) : 0.85 * t * t + 0.15);
        path.lineTo ((float) (0.92 * t), (float) (1.0 - c));
    }

    path.lineTo (0.92f, 1.0f);
    path.closeSubPath();
    return path;
}

} // namespace ondrel
