#include "hardware/JackLibrary.h"

#include "core/SafeUtf8.h"
#include "hardware/JackServerGate.h"

#include <csignal>
#include <pthread.h>
#include <cstring>
#include <type_traits>

namespace ondrel
{

bool JackLibrary::complete() const noexcept
{
    return clientOpen != nullptr && clientClose != nullptr && clientName != nullptr && activate != nullptr
        && deactivate != nullptr && sampleRate != nullptr && bufferSize != nullptr && setProcessCallback != nullptr
        && onShutdown != nullptr && portRegister != nullptr && portUnregister != nullptr && portBuffer != nullptr
        && portName != nullptr && portByName != nullptr && portFlags != nullptr && getPorts != nullptr
        && connect != nullptr && disconnect != nullptr && free != nullptr && portConnected != nullptr
        && portAllConnections != nullptr && setPortConnectCallback != nullptr && setPortRegistrationCallback != nullptr
        && setErrorFunction != nullptr && setInfoFunction != nullptr;
}

namespace
{
// A full port name is at most a client name (64) and a port's short name (256) with the
// colon; libjack never gives a longer one, and a text is never read past this.
constexpr std::size_t longestJackName = 512;

void quiet (const char*) {}

void* endAtOnce (void*)
{
    ::pthread_exit (nullptr);
}

// glibc loads its unwinder (libgcc_s, by dlopen, under the dynamic loader's lock) the
// first time any thread of the process ends by pthread_exit or is cancelled. libjack's
// threads run with asynchronous cancellation and end by pthread_exit when their server
// dies, just as the thread that saw the death makes libjack cancel them: one cancelled in
// the middle of that load ends with the loader's lock taken, and every later dlopen or
// dladdr (alsa-lib's MIDI scan, a plug-in's scan) waits for good. So one thread of our
// own ends that way first, before libjack can start any.
void loadTheUnwinder()
{
    pthread_t thread {};
    if (::pthread_create (&thread, nullptr, &endAtOnce, nullptr) == 0)
        ::pthread_join (thread, nullptr);
}
} // namespace

std::string bytesFromJack (const char* name)
{
    return name == nullptr ? std::string() : std::string (name, ::strnlen (name, longestJackName));
}

juce::String textFromJack (const char* name)
{
    return name == nullptr ? juce::String() : stringFromUtf8Safely (name, ::strnlen (name, longestJackName));
}

const JackLibrary* jackLibrary()
{
    static juce::DynamicLibrary library;
    static const JackLibrary* const calls = []() -> const JackLibrary*
    {
        loadTheUnwinder();
        if (! library.open ("libjack.so.0") && ! library.open ("libjack.so"))
            return nullptr;

        static JackLibrary found;
        const auto look = [] (auto& slot, const char* name)
        {
            slot = reinterpret_cast<std::remove_reference_t<decltype (slot)>> (library.getFunction (name));
        };
        look (found.clientOpen, "jack_client_open");
        look (found.clientClose, "jack_client_close");
        look (found.clientName, "jack_get_client_name");
        look (found.activate, "jack_activate");
        look (found.deactivate, "jack_deactivate");
        look (found.sampleRate, "jack_get_sample_rate");
        look (found.bufferSize, "jack_get_buffer_size");
        look (found.setProcessCallback, "jack_set_process_callback");
        look (found.onShutdown, "jack_on_shutdown");
        look (found.portRegister, "jack_port_register");
        look (found.portUnregister, "jack_port_unregister");
        look (found.portBuffer, "jack_port_get_buffer");
        look (found.portName, "jack_port_name");
        look (found.portByName, "jack_port_by_name");
        look (found.portFlags, "jack_port_flags");
        look (found.getPorts, "jack_get_ports");
        look (found.connect, "jack_connect");
        look (found.disconnect, "jack_disconnect");
        look (found.free, "jack_free");
        look (found.portConnected, "jack_port_connected");
        look (found.portAllConnections, "jack_port_get_all_connections");
        look (found.setPortConnectCallback, "jack_set_port_connect_callback");
        look (found.setPortRegistrationCallback, "jack_set_port_registration_callback");
        look (found.setClientRegistrationCallback, "jack_set_client_registration_callback");
        look (found.setGraphOrderCallback, "jack_set_graph_order_callback");
        look (found.setLatencyCallback, "jack_set_latency_callback");
        look (found.portLatencyRange, "jack_port_get_latency_range");
        look (found.setPortLatencyRange, "jack_port_set_latency_range");
        look (found.setErrorFunction, "jack_set_error_function");
        look (found.setInfoFunction, "jack_set_info_function");

        if (! found.complete())
            return nullptr;

        found.setErrorFunction (&quiet);
        found.setInfoFunction (&quiet);

        // libjack writes to the server's socket without asking to be spared SIGPIPE: a
        // server that dies under a write would end the program. The write's error is what
        // libjack reads and reports.
        struct sigaction current {};
        if (::sigaction (SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal (SIGPIPE, SIG_IGN);

        return &found;
    }();
    return calls;
}

jack_client_t* openJackClientAlone (const JackLibrary& jack, const char* name, std::uint64_t& deaths)
{
    JackServerGate::ClientChange change;
    jack_status_t status {};
    auto* client = jack.clientOpen (name, JackNoStartServer, &status);

    if (client != nullptr)
    {
        change.opened();
        deaths = JackServerGate::deathsSeen();
    }

    return client;
}

bool closeJackClientAlone (const JackLibrary& jack, jack_client_t* client, std::uint64_t deaths)
{
    const JackServerGate::ClientChange change;

    if (! JackServerGate::stillUp (deaths))
        return false;

    jack.clientClose (client);
    return true;
}

} // namespace ondrel
