/*
 * Draws the frame that effect pictures share and decides when they are repainted. The timer tick
 * compares the effect's parameters with lastValues and may ask for a repaint; paint then draws the
 * panel and the plot background, stores plotArea, clips to it and hands over to drawContent.
 * Lookups by name go through paramIndex, on which paramValue and paramText rest. The free
 * functions at the end draw grids and labels and convert note lengths, and keep no state.
 */
#include "effectui/Visual.h"

#include "effects/framework/InsertEffect.h"
#include "effectui/EffectCategories.h"
#include "effectui/SectionPanel.h"

#include <cmath>
#include <cstring>

namespace ondrel
{

namespace
{
constexpr juce::uint32 plotFill = 0xff1d1d21;
constexpr juce::uint32 plotOutline = 0xff2c2c31;
constexpr juce::uint32 gridColour = 0xff2a2a30;
constexpr float plotCorner = 4.0f;

// Entries not yet seen: no parameter holds this, so the first tick always repaints.
constexpr float unseenValue = 1.0e30f;

// The leading number of a text (blanks and a sign allowed), 0 when there is none.
double leadingNumber (juce::String::CharPointerType text) noexcept
{
    // readDoubleValue moves the pointer it is given; `text` is a copy, so the caller's position
    // stays.
    return juce::CharacterFunctions::readDoubleValue (text);
}
} // namespace

//==============================================================================
Visual::Visual (InsertEffect& effectToShow, const juce::String& captionText)
    : effect (effectToShow), caption (captionText)
{
    setAccessible (false);
    startTimer (33);
}

Visual::~Visual()
{
    // Ends the ticks before lastValues, which timerCallback uses, is destroyed.
    stopTimer();
}

bool Visual::animates() const
{
    return true;
}

//==============================================================================
int Visual::paramIndex (const char* name) const noexcept
{
    if (name == nullptr)
        return -1;

    const auto n = juce::jmin (effect.numParams(), InsertEffect::maxParams);

    // strcmp needs two real strings, so entries without a definition or a name are skipped.
    for (int i = 0; i < n; ++i)
        if (const auto* def = effect.paramDef (i); def != nullptr && def->name != nullptr
                                                   && std::strcmp (def->name, name) == 0)
            return i;

    return -1;
}

float Visual::paramValue (const char* name, float fallback) const noexcept
{
    const auto index = paramIndex (name);
    return index >= 0 ? effect.param (index) : fallback;
}

juce::String Visual::paramText (const char* name) const
{
    const auto index = paramIndex (name);

    if (index < 0)
        return {};

    const auto* def = effect.paramDef (index);

    if (def == nullptr || def->choices == nullptr)
        return {};

    // Empty entries are kept so that positions match parameter values: in "Off||On" the value 2
    // still means "On".
    const auto options = juce::StringArray::fromTokens (juce::String (juce::CharPointer_UTF8 (def->choices)), "|", "");

    if (options.isEmpty())
        return {};

    const auto rounded = std::round ((double) effect.param (index));
    // The limits are tested on the double, before the cast to int, because casting a NaN or a huge
    // value is undefined. A NaN fails both tests and picks entry 0. With three choices 1.5 gives
    // entry 2, 7 gives 2 and -1 gives 0.
    const auto choice = rounded >= (double) options.size() ? options.size() - 1 : (rounded > 0.0 ? (int) rounded : 0);
    return options[choice];
}

juce::Colour Visual::accentColour() const
{
    return juce::Colour (categoryAccentColour (effect.name()));
}

juce::Rectangle<int> Visual::plotAreaFor (juce::Point<int> size) noexcept
{
    // The top 26 is the header's 18 plus 8, and 16 is the 8 px above and below. A 200 x 120 visual
    // gives (10, 26, 180, 86).
    return { 10, 26, juce::jmax (0, size.x - 20), juce::jmax (0, juce::jmax (0, size.y - 18) - 16) };
}

bool Visual::takeParameterChanges()
{
    const auto n = (std::size_t) juce::jlimit (0, InsertEffect::maxParams, effect.numParams());
    auto changed = false;

    if (lastValues.size() != n)
    {
        lastValues.resize (n, unseenValue);
        // Set here because a smaller count leaves the remaining values equal, and the loop below
        // would see no change.
        changed = true;
    }

    for (std::size_t i = 0; i < n; ++i)
    {
        const auto value = effect.param ((int) i);

        // Written so that a NaN always counts as a change.
        if (! (value == lastValues[i]))
        {
            // The loop goes on after the first difference: a slot left stale would count as a new
            // change on the next tick.
            lastValues[i] = value;
            changed = true;
        }
    }

    return changed;
}

//==============================================================================
void Visual::paint (juce::Graphics& g)
{
    drawSectionPanel (g, getLocalBounds(), caption, false);

    // Worked out on each paint, so it follows a resize; before the first paint it is empty.
    plotArea = plotAreaFor ({ getWidth(), getHeight() });

    g.setColour (juce::Colour (plotFill));
    g.fillRoundedRectangle (plotArea.toFloat(), plotCorner);
    g.setColour (juce::Colour (plotOutline));
    // Half a pixel in and one pixel smaller, so that the 1 px stroke covers whole pixels inside
    // the plot.
    g.drawRoundedRectangle ((float) plotArea.getX() + 0.5f, (float) plotArea.getY() + 0.5f,
                            (float) juce::jmax (0, plotArea.getWidth() - 1),
                            (float) juce::jmax (0, plotArea.getHeight() - 1), plotCorner, 1.0f);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plotArea);
    drawContent (g, plotArea.toFloat());
}

void Visual::timerCallback()
{
    // isShowing is false for a hidden visual, one off the desktop and a minimised window.
    if (! isShowing())
        return;

    // Values that changed while the visual was hidden are found here on the first tick after it
    // shows again.
    const auto changed = takeParameterChanges();

    if (changed || animates())
        repaint();
}

//==============================================================================
void drawPlotGrid (juce::Graphics& g, juce::Rectangle<float> plot, int columns, int rows)
{
    if (plot.isEmpty())
        return;

    g.setColour (juce::Colour (gridColour));

    // The plot's own edges get no line. With x = 10, a width of 180 and 4 columns the lines are at
    // 55, 100 and 145.
    for (int i = 1; i < columns; ++i)
        g.fillRect (std::trunc (plot.getX() + (float) i * plot.getWidth() / (float) columns), plot.getY(), 1.0f,
                    plot.getHeight());

    for (int j = 1; j < rows; ++j)
        g.fillRect (plot.getX(), std::trunc (plot.getY() + (float) j * plot.getHeight() / (float) rows),
                    plot.getWidth(), 1.0f);
}

juce::Rectangle<int> plotLabelArea (juce::Rectangle<float> area) noexcept
{
    const auto r = area.toNearestInt();
    return { r.getX() + 6, r.getY() + 3, juce::jmax (r.getWidth() - 12, 0), juce::jmax (r.getHeight() - 6, 0) };
}

void drawPlotLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (juce::Font (9.5f));
    g.drawText (text, plotLabelArea (area), justification, false);
}

double noteLengthInBeats (const juce::String& text)
{
    const auto slash = text.indexOfChar ('/');
    double beats;

    if (slash < 0)
    {
        beats = leadingNumber (text.getCharPointer()) * 4.0;
    }
    else
    {
        const auto numerator = leadingNumber (text.getCharPointer());
        const auto denominator = leadingNumber (text.getCharPointer() + slash + 1);
        // A missing or zero denominator reads as 0 and becomes 1, so "3/" gives 12 beats and
        // nothing is divided by zero.
        beats = numerator * 4.0 / juce::jmax (denominator, 1.0);
    }

    // Both marks are looked for in the whole text and multiply: "1/4T." is 1 x 2/3 x 1.5 = 1 beat.
    if (text.containsChar ('T'))
        beats *= 0.6666666666666666;

    if (text.containsChar ('.'))
        beats *= 1.5;

    return beats;
}

} // namespace ondrel
