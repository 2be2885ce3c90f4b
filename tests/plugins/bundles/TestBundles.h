#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ondrel::test
{

//==============================================================================
/*  Where the tests find the VST3 test plug-ins and the program that scans them. The
    build makes the bundles before any test program that links this; a test copies the
    ones it needs into a temporary folder (usually ~/.vst3 of its temporary home) and
    scans or loads them from there.

      "Test Gain"  stereo effect; mono-only where ONDREL_TEST_GAIN_MONO is "1" when an
                   instance is made (ScopedMonoTestGain). Parameters "gain" (0 to 4, its
                   state), "latency" (0 to 4096 samples, also the real delay), "fault"
                   ("None", "NaN", "Throw" in processBlock) and "editorSize" ("400x300",
                   "600x300", "80x40", "160x300": its own editor's size). Where
                   ONDREL_TEST_GAIN_WHEN_PREPARED is "1" when an instance is made, its
                   sound takes a gain only when it arrives while prepared (a state given
                   before the first prepare leaves it playing the bare input)
      "Test Key"   stereo effect with a stereo side-chain bus; writes the key to its output
      "Test Synth" MIDI sine instrument, stereo output
      "Test Crash" and "Test Hang": modules that end the process or block when loaded
    and, installed only by name:
      "Test Late Crash" stereo pass-through; parameter "blocks" (0 to 100000, its state):
                   a segmentation fault in the process call that makes that many blocks
                   since its prepare (0: never)
      "Test Arp"   MIDI effect without audio buses (each note also an octave higher)
      "Test Spoof" a module that answers the scan worker's request for itself, then stays
                   in its entry point and answers every later request the worker holds
                   in memory as "SPOOFED" by "Spoof", an instrument (TestSpoof.cpp)
      "Test Params" stereo effect without an editor of its own, on the VST3 interfaces:
                   "Level" (the gain, 2 x its value; its state) and "Mode" ("Clean",
                   "Warm", "Hot"), hidden "MIDI CC 0" to "MIDI CC 15" and "Current
                   Program", and the output "Peak" (each block's output peak, "0.50")
      "Test Mono Key" stereo keyed gate and compressor with a one-channel side-chain
                   input; switch "Sidechain" (on) keys it on that input, off on its own
                   mid; per block, a key peak p below 0.0001 gives silence, else the
                   input times 1 / (1 + 3p); its side-chain takes four channels only
                   where ONDREL_TEST_MONO_KEY_QUAD is "1" when an instance is made
      "Test Prepare Hang" stereo pass-through whose prepare does not return while the file
                   that the environment variable ONDREL_TEST_PREPARE_HANG names exists,
                   its state load while ONDREL_TEST_STATE_HANG's does, the making of its
                   (generic) editor while ONDREL_TEST_EDITOR_HANG's does; parameter
                   "mark" (0 to 1000, its state)
      "Test Thread Log" stereo effect that logs each call with its thread's kind into the
                   file ONDREL_TEST_THREAD_LOG names, turns a block of exactly the
                   announced length down by 12 dB and passes others through; its
                   prepare sleeps ONDREL_TEST_THREAD_LOG_PREPARE_MS; parameter "mark"
                   (its state) (TestThreadLog.cpp)
      "Test Envelope" stereo effect whose gain starts at 0 dB at every prepare and reset
                   and falls to -12 dB with a 100 ms time constant (a compressor's
                   envelope); parameter "mark" (its state) and "motion", which it moves
                   itself 20 times a second while prepared, through the host without a
                   gesture, where ONDREL_TEST_ENVELOPE_MOVES is "1" when an instance is
                   made (TestEnvelope.cpp)
    Test Gain, Test Envelope and Test Thread Log each add a line with their name to the
    file ONDREL_TEST_MADE_LOG names for every instance made, and then each one made after
    the first of the same plug-in in the process takes the milliseconds
    ONDREL_TEST_SLOW_MAKE_MS says (TestProcessor.h, noteInstanceMade).
*/

/** The five bundle names of a full install, in the order above. */
juce::StringArray testBundleNames();

/** The bundle folder "<name>.vst3" the build made (any of the eleven); a jassert and an
    empty file for an unknown name. */
juce::File builtTestBundle (const juce::String& name);

/** Copies the named bundles (all five when none are named) into the folder, each as
    "<name>.vst3" with its Contents/x86_64-linux/<name>.so, and returns the copies in
    the order named. */
juce::Array<juce::File> installTestBundles (const juce::File& folder, const juce::StringArray& names = {});

/** ~/.vst3 of the current HOME (the test's temporary home). */
juce::File userVst3Folder();

/** The program ondrel-quen of this build: the scan worker the tests start. */
juce::File builtProgram();

/** The stand-in scan worker that answers as ONDREL_FAKE_SCAN_REPLY says (FakeScanWorker.cpp). */
juce::File fakeScanWorker();

/** An instance of the plug-in in the bundle, made in this process by the framework's
    VST3 hosting (not yet prepared); nullptr when the bundle holds no single plug-in.
    Message thread. */
std::unique_ptr<juce::AudioPluginInstance> loadTestPlugin (const juce::File& bundle, double sampleRate = 48000.0,
                                                           int blockSize = 256);

/** The plug-in's parameter of that name, nullptr when it has none. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

/** Makes "Test Gain" instances mono-only while it exists (the environment variable
    ONDREL_TEST_GAIN_MONO, which a scan worker started meanwhile inherits). */
class ScopedMonoTestGain
{
public:
    ScopedMonoTestGain();
    ~ScopedMonoTestGain();

    JUCE_DECLARE_NON_COPYABLE (ScopedMonoTestGain)
};

} // namespace ondrel::test
