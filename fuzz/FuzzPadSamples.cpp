// Sample files as the pads decode them: the first byte picks the file's extension, the
// rest are its bytes. No input may hang, crash, read out of bounds or flood the memory;
// a decoded sample holds only finite samples within the held limit, no more frames than
// its file's bytes can hold and at most 120 s, and a normalize gain within its limits.

#include "FuzzSupport.h"

#include "pads/SafeAudioFile.h"
#include "pads/SamplePads.h"

#include <cmath>

using namespace ondrel;

namespace
{
/** The most frames a file of this many bytes may give: its WAV or AIFF frames of one byte
    each at most, and the compressed formats' bound of frames a byte. */
juce::int64 mostFramesOf (std::size_t bytes)
{
    return (juce::int64) bytes * 4096;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    const auto file = fuzz::writeAudioInput (data, size, "input");
    const auto sample = SamplePads::decodeSampleFile (fuzz::audioFormats(), file);
    file.deleteFile();

    if (sample == nullptr)
        return 0;

    fuzz::require (sample->length >= 1, "a decoded sample holds no frame");
    fuzz::require ((std::size_t) sample->length == sample->left.size() && sample->left.size() == sample->right.size(),
                   "a sample's channels are not its length");
    fuzz::require (sample->sampleRate > 0.0 && sample->sampleRate <= SamplePads::highestSampleRate, "a sample rate out of its range");
    fuzz::require (sample->length <= (juce::int64) std::ceil (sample->sampleRate * SamplePads::longestSampleSeconds),
                   "a sample longer than 120 s");
    fuzz::require (sample->length <= mostFramesOf (size - 1), "more frames than the file's bytes can hold");
    fuzz::require (std::isfinite (sample->normalizeGain) && sample->normalizeGain > 0.0f && sample->normalizeGain <= 100.0f,
                   "a normalize gain out of its limits");

    for (std::size_t i = 0; i < sample->left.size(); ++i)
    {
        fuzz::require (std::isfinite (sample->left[i]) && std::isfinite (sample->right[i]), "a decoded sample is not finite");
        fuzz::require (std::abs (sample->left[i]) <= heldSampleLimit && std::abs (sample->right[i]) <= heldSampleLimit,
                       "a decoded sample beyond the held limit");
    }

    return 0;
}
