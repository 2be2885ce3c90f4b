#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

/** Rewrites key names written the Mac way for this platform: "Shift+Cmd" becomes
    "Ctrl+Shift", then "Cmd" becomes "Ctrl" and "Option" becomes "Alt". Pure. */
juce::String toWindowsKeyNames (const juce::String& text);

} // namespace ondrel
