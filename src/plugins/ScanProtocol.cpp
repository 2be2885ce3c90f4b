#include "plugins/ScanProtocol.h"

#include "core/SafeUtf8.h"
#include "core/SafeXml.h"

#include <cstring>

namespace ondrel
{

juce::MemoryBlock makeScanRequest (const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    juce::MemoryOutputStream out;
    out.write (formatName.toRawUTF8(), formatName.getNumBytesAsUTF8());
    out.writeByte (0);
    out.write (fileOrIdentifier.toRawUTF8(), fileOrIdentifier.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::optional<ScanRequest> readScanRequest (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();

    const auto* firstZero = bytes != nullptr ? static_cast<const char*> (std::memchr (bytes, 0, size)) : nullptr;
    if (firstZero == nullptr)
        return std::nullopt;

    const auto formatBytes = (std::size_t) (firstZero - bytes);
    const auto* second = firstZero + 1;
    const auto remaining = size - formatBytes - 1;
    const auto* secondZero = static_cast<const char*> (std::memchr (second, 0, remaining));

    // Exactly two texts: the second zero is the block's last byte.
    if (secondZero == nullptr || secondZero != bytes + size - 1)
        return std::nullopt;

    const auto pathBytes = (std::size_t) (secondZero - second);
    if (! isWellFormedUtf8 (bytes, formatBytes) || ! isWellFormedUtf8 (second, pathBytes))
        return std::nullopt;

    ScanRequest request { juce::String::fromUTF8 (bytes, (int) formatBytes),
                          juce::String::fromUTF8 (second, (int) pathBytes) };

    if (request.formatName != scannedFormatName || ! juce::File::isAbsolutePath (request.fileOrIdentifier))
        return std::nullopt;

    return request;
}

juce::MemoryBlock makeScanReply (const juce::OwnedArray<juce::PluginDescription>& found)
{
    juce::XmlElement list ("LIST");
    for (const auto* description : found)
        list.addChildElement (description->createXml().release());

    const auto text = list.toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::unique_ptr<juce::XmlElement> readScanReply (const juce::MemoryBlock& block)
{
    if (block.getSize() == 0 || block.getSize() > maxScanReplyBytes)
        return nullptr;

    return parseXmlSafely (stringFromUtf8Safely (block.getData(), block.getSize()));
}

void addDescriptionsFromReply (const juce::XmlElement* reply, juce::OwnedArray<juce::PluginDescription>& result)
{
    if (reply == nullptr || ! reply->hasTagName ("LIST"))
        return;

    for (const auto* child : reply->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        if (description->loadFromXml (*child))
            result.add (description.release());
    }
}

} // namespace ondrel
