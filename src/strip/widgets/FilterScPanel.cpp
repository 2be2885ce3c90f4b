/*
 * Builds a side-chain editor around one settings copy, `working`, with a live meter and history.
 * Knob and source edits go into that copy, which then goes out whole through the change callback.
 * A timer calls tick(), which writes the live values into two rings that share one write position;
 * paint() draws from those rings, the latest level and the working threshold. setSources() fills
 * the source box and may be called again when the candidates change; until the first call the box
 * has no items.
 */
#include "strip/widgets/FilterScPanel.h"

#include "core/Translation.h"
#include "strip/state/ValueScales.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"
#include "ui/KnobValueText.h"

#include <cmath>
#include <cstdio>

namespace ondrel
{

namespace
{
// Limits and texts of one knob row. The position in rowSpecs is the row number that settingOf(),
// valueText() and knobChanged() also rely on, so a new or moved row must be changed in all of
// them.
struct RowSpec
{
    const char* caption;
    double minimum, maximum, defaultValue, midPoint;   ///< midPoint 0: no skew
    const char* help;
};

const std::array<RowSpec, FilterScPanel::numKnobs> rowSpecs { {
    { "AMOUNT", -100.0, 100.0, 0.0, 0.0,
      "How far the cutoff moves, in percent of Range. Positive values move the cutoff up, negative values move it down, "
      "while the source is loud." },
    { "RANGE", 0.5, 6.0, 3.0, 0.0, "The largest move of the cutoff, in octaves." },
    { "THRESHOLD", -60.0, 0.0, -34.0, 0.0,
      "Source levels below this do not move the filter; the full move is reached 12 dB above it." },
    { "ATTACK", 1.0, 200.0, 15.0, 30.0, "How fast the cutoff follows a louder source." },
    { "RELEASE", 10.0, 3000.0, 400.0, 300.0, "How fast the cutoff comes back after the source gets quieter." },
} };

constexpr juce::uint32 sectionFill = 0xff333338, sectionEdge = 0xff151517, captionColour = 0xff909098,
                       rowCaptionColour = 0xffd8d8dc, well = 0xff101014, levelGreen = 0xff40c040,
                       cutoffOrange = 0xffe8963a;

const char* const sectionCaptions[] = { "SOURCE", "RESPONSE", "TIMING", "LIVE" };

double settingOf (const FilterScSettings& s, int row)
{
    switch (row)
    {
        case 0:  return s.amount;
        case 1:  return s.range;
        case 2:  return s.thresh;
        case 3:  return s.attack;
        default: return s.release;
    }
}

// Levels of -100 dB and below read "-inf", which includes the -120 that tick() uses when nothing
// supplies a level. Other levels keep up to six significant digits without trailing zeros, so
// -34.5 gives "-34.5".
juce::String levelText (float level)
{
    if (level <= -100.0f)
        return "-inf";

    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) level);
    return text;
}
} // namespace

//==============================================================================
FilterScPanel::FilterScPanel (const juce::String& title, const FilterScSettings& settings, ChangeCallback onChange,
                              SourceNameCallback sourceName, LiveProvider live)
    : working (settings), changed (std::move (onChange)), nameOfSource (std::move (sourceName)),
      liveValues (std::move (live))
{
    // levelRing has no initial value of its own. -120 dB lies below the graph's -60 dB floor, so
    // the green line runs along the bottom until real levels arrive.
    levelRing.fill (-120.0f);
    setSize (panelWidth, panelHeight);
    setTitle (title);

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (boldFont (13.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (titleLabel);

    sourceBox.setTitle (translate ("Sidechain source"));
    sourceBox.setDescription (translate ("The channel whose level moves this filter. Opens a list."));
    sourceBox.setTooltip (translate ("The channel whose level moves this filter. Source: None = no sidechain."));
    sourceBox.onChange = [this] { sourceChosen(); };
    addAndMakeVisible (sourceBox);

    for (int r = 0; r < numKnobs; ++r)
    {
        auto& row = rows[(size_t) r];
        const auto& spec = rowSpecs[(size_t) r];
        const auto caption = translate (spec.caption);
        const auto help = translate (spec.help);

        row.caption.setText (caption, juce::dontSendNotification);
        row.caption.setFont (boldFont (9.0f));
        row.caption.setColour (juce::Label::textColourId, juce::Colour (rowCaptionColour));
        row.caption.setJustificationType (juce::Justification::centred);
        row.caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (row.caption);

        auto& knob = row.knob;
        // The range has to be set before the value, because a slider limits a new value to the
        // range it has at that moment.
        knob.setRange (spec.minimum, spec.maximum, 0.0);

        if (spec.midPoint > 0.0)
            knob.setSkewFactor (skewForMidPoint (spec.minimum, spec.maximum, spec.midPoint));

        knob.setDoubleClickReturnValue (true, spec.defaultValue);
        // The stored value goes in silently and before onValueChange is attached, so opening the
        // panel does not report an edit.
        knob.setValue (settingOf (working, r), juce::dontSendNotification);
        knob.setTitle (caption);
        knob.setDescription (translate ("{1} Double-click = default.", help));
        knob.setTooltip (translate ("{1}: {2} Drag or scroll; Cmd / Ctrl = 0.1 steps. Double-click or Option + click = {3}. Right-click = menu.",
                                    caption, help, valueText (r, spec.defaultValue)));
        knob.onValueChange = [this, r] { knobChanged (r); };
        knob.onRightClick = [this, r]
        {
            // onKnobMenu is looked up at each click, so the owner can set it after the panel is
            // built.
            if (onKnobMenu)
                onKnobMenu (r);
        };
        addAndMakeVisible (knob);

        row.value.setText (valueText (r, knob.getValue()), juce::dontSendNotification);
        row.value.setFont (semiboldFont (10.0f));
        row.value.setColour (juce::Label::textColourId, juce::Colours::white);
        row.value.setJustificationType (juce::Justification::centred);
        row.value.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (row.value);
    }

    liveLabel.setFont (juce::Font (10.0f));
    liveLabel.setColour (juce::Label::textColourId, juce::Colour (rowCaptionColour));
    liveLabel.setTitle (translate ("Live level and cutoff"));
    addAndMakeVisible (liveLabel);

    resized();
    startTimer (tickMs);
}

FilterScPanel::~FilterScPanel()
{
    stopTimer();
}

//==============================================================================
juce::String FilterScPanel::valueText (int row, double value)
{
    switch (row)
    {
        case 0:  return formatKnobValue (value, 0) + " %";
        case 1:  return translate ("{1} oct", formatKnobValue (value, 1));
        case 2:  return formatKnobValue (value, 0) + " dB";
        default: return formatKnobValue (value, 0) + " ms";
    }
}

// A skewed slider places a value at ((value - minimum) / (maximum - minimum)) ^ skew of its
// travel; this solves that for one half. For ATTACK, 1 to 200 with 30 in the middle, the share is
// 29 / 199 = 0.146 and the skew about 0.36. `mid` must lie strictly between the limits, or the
// logarithm or the division breaks down.
double FilterScPanel::skewForMidPoint (double minimum, double maximum, double mid)
{
    return std::log (0.5) / std::log ((mid - minimum) / (maximum - minimum));
}

void FilterScPanel::knobChanged (int row)
{
    rows[(size_t) row].value.setText (valueText (row, rows[(size_t) row].knob.getValue()), juce::dontSendNotification);
    // All five knobs are read back, whichever one moved, so `working` always matches what the
    // knobs show after an edit.
    working.amount = rows[0].knob.getValue();
    working.range = rows[1].knob.getValue();
    working.thresh = rows[2].knob.getValue();
    working.attack = rows[3].knob.getValue();
    working.release = rows[4].knob.getValue();

    // The panel is still used after this call, so the callback must not delete it.
    if (changed)
        changed (working);

    // The threshold mark on the meter is drawn from working.thresh and has to follow the knob.
    repaint();
}

//==============================================================================
void FilterScPanel::setSources (std::vector<Candidate> newCandidates)
{
    candidates = std::move (newCandidates);
    const juce::ScopedValueSetter<bool> quiet (filling, true);
    sourceBox.clear (juce::dontSendNotification);
    sourceBox.addItem (translate ("None"), 1);

    // Item ids are 1 for "None" and 100 + index for a candidate, so a chosen id leads straight
    // back to its entry. Candidates without a name get no item but still use up their index, which
    // keeps the other ids in step with the vector.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (candidates[i].name.isEmpty())
            continue;

        sourceBox.addItem (candidates[i].name, 100 + (int) i);
        sourceBox.setItemEnabled (100 + (int) i, candidates[i].enabled);
    }

    // Clearing the box dropped its selection, so the stored source is selected again among the new
    // items.
    showStoredSource();
}

// Makes the box show working.src without reporting an edit. An id of 0 or less shows "None", a
// listed candidate shows its item, and any other id shows a name only.
void FilterScPanel::showStoredSource()
{
    const juce::ScopedValueSetter<bool> quiet (filling, true);

    if (working.src <= 0)
    {
        sourceBox.setSelectedId (1, juce::dontSendNotification);
        return;
    }

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // A candidate without a name can match the id yet have no item to select, hence the second
        // test.
        if (candidates[i].id == working.src && sourceBox.indexOfItemId (100 + (int) i) >= 0)
        {
            sourceBox.setSelectedId (100 + (int) i, juce::dontSendNotification);
            return;
        }
    }

    // The stored source is not in the list. Its name appears as plain text and working.src stays
    // as it is, so the setting survives while its channel is not offered.
    sourceBox.setText (nameOfSource ? nameOfSource (working.src) : juce::String ("(not here)"), juce::dontSendNotification);
}

void FilterScPanel::sourceChosen()
{
    if (filling)
        return;

    const int id = sourceBox.getSelectedId();
    const auto index = (size_t) (id - 100);
    // Id 102 gives candidates[2].id. "None" (1) and no selection (0) both give 0; for them the
    // index has wrapped to a huge number, but the test of `id` comes first and rejects them.
    working.src = id >= 100 && index < candidates.size() ? candidates[index].id : 0;
    // The text is taken before showStoredSource() and the callback, either of which may change
    // what the box shows.
    const auto text = sourceBox.getText();
    showStoredSource();

    if (changed)
        changed (working);

    if (working.src > 0)
        announce (translate ("Sidechain source {1}", text));
}

//==============================================================================
void FilterScPanel::tick()
{
    // These values stand when there is no live provider or it leaves them alone: silence, and a
    // cutoff of 0 for "no live cutoff".
    float level = -120.0f, cutoff = 0.0f;

    if (liveValues)
        liveValues (level, cutoff);

    latestLevel = level;
    levelRing[(size_t) writePosition] = level;
    // Without a live cutoff the knob's own cutoff is recorded, so the orange line stays at the
    // knob's frequency instead of dropping to the floor.
    cutoffRing[(size_t) writePosition] = cutoff > 0.0f ? cutoff : baseCutoff;
    // After the step, writePosition points at the oldest entry, which the next tick overwrites and
    // paint() starts from. 150 entries at 66 ms hold about 9.9 seconds.
    writePosition = (writePosition + 1) % historySize;

    liveLabel.setText (translate ("Level {1} dB   |   Cutoff now {2}   |   green: source, orange: cutoff",
                                  levelText (level),
                                  (cutoff <= 0.0f ? juce::String ("= knob") : formatFrequency (cutoff))),
                       juce::dontSendNotification);

    // Only the moving parts are redrawn at each tick. The margin takes in the threshold mark,
    // which stands out 2 pixels above and below the bar.
    repaint (meterBar.expanded (2, 4));
    repaint (graph);
}

//==============================================================================
void FilterScPanel::resized()
{
    // The live section takes whatever height is left: at 372 x 430 the area inside the margins is
    // 352 x 414, and the title, the other sections and the gaps use 286 of it, which leaves 128.
    auto area = getLocalBounds().withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (8).withTrimmedBottom (8);
    titleLabel.setBounds (area.removeFromTop (22));
    area.removeFromTop (4);
    sections[0] = area.removeFromTop (50);
    area.removeFromTop (6);
    sections[1] = area.removeFromTop (96);
    area.removeFromTop (6);
    sections[2] = area.removeFromTop (96);
    area.removeFromTop (6);
    sections[3] = area;

    const auto& source = sections[0];
    sourceBox.setBounds (source.getX() + 8, source.getY() + 16, source.getWidth() - 16, 28);

    auto placeRows = [this] (juce::Rectangle<int> section, int first, int count)
    {
        const double columnWidth = (section.getWidth() - 12) / (double) count;

        for (int c = 0; c < count; ++c)
        {
            auto& row = rows[(size_t) (first + c)];
            const int x = section.getX() + 6 + juce::roundToInt (c * columnWidth);
            // The width is the distance between two rounded column edges, so rounding errors do
            // not add up. A section 352 wide has 340 for its columns; three of them get edges at
            // 0, 113, 227 and 340, and so widths of 113, 114 and 113.
            const int w = juce::roundToInt ((c + 1) * columnWidth) - juce::roundToInt (c * columnWidth);
            row.caption.setBounds (x, section.getY() + 16, w, 12);
            row.knob.setBounds (x + (w - 48) / 2, section.getY() + 29, 48, 48);
            row.value.setBounds (x, section.getY() + 79, w, 13);
        }
    };
    placeRows (sections[1], 0, 3);
    placeRows (sections[2], 3, 2);

    const auto& live = sections[3];
    meterBar = { live.getX() + 8, live.getY() + 16, live.getWidth() - 16, 10 };
    liveLabel.setBounds (live.getX() + 8, live.getBottom() - 14, live.getWidth() - 16, 14);
    // The graph fills the space between the meter and the live text. In a very low panel its
    // height stops at 0 rather than going negative.
    const int graphTop = meterBar.getBottom() + 6;
    graph = { meterBar.getX(), graphTop, meterBar.getWidth(), juce::jmax (0, liveLabel.getY() - 3 - graphTop) };
}

void FilterScPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2a2e));

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto r = sections[i].toFloat();
        g.setColour (juce::Colour (sectionFill));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colour (sectionEdge));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colour (captionColour));
        g.setFont (juce::Font (9.0f));
        g.drawText (translate (sectionCaptions[i]), sections[i].getX() + 8, sections[i].getY() + 3,
                    sections[i].getWidth() - 16, 11, juce::Justification::centredLeft, false);
    }

    // The meter: the latest source level over -60..0 dB and the threshold mark.
    const auto bar = meterBar.toFloat();
    g.setColour (juce::Colour (well));
    g.fillRoundedRectangle (bar, 2.0f);
    // The fill is linear in dB: -30 dB fills half the bar, -60 dB and less nothing, 0 dB and more
    // all of it.
    const int filled = juce::roundToInt (bar.getWidth() * juce::jlimit (0.0f, 1.0f, (latestLevel + 60.0f) / 60.0f));

    if (filled > 0)
    {
        // The gradient spans the whole bar, not the filled part, so a colour belongs to a fixed
        // level: green up to -18 dB (0.7), yellow near -8.4 dB (0.86), red at 0 dB.
        juce::ColourGradient gradient (juce::Colour (levelGreen), bar.getX(), 0.0f, juce::Colour (0xffe04040), bar.getRight(), 0.0f, false);
        gradient.addColour (0.7, juce::Colour (levelGreen));
        gradient.addColour (0.86, juce::Colour (0xffe0c040));
        g.setGradientFill (gradient);
        g.fillRect (bar.withWidth ((float) filled));
    }

    // The mark uses the same -60 to 0 dB scale as the fill, so the two can be compared directly.
    // The last -1 centres its 2 pixels on the threshold.
    const int markX = meterBar.getX() + juce::roundToInt (juce::jlimit (0.0, 1.0, (working.thresh + 60.0) / 60.0) * meterBar.getWidth()) - 1;
    g.setColour (juce::Colours::white);
    g.fillRect (markX, meterBar.getY() - 2, 2, meterBar.getHeight() + 4);
    g.setColour (juce::Colour (sectionEdge));
    g.drawRoundedRectangle (bar, 2.0f, 1.0f);

    // The history: source level (green) and cutoff (orange), oldest at the left.
    const auto box = graph.toFloat();
    g.setColour (juce::Colour (well));
    g.fillRoundedRectangle (box, 3.0f);
    juce::Path levels, cutoffs;

    for (int i = 0; i < historySize; ++i)
    {
        // i = 0 reads the oldest entry and i = historySize - 1 the newest, which lands exactly on
        // the right edge.
        const auto at = (size_t) ((writePosition + i) % historySize);
        const float x = box.getX() + (float) i * box.getWidth() / (float) (historySize - 1);
        const float yl = box.getBottom() - box.getHeight() * juce::jlimit (0.0f, 1.0f, (levelRing[at] + 60.0f) / 60.0f);
        // The cutoff scale is logarithmic over ten octaves from 20 Hz, so 1000 Hz lies at log2
        // (50) / 10 = 0.56 of the height. Raising the input to 20 keeps the logarithm defined for
        // entries that are still 0.
        const float yc = box.getBottom()
                       - box.getHeight() * juce::jlimit (0.0f, 1.0f, std::log2 (juce::jmax (cutoffRing[at], 20.0f) / 20.0f) / 10.0f);

        if (i == 0)
        {
            levels.startNewSubPath (x, yl);
            cutoffs.startNewSubPath (x, yc);
        }
        else
        {
            levels.lineTo (x, yl);
            cutoffs.lineTo (x, yc);
        }
    }

    g.setColour (juce::Colour (levelGreen));
    g.strokePath (levels, juce::PathStrokeType (1.4f));
    g.setColour (juce::Colour (cutoffOrange));
    g.strokePath (cutoffs, juce::PathStrokeType (1.8f));
}

} // namespace ondrel
