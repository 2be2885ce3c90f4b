/*
 * Paints a loudness meter from three values the effect publishes as atomics and one of its
 * parameters. A paint takes one snapshot of the readings and hands it to the text, scale and
 * colour helpers, so the big number, the bar and the footer agree with each other. The helpers are
 * static and keep nothing between calls. The paint ends by refreshing the accessible description,
 * which takes a snapshot of its own and so may be slightly newer than the picture.
 */
#include "effectui/visuals/LoudnessVisual.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/PlotText.h"

namespace ondrel
{

namespace
{
constexpr juce::uint32 loudnessReadoutColour = 0xffd8d8dc;
constexpr juce::uint32 loudnessTrackColour = 0xff101012;
constexpr juce::uint32 loudnessRed = 0xffd84a3a;
constexpr juce::uint32 loudnessYellow = 0xffe0c040;
constexpr juce::uint32 loudnessGreen = 0xff4ac05a;

// A rectangle of the plot rounded to whole pixels, never negative.
juce::Rectangle<int> loudnessTextBox (float x, float y, float w, float h) noexcept
{
    return juce::Rectangle<float> (x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f)).toNearestInt();
}
} // namespace

LoudnessVisual::LoudnessVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
    setAccessible (true);
    setTitle (translate ("Loudness"));
    // Gives assistive technology a text before the first paint has run.
    updateDescription();
}

LoudnessVisual::~LoudnessVisual() = default;

LoudnessVisual::Readings LoudnessVisual::currentReadings() const noexcept
{
    // The relaxed loads are independent of each other, so the values may stem from different meter
    // updates. The -70 fallback lies below the silence limit, so a loudness that is not finite
    // shows as "--" rather than as a number.
    Readings r;
    r.shortTerm = finiteOr (effect.meterValues[0].load (std::memory_order_relaxed), -70.0f);
    r.gain = finiteOr (effect.meterValues[1].load (std::memory_order_relaxed), 0.0f);
    r.momentary = finiteOr (effect.meterValues[2].load (std::memory_order_relaxed), -70.0f);
    r.target = finiteOr (paramValue ("Target", -16.0f), -16.0f);
    return r;
}

bool LoudnessVisual::isSilent (float lufs) noexcept
{
    return lufs <= -69.0f;
}

juce::String LoudnessVisual::loudnessText (float lufs)
{
    return isSilent (lufs) ? juce::String ("--") : plotNumberText ((double) lufs, 1);
}

juce::String LoudnessVisual::gainText (float gainDb)
{
    const auto number = plotNumberText ((double) gainDb, 1);
    // The sign is chosen from the formatted text, not from the number, so it cannot contradict the
    // printed digits: 2.5 becomes "+2.5" and -3.2 stays as it is.
    return translate ("{1} dB applied", (number.startsWithChar ('-') ? number : "+" + number));
}

float LoudnessVisual::barFraction (float lufs) noexcept
{
    // -15 LUFS fills (-15 + 30) / 30 = 0.5 of the bar; anything above 0 LUFS stays at 1.
    return lufs > -30.0f ? juce::jmin ((lufs + 30.0f) / 30.0f, 1.0f) : 0.0f;
}

juce::Colour LoudnessVisual::barColour (float lufs, float target) noexcept
{
    // Both limits are exclusive: with a target of -16, a loudness of -13 is still yellow and -15
    // still green.
    if (lufs > target + 3.0f)
        return juce::Colour (loudnessRed);

    return juce::Colour (lufs > target + 1.0f ? loudnessYellow : loudnessGreen);
}

juce::String LoudnessVisual::footerText (const Readings& r)
{
    return translate ("target {1}     momentary {2}",
                      plotNumberText ((double) r.target, 1), loudnessText (r.momentary));
}

juce::String LoudnessVisual::descriptionFor (const Readings& r)
{
    const auto target = plotNumberText ((double) r.target, 1), gain = plotNumberText ((double) r.gain, 1);

    if (isSilent (r.shortTerm))
        return translate ("Short-term silence, target {1}, gain {2} decibels", target, gain);

    return translate ("Short-term {1} LUFS, target {2}, gain {3} decibels",
                      plotNumberText ((double) r.shortTerm, 1), target, gain);
}

void LoudnessVisual::updateDescription()
{
    // Called at every paint, so a change too small to alter the printed decimal leaves the
    // description alone.
    const auto text = descriptionFor (currentReadings());

    if (text != getDescription())
        setDescription (text);
}

void LoudnessVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto r = currentReadings();
    const auto x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();
    const auto upper = 0.55f * h;
    const auto rest = h - upper;

    g.setColour (juce::Colour (loudnessReadoutColour));
    // The size follows the upper 55 percent of the plot and stops at 40, reached at a plot height
    // of about 86.
    g.setFont (juce::Font (juce::jmin (0.85f * upper, 40.0f), juce::Font::bold));
    g.drawText (loudnessText (r.shortTerm), loudnessTextBox (x, y, 0.6f * w, upper), juce::Justification::centredRight, true);

    g.setFont (juce::Font (12.0f));
    g.setColour (juce::Colour (labelColour));
    g.drawText (translate ("LUFS short-term"), loudnessTextBox (x + 0.62f * w, y, 0.38f * w, 0.5f * upper),
                juce::Justification::centredLeft, true);
    g.setColour (accentColour());
    g.drawText (gainText (r.gain), loudnessTextBox (x + 0.62f * w, y + 0.5f * upper, 0.38f * w, 0.5f * upper),
                juce::Justification::centredLeft, true);

    const auto barTop = y + upper;
    // Never thicker than the space left, which also keeps the footer's height below from going
    // negative.
    const auto barHeight = juce::jmin (rest, 16.0f);
    const auto barLeft = x + 10.0f;
    const auto barWidth = juce::jmax (0.0f, w - 20.0f);

    g.setColour (juce::Colour (loudnessTrackColour));
    g.fillRoundedRectangle (barLeft, barTop, barWidth, barHeight, 3.0f);

    if (const auto level = barFraction (r.shortTerm) * barWidth; level > 0.0f)
    {
        g.setColour (barColour (r.shortTerm, r.target));
        g.fillRoundedRectangle (barLeft, barTop, level, barHeight, 3.0f);
    }

    // Same scale as barFraction, so the marker and the bar's end can be compared: a target of -16
    // sits at 14 / 30, about 0.47.
    const auto targetFraction = r.target > -30.0f ? juce::jmin ((r.target + 30.0f) / 30.0f, 1.0f) : 0.0f;
    g.setColour (juce::Colours::white);
    g.fillRect (barLeft + targetFraction * barWidth - 1.0f, barTop - 2.0f, 2.0f, barHeight + 4.0f);

    const auto gap = juce::jmin (rest - barHeight, 3.0f);
    g.setFont (juce::Font (9.0f));
    g.setColour (juce::Colour (labelColour));
    g.drawText (footerText (r), loudnessTextBox (x, y + upper + barHeight + gap, w, rest - barHeight - gap),
                juce::Justification::centredTop, false);

    updateDescription();
}

} // namespace ondrel
