/*
 * Turns the engine's counters and block records into display text: the status line, the CPU
 * tooltip, the sample rate and the glitch log. The free functions work from their arguments and
 * keep nothing between calls. The log is a header followed by record lines and can be built in two
 * ways: composeGlitchLog formats the listed records afresh, while GlitchLogLines reuses lines from
 * its previous call. Both go through glitchLogHeader, firstListed and recordLine, which is what
 * keeps their output the same.
 */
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
        // Block times are held in microseconds but shown in milliseconds, so 2500 is passed on as
        // 2.5.
        return twoDecimalText (microseconds / 1000.0);
    }

    juce::String typeText (std::int32_t type)
    {
        // The range check comes before the name lookup, so channelTypeName is called with 0 to 4
        // and anything else, such as -1, reads "?".
        return type >= 0 && type <= 4 ? juce::String (channelTypeName (type)) : juce::String ("?");
    }

    juce::String percentOfBudget (float worstBlock)
    {
        // The fraction is not capped: a block that took 1.25 times its budget reads 125.
        return generalNumberText ((double) worstBlock * 100.0);
    }

    juce::String glitchLogHeader (const GlitchLogFigures& f)
    {
        juce::String text = translate ("Ondrel audio diagnostics\n");

        text << "device: " << (f.hasDevice ? f.deviceName : juce::String ("none")) << "  ";
        if (f.hasDevice)
            text << translate ("{1} Hz, {2} samples", generalNumberText (f.sampleRate), juce::String (f.bufferSize));
        text << "\n";

        text << "multi-core helpers: " << f.helpers << "  live mode: " << (f.liveMode ? juce::String ("on") : translate ("off"))
             << "  PDC: " << (f.delayCompensation ? juce::String ("on") : translate ("off")) << "\n";
        text << f.poolReport << "\n";
        text << translate ("overruns: {1}  skipped blocks (lock): {2}  worst block: {3}% of budget",
                           juce::String (f.overruns), juce::String (f.skippedBlocks), percentOfBudget (f.worstBlock))
             << "\n";
        text << "effects reset after NaN / Inf output: " << f.effectResets << "\n";
        // This legend explains the words that blockRecordText puts at the start of its lines, so a
        // change to either has to be made in both. The double line end leaves an empty line before
        // the first record.
        text << "kinds: OVERRUN = our processing took longer than the buffer; SKIPPED = the audio thread could not take "
                "the engine lock (another thread was changing the mixer: the whole block is silent = a click); LATE = the "
                "callback itself arrived late (system / driver / other apps starving the audio thread) while our work was fine\n\n";
        return text;
    }

    juce::String recordLine (const BlockRecord& record)
    {
        return timeOfDayText (record.wallClock) + "  " + blockRecordText (record) + "\n";
    }

    /** The index of the first record the log lists. */
    size_t firstListed (const std::vector<BlockRecord>& records)
    {
        // Sizes are unsigned, so the comparison must come first: with 5 records a bare subtraction
        // of 128 would wrap to a huge index. With 130 records the result is 2, which drops the two
        // oldest.
        return records.size() > (size_t) glitchLogMaxRecords ? records.size() - (size_t) glitchLogMaxRecords : (size_t) 0;
    }
}

// The two spaces before MC and LIVE act as a separator: CpuPanel::paint cuts its status text at
// the first pair. The audio thread counts as a core, so 3 helpers give "MC4".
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
    text << "\n" << translate ("Overruns: {1}  Lock misses: {2}  Worst block: {3}% of its time budget",
                                juce::String (overruns), juce::String (skippedBlocks), percentOfBudget (worstBlock));

    if (helpers > 0)
        text << "\n" << translate ("MC = multi-core: {1} threads (audio thread + {2} helpers). Channels that do not depend on each other run in parallel.",
                                    juce::String (helpers + 1), juce::String (helpers));
    return text;
}

juce::String timeOfDayText (double wallClockSeconds)
{
    // juce::Time takes whole milliseconds and its getters answer in local time. Hours stay
    // unpadded, while minutes and seconds get two digits.
    const juce::Time t ((juce::int64) std::floor (wallClockSeconds * 1000.0));
    return juce::String (t.getHours()) + ":" + juce::String (t.getMinutes()).paddedLeft ('0', 2) + ":"
         + juce::String (t.getSeconds()).paddedLeft ('0', 2);
}

juce::String blockRecordText (const BlockRecord& r)
{
    if (r.kind == BlockRecord::overrun)
    {
        // Two texts, as a text takes at most nine values.
        return translate ("OVERRUN  block {1} ms of {2} ms | gap {3} | pre {4} channels {5} master {6} | slowest: {7} {8} {9} ms",
                          msText (r.tookUs), msText (r.blockUs), msText (r.gapUs), msText (r.sourcesUs), msText (r.levelsUs),
                          msText (r.tailUs), typeText (r.slowestType), juce::String (r.slowestIndex), msText (r.slowestUs))
             + " | "
             + translate ("helpers {1} | pool {2} stageB {3} (slowest {4} {5} {6})", juce::String (r.helpers),
                          msText (r.poolUs), msText (r.stageBUs), typeText (r.stageBMaxType), juce::String (r.stageBMaxIndex),
                          msText (r.stageBMaxUs));
    }

    if (r.kind == BlockRecord::skipped)
    {
        // The pointer is tested before its first character is read; a null or empty holder name
        // reads "?".
        const bool named = r.lockHolder != nullptr && r.lockHolder[0] != 0;
        return translate ("SKIPPED  engine lock held by: {1}",
                          (named ? juce::String::fromUTF8 (r.lockHolder) : juce::String ("?")));
    }

    // Reached for any kind other than overrun and skipped, so a new kind needs its own branch
    // above or it is reported as LATE.
    return translate ("LATE     callback came after {1} ms (buffer {2} ms); our block took {3} ms",
                      msText (r.gapUs), msText (r.blockUs), msText (r.tookUs));
}

juce::String composeGlitchLog (const GlitchLogFigures& f, const std::vector<BlockRecord>& records)
{
    auto text = glitchLogHeader (f);

    for (auto i = firstListed (records); i < records.size(); ++i)
        text << recordLine (records[i]);

    return text;
}

juce::String GlitchLogLines::compose (const GlitchLogFigures& f, const std::vector<BlockRecord>& records)
{
    const int now = uiLanguage.load (std::memory_order_relaxed);
    // Kept lines contain translated words, so a language change discards them all and the log is
    // formatted anew.
    if (now != language)
    {
        lines.clear();
        language = now;
    }

    auto text = glitchLogHeader (f);
    std::map<std::int32_t, juce::String> listed;

    for (auto i = firstListed (records); i < records.size(); ++i)
    {
        const auto& record = records[i];
        // Records without a positive sequence number have no usable key: they are formatted on
        // each call and not kept. For the others the number alone decides, so a record must not
        // change once its line has been made.
        const auto kept = record.sequence > 0 ? lines.find (record.sequence) : lines.end();
        const auto line = kept != lines.end() ? kept->second : recordLine (record);
        text << line;

        if (record.sequence > 0)
            listed.emplace (record.sequence, line);
    }

    // Replacing the map, rather than adding to it, forgets lines whose records are no longer
    // listed and so holds it to at most 128 entries.
    lines = std::move (listed);
    return text;
}

juce::String sampleRateText (double hz)
{
    if (hz <= 0.0)
        return "--- kHz";

    const auto kilo = hz / 1000.0;
    // Half a hertz of tolerance lets 48000.3 count as whole and read "48", while 44100 is 100 Hz
    // away from 44000 and reads "44.1". From 100000 Hz one decimal is used even for whole values.
    const bool wholeKilo = std::abs (hz - std::round (kilo) * 1000.0) <= 0.5;
    const auto number = (hz >= 100000.0 || ! wholeKilo) ? juce::String (kilo, 1) : juce::String (juce::roundToInt (kilo));
    return translate ("{1} kHz", number);
}

} // namespace ondrel
