#pragma once

// Shared by the tests of the hand-laid editors: text-free painting, image hashes and
// golden images, faked learn hooks, a faked screen reader, an effect window stand-in and
// environment variables set for one test.

#include "effects/framework/InsertEffect.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"
#include "ui/LearnClickers.h"
#include "ui/ServiceHooks.h"

#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/**
    A software renderer that leaves out every glyph and every image: what a component
    paints without its text and its bitmaps (a face plate's texture), the layers whose
    pixels are the same on every machine.
*/
class TextFreeContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextFreeContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int, const juce::AffineTransform&) override { ++glyphsLeftOut; }
    void drawImage (const juce::Image&, const juce::AffineTransform&) override { ++imagesLeftOut; }
    bool drawTextLayout (const juce::AttributedString&, const juce::Rectangle<float>&) override { return true; }

    int glyphsLeftOut = 0;
    int imagesLeftOut = 0;
};

/** `component` and its children painted into a new image of its size, without text and images. */
inline juce::Image paintTextFree (juce::Component& component, int* glyphs = nullptr)
{
    auto image = blankImage (component.getWidth(), component.getHeight());
    TextFreeContext context (image);
    {
        juce::Graphics g (context);
        component.paintEntireComponent (g, false);
    }

    if (glyphs != nullptr)
        *glyphs = context.glyphsLeftOut;

    return image;
}

/** `component` and its children painted into a new image of its size, text and all. */
inline juce::Image paintWhole (juce::Component& component)
{
    auto image = blankImage (component.getWidth(), component.getHeight());
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }
    return image;
}

/** An FNV-1a hash of every pixel (ARGB) of an image and of its size. */
inline std::uint64_t imageHash (const juce::Image& image)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash] (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (v >> (8 * i)) & 0xffu;
            hash *= 1099511628211ull;
        }
    };

    mix ((std::uint32_t) image.getWidth());
    mix ((std::uint32_t) image.getHeight());

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            mix (data.getPixelColour (x, y).getARGB());

    return hash;
}

//==============================================================================
/** A golden image compiled into the test program (tests/effectui/panels/golden/<name>.png). */
struct PanelGolden
{
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

/** The golden images compiled in; defined by the generated table. */
const std::vector<PanelGolden>& panelGoldens();

/**
    Compares `image` with the golden image `name`: every pixel within `tolerance` in each
    channel, except at most `allowedOutliers` (edge pixels that another compiler may
    round differently). With ONDREL_WRITE_PAINT_GOLDEN=<folder> the image is written
    there as <name>.png for review.
*/
inline void expectMatchesGolden (const juce::Image& image, const std::string& name, int tolerance = 6,
                                 int allowedOutliers = 40)
{
    if (const char* folder = std::getenv ("ONDREL_WRITE_PAINT_GOLDEN"); folder != nullptr && *folder != 0)
    {
        const auto file = juce::File (folder).getChildFile (juce::String (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    const PanelGolden* golden = nullptr;

    for (const auto& g : panelGoldens())
        if (name == g.name)
            golden = &g;

    ASSERT_NE (golden, nullptr) << "no golden image " << name
                                << ".png; write it with ONDREL_WRITE_PAINT_GOLDEN=<folder>, review it and add it "
                                   "to tests/effectui/panels/golden";

    const auto expected = juce::ImageFileFormat::loadFrom (golden->data, golden->size);
    ASSERT_TRUE (expected.isValid()) << name;
    ASSERT_EQ (expected.getWidth(), image.getWidth()) << name;
    ASSERT_EQ (expected.getHeight(), image.getHeight()) << name;

    int outliers = 0;
    juce::Point<int> first;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (! near (image.getPixelAt (x, y), expected.getPixelAt (x, y), tolerance))
            {
                if (outliers == 0)
                    first = { x, y };

                ++outliers;
            }
        }
    }

    EXPECT_LE (outliers, allowedOutliers)
        << name << ": " << outliers << " pixels differ from the golden image, the first at (" << first.x << ", "
        << first.y << "): " << describe (image.getPixelAt (first.x, first.y)) << " instead of "
        << describe (expected.getPixelAt (first.x, first.y));
}

//==============================================================================
/** Installs learn hooks for one test: paramLearnHook answers `prefix` + the parameter
    name (or "" when `prefix` is empty) and the learn menu records the paths it is opened for. */
struct ScopedLearnHooks
{
    explicit ScopedLearnHooks (juce::String prefix = "1:0/fx0/")
    {
        paramLearnHook() = [this, prefix] (const void* effect, const juce::String& name)
        {
            effects.push_back (effect);
            return prefix.isEmpty() ? juce::String() : prefix + name;
        };
        FaderMidi::menuAtMouseHook() = [this] (const juce::String& path) { menus.add (path); };
    }

    ~ScopedLearnHooks()
    {
        paramLearnHook() = nullptr;
        FaderMidi::menuAtMouseHook() = nullptr;
    }

    juce::StringArray menus;
    std::vector<const void*> effects;

    JUCE_DECLARE_NON_COPYABLE (ScopedLearnHooks)
};

/** A stand-in for the effect window's frame: the FxOwner around an editor. */
struct FakeFxOwner : juce::Component, FaderMidi::FxOwner
{
    explicit FakeFxOwner (InsertEffect& e) : effect (e) {}
    InsertEffect* ownedEffect() const override { return &effect; }
    InsertEffect& effect;
};

/** A screen reader that runs (or not) for one test, with the announcements it hears. */
struct ScopedScreenReader
{
    explicit ScopedScreenReader (bool running)
    {
        ScreenReaderState::shared().setQuery ([running] { return running; });
        setAnnouncementSink ([this] (const juce::String& text, bool) { spoken.add (text); });
    }

    ~ScopedScreenReader()
    {
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    juce::StringArray spoken;

    JUCE_DECLARE_NON_COPYABLE (ScopedScreenReader)
};

/** Sets (or, for null, removes) an environment variable for one test; restores it after. */
struct ScopedEnvironment
{
    ScopedEnvironment (const char* variable, const char* value) : name (variable)
    {
        if (const char* old = std::getenv (variable))
        {
            hadValue = true;
            previous = old;
        }

        if (value != nullptr)
            ::setenv (variable, value, 1);
        else
            ::unsetenv (variable);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            ::setenv (name.c_str(), previous.c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    std::string name;
    std::string previous;
    bool hadValue = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};

} // namespace ondrel::test
