// A bare virtual display (no window manager) lacks the window-manager atoms, and
// JUCE 7 looks several of them up with "only if exists" and then uses atom 0, which
// the X server rejects with BadAtom (ending the process) as soon as a window is put
// on the desktop. Creating the atoms before JUCE opens its display avoids that; the
// connection stays open for the whole run, because a bare server forgets its atoms
// when its last client disconnects.
#include <dlfcn.h>

#include <cstdlib>

namespace
{
using OpenDisplay = void* (*) (const char*);
using InternAtom = unsigned long (*) (void*, const char*, int);

struct BareDisplayAtoms
{
    BareDisplayAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr || *std::getenv ("DISPLAY") == 0)
            return;

        auto* lib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (lib == nullptr)
            return;

        auto open = reinterpret_cast<OpenDisplay> (dlsym (lib, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom> (dlsym (lib, "XInternAtom"));

        if (open != nullptr && intern != nullptr)
        {
            if (auto* display = open (nullptr))
            {
                for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                    "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
                                    "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_NORMAL",
                                    "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                    "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_STATE_SKIP_TASKBAR",
                                    "_NET_WM_STATE_ABOVE", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
                    intern (display, name, 0);
            }
        }
    }
};

const BareDisplayAtoms bareDisplayAtoms;
} // namespace
