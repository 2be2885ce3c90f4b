#include "pads/RetroTakes.h"

#include "core/Translation.h"
#include "pads/PadDialogs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>

namespace ondrel
{

std::shared_ptr<RetroRecorder::Take> RetroRecorder::snapshot (double seconds) const
{
    auto take = std::make_shared<Take>();
    auto* rg = ring.load (std::memory_order_acquire);
    if (rg == nullptr || seconds <= 0.0 || rate <= 0.0)
        return take;

    const auto written = rg->writeCounter.load (std::memory_order_acquire);
    const auto wanted = (std::int64_t) std::min (seconds * rate, (double) std::numeric_limits<std::int32_t>::max());
    const auto frames = (int) std::min ({ written, (std::int64_t) rg->length, wanted });
    if (frames <= 0)
        return take;

    take->sampleRate = rate;
    take->buffer.setSize (2, frames);

    // The newest `frames` frames end at the write position; copy them in up to two pieces.
    const auto len = (std::int64_t) rg->length;
    auto start = (int) ((written - frames) % len);
    int done = 0;
    while (done < frames)
    {
        const int chunk = (int) std::min<std::int64_t> (frames - done, len - start);
        std::memcpy (take->buffer.getWritePointer (0, done), rg->left + start, (size_t) chunk * sizeof (float));
        std::memcpy (take->buffer.getWritePointer (1, done), rg->right + start, (size_t) chunk * sizeof (float));
        done += chunk;
        start = 0;
    }
    return take;
}

juce::String writeTakeFile (const RetroRecorder::Take& take, const juce::File& file)
{
    if (take.buffer.getNumSamples() <= 0 || take.sampleRate <= 0.0)
        return translate ("The recording is empty.");
    if (file.exists())
        return translate ("A file of this name exists already: ") + file.getFullPathName();
    if (! file.getParentDirectory().createDirectory())
        return translate ("The folder could not be made: ") + file.getParentDirectory().getFullPathName();

    const auto extension = file.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    if (extension == ".aif" || extension == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return translate ("The file could not be written: ") + file.getFullPathName();

        writer.reset (format->createWriterFor (stream.get(), take.sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            file.deleteFile();
            return translate ("The file could not be written: ") + file.getFullPathName();
        }
        stream.release(); // the writer owns it now
    }

    const bool ok = writer->writeFromAudioSampleBuffer (take.buffer, 0, take.buffer.getNumSamples());
    writer.reset(); // finishes the header and closes the file

    if (! ok)
    {
        file.deleteFile();
        return translate ("The file could not be written: ") + file.getFullPathName();
    }
    return {};
}

juce::String recordingDiskLowText (juce::int64 freeBytes)
{
    return translate ("At least 20 GB must stay free on the recording disk. Free now: ")
           + juce::File::descriptionOfSizeInBytes (freeBytes);
}

void showRecordingDiskAlert (const juce::String& text)
{
    // The box answers nothing, so it outlives the set that showed it.
    PadDialogs::create (nullptr)->showMessage (PadDialogs::Icon::warning, translate ("Recording disk"), text);
}

} // namespace ondrel
