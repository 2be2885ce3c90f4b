/*
 * Checks the texts that report audio trouble: the status line, the CPU tooltip, the glitch log and
 * the sample rate. Most tests call the composing functions directly with hand-filled figures and
 * block records and compare exact strings. GlitchLogLines keeps lines between calls, so it is
 * compared with a log composed from scratch. The last two tests go through a mixer without a
 * device, one to the log file on disk and one through the timer callback. Several tests switch
 * process-wide values such as uiLanguage or liveMode() and set them back before they check.
 */
#include "MixerTestRig.h"

#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "engine/BlockHistory.h"
#include "mixer/toolbar/AudioDiagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace ondrel;

// Gives seconds since the epoch for a time of day in the local zone, so the expected clock texts
// hold in whatever zone the test runs. The month argument counts from 0.
double localWallClock (int hours, int minutes, int seconds, int millis)
{
    return (double) juce::Time (2026, 0, 5, hours, minutes, seconds, millis, true).toMilliseconds() / 1000.0;
}

// An overrun with its timing fields filled, in microseconds: 6100 taken against a buffer of 5333.
// The log prints them in milliseconds with two decimals, so 5333 reads as 5.33.
BlockRecord overrunRecord()
{
    BlockRecord r;
    r.kind = BlockRecord::overrun;
    r.tookUs = 6100.0f; r.blockUs = 5333.0f; r.gapUs = 5310.0f;
    r.sourcesUs = 20.0f; r.levelsUs = 5900.0f; r.tailUs = 110.0f;
    r.slowestType = 1; r.slowestIndex = 2; r.slowestUs = 4750.0f;
    r.helpers = 3; r.poolUs = 3200.0f; r.stageBUs = 1100.0f;
    r.stageBMaxType = 2; r.stageBMaxIndex = 1; r.stageBMaxUs = 800.0f;
    return r;
}

TEST (StatusText, CountsHelpersAndLiveMode)
{
    // XR is the sum of overruns and lock misses, 2 + 1 = 3. MC counts the audio thread with the
    // helpers, so 4 helpers read MC5; with 0 helpers the part is left out.
    EXPECT_EQ (composeStatusText (2, 1, 0, false), "XR 3");
    EXPECT_EQ (composeStatusText (2, 1, 4, true), "XR 3  MC5  LIVE");
    EXPECT_EQ (composeStatusText (0, 0, 0, true), "XR 0  LIVE");
}

TEST (CpuTooltip, WorstBlockInDefaultNumberFormAndTheMultiCoreSentenceOnlyWithHelpers)
{
    // The percentage keeps the number's own decimals: 0.5 reads as 50 and 0.456789 as 45.6789,
    // without padding or rounding to a fixed count.
    const auto plain = composeCpuTooltip (2, 1, 0.5f, 0);
    EXPECT_TRUE (plain.endsWith ("\nOverruns: 2  Lock misses: 1  Worst block: 50% of its time budget")) << plain;

    const auto multi = composeCpuTooltip (0, 0, 0.456789f, 4);
    EXPECT_TRUE (multi.contains ("Worst block: 45.6789% of its time budget\nMC = multi-core: 5 threads (audio thread + 4 helpers)."))
        << multi;
}

TEST (GlitchLogLines, EachKindReadsAsDocumented)
{
    BlockRecord late;
    late.kind = BlockRecord::late;
    late.gapUs = 9000.0f; late.blockUs = 5333.0f; late.tookUs = 1200.0f;
    EXPECT_EQ (blockRecordText (late), "LATE     callback came after 9.00 ms (buffer 5.33 ms); our block took 1.20 ms");

    EXPECT_EQ (blockRecordText (overrunRecord()),
               "OVERRUN  block 6.10 ms of 5.33 ms | gap 5.31 | pre 0.02 channels 5.90 master 0.11 | slowest: Instrument 2 "
               "4.75 ms | helpers 3 | pool 3.20 stageB 1.10 (slowest Aux 1 0.80)");

    // Type numbers outside the known names, above (7) or below (-1), print as "?" while the index
    // and time after them still appear.
    auto unknownType = overrunRecord();
    unknownType.slowestType = 7;
    unknownType.stageBMaxType = -1;
    EXPECT_TRUE (blockRecordText (unknownType).contains ("slowest: ? 2 4.75")) << blockRecordText (unknownType);
    EXPECT_TRUE (blockRecordText (unknownType).contains ("(slowest ? 1 0.80)"));

    BlockRecord skipped;
    skipped.kind = BlockRecord::skipped;
    skipped.lockHolder = "addChannel";
    EXPECT_EQ (blockRecordText (skipped), "SKIPPED  engine lock held by: addChannel");
    // An empty holder name and a null one both read as "?", so a record without a name still gives
    // a full line.
    skipped.lockHolder = "";
    EXPECT_EQ (blockRecordText (skipped), "SKIPPED  engine lock held by: ?");
    skipped.lockHolder = nullptr;
    EXPECT_EQ (blockRecordText (skipped), "SKIPPED  engine lock held by: ?");
}

TEST (GlitchLogLines, TimeOfDayHasNoLeadingZeroOnTheHourAndCutsTheFraction)
{
    // The 999 ms must not round the seconds up to 08. Minutes and seconds are padded to two
    // digits, the hour is not.
    EXPECT_EQ (timeOfDayText (localWallClock (9, 5, 7, 999)), "9:05:07");
    EXPECT_EQ (timeOfDayText (localWallClock (23, 59, 0, 0)), "23:59:00");
    EXPECT_EQ (timeOfDayText (localWallClock (0, 0, 9, 500)), "0:00:09");
}

TEST (GlitchLog, HeaderLegendAndTheLast128RecordsOldestFirst)
{
    GlitchLogFigures f;
    f.poolReport = "loop: test\npool: none";
    f.overruns = 2; f.skippedBlocks = 1; f.worstBlock = 0.456789f; f.effectResets = 4;

    std::vector<BlockRecord> records (200);
    for (int i = 0; i < 200; ++i)
    {
        // With 200 records and 128 kept, the first 72 drop out, so index 72 is the oldest one
        // shown and index 199 the newest.
        records[(size_t) i].kind = BlockRecord::skipped;
        records[(size_t) i].lockHolder = i == 72 ? "first kept" : (i == 199 ? "last" : "x");
    }

    const auto text = composeGlitchLog (f, records);
    auto lines = juce::StringArray::fromLines (text);
    EXPECT_EQ (lines[0], "Ondrel audio diagnostics");
    // The two trailing spaces belong to the line: with a device, the rate and buffer size follow
    // them.
    EXPECT_EQ (lines[1], "device: none  ");
    EXPECT_EQ (lines[2], "multi-core helpers: 0  live mode: off  PDC: off");
    EXPECT_EQ (lines[3], "loop: test");
    EXPECT_EQ (lines[4], "pool: none");
    EXPECT_EQ (lines[5], "overruns: 2  skipped blocks (lock): 1  worst block: 45.6789% of budget");
    EXPECT_EQ (lines[6], "effects reset after NaN / Inf output: 4");
    EXPECT_TRUE (lines[7].startsWith ("kinds: OVERRUN = our processing took longer than the buffer; SKIPPED"));
    EXPECT_EQ (lines[8], "");
    EXPECT_TRUE (lines[9].endsWith ("  SKIPPED  engine lock held by: first kept")) << lines[9];
    EXPECT_TRUE (lines[9 + 127].endsWith ("by: last"));
    EXPECT_TRUE (text.endsWith ("by: last\n"));
    // No record line may come before the legend. The search is case-sensitive, so "skipped blocks"
    // in the figures does not count.
    EXPECT_EQ (text.upToFirstOccurrenceOf ("kinds:", false, false).indexOf ("SKIPPED"), -1);

    f.hasDevice = true; f.deviceName = "Dummy"; f.sampleRate = 48000.0; f.bufferSize = 256;
    f.helpers = 3; f.liveMode = true; f.delayCompensation = true;
    // The same figures with a device and an empty history: the header must come out complete
    // without records.
    lines = juce::StringArray::fromLines (composeGlitchLog (f, {}));
    EXPECT_EQ (lines[1], "device: Dummy  48000 Hz, 256 samples");
    EXPECT_EQ (lines[2], "multi-core helpers: 3  live mode: on  PDC: on");
}

TEST (GlitchLog, KeptLinesGiveTheWholeLogAsRecordsArriveAndTheLanguageChanges)
{
    GlitchLogFigures f;
    f.poolReport = "loop: test";
    GlitchLogLines kept;

    // Records 1..n as the history hands them out: the newest 128, oldest first; every
    // third one an overrun, the others late or skipped.
    const auto history = [] (int n)
    {
        std::vector<BlockRecord> records;
        // The window holds at most BlockHistory::size records, so n = 130 gives 3 to 130, and n =
        // 0 gives none.
        for (int i = std::max (1, n - BlockHistory::size + 1); i <= n; ++i)
        {
            auto r = i % 3 == 0 ? overrunRecord() : BlockRecord();
            r.sequence = i;
            r.kind = i % 3 == 0 ? BlockRecord::overrun : (i % 3 == 1 ? BlockRecord::late : BlockRecord::skipped);
            r.gapUs = 9000.0f + (float) i;
            r.wallClock = localWallClock (9, 5, i % 60, 0);
            records.push_back (r);
        }
        return records;
    };

    // The counts cover one new record at a time, a window that begins to drop old ones (130, 131,
    // 140), and a jump to 300, whose window of 173 to 300 shares nothing with the one before.
    for (const int n : { 0, 1, 2, 130, 131, 140, 300 })
    {
        f.overruns = n;
        EXPECT_EQ (kept.compose (f, history (n)), composeGlitchLog (f, history (n))) << n;
    }

    // The records stay the same while the language changes, so lines kept from the first language
    // must not be reused. Both texts are composed before the switch back, since the language is
    // global.
    uiLanguage = 1;
    const auto translated = kept.compose (f, history (300));
    const auto whole = composeGlitchLog (f, history (300));
    uiLanguage = 0;
    EXPECT_EQ (translated, whole);
    // One more record and the first language again: the translated lines must be dropped in turn.
    EXPECT_EQ (kept.compose (f, history (301)), composeGlitchLog (f, history (301)));
}

TEST (GlitchLog, OffIsTranslatedButOnIsNot)
{
    GlitchLogFigures f;
    f.liveMode = true;
    uiLanguage = 1;
    const auto lines = juce::StringArray::fromLines (composeGlitchLog (f, {}));
    uiLanguage = 0;
    EXPECT_EQ (lines[2], "multi-core helpers: 0  live mode: on  PDC: " + juce::String ("mati"));
}

TEST (SampleRateText, KilohertzWithOneDecimalWhenNotWholeOrAt100kAndAbove)
{
    // 48000.4 counts as whole and loses its decimal, 192000 keeps one because it is above 100 kHz,
    // and 0 reads as dashes.
    const std::pair<double, const char*> cases[] = {
        { 44100.0, "44.1 kHz" }, { 48000.0, "48 kHz" }, { 96000.0, "96 kHz" }, { 88200.0, "88.2 kHz" },
        { 176400.0, "176.4 kHz" }, { 192000.0, "192.0 kHz" }, { 384000.0, "384.0 kHz" }, { 48000.4, "48 kHz" },
        { 0.0, "--- kHz" },
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (sampleRateText (hz), text) << hz;
}

//==============================================================================
using GlitchLogFileTest = test::MixerTest;

TEST_F (GlitchLogFileTest, WritesTheHistoryAsUtf8WithCrLfAndReplacesTheOldLog)
{
    auto mixer = makeMixerWithoutDevice();
    const auto file = MainComponent::audioDiagnosticsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The old text is there to show that the write replaces the file rather than adding to it.
    ASSERT_TRUE (file.replaceWithText ("an old log that is much longer than nothing at all, and it must go"));

    BlockRecord late;
    late.kind = BlockRecord::late;
    late.gapUs = 9000.0f; late.blockUs = 5333.0f; late.tookUs = 1200.0f;
    mixer->engine.pushBlockRecord (late);
    mixer->writeAudioDiagnostics();
    // The file is written by diagnosticsWriter after the call returns, so reading before it is
    // idle could see the old log.
    ASSERT_TRUE (mixer->diagnosticsWriter.waitUntilIdle (5000));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    SCOPED_TRACE (text.toStdString());
    EXPECT_NE ((juce::uint8) bytes[0], 0xef);   // no byte-order mark
    EXPECT_TRUE (text.startsWith ("Ondrel audio diagnostics\r\ndevice: none  \r\n"));
    const auto stamp = timeOfDayText (mixer->engine.blockHistory().at (0).wallClock);   // the engine stamps the record
    EXPECT_TRUE (text.contains ("while our work was fine\r\n\r\n" + stamp + "  LATE     callback came after 9.00 ms"));
    EXPECT_TRUE (text.endsWith ("our block took 1.20 ms\r\n"));
    // containsAnyOf() looks for either character, so once the pairs are removed a lone CR or LF
    // would fail here.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.contains ("old log"));
    EXPECT_EQ (mixer->lastBlockRecordCount, mixer->engine.history.count());
    // The log is the one file in its folder, so the write leaves no temporary file behind.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (GlitchLogFileTest, TheTimerComposesTheStatusTextAndTooltip)
{
    auto mixer = makeMixerWithoutDevice();
    // With the timer stopped, tickCount moves only through the calls below; the texts must be
    // there by the 15th tick.
    mixer->stopTimer();
    mixer->engine.overrunCount.store (2);
    mixer->engine.lockMissCount.store (1);
    beatClock::liveMode().store (true);
    while (mixer->tickCount < 15)
        mixer->timerCallback();
    beatClock::liveMode().store (false);

    EXPECT_EQ (mixer->cpuMeter.statusText, "XR 3  LIVE");
    EXPECT_EQ (mixer->cpuMeter.xr, 3);
    EXPECT_TRUE (mixer->cpuMeter.getTooltip().contains ("Overruns: 2  Lock misses: 1"));
}

} // namespace
