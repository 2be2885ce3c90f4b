#pragma once

#include "platform/OutputProcess.h"

#include <juce_core/juce_core.h>

namespace ondrel::test
{
/** What jack_lsp prints with these arguments, read for at most 10 s: a server that does
    not answer makes the listing empty (and the test fail on it) instead of holding the
    test. The tool is ended if it has not by then. */
inline juce::String jackLspOutput (const juce::StringArray& arguments)
{
    juce::StringArray command ("jack_lsp");
    command.addArray (arguments);

    OutputProcess lsp;
    if (! lsp.start (command))
        return {};

    auto output = lsp.readAll (10000);
    if (! lsp.outputEnded())
    {
        lsp.kill();
        output.clear();
    }

    lsp.waitForExit (5000);
    return output;
}

/** The client names of the ports `jack_lsp` lists in the private JACK server (empty when it
    cannot be started). */
inline juce::StringArray jackClientsOfPorts()
{
    juce::StringArray lines, clients;
    lines.addLines (jackLspOutput ({}));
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
            const auto output = lsp.readAll (5000);
            const bool ended = lsp.waitForExit (5000);

            if (! ended)
                lsp.kill();
            else if (lsp.exitCode() == 0 && ! output.contains ("Ondrel Quen:"))
                return true;
        }

        juce::Thread::sleep (200);
    }
    while (juce::Time::getMillisecondCounter() < until);

    return false;
}
} // namespace ondrel::test
