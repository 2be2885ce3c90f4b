// Another program on the JACK server, as a streamer's game or streaming program is to the
// mixer: "tone NAME" plays a 1 kHz sine at -12 dBFS on its outputs out_1 and out_2;
// "listen NAME FILE" has inputs in_1 and in_2 and writes their peak levels of the last
// 0.2 s or so to FILE ten times a second ("<left dB> <right dB> <blocks>"); "duplex NAME
// FILE" does both, as a call program does, on out_1, out_2, in_1 and in_2. Each ends on
// SIGTERM, or when the server goes away. Plain libjack, no JUCE.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace
{
constexpr int numPorts = 2;
constexpr int windowBlocks = 20;

std::atomic<bool> ending { false };
jack_client_t* client = nullptr;
std::array<jack_port_t*, numPorts> ports {};
std::array<jack_port_t*, numPorts> outPorts {};   ///< duplex: the outputs (ports holds the inputs)
bool playing = false, hearing = false;
double phase = 0.0, step = 0.0;
std::array<std::array<std::atomic<float>, windowBlocks>, numPorts> peaks {};
std::atomic<unsigned long> blocks { 0 };

int process (jack_nframes_t frames, void*)
{
    if (playing)
    {
        const auto& out = hearing ? outPorts : ports;
        auto* left = static_cast<float*> (jack_port_get_buffer (out[0], frames));
        auto* right = static_cast<float*> (jack_port_get_buffer (out[1], frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            left[i] = right[i] = (float) (0.25 * std::sin (phase));
            phase = std::fmod (phase + step, 2.0 * M_PI);
        }
    }

    if (hearing)
    {
        const auto slot = (size_t) (blocks.load() % windowBlocks);

        for (size_t p = 0; p < numPorts; ++p)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (ports[p], frames));
            float peak = 0.0f;

            for (jack_nframes_t i = 0; i < frames; ++i)
                peak = std::fmax (peak, std::fabs (in[i]));

            peaks[p][slot].store (peak);
        }
    }

    blocks.fetch_add (1);
    return 0;
}

double levelDb (size_t port)
{
    float peak = 0.0f;

    for (const auto& block : peaks[port])
        peak = std::fmax (peak, block.load());

    return peak > 0.0f ? 20.0 * std::log10 (peak) : -200.0;
}

void writeLevels (const std::string& file)
{
    const auto temporary = file + ".part";

    if (auto* out = std::fopen (temporary.c_str(), "w"))
    {
        std::fprintf (out, "%.1f %.1f %lu\n", levelDb (0), levelDb (1), blocks.load());
        std::fclose (out);
        std::rename (temporary.c_str(), file.c_str());
    }
}
} // namespace

int main (int argc, char** argv)
{
    const bool tone = argc == 3 && std::strcmp (argv[1], "tone") == 0;
    const bool duplex = argc == 4 && std::strcmp (argv[1], "duplex") == 0;
    const bool listen = argc == 4 && (std::strcmp (argv[1], "listen") == 0 || duplex);
    // A program of an older kind: its first input's name is Latin-1 (one byte for each
    // "à" and "é"); FROM (given as bytes) is connected to it once it runs.
    const bool legacy = (argc == 3 || argc == 4) && std::strcmp (argv[1], "legacy") == 0;

    if (! tone && ! listen && ! legacy)
    {
        std::fprintf (stderr, "usage: %s tone NAME | listen NAME FILE | duplex NAME FILE | legacy NAME [FROM]\n", argv[0]);
        return 2;
    }

    std::signal (SIGTERM, [] (int) { ending = true; });
    std::signal (SIGINT, [] (int) { ending = true; });

    jack_status_t status {};
    client = jack_client_open (argv[2], JackNoStartServer, &status);

    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }

    playing = tone || duplex;
    hearing = listen || legacy;
    step = 2.0 * M_PI * 1000.0 / (double) jack_get_sample_rate (client);

    for (int p = 0; p < numPorts; ++p)
    {
        const auto name = legacy && p == 0 ? std::string ("voil\xe0, entr\xe9e gauche de l'ancien programme") : std::string (tone ? "out_" : "in_") + std::to_string (p + 1);
        ports[(size_t) p] = jack_port_register (client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, tone ? JackPortIsOutput : JackPortIsInput, 0);

        if (duplex)
            outPorts[(size_t) p] = jack_port_register (client, ("out_" + std::to_string (p + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }

    std::atomic<bool> serverGone { false };
    jack_set_process_callback (client, process, nullptr);
    jack_on_shutdown (client, [] (void* gone) { static_cast<std::atomic<bool>*> (gone)->store (true); }, &serverGone);

    if (jack_activate (client) != 0)
        return 1;

    if (legacy && argc == 4)
        jack_connect (client, argv[3], jack_port_name (ports[0]));

    std::printf ("ready %s\n", jack_get_client_name (client));
    std::fflush (stdout);

    while (! ending && ! serverGone)
    {
        if (listen)
            writeLevels (argv[3]);

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    // A client whose server went away is left as it is.
    if (! serverGone)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }

    return 0;
}
