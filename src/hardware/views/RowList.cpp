/*
 * Draws the device list by hand and turns clicks, drags and proxy presses into changes of rows and
 * clockMaster. User actions end in changed(), which asks for a repaint and tells the owner. The
 * paint compares stateKey() with the key the proxies were built for and, if they differ, schedules
 * a rebuild, so rows written directly by the owner are noticed the same way. Selection and tick
 * live in the rows themselves and travel with them in a move, while the clock master is tied to
 * its device by name and needs no index update.
 */
#include "hardware/views/RowList.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "ui/A11yProxy.h"
#include "ui/Announce.h"

#include <algorithm>

namespace ondrel
{
namespace
{
// Row i starts at y 2 + 40 * i and is drawn 36 pixels high, so row 1 covers y 42 to 77 and a gap
// of 4 follows.
constexpr int rowPitch = 40;
constexpr int rowHeight = 36;
constexpr int listTop = 2;
constexpr int handleEnd = 40;    // the handle is x 0..39
constexpr int tickEnd = 74;      // the tick box is x 40..73

const juce::Colour accent { 0xff70a0e0 };
const juce::Colour outline { 0xff151517 };
const juce::Colour dimText { 0xff909098 };

enum class Zone
{
    handle,
    tick,
    clock,
    rest
};

/** The zone of x on a row of a list `width` wide. */
Zone zoneOf (int x, int width, bool connected)
{
    if (x < handleEnd)
        return Zone::handle;
    if (x < tickEnd)
        return Zone::tick;
    // In a list 600 wide the clock zone starts at x 497. On a row that is not connected the same
    // place counts as rest, so a click there selects the row. In a very narrow list the handle and
    // tick zones win, being tested first.
    if (connected && x > width - 104)
        return Zone::clock;
    return Zone::rest;
}

juce::String rowLabel (const DeviceRow& row)
{
    return row.connected ? row.name : translate ("{1} (not connected)", row.name);
}
} // namespace

//==============================================================================
RowList::RowList() = default;

RowList::~RowList()
{
    // A rebuild scheduled by paint may still be waiting and must not reach a list that is being
    // destroyed.
    cancelPendingUpdate();
}

int RowList::preferredHeight() const noexcept
{
    // Three rows give 124 pixels; an empty list keeps the height of one row, 44.
    return juce::jmax ((int) rows.size(), 1) * rowPitch + 4;
}

int RowList::rowAt (int y) const noexcept
{
    // Integer division toward zero: a point a little above the first row still counts as row 0.
    const int row = (y - listTop) / rowPitch;
    // The gap below a row belongs to it: y 41 is still row 0 and y 42 is row 1. Points below the
    // last row, and any point of an empty list, give -1.
    return row >= 0 && row < (int) rows.size() ? row : -1;
}

bool RowList::isClockMaster (int row) const
{
    return juce::isPositiveAndBelow (row, (int) rows.size()) && rows[(size_t) row].used
           && rows[(size_t) row].name == clockMaster;
}

void RowList::ensureClockMaster()
{
    // Only the tick counts here, not the connection: a ticked device that is not connected keeps
    // the role.
    for (const auto& row : rows)
        if (row.used && row.name == clockMaster)
            return;

    // The list order decides the successor. With A unticked and B and C ticked, the role passes
    // from A to B.
    const auto first = std::find_if (rows.begin(), rows.end(), [] (const DeviceRow& r) { return r.used; });
    clockMaster = first != rows.end() ? first->name : juce::String();
}

//==============================================================================
void RowList::changed()
{
    // This only requests the paint, so onChange runs first and may still adjust the rows.
    repaint();

    if (onChange)
        onChange();
}

void RowList::tick (int row)
{
    // The row is not checked here; callers pass one that exists.
    auto& clicked = rows[(size_t) row];

    if (clicked.connected)
    {
        // Taken once before the loop, which also changes the clicked row. In a mixed selection
        // every connected row therefore ends up like the clicked one, instead of each being
        // flipped.
        const bool value = ! clicked.used;

        if (clicked.selected)
        {
            for (auto& r : rows)
                if (r.selected && r.connected)
                    r.used = value;
        }
        else
        {
            clicked.used = value;
        }
    }

    // Unticking the clock master hands the role on, and ticking the first device of an empty
    // set-up gives it the role.
    ensureClockMaster();
}

bool RowList::takeClock (int row)
{
    auto& r = rows[(size_t) row];
    if (! r.connected)
        return false;

    // The tick comes along because isClockMaster accepts ticked rows only. As in tick, the caller
    // checks the row and calls changed().
    r.used = true;
    clockMaster = r.name;
    return true;
}

void RowList::selectOnly (int row)
{
    // A proxy's index was fixed when the proxy was built and its press is posted, so the list may
    // have become shorter by now.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    for (auto& r : rows)
        r.selected = false;

    rows[(size_t) row].selected = true;
    anchor = row;
    changed();
}

void RowList::toggleUse (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    tick (row);
    changed();
}

void RowList::makeClockMaster (int row)
{
    // The range test must come first, since takeClock indexes the rows unchecked.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()) || ! takeClock (row))
        return;

    changed();
}

void RowList::moveSelection (int direction)
{
    const auto before = stateKey();
    const int n = (int) rows.size();

    if (direction >= 0)
    {
        // Runs from the bottom up, so that each row moves one step at most and a block stays
        // together. With A and B selected in A B C, B passes C first and then A does, giving C A
        // B. From the top down, A would be held back by B and the block would split.
        for (int i = n - 2; i >= 0; --i)
            if (rows[(size_t) i].selected && ! rows[(size_t) i + 1].selected)
                std::swap (rows[(size_t) i], rows[(size_t) i + 1]);
    }
    else if (n >= 2)
    {
        // The mirror image, from the top down: with B and C selected, A B C becomes B A C and then
        // B C A.
        for (int j = 1; j < n; ++j)
            if (rows[(size_t) j].selected && ! rows[(size_t) j - 1].selected)
                std::swap (rows[(size_t) j], rows[(size_t) j - 1]);
    }

    changed();

    // A block already at its end leaves the key as it was, and nothing is announced.
    if (stateKey() != before)
        announceMove();
}

// Position is a gap in the old order, counted with the selected rows still in place. With B and D
// selected in A B C D and position 3, two unselected rows (A and C) lie before the gap, so the
// result is A C B D. A scattered selection is gathered into one block in its old order.
void RowList::dropSelection (int position)
{
    std::vector<DeviceRow> moved, others;
    int before = 0;

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& r = rows[(size_t) i];
        if (r.selected)
        {
            moved.push_back (r);
        }
        else
        {
            if (i < position)
                ++before;
            others.push_back (r);
        }
    }

    others.insert (others.begin() + before, moved.begin(), moved.end());
    rows = std::move (others);
}

void RowList::announceMove()
{
    juce::StringArray names;
    int first = -1;

    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].selected)
        {
            // Runs after the move, so the position is the new one of the topmost selected row. For
            // A C B D with B and D selected it says "B, D moved to position 3 of 4".
            names.add (rows[(size_t) i].name);
            if (first < 0)
                first = i;
        }

    if (first < 0)
        return;

    announce (translate ("{1} moved to position {2} of {3}",
                         names.joinIntoString (", "), juce::String (first + 1), juce::String ((int) rows.size())));
}

//==============================================================================
void RowList::mouseDown (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row < 0)
        return;

    const auto zone = zoneOf (e.x, getWidth(), rows[(size_t) row].connected);

    if (zone == Zone::tick)
    {
        // The tick and clock zones leave the selection and the anchor alone, so a whole selection
        // can be ticked with one click.
        tick (row);
    }
    else if (zone == Zone::clock)
    {
        takeClock (row);
    }
    else
    {
        const auto mods = e.mods;
        const bool shift = mods.isShiftDown();
        const bool ctrl = mods.isCtrlDown() || mods.isCommandDown();
        bool mayDrag = true;

        // The range replaces the selection and keeps the anchor, so further Shift clicks start
        // from the same row: anchor 1 and a click on row 4 select 1 to 4, then a click on row 0
        // selects 0 and 1. An anchor outside the list makes this count as a Ctrl or plain click.
        if (shift && juce::isPositiveAndBelow (anchor, (int) rows.size()))
        {
            const int from = juce::jmin (anchor, row), to = juce::jmax (anchor, row);
            for (int i = 0; i < (int) rows.size(); ++i)
                rows[(size_t) i].selected = i >= from && i <= to;
        }
        else if (ctrl)
        {
            rows[(size_t) row].selected = ! rows[(size_t) row].selected;
            anchor = row;
        }
        else if (! rows[(size_t) row].selected)
        {
            for (auto& r : rows)
                r.selected = false;
            rows[(size_t) row].selected = true;
            anchor = row;
        }
        else if (e.x >= handleEnd)
        {
            // A plain click on a row of a selection, off the handle: that row alone.
            for (auto& r : rows)
                r.selected = false;
            rows[(size_t) row].selected = true;
            anchor = row;
            mayDrag = false;
        }

        // A plain press on the handle of a selected row drags the whole selection.
        if (mayDrag && zone == Zone::handle && ! shift && ! ctrl && rows[(size_t) row].selected)
        {
            // From here on dragRow >= 0 means a drag is under way; paint, mouseDrag and mouseUp
            // all go by it.
            dragRow = row;
            dropIndex = row;
            dragY = e.y;
        }
    }

    changed();
}

void RowList::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRow < 0)
        return;

    if (e.y < 0)
    {
        dragY = 0;
        dropIndex = 0;
    }
    else
    {
        dragY = juce::jmin (e.y, getHeight());
        // Rounds to the nearest gap between rows: y 59 gives 1 and y 60 gives 2. The highest
        // value, the number of rows, means after the last one.
        dropIndex = juce::jmin ((int) rows.size(), (dragY + rowPitch / 2) / rowPitch);
    }

    repaint();
}

void RowList::mouseUp (const juce::MouseEvent&)
{
    if (dragRow < 0)
        return;

    // Limited again because the owner can change the rows during a drag.
    const int drop = juce::jlimit (0, (int) rows.size(), dropIndex);
    // Cleared before changed(), so that isDragging() is already false when the owner is told.
    dragRow = -1;

    const auto before = stateKey();
    dropSelection (drop);
    changed();

    if (stateKey() != before)
        announceMove();
}

//==============================================================================
void RowList::paintRow (juce::Graphics& g, const DeviceRow& row, bool clock, float y, float a) const
{
    const float w = (float) getWidth();
    // Two opacities: a is for the row's body and r for its contents, halved when the device is not
    // connected. Such a row dragged at 0.85 gets contents at 0.425.
    const float r = row.connected ? a : a * 0.5f;

    g.setColour (juce::Colour (row.selected ? 0xff5a5a62 : 0xff333338).withMultipliedAlpha (a));
    g.fillRoundedRectangle (4.0f, y, w - 8.0f, (float) rowHeight, 6.0f);
    g.setColour (outline.withMultipliedAlpha (a));
    // The half-pixel offsets put the one-pixel line onto whole pixels. The width is kept from
    // going negative in a very narrow list.
    g.drawRoundedRectangle (4.5f, y + 0.5f, juce::jmax (w - 9.0f, 0.0f), 35.0f, 6.0f, 1.0f);

    g.setColour (dimText.withMultipliedAlpha (r));
    for (int k = 0; k < 3; ++k)
        g.fillRoundedRectangle (18.0f, y + 12.0f + 5.0f * (float) k, 12.0f, 2.0f, 1.0f);

    g.setColour (juce::Colour (row.used ? 0xff70a0e0 : 0xff1a1a1e).withMultipliedAlpha (r));
    g.fillRoundedRectangle (42.0f, y + 10.0f, 16.0f, 16.0f, 3.0f);
    g.setColour (outline.withMultipliedAlpha (r));
    g.drawRoundedRectangle (42.5f, y + 10.5f, 15.0f, 15.0f, 3.0f, 1.0f);

    if (row.used)
    {
        juce::Path tickMark;
        tickMark.startNewSubPath (45.5f, y + 18.0f);
        tickMark.lineTo (48.5f, y + 21.5f);
        tickMark.lineTo (54.5f, y + 14.0f);
        g.setColour (juce::Colours::white.withMultipliedAlpha (r));
        g.strokePath (tickMark, juce::PathStrokeType (1.8f));
    }

    const float textWidth = juce::jmax (0.0f, w - 268.0f);
    const auto name = row.connected ? row.name : translate ("{1}   (not connected)", row.name);
    g.setColour (juce::Colours::white.withMultipliedAlpha (r));
    g.setFont (juce::Font (13.5f, juce::Font::bold));
    g.drawText (name, juce::Rectangle<float> (70.0f, y, textWidth, 22.0f), juce::Justification::centredLeft, true);

    g.setColour (dimText.withMultipliedAlpha (r));
    g.setFont (juce::Font (10.5f));
    g.drawText (translate (row.isVirtualCable ? "Ondrel virtual cable" : "Audio device"),
                juce::Rectangle<float> (70.0f, y + 22.0f, textWidth, 14.0f), juce::Justification::topLeft, true);

    // The counts end to the left of the radio button. At a width of 600, c is 488 and the text is
    // right-aligned between x 342 and 492; below 262 the box shrinks with the list.
    const float c = juce::jmax (0.0f, w - 112.0f);
    const float m = juce::jmin (150.0f, c);
    g.setColour (juce::Colour (0xffd8d8dc).withMultipliedAlpha (r));
    g.setFont (juce::Font (12.0f));
    g.drawText (translate ("{1} in  /  {2} out", juce::String (row.ins), juce::String (row.outs)),
                juce::Rectangle<float> (c - m + 4.0f, y, m, 36.0f), juce::Justification::centredRight, true);

    g.setColour (juce::Colour (0xff1a1a1e).withMultipliedAlpha (r));
    g.fillEllipse (w - 96.0f, y + 11.0f, 14.0f, 14.0f);
    g.setColour (outline.withMultipliedAlpha (r));
    g.drawEllipse (w - 95.5f, y + 11.5f, 13.0f, 13.0f, 1.0f);

    if (clock)
    {
        g.setColour (accent.withMultipliedAlpha (r));
        g.fillEllipse (w - 93.0f, y + 14.0f, 8.0f, 8.0f);
    }

    g.setColour ((clock ? juce::Colours::white : dimText).withMultipliedAlpha (r));
    g.setFont (juce::Font (11.0f, clock ? juce::Font::bold : juce::Font::plain));
    g.drawText (translate ("Clock master"), juce::Rectangle<float> (w - 78.0f, y, 72.0f, 36.0f),
                juce::Justification::centredLeft, true);
}

void RowList::paint (juce::Graphics& g)
{
    // Rebuilding deletes and adds child components, which must not happen in the middle of a
    // paint, so it is left to the message loop. Several requests before then end in one rebuild.
    if (stateKey() != proxyKey)
        triggerAsyncUpdate();

    const bool dragging = dragRow >= 0;

    // During a drag the selected rows are left out and their places stay empty; the other rows do
    // not close up until the drop.
    for (int i = 0; i < (int) rows.size(); ++i)
        if (! (dragging && rows[(size_t) i].selected))
            paintRow (g, rows[(size_t) i], isClockMaster (i), (float) (listTop + rowPitch * i), 1.0f);

    if (! dragging)
        return;

    const int drop = juce::jlimit (0, (int) rows.size(), dropIndex);
    g.setColour (accent);
    // The line lies in the gap above the row it points at: drop 2 gives y 81, and row 2 starts at
    // y 82.
    g.fillRect (6.0f, (float) (drop * rowPitch + 1), (float) getWidth() - 12.0f, 2.0f);

    // Counts the selected rows only, so that scattered ones are drawn as the block they will
    // become, the first centred on the pointer.
    int k = 0;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].selected)
            paintRow (g, rows[(size_t) i], isClockMaster (i), (float) (dragY - rowPitch / 2 + rowPitch * k++), 0.85f);
}

void RowList::resized()
{
    // The vertical places depend on the index alone, so a new size needs new bounds but no
    // rebuild.
    layoutProxies();
}

//==============================================================================
juce::String RowList::tooltipAt (juce::Point<int> position) const
{
    const int row = rowAt (position.y);
    if (row < 0)
        return {};

    switch (zoneOf (position.x, getWidth(), rows[(size_t) row].connected))
    {
        case Zone::handle: return helpText ("h.hw.handle");
        case Zone::tick:   return helpText ("h.hw.check");
        case Zone::clock:  return helpText ("h.hw.clock");
        case Zone::rest:   break;
    }

    return {};
}

juce::String RowList::getTooltip()
{
    // JUCE asks for the tooltip without a position, so the mouse is looked up here.
    return tooltipAt (getMouseXYRelative());
}

//==============================================================================
juce::String RowList::stateKey() const
{
    auto key = clockMaster;

    // Names come in row order, so a move shows in the key as a tick does. A ticked, connected,
    // unselected device A with 2 inputs and 2 outputs adds "|A1102/2".
    for (const auto& r : rows)
        key << "|" << r.name << (r.used ? "1" : "0") << (r.connected ? "1" : "0") << (r.selected ? "1" : "0")
            << juce::String (r.ins) << "/" << juce::String (r.outs);

    return key;
}

std::function<void()> RowList::posted (void (RowList::*action) (int), int row)
{
    return [safe = juce::Component::SafePointer<RowList> (this), action, row]
    {
        // Run after the event that pressed it: the action may rebuild these very proxies.
        juce::MessageManager::callAsync ([safe, action, row]
        {
            if (auto* list = safe.getComponent())
                (list->*action) (row);
        });
    };
}

void RowList::handleAsyncUpdate()
{
    rebuildProxies();
}

void RowList::rebuildProxies()
{
    // Has to be found before the proxies are deleted, since the focus goes with them.
    int focused = -1;
    for (int i = 0; i < proxies.size(); ++i)
        if (proxies[i]->hasKeyboardFocus (false))
            focused = i;

    proxies.clear();
    // Without this the next paint would see a difference again and schedule one rebuild after
    // another.
    proxyKey = stateKey();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const auto label = rowLabel (row);

        A11y::ProxyActions select;
        select.role = juce::AccessibilityRole::listItem;
        select.selectable = true;
        // The state is read live on each query. The index is checked because the rows can become
        // fewer before the proxies are rebuilt.
        select.isOn = [this, i] { return i < (int) rows.size() && rows[(size_t) i].selected; };
        select.onPress = posted (&RowList::selectOnly, i);

        A11y::ProxyActions use;
        use.role = juce::AccessibilityRole::toggleButton;
        use.isOn = [this, i] { return i < (int) rows.size() && rows[(size_t) i].used; };
        use.onPress = posted (&RowList::toggleUse, i);

        A11y::ProxyActions clock;
        clock.role = juce::AccessibilityRole::radioButton;
        clock.isOn = [this, i] { return isClockMaster (i); };
        clock.onPress = posted (&RowList::makeClockMaster, i);

        auto rowTitle = translate ("{1}, {2} inputs, {3} outputs",
                                   label, juce::String (row.ins), juce::String (row.outs));
        if (row.isVirtualCable)
            rowTitle += translate (", virtual cable");

        // The order select, use, clock is what layoutProxies relies on when it computes indices in
        // steps of three.
        proxies.add (new A11y::Proxy (rowTitle, translate ("Select this device (for moving it with Move up / Move down)"),
                                      std::move (select)));
        proxies.add (new A11y::Proxy (translate ("Use {1}", label), {}, std::move (use)));
        proxies.add (new A11y::Proxy (translate ("Clock master {1}", label), {}, std::move (clock)));
    }

    for (auto* proxy : proxies)
    {
        proxy->setWantsKeyboardFocus (true);
        proxy->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (proxy);
    }

    layoutProxies();

    // The focus returns to the same place, not to the same device. Index 7 is the use proxy of row
    // 2; if only two rows are left there are six proxies, and none takes the focus.
    if (juce::isPositiveAndBelow (focused, proxies.size()))
        proxies[focused]->grabKeyboardFocus();
}

void RowList::layoutProxies()
{
    const int w = getWidth();

    // Goes on only while all three proxies of a row exist, so an empty array is left alone.
    for (int i = 0; i * 3 + 2 < proxies.size(); ++i)
    {
        const int y = listTop + rowPitch * i;
        proxies[i * 3]->setBounds (4, y, juce::jmax (w - 8, 1), rowHeight);
        proxies[i * 3 + 1]->setBounds (38, y, 26, rowHeight);
        proxies[i * 3 + 2]->setBounds (w - 100, y, 94, rowHeight);
    }
}

} // namespace ondrel
