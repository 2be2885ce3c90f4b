#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace ondrel::test
{

//==============================================================================
/**
    A JACK client of the test's own, opened with libjack in the private server of
    scripts/test: two input ports "in_1" and "in_2" that record the level of what
    arrives. To the mixer it is an output device named after the client.

    The levels are those of the last 8192 frames or so (16 blocks of the server), read
    from any thread while the server's thread writes them.
*/
class JackProbe
{
public:
    static constexpr int numPorts = 2;
    static constexpr int window = 16;   ///< blocks a level looks back over

    explicit JackProbe (const char* name = "ondrel-probe");
    ~JackProbe();

    /** True when the client runs in the server. */
    bool isRunning() const noexcept { return client != nullptr; }
    juce::String error() const { return openError; }

    /** Leaves the server (the destructor does it too); a server that went away is not
        called. */
    void close();

    /** The peak and RMS level of a port over the window, in dBFS (-200 for silence). */
    float peakDb (int port) const noexcept;
    float rmsDb (int port) const noexcept;

    /** How many blocks arrived. */
    std::uint64_t blocks() const noexcept { return blockCount.load(); }

    /** Whether a port has any connection. */
    bool isConnected (int port) const;

    /** The server's name for the client, "ondrel-probe" unless taken. */
    juce::String clientName() const;

    /** The client names that own ports in the server now (the probe's own included). */
    juce::StringArray clientsWithPorts() const;

    /** Runs the message loop until the levels of the window come from blocks that all
        started after this call (about 0.2 s at 512 frames). */
    void waitForFreshWindow (int timeoutMs) const;

private:
    static int process (unsigned int frames, void* arg);

    jack_client_t* client = nullptr;
    std::atomic<bool> serverGone { false };
    std::array<jack_port_t*, numPorts> ports {};
    juce::String openError;

    std::atomic<std::uint64_t> blockCount { 0 };
    std::array<std::array<std::atomic<float>, window>, numPorts> blockPeaks {};
    std::array<std::array<std::atomic<double>, window>, numPorts> blockSquares {};
    std::array<std::array<std::atomic<unsigned>, window>, numPorts> blockFrames {};
};

/** True when scripts/test started a private JACK server for the tests. */
bool hasTestJackServer();

} // namespace ondrel::test
