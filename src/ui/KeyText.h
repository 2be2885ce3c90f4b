#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

/** Rewrites key names written the Mac way for this platform: "Shift+Cmd" becomes
    "Ctrl+Shift", then "Cmd" becomes "Ctrl" and "Option" becomes "Alt". Pure. */
juce::String toWindowsKeyNames (const juce::String& text);

/** The short text of a key shown to users: "Ctrl+", "Alt+", "Shift+" (in this order, as
    held), then the key's name ("Left", "Esc", "PgUp", "F5", "/", "M" ...); empty for key
    code 0. Pure. */
juce::String keyPressText (const juce::KeyPress& key);

/** The keys that close one of the program's own windows: Ctrl+W in either case without
    Alt, and Escape without Shift, Ctrl or Alt. Pure. */
bool isCloseWindowKey (const juce::KeyPress& key);

} // namespace ondrel
