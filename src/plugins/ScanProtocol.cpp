/*
 * Builds and reads the byte blocks that pass between the plug-in scanner and its worker. A request
 * is packed by makeScanRequest and must pass readScanRequest before anything is scanned. The
 * answer from makeScanReply is matched by scanReplyNumber, parsed by readScanReply and filtered by
 * addDescriptionsFromReply, which copies only acceptable entries into the caller's array. The
 * functions share no state, and the number 0 means "no number" throughout, so real requests count
 * from 1.
 */
#include "plugins/ScanProtocol.h"

#include "core/SafeUtf8.h"
#include "core/SafeXml.h"

#include <cstring>
#include <limits>
#include <vector>

namespace ondrel
{
namespace
{
/** The zero-terminated texts of a block: their start and length; nothing when the block
    does not end with a zero byte. */
std::vector<std::pair<const char*, std::size_t>> zeroTerminatedTexts (const juce::MemoryBlock& block)
{
    // The pairs point into the block and copy nothing, so the block must outlive them.
    std::vector<std::pair<const char*, std::size_t>> texts;
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();

    // With a zero as the last byte, the memchr below finds one from any start inside the block and
    // never returns null.
    if (bytes == nullptr || size == 0 || bytes[size - 1] != 0)
        return texts;

    for (std::size_t start = 0; start < size;)
    {
        const auto* zero = static_cast<const char*> (std::memchr (bytes + start, 0, size - start));
        const auto length = (std::size_t) (zero - (bytes + start));
        texts.emplace_back (bytes + start, length);
        // Steps over the text and its zero. Two zeros in a row therefore yield an empty text,
        // which counts towards the number of texts.
        start += length + 1;
    }

    return texts;
}

/** A decimal number of one to ten digits that fits 32 bits; 0 for anything else. */
juce::uint32 decimalNumber (const char* text, std::size_t length) noexcept
{
    // Ten digits reach at most 9999999999, which the 64-bit sum holds; the 32-bit limit is tested
    // at the end, where 4294967296 becomes 0.
    if (length == 0 || length > 10)
        return 0;

    std::uint64_t value = 0;

    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return 0;

        value = value * 10 + (std::uint64_t) (text[i] - '0');
    }

    return value <= 0xffffffffu ? (juce::uint32) value : 0;
}

void appendText (juce::MemoryOutputStream& out, const juce::String& text)
{
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
}

/** Where the XML of a reply begins: after its number's zero byte; 0 when it has none. */
std::size_t replyXmlOffset (const juce::MemoryBlock& block) noexcept
{
    const auto* bytes = static_cast<const char*> (block.getData());
    // Eleven bytes are ten digits and their zero. For "42", a zero and the XML, the zero is at
    // index 2 and the XML begins at 3.
    const auto scanned = juce::jmin ((std::size_t) 11, block.getSize());
    const auto* zero = bytes != nullptr ? static_cast<const char*> (std::memchr (bytes, 0, scanned)) : nullptr;

    if (zero == nullptr || decimalNumber (bytes, (std::size_t) (zero - bytes)) == 0)
        return 0;

    return (std::size_t) (zero - bytes) + 1;
}

bool channelCountFits (int count) noexcept
{
    return count >= 0 && count <= maxScanChannels;
}

/** Whether the text of a number attribute, when there is one, is read as the number it
    writes: the framework's readers keep the low bits of a longer number (a channel count
    of 2^32 + 2 reads as 2). Decimal attributes take an int, hexadecimal ones `hexDigits`
    digits. */
bool numberReadsExactly (const juce::XmlElement& e, const char* attribute, int hexDigits = 0)
{
    // A missing attribute passes, since there is no text that could be misread.
    if (! e.hasAttribute (attribute))
        return true;

    const auto text = e.getStringAttribute (attribute).trim();

    if (hexDigits > 0)
    {
        // Leading zeros add nothing to the value and do not count towards the limit. "0" passes
        // although no digits remain, because emptiness is tested on the untrimmed text.
        const auto digits = text.trimCharactersAtStart ("0");
        return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF") && digits.length() <= hexDigits;
    }

    // The sign is dropped only for the digit check; the value is read with it. A negative channel
    // count passes here and is refused by channelCountFits.
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    // At most ten significant digits keep the 64-bit read exact. 4294967298 has ten and gets past
    // this test, then fails the int range below.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.trimCharactersAtStart ("0").length() > 10)
        return false;

    const auto value = text.getLargeIntValue();
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Must run on the attributes' text before loadFromXml, because a shortened number looks valid once
// loaded. Eight hexadecimal digits fill 32 bits, sixteen fill 64.
bool numbersReadExactly (const juce::XmlElement& e)
{
    return numberReadsExactly (e, "numInputs") && numberReadsExactly (e, "numOutputs") && numberReadsExactly (e, "uid", 8)
           && numberReadsExactly (e, "uniqueId", 8) && numberReadsExactly (e, "fileTime", 16)
           && numberReadsExactly (e, "infoUpdateTime", 16);
}

void cut (juce::String& text)
{
    if (text.length() > maxScanTextLength)
        text = text.substring (0, maxScanTextLength);
}
} // namespace

juce::MemoryBlock makeScanRequest (const juce::String& formatName, const juce::String& fileOrIdentifier,
                                   juce::uint32 number)
{
    juce::MemoryOutputStream out;
    appendText (out, formatName);
    appendText (out, fileOrIdentifier);
    appendText (out, juce::String (number));
    return out.getMemoryBlock();
}

std::optional<ScanRequest> readScanRequest (const juce::MemoryBlock& block)
{
    const auto texts = zeroTerminatedTexts (block);

    // Exactly three: one more zero byte at the end would make a fourth, empty text and the request
    // is refused.
    if (texts.size() != 3)
        return std::nullopt;

    const auto [format, formatBytes] = texts[0];
    const auto [path, pathBytes] = texts[1];

    // Checked before String::fromUTF8, which expects valid UTF-8.
    if (! isWellFormedUtf8 (format, formatBytes) || ! isWellFormedUtf8 (path, pathBytes))
        return std::nullopt;

    ScanRequest request { juce::String::fromUTF8 (format, (int) formatBytes),
                          juce::String::fromUTF8 (path, (int) pathBytes),
                          decimalNumber (texts[2].first, texts[2].second) };

    if (request.number == 0 || request.formatName != scannedFormatName
        || ! juce::File::isAbsolutePath (request.fileOrIdentifier))
        return std::nullopt;

    return request;
}

// Skips the UTF-8, format and path checks of readScanRequest, so the worker can still put the
// right number on its answer to a request it refuses.
juce::uint32 scanRequestNumber (const juce::MemoryBlock& block)
{
    const auto texts = zeroTerminatedTexts (block);
    return texts.size() == 3 ? decimalNumber (texts[2].first, texts[2].second) : 0;
}

juce::MemoryBlock makeScanReply (const juce::OwnedArray<juce::PluginDescription>& found, juce::uint32 number)
{
    juce::XmlElement list ("LIST");
    // The list takes ownership of each element, hence the release.
    for (const auto* description : found)
        list.addChildElement (description->createXml().release());

    juce::MemoryOutputStream out;
    appendText (out, juce::String (number));
    const auto text = list.toString();
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}

juce::uint32 scanReplyNumber (const juce::MemoryBlock& block)
{
    const auto offset = replyXmlOffset (block);
    // The offset counts the zero byte too, so the digits are one fewer.
    return offset > 0 ? decimalNumber (static_cast<const char*> (block.getData()), offset - 1) : 0;
}

std::unique_ptr<juce::XmlElement> readScanReply (const juce::MemoryBlock& block)
{
    const auto offset = replyXmlOffset (block);

    // An offset of 0 covers a missing number as well as a number that is 0. The size is tested
    // before the text is converted and parsed.
    if (offset == 0 || block.getSize() > maxScanReplyBytes)
        return nullptr;

    return parseXmlSafely (stringFromUtf8Safely (static_cast<const char*> (block.getData()) + offset,
                                                 block.getSize() - offset));
}

void addDescriptionsFromReply (const juce::XmlElement* reply, const juce::String& requestedFile,
                               juce::OwnedArray<juce::PluginDescription>& result)
{
    if (reply == nullptr || ! reply->hasTagName ("LIST"))
        return;

    // Counts what this reply added, not the size of `result`, so entries already there do not use
    // up the limit, and neither do skipped children.
    int kept = 0;

    for (const auto* child : reply->getChildIterator())
    {
        if (kept >= maxScanDescriptions)
            return;

        auto description = std::make_unique<juce::PluginDescription>();

        // A plug-in in the worker can answer for any file, with any numbers: only what
        // the file asked about can describe, it can say.
        if (! numbersReadExactly (*child) || ! description->loadFromXml (*child)
            || description->pluginFormatName != scannedFormatName
            || description->fileOrIdentifier != requestedFile || ! channelCountFits (description->numInputChannels)
            || ! channelCountFits (description->numOutputChannels))
            continue;

        // Shortens only descriptive texts, by characters and not bytes. The file needs no cut, as
        // it equals the requested one.
        cut (description->name);
        cut (description->descriptiveName);
        cut (description->manufacturerName);
        cut (description->category);
        cut (description->version);
        result.add (description.release());
        ++kept;
    }
}

} // namespace ondrel
