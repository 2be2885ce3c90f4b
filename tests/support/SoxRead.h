#pragma once

#include "platform/OutputProcess.h"

#include <juce_core/juce_core.h>

namespace ondrel::test
{
/** The length in seconds that sox reads from the audio file's header (`soxi -D`); -1 when
    sox is not installed or cannot read the file. Tests check files against it where it is
    there: another program's reader than the framework's. */
inline double soxSeconds (const juce::File& file)
{
    OutputProcess soxi;
    if (! soxi.start (juce::StringArray { "soxi", "-D", file.getFullPathName() }, OutputProcess::Streams::outputOnly))
        return -1.0;

    const auto output = soxi.readAll().trim();
    if (! soxi.waitForExit (10000) || soxi.exitCode() != 0 || output.isEmpty())
        return -1.0;

    return output.getDoubleValue();
}

/** Whether soxSeconds can ask sox at all. */
inline bool soxIsInstalled()
{
    OutputProcess soxi;
    return soxi.start (juce::StringArray { "soxi", "--version" }) && soxi.waitForExit (10000)
        && soxi.exitCode() == 0;
}
} // namespace ondrel::test
