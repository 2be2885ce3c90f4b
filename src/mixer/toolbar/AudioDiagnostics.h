#pragma once

#include "engine/BlockRecord.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace ondrel
{

//==============================================================================
/** What the glitch log's header reports, read from the device and the engine. */
struct GlitchLogFigures
{
    bool hasDevice = false;
    juce::String deviceName;
    double sampleRate = 0.0;
    int bufferSize = 0;
    int helpers = 0;             ///< helper threads of the worker pool
    bool liveMode = false;
    bool delayCompensation = false;
    juce::String poolReport;     ///< the engine's loop and pool lines
    int overruns = 0;
    int skippedBlocks = 0;
    float worstBlock = 0.0f;     ///< fraction of the block's budget
    int effectResets = 0;
};

/** The most block records the log lists (the newest ones). */
constexpr int glitchLogMaxRecords = 128;

/** "XR <o+s>", then "  MC<m+1>" with helpers, then "  LIVE" in live mode. */
juce::String composeStatusText (int overruns, int skippedBlocks, int helpers, bool liveMode);

/** The CPU meter's tooltip: the meter's help, the counts, the worst block and, with
    helpers, the multi-core sentence. */
juce::String composeCpuTooltip (int overruns, int skippedBlocks, float worstBlock, int helpers);

/** The record's time of day in local time, "9:05:07" (24-hour clock). */
juce::String timeOfDayText (double wallClockSeconds);

/** The text of one record: its OVERRUN, SKIPPED or LATE line without the time. */
juce::String blockRecordText (const BlockRecord& record);

/** The whole glitch log with "\n" line ends: header, legend, then one line per record
    (the last glitchLogMaxRecords of them, oldest first). */
juce::String composeGlitchLog (const GlitchLogFigures& figures, const std::vector<BlockRecord>& records);

/** The glitch log composed again and again as records arrive: each record's line is kept
    (by its sequence number, in the language it was made in) for the next time, so a log
    written again after a few more records formats only those. Message thread. */
class GlitchLogLines
{
public:
    /** What composeGlitchLog gives for the figures and records. */
    juce::String compose (const GlitchLogFigures& figures, const std::vector<BlockRecord>& records);

private:
    std::map<std::int32_t, juce::String> lines;
    int language = -1;
};

/** The toolbar's sample-rate text: "48 kHz", "44.1 kHz", "192.0 kHz"; "--- kHz" for 0. */
juce::String sampleRateText (double hz);

} // namespace ondrel
