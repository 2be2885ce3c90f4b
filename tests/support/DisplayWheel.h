#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace ondrel::test
{

/** Puts the display's own pointer on `global` (logical screen coordinates) and turns the
    wheel there by `notches` (away from the user when positive), through the display's
    XTest extension: the window under the pointer hears it as it hears the hardware, also
    a window of another program's toolkit inside one of ours (a plug-in's own editor).
    False when the display or its extension cannot be reached. */
inline bool turnWheelOnTheDisplay (juce::Point<int> global, int notches)
{
    struct Display;
    static void* const x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    static void* const xtest = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr || xtest == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (x11, "XCloseDisplay"));
    const auto sync = reinterpret_cast<int (*) (Display*, int)> (dlsym (x11, "XSync"));
    const auto motion = reinterpret_cast<int (*) (Display*, int, int, int, unsigned long)> (dlsym (xtest, "XTestFakeMotionEvent"));
    const auto button = reinterpret_cast<int (*) (Display*, unsigned int, int, unsigned long)> (dlsym (xtest, "XTestFakeButtonEvent"));

    if (openDisplay == nullptr || closeDisplay == nullptr || sync == nullptr || motion == nullptr || button == nullptr)
        return false;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto at = juce::Desktop::getInstance().getDisplays().logicalToPhysical (global);
    motion (display, -1, at.x, at.y, 0);
    sync (display, 0);

    // Buttons 4 and 5 are the wheel's two ways; a notch is a press and a release.
    const unsigned int wheelButton = notches > 0 ? 4u : 5u;

    for (int n = std::abs (notches); --n >= 0;)
    {
        button (display, wheelButton, 1, 0);
        button (display, wheelButton, 0, 0);
    }

    sync (display, 0);
    closeDisplay (display);
    return true;
}

} // namespace ondrel::test
