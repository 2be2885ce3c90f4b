#include "core/SafeUtf8.h"

#include "platform/FileReading.h"

#include <string>

namespace ondrel
{
namespace
{
using Byte = unsigned char;

constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

/*  The length of the well-formed sequence that starts at p (1 to 4), or 0 when the
    bytes there are ill-formed; then `maximalPart` is the number of bytes that make up
    the ill-formed part (at least 1), which become one U+FFFD. Follows the table of
    well-formed byte sequences in the Unicode standard (chapter 3, table 3-7).
*/
int wellFormedLength (const Byte* p, std::size_t available, int& maximalPart) noexcept
{
    const Byte lead = p[0];
    maximalPart = 1;

    if (lead >= 0x01 && lead <= 0x7F)
        return 1;

    int length = 0;
    Byte low = 0x80, high = 0xBF;   // the range of the second byte

    if (lead >= 0xC2 && lead <= 0xDF)       { length = 2; }
    else if (lead == 0xE0)                  { length = 3; low = 0xA0; }
    else if (lead >= 0xE1 && lead <= 0xEC)  { length = 3; }
    else if (lead == 0xED)                  { length = 3; high = 0x9F; }
    else if (lead >= 0xEE && lead <= 0xEF)  { length = 3; }
    else if (lead == 0xF0)                  { length = 4; low = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3)  { length = 4; }
    else if (lead == 0xF4)                  { length = 4; high = 0x8F; }
    else                                    { return 0; }   // NUL, a continuation byte, C0, C1, F5..FF

    for (int i = 1; i < length; ++i)
    {
        if ((std::size_t) i >= available)
            return 0;

        const Byte b = p[i];
        const bool inRange = (i == 1) ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);

        if (! inRange)
            return 0;

        maximalPart = i + 1;
    }

    return length;
}

std::size_t firstIllFormedOffset (const Byte* bytes, std::size_t numBytes) noexcept
{
    std::size_t i = 0;

    while (i < numBytes)
    {
        // A run of ASCII is by far the most common case.
        if (bytes[i] >= 0x01 && bytes[i] <= 0x7F)
        {
            ++i;
            continue;
        }

        int part = 0;
        const int length = wellFormedLength (bytes + i, numBytes - i, part);

        if (length == 0)
            return i;

        i += (std::size_t) length;
    }

    return numBytes;
}

juce::String repaired (const Byte* bytes, std::size_t numBytes, std::size_t start)
{
    std::string out;
    out.reserve (numBytes + 16);
    out.append (reinterpret_cast<const char*> (bytes), start);

    for (std::size_t i = start; i < numBytes;)
    {
        int part = 0;
        const int length = wellFormedLength (bytes + i, numBytes - i, part);

        if (length > 0)
        {
            out.append (reinterpret_cast<const char*> (bytes + i), (std::size_t) length);
            i += (std::size_t) length;
        }
        else
        {
            out.append (replacementCharacter, 3);
            i += (std::size_t) part;
        }
    }

    return juce::String (juce::CharPointer_UTF8 (out.data()), juce::CharPointer_UTF8 (out.data() + out.size()));
}
} // namespace

bool isWellFormedUtf8 (const void* data, std::size_t numBytes) noexcept
{
    return data == nullptr ? numBytes == 0
                           : firstIllFormedOffset (static_cast<const Byte*> (data), numBytes) == numBytes;
}

juce::String stringFromUtf8Safely (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    auto* bytes = static_cast<const Byte*> (data);

    if (numBytes >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3;
        numBytes -= 3;

        // The framework's (start, end) constructor looks at the first byte even of an empty range.
        if (numBytes == 0)
            return {};
    }

    const auto bad = firstIllFormedOffset (bytes, numBytes);

    if (bad == numBytes)
        return juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes)),
                             juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + numBytes)));

    return repaired (bytes, numBytes, bad);
}

juce::String sanitisedUtf8 (const juce::String& text)
{
    // A juce::String always ends with a NUL byte, so strlen finds its end safely whatever
    // its other bytes are.
    const char* raw = text.getCharPointer().getAddress();
    const auto numBytes = std::char_traits<char>::length (raw);
    const auto* bytes = reinterpret_cast<const Byte*> (raw);
    const auto bad = firstIllFormedOffset (bytes, numBytes);

    return bad == numBytes ? text : repaired (bytes, numBytes, bad);
}

bool loadTextFileSafely (const juce::File& file, std::size_t maxBytes, juce::String& text, juce::String* whyNot)
{
    juce::MemoryBlock data;
    const char* reason = nullptr;

    switch (readRegularFile (file, maxBytes, data))
    {
        case FileReadResult::ok:              break;
        case FileReadResult::missing:         reason = "no such file"; break;
        case FileReadResult::notRegularFile:  reason = "not a regular file"; break;
        case FileReadResult::tooLarge:        reason = "file too large"; break;
        case FileReadResult::failed:          reason = "file could not be read"; break;
    }

    if (reason != nullptr)
    {
        text.clear();

        if (whyNot != nullptr)
            *whyNot = reason;

        return false;
    }

    text = stringFromUtf8Safely (data.getData(), data.getSize());
    return true;
}

} // namespace ondrel
