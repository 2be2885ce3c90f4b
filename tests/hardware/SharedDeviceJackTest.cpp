/*
 * Plays known sine tones into a running JACK server and measures what arrives at the ports of a
 * probe client. A test attaches one or more taps to a probe by its client name while writer
 * threads fill the taps' rings at the pace of real time, then runs the message loop until the
 * probe's levels match. The fixture points the global device hooks at the JACK type before a test
 * and resets them afterwards, so the tests depend on its set-up. Client names, listing and a probe
 * that disappears are checked on the same server.
 */
#include "hardware/AudioDeviceScan.h"
#include "hardware/SharedDevice.h"
#include "hardware/SinkTap.h"

#include "JackProbe.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    /** Writes a -12 dBFS sine into a ring at 48 kHz of the wall clock, in 48-frame chunks,
        on a thread of its own (the ring's one writer), as a router would. */
    class ToneWriter
    {
    public:
        // step is the phase advance per frame in radians: 1000 Hz gives about 0.131, a cycle of 48
        // frames, and 1500 Hz a cycle of 32.
        ToneWriter (TapRing& ringIn, double hz) : ring (ringIn), step (2.0 * juce::MathConstants<double>::pi * hz / 48000.0)
        {
            // Started in the body, once ring, step and stop are initialised, because run() reads
            // all three from the new thread.
            thread = std::thread ([this] { run(); });
        }

        ~ToneWriter()
        {
            // The join ends the last use of the ring, so the tap that owns it must outlive the
            // writer. Destroying a thread that is still joinable would end the program.
            stop.store (true);
            thread.join();
        }

    private:
        void run()
        {
            const float amplitude = juce::Decibels::decibelsToGain (-12.0f);
            const auto start = std::chrono::steady_clock::now();
            std::int64_t written = 0;
            float chunk[2 * 48];

            while (! stop.load())
            {
                // Counted from the start instead of adding up sleeps, so late wake-ups do not
                // accumulate. After 10.5 ms, 504 frames are due and the loop below stops at 480,
                // because a further chunk would reach 528.
                const auto due = (std::int64_t) (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() * 48000.0);

                // Catches up with several chunks after a long sleep, and never writes ahead of the
                // clock.
                while (written + 48 <= due)
                {
                    // The phase comes from the absolute frame number, so the sine runs on without
                    // a jump from one chunk to the next.
                    for (int i = 0; i < 48; ++i)
                        chunk[2 * i] = chunk[2 * i + 1] = amplitude * (float) std::sin (step * (double) (written + i));
                    ring.write (chunk, 48, 2);
                    written += 48;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        TapRing& ring;
        const double step;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    /** The shared devices open on the private server's JACK type. */
    class SharedDeviceOnJack : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The skip returns from here before the hooks are set. TearDown still runs and merely
            // resets what is already empty.
            if (! hasTestJackServer())
                GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

            CableOut::deviceTypeMaker() = [] { return CableOut::makeSharedOutputDeviceType ("JACK"); };
            CableOut::deviceAttacher() = CableOut::sharedDeviceAttacher();
        }

        void TearDown() override
        {
            CableOut::deviceTypeMaker() = nullptr;
            CableOut::deviceAttacher() = nullptr;
            // The hooks and the registry are global, so a name left here would still be there for
            // the next test.
            CableOut::sharedDeviceRegistry().clear();
        }

        /** Runs the message loop until both probe ports carry this level (peak or RMS). */
        static bool levelsReach (const JackProbe& probe, bool rms, float db, float tolerance, int timeoutMs)
        {
            return runMessageLoopUntil ([&]
            {
                // Both ports must be within the tolerance at the same poll; one port that is off
                // sends the loop round again until the timeout.
                for (int p = 0; p < JackProbe::numPorts; ++p)
                    if (std::abs ((rms ? probe.rmsDb (p) : probe.peakDb (p)) - db) > tolerance)
                        return false;
                return true;
            }, timeoutMs);
        }

        // Streamed into a failing expectation, it is evaluated after the wait has given up, so it
        // shows the levels at that moment.
        static juce::String levels (const JackProbe& probe)
        {
            return "peaks " + juce::String (probe.peakDb (0), 2) + " / " + juce::String (probe.peakDb (1), 2) + " dB, rms "
                   + juce::String (probe.rmsDb (0), 2) + " / " + juce::String (probe.rmsDb (1), 2) + " dB";
        }
    };
}

//==============================================================================
TEST_F (SharedDeviceOnJack, TheProbeIsListedAsAnOutputDeviceAndNoClientOfTheProgramIs)
{
    JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error().toStdString();

    // The program's main device (JUCE's client) and one shared device (a second client).
    auto type = CableOut::makeAudioDeviceType ("JACK");
    ASSERT_NE (type, nullptr);
    type->scanForDevices();
    std::unique_ptr<juce::AudioIODevice> main (type->createDevice ("system", "system"));
    ASSERT_NE (main, nullptr);
    // The two 3s are channel masks with bits 0 and 1 set, the first two inputs and outputs. An
    // empty string from open() means success.
    ASSERT_TRUE (main->open (3, 3, 48000.0, 512).isEmpty());

    // No writer feeds this tap, since the test looks at client names and not at sound.
    SinkTap tap;
    initSinkTap (tap);
    ASSERT_TRUE (attachSinkToDevice (tap, "ondrel-probe"));

    // The shared device's client is named after its destination, never numbered.
    const auto clients = probe.clientsWithPorts();
    int ownClients = 0;
    for (const auto& name : clients)
        ownClients += name.startsWith (ownJackClientName) ? 1 : 0;
    // Both clients have to be on the server at this point, or the check below that none of them is
    // listed would prove nothing.
    ASSERT_GE (ownClients, 2) << clients.joinIntoString (", ").toStdString();
    EXPECT_TRUE (clients.contains ("Ondrel Quen Output Router to ondrel-probe")) << clients.joinIntoString (", ").toStdString();
    EXPECT_TRUE (clients.contains (ownJackClientName)) << clients.joinIntoString (", ").toStdString();

    const auto listed = scanAudioDevices (*type, main.get());
    const OndrelCables::Device* found = nullptr;

    for (const auto& device : listed)
    {
        EXPECT_FALSE (device.name.startsWith (ownJackClientName)) << device.name;
        if (device.name == "ondrel-probe")
            found = &device;
    }

    ASSERT_NE (found, nullptr);
    // Directions turn round here: the probe's two input ports are what the program plays into, so
    // they count as outputs and lend them their names.
    EXPECT_EQ (found->inputs, 0);
    EXPECT_EQ (found->outputs, 2);
    EXPECT_EQ (found->outputChannelNames, (juce::StringArray { "in_1", "in_2" }));
    EXPECT_FALSE (found->isVirtualCable);

    detachSinkFromDevice (tap);
    main->close();
}

TEST_F (SharedDeviceOnJack, TapsReachTheProbeAtTheirLevelAndASecondTapAddsItsSignal)
{
    JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error().toStdString();

    SinkTap first, second;
    initSinkTap (first);
    initSinkTap (second);
    // Declared after the taps, the writers are destroyed before them, so their threads are joined
    // while the rings still exist.
    ToneWriter firstTone (*first.ring, 1000.0);
    ToneWriter secondTone (*second.ring, 1500.0);

    ASSERT_TRUE (attachSinkToDevice (first, "ondrel-probe"));
    EXPECT_TRUE (levelsReach (probe, false, -12.0f, 0.5f, 2000)) << levels (probe);
    // A sine's RMS lies about 3 dB below its peak, hence about -15 for a peak of -12.
    EXPECT_TRUE (levelsReach (probe, true, -15.05f, 0.5f, 1000)) << levels (probe) << " (a sine's RMS)";
    EXPECT_TRUE (probe.isConnected (0) && probe.isConnected (1));

    // A second tap on the same name shares the device; two sines of equal level and
    // different pitch add up to 3 dB more power.
    ASSERT_TRUE (attachSinkToDevice (second, "ondrel-probe"));
    EXPECT_EQ (first.device, second.device);
    // Sines of different pitch add in power: two amplitudes of 0.25 carry 0.03125 each, together
    // 0.0625, an RMS of 0.25 or -12.04 dB. RMS is compared because the peak of the sum depends on
    // how the two waves line up.
    EXPECT_TRUE (levelsReach (probe, true, -12.04f, 0.5f, 2000)) << levels (probe);

    detachSinkFromDevice (first);
    detachSinkFromDevice (second);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! probe.isConnected (0) && ! probe.isConnected (1); }, 2000))
        << "the program's extra client left";
}

TEST_F (SharedDeviceOnJack, TwoDestinationsOpenAtOnceGetAClientNameEachAndOnlyClientsWithInputsAreListed)
{
    JackProbe first ("ondrel-probe");
    JackProbe second ("ondrel-probe-two");
    ASSERT_TRUE (first.isRunning() && second.isRunning()) << first.error().toStdString() << second.error().toStdString();

    auto type = CableOut::makeSharedOutputDeviceType ("JACK");
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->getTypeName(), "JACK");
    type->scanForDevices();
    const auto listed = type->getDeviceNames (false);
    EXPECT_TRUE (listed.contains ("system") && listed.contains ("ondrel-probe") && listed.contains ("ondrel-probe-two"))
        << listed.joinIntoString (", ").toStdString();
    // The argument true asks for input devices, and the shared type offers none.
    EXPECT_TRUE (type->getDeviceNames (true).isEmpty());

    SinkTap a, b;
    initSinkTap (a);
    initSinkTap (b);
    ToneWriter toneA (*a.ring, 1000.0), toneB (*b.ring, 1500.0);
    ASSERT_TRUE (attachSinkToDevice (a, "ondrel-probe"));
    ASSERT_TRUE (attachSinkToDevice (b, "ondrel-probe-two"));
    EXPECT_NE (a.device, b.device);
    // The peak also shows that the taps are kept apart: with the other tone mixed in, it would
    // rise to about -6.4 dB, far outside the tolerance.
    EXPECT_TRUE (levelsReach (first, false, -12.0f, 0.5f, 2000)) << levels (first);
    EXPECT_TRUE (levelsReach (second, false, -12.0f, 0.5f, 2000)) << levels (second);

    const auto clients = first.clientsWithPorts();
    EXPECT_TRUE (clients.contains ("Ondrel Quen Output Router to ondrel-probe")) << clients.joinIntoString (", ").toStdString();
    EXPECT_TRUE (clients.contains ("Ondrel Quen Output Router to ondrel-probe-two")) << clients.joinIntoString (", ").toStdString();

    // The program's own clients are no destinations.
    type->scanForDevices();
    // The first scan ran before the taps were attached, so the names are read again from a scan
    // made while both router clients exist.
    for (const auto& name : type->getDeviceNames (false))
        EXPECT_FALSE (isOwnJackClientName (name)) << name;

    detachSinkFromDevice (a);
    detachSinkFromDevice (b);
}

TEST_F (SharedDeviceOnJack, AProbeThatLeavesReadsAsNotOpenAndTheSameNameReattachesWhenItIsBack)
{
    // Held by pointer so that the client can leave the server in mid-test and come back under the
    // same name.
    auto probe = std::make_unique<JackProbe>();
    ASSERT_TRUE (probe->isRunning()) << probe->error().toStdString();

    SinkTap tap;
    initSinkTap (tap);
    ToneWriter tone (*tap.ring, 1000.0);

    ASSERT_TRUE (attachSinkToDevice (tap, "ondrel-probe"));
    ASSERT_TRUE (levelsReach (*probe, false, -12.0f, 0.5f, 2000)) << levels (*probe);

    probe.reset();
    // The loss is not seen at once, so the test polls while the message loop runs.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! isSinkOpen (tap); }, 3000)) << "the device follows its client";
    runMessageLoopFor (200);   // the device runs on without its client
    EXPECT_FALSE (attachSinkToDevice (tap, "ondrel-probe")) << "no such client now";
    // A failed attach also lets go of the device the tap had before; the tap does not stay on the
    // dead one.
    EXPECT_EQ (tap.device, nullptr);

    probe = std::make_unique<JackProbe>();
    ASSERT_TRUE (probe->isRunning()) << probe->error().toStdString();
    EXPECT_TRUE (attachSinkToDevice (tap, "ondrel-probe"));
    EXPECT_TRUE (isSinkOpen (tap));
    EXPECT_TRUE (levelsReach (*probe, false, -12.0f, 0.5f, 2000)) << levels (*probe);
    detachSinkFromDevice (tap);
}

TEST_F (SharedDeviceOnJack, AnOutputRoutersClientOpensForDestinationNamesThatMakeItsNameSixtyToSixtyEightBytes)
{
    // JACK takes client names below 64 bytes and numbers a taken one with three more: the
    // router's name, "Ondrel Quen Output Router to " and the destination's, is kept to 60.
    const juce::String prefix ("Ondrel Quen Output Router to ");

    // The prefix has 29 bytes and "ondrel-probe-" 13, so a whole of 60 takes 18 times x and one of
    // 68 takes 26. The first name just fits; the other eight have to be shortened.
    for (int whole = 60; whole <= 68; ++whole)
    {
        const auto destination = "ondrel-probe-" + juce::String::repeatedString ("x", whole - prefix.length() - 13);
        ASSERT_EQ ((int) (prefix + destination).getNumBytesAsUTF8(), whole);
        JackProbe probe (destination.toRawUTF8());
        ASSERT_TRUE (probe.isRunning()) << whole << ": " << probe.error().toStdString();

        SinkTap tap;
        initSinkTap (tap);
        ToneWriter tone (*tap.ring, 1000.0);
        ASSERT_TRUE (attachSinkToDevice (tap, destination)) << whole;
        EXPECT_TRUE (levelsReach (probe, false, -12.0f, 0.5f, 2000)) << whole << ": " << levels (probe);

        const auto name = outputRouterJackClientNameFor (destination);
        EXPECT_LE ((int) name.getNumBytesAsUTF8(), 60) << name;
        // Finding exactly this name on the server shows that JACK took it as given, neither cut
        // nor numbered.
        EXPECT_TRUE (probe.clientsWithPorts().contains (name)) << whole << ": " << probe.clientsWithPorts().joinIntoString (", ").toStdString();
        detachSinkFromDevice (tap);
    }
}
