#include "pads/SafeAudioFile.h"

#include "core/SafeUtf8.h"
#include "core/Translation.h"
#include "pads/FlacAudioReader.h"
#include "pads/MpegAudioReader.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ondrel
{

//==============================================================================
/*  What the framework's reader reads from: a header made here (empty for the compressed
    kinds) followed by one range of the file. A read the file cannot fill is remembered,
    so that the reader can stop there.
*/
class CheckedAudioReader::Source final : public juce::InputStream
{
public:
    Source (std::unique_ptr<juce::InputStream> fileStream, juce::MemoryBlock headerBytes, juce::int64 offset, juce::int64 bytes)
        : file (std::move (fileStream)), head (std::move (headerBytes)), fileOffset (offset), fileBytes (std::max<juce::int64> (bytes, 0))
    {
    }

    juce::int64 getTotalLength() override { return (juce::int64) head.getSize() + fileBytes; }

    bool isExhausted() override
    {
        const bool atEnd = position >= getTotalLength();
        endsMet += atEnd ? 1 : 0;
        return atEnd;
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        if (maxBytes <= 0)
            return 0;

        auto* out = static_cast<char*> (destination);
        const auto wanted = (int) std::min<juce::int64> (maxBytes, getTotalLength() - position);
        int done = 0;
        endsMet += wanted <= 0 ? 1 : 0;

        const auto headSize = (juce::int64) head.getSize();
        if (position < headSize && wanted > 0)
        {
            const auto n = (int) std::min<juce::int64> (wanted, headSize - position);
            std::memcpy (out, static_cast<const char*> (head.getData()) + position, (size_t) n);
            done += n;
            position += n;
        }

        if (done < wanted)
        {
            const auto inFile = fileOffset + (position - headSize);
            if (file->getPosition() != inFile)
                file->setPosition (inFile);

            const auto asked = wanted - done;
            const auto got = std::max (file->read (out + done, asked), 0);
            done += got;
            position += got;

            if (got < asked && (shortReadAt < 0 || position < shortReadAt))
                shortReadAt = position;
        }

        return done;
    }

    /** Where in this stream the first read the file could not fill ended; -1 for none. */
    juce::int64 shortReadAt = -1;
    /** How often a reader asked for more at the end of the stream, or whether it was at
        the end and was told so: a decoder that does so has nothing more to decode. */
    int endsMet = 0;

private:
    std::unique_ptr<juce::InputStream> file;
    juce::MemoryBlock head;
    juce::int64 fileOffset, fileBytes;
    juce::int64 position = 0;
};

namespace
{
//==============================================================================
// The most frames one byte of a compressed stream can code, above what its smallest
// frames hold: a FLAC frame of 65535 constant samples takes about 16 bytes, a page of
// short Vorbis packets about 2000 frames a byte, an MPEG audio frame at its lowest rate
// 8 frames a byte.
constexpr juce::int64 flacFramesPerByte = 4096;
constexpr juce::int64 vorbisFramesPerByte = 2048;
constexpr juce::int64 mpegFramesPerByte = 64;

/** The most chunks a WAV or AIFF file may have, nested ones included (real files have a few). */
constexpr int maxChunks = 10000;
/** The largest iXML or axml text that is checked; a larger one is refused as damage. */
constexpr juce::int64 maxTextChunkBytes = 16 * 1024 * 1024;
/** The largest format chunk (an extensible WAV's is 40 bytes, an AIFC's about 30). */
constexpr juce::int64 maxFormatChunkBytes = 4096;

bool isFourCc (const std::uint8_t* bytes, const char* id) noexcept
{
    return std::memcmp (bytes, id, 4) == 0;
}

std::uint32_t littleEndian32 (const std::uint8_t* b) noexcept
{
    return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
}

std::uint16_t littleEndian16 (const std::uint8_t* b) noexcept
{
    return (std::uint16_t) (b[0] | (b[1] << 8));
}

std::uint64_t littleEndian64 (const std::uint8_t* b) noexcept
{
    return (std::uint64_t) littleEndian32 (b) | ((std::uint64_t) littleEndian32 (b + 4) << 32);
}

std::uint32_t bigEndian32 (const std::uint8_t* b) noexcept
{
    return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | (std::uint32_t) b[3];
}

std::uint16_t bigEndian16 (const std::uint8_t* b) noexcept
{
    return (std::uint16_t) ((b[0] << 8) | b[1]);
}

void putLittleEndian32 (std::uint8_t* b, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        b[i] = (std::uint8_t) (v >> (8 * i));
}

void putBigEndian32 (std::uint8_t* b, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        b[i] = (std::uint8_t) (v >> (24 - 8 * i));
}

bool isMpegFrameHeader (const std::uint8_t* b) noexcept
{
    // The sync, a layer, a bit rate that is neither free nor invalid, a known sample rate.
    return b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && (b[1] & 0x06) != 0 && (b[1] & 0x18) != 0x08
           && (b[2] >> 4) != 0x0f && (b[2] >> 4) != 0 && ((b[2] >> 2) & 0x03) != 0x03;
}

bool isSampleSize (int bits) noexcept
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/** What an extensible WAV's sub-format identifier names, of what the framework reads. */
enum class ExtensibleKind
{
    integers,
    floats,
    other
};

/** What an AIFC's compression type names, of what the framework reads. */
// The refusals the user is told in a sentence of their own (refusalReasonText).
constexpr const char* doubleFloatRefusal = "64-bit float samples are not supported: save it as 32-bit float or 24-bit.";
constexpr const char* channelsRefusal = "It has more than 64 channels.";
constexpr const char* companderRefusal = "mu-law and A-law are not supported.";

// The format tags of A-law and mu-law samples in a WAV file's format chunk.
constexpr int waveFormatALaw = 6, waveFormatMuLaw = 7;

enum class AifcCompression
{
    integers,   ///< big- or little-endian
    floats,
    doubles,    ///< 64-bit floats
    companded,  ///< mu-law or A-law
    other
};

AifcCompression aifcCompressionOf (const std::uint8_t* type) noexcept
{
    if (isFourCc (type, "NONE") || isFourCc (type, "twos") || isFourCc (type, "sowt"))
        return AifcCompression::integers;
    if (isFourCc (type, "fl32") || isFourCc (type, "FL32"))
        return AifcCompression::floats;
    if (isFourCc (type, "fl64") || isFourCc (type, "FL64"))
        return AifcCompression::doubles;
    if (isFourCc (type, "ulaw") || isFourCc (type, "ULAW") || isFourCc (type, "alaw") || isFourCc (type, "ALAW"))
        return AifcCompression::companded;
    return AifcCompression::other;
}

ExtensibleKind extensibleKindOf (const std::uint8_t* guid) noexcept
{
    // In the file's byte order: the PCM and IEEE float sub-formats, and ambisonic PCM.
    static constexpr std::uint8_t pcm[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    static constexpr std::uint8_t ieeeFloat[16] = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    static constexpr std::uint8_t ambisonic[16] = { 1, 0, 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 };

    if (std::memcmp (guid, pcm, 16) == 0 || std::memcmp (guid, ambisonic, 16) == 0)
        return ExtensibleKind::integers;
    if (std::memcmp (guid, ieeeFloat, 16) == 0)
        return ExtensibleKind::floats;
    return ExtensibleKind::other;
}

/** Reads exactly n bytes at the position; false when the file holds fewer. */
bool readAt (juce::InputStream& in, juce::int64 position, void* destination, int n)
{
    return in.setPosition (position) && in.read (destination, n) == n;
}

//==============================================================================
/** What the chunk walk found: the header the framework's reader is given and the range
    of the file that holds the frames. */
struct Layout
{
    juce::String refusal;   ///< why the file is refused; empty when it can be read
    juce::MemoryBlock head;
    juce::int64 dataOffset = 0, dataBytes = 0;
    juce::int64 claimedFrames = 0;
    int bytesPerFrame = 0;
    /** The frames the framework's reader is told once it is made, as its header cannot
        name them (an AIFF's count is a signed 32-bit number to it); -1: as the header says. */
    juce::int64 framesToTell = -1;
};

Layout refused (const juce::String& why)
{
    Layout layout;
    layout.refusal = why;
    return layout;
}

/** The well-formed UTF-8 check of an iXML or axml text: the bytes up to the first NUL
    (writers pad these texts with NULs), as the framework would make a text of them. */
bool isReadableText (juce::InputStream& in, juce::int64 position, juce::int64 size)
{
    if (size > maxTextChunkBytes)
        return false;
    if (size <= 0)
        return true;

    juce::MemoryBlock text ((size_t) size);
    if (! readAt (in, position, text.getData(), (int) size))
        return false;

    const auto* bytes = static_cast<const char*> (text.getData());
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, (size_t) size));
    return isWellFormedUtf8 (bytes, end != nullptr ? (size_t) (end - bytes) : (size_t) size);
}

/** The sub-chunks of a LIST chunk, which must each lie inside it. */
bool listFits (juce::InputStream& in, juce::int64 bodyStart, juce::int64 bodySize, int& chunks)
{
    const auto end = bodyStart + bodySize;
    auto position = bodyStart + 4;   // the list's type

    while (position + 8 <= end)
    {
        if (++chunks > maxChunks)
            return false;

        std::uint8_t header[8];
        if (! readAt (in, position, header, 8))
            return false;

        const auto size = (juce::int64) littleEndian32 (header + 4);
        if (position + 8 + size > end)
            return false;

        position += 8 + size + (size & 1);
    }

    return true;
}

//==============================================================================
Layout walkWav (juce::InputStream& in, juce::int64 fileSize)
{
    std::uint8_t top[12];
    if (fileSize < 12 || ! readAt (in, 0, top, 12) || ! isFourCc (top + 8, "WAVE"))
        return refused ("not a WAVE file");

    const bool rf64 = isFourCc (top, "RF64");
    const auto riffSize = (juce::int64) littleEndian32 (top + 4);

    // A RIFF size that fits the file bounds the walk (bytes after it, such as an
    // appended tag, are no chunks); one that does not (a cut file, a streaming writer's
    // 0 or -1) leaves the file's end as the bound.
    auto end = ! rf64 && riffSize >= 4 && riffSize + 8 <= fileSize ? riffSize + 8 : fileSize;

    juce::int64 position = 12, rf64DataSize = -1;
    juce::int64 formatStart = -1, formatSize = 0;
    int formatTag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveData = false;
    juce::int64 dataStart = 0, dataDeclared = 0, dataAvailable = 0;
    int chunks = 0;

    while (position + 8 <= end)
    {
        if (++chunks > maxChunks)
            return refused ("too many chunks");

        std::uint8_t header[8];
        if (! readAt (in, position, header, 8))
            return refused ("unreadable chunk header");

        const auto bodyStart = position + 8;
        auto size = (juce::int64) littleEndian32 (header + 4);

        if (rf64 && isFourCc (header, "ds64"))
        {
            std::uint8_t sizes[16];
            if (size < 28 || bodyStart + size > fileSize || ! readAt (in, bodyStart, sizes, 16))
                return refused ("a damaged ds64 chunk");

            rf64DataSize = (juce::int64) std::min<std::uint64_t> (littleEndian64 (sizes + 8), (std::uint64_t) std::numeric_limits<juce::int64>::max() / 2);

            // So does an RF64 size there, as a RIFF size does: a take whose writer was
            // killed holds samples past the ones its header names, which are no chunks.
            const auto rf64RiffSize = littleEndian64 (sizes);
            if (rf64RiffSize >= 4 && rf64RiffSize <= (std::uint64_t) fileSize - 8)
                end = (juce::int64) rf64RiffSize + 8;
        }
        else if (isFourCc (header, "data"))
        {
            if (rf64 && size == 0xffffffff)
                size = rf64DataSize;

            if (! haveData && size >= 0)
            {
                haveData = true;
                dataStart = bodyStart;
                dataDeclared = size;
                dataAvailable = std::min (size, fileSize - bodyStart);
            }

            // Sample data that runs past the end is a cut file: read what is there, and
            // nothing after it can be a chunk.
            if (size < 0 || bodyStart + size >= fileSize)
                break;
        }
        else
        {
            if (bodyStart + size > fileSize)
                return refused ("a chunk runs past the end of the file");

            if (isFourCc (header, "fmt "))
            {
                std::uint8_t format[16];
                if (size < 16 || size > maxFormatChunkBytes || ! readAt (in, bodyStart, format, 16))
                    return refused ("a damaged format chunk");

                formatStart = bodyStart;
                formatSize = size;
                formatTag = littleEndian16 (format);
                channels = littleEndian16 (format + 2);
                rate = littleEndian32 (format + 4);
                bits = littleEndian16 (format + 14);
            }
            else if (isFourCc (header, "LIST"))
            {
                if (size < 4 || ! listFits (in, bodyStart, size, chunks))
                    return refused ("a list chunk runs past its end");
            }
            else if (isFourCc (header, "iXML") || isFourCc (header, "axml"))
            {
                if (! isReadableText (in, bodyStart, size))
                    return refused ("a metadata text that is not UTF-8");
            }
        }

        position = bodyStart + size + (size & 1);
    }

    if (formatStart < 0 || ! haveData)
        return refused ("no format or no sample data");

    // An extensible format names its samples by its sub-format: integers (plain or
    // ambisonic) or floats, as the framework tells them apart.
    bool floats = formatTag == 3;
    if (formatTag == 0xfffe)
    {
        std::uint8_t subFormat[16];
        if (formatSize < 40 || ! readAt (in, formatStart + 24, subFormat, 16))
            return refused ("a damaged format chunk");

        const auto kind = extensibleKindOf (subFormat);
        if (kind == ExtensibleKind::other)
            return refused (littleEndian16 (subFormat) == waveFormatALaw || littleEndian16 (subFormat) == waveFormatMuLaw
                                ? juce::String (companderRefusal)
                                : juce::String ("not PCM or float samples"));

        floats = kind == ExtensibleKind::floats;
    }
    else if (formatTag == waveFormatALaw || formatTag == waveFormatMuLaw)
    {
        return refused (companderRefusal);
    }
    else if (formatTag != 1 && formatTag != 3)
    {
        return refused ("not PCM or float samples");
    }

    if (floats && bits == 64)
        return refused (doubleFloatRefusal);
    if (channels > maxAudioFileChannels)
        return refused (channelsRefusal);

    // The framework reads floats of 32 bits only, any other size as integers.
    if (channels < 1 || ! isSampleSize (bits) || (floats && bits != 32) || rate == 0 || (double) rate > highestAudioFileRate)
        return refused ("a sample format that cannot be read");

    Layout layout;
    layout.bytesPerFrame = channels * bits / 8;
    layout.dataOffset = dataStart;
    layout.claimedFrames = dataDeclared / layout.bytesPerFrame;

    layout.dataBytes = dataAvailable / layout.bytesPerFrame * layout.bytesPerFrame;

    // RIFF, WAVE, the format chunk as the file has it, and the data chunk's header; data
    // that a 32-bit size cannot name gets the framework an RF64 header, its sizes in a
    // ds64 chunk.
    const auto formatPadded = formatSize + (formatSize & 1);
    const auto headRiffSize = 4 + 8 + formatPadded + 8 + layout.dataBytes;
    const bool bigData = headRiffSize > (juce::int64) 0xffffffffu;
    const int ds64Bytes = bigData ? 8 + 28 : 0;
    layout.head.setSize ((size_t) (12 + ds64Bytes + 8 + formatPadded + 8), true);
    auto* head = static_cast<std::uint8_t*> (layout.head.getData());
    std::memcpy (head, bigData ? "RF64" : "RIFF", 4);
    putLittleEndian32 (head + 4, bigData ? 0xffffffffu : (std::uint32_t) headRiffSize);
    std::memcpy (head + 8, "WAVE", 4);

    auto* format = head + 12;
    if (bigData)
    {
        std::memcpy (head + 12, "ds64", 4);
        putLittleEndian32 (head + 16, 28);
        putLittleEndian32 (head + 20, (std::uint32_t) ((headRiffSize + ds64Bytes) & 0xffffffff));
        putLittleEndian32 (head + 24, (std::uint32_t) ((headRiffSize + ds64Bytes) >> 32));
        putLittleEndian32 (head + 28, (std::uint32_t) (layout.dataBytes & 0xffffffff));
        putLittleEndian32 (head + 32, (std::uint32_t) (layout.dataBytes >> 32));
        format = head + 12 + ds64Bytes;
    }

    std::memcpy (format, "fmt ", 4);
    putLittleEndian32 (format + 4, (std::uint32_t) formatSize);

    if (! readAt (in, formatStart, format + 8, (int) formatSize))
        return refused ("unreadable format chunk");

    // No channel mask: the framework's layout of one is never needed, and a mask that
    // does not fit the channels reaches undefined behaviour there.
    if (formatTag == 0xfffe)
        putLittleEndian32 (format + 8 + 20, 0);

    auto* data = format + 8 + formatPadded;
    std::memcpy (data, "data", 4);
    putLittleEndian32 (data + 4, bigData ? 0xffffffffu : (std::uint32_t) layout.dataBytes);
    return layout;
}

//==============================================================================
Layout walkAiff (juce::InputStream& in, juce::int64 fileSize)
{
    std::uint8_t top[12];
    if (fileSize < 12 || ! readAt (in, 0, top, 12) || ! (isFourCc (top + 8, "AIFF") || isFourCc (top + 8, "AIFC")))
        return refused ("not an AIFF file");

    const auto formSize = (juce::int64) bigEndian32 (top + 4);
    const auto end = formSize >= 4 && formSize + 8 <= fileSize ? formSize + 8 : fileSize;

    // A plain AIFF's common chunk ends with its rate; only an AIFC's names a compression.
    const bool aifc = isFourCc (top + 8, "AIFC");
    auto compression = AifcCompression::integers;

    juce::int64 position = 12;
    juce::int64 commonStart = -1, commonSize = 0;
    int channels = 0, bits = 0;
    juce::int64 commonFrames = 0;
    bool haveData = false;
    juce::int64 dataStart = 0, dataDeclared = 0, dataAvailable = 0;
    int chunks = 0;

    while (position + 8 <= end)
    {
        if (++chunks > maxChunks)
            return refused ("too many chunks");

        std::uint8_t header[8];
        if (! readAt (in, position, header, 8))
            return refused ("unreadable chunk header");

        const auto bodyStart = position + 8;
        const auto size = (juce::int64) bigEndian32 (header + 4);

        if (isFourCc (header, "SSND"))
        {
            std::uint8_t offsets[8];
            if (size < 8 || ! readAt (in, bodyStart, offsets, 8))
                return refused ("a damaged sound data chunk");

            const auto offset = (juce::int64) bigEndian32 (offsets);
            if (! haveData)
            {
                haveData = true;
                dataStart = bodyStart + 8 + offset;
                dataDeclared = std::max<juce::int64> (size - 8 - offset, 0);
                dataAvailable = juce::jlimit ((juce::int64) 0, dataDeclared, fileSize - dataStart);
            }

            if (bodyStart + size >= fileSize)
                break;
        }
        else
        {
            if (bodyStart + size > fileSize)
                return refused ("a chunk runs past the end of the file");

            if (isFourCc (header, "COMM"))
            {
                std::uint8_t common[22];
                const auto wanted = aifc && size > 18 ? 22 : 8;
                if (size < 18 || size > maxFormatChunkBytes || (aifc && size > 18 && size < 22)
                    || ! readAt (in, bodyStart, common, wanted))
                    return refused ("a damaged common chunk");

                commonStart = bodyStart;
                commonSize = size;
                channels = bigEndian16 (common);
                commonFrames = (juce::int64) bigEndian32 (common + 2);
                bits = bigEndian16 (common + 6);
                compression = wanted == 22 ? aifcCompressionOf (common + 18) : AifcCompression::integers;
            }
        }

        position = bodyStart + size + (size & 1);
    }

    if (commonStart < 0 || ! haveData)
        return refused ("no common chunk or no sound data");

    if (compression == AifcCompression::doubles)
        return refused (doubleFloatRefusal);
    if (compression == AifcCompression::companded)
        return refused (companderRefusal);
    if (compression == AifcCompression::other)
        return refused ("not PCM or float samples");
    if (channels > maxAudioFileChannels)
        return refused (channelsRefusal);

    // The framework reads floats of 32 bits only, any other size as integers.
    if (channels < 1 || ! isSampleSize (bits) || (compression == AifcCompression::floats && bits != 32))
        return refused ("a sample format that cannot be read");

    Layout layout;
    layout.bytesPerFrame = channels * bits / 8;
    layout.dataOffset = dataStart;
    layout.claimedFrames = std::min (commonFrames, dataDeclared / layout.bytesPerFrame);
    // The sound data chunk's size, a 32-bit number, counts its 8 bytes of offset and block size too.
    layout.dataBytes = std::min (dataAvailable, (juce::int64) 0xffffffffu - 8) / layout.bytesPerFrame * layout.bytesPerFrame;

    const auto frames = std::min (commonFrames, layout.dataBytes / layout.bytesPerFrame);
    layout.dataBytes = frames * layout.bytesPerFrame;

    // FORM, the form type, the common chunk with the frames really there (a plain AIFF's
    // without what follows its rate, which the framework would read as a compression), and
    // the sound data chunk's header (no offset, no block size).
    if (! aifc)
        commonSize = 18;

    const auto commonPadded = commonSize + (commonSize & 1);
    layout.head.setSize ((size_t) (12 + 8 + commonPadded + 16), true);
    auto* head = static_cast<std::uint8_t*> (layout.head.getData());
    // The framework's reader takes the FORM size for a signed 32-bit number: past 2 GiB
    // it is given the size of the header alone, after which its walk stops anyway.
    std::memcpy (head, "FORM", 4);
    const auto headFormSize = 4 + 8 + commonPadded + 16 + layout.dataBytes;
    putBigEndian32 (head + 4, (std::uint32_t) (headFormSize <= 0x7fffffff ? headFormSize : 4 + 8 + commonPadded + 16));
    std::memcpy (head + 8, top + 8, 4);
    std::memcpy (head + 12, "COMM", 4);
    putBigEndian32 (head + 16, (std::uint32_t) commonSize);

    if (! readAt (in, commonStart, head + 20, (int) commonSize))
        return refused ("unreadable common chunk");

    // The framework reads the count as a signed 32-bit number: 2^31 frames or more (8-bit
    // mono past 2 GiB) are told to its reader once it is made.
    putBigEndian32 (head + 22, (std::uint32_t) std::min<juce::int64> (frames, 0x7fffffff));
    if (frames > 0x7fffffff)
        layout.framesToTell = frames;

    auto* data = head + 20 + commonPadded;
    std::memcpy (data, "SSND", 4);
    putBigEndian32 (data + 4, (std::uint32_t) (8 + layout.dataBytes));
    return layout;
}

//==============================================================================
const char* canonicalExtension (AudioFileKind kind) noexcept
{
    switch (kind)
    {
        case AudioFileKind::wav:        return ".wav";
        case AudioFileKind::aiff:       return ".aiff";
        case AudioFileKind::flac:       return ".flac";
        case AudioFileKind::oggVorbis:  return ".ogg";
        case AudioFileKind::mp3:        return ".mp3";
        case AudioFileKind::unknown:    break;
    }

    return nullptr;
}

/** The format of the manager that reads the kind, or null. */
juce::AudioFormat* formatFor (juce::AudioFormatManager& formats, AudioFileKind kind)
{
    const auto* extension = canonicalExtension (kind);

    if (extension != nullptr)
        for (auto* format : formats)
            if (format->getFileExtensions().contains (extension, true))
                return format;

    return nullptr;
}

/** The kinds to try, in turn: a container or stream whose bytes say what it is is only
    that; otherwise the compressed format the name gives, then MP3 when the bytes are MP3. */
std::vector<AudioFileKind> kindsToTry (AudioFileKind byName, AudioFileKind byBytes)
{
    switch (byBytes)
    {
        case AudioFileKind::wav:
        case AudioFileKind::aiff:
        case AudioFileKind::flac:
        case AudioFileKind::oggVorbis:
            return { byBytes };

        case AudioFileKind::mp3:
        case AudioFileKind::unknown:
            break;
    }

    std::vector<AudioFileKind> kinds;
    if (byName == AudioFileKind::flac || byName == AudioFileKind::oggVorbis)
        kinds.push_back (byName);
    if (byBytes == AudioFileKind::mp3)
        kinds.push_back (AudioFileKind::mp3);
    return kinds;
}

juce::int64 framesPerByteOf (AudioFileKind kind) noexcept
{
    return kind == AudioFileKind::flac        ? flacFramesPerByte
           : kind == AudioFileKind::oggVorbis ? vorbisFramesPerByte
                                              : mpegFramesPerByte;
}

/** Float samples that are not finite made 0, the others held to ±heldSampleLimit. */
void holdFloatSamples (int* const* channels, int numChannels, int offset, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        if (auto* samples = reinterpret_cast<float*> (channels[c]))
            for (int i = offset; i < offset + numSamples; ++i)
            {
                const auto v = samples[i];
                samples[i] = std::isfinite (v) ? juce::jlimit (-heldSampleLimit, heldSampleLimit, v) : 0.0f;
            }
}
} // namespace

//==============================================================================
AudioFileKind audioFileKindOfName (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav" || extension == ".bwf")
        return AudioFileKind::wav;
    if (extension == ".aif" || extension == ".aiff")
        return AudioFileKind::aiff;
    if (extension == ".flac")
        return AudioFileKind::flac;
    if (extension == ".ogg")
        return AudioFileKind::oggVorbis;
    if (extension == ".mp3")
        return AudioFileKind::mp3;

    return AudioFileKind::unknown;
}

AudioFileKind audioFileKindOfBytes (const void* data, std::size_t size) noexcept
{
    const auto* b = static_cast<const std::uint8_t*> (data);

    if (size >= 12 && (isFourCc (b, "RIFF") || isFourCc (b, "RF64")) && isFourCc (b + 8, "WAVE"))
        return AudioFileKind::wav;
    if (size >= 12 && isFourCc (b, "FORM") && (isFourCc (b + 8, "AIFF") || isFourCc (b + 8, "AIFC")))
        return AudioFileKind::aiff;
    if (size >= 4 && isFourCc (b, "fLaC"))
        return AudioFileKind::flac;
    if (size >= 4 && isFourCc (b, "OggS"))
        return AudioFileKind::oggVorbis;
    if ((size >= 3 && std::memcmp (b, "ID3", 3) == 0) || (size >= 4 && isMpegFrameHeader (b)))
        return AudioFileKind::mp3;

    return AudioFileKind::unknown;
}

juce::String refusalReasonText (const juce::String& whyNot)
{
    if (whyNot == doubleFloatRefusal)
        return translate ("64-bit float samples are not supported: save it as 32-bit float or 24-bit.");
    if (whyNot == channelsRefusal)
        return translate ("It has more than 64 channels.");
    if (whyNot == companderRefusal)
        return translate ("mu-law and A-law are not supported.");

    // What the chunk walk finds wrong with the file's own structure.
    static const char* const damagedHeader[] = { "unreadable chunk header", "a damaged ds64 chunk", "a chunk runs past the end of the file",
                                                 "a damaged format chunk", "a list chunk runs past its end", "no format or no sample data",
                                                 "too many chunks", "a damaged common chunk", "a damaged sound data chunk",
                                                 "no common chunk or no sound data", "unreadable format chunk", "unreadable common chunk",
                                                 "a metadata text that is not UTF-8" };
    for (const auto* why : damagedHeader)
        if (whyNot == why)
            return translate ("Its header is damaged.");

    return {};
}

juce::String unreadableAudioFileText (const juce::String& fileName, const juce::String& whyNot)
{
    const auto text = translate ("Cannot read \"{1}\".", fileName);
    const auto reason = refusalReasonText (whyNot);
    return reason.isEmpty() ? text : text + " " + reason;
}

juce::String truncatedAudioFileText (const juce::String& fileName)
{
    return translate ("\"{1}\" holds less than its header says: only that part is used.", fileName);
}

//==============================================================================
CheckedAudioReader::CheckedAudioReader (std::unique_ptr<juce::AudioFormatReader> reader, Source& s, AudioFileKind k,
                                        juce::int64 claimedFrames, juce::int64 boundFrames, juce::int64 start, int frameBytes)
    : juce::AudioFormatReader (nullptr, reader->getFormatName()),
      inner (std::move (reader)),
      source (s),
      fileKind (k),
      claimed (std::max<juce::int64> (claimedFrames, 0)),
      readable (juce::jlimit ((juce::int64) 0, inner->lengthInSamples, boundFrames)),
      dataStart (start),
      bytesPerFrame (frameBytes)
{
    sampleRate = inner->sampleRate;
    bitsPerSample = inner->bitsPerSample;
    numChannels = inner->numChannels;
    usesFloatingPointData = inner->usesFloatingPointData;
    lengthInSamples = readable;
    endsMetAtOpen = source.endsMet;   // a decoder may read the end of the file as it opens it
}

int CheckedAudioReader::readUpTo (int wanted, int piece, const std::function<std::array<float*, 2> (int, int)>& prepare)
{
    const int channels = numChannels >= 2 ? 2 : 1;
    int done = 0;
    while (done < wanted)
    {
        const int frames = std::min (piece, wanted - done);
        const auto destinations = prepare (done, frames);
        if (! read (destinations.data(), channels, done, frames))
            break;

        if (readable < done + frames)
            return (int) juce::jlimit ((juce::int64) 0, (juce::int64) done + frames, readable);

        done += frames;
    }
    return done;
}

bool CheckedAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, readable);

    if (numSamples <= 0)
        return true;

    const bool ok = inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    // A compressed stream's decoder found that its sound ends sooner: what it delivered is
    // all there is (it filled the rest of the read with silence).
    if (dataStart < 0 && inner->lengthInSamples < readable)
    {
        readable = std::max<juce::int64> (inner->lengthInSamples, 0);
        lengthInSamples = readable;
    }

    // A read the file could not fill: the frames before it are real, those after it are
    // silence, and none after it is offered again.
    if (dataStart >= 0 && source.shortReadAt >= 0)
    {
        const auto whole = juce::jlimit ((juce::int64) 0, readable, (source.shortReadAt - dataStart) / bytesPerFrame);

        if (whole < startSampleInFile + numSamples)
        {
            const auto kept = (int) std::max<juce::int64> (whole - startSampleInFile, 0);
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    std::fill (destChannels[c] + startOffsetInDestBuffer + kept, destChannels[c] + startOffsetInDestBuffer + numSamples, 0);
        }

        readable = std::min (readable, whole);
        lengthInSamples = readable;
    }

    if (! ok && ! (dataStart < 0 && readable < startSampleInFile + numSamples))
        return false;

    if (usesFloatingPointData)
        holdFloatSamples (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);

    // libFLAC and libmpg123 say where their streams end; the framework's Vorbis reader
    // gives silence past it.
    if (fileKind == AudioFileKind::oggVorbis)
        endAtDecoderSilence (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    return true;
}

void CheckedAudioReader::endAtDecoderSilence (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                              juce::int64 startSampleInFile, int numSamples)
{
    // A compressed file cut short: its decoder met the end of the file, gives what it
    // still holds and then only the framework's silence. A complete file's decoder meets
    // the end only within its last few thousand frames, so a long silence after the end
    // was met is the framework's: the file ends with the last sound before it.
    if (dryFrom < 0)
    {
        if (source.endsMet == endsMetAtOpen)
            return;

        dryFrom = lastSoundEnd = startSampleInFile;
    }

    const auto isSound = [&] (int i)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (const auto* samples = destChannels[c])
            {
                const auto k = startOffsetInDestBuffer + i;
                if (usesFloatingPointData ? reinterpret_cast<const float*> (samples)[k] != 0.0f : samples[k] != 0)
                    return true;
            }
        return false;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        if (isSound (i))
        {
            lastSoundEnd = startSampleInFile + i + 1;
            silentRun = 0;
        }
        else if (++silentRun >= silenceAfterTheEnd)
        {
            readable = std::min (readable, lastSoundEnd);
            lengthInSamples = readable;
            return;
        }
    }
}

//==============================================================================
std::unique_ptr<CheckedAudioReader> openAudioFileSafely (juce::AudioFormatManager& formats, const juce::File& file, juce::String* whyNot)
{
    const auto refuse = [whyNot] (const juce::String& why) -> std::unique_ptr<CheckedAudioReader>
    {
        if (whyNot != nullptr)
            *whyNot = why;
        return {};
    };

    auto probe = openRegularFileForReading (file);
    if (probe == nullptr)
        return refuse ("not a regular file");

    const auto fileSize = probe->getTotalLength();
    std::uint8_t first[12] = {};
    const auto firstBytes = (std::size_t) std::max (probe->read (first, (int) sizeof (first)), 0);

    const auto kinds = kindsToTry (audioFileKindOfName (file), audioFileKindOfBytes (first, firstBytes));
    if (kinds.empty())
        return refuse ("neither its name nor its bytes name a format that is read");

    juce::String why = "no decoder reads it";

    for (const auto kind : kinds)
    {
        // MPEG audio is decoded by libmpg123 (the framework's MP3 reader writes past its
        // arrays on damaged frames) and FLAC by libFLAC (the framework's FLAC reader plays
        // a stream it cannot decode as silence, as long as its header claims).
        const bool ownDecoder = kind == AudioFileKind::mp3 || kind == AudioFileKind::flac;
        auto* format = ownDecoder ? nullptr : formatFor (formats, kind);
        if (format == nullptr && ! ownDecoder)
            continue;

        Layout layout;
        if (kind == AudioFileKind::wav || kind == AudioFileKind::aiff)
        {
            layout = kind == AudioFileKind::wav ? walkWav (*probe, fileSize) : walkAiff (*probe, fileSize);
            if (layout.refusal.isNotEmpty())
                return refuse (layout.refusal);
        }
        else
        {
            layout.dataOffset = 0;
            layout.dataBytes = fileSize;
        }

        auto stream = openRegularFileForReading (file);
        if (stream == nullptr)
            return refuse ("not a regular file");

        // The frames of an uncompressed file follow the header made for it.
        const auto framesStart = (juce::int64) layout.head.getSize();
        auto buffered = std::make_unique<juce::BufferedInputStream> (stream.release(), 32768, true);
        juce::int64 mpegClaim = -1;
        auto* source = new CheckedAudioReader::Source (std::move (buffered), std::move (layout.head), layout.dataOffset, layout.dataBytes);
        auto reader = format != nullptr                 ? std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (source, true))
                      : kind == AudioFileKind::flac ? createFlacAudioReader (source)
                                                    : createMpegAudioReader (source, &mpegClaim);
        if (reader == nullptr)
        {
            why = ownDecoder ? "its decoder finds no sound in it" : "no decoder reads it";
            continue;
        }

        if (! (reader->sampleRate > 0.0 && reader->sampleRate <= highestAudioFileRate) || reader->numChannels < 1
            || (int) reader->numChannels > maxAudioFileChannels || reader->lengthInSamples < 0)
        {
            why = "a rate or channel count that cannot be read";
            continue;
        }

        if (layout.framesToTell > reader->lengthInSamples)
            reader->lengthInSamples = layout.framesToTell;

        const bool uncompressed = kind == AudioFileKind::wav || kind == AudioFileKind::aiff;
        const auto claimed = uncompressed ? layout.claimedFrames : kind == AudioFileKind::mp3 ? mpegClaim : reader->lengthInSamples;
        const auto bound = uncompressed ? layout.dataBytes / layout.bytesPerFrame
                                        : std::min (reader->lengthInSamples,
                                                    fileSize > std::numeric_limits<juce::int64>::max() / framesPerByteOf (kind)
                                                        ? reader->lengthInSamples
                                                        : fileSize * framesPerByteOf (kind));

        return std::unique_ptr<CheckedAudioReader> (
            new CheckedAudioReader (std::move (reader), *source, kind, claimed, bound, uncompressed ? framesStart : -1,
                                    uncompressed ? layout.bytesPerFrame : 1));
    }

    return refuse (why);
}

} // namespace ondrel
