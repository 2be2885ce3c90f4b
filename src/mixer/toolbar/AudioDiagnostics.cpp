#include "mixer/toolbar/AudioDiagnostics.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/EngineReports.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    juce::String msText (float microseconds)
    {
        return twoDecimalText (microseconds / 1000.0);
    }

    juce::String typeText (std::int32_t type)
    {
        return type >= 0 && type <= 4 ? juce::String (channelTypeName (type)) : juce::String ("?");
    }

    juce::String percentOfBudget (float worstBlock)
    {
        return generalNumberText ((double) worstBlock * 100.0);
    }
}

juce::String composeStatusText (int overruns, int skippedBlocks, int helpers, bool liveMode)
{
    auto text = "XR " + juce::String (overruns + skippedBlocks);
    if (helpers > 0)
        text << "  MC" << (helpers + 1);
    if (liveMode)
        text << "  LIVE";
    return text;
}

juce::String composeCpuTooltip (int overruns, int skippedBlocks, float worstBlock, int helpers)
{
    auto text = helpText ("h.st.cpu");
    text << translate ("\nOverruns: ") << overruns
         << translate ("  Lock misses: ") << skippedBlocks
         << translate ("  Worst block: ") << percentOfBudget (worstBlock) << translate ("% of its time budget");

    if (helpers > 0)
        text << translate ("\nMC = multi-core: ") << (helpers + 1) << translate (" threads (audio thread + ") << helpers
             << translate (" helpers). Channels that do not depend on each other run in parallel.");
    return text;
}

juce::String timeOfDayText (double wallClockSeconds)
{
    const juce::Time t ((juce::int64) std::floor (wallClockSeconds * 1000.0));
    return juce::String (t.getHours()) + ":" + juce::String (t.getMinutes()).paddedLeft ('0', 2) + ":"
         + juce::String (t.getSeconds()).paddedLeft ('0', 2);
}

juce::String blockRecordText (const BlockRecord& r)
{
    if (r.kind == BlockRecord::overrun)
    {
        juce::String text = translate ("OVERRUN  block ");
        text << msText (r.tookUs) << " ms of " << msText (r.blockUs) << " ms | gap " << msText (r.gapUs)
             << " | pre " << msText (r.sourcesUs) << " channels " << msText (r.levelsUs) << " master " << msText (r.tailUs)
             << " | slowest: " << typeText (r.slowestType) << " " << r.slowestIndex << " " << msText (r.slowestUs)
             << translate (" ms | helpers ") << r.helpers
             << " | pool " << msText (r.poolUs) << " stageB " << msText (r.stageBUs)
             << " (slowest " << typeText (r.stageBMaxType) << " " << r.stageBMaxIndex << " " << msText (r.stageBMaxUs) << ")";
        return text;
    }

    if (r.kind == BlockRecord::skipped)
    {
        const bool named = r.lockHolder != nullptr && r.lockHolder[0] != 0;
        return translate ("SKIPPED  engine lock held by: ") + (named ? juce::String::fromUTF8 (r.lockHolder) : juce::String ("?"));
    }

    return translate ("LATE     callback came after ") + msText (r.gapUs) + translate (" ms (buffer ") + msText (r.blockUs)
         + " ms); our block took " + msText (r.tookUs) + " ms";
}

juce::String composeGlitchLog (const GlitchLogFigures& f, const std::vector<BlockRecord>& records)
{
    juce::String text = translate ("Ondrel audio diagnostics\n");

    text << "device: " << (f.hasDevice ? f.deviceName : juce::String ("none")) << "  ";
    if (f.hasDevice)
        text << generalNumberText (f.sampleRate) << " Hz, " << f.bufferSize << translate (" samples");
    text << "\n";

    text << "multi-core helpers: " << f.helpers << "  live mode: " << (f.liveMode ? juce::String ("on") : translate ("off"))
         << "  PDC: " << (f.delayCompensation ? juce::String ("on") : translate ("off")) << "\n";
    text << f.poolReport << "\n";
    text << "overruns: " << f.overruns << translate ("  skipped blocks (lock): ") << f.skippedBlocks
         << translate ("  worst block: ") << percentOfBudget (f.worstBlock) << "% of budget\n";
    text << "effects reset after NaN / Inf output: " << f.effectResets << "\n";
    text << "kinds: OVERRUN = our processing took longer than the buffer; SKIPPED = the audio thread could not take "
            "the engine lock (another thread was changing the mixer: the whole block is silent = a click); LATE = the "
            "callback itself arrived late (system / driver / other apps starving the audio thread) while our work was fine\n\n";

    const auto first = records.size() > (size_t) glitchLogMaxRecords ? records.size() - (size_t) glitchLogMaxRecords : (size_t) 0;
    for (auto i = first; i < records.size(); ++i)
        text << timeOfDayText (records[i].wallClock) << "  " << blockRecordText (records[i]) << "\n";

    return text;
}

juce::String sampleRateText (double hz)
{
    if (hz <= 0.0)
        return "--- kHz";

    const auto kilo = hz / 1000.0;
    const bool wholeKilo = std::abs (hz - std::round (kilo) * 1000.0) <= 0.5;
    const auto number = (hz >= 100000.0 || ! wholeKilo) ? juce::String (kilo, 1) : juce::String (juce::roundToInt (kilo));
    return number + translate (" kHz");
}

} // namespace ondrel
