#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdio>

#if defined(__has_include)
 #if __has_include(<valgrind/callgrind.h>)
  #include <valgrind/callgrind.h>
  #define ONDREL_BENCH_CALLGRIND 1
 #endif
#endif

namespace ondrel::bench
{

//==============================================================================
/** Under callgrind only the measured blocks are counted (the benches toggle collection
    around each one); their number is printed at exit so that a script can divide. */
struct MeasuredBlocks
{
    long long count = 0;

    ~MeasuredBlocks()
    {
       #if ONDREL_BENCH_CALLGRIND
        if (RUNNING_ON_VALGRIND)
            std::fprintf (stderr, "measured blocks: %lld\n", count);
       #endif
    }
};

inline MeasuredBlocks measuredBlocks;

/** Switches callgrind's collection on or off around one measured block. */
inline void toggleBlockCollection() noexcept
{
   #if ONDREL_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
   #endif
}

//==============================================================================
/** A device that only answers what the engine asks at device start. */
class BenchDevice final : public juce::AudioIODevice
{
public:
    BenchDevice (int inputs, int outputs, int frames, double rate)
        : juce::AudioIODevice ("Bench", "Bench"), block (frames), sampleRate (rate)
    {
        activeIns.setRange (0, inputs, true);
        activeOuts.setRange (0, outputs, true);
    }

    juce::StringArray getOutputChannelNames() override { return names (activeOuts); }
    juce::StringArray getInputChannelNames() override { return names (activeIns); }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::StringArray names (const juce::BigInteger& set)
    {
        juce::StringArray s;

        for (int i = 0; i <= set.getHighestBit(); ++i)
            s.add (juce::String (i + 1));

        return s;
    }

    int block;
    double sampleRate;
    juce::BigInteger activeIns, activeOuts;
};

} // namespace ondrel::bench
