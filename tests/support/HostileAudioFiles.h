#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** Bytes of a file written one field at a time, for audio files built by hand. */
class ByteWriter
{
public:
    ByteWriter& tag (const char* fourCc) { return raw (fourCc, 4); }
    ByteWriter& le16 (int v) { return put ((std::uint32_t) v, 2, false); }
    ByteWriter& le32 (std::uint32_t v) { return put (v, 4, false); }
    ByteWriter& be16 (int v) { return put ((std::uint32_t) v, 2, true); }
    ByteWriter& be32 (std::uint32_t v) { return put (v, 4, true); }
    ByteWriter& text (const char* text) { return raw (text, std::strlen (text)); }
    ByteWriter& fill (int count, std::uint8_t value) { bytes.insert (bytes.end(), (std::size_t) count, value); return *this; }

    ByteWriter& floatLe (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, 4);
        return le32 (bits);
    }

    /** Frames of a 16-bit sine of period 100 frames, peak `level`. */
    ByteWriter& tone16 (int frames, float level = 0.5f)
    {
        for (int i = 0; i < frames; ++i)
            le16 ((int) std::lround (level * 32767.0 * std::sin (2.0 * 3.141592653589793 * i / 100.0)));
        return *this;
    }

    std::size_t size() const noexcept { return bytes.size(); }

    /** Overwrites 4 little- or big-endian bytes at the offset. */
    void patch32 (std::size_t offset, std::uint32_t v, bool bigEndian = false)
    {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[offset + i] = (std::uint8_t) (v >> (bigEndian ? 24 - 8 * i : 8 * i));
    }

    juce::File writeTo (const juce::File& file) const
    {
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** The n bytes as they are, NULs included. */
    ByteWriter& raw (const char* data, std::size_t n)
    {
        bytes.insert (bytes.end(), data, data + n);
        return *this;
    }

private:

    ByteWriter& put (std::uint32_t v, std::size_t n, bool bigEndian)
    {
        for (std::size_t i = 0; i < n; ++i)
            bytes.push_back ((std::uint8_t) (v >> (bigEndian ? 8 * (n - 1 - i) : 8 * i)));
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

/** "RIFF" (size patched by finishRiff), "WAVE" and a 16-byte format chunk. */
inline ByteWriter wavStart (int formatTag, int channels, int rate, int bits)
{
    ByteWriter w;
    w.tag ("RIFF").le32 (0).tag ("WAVE");
    w.tag ("fmt ").le32 (16).le16 (formatTag).le16 (channels).le32 ((std::uint32_t) rate)
        .le32 ((std::uint32_t) (rate * channels * bits / 8)).le16 (channels * bits / 8).le16 (bits);
    return w;
}

/** Sets the RIFF size to what the bytes hold. */
inline void finishRiff (ByteWriter& w)
{
    w.patch32 (4, (std::uint32_t) (w.size() - 8));
}

/** A mono 16-bit 44.1 kHz WAV of `frames` frames of tone, its chunks in order. */
inline ByteWriter toneWav (int frames)
{
    auto w = wavStart (1, 1, 44100, 16);
    w.tag ("data").le32 ((std::uint32_t) frames * 2).tone16 (frames);
    return w;
}

//==============================================================================
/*  The hostile files of the readers of outside audio, one of each kind: every one is
    refused with the message of an unreadable file, cut to what it holds, or (the NaN
    file) read with its non-finite samples made silence.
*/

/** A WAV whose LIST/adtl chunk claims a megabyte in a file of a few hundred bytes (the
    framework's WAV reader loops for ever on it). */
inline juce::File writeListPastEndWav (const juce::File& file)
{
    auto w = toneWav (100);
    w.tag ("LIST").le32 (1000000).tag ("adtl").tag ("labl").le32 (8).le32 (1).raw ("cue", 4);
    finishRiff (w);
    return w.writeTo (file);
}

/** A WAV whose iXML text is not UTF-8 (the framework's XML reader reads past its end). */
inline juce::File writeBadIxmlWav (const juce::File& file)
{
    auto w = toneWav (100);
    w.tag ("iXML").le32 (12).text ("<a>\xf0\x9f</a>").fill (3, 0);
    finishRiff (w);
    return w.writeTo (file);
}

/** 60 bytes whose data chunk claims 92 million frames (16 bytes are there). */
inline juce::File writeHugeClaimWav (const juce::File& file)
{
    auto w = wavStart (1, 1, 44100, 16);
    w.tag ("data").le32 (184000000u).tone16 (8);
    finishRiff (w);
    return w.writeTo (file);
}

/** Fifteen bytes that are no sound of any format. */
inline juce::File writeJunkFile (const juce::File& file)
{
    ByteWriter w;
    w.text ("no sound here\x01\x02");
    return w.writeTo (file);
}

/** A 32-bit float stereo WAV of 1000 frames at 48 kHz: 0.25 everywhere but NaN, +inf and
    -inf in frames 100..109 of the left channel. */
inline juce::File writeNanFloatWav (const juce::File& file)
{
    auto w = wavStart (3, 2, 48000, 32);
    w.tag ("data").le32 (1000 * 8);
    for (int i = 0; i < 1000; ++i)
    {
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
        w.floatLe (i >= 100 && i < 110 ? bad[i % 3] : 0.25f).floatLe (0.25f);
    }
    finishRiff (w);
    return w.writeTo (file);
}

/** A WAV cut at 3000 bytes whose header still names 1.43 s (63000 frames at 44.1 kHz). */
inline juce::File writeCutWav (const juce::File& file)
{
    auto w = wavStart (1, 1, 44100, 16);
    w.tag ("data").le32 (126000).tone16 ((3000 - 44) / 2);
    finishRiff (w);
    w.patch32 (4, 126036);
    return w.writeTo (file);
}

/** The frames writeCutWav's file really holds. */
constexpr int cutWavFrames = (3000 - 44) / 2;

/** A FLAC file of `frames` frames of a half-scale 1 kHz tone at `rate` whose STREAMINFO
    claims 2^36 - 1 frames (the framework's reader fills what is not there with silence). */
inline juce::File writeClaimingFlac (const juce::File& file, int frames, double rate)
{
    juce::AudioBuffer<float> tone (1, frames);
    for (int i = 0; i < frames; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * i / rate));

    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (tone, 0, frames))
            return {};
    }

    // STREAMINFO's 36-bit total of samples, from the low half of byte 21 on, at its largest.
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 26)
        return {};
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    b[21] |= 0x0f;
    b[22] = b[23] = b[24] = b[25] = 0xff;
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** A valid 32-bit float stereo WAV of 1000 frames at 48 kHz whose samples alternate
    between +3e38 and -3e38 (left) and the opposite (right): read between two of its
    frames as a + (b - a) × f, it overflows to infinity and NaN. */
inline juce::File writeHugeFloatWav (const juce::File& file)
{
    auto w = wavStart (3, 2, 48000, 32);
    w.tag ("data").le32 (1000 * 8);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = i % 2 == 0 ? 3.0e38f : -3.0e38f;
        w.floatLe (v).floatLe (-v);
    }
    finishRiff (w);
    return w.writeTo (file);
}

//==============================================================================
/** The check sums of FLAC: CRC-8 of a frame header, CRC-16 of a whole frame. */
inline std::uint32_t flacCrc (const std::vector<std::uint8_t>& bytes, int width)
{
    const std::uint32_t poly = width == 8 ? 0x07u : 0x8005u, top = 1u << (width - 1), mask = (1u << width) - 1;
    std::uint32_t crc = 0;
    for (auto b : bytes)
    {
        crc ^= (std::uint32_t) b << (width - 8);
        for (int k = 0; k < 8; ++k)
            crc = ((crc & top) != 0 ? (crc << 1) ^ poly : crc << 1) & mask;
    }
    return crc;
}

/** "fLaC" and a STREAMINFO of 4096-frame blocks at 44.1 kHz, 16 bits, the channels
    given, claiming `totalFrames` frames. */
inline ByteWriter flacStart (int channels, std::uint64_t totalFrames)
{
    ByteWriter w;
    w.tag ("fLaC").raw ("\x80\0\0\x22", 4);   // the last metadata block: STREAMINFO, 34 bytes
    w.be16 (4096).be16 (4096).fill (6, 0);        // block sizes; frame sizes unknown
    const auto packed = ((std::uint64_t) 44100 << 44) | ((std::uint64_t) (channels - 1) << 41) | ((std::uint64_t) 15 << 36)
                        | (totalFrames & 0xfffffffffull);
    w.be32 ((std::uint32_t) (packed >> 32)).be32 ((std::uint32_t) packed);
    return w.fill (16, 0);                        // no MD5
}

/** One FLAC frame of 4096 stereo 16-bit frames at 44.1 kHz, number `index`, both channels
    the constant `value`; its CRC-16 made wrong when `damaged` (libFLAC gives such a frame
    as silence). */
inline void addFlacConstantFrame (ByteWriter& w, int index, int value, bool damaged)
{
    std::vector<std::uint8_t> frame { 0xff, 0xf8, 0xc9, 0x18, (std::uint8_t) index };
    frame.push_back ((std::uint8_t) flacCrc (frame, 8));
    for (int c = 0; c < 2; ++c)
    {
        frame.push_back (0x00);   // a constant subframe
        frame.push_back ((std::uint8_t) (value >> 8));
        frame.push_back ((std::uint8_t) value);
    }
    const auto crc = flacCrc (frame, 16) ^ (damaged ? 0x5a5au : 0u);
    frame.push_back ((std::uint8_t) (crc >> 8));
    frame.push_back ((std::uint8_t) crc);
    w.raw (reinterpret_cast<const char*> (frame.data()), frame.size());
}

/** 24 KB with a FLAC header claiming 48.8 million frames over 20 junk frames: each frame
    header is well formed (its CRC-8 right) and names 7 channels, junk follows it. The
    framework's FLAC reader gave 120 s of silence for it (libFLAC decodes none of it). */
inline juce::File writeJunkFlac (const juce::File& file)
{
    auto w = flacStart (2, 48800000);
    juce::Random random (4242);
    for (int f = 0; f < 20; ++f)
    {
        std::vector<std::uint8_t> header { 0xff, 0xf8, 0x19, 0x60, (std::uint8_t) f };
        header.push_back ((std::uint8_t) flacCrc (header, 8));
        w.raw (reinterpret_cast<const char*> (header.data()), header.size());
        for (int i = 0; i < 1200; ++i)
            w.fill (1, (std::uint8_t) random.nextInt (256));
    }
    return w.writeTo (file);
}

//==============================================================================
/** MPEG-1 layer III frames of 208 bytes (64 kbit/s, 44.1 kHz, mono) whose side
    information and data are zeros: silence of 1152 frames each. */
inline ByteWriter& addSilentMpegFrames (ByteWriter& w, int count)
{
    for (int i = 0; i < count; ++i)
        w.raw ("\xff\xfb\x50\xc4", 4).fill (204, 0);
    return w;
}

/** An MP3 whose first frame is a Xing "Info" header naming `named` frames, then `present`
    frames: with fewer present, an MP3 cut short. */
inline ByteWriter infoMp3 (int named, int present)
{
    ByteWriter w;
    w.raw ("\xff\xfb\x50\xc4", 4).fill (17, 0).tag ("Info").be32 (1).be32 ((std::uint32_t) named).fill (208 - 33, 0);
    return addSilentMpegFrames (w, present);
}

/** An MP3 whose first frame is a VBRI header naming `named` frames, then `present` frames. */
inline ByteWriter vbriMp3 (int named, int present)
{
    ByteWriter w;
    w.raw ("\xff\xfb\x50\xc4", 4).fill (32, 0).tag ("VBRI").be16 (1).be16 (0).be16 (75).be32 (208u * (std::uint32_t) named)
        .be32 ((std::uint32_t) named).be16 (0).be16 (1).be16 (2).be16 (1).fill (208 - 58, 0);
    return addSilentMpegFrames (w, present);
}

} // namespace ondrel::test
