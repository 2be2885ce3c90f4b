#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace ondrel
{

/**
    The level gradient of the analyser displays (the Spectrum and both EQ editors): a
    vertical gradient at x 0 from red 0xe04040 at `topY` (and still at 12 %) through amber
    0xe0c040 at 26 % and green 0x40c040 at 48 % to dark green 0x236a23 at `bottomY`. Every
    colour takes the alpha byte alpha x 255 rounded, 0 at alpha 0 or below and 255 at 1 or
    above. Pure; any thread.
*/
juce::ColourGradient makeMeterGradient (float topY, float bottomY, float alpha);

/**
    The analyser's area of the EQ graphs: `levels` (0..1, one per two pixels from `left`)
    rising from the bottom of the plot (`top` + `height`), filled with the meter gradient at
    alpha 0.4 and outlined at 0.9. Nothing for no levels; the caller clips. Message thread.
*/
void paintAnalyserLevels (juce::Graphics& g, const std::vector<float>& levels, float left, float top, float height);

/**
    The grid of the EQ graphs in `plot`: a line down the plot at each of 20, 50, 100 ... 20k Hz
    (`xForFrequency`, truncated to a pixel) with its label ("20" ... "20k") centred on it at
    `frequencyLabelY`, and a line across it every `stepDb` from -`rangeDb` to +`rangeDb`
    (`yForDb`; 0 dB brighter) with its label ("-6", "0", "+6") right of the plot. Message thread.
*/
void paintEqGrid (juce::Graphics& g, juce::Rectangle<float> plot, int frequencyLabelY, int rangeDb, int stepDb,
                  const std::function<float (double)>& xForFrequency, const std::function<float (double)>& yForDb);

} // namespace ondrel
