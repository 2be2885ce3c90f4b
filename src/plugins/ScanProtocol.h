#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace ondrel
{

//==============================================================================
/*  The messages between the plug-in scanner and its scan worker process.

    Request, one per file: the format's name ("VST3"), a zero byte, the file path or
    plug-in identifier to scan, a zero byte, the request's number in decimal (1 and up), a
    zero byte; the texts UTF-8.
    Reply: the request's number in decimal and a zero byte, then the UTF-8 text, without a
    terminating zero, of an XML document whose root "LIST" holds one PluginDescription
    element per plug-in found, in the order found, in the framework's default text format.
    A file with no plug-in gives an empty "LIST". A request the worker cannot read is
    answered with the number 0 when it carries none.

    Both sides treat what they receive as outside input: a plug-in loaded into the worker
    can write replies of its own. The scanner keeps only what the requested file can
    describe (addDescriptionsFromReply). Any thread.
*/

/** The id with which the scanner starts this program as its scan worker: the worker's
    command line carries "--ondrelpluginscan:" followed by the pipe name. */
constexpr const char* pluginScanWorkerId = "ondrelpluginscan";

/** The only format the worker scans. */
constexpr const char* scannedFormatName = "VST3";

/** The largest reply the scanner reads; a reply that announces more is not read at all. */
constexpr std::size_t maxScanReplyBytes = (std::size_t) 16 * 1024 * 1024;

/** What the scanner keeps of one file's reply: at most this many descriptions, ... */
constexpr int maxScanDescriptions = 64;
/** ... with at most this many input and output channels each, ... */
constexpr int maxScanChannels = 64;
/** ... and names, makers, categories, descriptive names and versions cut to this length. */
constexpr int maxScanTextLength = 256;

/** A request as the worker accepts it. */
struct ScanRequest
{
    juce::String formatName;
    juce::String fileOrIdentifier;
    juce::uint32 number = 0;
};

/** The request message for one file. */
juce::MemoryBlock makeScanRequest (const juce::String& formatName, const juce::String& fileOrIdentifier,
                                   juce::uint32 number);

/** The request in the block, or nothing when the block is not exactly three zero-terminated
    texts of well-formed UTF-8: "VST3", an absolute path and a number from 1. */
std::optional<ScanRequest> readScanRequest (const juce::MemoryBlock& block);

/** The number of a request whose number can be read even when the rest cannot (the last of
    three zero-terminated texts); 0 when there is none. */
juce::uint32 scanRequestNumber (const juce::MemoryBlock& block);

/** The reply message for the descriptions found, answering the request of that number. */
juce::MemoryBlock makeScanReply (const juce::OwnedArray<juce::PluginDescription>& found, juce::uint32 number);

/** The number a reply repeats (its decimal text before the first zero byte, at most ten
    digits); 0 when it has none. Reads at most the first eleven bytes. */
juce::uint32 scanReplyNumber (const juce::MemoryBlock& block);

/** The reply's root element, or nullptr when the block is larger than maxScanReplyBytes,
    carries no number, or holds no XML that the program's safe reader accepts. */
std::unique_ptr<juce::XmlElement> readScanReply (const juce::MemoryBlock& block);

/** Adds to `result` what a "LIST" reply may say about `requestedFile`: the descriptions
    that juce::PluginDescription::loadFromXml accepts, of the VST3 format, whose file is
    exactly the requested one and whose channel counts lie in 0..maxScanChannels; at most
    maxScanDescriptions of them, their texts cut to maxScanTextLength. Anything else is
    skipped. */
void addDescriptionsFromReply (const juce::XmlElement* reply, const juce::String& requestedFile,
                               juce::OwnedArray<juce::PluginDescription>& result);

} // namespace ondrel
