/*
 * Measures what reaches a JACK client's input ports. The constructor opens, wires up and activates
 * the client; from then on libjack's thread calls process, which puts each block's peak, sum of
 * squares and frame count into a ring of slots. The level readers combine those slots from other
 * threads through atomics, without a lock. A test first calls waitForFreshWindow, so that older
 * blocks no longer count.
 */
#include "JackProbe.h"

#include "MessageLoop.h"

#include <jack/jack.h>

#include <cmath>
#include <cstdlib>

namespace ondrel::test
{
namespace
{
float toDb (double level)
{
    // The cut-off meets the floor: 1e-10 is exactly -200 dB, and zero never reaches log10. A level
    // of 0.25 gives about -12.04.
    return level > 1e-10 ? (float) (20.0 * std::log10 (level)) : -200.0f;
}
} // namespace

bool hasTestJackServer()
{
    return std::getenv ("ONDREL_TEST_JACK_SERVER") != nullptr;
}

JackProbe::JackProbe (const char* name)
{
    jack_status_t status {};
    // With JackUseExactName a name already taken makes the open fail, where libjack would
    // otherwise pick another name.
    client = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackUseExactName), &status);

    if (client == nullptr)
    {
        openError = "jack_client_open failed, status " + juce::String ((int) status);
        return;
    }

    for (int p = 0; p < numPorts; ++p)
        ports[(size_t) p] = jack_port_register (client, ("in_" + juce::String (p + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsInput, 0);

    // Both callbacks have to be set before jack_activate, as libjack refuses them on an active
    // client.
    jack_set_process_callback (client, process, this);
    jack_on_shutdown (client, [] (void* self) { static_cast<JackProbe*> (self)->serverGone = true; }, this);

    if (jack_activate (client) != 0)
    {
        openError = "jack_activate failed";
        // Sets client back to null, so isRunning() is false while openError keeps the reason.
        close();
    }
}

JackProbe::~JackProbe()
{
    close();
}

void JackProbe::close()
{
    // A client whose server went away is left alone: libjack frees it with the next
    // client it opens.
    if (auto* c = std::exchange (client, nullptr); c != nullptr && ! serverGone.load())
    {
        jack_deactivate (c);
        jack_client_close (c);
    }
}

int JackProbe::process (unsigned int frames, void* arg)
{
    auto& self = *static_cast<JackProbe*> (arg);
    // Relaxed is enough here, since only this thread writes the count. Block 17 goes to slot 1,
    // over block 1.
    const auto block = self.blockCount.load (std::memory_order_relaxed);
    const auto slot = (size_t) (block % window);

    for (size_t p = 0; p < (size_t) numPorts; ++p)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (self.ports[p], frames));
        float peak = 0.0f;
        double squares = 0.0;

        for (unsigned i = 0; i < frames; ++i)
        {
            peak = std::max (peak, std::abs (samples[i]));
            squares += (double) samples[i] * samples[i];
        }

        self.blockPeaks[p][slot].store (peak);
        self.blockSquares[p][slot].store (squares);
        self.blockFrames[p][slot].store (frames);
    }

    // Published after the slots are written: whoever reads the new count also sees that block's
    // levels.
    self.blockCount.store (block + 1, std::memory_order_release);
    return 0;
}

float JackProbe::peakDb (int port) const noexcept
{
    float peak = 0.0f;
    for (const auto& v : blockPeaks[(size_t) port])
        peak = std::max (peak, v.load());
    return toDb (peak);
}

float JackProbe::rmsDb (int port) const noexcept
{
    double squares = 0.0;
    double frames = 0.0;
    for (size_t i = 0; i < (size_t) window; ++i)
    {
        squares += blockSquares[(size_t) port][i].load();
        frames += blockFrames[(size_t) port][i].load();
    }
    // Before the first block there are no frames to divide by.
    return frames > 0.0 ? toDb (std::sqrt (squares / frames)) : -200.0f;
}

bool JackProbe::isConnected (int port) const
{
    return client != nullptr && jack_port_connected (ports[(size_t) port]) > 0;
}

juce::String JackProbe::clientName() const
{
    return client != nullptr ? juce::String::fromUTF8 (jack_get_client_name (client)) : juce::String();
}

juce::StringArray JackProbe::clientsWithPorts() const
{
    juce::StringArray names;
    if (client == nullptr)
        return names;

    if (const char** all = jack_get_ports (client, nullptr, nullptr, 0))
    {
        // "system:playback_1" and "system:playback_2" give one entry, "system".
        for (const char** p = all; *p != nullptr; ++p)
            names.addIfNotAlreadyThere (juce::String::fromUTF8 (*p).upToFirstOccurrenceOf (":", false, false));
        jack_free (all);
    }

    return names;
}

void JackProbe::waitForFreshWindow (int timeoutMs) const
{
    const auto start = blocks();
    // The extra block covers one already being processed at the call. From a count of 100 it waits
    // for 117, when the slots hold blocks 101 to 116.
    runMessageLoopUntil ([this, start] { return blocks() >= start + window + 1; }, timeoutMs);
}

} // namespace ondrel::test
