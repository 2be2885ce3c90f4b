/*
 * Moves takes between memory and audio files, and words what the user is told about disk space and
 * recording time. Saving claims a new file name first, writes in pieces and deletes its own file
 * again when a step fails. Loading goes through a checked reader, bounds the length by the
 * caller's limit and fills a stereo buffer that may grow on the way. The functions keep no state
 * between calls; failures come back as a text, an empty pointer or default values.
 */
#include "pads/RetroTakes.h"

#include "core/Translation.h"
#include "pads/SafeAudioFile.h"
#include "pads/TakeFileWriter.h"
#include "platform/NoFollowFile.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ondrel
{

namespace
{
    /** The frames a take is written in. */
    constexpr int framesPerTakeWrite = 1 << 16;
    /** The frames a take file is read in. */
    constexpr int framesPerTakeRead = 1 << 16;

    /** Thrown out of a read that its caller stopped. */
    struct TakeReadStopped
    {
    };

    juce::String cannotWriteText (const juce::File& file)
    {
        return translate ("Cannot write \"{1}\".", file.getFullPathName());
    }
}

//==============================================================================
juce::String writeTakeFile (const RetroRecorder::Take& take, const juce::File& requested)
{
    // Tested before the disk is touched, so an empty take leaves no file behind; the negated
    // comparison also refuses a NaN rate.
    if (take.buffer.getNumSamples() <= 0 || take.buffer.getNumChannels() <= 0 || ! (take.sampleRate > 0.0))
        return translate ("Nothing has been recorded yet.");

    auto file = requested;
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension != ".wav" && extension != ".aif" && extension != ".aiff")
        file = file.withFileExtension (".wav");

    // The name is taken only when nothing is there yet: a save never replaces a take,
    // not even one made in the same second by another save.
    file.getParentDirectory().createDirectory();
    // From here on the file is this call's own, which is why the later failures may delete it. A
    // failure here must not: something else may lie at that path.
    if (! createNewFileExclusively (file))
        return cannotWriteText (file);

    bool cannotOpen = false;
    auto writer = TakeFileWriter::open (file, take.sampleRate, Clock::system(), &cannotOpen);
    if (writer == nullptr)
    {
        file.deleteFile();
        return cannotOpen ? cannotWriteText (file) : translate ("The file format could not be created.");
    }

    // Both channels of a stereo take; a mono one is written to both. In pieces, so that
    // the header grows with the file while a long take is written.
    const float* left = take.buffer.getReadPointer (0);
    const float* right = take.buffer.getReadPointer (take.buffer.getNumChannels() > 1 ? 1 : 0);
    const int total = take.buffer.getNumSamples();
    bool ok = true;
    for (int done = 0; ok && done < total; done += framesPerTakeWrite)
    {
        // 150000 frames go out as 65536, 65536 and 18928.
        const int n = std::min (framesPerTakeWrite, total - done);
        ok = writer->write (left + done, right + done, n);
    }
    // finish stands first so that it also runs after a failed write; the other order would skip
    // it.
    ok = writer->finish() && ok;
    writer.reset();

    if (! ok)
    {
        file.deleteFile();
        return translate ("Writing the file failed (disk full?).");
    }
    return {};
}

juce::String recordingDiskLowText (juce::int64 freeBytes)
{
    return translate ("There is not enough free space on the recording disk: at least 20 GB must stay free ({1} free now). Free some space or choose another folder in Setup > Recording Folder.",
                      juce::File::descriptionOfSizeInBytes (freeBytes));
}

juce::String remainingRecordTimeText (juce::int64 freeBytes, double rate)
{
    const auto gigabytes = juce::String ((double) freeBytes / 1.0e9, 1);

    if (freeBytes > recordingDiskReserveBytes && rate > 0.0)
    {
        // Six bytes per frame: at 48000 Hz a minute takes 17.28 MB, so 17.28 GB above the reserve
        // are 1000 minutes, shown as 16 hours. Both divisions round down, and 119 minutes is the
        // last value shown in minutes.
        const auto minutes = (juce::int64) ((double) (freeBytes - recordingDiskReserveBytes) / (rate * 6.0) / 60.0);
        const auto time = minutes < 120 ? translate ("{1} minutes", juce::String (minutes))
                                        : translate ("{1} hours", juce::String (minutes / 60));
        return "Remaining: " + time + " (" + gigabytes + " GB free)";
    }

    return translate ("Remaining: none ({1} GB free)", gigabytes);
}

juce::String formatMinutesSeconds (double seconds)
{
    // Rounded before it is split, so 59.6 becomes 1:00 and not 0:60. Negative and NaN values give
    // 0:00, and the cap keeps the cast in range.
    const auto whole = seconds > 0.0 ? (juce::int64) std::floor (std::min (seconds, 1.0e15) + 0.5) : (juce::int64) 0;
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::int64 takeFrameLimit (int memoryMegabytes, double rate)
{
    // A stereo float frame takes 8 bytes, so 32768 frames fill a quarter of a megabyte. 512 MB
    // give 16809984 frames, less than ten minutes at 48000 Hz (28800000), so the ten minutes win;
    // 8192 MB give 268468224, which stands.
    const auto quarter = ((juce::int64) std::max (memoryMegabytes, 0) + 1) * 32768;
    const auto tenMinutes = rate > 0.0 ? (juce::int64) std::floor (std::min (rate, 1.0e9) * 600.0) : (juce::int64) 0;

    // This result skips the upper bound below; readTakeFile applies the same bound itself.
    if (quarter < tenMinutes)
        return tenMinutes;

    return std::min<juce::int64> (quarter, 1073741823);
}

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> openTakeReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    return openAudioFileSafely (formats, file);
}

namespace
{
    /** The header's values, the length what the file's bytes really hold. */
    TakeFileInfo infoOfReader (const CheckedAudioReader& reader)
    {
        TakeFileInfo info;
        if (! (reader.sampleRate > 0.0) || ! std::isfinite (reader.sampleRate) || reader.numChannels == 0
            || reader.lengthInSamples <= 0)
            return info;

        info.frames = reader.lengthInSamples;
        info.sampleRate = reader.sampleRate;
        info.channels = (int) reader.numChannels;
        info.truncated = reader.isTruncated();
        return info;
    }
}

TakeFileInfo readTakeFileInfo (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (auto reader = openAudioFileSafely (formats, file))
        return infoOfReader (*reader);

    return {};
}

// fileFrames tells the file's length even when the limit shortens the take: 10000000 frames under
// a limit of 4000000 give a take of 4000000 and a fileFrames of 10000000. whyNot is passed to the
// opening only.
std::shared_ptr<RetroRecorder::Take> readTakeFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                   juce::int64 frameLimit, juce::int64& fileFrames, bool* truncated,
                                                   const std::function<bool (int, int)>& keepGoing, juce::String* whyNot)
{
    fileFrames = 0;
    if (truncated != nullptr)
        *truncated = false;

    auto reader = openAudioFileSafely (formats, file, whyNot);
    if (reader == nullptr)
        return {};

    const auto info = infoOfReader (*reader);
    fileFrames = info.frames;
    auto n = (int) std::min<juce::int64> ({ info.frames, std::max<juce::int64> (frameLimit, 0), 1073741823 });
    if (n <= 0)
        return {};

    try
    {
        auto take = std::make_shared<RetroRecorder::Take>();
        take->sampleRate = info.sampleRate;

        // An uncompressed file's length is what its bytes hold; a compressed one's is only
        // bounded, so the take grows with what it gives (doubling, to copy little). The
        // frames end at the first read the file could not fill.
        const bool exact = reader->kind() == AudioFileKind::wav || reader->kind() == AudioFileKind::aiff;
        auto& buffer = take->buffer;
        buffer.setSize (2, exact ? n : std::min (n, framesPerTakeRead));
        const int done = reader->readUpTo (n, framesPerTakeRead, [&] (int start, int frames)
        {
            if (keepGoing && ! keepGoing (start, n))
                throw TakeReadStopped();

            // For n = 200000 a compressed file's buffer goes from 65536 to 131072 to 200000
            // frames. Growing keeps what was read but may move it, so the pointers are fetched
            // afterwards.
            if (buffer.getNumSamples() < start + frames)
                buffer.setSize (2, (int) std::min<juce::int64> (n, std::max<juce::int64> (start + frames, 2 * (juce::int64) buffer.getNumSamples())),
                                true);
            return std::array<float*, 2> { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
        });

        if (done < 1)
            return {};

        // The file gave less than its stated length: both counts drop to what was read, and the
        // unfilled tail is cut off.
        if (done < n)
        {
            n = done;
            fileFrames = std::min (fileFrames, (juce::int64) n);
            buffer.setSize (2, n, true);
        }

        if (reader->numChannels == 1)
            take->buffer.copyFrom (1, 0, take->buffer, 0, 0, n);

        if (truncated != nullptr)
            *truncated = reader->isTruncated();

        return take;
    }
    catch (const std::bad_alloc&)
    {
        // fileFrames still holds the file's length here, whereas it is 0 after a failed opening.
        return {};
    }
    catch (const TakeReadStopped&)
    {
        return {};
    }
}

} // namespace ondrel
