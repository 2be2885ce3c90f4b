#pragma once

#include "ui/Announce.h"
#include "ui/PopupAnchor.h"
#include "ui/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>

namespace ondrel::test
{

/** A key press of this key code with these modifier flags. */
inline juce::KeyPress key (int code, int mods = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (mods), 0);
}

/** Makes the process-wide screen-reader state answer `active` for its lifetime. */
class ScopedScreenReader
{
public:
    explicit ScopedScreenReader (bool active);
    ~ScopedScreenReader();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedScreenReader)
};

/** Records every announcement for its lifetime. */
class AnnouncementRecorder
{
public:
    struct Entry
    {
        juce::String text;
        bool high;
    };

    AnnouncementRecorder();
    ~AnnouncementRecorder();

    std::vector<Entry> entries;

private:
    JUCE_DECLARE_NON_COPYABLE (AnnouncementRecorder)
};

/** Puts the (pretend) mouse pointer at a settable screen point for its lifetime. */
class ScopedMouse
{
public:
    explicit ScopedMouse (juce::Point<float> start = {});
    ~ScopedMouse();

    juce::Point<float> position;

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedMouse)
};

/** Replaces the desktop's displays with the given user areas for its lifetime. */
class ScopedDisplays
{
public:
    explicit ScopedDisplays (DisplayAreas areas);
    ~ScopedDisplays();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedDisplays)
};

/** A transparent ARGB image of the given size, for painting tests; at least one pixel each
    way (the framework has no image without pixels), so a component of no size paints too. */
juce::Image blankImage (int width, int height);

/** Whether two colours differ by at most `tolerance` in each channel (alpha included). */
bool near (juce::Colour a, juce::Colour b, int tolerance = 3);

/** A readable form of a colour for failure messages. */
std::string describe (juce::Colour c);

} // namespace ondrel::test
