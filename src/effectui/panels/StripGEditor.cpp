/*
 * Shows a channel strip as knobs, pills and lamps that write their parameter straight to the
 * effect, and a timer that reads everything back. buildSections creates the controls and records
 * where each belongs within its section; layoutSections turns those records into bounds and
 * settles the editor's height. syncFromEffect then makes the controls follow the effect, whether a
 * change came from here or elsewhere. Controls are tied to the effect by parameter index alone,
 * held in the knobs themselves and in the pill and lamp lists. paint draws only backgrounds,
 * titles and the meter scale, since the controls are child components.
 */
#include "effectui/panels/StripGEditor.h"

#include "core/Translation.h"
#include "effects/framework/StripGEffect.h"
#include "effectui/MeterScale.h"
#include "effectui/ParamText.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

using namespace StripGPanel;

namespace
{
// The parameters the editor treats apart.
constexpr int stripHpf = 2;
constexpr int stripLpf = 3;
constexpr int stripCompRelease = 11;
constexpr int stripCompAutoRel = 33;

// The sections, in the order of the sections vector.
enum StripSection { inputSection, expanderSection, compressorSection, eqSection, limiterSection, numStripSections };

/** One row of the equaliser: its name, label colour and parameters (Q -1: shape pills instead). */
struct EqRow
{
    // The four numbers below the colour are parameter indices, with -1 for a control the row
    // lacks.
    const char* name;
    juce::uint32 colour;
    int gain, freq, q, shape;
};

// Rows appear from top to bottom in this order. Each has exactly one of q and shape; buildSections
// tests only q, so a row with q at -1 needs a valid shape index.
constexpr EqRow eqRows[] = {
    { "HF", 0xffe0605a, 22, 23, -1, 24 },
    { "HMF", 0xff4fb07c, 19, 20, 21, -1 },
    { "LMF", 0xff4f9ccb, 16, 17, 18, -1 },
    { "LF", 0xffa9abb0, 13, 14, -1, 15 },
};

// These labels only show text: clicks pass through them, and they are hidden from screen readers
// because addKnob gives the knob itself the parameter's name as its title.
void setUpPassiveLabel (juce::Label& label, const juce::Font& font, juce::uint32 colour, juce::Justification justification)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    label.setJustificationType (justification);
    label.setInterceptsMouseClicks (false, false);
    label.setAccessible (false);
}

// The font is taken by value, so the kerning set here does not reach the caller's font.
void drawKernedText (juce::Graphics& g, const juce::String& text, juce::Font font, float kerning, juce::Rectangle<int> area,
                     juce::Justification justification)
{
    font.setExtraKerningFactor (kerning);
    g.setFont (font);
    g.drawText (text, area, justification, true);
}
} // namespace

//==============================================================================
StripGEditor::StripGEditor (StripGEffect& fx)
    : curve (fx),
      expMeter ("EXP", translate ("Expander / gate gain reduction"), [e = &fx] { return e->dynamicsReductionDb(); }, true),
      compMeter ("COMP", translate ("Compressor gain reduction"), [e = &fx] { return e->compressorReductionDb(); }, true),
      outMeter ("OUT", translate ("Output level, the peak holds for two seconds"), [e = &fx] { return e->outputLevelDb(); }, false),
      effect (fx)
{
    curve.setInterceptsMouseClicks (false, false);
    curve.setAccessible (false);

    // The height of 1000 is provisional; layoutSections replaces it with the height the sections
    // and meters need.
    setSize (editorWidth, 1000);
    // An opaque component must cover its whole area itself, which the fillAll at the start of
    // paint does.
    setOpaque (true);
    // The order matters: the layout needs the placements made by buildSections, the first sync
    // fills the controls, and the timer starts once everything it touches exists.
    buildSections();
    layoutSections();
    syncFromEffect();
    startTimer (timerIntervalMs);
}

StripGEditor::~StripGEditor()
{
    // Ends the callbacks before the controls and meters they use are destroyed; those members go
    // before the Timer base class does.
    stopTimer();
}

//==============================================================================
juce::String StripGEditor::knobNameText (const juce::String& paramName)
{
    // Cuts the section prefix at the first blank only: "Comp Auto Rel" becomes "AUTO REL", and a
    // single word is kept whole.
    auto text = paramName;

    if (! text.containsChar (' ') || text == "Out Trim")
        text = text.replace ("Out ", "");
    else
        text = text.fromFirstOccurrenceOf (" ", false, false);

    return text.toUpperCase();
}

juce::uint32 StripGEditor::capColourFor (int paramIndex) noexcept
{
    // The listed numbers are the gain, frequency and Q knobs of the bands in eqRows, so a changed
    // index there has to be changed here too. The cap colours are separate from the label colours
    // in that table.
    switch (paramIndex)
    {
        case 22:
        case 23: return 0xffa8201f;
        case 19:
        case 20:
        case 21: return 0xff17744a;
        case 16:
        case 17:
        case 18: return 0xff176a9c;
        case 13:
        case 14: return 0xff26272b;
        default: return 0xffcfc9b6;
    }
}

CapKnob* StripGEditor::findKnob (int paramIndex) const noexcept
{
    // Parameters shown as pills or lamps are not found here, nor is a knob that addKnob skipped
    // for want of a definition, so callers must expect null.
    for (auto* knob : knobs)
        if (knob->paramIndex == paramIndex)
            return knob;

    return nullptr;
}

std::vector<PanelPill*> StripGEditor::findPills (int paramIndex) const
{
    std::vector<PanelPill*> found;

    // pillRefs and pillParams are parallel lists. The cast holds because addPills alone fills
    // pillRefs, and only with PanelPill objects, in choice order.
    for (size_t i = 0; i < pillRefs.size(); ++i)
        if (pillParams[i] == paramIndex)
            found.push_back (static_cast<PanelPill*> (pillRefs[i].first));

    return found;
}

LampButton* StripGEditor::findLamp (int paramIndex) const noexcept
{
    // Here the pair's number is the parameter index, unlike in pillRefs, where it is the choice
    // index. addLamp alone fills the list, which makes the cast valid.
    for (const auto& [button, param] : lampRefs)
        if (param == paramIndex)
            return static_cast<LampButton*> (button);

    return nullptr;
}

void StripGEditor::storeParam (int paramIndex, float value)
{
    // Knobs, pills and lamps all write through here. The value kept may differ from the one passed
    // because it is clamped, so displays read it back from the effect.
    effect.setParamClamped (paramIndex, value);
}

juce::String StripGEditor::knobValueText (const CapKnob& knob, double value, bool enabled) const
{
    // Tested first, so a greyed knob reads as automatic whatever its value.
    if (! enabled)
        return translate ("AUTO");

    // The limits leave some room at the ends of the range: a high-pass value of 20.3 still reads
    // OFF, while 21 is shown as a frequency.
    if ((knob.paramIndex == stripHpf && value <= 20.5) || (knob.paramIndex == stripLpf && value >= 19900.0))
        return "OFF";

    return formatParamValue (knob.getParamDef(), value);
}

//==============================================================================
void StripGEditor::addKnob (Section& section, int paramIndex, juce::Point<int> at)
{
    const auto* def = effect.paramDef (paramIndex);

    // A parameter the effect does not define simply gets no knob, and the rest of the panel is
    // still built.
    if (def == nullptr)
        return;

    auto* knob = knobs.add (new CapKnob (*def, capColourFor (paramIndex), stripGScaleMarks (paramIndex)));
    knob->paramIndex = paramIndex;
    knob->setValue (effect.param (paramIndex), juce::dontSendNotification);
    knob->setTitle (paramNameText (*def));

    // The raw pointer is fine to capture because the callback is a member of the knob it points
    // to, which the knobs array owns.
    knob->onValueChange = [this, knob]
    {
        storeParam (knob->paramIndex, (float) knob->getValue());
        // Shows the value read back from the effect, so the text matches what was stored even if
        // it was clamped. The shownKnobs entry is left as it was, and the next sync brings it up
        // to date.
        knob->valueLabel.setText (knobValueText (*knob, effect.param (knob->paramIndex), true), juce::dontSendNotification);
    };

    // The marks are added first so that they lie behind the knob, whose area is inside theirs.
    addAndMakeVisible (knob->marks);
    addAndMakeVisible (*knob);
    addAndMakeVisible (knob->valueLabel);
    addAndMakeVisible (knob->nameLabel);

    setUpPassiveLabel (knob->valueLabel, semiboldFont (10.0f), valueColour, juce::Justification::centred);
    knob->valueLabel.setText (knobValueText (*knob, effect.param (paramIndex), true), juce::dontSendNotification);

    setUpPassiveLabel (knob->nameLabel, boldFont (9.0f), nameColour, juce::Justification::centred);
    knob->nameLabel.setText (knobNameText (paramNameText (*def)), juce::dontSendNotification);

    // The point is the top-left corner of a cell 66 px wide and 85 px high: name on top, knob in
    // the middle (15 + 36 + 15 = 66), value from 72 to 85. The marks reach 8 px beyond the cell on
    // either side, which neighbouring controls have to allow for.
    const int x = at.x, y = at.y;
    section.items.push_back ({ &knob->marks, { x - 8, y + 14, 82, 56 } });
    section.items.push_back ({ knob, { x + 15, y + 24, 36, 36 } });
    section.items.push_back ({ &knob->nameLabel, { x, y, 66, 12 } });
    section.items.push_back ({ &knob->valueLabel, { x, y + 72, 66, 13 } });
}

void StripGEditor::addPills (Section& section, int paramIndex, juce::Rectangle<int> area, const juce::StringArray& texts,
                             bool vertical)
{
    const int n = texts.size();
    const auto* def = effect.paramDef (paramIndex);

    if (n == 0 || def == nullptr)
        return;

    // The gaps of 4 px are taken off along the row's direction only. The shape pills, two in 60 x
    // 52, become (52 - 8 + 4) / 2 = 24 px high with tops 28 px apart.
    const int w = vertical ? area.getWidth() : (area.getWidth() - 4 * n + 4) / n;
    const int h = vertical ? (area.getHeight() - 4 * n + 4) / n : area.getHeight();
    const auto name = paramNameText (*def);

    for (int i = 0; i < n; ++i)
    {
        auto* pill = pills.add (new PanelPill (texts[i]));
        pill->setTitle (name + " " + texts[i]);

        pill->onClick = [this, pill, paramIndex, i]
        {
            storeParam (paramIndex, (float) i);

            if (isScreenReaderActive() && pill->getTitle().isNotEmpty())
                announce (pill->getTitle());

            // Lights this pill and turns its siblings off at once instead of at the next timer
            // tick.
            syncFromEffect();
        };

        addAndMakeVisible (pill);
        // Both lists must grow together, since findPills and syncFromEffect read them with the
        // same index.
        pillRefs.emplace_back (pill, i);
        pillParams.push_back (paramIndex);

        const juce::Rectangle<int> r (vertical ? area.getX() : area.getX() + i * (w + 4),
                                      vertical ? area.getY() + i * (h + 4) : area.getY(), w, h);
        section.items.push_back ({ pill, r });
    }
}

void StripGEditor::addLamp (Section* section, int paramIndex, juce::Rectangle<int> area, const juce::String& text,
                            juce::uint32 colour)
{
    const auto* def = effect.paramDef (paramIndex);

    if (def == nullptr)
        return;

    auto* lamp = lamps.add (new LampButton (text));
    lamp->lampColour = colour;

    const auto name = paramNameText (*def);
    lamp->setTitle (name);
    // The description is chosen by the visible text, so the bypass lamps pass a plain "IN"; a
    // translated word would get the general description.
    lamp->setDescription (translate (text == "IN" ? "On or off. IN on = this part works, off = it is bypassed." : "On or off."));

    lamp->onClick = [this, lamp, paramIndex, name]
    {
        // Stores the lamp's own state, which must already have flipped when this runs. There is no
        // sync here, so the greying of the release knob follows at the next timer tick.
        const bool on = lamp->getToggleState();
        storeParam (paramIndex, on ? 1.0f : 0.0f);

        if (isScreenReaderActive())
            announce (translate (on ? "{1} on" : "{1} off", name));
    };

    addAndMakeVisible (lamp);
    lampRefs.emplace_back (lamp, paramIndex);

    if (section != nullptr)
        section->items.push_back ({ lamp, area });
}

//==============================================================================
void StripGEditor::buildSections()
{
    sections.clear();
    // Sized once, before the references below are taken: growing the vector later would leave them
    // dangling.
    sections.resize (numStripSections);

    auto& input = sections[inputSection];
    input.title = translate ("INPUT / FILTERS");
    input.height = 113;
    auto& expander = sections[expanderSection];
    expander.title = translate ("EXPANDER / GATE");
    expander.height = 147;
    auto& compressor = sections[compressorSection];
    compressor.title = "COMPRESSOR";
    compressor.height = 147;
    auto& eq = sections[eqSection];
    eq.title = "EQUALISER";
    eq.height = 518;
    auto& limiter = sections[limiterSection];
    limiter.title = translate ("LIMITER / OUTPUT");
    limiter.height = 119;

    addKnob (input, 0, { 40, 18 });
    addKnob (input, stripHpf, { 140, 18 });
    addKnob (input, stripLpf, { 240, 18 });
    addLamp (&input, 1, { 380, 30, 110, 26 }, translate ("INVERT"), lampColour);
    addLamp (&input, 35, { 380, 62, 170, 26 }, translate ("FILTERS TO DYN"), lampColour);

    addPills (expander, 4, { 10, 26, 150, 24 }, { "Expander", "Gate" }, false);
    // At y 3 the switch shares the title line, and 230 + 56 = 286 ends 10 px before the right edge
    // of the 296 px section. The equaliser's ends at 390 of 400 in the same way.
    addLamp (&expander, 29, { 230, 3, 56, 20 }, "IN", lampColour);
    addKnob (expander, 5, { 24, 54 });
    addKnob (expander, 6, { 114, 54 });
    addKnob (expander, 7, { 204, 54 });

    addPills (compressor, 8, { 10, 26, 108, 24 }, { "2:1", "4:1", "10:1" }, false);
    addLamp (&compressor, 30, { 230, 3, 56, 20 }, "IN", lampColour);
    addLamp (&compressor, stripCompAutoRel, { 124, 26, 92, 24 }, translate ("AUTO REL"), lampColour);
    addLamp (&compressor, 34, { 220, 26, 66, 24 }, translate ("PEAK"), lampColour);
    addKnob (compressor, 9, { 6, 54 });
    addKnob (compressor, 10, { 78, 54 });
    addKnob (compressor, stripCompRelease, { 150, 54 });
    addKnob (compressor, 12, { 222, 54 });

    addLamp (&eq, 31, { 334, 3, 56, 20 }, "IN", lampColour);

    for (int row = 0; row < (int) std::size (eqRows); ++row)
    {
        const auto& r = eqRows[row];
        // Rows are 90 px apart for cells of 85: they start at 26, 116, 206 and 296, and the last
        // ends at 381, above the curve at 392.
        const int y = 26 + 90 * row;

        auto* label = labels.add (new juce::Label ({}, r.name));
        setUpPassiveLabel (*label, juce::Font (11.0f, juce::Font::bold), r.colour, juce::Justification::centred);
        addAndMakeVisible (label);
        eq.items.push_back ({ label, { 6, y, 38, 85 } });

        addKnob (eq, r.gain, { 69, y });
        addKnob (eq, r.freq, { 185, y });

        if (r.q >= 0)
            addKnob (eq, r.q, { 301, y });
        else
            addPills (eq, r.shape, { 304, y + 18, 60, 52 }, { "Bell", "Shelf" }, true);
    }

    addAndMakeVisible (curve);
    eq.items.push_back ({ &curve, { 8, 392, 384, 84 } });

    auto* position = labels.add (new juce::Label ({}, translate ("EQ POSITION")));
    setUpPassiveLabel (*position, juce::Font (10.0f, juce::Font::bold), nameColour, juce::Justification::centredLeft);
    addAndMakeVisible (position);
    eq.items.push_back ({ position, { 12, 484, 100, 26 } });
    addPills (eq, 25, { 118, 484, 270, 26 }, { "Pre Comp", translate ("Post Comp") }, false);

    addKnob (limiter, 26, { 24, 26 });
    addKnob (limiter, 27, { 114, 26 });
    addKnob (limiter, 28, { 204, 26 });
    addLamp (&limiter, 32, { 230, 3, 56, 20 }, "IN", lampColour);

    // The meters belong to no section; layoutSections sets their bounds directly.
    addAndMakeVisible (expMeter);
    addAndMakeVisible (compMeter);
    addAndMakeVisible (outMeter);
}

void StripGEditor::placeSection (Section& section, juce::Point<int> origin, int width)
{
    section.bounds = { origin.x, origin.y, width, section.height };

    // Stored areas are relative to the section, so adding the origin gives editor coordinates: an
    // item at (40, 18) in a section at (4, 32) lands at (44, 50).
    for (const auto& item : section.items)
        if (item.component != nullptr)
            item.component->setBounds (item.area + origin);
}

void StripGEditor::layoutSections()
{
    placeSection (sections[inputSection], { 4, 32 }, 704);

    // With an input height of 113, both columns start at 32 + 113 + 6 = 151.
    const int y0 = 32 + sections[inputSection].height + 6;
    placeSection (sections[eqSection], { 4, y0 }, 400);

    auto& limiter = sections[limiterSection];
    // Starts again from the unstretched height, so that a new layout can make the limiter shorter
    // as well as taller.
    limiter.height = 119;
    // Stretches the limiter until the right column ends level with the equaliser. The sum is 153 +
    // 153 + 125 = 431, including a gap after the limiter that the + 6 gives back: 518 - 431 + 6 =
    // 87 + 6 = 93, so 119 grows to 212. A right column that is already taller is left alone.
    const int sum = (sections[expanderSection].height + 6) + (sections[compressorSection].height + 6) + (limiter.height + 6);
    limiter.height += juce::jmax (0, sections[eqSection].height - sum + 6);

    int y = y0;

    for (const int index : { (int) expanderSection, (int) compressorSection, (int) limiterSection })
    {
        placeSection (sections[(size_t) index], { 412, y }, 296);
        y += sections[(size_t) index].height + 6;
    }

    // Goes below the taller column. Here y has run to 675, so both are 518 high and the panel
    // starts at 151 + 518 + 6 = 675.
    meterPanel = { 4, y0 + juce::jmax (sections[eqSection].height, y - y0 - 6) + 6, 704, 74 };

    const int mx = meterPanel.getX() + 8, mw = meterPanel.getWidth() - 16;
    expMeter.setBounds (mx, meterPanel.getY() + 6, mw, 17);
    compMeter.setBounds (mx, meterPanel.getY() + 25, mw, 17);
    outMeter.setBounds (mx, meterPanel.getY() + 44, mw, 17);

    // Fits the editor to its content, 675 + 74 + 14 = 763, and keeps its position.
    if (getHeight() != meterPanel.getBottom() + 14)
        setBounds (getX(), getY(), editorWidth, meterPanel.getBottom() + 14);

    repaint();
}

//==============================================================================
void StripGEditor::syncFromEffect()
{
    // New entries start out invalid, so the first sync writes every knob's text.
    shownKnobs.resize ((size_t) knobs.size());

    for (int k = 0; k < knobs.size(); ++k)
    {
        auto* knob = knobs.getUnchecked (k);
        const auto value = (double) effect.param (knob->paramIndex);
        // Without notification the knob's handler does not run, so a value read from the effect is
        // not written back to it.
        knob->setValue (value, juce::dontSendNotification);

        bool enabled = true;

        if (knob->paramIndex == stripCompRelease)
        {
            enabled = effect.param (stripCompAutoRel) < 0.5f;
            knob->setEnabled (enabled);

            // The labels and marks are children of the editor, not of the knob, so each has to be
            // faded separately.
            const float alpha = enabled ? 1.0f : disabledAlpha;
            knob->setAlpha (alpha);
            knob->valueLabel.setAlpha (alpha);
            knob->nameLabel.setAlpha (alpha);
            knob->marks.setAlpha (alpha);
        }

        // The text is made again only when what it shows changed.
        auto& shown = shownKnobs[(size_t) k];

        // The enabled state is compared as well, because switching the automatic release changes
        // the text while the value stays the same.
        if (! shown.valid || shown.value != value || shown.enabled != enabled)
        {
            shown = { value, enabled, true };
            knob->valueLabel.setText (knobValueText (*knob, value, enabled), juce::dontSendNotification);
        }
    }

    // A pill is on when the rounded value equals its choice index: 0.8 lights the pill of choice
    // 1.
    for (size_t i = 0; i < pillRefs.size(); ++i)
        pillRefs[i].first->setToggleState (std::lroundf (effect.param (pillParams[i])) == pillRefs[i].second,
                                           juce::dontSendNotification);

    for (const auto& [button, param] : lampRefs)
        button->setToggleState (effect.param (param) > 0.5f, juce::dontSendNotification);

    curve.repaintIfChanged();
}

void StripGEditor::timerCallback()
{
    syncFromEffect();
    expMeter.update();
    compMeter.update();
    outMeter.update();
}

//==============================================================================
void StripGEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // A meter's repaint reaches only its own part of the meter panel: every text and panel
    // is drawn only where the repaint reaches it (each text stays in its box).
    if (const juce::Rectangle<int> title (8, 6, 300, 22); g.clipRegionIntersects (title))
    {
        g.setColour (juce::Colour (0xfff0f0f0));
        drawKernedText (g, translate ("CHANNEL STRIP"), semiboldFont (15.0f), 0.2f, title, juce::Justification::centredLeft);
    }

    if (const juce::Rectangle<int> brand (getWidth() - 108, 6, 100, 22); g.clipRegionIntersects (brand))
    {
        g.setColour (juce::Colour (0xff74767c));
        drawKernedText (g, "ONDREL", juce::Font (10.0f), 0.14f, brand, juce::Justification::centredRight);
    }

    for (const auto& section : sections)
    {
        const auto& b = section.bounds;

        // Bounds are empty until the section has been placed, and then there is nothing to draw.
        if (! section.visible || b.getWidth() <= 0 || b.getHeight() <= 0 || ! g.clipRegionIntersects (b))
            continue;

        g.setColour (juce::Colour (sectionColour));
        g.fillRect (b);
        g.setColour (juce::Colours::black);
        g.drawRect (b, 1);

        if (const juce::Rectangle<int> title (b.getX() + 10, b.getY() + 3, b.getWidth() - 20, 14); g.clipRegionIntersects (title))
        {
            g.setColour (juce::Colour (0xff8f9197));
            drawKernedText (g, section.title, juce::Font (10.0f, juce::Font::bold), 0.16f, title, juce::Justification::centredLeft);
        }
    }

    // Leaving early is possible only because the meter panel and its scale are drawn last;
    // anything added below is skipped with them.
    if (! g.clipRegionIntersects (meterPanel))
        return;

    g.setColour (juce::Colour (sectionColour));
    g.fillRect (meterPanel);
    g.setColour (juce::Colours::black);
    g.drawRect (meterPanel, 1);

    const auto out = outMeter.getBounds();

    // The scale lies under the output meter, outside its bounds, so a repaint confined to the
    // meters need not redraw the numbers.
    if (! g.clipRegionIntersects ({ out.getX(), out.getBottom() + 1, out.getWidth() + 28, 10 }))
        return;

    g.setColour (juce::Colour (nameColour));
    g.setFont (juce::Font (8.0f));

    for (const int db : { -48, -36, -24, -12, -6, 0 })
    {
        // The meter is 704 - 16 = 688 px wide, which leaves 688 - 92 = 596 px for the scale: a
        // position of 0.5 falls 298 px after the bar's start. Taking off 14, half the 28 px text
        // box, centres the number on that point.
        const int x = out.getX() + HMeter::barX + juce::roundToInt (meterPosFromDb (db) * (out.getWidth() - 92)) - 14;
        g.drawText (juce::String (db), x, out.getBottom() + 1, 28, 10, juce::Justification::centred, true);
    }
}

} // namespace ondrel
