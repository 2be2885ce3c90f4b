/*
 * Turns a device name into a fixed row of numbers and back. Both directions take the low byte of a
 * number first, so they must change together. The writer computes each chunk on its own from the
 * whole name, cutting it the same way every time; the reader needs all the chunks in order and
 * stops at the first zero byte.
 */
#include "hardware/DeviceNameChunks.h"

#include "core/SafeUtf8.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ondrel
{

namespace
{
    // The length of the name's bytes cut at a character boundary below 96 bytes. A
    // juce::String holds well-formed UTF-8, so a boundary is any byte that is not a
    // continuation byte.
    std::size_t cutLength (const char* bytes, std::size_t length) noexcept
    {
        if (length <= (std::size_t) DeviceNameChunks::maxNameBytes)
            return length;

        auto cut = (std::size_t) DeviceNameChunks::maxNameBytes;

        // bytes[cut] is the first byte left out. With a three-byte character at 94 to 96, byte 95
        // is a continuation byte, so the cut moves back to 94 and the character goes whole.
        while (cut > 0 && (((unsigned char) bytes[cut]) & 0xC0) == 0x80)
            --cut;

        return cut;
    }

    bool isChunkValue (double v) noexcept
    {
        // Must hold before the cast to an integer, which is undefined for NaN, negative or too
        // large values.
        return std::isfinite (v) && v >= 0.0 && v < DeviceNameChunks::chunkLimit && v == std::floor (v);
    }
}

double nameChunkValue (const juce::String& name, int chunk)
{
    if (chunk < 0 || chunk >= DeviceNameChunks::numChunks)
        return 0.0;

    const char* bytes = name.toRawUTF8();
    const auto length = cutLength (bytes, std::strlen (bytes));
    const auto first = (std::size_t) (chunk * DeviceNameChunks::bytesPerChunk);
    std::uint64_t value = 0;

    // Runs from the last byte down so that the first ends lowest: "AB" gives 0x4241, which is
    // 16961.
    for (int j = DeviceNameChunks::bytesPerChunk; --j >= 0;)
    {
        const auto at = first + (std::size_t) j;
        value = (value << 8) | (at < length ? (std::uint64_t) (unsigned char) bytes[at] : 0u);
    }

    return (double) value;
}

juce::String nameFromChunkValues (const double* values)
{
    if (values == nullptr)
        return {};

    char bytes[DeviceNameChunks::numChunks * DeviceNameChunks::bytesPerChunk];
    std::size_t length = 0;

    for (int k = 0; k < DeviceNameChunks::numChunks; ++k)
    {
        auto v = isChunkValue (values[k]) ? (std::uint64_t) values[k] : 0u;

        for (int j = 0; j < DeviceNameChunks::bytesPerChunk; ++j, v >>= 8)
        {
            const auto byte = (char) (v & 0xFF);

            if (byte == 0)
                return isWellFormedUtf8 (bytes, length) ? juce::String::fromUTF8 (bytes, (int) length) : juce::String();

            bytes[length++] = byte;
        }
    }

    return isWellFormedUtf8 (bytes, length) ? juce::String::fromUTF8 (bytes, (int) length) : juce::String();
}

} // namespace ondrel
