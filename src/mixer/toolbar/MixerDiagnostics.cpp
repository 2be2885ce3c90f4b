// The status text, the CPU meter's tooltip and the audio glitch log.

#include "mixer/MainComponent.h"

#include "core/AppFolders.h"
#include "engine/BeatClock.h"
#include "mixer/toolbar/AudioDiagnostics.h"

namespace ondrel
{

void MainComponent::refreshStatusText()
{
    const int overruns = engine.overrunCount.load();
    const int skipped = engine.lockMissCount.load();
    const int helpers = (int) engine.helperCount;

    cpuMeter.statusText = composeStatusText (overruns, skipped, helpers, beatClock::liveMode().load());
    cpuMeter.setTooltip (composeCpuTooltip (overruns, skipped, engine.peakLoad.load(), helpers));
}

juce::File MainComponent::audioDiagnosticsFile()
{
    return programDataFolder().getChildFile ("AudioDiagnostics.txt");
}

void MainComponent::writeAudioDiagnostics (DiagnosticsWriter::Pace pace, DiagnosticsWriter::Done done)
{
    const auto records = engine.blockHistory();
    lastBlockRecordCount = engine.history.count();
    lastEffectResetCount = engine.nonFiniteResetCount.load();
    ++glitchLogWrites;

    GlitchLogFigures figures;
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        figures.hasDevice = true;
        figures.deviceName = device->getName();
        figures.sampleRate = device->getCurrentSampleRate();
        figures.bufferSize = device->getCurrentBufferSizeSamples();
    }
    figures.helpers = (int) engine.helperCount;
    figures.liveMode = beatClock::liveMode().load();
    figures.delayCompensation = beatClock::pdcEnabled().load();
    figures.poolReport = engine.poolReport();
    figures.overruns = engine.overrunCount.load();
    figures.skippedBlocks = engine.lockMissCount.load();
    figures.worstBlock = engine.peakLoad.load();
    figures.effectResets = lastEffectResetCount;

    // Without a program data folder there is nowhere sound to write: the log is skipped.
    const auto file = audioDiagnosticsFile();
    if (file.getParentDirectory() == juce::File())
        return;

    diagnosticsWriter.write (file, glitchLogLines.compose (figures, records), pace, std::move (done));
}

void MainComponent::showAudioGlitchLog()
{
    // Opened once the log is written, on the message thread.
    writeAudioDiagnostics (DiagnosticsWriter::Pace::now, [file = audioDiagnosticsFile()] (bool)
    {
        juce::MessageManager::callAsync ([file]
        {
            if (! file.existsAsFile())
                return;

            // The path goes to the opener as its own argument; no shell ever sees it.
            juce::ChildProcess opener;
            opener.start (juce::StringArray { "xdg-open", file.getFullPathName() }, 0);
        });
    });
}

} // namespace ondrel
