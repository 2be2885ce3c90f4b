/*
 * Rewrites Mac key names, "Shift+Cmd" first so that it does not end as "Shift+Ctrl".
 */
#include "mixer/KeyText.h"

namespace ondrel
{

juce::String toWindowsKeyNames (const juce::String& text)
{
    return text.replace ("Shift+Cmd", "Ctrl+Shift").replace ("Cmd", "Ctrl").replace ("Option", "Alt");
}

} // namespace ondrel
