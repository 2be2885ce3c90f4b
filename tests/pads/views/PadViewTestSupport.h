#pragma once

#include "../PadTestFiles.h"
#include "MessageLoop.h"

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

/**
    Gives a component of a new window on the test display the keyboard focus for good.
    The display's first focus event for the window gives the focus to the window itself,
    and it is handled only when the display next sends something; so the window is
    repainted until that has happened, and then the component takes the focus. Made
    before the window is shown. Message thread.
*/
class WindowFocusWait final : private juce::FocusChangeListener
{
public:
    explicit WindowFocusWait (juce::Component& w) : window (w) { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~WindowFocusWait() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    /** Waits (at most a second) for the window's own focus event, then focuses the component
        until it kept the focus through 150 ms of window traffic (late focus events of the
        display would otherwise take it back to the window after the test's first click). */
    void giveTo (juce::Component& c)
    {
        c.grabKeyboardFocus();
        runMessageLoopUntil ([this]
        {
            window.repaint();
            return windowTookFocus;
        }, 1000);
        bool kept = false;
        for (int attempt = 0; attempt < 20 && ! kept; ++attempt)
        {
            c.grabKeyboardFocus();
            runMessageLoopUntil ([this]
            {
                window.repaint();
                return false;
            }, 150);
            kept = c.hasKeyboardFocus (false);
        }
        EXPECT_TRUE (kept);
    }

private:
    void globalFocusChanged (juce::Component* focused) override
    {
        if (focused == &window)
            windowTookFocus = true;
    }

    juce::Component& window;
    bool windowTookFocus = false;
};

/** Whether two colours differ by at most `tolerance` in each of alpha, red, green and blue. */
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

} // namespace ondrel::test
