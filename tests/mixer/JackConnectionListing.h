#pragma once

// The program's own JACK ports and their connections as jack_lsp lists them, for the tests
// of connections that must come back.

#include "hardware/AudioDeviceScan.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

namespace ondrel::test
{

/** Every port of the program's own clients ("Ondrel Quen", its Output Routers' clients)
    in `jack_lsp -c` output, with its connections that `counts` accepts (all without it),
    sorted. */
inline std::map<juce::String, juce::StringArray> ownPortsAndConnections (const juce::String& listing,
                                                                        const std::function<bool (const juce::String&)>& counts = {})
{
    std::map<juce::String, juce::StringArray> ports;
    juce::String current;

    for (const auto& line : juce::StringArray::fromLines (listing))
    {
        if (line.trim().isEmpty())
            continue;

        if (! line.startsWithChar (' ') && ! line.startsWithChar ('\t'))
        {
            current = line.trim();

            if (isOwnJackClientName (current.upToLastOccurrenceOf (":", false, false)))
                ports[current];
            else
                current = {};

            continue;
        }

        if (const auto other = line.trim(); current.isNotEmpty() && (! counts || counts (other)))
            ports[current].add (other);
    }

    for (auto& [port, connections] : ports)
        connections.sort (false);

    return ports;
}

inline std::string describe (const std::map<juce::String, juce::StringArray>& ports)
{
    juce::String text;
    for (const auto& [port, connections] : ports)
        text << port << " -> " << connections.joinIntoString (", ") << "\n";
    return text.toStdString();
}

} // namespace ondrel::test
