/*
 * Paints a channel strip in two passes. paint lays down the background, section panels, captions,
 * fader scale, empty meter well and name; paintOverChildren then adds what must lie above the
 * child components: the stack frame, the value bubbles and the marks of an insert drag. Positions
 * come from the strip's areas, and an empty rectangle means the part is left out. Captions are
 * chosen anew from type and width on each paint, so a resized strip needs no stored text brought
 * up to date. The free functions work from their arguments and also serve to measure captions,
 * scroll marks and meter bars.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "strip/widgets/ChannelIcons.h"
#include "strip/StripDragStates.h"
#include "strip/StripPainting.h"
#include "strip/StripReadouts.h"
#include "strip/state/ValueScales.h"

#include <cmath>

namespace ondrel
{

namespace
{
namespace Palette = StripPalette;

juce::Font plainFont (float height)
{
    return juce::Font (height);
}

juce::Font captionFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

int captionWidth (const juce::Font& font, const juce::String& text)
{
    // Rounded up, so a text 20.2 px wide gets 21 px and is not cut.
    return (int) std::ceil (font.getStringWidthFloat (text));
}

/** A rounded fill with the usual 1 px outline just inside it. */
void fillOutlined (juce::Graphics& g, juce::Rectangle<int> area, float corner, juce::Colour fill,
                   juce::Colour outline, float thickness = 1.0f)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area.toFloat(), corner);
    g.setColour (outline);
    // Pulling the rectangle in by half a pixel centres a 1 px stroke on the pixel row, which keeps
    // the line sharp and inside the fill.
    g.drawRoundedRectangle (area.toFloat().reduced (0.5f), corner, thickness);
}

/** The value bubble drawn over a knob's neighbouring box. */
void drawBubble (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    // Empty when the row the bubble belongs to has been scrolled out of view.
    if (area.isEmpty())
        return;

    fillOutlined (g, area, 3.0f, juce::Colour (Palette::meterChannel), juce::Colour (Palette::edge));
    g.setColour (juce::Colours::white);
    g.setFont (captionFont (11.0f));
    g.drawFittedText (text, area, juce::Justification::centred, 1);
}

/** The label and tick of one scale mark at `y` (strip coordinates). */
void drawScaleMark (juce::Graphics& g, juce::Rectangle<int> scale, float y, const juce::String& label, bool tick)
{
    // The label uses whatever colour and font the caller has set. It is centred on y in a 10 px
    // high box that stops 4 px short of the right edge, leaving room for the 3 px tick.
    g.drawText (label, juce::Rectangle<int> (scale.getX(), (int) y - 5, scale.getWidth() - 4, 10),
                juce::Justification::centredRight, false);

    if (tick)
    {
        g.setColour (juce::Colour (0x80909098));
        g.fillRect (juce::Rectangle<float> ((float) scale.getRight() - 3.0f, y - 0.5f, 3.0f, 1.0f));
        // Puts the text colour back, as the caller sets it once and the next mark's label would
        // otherwise take the tick's grey.
        g.setColour (juce::Colour (Palette::captionText));
    }
}
} // namespace

//==============================================================================
void drawStripCaption (juce::Graphics& g, juce::Rectangle<int> c, const juce::String& caption)
{
    const auto font = captionFont (9.0f);
    // Half the gap left for the caption, with 4 px of air on each side. In a section 60 px wide at
    // x 0, a 30 px caption gives cx 30 and half 19, so the rules run from 6 to 11 and from 49 to
    // 54.
    const int half = (captionWidth (font, caption) + 8) / 2;
    const int cx = c.getX() + c.getWidth() / 2;
    const int my = c.getY() + c.getHeight() / 2;

    g.setColour (juce::Colour (Palette::captionRule));

    // The rules sit on pixel row my, drawn as plain fills (a stroked path costs far more).
    if (cx - half > c.getX() + 6)
        g.fillRect (c.getX() + 6, my, cx - half - (c.getX() + 6), 1);

    // Each rule stops 6 px before the section's edge and is dropped when a long caption leaves no
    // room for it.
    if (cx + half < c.getRight() - 6)
        g.fillRect (cx + half, my, c.getRight() - 6 - (cx + half), 1);

    g.setColour (juce::Colour (Palette::captionText));
    g.setFont (font);
    g.drawText (caption, c, juce::Justification::centred, true);
}

void drawStripSection (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& caption)
{
    if (r.isEmpty())
        return;

    g.setColour (juce::Colour (Palette::panel));
    g.fillRoundedRectangle (r.toFloat(), 3.0f);
    // The caption band is the top 14 px, or the whole section if it is lower than that.
    // drawRowsCaption uses the same band so that its text lands on this one.
    drawStripCaption (g, r.withHeight (juce::jmin (r.getHeight(), 14)), caption);
}

void drawRowsCaption (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& caption, int marks)
{
    // Bit 1 of marks means rows hidden above, bit 2 rows hidden below. With neither, the plain
    // caption drawn earlier by drawStripSection is left showing, so this must be called after it.
    if (marks == 0 || r.isEmpty())
        return;

    const auto font = captionFont (9.0f);
    const int plateWidth = captionWidth (font, caption) + 8;
    const int band = juce::jmin (r.getHeight(), 14);
    const juce::Rectangle<int> plate (r.getX() + (r.getWidth() - plateWidth) / 2, r.getY(), plateWidth, band);

    // The plate hides the rules of the plain caption beneath.
    g.setColour (juce::Colour (Palette::panel));
    g.fillRect (plate);
    g.setColour (juce::Colour (Palette::accentBlue));
    g.setFont (font);
    g.drawText (caption, r.withHeight (band), juce::Justification::centred, true);

    const bool above = (marks & 1) != 0, below = (marks & 2) != 0;
    float cx = (float) (plate.getRight() + 2);
    const float cy = (float) (r.getY() + band / 2);

    g.setColour (juce::Colour (Palette::panel));
    // Clears the rule behind the triangles. Each is 8 px wide and they stand 9 px apart, so two
    // take 17 px and get a 20 px patch, while one gets 11 px.
    g.fillRect (juce::Rectangle<float> (cx - 1.0f, cy - 5.0f, above && below ? 20.0f : 11.0f, 10.0f));
    g.setColour (juce::Colour (Palette::accentBlue));

    if (above)
    {
        juce::Path up;
        up.addTriangle (cx, cy + 2.5f, cx + 8.0f, cy + 2.5f, cx + 4.0f, cy - 2.5f);
        g.fillPath (up);
        // Moves on only when the up triangle was drawn, so a lone down triangle takes the first
        // place instead of leaving a gap.
        cx += 9.0f;
    }

    if (below)
    {
        juce::Path down;
        down.addTriangle (cx, cy - 2.5f, cx + 8.0f, cy - 2.5f, cx + 4.0f, cy + 2.5f);
        g.fillPath (down);
    }
}

int rowsScrollMarks (const juce::Viewport& viewport)
{
    const auto* content = viewport.getViewedComponent();

    // No content, or content that fits, needs no marks.
    if (content == nullptr || viewport.getHeight() >= content->getHeight())
        return 0;

    const int y = viewport.getViewPositionY();
    // With 100 px of content in a 40 px view, y 0 gives 2, y 30 gives 3 and y 60 gives 1. The last
    // hidden pixel is ignored, so y 59 also gives 1 and a rounding remainder shows no mark.
    return (y > 0 ? 1 : 0) | (y + viewport.getHeight() < content->getHeight() - 1 ? 2 : 0);
}

void drawOutputWidthBadge (juce::Graphics& g, juce::Rectangle<int> r, bool mono)
{
    if (r.isEmpty())
        return;

    // A 12 px square, 3 px in from the section's right edge and 1 px down from its top.
    const juce::Rectangle<int> badge (r.getRight() - 15, r.getY() + 1, 12, 12);
    g.setColour (juce::Colour (Palette::panel));
    g.fillRoundedRectangle (badge.toFloat(), 2.0f);
    g.setColour (juce::Colour (mono ? Palette::accentOrange : Palette::accentBlue));
    g.setFont (captionFont (8.0f));
    g.drawFittedText (mono ? "M" : "S", badge, juce::Justification::centred, 1);
}

int meterBarHeight (float levelDb, int availableHeight) noexcept
{
    // The level goes through the fader's own curve and is then measured against the position of 0
    // dB, so 0 dB fills the bar. Louder levels are capped there, and levels under -60 count as
    // -60. With 200 px available, 0 dB and +6 dB both give 200.
    const auto full = faderDbToPosition (0.0);
    const auto proportion = juce::jmin (faderDbToPosition (juce::jmax ((double) levelDb, -60.0)) / full, 1.0);
    // The cast drops the fraction, and a negative height counts as 0.
    return (int) (proportion * (double) juce::jmax (availableHeight, 0));
}

StripCaptions stripCaptions (int type, int width)
{
    // The preset caption is shortened only on a narrow strip, while most others are lengthened
    // only on a wide one. A width in neither class therefore shows PRESET next to FLT, INS and
    // SND.
    const auto widthClass = stripWidthClass (width);
    const bool narrow = widthClass == StripWidthClass::narrow;
    const bool wide = widthClass == StripWidthClass::wide;

    StripCaptions c;
    c.preset = narrow ? translate ("PRE") : translate ("PRESET");

    switch ((ChannelStrip::ChannelType) type)
    {
        case ChannelStrip::ChannelType::instrument: c.input = translate ("MIDI IN"); break;
        case ChannelStrip::ChannelType::master:     c.input = translate ("MASTER"); break;
        case ChannelStrip::ChannelType::group:      c.input = translate ("GROUP"); break;
        case ChannelStrip::ChannelType::audio:
        case ChannelStrip::ChannelType::aux:
        // The type arrives as a plain int, so the default also covers a value outside the enum and
        // the input caption is never left empty.
        default:                                    c.input = wide ? "INPUT" : "IN"; break;
    }

    c.filter = wide ? "FILTER" : "FLT";
    c.insert = wide ? "INSERT" : "INS";
    c.sends = wide ? "SENDS" : "SND";
    c.output = wide ? "OUTPUT" : "OUT";
    c.pan = translate ("PAN");
    c.mute = wide ? translate ("M / S / SAFE") : juce::String ("M / S");
    c.latency = "LATENCY";
    c.fader = "FADER";
    // These are the texts drawRowsCaption paints over the plain insert and sends captions while
    // there are rows to scroll to.
    c.insertRows = wide ? translate ("INSERT") : translate ("INS");
    c.sendRows = wide ? translate ("SENDS") : translate ("SND");
    return c;
}

juce::String defaultChannelName (const ChannelStrip& strip)
{
    return defaultStripName (strip.getType(), strip.getIndex());
}

//==============================================================================
void ChannelStrip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto captions = stripCaptions ((int) channelType, w);

    // 1, 2. Background, edge and selection frame.
    const auto background = juce::Colour (Palette::background);
    g.fillAll (selected ? background.brighter (0.4f) : background);
    g.setColour (juce::Colour (Palette::edge));
    // A one pixel line on the right separates the strip from its neighbour.
    g.fillRect (w - 1, 0, 1, h);

    // Comes after the edge line, so the selection frame covers it and is closed on all four sides.
    if (selected)
    {
        g.setColour (juce::Colour (Palette::accentBlue));
        g.drawRect (getLocalBounds(), 2);
    }

    // 3. Icon box: the channel icon, or "+" without one.
    if (! areas.icon.isEmpty())
    {
        fillOutlined (g, areas.icon, 3.0f, juce::Colour (Palette::panel), juce::Colour (Palette::edge));

        if (icon > 0)
        {
            drawChannelIconFitted (g, icon, areas.icon.reduced (3).toFloat(), juce::Colour (ChannelIcons::defaultColour));
        }
        else
        {
            g.setColour (juce::Colour (Palette::edge));
            g.setFont (plainFont (16.0f));
            g.drawText ("+", areas.icon, juce::Justification::centred, false);
        }
    }

    // 4, 5. Preset section, outlined while this strip is in preset mode.
    drawStripSection (g, areas.preset, captions.preset);

    // The preset mode is held by one strip at a time through a shared pointer, so each strip
    // compares itself with it rather than keeping a flag.
    if (presetModeStrip().getComponent() == this && ! areas.preset.isEmpty())
    {
        g.setColour (juce::Colour (0xffa5c3eb));   // the accent brightened by 0.6
        g.drawRoundedRectangle (areas.preset.toFloat().reduced (0.5f), 3.0f, 2.0f);
    }

    // 6, 7, 8. Input section, the type pill of Group and Master, the input badge.
    drawStripSection (g, areas.input, captions.input);

    if (isGroupOrMaster (*this) && ! areas.input.isEmpty())
    {
        auto space = areas.input.reduced (8, 2);
        space.removeFromTop (14);
        // The pill is 20 px high, keeps 8 px free on each side and is centred in what remains
        // below the 14 px caption band. An input area 80 px wide gives a pill of 64 px.
        const auto pill = space.withSizeKeepingCentre (areas.input.getWidth() - 16, 20);
        const bool master = channelType == ChannelType::master;
        const auto accent = juce::Colour (master ? Palette::accentBlue : Palette::accentOrange);

        g.setColour (juce::Colour (Palette::pill));
        g.fillRoundedRectangle (pill.toFloat(), 4.0f);
        g.setColour (accent.withAlpha (0.7f));
        g.drawRoundedRectangle (pill.toFloat().reduced (0.5f), 4.0f, 1.0f);
        g.setColour (accent);
        g.setFont (captionFont (10.0f));
        g.drawText (master ? translate ("MAIN MIX") : translate ("GROUP BUS"), pill, juce::Justification::centred, false);
    }

    if (hasInputTrim (*this) && ! areas.badge.isEmpty())
    {
        int number = 0;

        // The badge needs a chosen source; without one there is no width to show. The number is
        // filled in only because the call asks for it.
        if (decodeSourceId (inputBox.getSelectedId(), number) != SourceKind::none)
        {
            const bool mono = isMonoInput (*this);
            const auto colour = juce::Colour (mono ? Palette::accentOrange : Palette::accentBlue);

            g.setColour (juce::Colour (Palette::panel));
            g.fillRoundedRectangle (areas.badge.toFloat(), 3.0f);
            g.setColour (colour);
            g.drawRoundedRectangle (areas.badge.toFloat().reduced (0.5f), 3.0f, 1.2f);
            g.setFont (captionFont (12.0f));
            g.drawText (mono ? "M" : "S", areas.badge, juce::Justification::centred, false);
        }
    }

    // 9, 10, 11. Filter, insert and sends sections, then the rows captions with marks.
    drawStripSection (g, areas.filter, captions.filter);
    drawStripSection (g, areas.insert, captions.insert);
    drawStripSection (g, areas.sends, captions.sends);
    // Has to follow the section panels, because its plate covers their captions. The marks are
    // read from the viewports here, so a scrolled list shows new marks only once the strip is
    // painted again.
    drawRowsCaption (g, areas.insert, captions.insertRows, rowsScrollMarks (insertViewport));
    drawRowsCaption (g, areas.sends, captions.sendRows, rowsScrollMarks (sendViewport));

    // 12 - 15. Output with its width badge, pan, mute and latency.
    drawStripSection (g, areas.output, captions.output);

    {
        int number = 0;
        const auto kind = decodeDestinationId (outputBox.getSelectedId(), number);

        // A single output channel is shown as mono and any other destination as stereo; without a
        // destination there is no badge.
        if (kind != DestinationKind::none)
            drawOutputWidthBadge (g, areas.output, kind == DestinationKind::outputChannel);
    }

    drawStripSection (g, areas.pan, captions.pan);
    drawStripSection (g, areas.mute, captions.mute);
    drawStripSection (g, areas.latency, captions.latency);

    // 16. The filter captions, orange while a follower moves the filter.
    if (! areas.hpfCaption.isEmpty() && ! areas.lpfCaption.isEmpty())
    {
        g.setFont (captionFont (9.0f));

        for (int k = 0; k < 2; ++k)
        {
            if (filterLabelShown[(size_t) k])
                continue;

            // An empty tag stands for no follower. Otherwise the tag is appended to the caption,
            // and the same test picks the colour.
            const auto tag = filterScTag (filterSc[(size_t) k]);
            auto text = translate (k == 0 ? "HPF" : "LPF");

            if (tag.isNotEmpty())
                text << " " << tag;

            g.setColour (juce::Colour (tag.isNotEmpty() ? Palette::filterCaptionFollowing : Palette::filterCaption));
            g.drawFittedText (text, k == 0 ? areas.hpfCaption : areas.lpfCaption, juce::Justification::centred, 1);
        }
    }

    // 17. Fader section: caption, scale and the empty meter well.
    if (! areas.fader.isEmpty())
    {
        g.setColour (juce::Colour (Palette::panel));
        g.fillRoundedRectangle (areas.fader.toFloat(), 2.0f);

        // The cuts follow a fixed order: a 4 px margin, 12 px of caption, 18 px at the bottom, 14
        // px more at the top, then the scale from the left and the meter from the right. The scale
        // is served first, so on a tight strip the meter gives way: of 20 px, a 12 px scale leaves
        // 8 px for a meter that wants 10.
        auto inner = areas.fader.reduced (4);
        const auto metrics = faderMetricsForWidth (inner.getWidth());
        drawStripCaption (g, inner.removeFromTop (12), captions.fader);
        inner.removeFromBottom (18);
        inner.removeFromTop (14);

        const auto scale = inner.removeFromLeft (juce::jmin (metrics.scaleWidth, inner.getWidth()));
        const auto meter = inner.removeFromRight (juce::jmin (metrics.meterWidth, inner.getWidth()));

        // Under 8 px there is no room for legible numbers, so the scale is left out as a whole.
        if (metrics.scaleWidth >= 8)
        {
            static constexpr int marks[] = { 6, 3, 0, -3, -6, -10, -15, -20, -30, -40 };
            // getPositionOfValue answers in the fader's own coordinates; adding the fader's top
            // turns that into strip coordinates. Asking the slider keeps each mark level with the
            // thumb at that value, whatever curve the slider uses.
            const auto top = (float) fader.getY();

            g.setColour (juce::Colour (Palette::captionText));
            g.setFont (plainFont (8.0f));

            for (const auto db : marks)
                drawScaleMark (g, scale, top + fader.getPositionOfValue (db), juce::String (db), true);

            g.setFont (plainFont (9.0f));
            // The scale's lower end at -60 is labelled as infinity, slightly larger and without a
            // tick.
            drawScaleMark (g, scale, top + fader.getPositionOfValue (-60.0), translate ("inf"), false);
        }

        if (! meter.isEmpty())
        {
            fillOutlined (g, meter, 2.0f, juce::Colour (Palette::meterWell), juce::Colour (Palette::edge));

            // Two equal bars with a 2 px gap, inside 2 px side margins. A well 20 px wide gives
            // (16 - 2) / 2 = 7 px each, at offsets 2 and 11; an odd width leaves its spare pixel
            // on the right.
            const int bar = (juce::jmax (meter.getWidth() - 4, 0) - 2) / 2;
            const int barHeight = juce::jmax (meter.getHeight() - 8, 0);
            g.setColour (juce::Colour (Palette::meterChannel));
            g.fillRect (meter.getX() + 2, meter.getY() + 4, bar, barHeight);
            g.fillRect (meter.getX() + 2 + bar + 2, meter.getY() + 4, bar, barHeight);
        }
    }

    // 18. Name row.
    if (! areas.name.isEmpty())
    {
        fillOutlined (g, areas.name, 2.0f, colour, juce::Colour (Palette::edge));

        // While the editor is open it shows the text itself, and a painted name would stick out
        // around its edges.
        if (nameEditor == nullptr)
        {
            g.setColour (juce::Colours::white);
            g.setFont (captionFont (12.0f));
            g.drawFittedText (channelName, areas.name.reduced (4, 2), juce::Justification::centred, 1);
        }
    }
}

void ChannelStrip::paintOverChildren (juce::Graphics& g)
{
    // Drawn first, so that bubbles and drag marks lie on top of the frame.
    paintStackFrame (g);

    // Value bubbles over the send boxes of hovered or dragged send knobs, inside the rows.
    for (size_t k = 0; k < (size_t) numSendSlots; ++k)
    {
        const auto& knob = sendKnobs[k];

        if (! knob.isHovered() && ! knob.isDragging())
            continue;

        // The send boxes live inside the scrolled content, so their bounds are converted to strip
        // coordinates before anything is drawn. That also takes the current scroll position into
        // account.
        const auto box = getLocalArea (&sendContent, sendBoxes[k].getBounds()).expanded (1, 0);
        // Cutting the bubble to the viewport keeps a half-scrolled row from painting over the
        // neighbouring section, and a row that is fully hidden leaves an empty area, which
        // drawBubble skips.
        drawBubble (g, box.getIntersection (sendViewport.getBounds()), sendBubbleText (knob.getValue()));
    }

    if (gainKnob.isHovered() || gainKnob.isDragging())
        drawBubble (g, inputBox.getBounds().expanded (1, 0), gainBubbleText (gainKnob.getValue(), gainKnob.getMaximum()));

    // The marks of an insert drag: its source row, and the row it would land on.
    const auto& drag = insertDragState();

    // Only drag marks follow, so returning here is fine; anything to be painted at all times
    // belongs above this line.
    if (! drag.active)
        return;

    const auto accent = juce::Colour (Palette::accentBlue);

    // The drag state is shared, so each strip checks whether it is the source, the target or both.
    // The range test keeps a slot such as -1 from being used as an array index.
    if (drag.sourceStrip.getComponent() == this && juce::isPositiveAndBelow (drag.sourceSlot, numInsertSlots))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillRect (insertSlotRects[(size_t) drag.sourceSlot]);
    }

    if (drag.targetStrip.getComponent() == this && juce::isPositiveAndBelow (drag.targetSlot, numInsertSlots))
    {
        const auto row = insertSlotRects[(size_t) drag.targetSlot];

        // A slot without a rectangle gets no mark. Otherwise the row is tinted more faintly than
        // the source row and topped with a solid 2 px line, so the two can be told apart when the
        // drag stays within one strip.
        if (! row.isEmpty())
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x26));
            g.fillRect (row);
            g.setColour (accent);
            g.fillRect (row.withHeight (2));
        }
    }
}

} // namespace ondrel
