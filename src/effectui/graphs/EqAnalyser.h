#pragma once

#include "effectui/graphs/AnalyserCore.h"

#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    The analyser behind both EQ graphs: the newest 4096 samples of the effect's analysis
    ring (copyAnalyserTail), a 4096-point transform with the editor's Hann window, levels
    smoothed with 0.55 rising and 0.1 falling from -120 dB over a 1e-7 floor, and one
    display value per two pixels of plot width: for j = 0, 2, ... up to W the column from
    20 x 1000^((j - 1) / W) to 20 x 1000^((j + 1) / W) Hz (each kept within 0..1), tilted
    by +4.5 dB an octave about 1 kHz and scaled so that -84 dB is 0 and -6 dB is 1.

    The columns are planned again only when the plot width or the effect's rate changes;
    a tick into a display vector of the right size allocates nothing. Message thread.
*/
class EqAnalyser
{
public:
    /** The EQ editor uses the symmetric window (/4095), the EQ 32 editor the periodic one (/4096). */
    explicit EqAnalyser (AnalyserCore::Window window);

    /** One tick: when the effect's ring is ready, analyses its tail and fills `display`
        with W / 2 + 1 values for a plot `plotWidth` pixels wide (resized when it has
        another size) and answers true; otherwise leaves everything and answers false. */
    bool tick (const InsertEffect& effect, int plotWidth, std::vector<float>& display);

    /** The display value of a column level (dB) with its octaves from 1 kHz. */
    static float displayValue (float levelDb, float octaves) noexcept
    {
        return (4.5f * octaves + levelDb + 84.0f) / 78.0f;
    }

    AnalyserCore& getCore() noexcept { return core; }
    const AnalyserCore& getCore() const noexcept { return core; }

    /** The number of columns for a plot `plotWidth` wide: W / 2 + 1 (1 for W <= 0). */
    static int columnCount (int plotWidth) noexcept { return plotWidth > 0 ? plotWidth / 2 + 1 : 1; }

    /** Plans the columns for a plot `plotWidth` wide at `rate` Hz ahead of the first tick,
        so that it allocates nothing either; tick plans again when either changes. */
    void planColumns (int plotWidth, double rate);

private:

    AnalyserCore core;
    std::vector<AnalyserColumn> columns;
    int plannedWidth = -1;
    double plannedRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqAnalyser)
};

} // namespace ondrel
