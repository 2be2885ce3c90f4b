// Sample pad kits as the pads load them: the input is the kit file, in a folder holding
// a sound, a cut sound and a file that is no sound, beside the kit and in its samples
// folder. No input may hang, crash or read out of bounds; gains and regions stay in
// their ranges; a pad asking for the sound by its name gets it; and the bank saved and
// read again is the same.

#include "FuzzSupport.h"

#include "core/SafeJson.h"
#include "pads/SamplePads.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace ondrel;

namespace
{
/** A mono 16-bit WAV of `frames` frames at 44.1 kHz whose header claims `claimed`. */
std::vector<std::uint8_t> wavBytes (int frames, int claimed)
{
    std::vector<std::uint8_t> b;
    const auto put = [&b] (std::uint32_t v, int n) { for (int i = 0; i < n; ++i) b.push_back ((std::uint8_t) (v >> (8 * i))); };
    const auto tag = [&b] (const char* t) { b.insert (b.end(), t, t + 4); };
    tag ("RIFF"); put (36 + 2 * (std::uint32_t) claimed, 4); tag ("WAVE");
    tag ("fmt "); put (16, 4); put (1, 2); put (1, 2); put (44100, 4); put (88200, 4); put (2, 2); put (16, 2);
    tag ("data"); put (2 * (std::uint32_t) claimed, 4);
    for (int i = 0; i < frames; ++i)
        put ((std::uint32_t) (std::int16_t) (8000.0 * std::sin (i * 0.06)), 2);
    return b;
}

void makeFolders (const juce::File& folder)
{
    const auto samples = folder.getChildFile ("Input Samples");
    fuzz::require (samples.createDirectory().wasOk(), "cannot make the kit's folders");

    for (const auto& f : { folder, samples })
    {
        const auto tone = wavBytes (400, 400), cut = wavBytes (100, 50000);
        fuzz::writeBytes (f.getChildFile ("tone.wav"), tone.data(), tone.size());
        fuzz::writeBytes (f.getChildFile ("cut.wav"), cut.data(), cut.size());
        fuzz::writeBytes (f.getChildFile ("junk.wav"), reinterpret_cast<const std::uint8_t*> ("no sound here"), 13);
    }
}

juce::String textOf (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = [] { auto f = fuzz::scratchFolder().getChildFile ("Kit"); makeFolders (f); return f; }();
    static const auto kit = folder.getChildFile ("Input.ondrelkit");

    fuzz::writeBytes (kit, data, size);

    SamplePads pads;
    juce::String error;
    if (! pads.importKit (kit, error))
    {
        fuzz::require (error.isNotEmpty(), "a kit was refused without a reason");
        return 0;
    }

    for (const auto& pad : pads.pads)
    {
        fuzz::require (std::isfinite (pad.gainDb) && pad.gainDb >= -60.0f && pad.gainDb <= 6.0f, "a pad gain out of the views' range");
        const auto gain = pad.gain.load();
        fuzz::require (std::isfinite (gain) && gain >= 0.0f && gain <= 2.0f, "a linear pad gain out of its range");
        const auto start = pad.start.load(), end = pad.end.load();
        fuzz::require (std::isfinite (start) && std::isfinite (end) && start >= 0.0f && start < end && end <= 1.0f,
                       "a played region out of its range");

        if (const auto* sample = pad.sample.load())
            fuzz::require (sample->length >= 1 && (std::size_t) sample->length == sample->left.size(), "a pad sample is not its length");
    }

    // A pad that asks for the sound by its name finds it, whatever folder the kit names.
    juce::var record;
    if (parseJsonSafely (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size), record))
        if (const auto* list = record["pads"].getArray())
            for (int i = 0; i < std::min (list->size(), SamplePads::numPads); ++i)
                if (const auto& pad = list->getReference (i); pad.isObject() && pad["path"].isString())
                    if (pad["path"].toString().fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false) == "tone.wav")
                        fuzz::require (pads.pads[(size_t) i].isLoaded(), "a pad asking for a sound that can be found has none");
    pads.kitImportNotice();

    SamplePads again;
    again.fromVar (pads.toVar());
    fuzz::require (textOf (again.toVar()) == textOf (pads.toVar()), "a kit's bank saved and read again changed");
    return 0;
}
