#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <functional>
#include <mutex>

namespace ondrel
{

//==============================================================================
/**
    What a process started with the worker id becomes: it scans the files the scanner
    sends, one at a time, and answers each with the descriptions found, repeating the
    request's number. A request that is not three well-formed texts naming "VST3", an
    absolute path and a number gets an empty answer (with the number 0 when it carries
    none) and loads nothing. The VST3 format loads plug-ins on the message thread, so requests that
    arrive on the connection's thread are queued for it. The worker ends when its
    connection goes.
*/
class ScanWorker final : public juce::ChildProcessWorker, private juce::AsyncUpdater
{
public:
    /** A worker with the VST3 format, not yet connected. */
    ScanWorker();
    ~ScanWorker() override;

    /** What to do when the connection goes; default: stop the message loop, which ends
        the worker process. */
    std::function<void()> onConnectionLost;

    //==============================================================================
    /** Connection thread: scans the request at once where it may, else queues it for the
        message thread; an empty block is ignored. */
    void handleMessageFromCoordinator (const juce::MemoryBlock& request) override;

    /** Connection thread or message thread: onConnectionLost. */
    void handleConnectionLost() override;

    /** The descriptions in the requested file; nothing for a malformed request, an
        unknown format, or (for a format that loads on the message thread, as VST3 does)
        when called on another thread. */
    juce::OwnedArray<juce::PluginDescription> doScan (const juce::MemoryBlock& request);

    /** Sends the descriptions to the scanner as a "LIST" reply to the request of that
        number (0 for a request that carried none). */
    void sendResults (const juce::OwnedArray<juce::PluginDescription>& found, juce::uint32 number);

    //==============================================================================
    /** Makes this process the scan worker of the scanner named by the command-line
        argument "--ondrelpluginscan:<pipe>": the pipe name must be the scanner's kind
        (letters, digits, "-" and "_") and its pipes private to this user. The worker is
        kept for the life of the process. False when it cannot connect. Message thread,
        first thing at start. */
    static bool startProcessWorker (const juce::String& workerArgument);

    /** Deletes the process's worker, if any. Message thread, at shut-down. */
    static void endProcessWorker();

private:
    void handleAsyncUpdate() override;

    std::mutex lock;
    std::deque<juce::MemoryBlock> pendingRequests;
    juce::AudioPluginFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanWorker)
};

} // namespace ondrel
