#pragma once

#include "platform/OutputProcess.h"

#include <juce_core/juce_core.h>

namespace ondrel::test
{
/** The client names of the ports `jack_lsp` lists in the private JACK server (empty when it
    cannot be started). */
inline juce::StringArray jackClientsOfPorts()
{
    OutputProcess lsp;
    if (! lsp.start (juce::StringArray { "jack_lsp" }))
        return {};

    juce::StringArray lines, clients;
    lines.addLines (lsp.readAll());
    for (const auto& line : lines)
        if (line.contains (":"))
            clients.addIfNotAlreadyThere (line.upToLastOccurrenceOf (":", false, false));
    return clients;
}

/** Whether the private JACK server answers jack_lsp within `timeoutMs` with no port of
    the program's client: the client of a process that died goes only once the server
    has noticed, and a client opened before then may be refused. */
inline bool jackServerFreeOfTheProgram (int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    do
    {
        OutputProcess lsp;

        if (lsp.start (juce::StringArray { "jack_lsp" }))
        {
            const auto output = lsp.readAll();

            if (lsp.waitForExit (5000) && lsp.exitCode() == 0 && ! output.contains ("Ondrel Quen:"))
                return true;
        }

        juce::Thread::sleep (200);
    }
    while (juce::Time::getMillisecondCounter() < until);

    return false;
}
} // namespace ondrel::test
