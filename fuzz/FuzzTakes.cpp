// Take files as the Player's list and player read them: the first byte picks the file's
// extension, the rest are its bytes. No input may hang, crash, read out of bounds or
// flood the memory; the header's frames are no more than the file's bytes can hold, and
// a take read holds only finite samples within the held limit, no more frames than the
// header and the limit.

#include "FuzzSupport.h"

#include "pads/RetroTakes.h"
#include "pads/SafeAudioFile.h"

#include <cmath>

using namespace ondrel;

namespace
{
/** The frames a take may load here: a limit as the player's memory rule gives, kept small
    so that a run spends its time on the reading, not on the memory. */
constexpr juce::int64 frameLimit = 1 << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    auto& formats = fuzz::audioFormats();
    const auto file = fuzz::writeAudioInput (data, size, "take");

    const auto info = readTakeFileInfo (formats, file);
    fuzz::require (info.frames >= 0 && info.frames <= (juce::int64) (size - 1) * 4096, "more frames than the file's bytes can hold");

    juce::int64 fileFrames = 0;
    bool truncated = false;
    const auto take = readTakeFile (formats, file, frameLimit, fileFrames, &truncated);
    file.deleteFile();

    if (take == nullptr)
        return 0;

    const auto& buffer = take->buffer;
    fuzz::require (info.frames > 0, "a take was read from a file whose header reads as empty");
    fuzz::require (buffer.getNumChannels() == 2, "a take is not stereo");
    fuzz::require (buffer.getNumSamples() >= 1 && buffer.getNumSamples() <= std::min (info.frames, frameLimit),
                   "a take longer than its header or the limit");
    fuzz::require (fileFrames <= info.frames, "a take's file frames beyond its header");
    fuzz::require (take->sampleRate > 0.0 && std::isfinite (take->sampleRate), "a take's rate is not a rate");

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = buffer.getSample (c, i);
            fuzz::require (std::isfinite (v), "a take's sample is not finite");
            fuzz::require (std::abs (v) <= heldSampleLimit, "a take's sample beyond the held limit");
        }

    return 0;
}
