#include "OwnJackServerTest.h"

#include "hardware/AudioDeviceScan.h"
#include "pads/views/RecorderUi.h"
#include "strip/StripCapture.h"

#include "JackConnectionListing.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <map>

namespace
{
using namespace ondrel;
using test::JackProbe;

//==============================================================================
/** A client of the test's own with one output, "out_1", that plays a 1 kHz sine at
    -12 dBFS; it also patches ports together. It leaves a server that died alone. */
class ToneSource
{
public:
    ToneSource()
    {
        jack_status_t status {};
        client = jack_client_open ("ondrel-tone", JackNoStartServer, &status);
        if (client == nullptr)
            return;

        port = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        jack_on_shutdown (client, [] (void* self) { static_cast<ToneSource*> (self)->gone = true; }, this);
        rate = (double) jack_get_sample_rate (client);
        jack_activate (client);
    }

    ~ToneSource()
    {
        if (client != nullptr && ! gone.load())
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isRunning() const noexcept { return client != nullptr; }

    /** Connects the two ports; true also when the mixer made the connection again first. */
    bool connect (const juce::String& from, const juce::String& to)
    {
        if (client == nullptr)
            return false;

        const auto result = jack_connect (client, from.toRawUTF8(), to.toRawUTF8());
        return result == 0 || result == EEXIST;
    }

    juce::String output() const { return juce::String (jack_get_client_name (client)) + ":out_1"; }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& tone = *static_cast<ToneSource*> (self);
        auto* out = static_cast<float*> (jack_port_get_buffer (tone.port, frames));
        const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / tone.rate;

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = (float) (0.25 * std::sin (tone.phase));
            tone.phase = std::fmod (tone.phase + step, 2.0 * juce::MathConstants<double>::pi);
        }

        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<bool> gone { false };
    double rate = 48000.0;
    double phase = 0.0;
};

/** The program's own ports with their connections to the server's own ports and to
    `destination`. */
std::map<juce::String, juce::StringArray> ownSystemAndDestinationConnections (const juce::String& listing, const juce::String& destination)
{
    return test::ownPortsAndConnections (listing, [&destination] (const juce::String& other)
    {
        return other.startsWith ("system:") || other.startsWith (destination + ":");
    });
}

using test::describe;

/** Whether a list of the dialog (one of its choosers) offers a device of this name. */
bool listsDevice (juce::Component& dialog, const juce::String& name)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&dialog))
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == name)
                return true;

    for (auto* child : dialog.getChildren())
        if (listsDevice (*child, name))
            return true;

    return false;
}

//==============================================================================
/** The program on a JACK server of the test's own, which the test kills and starts again. */
class DeviceLossOnJack : public test::OwnJackServerTest
{
protected:
    void leaveTheServer() override
    {
        outputs.reset();
        tone.reset();
        routerDestination.reset();
    }

    ChannelStrip& audioStrip (int index) { return test::audioStripOf (*mixer, index); }

    /** Audio 1 hears the first input and plays into the Master at 0 dB. */
    void firstStripHearsTheFirstInput()
    {
        auto first = captureStripSettings (audioStrip (1));
        first.inputId = 1;
        first.outputId = 1;
        first.fader = 0.0;
        applyStripSettings (audioStrip (1), first);
    }

    /** The tone into the program's first input and its two outputs into the test's probe. */
    void feedToneAndListen()
    {
        tone = std::make_unique<ToneSource>();
        outputs = std::make_unique<JackProbe> ("ondrel-lost-out");
        ASSERT_TRUE (tone->isRunning());
        ASSERT_TRUE (outputs->isRunning()) << outputs->error();
        EXPECT_TRUE (tone->connect (tone->output(), juce::String (ownJackClientName) + ":in_1"));
        EXPECT_TRUE (tone->connect (juce::String (ownJackClientName) + ":out_1", "ondrel-lost-out:in_1"));
        EXPECT_TRUE (tone->connect (juce::String (ownJackClientName) + ":out_2", "ondrel-lost-out:in_2"));
    }

    static bool loud (const JackProbe& probe, float atLeastDb)
    {
        return probe.peakDb (0) > atLeastDb && probe.peakDb (1) > atLeastDb;
    }

    static std::string levels (const JackProbe& probe)
    {
        return ("peaks " + juce::String (probe.peakDb (0), 1) + " / " + juce::String (probe.peakDb (1), 1) + " dB").toStdString();
    }

    std::unique_ptr<JackProbe> routerDestination, outputs;
    std::unique_ptr<ToneSource> tone;
};

/** The frames of a WAV file, and the peak of its last `tail` frames (-1 when unreadable). */
std::pair<juce::int64, float> framesAndTailPeak (const juce::File& file, int tail)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return { -1, -1.0f };

    const auto frames = reader->lengthInSamples;
    const auto start = std::max<juce::int64> (0, frames - tail);
    juce::AudioBuffer<float> buffer (2, (int) (frames - start));
    reader->read (&buffer, 0, buffer.getNumSamples(), start, true, true);
    return { frames, buffer.getMagnitude (0, 0, buffer.getNumSamples()) };
}

//==============================================================================
TEST_F (DeviceLossOnJack, AKilledServerThatComesBackHasTheMixerPlayAgainWithItsPortsConnectionsAndRouters)
{
    routerDestination = std::make_unique<JackProbe> ("ondrel-router-dest");
    ASSERT_TRUE (routerDestination->isRunning()) << routerDestination->error();
    openMixerOnJack();
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    // Audio 2 plays into an Output Router, Audio 1 hears the tone on the first input.
    test::toneIntoRouter (audioStrip (2), 1500.0, "ondrel-router-dest", true);
    firstStripHearsTheFirstInput();
    feedToneAndListen();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loud (*outputs, -40.0f) && loud (*routerDestination, -13.0f); }, 5000))
        << levels (*outputs) << "; router " << levels (*routerDestination) << "; in " << audioStrip (1).inputBox.getSelectedId()
        << " active in " << device->getActiveInputChannels().toString (2) << " out " << device->getActiveOutputChannels().toString (2)
        << " strip1 in peak " << audioStrip (1).engineChannel.inPeakL.load() << " meter " << audioStrip (1).meterLevelL
        << "\n" << server->portsAndConnections();

    // (The status counts the ports' latency, which the server gives, each way, once they are
    // connected: the dummy driver's 512 frames in and 1024 out.)
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->statusLabel.getTooltip().contains ("(1536 samples)"); }, 2000))
        << mixer->statusLabel.getTooltip();
    const auto runningStatus = mixer->statusLabel.getText();
    const auto before = ownSystemAndDestinationConnections (server->portsAndConnections(), "ondrel-router-dest");
    ASSERT_TRUE (before.count (juce::String (ownJackClientName) + ":out_1") == 1) << describe (before);
    ASSERT_TRUE (before.count ("Ondrel Quen Output Router to ondrel-router-dest:out_1") == 1) << describe (before);

    // A take of the Master records the tone.
    mixer->showRecorder();
    auto* window = dynamic_cast<RecorderUi::Window*> (mixer->recorderWindow.get());
    ASSERT_NE (window, nullptr);
    auto& recorder = window->content();
    mixer->setRetroRecord (true);   // the ring stays after the take, to be compared with it
    // (A block can come between the take's start and either count.)
    const auto beforeTake = mixer->engine.retroRecorder.writtenFrames();
    recorder.startTake();
    ASSERT_TRUE (recorder.isRecordingTake()) << recorder.message();
    const auto takeStart = mixer->engine.retroRecorder.writtenFrames();
    test::runMessageLoopFor (1000);

    // The server dies.
    server->kill();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->isAudioDeviceLost(); }, 3000)) << "the loss is noticed";
    const auto takeEnd = mixer->engine.retroRecorder.writtenFrames();
    EXPECT_EQ (mixer->statusLabel.getText(), "Audio device lost");
    EXPECT_TRUE (mixer->deviceNotice.isShowing());
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: system (JACK). The mixer tries to open it again every 2 seconds.");

    // The take is stopped and holds everything up to the loss, the tone to its end.
    EXPECT_FALSE (recorder.isRecordingTake());
    EXPECT_EQ (recorder.message(), "The audio device system (JACK) was lost: the take was stopped and saved.");
    const auto [frames, tailPeak] = framesAndTailPeak (recorder.currentTakeFile(), 2400);
    EXPECT_GE (frames, takeEnd - takeStart);
    EXPECT_LE (frames, takeEnd - beforeTake);
    EXPECT_GT (frames, 40000);
    EXPECT_GT (tailPeak, 0.01f) << "the take's last 50 ms still hold the tone";

    // The meters read silence while the server is away.
    test::runMessageLoopFor (1000);
    for (auto* strip : mixer->strips)
    {
        EXPECT_EQ (strip->meterLevelL, -100.0f) << strip->getName();
        EXPECT_EQ (strip->peakLabel.getText(), "-inf") << strip->getName();
    }
    EXPECT_TRUE (mixer->isAudioDeviceLost());

    // From the notice the user is offered the audio device dialog; the tries go on while
    // it is open, and its lists, read while no server answered, show none.
    mixer->deviceNotice.chooseButton.triggerClick();
    juce::CallOutBox* dialog = nullptr;
    EXPECT_TRUE (test::runMessageLoopUntil ([&dialog]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                dialog = box;
        return dialog != nullptr;
    }, 3000)) << "the audio device dialog";
    juce::Component::SafePointer<juce::CallOutBox> openDialog (dialog);
    if (dialog != nullptr)
    {
        EXPECT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (dialog->getChildComponent (0)), nullptr);
        EXPECT_FALSE (listsDevice (*dialog, "system"));
    }
    test::runMessageLoopFor (300);
    EXPECT_EQ (mixer->deviceNotice.state(), DeviceNotice::State::lostRetrying);
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: system (JACK). The mixer tries to open it again every 2 seconds.");

    // The test's clients go with their server; the server starts again, and so does the
    // Output Router's destination.
    outputs.reset();
    tone.reset();
    routerDestination.reset();
    ASSERT_TRUE (server->start()) << server->serverName();
    const auto backAt = juce::Time::getMillisecondCounter();
    routerDestination = std::make_unique<JackProbe> ("ondrel-router-dest");
    ASSERT_TRUE (routerDestination->isRunning()) << routerDestination->error();

    // Within 15 s the program is back with the same client, ports and connections, and
    // its router's client too, the dialog still open; the dialog lists the server's
    // devices again.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        return ! mixer->isAudioDeviceLost()
               && ownSystemAndDestinationConnections (server->portsAndConnections(), "ondrel-router-dest") == before;
    }, 15000)) << describe (ownSystemAndDestinationConnections (server->portsAndConnections(), "ondrel-router-dest"))
               << "before:\n" << describe (before);
    ASSERT_NE (openDialog.getComponent(), nullptr) << "the dialog stays open";
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return listsDevice (*openDialog, "system"); }, 2000));
    openDialog->dismiss();
    test::runMessageLoopFor (300);
    // (The test's own two programs are not back yet: once the keeper has looked, the notice
    // names them too.)
    const juce::String back = "The audio device system (JACK) is back.";
    EXPECT_TRUE (mixer->deviceNotice.text() == back
                 || mixer->deviceNotice.text() == back + " Waiting for ondrel-lost-out, ondrel-tone to come back: their connections are made again as soon as they do.")
        << mixer->deviceNotice.text();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->statusLabel.getText() == runningStatus; }, 2000))
        << mixer->statusLabel.getText() << " after " << runningStatus;

    // A tone fed in reaches the outputs again, and the router's destination hears its tone.
    feedToneAndListen();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return loud (*outputs, -40.0f) && loud (*routerDestination, -13.0f); }, 5000))
        << levels (*outputs) << "; router " << levels (*routerDestination);
    EXPECT_LT (juce::Time::getMillisecondCounter() - backAt, 15000u);
}

//==============================================================================
// A server that stops answering (stopped where it was, as a hung server or one held in a
// debugger is) says nothing to its clients: the device still says it runs, but no block
// comes. Within 3 s it is a lost device, and when the server goes on the mixer plays again.
TEST_F (DeviceLossOnJack, AServerThatStopsAnsweringIsALostDeviceAndTheMixerPlaysWhenItGoesOn)
{
    openMixerOnJack();
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");
    firstStripHearsTheFirstInput();
    feedToneAndListen();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loud (*outputs, -40.0f); }, 5000)) << levels (*outputs);
    test::runMessageLoopFor (2500);   // longer than the silence it takes for a loss
    ASSERT_FALSE (mixer->isAudioDeviceLost()) << "a device that plays is not lost";

    server->pause();
    const auto pausedAt = juce::Time::getMillisecondCounter();
    const bool lost = test::runMessageLoopUntil ([&] { return mixer->isAudioDeviceLost(); }, 3000);
    const auto noticedAfter = juce::Time::getMillisecondCounter() - pausedAt;
    EXPECT_TRUE (lost) << "the loss is noticed";
    EXPECT_LE (noticedAfter, 3000u);
    EXPECT_TRUE (mixer->deviceNotice.isVisible());
    EXPECT_EQ (mixer->deviceNotice.text(), "Audio device lost: system (JACK). The mixer tries to open it again every 2 seconds.");
    EXPECT_EQ (mixer->statusLabel.getText(), "Audio device lost");

    server->resume();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! mixer->isAudioDeviceLost(); }, 15000)) << "back when it plays";
    EXPECT_EQ (mixer->deviceNotice.text(), "The audio device system (JACK) is back.");
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return loud (*outputs, -40.0f);
    }, 5000)) << levels (*outputs) << "\n" << server->portsAndConnections();
}

} // namespace
