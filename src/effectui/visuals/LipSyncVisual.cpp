/*
 * Shows an audio delay as a number, as a count of video frames, and as two bars offset from each
 * other. The parameters are read afresh at each paint, so no copy of them is kept. The same values
 * feed a spoken description for assistive technology, set at construction and refreshed at the end
 * of each paint.
 */
#include "effectui/visuals/LipSyncVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effectui/visuals/PlotText.h"

#include <cmath>

namespace ondrel
{

namespace
{
// Indexed by the "Frame Rate" choice, so the order must match that parameter's choices.
constexpr int lipSyncFrameRates[] = { 24, 25, 30, 50, 60 };
constexpr juce::uint32 lipSyncVideoColour = 0xcc5a7fd4;
} // namespace

LipSyncVisual::LipSyncVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
    setAccessible (true);
    setTitle (translate ("Delay"));
    updateDescription();
}

LipSyncVisual::~LipSyncVisual() = default;

int LipSyncVisual::frameRateFor (float choice) noexcept
{
    // Must come before the rounding and the conversion, since NaN cannot be turned into an index;
    // it gives 30 fps.
    if (! std::isfinite (choice))
        return lipSyncFrameRates[2];

    // Clamped to the table's bounds: -1 gives 24 fps, 3.6 rounds to 4 and gives 60 fps.
    const auto index = juce::jlimit (0.0f, 4.0f, std::round (choice));
    return lipSyncFrameRates[(int) index];
}

float LipSyncVisual::framesFor (float delayMs, int fps) noexcept
{
    // 100 ms at 25 fps is 2.5 frames; fractions are kept for the one decimal in the texts.
    return delayMs * 0.001f * (float) fps;
}

float LipSyncVisual::shiftFraction (float delayMs) noexcept
{
    // The shift grows up to 2000 ms and then stays at 0.22; 500 ms gives 0.055. Negative and NaN
    // delays give no shift.
    return 0.22f * (delayMs > 0.0f ? juce::jmin (delayMs / 2000.0f, 1.0f) : 0.0f);
}

juce::String LipSyncVisual::framesText (float delayMs, int fps)
{
    return translate ("{1} frames @ {2} fps",
                      plotNumberText ((double) framesFor (delayMs, fps), 1), juce::String (fps));
}

juce::String LipSyncVisual::descriptionFor (float delayMs, int fps)
{
    return translate ("The audio is delayed {1} milliseconds, {2} frames at {3} frames per second",
                      plotNumberText ((double) delayMs, 1),
                      plotNumberText ((double) framesFor (delayMs, fps), 1),
                      juce::String (fps));
}

float LipSyncVisual::currentDelayMs() const noexcept
{
    return finiteOr (paramValue ("Delay", 0.0f), 0.0f);
}

int LipSyncVisual::currentFrameRate() const noexcept
{
    return frameRateFor (paramValue ("Frame Rate", 2.0f));
}

void LipSyncVisual::updateDescription()
{
    const auto text = descriptionFor (currentDelayMs(), currentFrameRate());

    // This runs on each paint, so the description is only set when its text has changed.
    if (text != getDescription())
        setDescription (text);
}

void LipSyncVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto delay = currentDelayMs();
    const auto fps = currentFrameRate();
    const auto x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();
    const auto upper = 0.5f * h;
    const auto accent = accentColour();

    g.setColour (accent);
    g.setFont (juce::Font (juce::jmin (0.8f * upper, 34.0f), juce::Font::bold));
    g.drawText (plotNumberText ((double) delay, 1) + " ms", juce::Rectangle<float> (x, y, juce::jmax (0.0f, 0.65f * w), upper).toNearestInt(),
                juce::Justification::centredRight, true);

    g.setColour (juce::Colour (labelColour));
    g.setFont (juce::Font (11.0f));
    g.drawText (framesText (delay, fps), juce::Rectangle<float> (x + 0.68f * w, y, juce::jmax (0.0f, 0.32f * w), upper).toNearestInt(),
                juce::Justification::centredLeft, false);

    const auto top = y + upper + 4.0f;
    const auto pictureHeight = juce::jmax (0.0f, (h - upper) - 8.0f);
    const auto left = x + 10.0f;
    const auto usable = juce::jmax (0.0f, w - 20.0f);
    // The bar's 0.78 and the largest shift of 0.22 add up to 1, so a fully shifted audio bar ends
    // at the right edge of the usable width. Changing one means changing the other.
    const auto barWidth = 0.78f * usable;
    const auto barHeight = 0.38f * pictureHeight;
    // With 600 px usable, a delay of 500 ms moves the audio bar 33 px to the right.
    const auto shift = shiftFraction (delay) * usable;

    if (usable > 0.0f)
    {
        g.setColour (juce::Colour (lipSyncVideoColour));
        g.fillRoundedRectangle (left, top, barWidth, barHeight, 3.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
        // Starts at 55 % of the picture height while the video bar ends at 38 %, so the bars never
        // overlap.
        g.fillRoundedRectangle (left + shift, top + 0.55f * pictureHeight, barWidth, barHeight, 3.0f);
    }

    if (pictureHeight > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
        // These lines mark the start of each bar, so the distance between them is the delay.
        // Truncating x puts both on whole pixels.
        g.fillRect (std::trunc (left), top, 1.0f, pictureHeight);
        g.fillRect (std::trunc (left + shift), top, 1.0f, pictureHeight);
    }

    updateDescription();
}

} // namespace ondrel
