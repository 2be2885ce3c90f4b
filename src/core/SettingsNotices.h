#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/*  What the user is told about settings files that cannot be read or written. Core
    has no windows: the application installs the function that shows a report. Each
    report is also written to the log. Message thread.
*/

/** Reports a problem once per run for each key (a file and what went wrong with it).
    Goes to the installed handler; while none is installed, reports wait for one. */
void reportSettingsProblem (const juce::String& key, const juce::String& message);

/** Installs the function that shows reports and hands it the waiting ones; nullptr
    makes reports wait again. */
void setSettingsProblemHandler (std::function<void (const juce::String& message)> handler);

} // namespace ondrel
