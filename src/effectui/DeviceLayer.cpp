#include "effectui/DeviceLayer.h"

#include <cmath>

namespace ondrel
{

namespace
{

/** The scale of the paint `g` from component to display pixels. */
float paintScale (const juce::Graphics& g) noexcept
{
    return juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

/** Where `corner` of `component` falls between two display pixels at the paint scale
    `paintScale`: 0 <= x, y < 1. */
juce::Point<float> devicePixelOffset (const juce::Component& component, juce::Point<int> corner, float paintScale)
{
    // The corner's place in the window, through the scales of the components around it, at
    // the paint's scale: what is left of the paint's scale past theirs is the display's.
    float hierarchyScale = 1.0f;

    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        hierarchyScale *= std::sqrt (std::abs (c->getTransform().getDeterminant()));

    const auto* top = component.getTopLevelComponent();
    const auto at = top->getLocalPoint (&component, corner.toFloat()) * (paintScale / hierarchyScale);
    return { at.x - std::floor (at.x), at.y - std::floor (at.y) };
}

} // namespace

bool DeviceLayer::needsDrawing (const juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area)
{
    const auto s = paintScale (g);
    const auto fraction = devicePixelOffset (component, area.getPosition(), s);

    if (valid && s == scale && fraction == offset && area == layerArea)
        return false;

    // Room for the area's pixels wherever in a pixel its corner falls.
    const auto width = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * s) + 1);
    const auto height = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * s) + 1);

    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
        image = juce::Image (format, width, height, true);
    else
        image.clear (image.getBounds());

    scale = s;
    offset = fraction;
    layerArea = area;
    valid = true;
    return true;
}

juce::AffineTransform DeviceLayer::drawingTransform() const noexcept
{
    return juce::AffineTransform::translation ((float) -layerArea.getX(), (float) -layerArea.getY()).scaled (scale).translated (offset);
}

juce::FillType DeviceLayer::asFill() const
{
    return juce::FillType (image, drawingTransform().inverted());
}

bool DeviceLayer::follow (const DeviceLayer& other)
{
    if (! other.valid)
    {
        valid = false;
        return true;
    }

    if (valid && scale == other.scale && offset == other.offset && layerArea == other.layerArea
        && image.getBounds() == other.image.getBounds())
        return false;

    if (! image.isValid() || image.getBounds() != other.image.getBounds())
        image = juce::Image (format, other.image.getWidth(), other.image.getHeight(), true);

    scale = other.scale;
    offset = other.offset;
    layerArea = other.layerArea;
    valid = true;
    return true;
}

juce::Rectangle<int> DeviceLayer::pixelsCovering (juce::Rectangle<int> part) const noexcept
{
    // The image's pixels that cover the part, and one more each way against the float error
    // of the transforms: the clip keeps a copy to its own pixels.
    const auto inside = part.getIntersection (layerArea);

    if (! valid || inside.isEmpty())
        return {};

    const auto covering = ((inside - layerArea.getPosition()).toFloat() * scale + offset).getSmallestIntegerContainer();
    return covering.expanded (1).getIntersection (image.getBounds());
}

void DeviceLayer::drawPixels (juce::Graphics& g, juce::Rectangle<int> area) const
{
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty())
        return;

    // A whole-pixel translation: the framework copies the pixels as they are.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageAt (image.getClippedImage (area), area.getX(), area.getY());
}

void DeviceLayer::draw (juce::Graphics& g, juce::Rectangle<int> part) const
{
    // A copy of whole pixels (low quality rounds the transforms' error away) that the
    // framework clips as a rectangle against the clip's rectangles.
    const auto pixels = pixelsCovering (part);

    if (pixels.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image.getClippedImage (pixels),
                            juce::AffineTransform::translation ((float) pixels.getX() - offset.x, (float) pixels.getY() - offset.y)
                                .scaled (1.0f / scale)
                                .translated ((float) layerArea.getX(), (float) layerArea.getY()));
}

} // namespace ondrel
