#pragma once

#include <jack/jack.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace ondrel
{

//==============================================================================
/**
    The libjack calls the program's own JACK clients make, looked up once in the loaded
    library (as JUCE does, so the program runs without libjack installed).

    jackLibrary() answers null when libjack cannot be loaded or lacks one of them. Any
    thread; the table never changes once made. Loading it silences libjack's own messages
    (as the framework's JACK type does): libjack prints them from its threads with the
    standard error stream's lock, and ends such a thread at any point when it frees a
    dead server's clients, which can leave that lock taken for good. It also has SIGPIPE
    ignored, unless the program handles it: libjack's writes to a server that died would
    end the process with it.
*/
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_get_client_name) clientName = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) sampleRate = nullptr;
    decltype (&::jack_get_buffer_size) bufferSize = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_unregister) portUnregister = nullptr;
    decltype (&::jack_port_get_buffer) portBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_by_name) portByName = nullptr;
    decltype (&::jack_port_flags) portFlags = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_disconnect) disconnect = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_port_connected) portConnected = nullptr;
    decltype (&::jack_port_get_all_connections) portAllConnections = nullptr;
    decltype (&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype (&::jack_set_port_registration_callback) setPortRegistrationCallback = nullptr;
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;
    // Optional (null when the library lacks them).
    decltype (&::jack_set_client_registration_callback) setClientRegistrationCallback = nullptr;
    decltype (&::jack_set_graph_order_callback) setGraphOrderCallback = nullptr;
    decltype (&::jack_set_latency_callback) setLatencyCallback = nullptr;
    decltype (&::jack_port_get_latency_range) portLatencyRange = nullptr;
    decltype (&::jack_port_set_latency_range) setPortLatencyRange = nullptr;

    bool complete() const noexcept;
};

const JackLibrary* jackLibrary();

/** A client opened alone (JackServerGate::ClientChange), under that name, without starting a
    server; null when none answers. `deaths` receives the deaths seen at its opening (a dead
    server's memory may go meanwhile). On the thread that talks to the server. */
jack_client_t* openJackClientAlone (const JackLibrary& jack, const char* name, std::uint64_t& deaths);

/** A client closed alone; one of a dead server (deaths seen since `deaths`) is left to
    libjack, which frees it at the next client that opens (a call on it from then on would
    reach freed memory). True when it was closed. On the thread that talks to the server. */
bool closeJackClientAlone (const JackLibrary& jack, jack_client_t* client, std::uint64_t deaths);

/** The bytes of a name libjack gave (a client or port name, up to its terminating NUL and
    at most JACK's longest port name), as they are: what is handed back to libjack. */
std::string bytesFromJack (const char* name);

/** The same name as text, read with its size and checked (ill-formed parts become
    U+FFFD): what is shown and compared. */
juce::String textFromJack (const char* name);

/** What the program's JACK device types say when a device cannot open or play. */
namespace jackDeviceErrors
{
constexpr const char* noServer = "No JACK server is running";
constexpr const char* noAnswer = "The JACK server does not answer";
constexpr const char* serverGone = "The JACK server has gone away";
constexpr const char* portRefused = "The JACK server refused a port";
constexpr const char* notStarted = "The JACK client could not be started";
} // namespace jackDeviceErrors

} // namespace ondrel
