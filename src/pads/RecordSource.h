#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

/** A signal the recorder or a pad can record: its source code (0 the Master, channel
    type x 100 + index + 1 a channel, 5000 + n bus n), its name and whether it can be chosen. */
struct RecordSource
{
    int code = 0;
    juce::String name;
    bool enabled = true;
};

} // namespace ondrel
