#pragma once

#include "pads/SamplePads.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ondrel::test
{

/** The folder of the committed test files (the MP3 fixture). */
inline juce::File padTestData()
{
    return juce::File (ONDREL_PADS_TEST_DATA);
}

/** frames of a sine of `hz` at `rate`, peak `amplitude`. */
inline std::vector<float> sineWave (double hz, double rate, int frames, float amplitude)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return v;
}

/** Writes the channels (equal lengths) as an audio file of the format; true when written. */
inline bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<float>>& channels,
                            double rate, int bits = 24, int quality = 0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
}

/** A 32-bit float WAV of the channels (every value read back exactly). */
inline juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate = 44100.0)
{
    juce::WavAudioFormat wav;
    EXPECT_TRUE (writeAudioFile (wav, file, channels, rate, 32)) << file.getFullPathName();
    return file;
}

/** A mono WAV holding one constant value. */
inline juce::File writeConstantWav (const juce::File& file, float value, int frames, double rate = 48000.0)
{
    return writeWav (file, { std::vector<float> ((size_t) frames, value) }, rate);
}

/** Renders `blocks` blocks of n frames and returns the left and right channels joined. */
struct Rendered
{
    std::vector<float> left, right;
};

inline Rendered renderPads (SamplePads& pads, int blocks, int n, double deviceRate)
{
    Rendered out;
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int b = 0; b < blocks; ++b)
    {
        pads.render (l.data(), r.data(), n, deviceRate);
        out.left.insert (out.left.end(), l.begin(), l.end());
        out.right.insert (out.right.end(), r.begin(), r.end());
    }
    return out;
}

/** Upward zero crossings per second over [from, to) of the signal at the rate. */
inline double crossingFrequency (const std::vector<float>& v, int from, int to, double rate)
{
    int first = -1, last = -1, count = 0;
    for (int i = from + 1; i < to; ++i)
        if (v[(size_t) i - 1] < 0.0f && v[(size_t) i] >= 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

} // namespace ondrel::test
