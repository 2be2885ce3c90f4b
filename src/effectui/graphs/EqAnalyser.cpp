/*
 * Turns the newest samples of an effect into the levels an EQ graph shows. Each tick copies the
 * samples into the core's input, transforms them, and reads one level per planned column. The
 * plan, which ties pixels to ranges of transform bins, must match the plot width and the rate, so
 * it is checked before the levels are read.
 */
#include "effectui/graphs/EqAnalyser.h"

#include "effects/framework/InsertEffect.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

EqAnalyser::EqAnalyser (AnalyserCore::Window window)
{
    AnalyserCore::Shape shape;
    shape.order = 12;
    shape.window = window;
    shape.floor = 1.0e-7f;
    shape.attack = 0.55f;
    shape.startDb = -120.0f;
    core.setShape (shape);
}

void EqAnalyser::planColumns (int plotWidth, double rate)
{
    plannedWidth = plotWidth;
    plannedRate = rate;
    columns.resize ((size_t) columnCount (plotWidth));

    const double w = (double) std::max (plotWidth, 0);
    const double binsPerHz = (double) core.size() / rate;
    const auto edge = [w] (double j)
    {
        const double t = w > 0.0 ? std::clamp (j / w, 0.0, 1.0) : (j < 0.0 ? 0.0 : 1.0);
        return 20.0 * std::pow (1000.0, t);
    };

    for (size_t c = 0; c < columns.size(); ++c)
    {
        // Column c is centred on pixel 2c and reaches one pixel to either side, so neighbours meet
        // without a gap: column 5 covers pixels 9 to 11.
        const double j = 2.0 * (double) c;
        columns[c] = planAnalyserColumn (edge (j - 1.0), edge (j + 1.0), binsPerHz, core.numBins());
    }
}

bool EqAnalyser::tick (const InsertEffect& effect, int plotWidth, std::vector<float>& display)
{
    if (! copyAnalyserTail (effect, core.input()))
        return false;

    core.analyse (0.1f);

    // A rate of 0 or below (never prepared properly) keeps the last plan.
    const double rate = effect.sampleRate > 0.0 ? effect.sampleRate : plannedRate;

    // The planned width starts at -1, so the first tick of a real plot plans, at 48000 Hz if no
    // rate is known yet.
    if (plotWidth != plannedWidth || (rate != plannedRate && rate > 0.0))
        planColumns (plotWidth, rate > 0.0 ? rate : 48000.0);

    display.resize (columns.size());
    const auto* levels = core.levels();

    for (size_t c = 0; c < columns.size(); ++c)
        display[c] = displayValue (analyserColumnLevel (columns[c], levels), columns[c].octaves);

    return true;
}

} // namespace ondrel
