#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::test
{
/** The client names of the ports `jack_lsp` lists in the private JACK server (empty when it
    cannot be started). */
inline juce::StringArray jackClientsOfPorts()
{
    juce::ChildProcess lsp;
    if (! lsp.start (juce::StringArray { "jack_lsp" }))
        return {};

    juce::StringArray lines, clients;
    lines.addLines (lsp.readAllProcessOutput());
    for (const auto& line : lines)
        if (line.contains (":"))
            clients.addIfNotAlreadyThere (line.upToLastOccurrenceOf (":", false, false));
    return clients;
}
} // namespace ondrel::test
