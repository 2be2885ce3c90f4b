#include "pads/RetroTakes.h"

#include "TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace ondrel;

/** A recorder at 1 kHz+ whose ring got `frames` frames counting up from 1 (right = -left). */
void feed (RetroRecorder& recorder, int frames)
{
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    std::iota (left.begin(), left.end(), 1.0f);
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i];
    recorder.write (left.data(), right.data(), frames);
}

TEST (RetroTakes, ASnapshotHoldsTheNewestSecondsInOrderAcrossTheRingsEnd)
{
    RetroRecorder recorder;
    recorder.rate = 1001.0;   // a ring of 304 305 frames
    recorder.setEnabled (true);
    recorder.rebuild();
    EXPECT_EQ (recorder.snapshot (10.0)->buffer.getNumSamples(), 0);

    feed (recorder, 500);
    auto take = recorder.snapshot (0.2);   // 200 frames: 301..500
    ASSERT_EQ (take->buffer.getNumSamples(), 200);
    EXPECT_EQ (take->sampleRate, 1001.0);
    EXPECT_FLOAT_EQ (take->buffer.getSample (0, 0), 301.0f);
    EXPECT_FLOAT_EQ (take->buffer.getSample (1, 199), -500.0f);
    EXPECT_EQ (recorder.snapshot (300.0)->buffer.getNumSamples(), 500);

    // Past the end of the ring the newest frames still come out in order.
    const auto length = recorder.ring.load()->length;
    feed (recorder, length);
    take = recorder.snapshot (1.0);
    ASSERT_EQ (take->buffer.getNumSamples(), 1001);
    for (int i = 1; i < take->buffer.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (take->buffer.getSample (0, i) - take->buffer.getSample (0, i - 1), 1.0f) << i;
    EXPECT_FLOAT_EQ (take->buffer.getSample (0, 1000), (float) length);

    recorder.setEnabled (false);
    EXPECT_EQ (recorder.snapshot (1.0)->buffer.getNumSamples(), 0);
}

class RetroTakeFileTest : public test::TempHomeTest
{
protected:
    static RetroRecorder::Take tone()
    {
        RetroRecorder::Take take;
        take.sampleRate = 44100.0;
        take.buffer.setSize (2, 4410);
        for (int i = 0; i < 4410; ++i)
        {
            take.buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));
            take.buffer.setSample (1, i, -0.25f);
        }
        return take;
    }
};

TEST_F (RetroTakeFileTest, WritesStereo24BitWavOrAiffByTheName)
{
    for (const auto* name : { "take.wav", "take.aif", "take.AIFF", "take.flac" })
    {
        const auto file = tempHome.home().getChildFile ("out").getChildFile (name);
        ASSERT_EQ (writeTakeFile (tone(), file), "") << name;
        // Read by content, whatever the name says.
        const bool aiff = juce::String (name).endsWithIgnoreCase (".aif") || juce::String (name).endsWithIgnoreCase (".aiff");
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aif;
        juce::AudioFormat& format = aiff ? static_cast<juce::AudioFormat&> (aif) : wav;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 4410);
        juce::AudioBuffer<float> back (2, 4410);
        reader->read (&back, 0, 4410, 0, true, true);
        EXPECT_NEAR (back.getSample (1, 100), -0.25f, 1.0e-5f);
        EXPECT_NEAR (back.getSample (0, 20), 0.5f * std::sin (2.0f), 1.0e-5f);
    }
}

TEST_F (RetroTakeFileTest, RefusesEmptyTakesAndNeverReplacesAFile)
{
    const auto file = tempHome.home().getChildFile ("take.wav");
    EXPECT_NE (writeTakeFile ({}, file), "");
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (file.replaceWithText ("keep me"));
    EXPECT_NE (writeTakeFile (tone(), file), "");
    EXPECT_EQ (file.loadFileAsString(), "keep me");

    EXPECT_TRUE (recordingDiskLowText (10LL << 30).contains ("20 GB"));
    EXPECT_TRUE (recordingDiskLowText (10LL << 30).contains (juce::File::descriptionOfSizeInBytes (10LL << 30)));
}

} // namespace
