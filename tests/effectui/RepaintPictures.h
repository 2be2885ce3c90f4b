#pragma once

// What a metering editor's ticks leave on the screen against a whole paint: the editor
// scaled as its effect window shows it, the areas its ticks ask for painted as a window's
// repaint paints them, and the programme its effect plays meanwhile.

#include "effects/framework/InsertEffect.h"

#include "PaintProbes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ondrel::test
{

/** How two pictures of one size differ: the largest difference of a channel (alpha
    included, premultiplied as the images hold them), and the pixels that differ by more
    than a tolerance with the box around them. */
struct PictureDifference
{
    int largest = 0;
    int pixelsOver = 0;
    juce::Rectangle<int> box;

    std::string describe() const
    {
        std::ostringstream out;
        out << "largest difference " << largest << ", " << pixelsOver << " pixels beyond the tolerance";

        if (pixelsOver > 0)
            out << " within x " << box.getX() << ".." << box.getRight() - 1 << ", y " << box.getY() << ".." << box.getBottom() - 1;

        return out.str();
    }
};

inline PictureDifference comparePictures (const juce::Image& a, const juce::Image& b, int tolerance)
{
    PictureDifference d;

    if (a.getBounds() != b.getBounds())
    {
        d.largest = 255;
        d.pixelsOver = -1;
        return d;
    }

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) == 0)
            continue;

        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto* p = pa.getPixelPointer (x, y);
            const auto* q = pb.getPixelPointer (x, y);
            int largest = 0;

            for (int c = 0; c < pa.pixelStride; ++c)
                largest = juce::jmax (largest, std::abs ((int) p[c] - (int) q[c]));

            d.largest = juce::jmax (d.largest, largest);

            if (largest > tolerance)
            {
                ++d.pixelsOver;
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                d.box = d.box.isEmpty() ? pixel : d.box.getUnion (pixel);
            }
        }
    }

    return d;
}

//==============================================================================
/**
    An editor as its effect window shows it: scaled (1.28 where a window opens on a large
    display) inside a stand-in of the window that records what the editor and its children
    ask to repaint. paintAsked() paints only that into one picture, each area cleared first
    and everything clipped to them, as a window's repaint does; wholeDifference() paints the
    whole window afresh into another picture and compares the two. The stand-in starts with
    a whole paint, as a window that opens. The editor outlives this.
*/
class RepaintedPicture
{
public:
    RepaintedPicture (juce::Component& editorToShow, float scale)
        : editor (editorToShow)
    {
        editor.setTransform (juce::AffineTransform::scale (scale));
        editor.setTopLeftPosition (0, 0);
        window.addAndMakeVisible (editor);
        window.setBounds (editor.getBoundsInParent().withPosition (0, 0));
        recorder = &RepaintRecorder::attachTo (window);
        asked = juce::Image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        recorder->invalidateAll();
        paintAsked();
    }

    ~RepaintedPicture()
    {
        window.removeChildComponent (&editor);
        editor.setTransform ({});
    }

    /** Paints what was asked for since the last call into the picture, and forgets it;
        answers the pixels asked for. */
    int paintAsked()
    {
        auto areas = recorder->whole ? juce::RectangleList<int> (window.getLocalBounds()) : recorder->areas;
        areas.clipTo (window.getLocalBounds());
        recorder->clear();
        paintInto (asked, areas);

        int pixels = 0;
        for (const auto& r : areas)
            pixels += r.getWidth() * r.getHeight();
        return pixels;
    }

    /** The whole window painted afresh, against the picture the repaints left. */
    PictureDifference wholeDifference (int tolerance = 2)
    {
        auto whole = juce::Image (juce::Image::ARGB, asked.getWidth(), asked.getHeight(), true);
        paintInto (whole, juce::RectangleList<int> (window.getLocalBounds()));
        return comparePictures (asked, whole, tolerance);
    }

    const juce::Image& askedPicture() const noexcept { return asked; }

private:
    /** The window's own fill under an editor that may not reach its last pixels. */
    struct WindowStandIn : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b30)); }
    };

    void paintInto (juce::Image& image, const juce::RectangleList<int>& areas)
    {
        if (areas.isEmpty())
            return;

        for (const auto& area : areas)
            image.clear (area);

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, areas);
        juce::Graphics g (context);
        window.paintEntireComponent (g, false);
    }

    juce::Component& editor;
    WindowStandIn window;
    RepaintRecorder* recorder = nullptr;   // owned by the window
    juce::Image asked;
};

//==============================================================================
/** Pink noise (Paul Kellett's economy filter over white noise), the same for a seed. */
struct PinkNoise
{
    explicit PinkNoise (juce::int64 seed = 11) : random (seed) {}

    float next() noexcept
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return (b0 + b1 + b2 + white * 0.1848f) * 0.05f;
    }

    juce::Random random;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** Plays `samples` frames through `effect` in blocks of 512, as the engine would: pink
    noise times `gain` (about -12 dBFS at 1), the same on both channels, or silence for a
    gain of 0. */
inline void playPinkNoise (InsertEffect& effect, PinkNoise& noise, int samples, float gain)
{
    float left[512], right[512];

    for (int done = 0; done < samples;)
    {
        const int n = juce::jmin (512, samples - done);

        for (int i = 0; i < n; ++i)
            left[i] = right[i] = noise.next() * gain;

        effect.process (left, right, n);
        done += n;
    }
}

/** The gain of the bursts the picture tests play at tick t: loud, soft, silent and
    loud again in turns of `turn` ticks, so that what the editor shows rises and falls
    over its whole range. */
inline float burstGain (int tick, int turn = 40) noexcept
{
    constexpr float gains[] = { 1.0f, 0.25f, 0.0f, 2.0f, 0.06f };
    return gains[(tick / turn) % (int) std::size (gains)];
}

} // namespace ondrel::test
