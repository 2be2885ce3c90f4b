/*
 * Works out where the controls of a channel strip sit and which of them show. resized() cuts the
 * strip into the rectangles held in `areas`, then the layout methods place controls inside their
 * own rectangle, so `areas` has to be filled before they run. The insert and send sections show a
 * row count taken from the selected ids of their boxes, and separate update methods switch
 * visibility to match. The meter overlay is a child of the strip's parent, not of the strip, so it
 * has to be placed again whenever the strip is resized, moved, shown, hidden or given another
 * parent.
 */
#include "strip/ChannelStrip.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/state/ValueScales.h"

namespace ondrel
{

namespace
{
using Rect = juce::Rectangle<int>;
constexpr int gap = 3;

/** Highest slot index 0..3 whose box names something (id above 1), -1 when none. */
template <typename Boxes>
int highestUsed (const Boxes& boxes)
{
    for (int k = (int) boxes.size(); --k >= 0;)
        if (boxes[(size_t) k].getSelectedId() > ChannelStrip::emptySlotId)
            return k;

    return -1;
}

/** A slot overlay button: shown for keyboard and screen readers, never drawn or clicked. */
void showAsOverlay (juce::Component& c, bool visible)
{
    c.setVisible (visible);
    // Zero alpha hides the button while it stays visible to JUCE; setVisible (false) would also
    // take it away from keyboard focus and accessibility.
    c.setAlpha (0.0f);
    c.setInterceptsMouseClicks (false, false);
}

/** The viewport of a rows section and its content's size for `rows` rows of 22 px. */
void placeRows (const Rect& section, juce::Viewport& viewport, juce::Component& content, int rows)
{
    // Two pixels are kept free at top and bottom, then up to 14 px go to the caption. A section of
    // 106 px gives h = 102, c = 14 and a viewport 88 px high; a section squeezed to nothing gives
    // 0, never a negative height.
    const int h = juce::jmax (section.getHeight() - 4, 0);
    const int c = juce::jmin (h, 14);
    viewport.setBounds (section.getX() + 4, section.getY() + 2 + c, juce::jmax (section.getWidth() - 8, 0), h - c);
    // The last row needs no space after it, hence the -2: four rows take 86 px, which still fits
    // the full 88 px viewport without scrolling. The content is never shorter than the viewport.
    content.setSize (viewport.getWidth(), juce::jmax (viewport.getHeight(), 22 * rows - 2));
}
} // namespace

//==============================================================================
StripWidthClass stripWidthClass (int width) noexcept
{
    // Below 58 px is narrow, 58 to 71 is medium and 72 upwards is wide.
    if (width < 58)
        return StripWidthClass::narrow;

    return width < 72 ? StripWidthClass::medium : StripWidthClass::wide;
}

int ChannelStrip::insertRowCount() const
{
    // One empty row follows the highest used slot, so there is a place for the next insert. With
    // nothing used, -1 + 2 gives 1 row; with slot 1 used there are 3 rows, even if slot 0 is
    // empty; slot 3 would give 5 and is held at 4.
    return juce::jlimit (1, 4, highestUsed (insertBoxes) + 2);
}

int ChannelStrip::sendRowCount() const
{
    // Same rule as insertRowCount(): the rows up to the highest used send plus an empty one, from
    // 1 to 4.
    return juce::jlimit (1, 4, highestUsed (sendBoxes) + 2);
}

//==============================================================================
void ChannelStrip::resized()
{
    const int w = getWidth(), h = getHeight();
    // Two width classes are in play. The configured one picks the sections and their heights, the
    // strip's own one picks the arrangement inside them, so resizing a single strip does not by
    // itself change its section heights.
    const auto configured = stripWidthClass (defaultStripWidth());
    const auto own = stripWidthClass (w);

    // The section stack: the bottom sections first, then from the top; the fader takes
    // what is left. A section never takes more than is left.
    Rect area (4, 4, juce::jmax (w - 8, 0), juce::jmax (h - 8, 0));
    areas.name = area.removeFromBottom (28);
    area.removeFromBottom (2 * gap);

    // A stack head gets the latency row at any width class. Otherwise the rectangle stays empty
    // and the mute section moves down by 25 px, the row and its gap.
    const bool hasLatencyRow = configured == StripWidthClass::wide || stackHead;
    areas.latency = {};

    if (hasLatencyRow)
    {
        areas.latency = area.removeFromBottom (22);
        area.removeFromBottom (gap);
    }

    areas.mute = area.removeFromBottom (54);
    area.removeFromBottom (gap);

    // removeFromTop() hands out at most the height that remains, so on a short strip the later
    // sections shrink to nothing first. The order of the calls below is therefore an order of
    // priority as well as of position.
    const auto takeTop = [&area] (int height)
    {
        const auto section = area.removeFromTop (height);
        area.removeFromTop (gap);
        return section;
    };

    areas.preset = takeTop (66);
    // Anything but a configured wide strip needs the extra 22 px for a second row, which holds the
    // badge and the gain knob.
    areas.input = takeTop (configured == StripWidthClass::wide ? 40 : 62);
    areas.filter = takeTop (74);
    areas.insert = takeTop (106);
    areas.sends = takeTop (106);
    areas.output = takeTop (36);
    areas.pan = takeTop (80);
    areas.icon = configured == StripWidthClass::narrow ? Rect() : takeTop (36);
    // With a configured wide strip the fixed sections, gaps and margins add up to 692 px: a strip
    // 800 px high leaves 108 px here, and one of 692 px or less leaves an empty fader section.
    areas.fader = area;

    // The latency label under its caption.
    const auto& lat = areas.latency;
    latencyLabel.setBounds (lat.getX() + 2, lat.getY() + 11, juce::jmax (lat.getWidth() - 4, 0), juce::jmax (lat.getHeight() - 11, 0));
    latencyLabel.setVisible (hasLatencyRow);

    // The fader handle follows the strip's own width.
    static const juce::Identifier handleW { "faderHandleW" }, handleH { "faderHandleH" };
    // The handle size travels as component properties, so code that draws the fader can read it
    // without knowing the strip. Both properties follow the same class and should be changed
    // together.
    fader.getProperties().set (handleW, own == StripWidthClass::narrow ? 14.0 : (own == StripWidthClass::medium ? 20.0 : 30.0));
    fader.getProperties().set (handleH, own == StripWidthClass::narrow ? 22.0 : (own == StripWidthClass::medium ? 30.0 : 46.0));

    layoutPresetSection();
    layoutInputSection();
    layoutFilterSection();
    // Brings the labels back in line with filterLabelShown. refreshFilterLabels() only touches a
    // label when that record changes, so a label that disagreed with it would stay wrong.
    hpfLabel.setVisible (filterLabelShown[0]);
    lpfLabel.setVisible (filterLabelShown[1]);
    layoutInsertSection();
    layoutSendSection();

    // Output.
    {
        const auto& s = areas.output;
        const int inner = juce::jmax (s.getHeight() - 4, 0);
        const int c = juce::jmin (inner, 14);
        // A full section of 36 px leaves 32 inside and 18 below the caption, so the box is 18 px
        // high; the limit of 20 px only counts in a taller section.
        outputBox.setBounds (s.getX() + 4, s.getY() + 2 + c, juce::jmax (s.getWidth() - 8, 0), juce::jmin (inner - c, 20));
    }

    // Pan: the knob centred under the caption.
    {
        auto space = areas.pan.reduced (0, 2);
        space.removeFromTop (14);
        // The side margins take 8 px and the knob another 4, up to 96 px: a pan section 72 px wide
        // gets a knob 60 px wide. Too little width turns this negative, which the jmax below
        // catches.
        const int knobWidth = juce::jmin (juce::jmax (areas.pan.getWidth() - 8, 0) - 4, 96);
        panKnob.setBounds (space.withSizeKeepingCentre (juce::jmax (knobWidth, 0), 60));
    }

    // Fader: scale on the left, meter on the right, the slider between, the value box
    // below. An empty section leaves them where they were.
    if (! areas.fader.isEmpty())
    {
        auto inner = areas.fader.reduced (4);
        const int width = inner.getWidth();
        inner.removeFromTop (12);
        // The value row is cut off before the slider and the meter are sized, so both end above
        // it. In a section 108 px high, 100 are left inside, 88 under the caption and 70 over the
        // value row.
        const auto valueRow = inner.removeFromBottom (juce::jmin (18, inner.getHeight()));
        const auto metrics = faderMetricsForWidth (width);
        const int scaleWidth = juce::jmin (metrics.scaleWidth, width);
        // The scale is served first and the meter gets what is left of the width, so the two
        // cannot overlap in a tight section.
        const int meterWidth = juce::jmin (metrics.meterWidth, width - scaleWidth);
        const int meterX = inner.getRight() - meterWidth;

        // Half of the width left between scale and meter goes on each side of the slider.
        fader.setBounds (inner.getX() + scaleWidth + (width - scaleWidth - meterWidth - metrics.faderWidth) / 2,
                         inner.getY(), metrics.faderWidth, inner.getHeight());
        meterArea = { meterX, inner.getY(), meterWidth, inner.getHeight() };
        // The peak readout is the top 14 px of the meter area itself, not a row above it; its
        // reset proxy is placed on the same rectangle further down.
        peakArea = { meterX, inner.getY(), meterWidth, juce::jmin (inner.getHeight(), 14) };
        faderValueBox.setBounds (valueRow.withSizeKeepingCentre (juce::jmin (width, 44), 16));
    }

    // Mute, solo and (on a wide strip) safe: squares 6 px apart, centred.
    {
        const auto& s = areas.mute;
        const int width = juce::jmax (s.getWidth() - 8, 0);
        const int inner = juce::jmax (s.getHeight() - 12, 0);
        const int c = juce::jmin (inner, 14);
        const int n = own == StripWidthClass::wide ? 3 : 2;
        // n squares have n - 1 spaces of 6 px between them. On a strip 80 px wide, width is 64 and
        // n is 3, so (64 - 12) / 3 gives 17; the height would have allowed 26. The smaller limit
        // wins, which keeps the toggles square.
        const int size = juce::jmin ((width - 6 * n + 6) / n, juce::jmin (inner - c - 2, 26));
        const int x = s.getX() + 4 + (width - n * (size + 6) + 6) / 2;
        const int y = s.getY() + 6 + c;
        RoundToggle* toggles[] = { &muteToggle, &soloToggle, &safeToggle };

        for (int i = 0; i < n; ++i)
            toggles[i]->setBounds (x + i * (size + 6), y, juce::jmax (size, 0), juce::jmax (size, 0));

        // With two toggles the loop above leaves the safe toggle's old bounds alone, so it has to
        // be hidden.
        safeToggle.setVisible (n == 3);
    }

    // The layout methods only set bounds, and only for the rows in use. These calls hide the
    // remaining rows and the overlays of empty slots.
    updateInsertRows();
    updateSendRows();

    // Accessibility proxies and the name editor.
    if (nameEditor != nullptr)
        nameEditor->setBounds (areas.name.reduced (2));

    nameA11y->setBounds (areas.name);
    iconA11y->setBounds (areas.icon);
    // The badge rectangle comes from layoutInputSection(), so this must follow it. An empty badge,
    // as on a group, master or instrument strip, also hides its proxy.
    inputWidthA11y->setBounds (areas.badge);
    inputWidthA11y->setVisible (! areas.badge.isEmpty() && hasInputTrim (*this));
    peakResetA11y->setBounds (peakArea);

    {
        const auto& f = areas.fader;
        const Rect faderCaption (f.getX() + 4, f.getY() + 4, juce::jmax (f.getWidth() - 8, 0),
                                 juce::jmin (juce::jmax (f.getHeight() - 8, 0), 12));
        sectionA11y[0]->setBounds (faderCaption);
        sectionA11y[0]->setVisible (! faderCaption.isEmpty());

        const Rect* sections[] = { &areas.pan, &areas.output, &areas.sends, &areas.insert, &areas.input, &areas.filter };

        // Proxy 0 is the fader caption placed above, so proxy i belongs to entry i - 1. The order
        // of this table has to match that of sectionA11y; index 5 is the input section, which a
        // group or master strip does not offer.
        for (int i = 1; i < numSections; ++i)
        {
            const auto& s = *sections[i - 1];
            auto& proxy = *sectionA11y[(size_t) i];
            proxy.setBounds (s.getX(), s.getY(), s.getWidth(), 16);
            proxy.setVisible (s.getWidth() > 0 && ! (i == 5 && isGroupOrMaster (*this)));
        }
    }

    placeMeterOverlay();
}

//==============================================================================
void ChannelStrip::layoutPresetSection()
{
    auto inner = areas.preset.reduced (4, 2);
    const int width = inner.getWidth();
    inner.removeFromTop (14);
    const auto row1 = inner.removeFromTop (20);
    inner.removeFromTop (2);
    const auto row2 = inner.removeFromTop (18);

    const auto own = stripWidthClass (getWidth());
    // An arrow width of 0 means no arrows: a narrow strip gives the whole row to the preset box.
    const int arrow = own == StripWidthClass::narrow ? 0 : (own == StripWidthClass::medium ? 12 : 16);
    const int arrowWidth = juce::jmin (arrow, width);
    const int arrowHeight = juce::jmax (row1.getHeight() - 2, 0);

    presetPrevButton.setBounds (row1.getX(), row1.getY() + 1, arrowWidth, arrowHeight);
    presetNextButton.setBounds (row1.getRight() - arrowWidth, row1.getY() + 1, arrowWidth, arrowHeight);
    presetPrevButton.setVisible (arrow > 0);
    presetNextButton.setVisible (arrow > 0);

    // Each arrow is kept 2 px away from the box. A strip 80 px wide has 64 px inside the section,
    // so the box gets 64 - 32 - 4 = 28.
    if (arrow > 0)
        presetBox.setBounds (row1.getX() + arrow + 2, row1.getY(), juce::jmax (width - 2 * arrow - 4, 0), row1.getHeight());
    else
        presetBox.setBounds (row1);

    const int column = width / 4;
    juce::TextButton* buttons[] = { &copyButton, &pasteButton, &savePresetButton, &resetButton };

    for (int i = 0; i < 4; ++i)
    {
        const int x = row2.getX() + i * column;
        // The last button takes what the division leaves over. A width of 50 gives columns of 12,
        // 12, 12 and 14, so the row ends flush with the box above.
        const int columnWidth = i == 3 ? width - 3 * column : column;
        buttons[i]->setBounds (x + 1, row2.getY() + 1, juce::jmax (columnWidth - 2, 0), juce::jmax (row2.getHeight() - 2, 0));
    }
}

void ChannelStrip::layoutInputSection()
{
    // Cleared before the early returns below, so that a strip without a badge does not keep the
    // rectangle of an earlier layout.
    areas.badge = {};
    const auto& section = areas.input;

    if (isGroupOrMaster (*this))
    {
        for (juce::Component* c : { (juce::Component*) &inputBox, (juce::Component*) &gainKnob, (juce::Component*) &phaseButton,
                                    (juce::Component*) &appCaptureButton, (juce::Component*) &midiPortBox,
                                    (juce::Component*) &midiChannelBox })
            c->setVisible (false);

        return;
    }

    auto inner = section.reduced (4, 2);
    const int width = inner.getWidth();

    if (channelType == ChannelType::instrument)
    {
        for (juce::Component* c : { (juce::Component*) &inputBox, (juce::Component*) &gainKnob,
                                    (juce::Component*) &phaseButton, (juce::Component*) &appCaptureButton })
            c->setVisible (false);

        midiPortBox.setVisible (true);
        midiChannelBox.setVisible (true);

        inner.removeFromTop (14);
        const auto row = inner.removeFromTop (20);
        const int y = row.getY() + (row.getHeight() - 18) / 2;
        // A row too small for the 38 px channel box lets it stick out equally on both sides. In a
        // row of 64 px it sits at the right edge, and the port box keeps 64 - 38 - 2 = 24.
        const int channelX = row.getWidth() >= 38 ? row.getRight() - 38 : row.getX() + (row.getWidth() - 38) / 2;
        midiChannelBox.setBounds (channelX, y, 38, 18);
        midiPortBox.setBounds (row.getX(), y, juce::jmax (row.getWidth() - 38 - 2, 0), 18);
        return;
    }

    inputBox.setVisible (true);
    gainKnob.setVisible (true);
    phaseButton.setVisible (true);
    midiPortBox.setVisible (false);
    midiChannelBox.setVisible (false);

    // The caption row holds App Capture on its left and the phase switch on its right.
    const int caption = juce::jmin (inner.getHeight(), 14);
    const int buttonHeight = juce::jmax (caption - 2, 0);
    // The phase switch has first claim on 20 px, and App Capture gets up to 16 of what remains,
    // possibly none.
    appCaptureButton.setBounds (inner.getX(), section.getY() + 3, juce::jmin (16, juce::jmax (width - 20, 0)), buttonHeight);
    phaseButton.setBounds (inner.getX() + width - juce::jmin (width, 20), section.getY() + 3, juce::jmin (width, 20), buttonHeight);

    inner.removeFromTop (caption);
    const auto row = inner.removeFromTop (20);
    const int boxY = row.getY() + (row.getHeight() - 18) / 2;
    const int knobY = row.getY() + (row.getHeight() - 20) / 2;

    if (stripWidthClass (getWidth()) == StripWidthClass::wide)
    {
        // From the right: gain knob, badge, then the input box.
        const int lastColumn = row.getRight() - 20;
        // The knob reaches 2 px into the section's right margin. With a row of 64 px, lastColumn
        // is 44: the box covers 0 to 23, the badge 26 to 46 and the knob 46 to 66.
        gainKnob.setBounds (lastColumn + 2, knobY, 20, 20);
        areas.badge = { lastColumn - 20 + 2, knobY, 20, 20 };
        inputBox.setBounds (inner.getX(), boxY, juce::jmax (width - 41, 0), 18);
    }
    else
    {
        // The box on a row of its own, the badge and gain knob in the row below.
        inputBox.setBounds (inner.getX(), boxY, width, 18);
        inner.removeFromTop (2);
        const auto below = inner.removeFromTop (20);
        const int y = below.getY() + (below.getHeight() - 20) / 2;
        // Badge and knob each stand 3 px in from their end of the row: at a width of 54 they cover
        // 3 to 23 and 31 to 51.
        areas.badge = { below.getX() + 3, y, 20, 20 };
        gainKnob.setBounds (below.getRight() - 26 + 3, y, 20, 20);
    }

    refreshInputExtras (*this);
}

void ChannelStrip::layoutFilterSection()
{
    auto inner = areas.filter.reduced (4, 2);
    const int width = inner.getWidth();
    inner.removeFromTop (14);

    const auto captionRow = inner.removeFromTop (10);
    const int captions = juce::jmax (width - 4, 0);
    // The left half is rounded down and the right one takes the odd pixel, so the two captions
    // meet without a hole: 43 px split into 21 and 22.
    areas.hpfCaption = { inner.getX() + 2, captionRow.getY(), captions / 2, captionRow.getHeight() };
    areas.lpfCaption = { inner.getX() + 2 + captions / 2, captionRow.getY(), captions - captions / 2, captionRow.getHeight() };

    // The inside of the section is 16 px narrower than the strip, so the chips first appear on a
    // strip 76 px wide. Without them their 15 px go to the knobs.
    const bool hasChips = getWidth() >= 58 && width >= 60;
    const auto chipRow = hasChips ? inner.removeFromBottom (15) : Rect();

    const int half = width / 2;
    areas.hpfKnob = { inner.getX(), inner.getY(), half, inner.getHeight() };
    areas.lpfKnob = { inner.getX() + half, inner.getY(), width - half, inner.getHeight() };
    hpfKnob.setBounds (areas.hpfKnob.getX() + 2, inner.getY(), juce::jmax (areas.hpfKnob.getWidth() - 4, 0), inner.getHeight());
    lpfKnob.setBounds (areas.lpfKnob.getX() + 2, inner.getY(), juce::jmax (areas.lpfKnob.getWidth() - 4, 0), inner.getHeight());

    hpfLabel.setBounds (areas.hpfCaption);
    lpfLabel.setBounds (areas.lpfCaption);

    for (auto* label : { &hpfLabel, &lpfLabel })
        label->setInterceptsMouseClicks (false, false);

    for (int k = 0; k < 2; ++k)
    {
        auto& chip = scChips[(size_t) k];
        const auto& knobArea = k == 0 ? areas.hpfKnob : areas.lpfKnob;
        const int chipWidth = juce::jmax (juce::jmin (30, knobArea.getWidth() - 2), 0);
        chip.setVisible (hasChips);

        if (hasChips)
            chip.setBounds (Rect (knobArea.getX(), chipRow.getY(), knobArea.getWidth(), chipRow.getHeight())
                                .withSizeKeepingCentre (chipWidth, 13));

        chip.toFront (false);
    }

    // Raised after the chips, so the labels end up on top of them. The argument false keeps the
    // keyboard focus where it is.
    hpfLabel.toFront (false);
    lpfLabel.toFront (false);
}

//==============================================================================
void ChannelStrip::layoutInsertSection()
{
    const int rows = insertRowCount();
    // Has to come first: the width of the rows is the content's width, which placeRows() has just
    // set.
    placeRows (areas.insert, insertViewport, insertContent, rows);
    const int width = insertContent.getWidth();

    for (int i = 0; i < rows; ++i)
    {
        auto& box = insertBoxes[(size_t) i];
        box.setBounds (0, 22 * i, width, 20);

        if (box.getSelectedId() > emptySlotId)
            bypassButtons[(size_t) i].setBounds (width - 38, 22 * i + 1, 20, 18);

        // The box lives in the scrolled content; getLocalArea() turns its bounds into the strip's
        // own coordinates. The result includes the scroll position of this moment, and entries
        // beyond the shown rows are not refreshed.
        insertSlotRects[(size_t) i] = getLocalArea (&insertContent, box.getBounds());
    }
}

void ChannelStrip::updateInsertRows()
{
    const int rows = insertRowCount();

    for (int k = 0; k < numInsertSlots; ++k)
    {
        insertBoxes[(size_t) k].setVisible (k < rows);
        // The extra empty row shows its box but no bypass button, as there is nothing to bypass.
        showAsOverlay (bypassButtons[(size_t) k], k < rows && insertBoxes[(size_t) k].getSelectedId() > emptySlotId);
    }
}

void ChannelStrip::layoutSendSection()
{
    const int rows = sendRowCount();
    placeRows (areas.sends, sendViewport, sendContent, rows);
    const int width = sendContent.getWidth();
    const int knob = stripWidthClass (getWidth()) == StripWidthClass::wide ? 20 : 16;
    const int column = juce::jmin (width, knob);

    for (int i = 0; i < rows; ++i)
    {
        const int d = 2 + 22 * i;
        sendKnobs[(size_t) i].setBounds (width - column + 2 + (column - knob) / 2, d + (20 - knob) / 2 - 2, knob, knob);
        sendBoxes[(size_t) i].setBounds (0, d - 1, juce::jmax (width - column, 0), 18);

        if (sendBoxes[(size_t) i].getSelectedId() > emptySlotId)
            sendMuteButtons[(size_t) i].setBounds (width - column - 36, d, 18, 16);
    }
}

void ChannelStrip::updateSendRows()
{
    const int rows = sendRowCount();

    for (int k = 0; k < numSendSlots; ++k)
    {
        const bool shown = k < rows;
        sendBoxes[(size_t) k].setVisible (shown);
        sendKnobs[(size_t) k].setVisible (shown);
        // The pre/post buttons are kept hidden for used and empty slots alike.
        prePostButtons[(size_t) k].setVisible (false);
        showAsOverlay (sendMuteButtons[(size_t) k], shown && sendBoxes[(size_t) k].getSelectedId() > emptySlotId);
    }
}

//==============================================================================
void ChannelStrip::placeMeterOverlay()
{
    Rect bounds;

    if (! areas.fader.isEmpty())
    {
        const auto inner = areas.fader.reduced (4);
        const int meterWidth = juce::jmin (faderMetricsForWidth (inner.getWidth()).meterWidth, inner.getWidth());
        const int caption = juce::jmin (inner.getHeight(), 12);
        const int rest = inner.getHeight() - caption;
        // Repeats the caption and value row heights, 12 and 18, used for meterArea in resized();
        // change them in both places. getPosition() shifts the result into the parent's
        // coordinates, where the overlay lives.
        bounds = Rect (inner.getRight() - meterWidth, inner.getY() + caption, meterWidth, rest - juce::jmin (rest, 18))
                     + getPosition();
    }

    meterOverlay.setBounds (bounds);
    // As a sibling the overlay does not vanish along with the strip, so the strip's own visibility
    // is copied here. Without a parent it stays hidden.
    meterOverlay.setVisible (isVisible() && ! bounds.isEmpty() && meterOverlay.getParentComponent() != nullptr);
}

void ChannelStrip::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    // JUCE also reports changes further up the hierarchy, where the direct parent stays the same;
    // the comparison avoids taking the overlay out and adding it again for those.
    if (meterOverlay.getParentComponent() != parent)
    {
        if (auto* old = meterOverlay.getParentComponent())
            old->removeChildComponent (&meterOverlay);

        // addChildComponent() leaves the visibility as it is, so placeMeterOverlay() below decides
        // it once the new parent is in place.
        if (parent != nullptr)
            parent->addChildComponent (meterOverlay);
    }

    placeMeterOverlay();
}

void ChannelStrip::visibilityChanged()
{
    placeMeterOverlay();
}

void ChannelStrip::moved()
{
    placeMeterOverlay();
}

} // namespace ondrel
