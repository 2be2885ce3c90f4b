#pragma once

// The program as a child process of a display test (runChildTest reads its output line by
// line as it comes, so the parent can end it from outside at the moment a line tells):
// its home past the first start's questions, and what it leaves to be read.

#include "ChildTests.h"
#include "TempHome.h"

#include "app/LanguageSettings.h"
#include "core/AppFolders.h"
#include "platform/DurableWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace ondrel::test
{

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

    // The child reads them from the disk.
    DurableWriter::shared().waitUntilDone (10000);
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
