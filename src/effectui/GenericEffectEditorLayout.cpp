/*
 * Works out where everything in the editor goes and paints its panels and meters. planRows packs
 * the sections into rows for a width; heightForWidth and arrangeSections both start from that
 * plan, so their pixel sums have to agree. arrangeSections sets the section bounds and the two
 * meter areas, then calls layoutSections, which divides each section among its controls and
 * therefore needs those bounds first. Painting only reads the stored areas and the levels held in
 * grShown, outShown and peakHold.
 */
#include "effectui/GenericEffectEditor.h"

#include "core/Translation.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 editorFill = 0xff3f3f44;
constexpr juce::uint32 barFill = 0xff1a1a1e;
constexpr juce::uint32 barOutline = 0xff151517;
constexpr juce::uint32 wellFill = 0xff101014;
constexpr juce::uint32 reductionTop = 0xffe0c040;
constexpr juce::uint32 reductionBottom = 0xffe04040;
constexpr juce::uint32 scaleText = 0xff909098;

constexpr int minimumRowHeight = 97;
constexpr int knobSize = 44;
constexpr int captionHeight = 20;

// The caption is compared without regard to case and only together with its effect type, so a
// "Gate" section of another effect keeps the normal look.
bool isHighlighted (int typeId, const juce::String& caption)
{
    const auto upper = caption.toUpperCase();
    return (typeId == EffectTypeId::gateReverb && upper == "GATE") || (typeId == EffectTypeId::nonLinReverb && upper == "SHAPE")
        || (typeId == EffectTypeId::vocalReverb && upper == "VOCAL");
}
} // namespace

//==============================================================================
int GenericEffectEditor::meterColumnWidth() const noexcept
{
    // Each width is the panel plus a gap of 3: 76 + 3 for two meters, 56 + 3 for one.
    // arrangeSections uses the same panel widths.
    return numGrMeters == 2 ? 79 : (numGrMeters == 1 ? 59 : 0);
}

GenericEffectEditor::RowPlan GenericEffectEditor::planRows (int width) const
{
    RowPlan plan;
    plan.visualOnTop = visual != nullptr && width < 880;
    plan.visualWidth = visual != nullptr && ! plan.visualOnTop ? juce::jlimit (230, 520, (int) (0.26 * width)) : 0;
    // The 75 is a margin of 4 at each side, the 64 wide output meter and a gap of 3 before it. At
    // width 1000 with a visual and no gain-reduction meter, the visual takes 260 and 1000 - 263 -
    // 75 = 662 is left for sections.
    plan.usable = width - (plan.visualWidth > 0 ? plan.visualWidth + 3 : 0) - meterColumnWidth() - 75;

    auto row = 0;
    auto sum = 0;

    for (const auto& section : sections)
    {
        // A section wider than the row still gets one of its own: no row stays empty.
        if (sum > 0 && sum + section.total > plan.usable)
        {
            ++row;
            sum = 0;
        }

        plan.rowOf.push_back (row);
        plan.offsetOf.push_back (sum);
        // The sum carries the gap after each section, while the test above leaves out the gap
        // after the last one: two sections of 200 fit a usable width of 403 exactly.
        sum += section.total + 3;
    }

    plan.rows = row + 1;
    return plan;
}

int GenericEffectEditor::heightForWidth (int width) const
{
    const auto plan = planRows (width);

    // Adds up the margins of 4, a visual of 190, a gap of 3 and rows of 97 with gaps of 3 between
    // them: one row gives 298.
    if (plan.visualOnTop)
        return 100 * plan.rows + 198;

    return juce::jmax (100 * plan.rows - 3, visual != nullptr ? 190 : 0) + 8;
}

int GenericEffectEditor::minimumWidth() const
{
    // Leaves out the visual: below a width of 880 planRows puts it on top, where it takes nothing
    // from the rows.
    return largestSectionTotal() + 75 + meterColumnWidth();
}

void GenericEffectEditor::resized()
{
    arrangeSections();
}

void GenericEffectEditor::arrangeSections()
{
    const auto width = getWidth();
    const auto plan = planRows (width);
    const auto rows = plan.rows;
    const auto h = getHeight() - 8;

    int rowHeight, top, meterHeight;

    if (plan.visualOnTop)
    {
        const auto content = 100 * rows - 3;
        // Rows keep their minimum height here, so any extra editor height goes to the visual.
        const auto visualHeight = juce::jmax (h - content - 3, 190);
        visual->setBounds (4, 4, width - 8, visualHeight);
        rowHeight = minimumRowHeight;
        top = visualHeight + 7;
        meterHeight = content;
    }
    else
    {
        // Without a visual on top the rows share the height instead. Two rows in h = 197 get (197
        // - 6 + 3) / 2 = 97 each.
        rowHeight = juce::jmax ((h - 3 * rows + 3) / rows, minimumRowHeight);
        top = 4;
        meterHeight = h;

        if (visual != nullptr)
            visual->setBounds (4, 4, plan.visualWidth, h);
    }

    const auto firstX = plan.visualWidth > 0 ? plan.visualWidth + 7 : 4;

    for (int r = 0; r < rows; ++r)
    {
        auto count = 0;
        auto used = 0;

        for (size_t s = 0; s < sections.size(); ++s)
            if (plan.rowOf[s] == r)
            {
                ++count;
                used += sections[s].total + 3;
            }

        if (count == 0)
            continue;

        // Leftover width is split evenly over the row's sections; the 3 gives back the gap counted
        // after the last one. Sections of 200 and 300 in 662 have used = 506 and gain (662 - 506 +
        // 3) / 2 = 79 each, with the odd pixel left at the right.
        const auto spare = juce::jmax (plan.usable - used + 3, 0) / count;
        auto x = firstX;

        for (size_t s = 0; s < sections.size(); ++s)
            if (plan.rowOf[s] == r)
            {
                auto& section = sections[s];
                section.bounds = { x, top + r * (rowHeight + 3), section.total + spare, rowHeight };
                x += section.bounds.getWidth() + 3;
            }
    }

    // Both meters span all rows, the output meter at the right edge and the gain-reduction panel 3
    // to its left.
    meterArea = { width - 68, top, 64, meterHeight };
    const auto grWidth = numGrMeters == 2 ? 76 : 56;
    grArea = hasGrMeter ? juce::Rectangle<int> (width - grWidth - 71, top, grWidth, meterHeight) : juce::Rectangle<int>();

    layoutSections();
    repaint();
}

void GenericEffectEditor::layoutSections()
{
    const auto typeId = effect.typeId();

    for (const auto& section : sections)
    {
        const auto sx = section.bounds.getX(), sy = section.bounds.getY();
        const auto sw = section.bounds.getWidth(), sh = section.bounds.getHeight();
        auto a = juce::jmax (sh - captionHeight, 0);
        // Centres a block of 71 below the caption: knob 44, gap 2, value 13 and name 12. A section
        // 97 high has a = 77, so the block moves down by 3.
        const auto d = juce::jmax ((a - 71) / 2, 0);
        a = juce::jmax (a - d, 0);
        const auto top = sy + d + captionHeight;

        auto remaining = juce::jmax (sw - 8, 0);
        auto weights = 0;

        for (int i = section.first; i < section.first + section.count; ++i)
            weights += controlWeight (typeId, knobs[i]->knob.getParamDef());

        // A section's total is its weights plus 8, so at its planned width the scale is 1 and
        // spare width stretches all controls in proportion.
        const auto scale = weights < 1 ? 1.0 : (double) remaining / (double) weights;

        // Height is handed out in order of importance, so in a low section the name line shrinks
        // first, then the value line, then the gap.
        const auto k = juce::jmin (a, knobSize);
        const auto gap = juce::jmin (a - k, 2);
        const auto vl = juce::jmin (a - k - gap, 13);
        const auto valueY = sy + d + k + captionHeight + gap;
        const auto nl = juce::jmin (a - k - gap - vl, 12);
        const auto nameY = valueY + vl;

        auto x = sx + 4;

        for (int i = section.first; i < section.first + section.count; ++i)
        {
            auto& row = *knobs[i];
            const auto weight = controlWeight (typeId, row.knob.getParamDef());
            // Rounding up could overrun the section, hence the limit to what remains: two knobs of
            // weight 62 in 203 pixels get 102 and 101.
            const auto c = juce::jmin (remaining, (int) std::lround (weight * scale));

            switch (row.kind)
            {
                case knobKind:
                    // The knob is never made smaller; when space is short it moves up by half the
                    // shortage, so with a = 40 it starts 2 higher.
                    row.knob.setBounds (x + (c - knobSize) / 2, top - (a < knobSize ? (knobSize - a) / 2 : 0), knobSize, knobSize);
                    break;

                case keyRowKind:
                {
                    // At the plain weight of 124, t is 116: the button takes 34, the gap 3 and the
                    // combo 79.
                    const auto t = c - 8;
                    const auto bw = juce::jmin (t, 34);
                    const auto y = top + (k - 22) / 2;
                    row.extraButton.setBounds (x + t - bw + 4, y, juce::jmax (bw, 0), 22);
                    row.combo.setBounds (x + 4, y, juce::jmax (t - bw - juce::jmin (t - bw, 3), 0), 22);
                    break;
                }

                case pillRowKind:
                {
                    const auto p = row.pills.size();
                    const auto pillHeight = row.picture ? 42 : 24;
                    auto available = c - 6;
                    // The gaps between pills come off before dividing. Three text pills weigh 182,
                    // so 176 is available and each gets (176 - 6) / 3 = 56.
                    const auto pillWidth = (available - 3 * p + 3) / juce::jmax (p, 1);
                    auto px = x + 3;
                    const auto py = top + (k - pillHeight) / 2;

                    for (auto* pill : row.pills)
                    {
                        const auto w = juce::jmax (juce::jmin (available, pillWidth), 0);
                        pill->setBounds (px, py, w, pillHeight);
                        available -= w;
                        px += w;
                        const auto step = juce::jmax (juce::jmin (available, 3), 0);
                        available -= step;
                        px += step;
                    }
                    break;
                }

                // Switches and choice buttons share the toggle button and differ only in how it
                // was set up.
                default:
                    row.toggle.setBounds (x + (c - 54) / 2, top + (k - 24) / 2, 54, 24);
                    break;
            }

            row.valueLabel.setBounds (x, valueY, juce::jmax (c, 0), vl);
            row.nameLabel.setBounds (x, nameY, juce::jmax (c, 0), nl);

            remaining -= c;
            x += c;
        }
    }
}

//==============================================================================
void GenericEffectEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (editorFill));

    for (const auto& section : sections)
        drawSectionPanel (g, section.bounds, section.caption, isHighlighted (effect.typeId(), section.caption));

    if (hasGrMeter && ! grArea.isEmpty())
        paintGrMeters (g);

    drawOutputMeter (g, meterArea, outShown[0], outShown[1], peakHold, peakText);
}

void GenericEffectEditor::paintGrMeters (juce::Graphics& g) const
{
    drawSectionPanel (g, grArea, translate ("GR"), false);

    const auto x = grArea.getX(), y = grArea.getY(), w = grArea.getWidth(), h = grArea.getHeight();
    const auto lt = juce::jmin (juce::jmax (h - 24, 0), 12);
    const auto b = juce::jmax (h - 24, 0) - lt;
    const auto barTop = y + lt + 20;
    const auto scaleWidth = juce::jmin (juce::jmax (w - 8, 0), 22);
    const auto wellTop = barTop + 4;
    const auto wellHeight = juce::jmax (b - 8, 0);
    auto range = effect.grMeterRangeDb();

    // Written as a negated test so that NaN is replaced too, as the range is a divisor below.
    if (! (range > 0.0f))
        range = 24.0f;

    auto remaining = juce::jmax (w - 8, 0) - scaleWidth;
    auto bx = x + scaleWidth + 4;
    const auto widest = numGrMeters == 2 ? 14 : 18;

    for (int i = 0; i < numGrMeters; ++i)
    {
        const auto bw = juce::jmin (remaining, widest);

        if (bw <= 0 || b <= 0)
            break;

        const juce::Rectangle<int> bar (bx, barTop, bw, b);
        g.setColour (juce::Colour (barFill));
        g.fillRoundedRectangle (bar.toFloat(), 2.0f);
        g.setColour (juce::Colour (barOutline));
        g.drawRoundedRectangle ((float) bar.getX() + 0.5f, (float) bar.getY() + 0.5f, (float) juce::jmax (bw - 1, 0),
                                (float) juce::jmax (b - 1, 0), 2.0f, 1.0f);

        const juce::Rectangle<int> well (bx + 2, wellTop, juce::jmax (bw - 4, 0), wellHeight);

        if (! well.isEmpty())
        {
            g.setColour (juce::Colour (wellFill));
            g.fillRect (well);

            // Reduction is held as negative dB and the bar grows down from the top: -6 in a range
            // of 24 fills a quarter of the well.
            const auto fraction = juce::jlimit (0.0f, 1.0f, -grShown[i] / range);
            const auto filled = juce::roundToInt (fraction * (float) wellHeight);

            if (filled > 0)
            {
                // The gradient spans the whole well, not just the filled part, so a given depth
                // keeps its colour whatever the level.
                g.setGradientFill (juce::ColourGradient (juce::Colour (reductionTop), 0.0f, (float) well.getY(),
                                                         juce::Colour (reductionBottom), 0.0f, (float) well.getBottom(), false));
                g.fillRect (well.withHeight (filled));
            }
        }

        if (numGrMeters == 2)
        {
            g.setColour (juce::Colour (scaleText));
            g.setFont (boldFont (8.0f));
            g.drawText (i == 0 ? "C" : "E", juce::Rectangle<int> (bx, barTop + b, bw, 9), juce::Justification::centred, false);
        }

        remaining -= bw;
        bx += bw;
        const auto gap = juce::jmax (juce::jmin (remaining, 3), 0);
        remaining -= gap;
        bx += gap;
    }

    if (scaleWidth <= 3 || wellHeight <= 0)
        return;

    g.setColour (juce::Colour (scaleText));
    g.setFont (juce::Font (9.0f));

    for (int i = 0; i <= 4; ++i)
    {
        const auto yi = (float) wellTop + (float) i / 4.0f * (float) wellHeight;
        // Labels are rounded to whole dB while their positions stay exact: a range of 24 gives 0,
        // -6, -12, -18 and -24, a range of 10 shows -3 for 2.5.
        const auto label = -(int) std::lround ((double) i * (double) range / 4.0);
        g.drawText (juce::String (label), juce::Rectangle<float> ((float) (x + 4), yi - 5.0f, (float) (scaleWidth - 3), 10.0f),
                    juce::Justification::centredRight, false);
    }
}

} // namespace ondrel
