#pragma once

// The program as a child process of a display test: the test program started again with
// one test of its own (registered with registerChildTest), its output read line by line
// as it comes, so the parent can end it from outside at the moment a line tells.

#include "ChildTests.h"
#include "TempHome.h"

#include "app/LanguageSettings.h"
#include "core/AppFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace ondrel::test
{

/** How a child ran: all it printed, whether it started and ended, its exit code. */
struct ChildOutput
{
    juce::String output;
    bool started = false, finished = false;
    juce::uint32 exitCode = 0;
};

/** Runs the child test `suite.name` of this program with `variable` set to `home`, and
    DISPLAY set to `display` while it starts when that is given; `onLine` sees each line
    (trimmed) as it comes. Waits 20 s at most for the end once the output has closed. */
inline ChildOutput runChildTest (const char* variable, const juce::File& home, const char* suite, const char* name,
                                 const std::function<void (const juce::String&)>& onLine, const juce::String& display = {})
{
    ChildOutput run;
    const auto* shownDisplay = std::getenv ("DISPLAY");
    const juce::String previousDisplay { juce::CharPointer_UTF8 (shownDisplay != nullptr ? shownDisplay : "") };
    ::setenv (variable, home.getFullPathName().toRawUTF8(), 1);
    if (display.isNotEmpty())
        ::setenv ("DISPLAY", display.toRawUTF8(), 1);

    juce::ChildProcess child;
    run.started = child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                   juce::String ("--gtest_filter=") + suite + "." + name });
    ::unsetenv (variable);
    if (display.isNotEmpty())
        ::setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
    if (! run.started)
        return run;

    // Byte by byte: a read of more waits until that much has come.
    std::string pending;
    for (char byte = 0; child.readProcessOutput (&byte, 1) == 1;)
    {
        pending += byte;
        if (byte != '\n')
            continue;

        const juce::String line (juce::CharPointer_UTF8 (pending.c_str()));
        run.output += line;
        pending.clear();
        if (onLine)
            onLine (line.trim());
    }

    run.finished = child.waitForProcessToFinish (20000);
    run.exitCode = child.getExitCode();
    return run;
}

/** What follows "<prefix>" in the line; empty when the line does not start with it. */
inline juce::String afterPrefix (const juce::String& line, const char* prefix)
{
    return line.startsWith (prefix) ? line.fromFirstOccurrenceOf (prefix, false, false) : juce::String();
}

/** The seconds the framework's reader reads from an audio file; -1 when it reads none. */
inline double readableSeconds (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return -1.0;
    return (double) reader->lengthInSamples / reader->sampleRate;
}

/** A home past the first start's questions: the language chosen, the donation window shown. */
inline void passFirstStartQuestions()
{
    writeLanguageSettings (false);
    programDataFolder().createDirectory();
    programDataFolder().getChildFile ("donation_shown").create();
}

/** A test of the program as a child on the private JACK server, one per row: skipped
    without that server, its home past the first start's questions. */
template <typename Row>
class ProgramChildTest : public TempHomeTest, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        passFirstStartQuestions();
    }
};

} // namespace ondrel::test
