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
    plug-in identifier to scan, a zero byte; both texts UTF-8.
    Reply: the UTF-8 text, without a terminating zero, of an XML document whose root
    "LIST" holds one PluginDescription element per plug-in found, in the order found, in
    the framework's default text format. A file with no plug-in gives an empty "LIST".

    Both sides treat what they receive as outside input. Any thread.
*/

/** The id with which the scanner starts this program as its scan worker: the worker's
    command line carries "--ondrelpluginscan:" followed by the pipe name. */
constexpr const char* pluginScanWorkerId = "ondrelpluginscan";

/** The only format the worker scans. */
constexpr const char* scannedFormatName = "VST3";

/** The largest reply the scanner reads; a larger one counts as no XML. */
constexpr std::size_t maxScanReplyBytes = (std::size_t) 16 * 1024 * 1024;

/** A request as the worker accepts it. */
struct ScanRequest
{
    juce::String formatName;
    juce::String fileOrIdentifier;
};

/** The request message for one file. */
juce::MemoryBlock makeScanRequest (const juce::String& formatName, const juce::String& fileOrIdentifier);

/** The request in the block, or nothing when the block is not exactly two zero-terminated
    texts of well-formed UTF-8, the first being "VST3" and the second an absolute path. */
std::optional<ScanRequest> readScanRequest (const juce::MemoryBlock& block);

/** The reply message for the descriptions found. */
juce::MemoryBlock makeScanReply (const juce::OwnedArray<juce::PluginDescription>& found);

/** The reply's root element, or nullptr when the block is larger than maxScanReplyBytes
    or holds no XML that the program's safe reader accepts. */
std::unique_ptr<juce::XmlElement> readScanReply (const juce::MemoryBlock& block);

/** Adds to `result` the description of each child of a "LIST" root that
    juce::PluginDescription::loadFromXml accepts; anything else is skipped. */
void addDescriptionsFromReply (const juce::XmlElement* reply, juce::OwnedArray<juce::PluginDescription>& result);

} // namespace ondrel
