#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    A layer of a component's picture that seldom changes (a dial, a glass, panels and
    captions), drawn once into an image at the display's resolution and copied back pixel
    for pixel. Under the scale an effect window gives its editor, every drawing operation
    goes through the framework's antialiased clip; a layer drawn as the component falls on
    the display's pixels costs a copy of the pixels a repaint reaches.

    The image covers an area of the component. It is laid on the display's pixels where the
    area's corner falls, through the component's place in its window and the scales of the
    components around it, and drawn again when the paint's scale or that fraction of a
    pixel changed, or after invalidate(). An ARGB layer is transparent where it draws
    nothing and blends over what lies under it; an RGB layer must cover its area, and its
    copy replaces the pixels (the cheapest copy there is). Message thread.
*/
class DeviceLayer
{
public:
    explicit DeviceLayer (juce::Image::PixelFormat pixelFormat = juce::Image::ARGB) : format (pixelFormat) {}

    /** Makes the image valid for the paint `g` of `component` over `area` (component
        coordinates): when it has none, or the scale, the fraction of a pixel or the area
        changed, clears it and calls `paintLayer` with a context that draws into it in the
        component's coordinates. Answers whether it drew. Allocates only for another size. */
    template <typename PaintLayer>
    bool update (const juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area, PaintLayer&& paintLayer)
    {
        if (! needsDrawing (g, component, area))
            return false;

        juce::Graphics lg (image);
        lg.addTransform (drawingTransform());
        paintLayer (lg);
        return true;
    }

    /** Copies the layer over the display pixels that cover `part` (component coordinates)
        in the paint `g` that update() was called for, within the clip: one image copy
        without resampling. The copy is cheapest where the clip holds all of those pixels. */
    void draw (juce::Graphics& g, juce::Rectangle<int> part) const;

    /** The layer as a fill for the paint that update() was called for: a shape filled with
        it shows the layer's pixels as they lie on the display (set the low resampling
        quality). */
    juce::FillType asFill() const;

    /** The next update() draws the layer again. */
    void invalidate() noexcept { valid = false; }

    bool isValid() const noexcept { return valid; }
    const juce::Image& getImage() const noexcept { return image; }

    //==============================================================================
    /** For a layer whose pixels the caller writes itself: gives it the size and the place
        on the display of `other` (valid after other's update()), and answers whether that
        changed, when every pixel must be written again. Allocates only for another size. */
    bool follow (const DeviceLayer& other);

    /** The image to write into, for a layer that follows another. */
    juce::Image& pixels() noexcept { return image; }

    /** Where a point of the component lies in the image's pixels, and how many of them one
        unit of the component spans, for the paint that update() or follow() was called for. */
    juce::Point<float> toPixels (juce::Point<float> p) const noexcept { return p.transformedBy (drawingTransform()); }
    float pixelsPerUnit() const noexcept { return scale; }

    /** Calls paintPixels (g, bounds) with `g` drawing in the image's pixels, which lie on
        the display's whole pixels, and `bounds` the clip's bounds in them, within the image:
        for a layer that follows another, whose pixels the caller writes where the clip
        reaches and then copies (drawPixels). Nothing happens without pixels. */
    template <typename PaintPixels>
    void inPixels (juce::Graphics& g, PaintPixels&& paintPixels) const
    {
        if (! valid)
            return;

        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (drawingTransform().inverted());

        if (const auto bounds = g.getClipBounds().getIntersection (image.getBounds()); ! bounds.isEmpty())
            paintPixels (g, bounds);
    }

    /** Copies the image's pixels `area` in the paint that inPixels() gave. */
    void drawPixels (juce::Graphics& g, juce::Rectangle<int> area) const;

private:
    /** The image's pixels that draw() copies for `part` (component coordinates). */
    juce::Rectangle<int> pixelsCovering (juce::Rectangle<int> part) const noexcept;

    bool needsDrawing (const juce::Graphics& g, const juce::Component& component, juce::Rectangle<int> area);
    juce::AffineTransform drawingTransform() const noexcept;

    const juce::Image::PixelFormat format;
    juce::Image image;
    juce::Rectangle<int> layerArea;
    float scale = 0.0f;
    juce::Point<float> offset;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceLayer)
};

} // namespace ondrel
