/*
 * Plays a sine tone through paplay in a child process, so that a test has a separate client of the
 * sound server to listen to. The constructor writes or reuses the WAV file, notes which paplay
 * children already run, starts its own and finds the newcomer's process id in /proc. After that
 * the object only watches the child or ends it; stop() and the destructor share one path.
 */
#include "TonePlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <set>
#include <unistd.h>

namespace ondrel::test
{

namespace
{
/** The processes whose parent is us and whose command is paplay's. */
std::set<std::uint32_t> childPlayers()
{
    std::set<std::uint32_t> found;
    const auto self = juce::String ((int) ::getpid());

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = entry.getFileName();
        if (! name.containsOnly ("0123456789"))
            continue;

        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // The command name may itself hold spaces or brackets, so the fields are counted from the
        // last ")". "812 (paplay) S 640 ..." leaves "S 640 ...", and the text between its first
        // two spaces is the parent, 640.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto parent = afterName.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        if (parent == self && stat.contains ("(paplay)"))
            found.insert ((std::uint32_t) name.getLargeIntValue());
    }

    return found;
}
} // namespace

juce::String testPulseServer()
{
    const char* value = std::getenv ("PULSE_SERVER");
    return value != nullptr ? juce::String (value) : juce::String();
}

juce::File TonePlayer::writeTone (const juce::File& folder, double seconds, double frequency)
{
    const auto file = folder.getChildFile ("tone-" + juce::String (frequency, 0) + "-" + juce::String (seconds, 1) + ".wav");
    if (file.existsAsFile())
        return file;

    folder.createDirectory();
    const int rate = 48000;
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto v = peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);

    return file;
}

TonePlayer::TonePlayer (const juce::File& folder, const juce::String& clientName, double seconds, double frequency)
{
    const auto tone = writeTone (folder, seconds, frequency);
    process = std::make_unique<juce::ChildProcess>();
    // Taken before the start: another TonePlayer of this process has a paplay child too, and only
    // the difference tells them apart.
    const auto before = childPlayers();

    if (process->start (juce::StringArray { "paplay", "--client-name=" + clientName, tone.getFullPathName() }, 0))
    {
        // The child shows up as paplay only once it has replaced the forked process, hence up to
        // 100 looks 10 ms apart, about a second. After that pid stays 0.
        for (int tries = 0; tries < 100 && pid == 0; ++tries)
        {
            for (auto candidate : childPlayers())
                if (before.count (candidate) == 0)
                    pid = candidate;
            if (pid == 0)
                juce::Thread::sleep (10);
        }
    }
}

TonePlayer::~TonePlayer()
{
    stop();
}

bool TonePlayer::isRunning() const
{
    return process != nullptr && process->isRunning();
}

void TonePlayer::stop()
{
    if (process == nullptr)
        return;

    if (process->isRunning())
    {
        process->kill();
        process->waitForProcessToFinish (2000);
    }

    // A null process makes a second stop() return at once and isRunning() answer false.
    process.reset();
}

} // namespace ondrel::test
