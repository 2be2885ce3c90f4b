// The pad bank's samples: decoding, the handoff to the audio thread and the late free,
// clearing, swapping, gains, the played region, trimming and renaming.

#include "pads/SamplePads.h"

#include "core/Translation.h"
#include "pads/SafeAudioFile.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace ondrel
{
namespace
{
// Ids start at 1, because the constructor adds 1 to the value it took; 0 is never a sample's id.
std::atomic<std::int64_t> sampleCounter { 0 };

constexpr float silenceThreshold = 0.0031622776f;   // 10^(-2.5), -50 dBFS
// The level a sample's peak is brought to by normalizeGain, about -1 dBFS.
constexpr float normalizedPeak = 0.891f;
// For a compressed file this is also the step by which the channels grow.
constexpr int framesPerRead = 1 << 16;

// Gives 0 for an empty channel.
float peakOf (const std::vector<float>& channel)
{
    float peak = 0.0f;
    for (auto v : channel)
        peak = std::max (peak, std::abs (v));
    return peak;
}

} // namespace

//==============================================================================
PadSample::PadSample() : id (sampleCounter.fetch_add (1) + 1) {}

//==============================================================================
SamplePads::SamplePads (Clock& c) : clock (c)
{
    // Must come before any load: openAudioFileSafely picks its decoder from these formats.
    formats.registerBasicFormats();

    for (int i = 0; i < numPads; ++i)
        pads[(size_t) i].midiNote.store (firstMidiNote + i);

    for (auto& time : lastCcTime)
        time.store (0);
}

SamplePads::~SamplePads() = default;

void SamplePads::changed()
{
    if (onChange)
        onChange();
}

//==============================================================================
std::shared_ptr<PadSample> SamplePads::decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                         juce::String* whyNot)
{
    auto reader = openAudioFileSafely (formats, file, whyNot);
    if (reader == nullptr)
        return {};

    const double rate = reader->sampleRate;
    // Written as a negated comparison so that a NaN rate is refused too.
    if (! (rate > 0.0) || rate > highestSampleRate || reader->lengthInSamples < 1)
        return {};

    const auto longest = (juce::int64) (rate * longestSampleSeconds);
    // The smaller value is taken in 64 bits before narrowing, so a huge length is cut to the cap
    // instead of wrapping. A very low rate can make the cap itself 0, which the next test refuses.
    const auto wanted = (int) std::min<juce::int64> (reader->lengthInSamples, longest);
    if (wanted < 1)
        return {};

    try
    {
        auto sample = std::make_shared<PadSample>();
        sample->sampleRate = rate;

        // An uncompressed file's length is what its bytes hold; a compressed one's is only
        // bounded, so its channels grow with what it gives.
        const bool exact = reader->kind() == AudioFileKind::wav || reader->kind() == AudioFileKind::aiff;
        if (exact)
        {
            sample->left.resize ((size_t) wanted);
            sample->right.resize ((size_t) wanted);
        }

        // Only channels 1 and 2 are read; a mono file's right channel is its left. The
        // frames end at the first read the file cannot fill.
        const bool stereo = reader->numChannels >= 2;
        const int done = reader->readUpTo (wanted, framesPerRead, [&] (int start, int frames)
        {
            // Resizing can move the storage, so the pointers are taken afresh for each piece. With
            // start 65536 and frames 65536 both channels grow to 131072 and the piece goes into
            // their second half. The right channel grows for a mono file as well, though nothing
            // is read into it.
            if (! exact)
            {
                sample->left.resize ((size_t) (start + frames));
                sample->right.resize ((size_t) (start + frames));
            }
            return std::array<float*, 2> { sample->left.data() + start, sample->right.data() + start };
        });

        if (done < 1)
            return {};

        // Cuts off what was sized but not filled. A compressed file that gives 100000 frames has
        // grown to 131072 by then; an uncompressed one that ends early still has its full planned
        // size. Without the cut the tail would play as silence and hold memory.
        if ((size_t) done < sample->left.capacity())
        {
            for (auto* channel : { &sample->left, &sample->right })
            {
                channel->resize ((size_t) done);
                channel->shrink_to_fit();
            }
        }

        sample->length = done;
        // The claim is held to the cap first, so a file that is merely longer than the cap does
        // not count as truncated. One that claims 1000 frames and gives 800 does.
        sample->truncated = done < std::min (reader->claimedFrames(), longest);

        // Copied after the cut, so both channels have exactly length frames.
        if (! stereo)
            sample->right = sample->left;

        const float peak = std::max (peakOf (sample->left), stereo ? peakOf (sample->right) : 0.0f);
        // A peak of 0.5 gives a gain of 1.782; a peak of 0.001 would give 891 and is held to 100.
        // At or below 0.0001 the gain stays 1, which also avoids dividing by zero. The samples
        // themselves are not scaled here.
        sample->normalizeGain = peak > 0.0001f ? std::min (normalizedPeak / peak, 100.0f) : 1.0f;
        return sample;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory counts as a failed load; the half-built sample is freed on the way
        // out.
        return {};
    }
}

// Common part of loadSample and loadSampleSilently. The pad is touched only once decoding has
// succeeded, so a failed load leaves its old sample, name and region in place. It does not call
// changed(); that is left to the caller.
bool SamplePads::loadInto (int pad, const juce::File& file, bool nameOncePerRun)
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return false;

    juce::String whyNot;
    auto sample = decodeSampleFile (formats, file, &whyNot);
    if (sample == nullptr)
    {
        noteFile (file, true, nameOncePerRun, whyNot);
        return false;
    }

    // A truncated sample is still installed; the user is only told of it.
    if (sample->truncated)
        noteFile (file, false, nameOncePerRun, {});

    auto& p = pads[(size_t) pad];
    p.name = file.getFileNameWithoutExtension();
    p.path = file.getFullPathName();
    // The region is reset before installSample publishes the pointer with release order, so a
    // thread that acquires the new pointer also sees the whole sample as its region.
    p.start.store (0.0f);
    p.end.store (1.0f);
    installSample (pad, std::move (sample));
    return true;
}

bool SamplePads::loadSample (int pad, const juce::File& file)
{
    if (! loadInto (pad, file, false))
        return false;

    changed();
    return true;
}

bool SamplePads::loadSampleSilently (int pad, const juce::File& file)
{
    return loadInto (pad, file, true);
}

void SamplePads::noteFile (const juce::File& file, bool unreadable, bool oncePerRun, const juce::String& whyNot)
{
    // A file that is not there is no news (a bank names files that were moved away);
    // one that is there and cannot be used is.
    if (! file.existsAsFile())
        return;

    // The prefix keeps the two kinds of notice apart, so one path can be named once for each.
    if (oncePerRun && ! filesNamed.insert ((unreadable ? "unreadable:" : "truncated:") + file.getFullPathName()).second)
        return;

    auto& names = unreadable ? fileNotices.unreadable : fileNotices.truncated;
    // Compared by file name without folder, so two files of the same name share one line until the
    // notices are taken.
    if (names.contains (file.getFileName()))
        return;

    names.add (file.getFileName());
    // Keeps unreadableReasons in step with unreadable, since fileNoticeText pairs them by index.
    // An empty reason is added too, for that cause.
    if (unreadable)
        fileNotices.unreadableReasons.add (whyNot);
}

SamplePads::FileNotices SamplePads::takeFileNotices()
{
    // Empties the pending notices but not filesNamed, so files named once per run stay silent
    // afterwards.
    return std::exchange (fileNotices, {});
}

juce::String SamplePads::fileNoticeText (const FileNotices& notices)
{
    juce::StringArray lines;
    for (int i = 0; i < notices.unreadable.size(); ++i)
        lines.add (unreadableAudioFileText (notices.unreadable[i], notices.unreadableReasons[i]));
    for (const auto& name : notices.truncated)
        lines.add (truncatedAudioFileText (name));
    return lines.joinIntoString ("\n");
}

// Swaps the pad's sample while the audio thread may be using the old one. The new raw pointer is
// published first, and only then is the old owner moved to retiredSamples with the time, so the
// old data outlives its last readers. A null s empties the pad.
void SamplePads::installSample (int pad, std::shared_ptr<const PadSample> s)
{
    auto& p = pads[(size_t) pad];
    p.sample.store (s.get(), std::memory_order_release);

    if (p.sampleHolder != nullptr)
        retiredSamples.push_back ({ std::move (p.sampleHolder), clock.millisecondCounter() });

    p.sampleHolder = std::move (s);
}

void SamplePads::releaseRetiredSamples()
{
    const auto now = clock.millisecondCounter();
    // The unsigned difference stays right when the counter wraps: retired at 4294967290 and
    // checked at 10 gives an age of 16 ms.
    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [now] (const RetiredSample& r) { return (std::uint32_t) (now - r.time) > retireMillis; }),
                          retiredSamples.end());
}

//==============================================================================
void SamplePads::clearPad (int pad)
{
    auto& p = pads[(size_t) pad];
    p.name = {};
    p.path = {};
    p.start.store (0.0f);
    p.end.store (1.0f);
    // Gain, MIDI note, choke and colour stay with the pad.
    installSample (pad, nullptr);
    changed();
}

void SamplePads::swapPads (int a, int b)
{
    if (a == b || ! juce::isPositiveAndBelow (a, numPads) || ! juce::isPositiveAndBelow (b, numPads))
        return;

    auto& x = pads[(size_t) a];
    auto& y = pads[(size_t) b];
    // With 1 and 2, exchange puts 1 into second and hands back 2, which goes into first.
    auto swapAtomic = [] (auto& first, auto& second) { first.store (second.exchange (first.load())); };

    swapAtomic (x.sample, y.sample);
    swapAtomic (x.gain, y.gain);
    swapAtomic (x.start, y.start);
    swapAtomic (x.end, y.end);
    swapAtomic (x.midiNote, y.midiNote);
    swapAtomic (x.cc, y.cc);
    swapAtomic (x.choke, y.choke);
    // The owners must move along with the raw pointers swapped above. Both samples stay owned
    // throughout, so neither needs retiring.
    std::swap (x.sampleHolder, y.sampleHolder);
    std::swap (x.name, y.name);
    std::swap (x.path, y.path);
    std::swap (x.gainDb, y.gainDb);
    std::swap (x.colour, y.colour);
    changed();
}

void SamplePads::setPadGain (int pad, float gainDb)
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return;

    pads[(size_t) pad].gainDb = gainDb;
    pads[(size_t) pad].gain.store (linearGain (gainDb));
    changed();
}

void SamplePads::setPadKey (int pad, int keyCode)
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return;

    // No two pads share a key: the key moves from the pad that had it.
    if (keyCode != 0)
        for (int other = 0; other < numPads; ++other)
            if (other != pad && pads[(size_t) other].key == keyCode)
            {
                // The old pad is reported as keyless before the new one gets the key, so a
                // listener never sees it on two pads. Key 0 means none and may be shared.
                pads[(size_t) other].key = 0;
                if (onKeyChanged)
                    onKeyChanged (other, 0);
            }

    pads[(size_t) pad].key = keyCode;
    if (onKeyChanged)
        onKeyChanged (pad, keyCode);
    changed();
}

void SamplePads::setMasterGain (float gainDb)
{
    // A value that is not finite falls back to 0 dB, which is a gain of 1.
    masterGainDb = std::isfinite (gainDb) ? juce::jlimit (-60.0f, 6.0f, gainDb) : 0.0f;
    masterGain.store (linearGain (masterGainDb));
}

float SamplePads::linearGain (float gainDb) noexcept
{
    // -20 dB gives 0.1, and anything down at -59.9 dB or below is full silence, so the -60 floor
    // of the master gain mutes. The negated test catches NaN, which also gives 0.
    return gainDb <= -59.9f || ! (gainDb > -100.0f) ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
}

namespace
{
/** The region rule of setStartEnd, also applied to every region read from a record. */
std::pair<float, float> heldRegion (float start, float end)
{
    // Start stops at 0.999 so that the shortest region, 0.001, still fits before 1. An end at or
    // before the start is lifted: 0.5 and 0.2 become 0.5 and 0.501. NaN gives the full extent on
    // its side.
    const float s = std::isnan (start) ? 0.0f : juce::jlimit (0.0f, 0.999f, start);
    const float e = std::isnan (end) ? 1.0f : std::min (end, 1.0f);
    return { s, std::max (e, s + 0.001f) };
}
} // namespace

void SamplePads::setStartEnd (int pad, float start, float end)
{
    const auto [s, e] = heldRegion (start, end);
    pads[(size_t) pad].start.store (s);
    pads[(size_t) pad].end.store (e);
    changed();
}

void SamplePads::autoTrim (int pad)
{
    // Holding a share keeps the sample alive while it is scanned.
    const auto sample = pads[(size_t) pad].sampleHolder;
    if (sample == nullptr || sample->length < 64)
        return;

    const int length = sample->length;
    const auto& l = sample->left;
    const auto& r = sample->right;
    // One loud channel is enough, so a sound panned to one side is not trimmed away.
    auto loud = [&] (int i) { return std::abs (l[(size_t) i]) >= silenceThreshold || std::abs (r[(size_t) i]) >= silenceThreshold; };

    int first = 0;
    while (first < length - 1 && ! loud (first))
        ++first;

    int last = length - 1;
    while (last > first && ! loud (last))
        --last;

    // Leaves 5 ms before the first loud frame and 30 ms after the last for soft attacks and
    // decays: 240 and 1440 frames at 48 kHz.
    first -= (int) (sample->sampleRate * 0.005);
    last += (int) (sample->sampleRate * 0.03);
    // The end is exclusive, hence the + 1. For 48000 frames at 48 kHz, loud from 4800 to 24000,
    // the region is 4560 / 48000 = 0.095 to 25441 / 48000, about 0.53.
    setStartEnd (pad, (float) std::max (first, 0) / (float) length,
                 (float) (std::min (last, length - 1) + 1) / (float) length);
}

bool SamplePads::renameSampleFile (int pad, const juce::String& newName, juce::String& error)
{
    error = {};
    auto& p = pads[(size_t) pad];
    const juce::File file (p.path);

    if (p.path.isEmpty() || ! juce::File::isAbsolutePath (p.path) || ! file.existsAsFile())
    {
        error = translate ("The sample file no longer exists on disk.");
        return false;
    }

    const auto name = juce::File::createLegalFileName (newName.trim());
    if (name.isEmpty())
    {
        error = translate ("Enter a file name.");
        return false;
    }

    // childEntry: a name such as "~x" or ".." names an entry of the folder, never another place.
    const auto target = childEntry (file.getParentDirectory(), name + file.getFileExtension());
    // Must come before the exists() test, which would otherwise find the file itself and report
    // its own name as taken.
    if (target.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
        return true;

    if (target.exists())
    {
        error = translate ("A file named \"{1}\" already exists in that folder.", target.getFileName());
        return false;
    }

    if (! renameWithoutReplacing (file, target))
    {
        error = translate ("Could not rename the file (check the folder permissions).");
        return false;
    }

    // A copy is needed because p is one of the pads: the loop overwrites p.path, and later pads
    // using the same file would no longer match it. The decoded samples stay as they are.
    const auto oldPath = p.path;
    for (auto& other : pads)
        if (other.path == oldPath)
        {
            other.path = target.getFullPathName();
            other.name = target.getFileNameWithoutExtension();
        }

    changed();
    return true;
}

} // namespace ondrel
