#pragma once

#include "../PadTestFiles.h"

#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::test
{

/** A screen reader that runs while this lives, and every announcement it was given. */
class HeardAnnouncements
{
public:
    HeardAnnouncements()
    {
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool high)
        {
            texts.add (text);
            highFlags.push_back (high);
        });
    }

    ~HeardAnnouncements()
    {
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    juce::StringArray texts;
    std::vector<bool> highFlags;

    JUCE_DECLARE_NON_COPYABLE (HeardAnnouncements)
};

/** A short stereo tone as a 32-bit WAV file in the folder. */
inline juce::File padToneFile (const juce::File& folder, const juce::String& name, int frames = 4800)
{
    const auto tone = sineWave (440.0, 48000.0, frames, 0.5f);
    return writeWav (folder.getChildFile (name), { tone, tone }, 48000.0);
}

/** A mouse press of the given buttons at a point of the component. */
inline juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 5.0f, 5.0f })
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

/** The component painted into an ARGB image of its size. */
inline juce::Image paintedImageOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** Whether two colours differ by at most `tolerance` in each of alpha, red, green and blue. */
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

} // namespace ondrel::test
