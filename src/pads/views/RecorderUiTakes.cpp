// The take recorder of the recorder window: REC streams the frames that the recorder of
// the recent past writes from now on into a new WAV file, 8 x 16384 frames at most per
// 50 ms tick, until REC or STOP, the maximum record time, the 20 GiB disk reserve, the
// recorder going off or changing its rate, or the window closing. The file's header
// follows it about once a second, so a program that ends without stopping the take
// leaves a file that reads up to then.

#include "pads/views/RecorderUi.h"

#include "core/Translation.h"
#include "pads/RetroTakes.h"
#include "pads/TakeFileWriter.h"
#include "platform/NoFollowFile.h"

namespace ondrel
{
namespace
{
// Eight reads are up to 131072 frames per tick, while 50 ms at 48000 Hz add only 2400. A take that
// has fallen behind therefore catches up quickly, yet one tick cannot hold up the window without
// limit.
constexpr int takeReadsPerTick = 8;
constexpr std::uint32_t takeDiskCheckMs = 2000;

juce::String recordingStatusText (juce::int64 freeBytes, double rate)
{
    return translate ("Recording... press REC or STOP to finish the take. {1}.",
                      remainingRecordTimeText (freeBytes, rate));
}

/** A new empty file "Take <time>.wav" in the folder, or "Take <time>(2).wav" and so on
    when that name is taken; an empty File when none could be made. */
juce::File createTakeFile (const juce::File& folder, juce::Time when)
{
    // The time is written with dots because Windows does not allow colons in file names.
    const auto wanted = folder.getChildFile ("Take " + when.formatted ("%Y-%m-%d %H.%M.%S") + ".wav");
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Another program can take the free name before the file is made. The exclusive creation
        // then fails and the next round looks for a new name, at most 100 times; without a folder
        // further rounds are pointless.
        const auto file = wanted.getNonexistentSibling (true);
        if (createNewFileExclusively (file))
            return file;
        if (! folder.isDirectory())
            break;
    }
    return {};
}
} // namespace

//==============================================================================
void RecorderUi::Content::refuseTake (const juce::String& text)
{
    // For refusals after startTake has called beginTakeRecording: the host is told the end as
    // well, so the two calls stay paired.
    setMessage (text);
    if (host.endTakeRecording)
        host.endTakeRecording();
}

void RecorderUi::Content::startTake()
{
    auto* recorder = host.recorder;
    if (recorder == nullptr || ! host.recordingFolder || takeRecording)
        return;

    if (host.player != nullptr)
        host.player->stop();

    // From here on each way out has to reach endTakeRecording: the refusals below call it, and a
    // take that starts leaves it to finishTake. The rate and state of the recorder are read only
    // after this call.
    if (host.beginTakeRecording)
        host.beginTakeRecording();

    takeRate = recorder->sampleRate();
    // The lower bound also rules out a rate of 0, by which moveTakeFrames would divide.
    if (takeRate < 1000.0 || ! recorder->isEnabled())
    {
        refuseTake (translate ("The audio device is not running: nothing can be recorded."));
        return;
    }

    if (recorder->ringAllocationFailed())
    {
        const auto text = translate ("Not enough memory for Retrospective Record.");
        refuseTake (text);
        dialogs->showMessage (PadDialogs::Icon::warning, translate ("Recorder"), text);
        return;
    }

    const auto folder = host.recordingFolder();
    folder.createDirectory();
    // Failed queries are raised to 0, and 0 counts as unknown: it does not refuse the take.
    // pumpTake treats it the same way.
    const auto free = std::max<juce::int64> (0, freeBytesAt (folder));
    if (free > 0 && free < recordingDiskReserveBytes)
    {
        const auto text = recordingDiskLowText (free);
        setMessage (text);
        showRecordingDiskAlert (text);
        if (host.endTakeRecording)
            host.endTakeRecording();
        return;
    }

    const auto file = createTakeFile (folder, juce::Time (clock.currentTimeMillis()));
    // Starts as true because open() is not called when createTakeFile made no file, and the
    // message below should then say that the file cannot be created.
    bool cannotOpen = true;
    auto writer = file != juce::File() ? TakeFileWriter::open (file, takeRate, clock, &cannotOpen) : nullptr;
    if (writer == nullptr)
    {
        const auto shown = file != juce::File() ? file : folder.getChildFile ("Take");
        // createTakeFile has already put an empty file into the folder, which would otherwise show
        // up as a take.
        if (file != juce::File())
            file.deleteFile();
        refuseTake (cannotOpen ? translate ("Cannot create \"{1}\".", shown.getFullPathName())
                               : translate ("The take file could not be created."));
        return;
    }

    takeFile = file;
    takeWriter = std::move (writer);
    // Reading begins at the recorder's present position, so nothing from before REC gets into the
    // take.
    takeReadPos = recorder->writtenFrames();
    takeSeconds = 0.0;
    takeGap = false;
    takeWriteFailed = false;
    stopForDisk = false;
    stopForMaxTime = false;
    stopForFileSize = false;
    stopForLostDevice = {};
    lastDiskCheck = clock.millisecondCounter();
    // Set last, when the writer, the position and the stop reasons are all in place, since
    // pumpTake and finishTake act only while it is true.
    takeRecording = true;

    sourceBox.setEnabled (false);
    recButton.setToggleState (true, juce::dontSendNotification);
    setMessage (recordingStatusText (free, takeRate));
    repaint();
}

void RecorderUi::Content::moveTakeFrames()
{
    if (host.recorder == nullptr || takeWriter == nullptr)
        return;

    for (int read = 0; read < takeReadsPerTick && ! takeWriteFailed; ++read)
    {
        bool gap = false;
        const auto n = host.recorder->readFrom (takeReadPos, transfer, gap);
        // One gap marks the whole take, so a later read without a gap must not clear it.
        takeGap = takeGap || gap;
        // Nothing more to read: the take has caught up with the recorder.
        if (n < 1)
            break;

        if (! takeWriter->write (transfer, n))
            takeWriteFailed = true;

        // The length is counted from frames, not from the clock: 2400 frames at 48000 Hz add 0.05
        // seconds.
        takeSeconds += n / takeRate;
    }
}

void RecorderUi::Content::pumpTake()
{
    if (! takeRecording)
        return;

    auto* recorder = host.recorder;
    // A file has one sample rate, so a recorder that comes back with another one ends the take
    // just as one that is switched off does.
    if (recorder == nullptr || ! recorder->isEnabled() || recorder->sampleRate() != takeRate)
    {
        stopTake();
        return;
    }

    moveTakeFrames();
    if (takeWriteFailed)
    {
        stopTake();
        return;
    }

    if (takeWriter != nullptr && takeWriter->isFull())
    {
        // The reason is noted before stopTake, because finishTake chooses its message from these
        // flags.
        stopForFileSize = true;
        stopTake();
        return;
    }

    const auto now = clock.millisecondCounter();
    if (now - lastDiskCheck >= takeDiskCheckMs)
    {
        lastDiskCheck = now;
        const auto free = std::max<juce::int64> (0, freeBytesAt (takeFile));
        // At or above the reserve only the remaining time is refreshed. Below it the take stops,
        // except for a figure of 0, which counts as unknown.
        if (free >= recordingDiskReserveBytes)
        {
            setMessage (recordingStatusText (free, takeRate));
        }
        else if (free > 0)
        {
            stopForDisk = true;
            stopTake();
            return;
        }
    }

    // A missing function or a limit of 0 means no limit. The check follows the write, so a take
    // can run past the limit by what one tick has read.
    const auto limit = host.maxTakeSeconds ? host.maxTakeSeconds() : 0.0;
    if (limit > 0.0 && takeSeconds >= limit)
    {
        stopForMaxTime = true;
        stopTake();
    }
}

void RecorderUi::Content::stopTake()
{
    finishTake (true);
}

void RecorderUi::Content::deviceLost (const juce::String& deviceName)
{
    if (takeRecording)
    {
        stopForLostDevice = deviceName;
        stopTake();
        return;
    }

    // Reached only when no take is being recorded; a player that is not playing gets no message.
    if (auto* player = host.player; player != nullptr && player->isPlayingTake())
    {
        player->stop();
        wasPlaying = false;
        setMessage (translate ("The audio device {1} was lost: playback stopped.", deviceName));
    }
}

void RecorderUi::Content::finishTake (bool showResult)
{
    if (! takeRecording)
        return;

    auto* recorder = host.recorder;
    // Fetches what was recorded since the last tick, so the end of the take is not cut off. After
    // a rate change or a failed write those frames no longer belong in the file.
    if (recorder != nullptr && recorder->isEnabled() && recorder->sampleRate() == takeRate && ! takeWriteFailed)
        moveTakeFrames();

    // Must be false before refreshTakes below, since selectedRowsChanged loads nothing while a
    // take is being recorded.
    takeRecording = false;
    // Finishing can fail as well, and that counts as a write failure. The writer is released
    // before the folder is listed and the new file is read.
    if (takeWriter != nullptr && ! takeWriter->finish())
        takeWriteFailed = true;
    takeWriter.reset();

    // The quiet ending completes the file and tells the host, but leaves the controls, messages
    // and list alone. The stop reasons may stay set, as startTake clears them.
    if (! showResult)
    {
        if (host.endTakeRecording)
            host.endTakeRecording();
        return;
    }

    sourceBox.setEnabled (true);
    recButton.setToggleState (false, juce::dontSendNotification);
    fillSources();

    juce::String result;
    // Several reasons can hold at once and the first match wins, so a failed write is reported
    // ahead of the reason for stopping, and a gap only when nothing else ended the take.
    if (takeWriteFailed)
        result = translate ("Writing the file failed (disk full?).");
    else if (stopForLostDevice.isNotEmpty())
        result = translate ("The audio device {1} was lost: the take was stopped and saved.", stopForLostDevice);
    else if (stopForMaxTime)
        result = translate ("The maximum record time was reached: the take was stopped and saved.");
    else if (stopForFileSize)
        result = translate ("An AIFF take holds at most 4 GB: the take was stopped and saved.");
    else if (stopForDisk)
        result = translate ("The recording disk is down to 20 GB free: the take was stopped and saved.");
    else if (takeGap)
        result = translate ("Take saved (a short gap was lost: the computer was too busy).");
    else
        result = translate ("Take saved: {1}", takeFile.getFileNameWithoutExtension());
    setMessage (result);

    if (host.endTakeRecording)
        host.endTakeRecording();

    stopForLostDevice = {};

    if (stopForMaxTime)
    {
        stopForMaxTime = false;
        dialogs->showMessage (PadDialogs::Icon::info, translate ("Recorder"),
                              translate ("The maximum record time (Setup) was reached: the take was stopped and saved."));
    }

    if (stopForDisk)
    {
        stopForDisk = false;
        showRecordingDiskAlert (translate ("The recording disk is down to 20 GB free: the recording was stopped and the take is saved (nothing was lost). Free some space before you record again."));
    }

    // Listing selects the new take and loads it; the reason of the stop stays in view.
    refreshTakes (takeFile);
    // Has to follow the refresh, because loadTake clears the flag. If no load was started it stays
    // false and cannot silence the message of a later one.
    keepMessageOnLoad = isLoadingTake();
    setMessage (result);
    repaint();
}

} // namespace ondrel
