#pragma once

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The display going away (the X server crashed or was ended before the program, as a
    logout may do): Xlib then calls its I/O error handler, whose default, like the
    framework's, ends the process through exit(1) from inside the message loop, with the
    audio threads still running under the static destructors.

    installDisplayLossHandler puts a handler of its own in place: it calls `onLost` on the
    thread that found the connection broken (the message thread, inside an Xlib call),
    and then ends the process at once with exit code 0, without static destructors.
    `onLost` may touch nothing of the display; an Xlib call that it makes after all
    returns instead of ending the process. Installed over the framework's handler, so only
    after the framework opened the display (the first window). False when the program
    has no X library loaded. Message thread.
*/
bool installDisplayLossHandler (std::function<void()> onLost);

/** The handler that was there before installDisplayLossHandler is back. */
void removeDisplayLossHandler();

} // namespace ondrel
