#include "platform/DisplayLoss.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include <dlfcn.h>

namespace ondrel
{

namespace
{
    // Xlib's own types, as far as the handlers need them: the display stays opaque. The
    // library is the one the framework loaded; nothing here loads it.
    using XDisplay = void;
    using IoErrorHandler = int (*) (XDisplay*);
    using IoErrorExitHandler = void (*) (XDisplay*, void*);
    using SetIoErrorHandler = IoErrorHandler (*) (IoErrorHandler);
    using SetIoErrorExitHandler = void (*) (XDisplay*, IoErrorExitHandler, void*);

    std::function<void()> lostAction;
    IoErrorHandler previousHandler = nullptr;
    SetIoErrorHandler setHandler = nullptr;
    SetIoErrorExitHandler setExitHandler = nullptr;
    std::atomic<bool> ending { false };

    /** After the handler of a second I/O error returns, Xlib calls this instead of exit. */
    void returnFromXlib (XDisplay*, void*) {}

    int displayLost (XDisplay* display)
    {
        // Only the first error ends the program; a later one, from an Xlib call that
        // lostAction makes after all, returns to it.
        if (ending.exchange (true))
        {
            if (setExitHandler != nullptr)
                setExitHandler (display, returnFromXlib, nullptr);
            return 0;
        }

        if (setExitHandler != nullptr)
            setExitHandler (display, returnFromXlib, nullptr);

        if (lostAction)
            lostAction();

        std::_Exit (0);
    }

    void* loadedXlib()
    {
        for (const auto* name : { "libX11.so.6", "libX11.so" })
            if (auto* library = ::dlopen (name, RTLD_LAZY | RTLD_NOLOAD))
                return library;
        return nullptr;
    }
}

bool installDisplayLossHandler (std::function<void()> onLost)
{
    auto* library = loadedXlib();
    if (library == nullptr)
        return false;

    setHandler = reinterpret_cast<SetIoErrorHandler> (::dlsym (library, "XSetIOErrorHandler"));
    setExitHandler = reinterpret_cast<SetIoErrorExitHandler> (::dlsym (library, "XSetIOErrorExitHandler"));
    if (setHandler == nullptr)
        return false;

    lostAction = std::move (onLost);
    const auto previous = setHandler (displayLost);
    if (previous != displayLost)
        previousHandler = previous;
    return true;
}

void removeDisplayLossHandler()
{
    if (setHandler != nullptr)
        setHandler (previousHandler);
    previousHandler = nullptr;
    lostAction = nullptr;
}

} // namespace ondrel
