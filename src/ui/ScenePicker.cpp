/*
 * Draws and runs the popup list of scenes, in which rows are picked, removed, renamed and dragged
 * into a new order. The panel works on a copy: rebuildRows fetches the rows through a callback and
 * remakes their accessible proxies, and picking a movable row or moving one asks the owner for the
 * change and then fetches again. Mouse and keyboard share hoverRow as the current row, and zoneAt
 * divides a row to match the marks that paint draws. Actions that close the popup capture what
 * they need first and run from a posted message, since the panel may be gone by then. Holder
 * scrolls and focuses the panel, and boxCallbacks ties it to a combo box.
 */
#include "ui/ScenePicker.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/ArrowSafeComboBox.h"
#include "ui/Fonts.h"
#include "ui/PencilMark.h"
#include "ui/GlassPopup.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel::ScenePicker
{

namespace
{
    constexpr juce::uint32 markColour   = 0xff909098;
    constexpr juce::uint32 deleteColour = 0xffe04040;
    constexpr juce::uint32 accent       = 0xff70a0e0;

    // preferredWidth measures with this font and paint draws with it, so the two must go on
    // sharing it for the names to fit.
    juce::Font rowFont (const juce::Component& c)
    {
        return fontWithHeight (const_cast<juce::Component&> (c).getLookAndFeel().getPopupMenuFont(), 17.0f);
    }

    bool noModifiers (const juce::ModifierKeys& m) noexcept
    {
        return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
    }

    /** The grip's width and the rename mark's right edge (before its 4 pixel offset). */
    int gripWidth (int w) noexcept  { return juce::jmin (w - 8, 24); }
    int renameEdge (int w) noexcept { return (w - 8) - gripWidth (w); }
}

//==============================================================================
Panel::Panel (Callbacks cbs) : callbacks (std::move (cbs))
{
    setWantsKeyboardFocus (true);
    setTitle (translate ("Scenes"));
    setDescription (translate ("Up and Down choose, Return recalls, Alt and Up or Down moves the scene, F2 renames, Delete deletes."));
    rebuildRows();
}

Panel::~Panel() = default;

void Panel::rebuildRows()
{
    rows = callbacks.rows ? callbacks.rows() : std::vector<Row>();
    rebuildProxies();
    // The height follows from the row count, for example 5 rows give 36 * 5 + 12 = 192. The width
    // is kept, but is at least 1 because the constructor gets here before any size is set.
    setSize (juce::jmax (1, getWidth()), panelHeight());
    repaint();
}

void Panel::rebuildProxies()
{
    // Destroying the old proxies also takes them out of this component, so no stale children
    // remain.
    proxies.clear();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        juce::WeakReference<Panel> weak (this);

        A11y::ProxyActions actions;
        actions.role = juce::AccessibilityRole::button;
        actions.selectable = true;
        // Reads the row when asked instead of storing its state, so the tick that pickRow sets
        // ahead of the owner's answer shows here without new proxies.
        actions.isOn = [weak, i] { return weak != nullptr && weak->isRow (i) && weak->rows[(size_t) i].active; };
        actions.onPress = [weak, i]
        {
            // Posted because pickRow can dismiss the popup, which may delete the panel and with it
            // the proxy whose handler is still running. By the time the message arrives the list
            // may also have shrunk, hence the second look at the index.
            juce::MessageManager::callAsync ([weak, i]
            {
                if (weak != nullptr && weak->isRow (i))
                    weak->pickRow (i);
            });
        };

        const auto& row = rows[(size_t) i];
        auto proxy = std::make_unique<A11y::Proxy> (row.name,
                                                    row.movable ? translate ("Scene. Alt and Up or Down moves it.") : juce::String(),
                                                    std::move (actions));
        addAndMakeVisible (*proxy);
        proxies.push_back (std::move (proxy));
    }

    // Needed even though resized() does the same: setSize does not call resized() when the size is
    // unchanged, and the new proxies would then have no bounds.
    layoutProxies();
}

void Panel::layoutProxies()
{
    for (int i = 0; i < (int) proxies.size(); ++i)
        proxies[(size_t) i]->setBounds (4, margin + rowHeight * i, juce::jmax (1, getWidth() - 8), rowHeight);
}

A11y::Proxy* Panel::proxy (int row) const
{
    return row >= 0 && row < (int) proxies.size() ? proxies[(size_t) row].get() : nullptr;
}

int Panel::preferredWidth() const
{
    const auto font = rowFont (*this);
    int widest = 0;

    // The 114 extra pixels cover the 106 that paint keeps free around the name and leave 8 to
    // spare.
    for (const auto& row : rows)
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (row.name)) + 114);

    return juce::jmax (200, widest);
}

int Panel::rowAt (int y) const
{
    // Integer division rounds towards zero, so without this test y = 3 would give (3 - 6) / 36 = 0
    // and count as the first row.
    if (y < margin)
        return -1;

    const int row = (y - margin) / rowHeight;
    return isRow (row) ? row : -1;
}

Zone Panel::zoneAt (juce::Point<int> p) const
{
    const int row = rowAt (p.y);

    if (row < 0)
        return Zone::none;

    const int w = getWidth();
    const auto& r = rows[(size_t) row];

    // At width 200 the grip covers x from 172 to 195, and the rename mark, from 146 to 171, ends
    // where the grip begins. On a row that is not movable the grip's area falls through to the
    // tests below.
    if (r.movable && p.x >= w - gripWidth (w) - 4 && p.x < w - 4)
        return Zone::grip;

    if (! r.hasActions)
        return Zone::body;

    const int d = renameEdge (w);

    if (p.x >= d - juce::jmin (d, 26) + 4 && p.x < d + 4)
        return Zone::renameMark;

    if (p.x > 3 && p.x < 30)
        return Zone::removeMark;

    return Zone::body;
}

// Returns the row count when nothing is movable. Callers treat this index as the start of the
// movable block, so fixed rows belong above the movable ones.
int Panel::firstMovableRow() const
{
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].movable)
            return i;

    return (int) rows.size();
}

// Expects a valid index and does not check it.
void Panel::selectRow (int row)
{
    hoverRow = row;
    hoverZone = Zone::body;
    repaint();

    // Scrolls just far enough to show the whole row. With a view 520 high at the top, row 14 spans
    // 510 to 546, so the view moves to 26.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const int top = margin + rowHeight * row;
        const int bottom = top + rowHeight;
        const auto view = viewport->getViewPosition();

        if (top < view.y)
            viewport->setViewPosition (view.x, top);
        else if (bottom > view.y + viewport->getViewHeight())
            viewport->setViewPosition (view.x, bottom - viewport->getViewHeight());
    }

    // Moves accessibility focus along with the current row so that a screen reader follows it,
    // unless the proxy has the focus already.
    if (auto* p = proxy (row))
        if (auto* handler = p->getAccessibilityHandler(); handler != nullptr && ! handler->hasFocus (false))
            handler->grabFocus();
}

void Panel::selectActiveRow()
{
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        if (rows[(size_t) i].active)
        {
            selectRow (i);
            return;
        }
    }
}

void Panel::pickRow (int row)
{
    if (! isRow (row))
        return;

    const int id = rows[(size_t) row].id;

    // Movable rows keep the picker open. The tick moves at once, then the posted message tells the
    // owner and fetches the rows again, so the list ends up showing the owner's real selection.
    if (rows[(size_t) row].movable)
    {
        for (auto& r : rows)
            r.active = r.id == id;

        repaint();

        // The pick function and id are captured by value, so the pick still goes through if the
        // panel is deleted first; the weak reference guards just the rebuild.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Panel> (this), pick = callbacks.pick, id]
        {
            if (pick)
                pick (id);

            if (weak != nullptr)
                weak->rebuildRows();
        });
        return;
    }

    closeAndCall ([pick = callbacks.pick, id]
    {
        if (pick)
            pick (id);
    });
}

void Panel::closeAndCall (std::function<void()> call)
{
    // Dismissing the popup may delete this panel: nothing of it is touched afterwards.
    auto posted = std::move (call);
    dismissEnclosingPopup (this);

    if (posted)
        juce::MessageManager::callAsync (std::move (posted));
}

// Takes a valid row and a callback that is not empty. The callback is a reference into this
// panel's own members, so the lambda copies both it and the name before the popup is dismissed.
void Panel::closeAndCallWithName (const std::function<void (const juce::String&)>& callback, int row)
{
    closeAndCall ([callback, name = rows[(size_t) row].name] { callback (name); });
}

// Both arguments are row indices, and b is the index the row should have afterwards. The owner is
// given ids instead, and must have applied the move when the callback returns, because the rows
// are fetched again straight away.
void Panel::moveRow (int a, int b)
{
    if (a == b || ! callbacks.move || ! isRow (a) || ! isRow (b))
        return;

    // Copied because rebuildRows replaces the rows; the name then finds the moved row in the new
    // list, the first match counting.
    const auto name = rows[(size_t) a].name;
    callbacks.move (rows[(size_t) a].id, rows[(size_t) b].id);
    rebuildRows();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        if (rows[(size_t) i].name == name)
        {
            selectRow (i);
            // Positions are counted within the movable block: with 2 fixed rows out of 5, a row
            // now at index 3 is announced as position 2 of 3.
            const int first = firstMovableRow();
            announce (translate ("{1} moved to position {2} of {3}",
                                 name, juce::String (i - first + 1), juce::String ((int) rows.size() - first)));
            return;
        }
    }
}

//==============================================================================
void Panel::resized()
{
    layoutProxies();
}

void Panel::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    const auto zone = zoneAt (e.getPosition());

    if (row != hoverRow || zone != hoverZone)
    {
        hoverRow = row;
        hoverZone = zone;
        repaint();
    }
}

void Panel::mouseExit (const juce::MouseEvent&)
{
    // This also clears a row chosen with the keyboard, as both use hoverRow; the next Up or Down
    // then starts at the first row.
    if (hoverRow != -1 || hoverZone != Zone::none)
    {
        hoverRow = -1;
        hoverZone = Zone::none;
        repaint();
    }
}

void Panel::mouseDown (const juce::MouseEvent& e)
{
    pressRow = rowAt (e.y);
    pressZone = zoneAt (e.getPosition());

    if (pressZone == Zone::grip && isRow (pressRow) && rows[(size_t) pressRow].movable)
    {
        dragRow = pressRow;
        // Stays -1 until the mouse is dragged, so pressing and releasing the grip moves nothing.
        dropIndex = -1;
        repaint();
    }
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRow < 0)
        return;

    // The drop index names a gap between rows, not a row: y = 100 gives 94 / 36 = 2.6, rounded to
    // 3, the gap above row 3. The row count itself stands for the gap below the last row.
    const int nearest = juce::jlimit (0, (int) rows.size(), juce::roundToInt ((e.position.y - (float) margin) / (float) rowHeight));
    // Keeps the gap from rising above the first movable row, so nothing can be dropped among the
    // fixed rows.
    const int index = juce::jmax (nearest, firstMovableRow());

    if (index != dropIndex)
    {
        dropIndex = index;
        repaint();
    }

    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        // Dragging within 16 pixels of the viewport's edge scrolls the list, by at most 8 pixels a
        // step.
        const auto inViewport = viewport->getLocalPoint (this, e.getPosition());
        viewport->autoScroll (inViewport.x, inViewport.y, 16, 8);
    }
}

void Panel::mouseUp (const juce::MouseEvent& e)
{
    if (dragRow >= 0)
    {
        const int from = dragRow;
        const int drop = dropIndex;
        dragRow = -1;
        dropIndex = -1;
        repaint();

        // Taking the row out shifts the gaps below it up by one: row 2 dropped in gap 5 ends at
        // index 4, while row 3 dropped in gap 1 ends at 1. Gaps 2 and 3 both leave row 2 in place,
        // and moveRow ignores that.
        if (drop >= 0)
            moveRow (from, drop > from ? drop - 1 : drop);

        return;
    }

    const int row = rowAt (e.y);
    const auto zone = zoneAt (e.getPosition());

    // A click counts when press and release hit the same zone of the same row without a drag
    // between them, so sliding off a mark cancels it.
    if (row < 0 || row != pressRow || e.mouseWasDraggedSinceMouseDown() || zone != pressZone)
        return;

    const auto& r = rows[(size_t) row];

    // If the owner gave no callback for a mark, a click on it falls through to the last branch and
    // picks the row.
    if (zone == Zone::removeMark && r.hasActions && callbacks.remove)
        closeAndCallWithName (callbacks.remove, row);
    else if (zone == Zone::renameMark && r.hasActions && callbacks.rename)
        closeAndCallWithName (callbacks.rename, row);
    else if (zone == Zone::grip && r.movable)
        return;
    else
        pickRow (row);
}

// Works on hoverRow, wherever mouse or keys left it. Keys the picker knows return true even when
// they have nothing to act on, which keeps them from travelling on to parent components.
bool Panel::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool plain = noModifiers (mods);
    const int count = (int) rows.size();

    if (code == juce::KeyPress::escapeKey && plain)
    {
        dismissEnclosingPopup (this);
        return true;
    }

    // Tested ahead of the plain arrow keys, and Shift or Ctrl held together with Alt makes no
    // difference.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && mods.isAltDown())
    {
        if (isRow (hoverRow) && rows[(size_t) hoverRow].movable)
        {
            const bool up = code == juce::KeyPress::upKey;
            const int target = hoverRow + (up ? -1 : 1);

            // Beyond either end of the movable block the row stays put and the limit is announced
            // instead.
            if (target < firstMovableRow() || target >= count)
                announce (translate (up ? "Already first" : "Already last"));
            else
                moveRow (hoverRow, target);
        }
        return true;
    }

    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey) && plain)
    {
        if (isRow (hoverRow))
            pickRow (hoverRow);
        return true;
    }

    // F2 is accepted with any modifiers, Delete and Backspace without them.
    const bool renameKey = code == juce::KeyPress::F2Key;
    const bool removeKey = (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain;

    if (renameKey || removeKey)
    {
        const auto& callback = renameKey ? callbacks.rename : callbacks.remove;

        if (isRow (hoverRow) && rows[(size_t) hoverRow].hasActions && callback)
            closeAndCallWithName (callback, hoverRow);
        return true;
    }

    if (! plain)
        return false;

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::upKey
         || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        // An empty list has no row to select, and the remainders below would divide by zero.
        if (count == 0)
            return true;

        // Up and Down wrap round: with 5 rows, Down from row 4 gives 5 % 5 = 0 and Up from row 0
        // gives 4 % 5 = 4. With no current row, either key selects the first.
        if (code == juce::KeyPress::homeKey)       selectRow (0);
        else if (code == juce::KeyPress::endKey)   selectRow (count - 1);
        else if (hoverRow < 0)                     selectRow (0);
        else if (code == juce::KeyPress::downKey)  selectRow ((hoverRow + 1) % count);
        else                                       selectRow ((hoverRow + count - 1) % count);

        return true;
    }

    return false;
}

//==============================================================================
void Panel::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const int w = getWidth();
    const bool roundStyle = menuStyle() == 2;
    const auto font = rowFont (*this);
    const auto textColour = lf.findColour (juce::PopupMenu::textColourId);
    const auto highlightedText = lf.findColour (juce::PopupMenu::highlightedTextColourId);
    const auto highlight = lf.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    const int grip = gripWidth (w);
    const int d = renameEdge (w);

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const float t = (float) (margin + rowHeight * i);
        const float c = t + 18.0f;
        const bool highlighted = i == hoverRow || i == dragRow;
        // The remove and rename marks are hidden during a drag, when only the highlight, the grips
        // and the drop line matter.
        const bool pointed = i == hoverRow && dragRow < 0;

        if (highlighted)
        {
            if (roundStyle)
            {
                g.setColour (juce::Colour (0xffd8d8dc).withAlpha (i == dragRow ? 0.26f : 0.16f));
                g.fillRoundedRectangle (6.0f, t + 0.5f, (float) juce::jmax (w - 12, 0), 35.0f, 8.0f);
            }
            else
            {
                g.setColour (highlight);
                g.fillRect (5.0f, t, (float) juce::jmax (w - 10, 0), 36.0f);
            }
        }

        // The rounded highlight is a translucent tint, so the normal text colour is kept on it;
        // the filled one brings its own text colour.
        const auto text = highlighted && ! roundStyle ? highlightedText : textColour;

        if (row.hasActions && pointed)
        {
            g.setColour (juce::Colour (hoverZone == Zone::removeMark ? deleteColour : markColour));
            g.drawLine (13.5f, c - 3.5f, 20.5f, c + 3.5f, 1.6f);
            g.drawLine (13.5f, c + 3.5f, 20.5f, c - 3.5f, 1.6f);
        }

        if (row.active)
        {
            juce::Path tick;
            tick.startNewSubPath (33.0f, c);
            tick.lineTo (36.0f, c + 3.5f);
            tick.lineTo (42.0f, c - 4.0f);
            g.setColour (text);
            g.strokePath (tick, juce::PathStrokeType (1.5f));
        }

        g.setColour (text);
        g.setFont (font);
        // The name ends at w - 58, 4 pixels short of the rename zone; longer names are cut with an
        // ellipsis.
        g.drawText (row.name, juce::Rectangle<float> (48.0f, t, (float) (w - 106), 36.0f), juce::Justification::centredLeft, true);

        if (row.hasActions && pointed && callbacks.rename)
        {
            // The middle of the rename zone: at width 200, 146 + 13 = 159. This has to change
            // together with zoneAt.
            const float e = (float) (d - juce::jmin (d, 26) + 4) + (float) juce::jmin (d, 26) / 2.0f;
            g.setColour (juce::Colour (hoverZone == Zone::renameMark ? accent : markColour));
            g.strokePath (pencilMark ({ e, c }), juce::PathStrokeType (1.3f));
        }

        if (row.movable)
        {
            // The middle of the grip zone, 172 + 12 = 184 at width 200.
            const float gx = (float) (d + 4) + (float) grip / 2.0f;
            const bool onGrip = i == hoverRow && hoverZone == Zone::grip;
            g.setColour (onGrip ? juce::Colours::white : juce::Colour (markColour).withAlpha (highlighted ? 1.0f : 0.6f));

            for (const float y : { c - 4.75f, c - 0.75f, c + 3.25f })
                g.fillRoundedRectangle (gx - 6.0f, y, 12.0f, 1.5f, 0.75f);
        }
    }

    // The line is centred on the chosen gap: gap 3 lies at 6 + 36 * 3 = 114, so it is drawn from
    // 112.5 to 115.5.
    if (dragRow >= 0 && dropIndex >= 0)
    {
        g.setColour (juce::Colour (accent));
        g.fillRoundedRectangle (6.0f, (float) (margin + rowHeight * dropIndex) - 1.5f, (float) (w - 12), 3.0f, 1.5f);
    }
}

//==============================================================================
Holder::Holder (Callbacks callbacks, int requestedWidth)
    : panel (std::make_unique<Panel> (std::move (callbacks)))
{
    const int width = juce::jmax (panel->preferredWidth(), requestedWidth);
    const int height = panel->getHeight();
    panel->setSize (width, height);

    // False leaves ownership with the unique_ptr; the viewport must not delete the panel as well.
    viewport.setViewedComponent (panel.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // Up to 14 rows (516 pixels) fit without scrolling; 15 would need 552, so the height stops at
    // 520.
    setSize (width + 8, juce::jmin (height, maxHeight));
}

Holder::~Holder()
{
    // Detaches the panel while both it and the viewport still exist.
    viewport.setViewedComponent (nullptr, false);
}

void Holder::resized()
{
    viewport.setBounds (getLocalBounds());
    // Fits the panel to the width the scroll bar leaves free. Its height belongs to the row count
    // and is passed back unchanged.
    panel->setSize (juce::jmax (100, viewport.getMaximumVisibleWidth()), panel->getHeight());
}

void Holder::parentHierarchyChanged()
{
    // This is also called on removal from a parent, and again whenever an ancestor changes; the
    // flag limits the focus request to the first time.
    if (focusPosted || getParentComponent() == nullptr)
        return;

    focusPosted = true;
    // Keyboard focus can be taken only by a component that is showing, which may not yet be so
    // while the hierarchy is being built, so the request waits for the message loop.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Panel> (panel.get())]
    {
        if (auto* p = safe.getComponent())
        {
            p->grabKeyboardFocus();
            p->selectActiveRow();
        }
    });
}

//==============================================================================
Callbacks boxCallbacks (PresetComboBox& box)
{
    juce::Component::SafePointer<PresetComboBox> safe (&box);
    Callbacks c;

    c.rows = [safe]
    {
        std::vector<Row> rows;

        if (auto* b = safe.getComponent())
        {
            const int selected = b->getSelectedId();

            for (int i = 0; i < b->getNumItems(); ++i)
            {
                const int id = b->getItemId (i);

                // Zero is how a combo box reports that nothing is selected, so an entry with that
                // id would be ticked whenever there is no selection.
                if (id == 0)
                    continue;

                const auto text = b->getItemText (i);
                // One answer sets both hasActions and movable. If the box has no isDeletable, no
                // row is movable and each pick closes the picker.
                const bool editable = b->isDeletable && b->isDeletable (text);
                rows.push_back ({ text, id, id == selected, editable, editable });
            }
        }

        return rows;
    };

    // The box's selected id changes at once and just the notification is deferred, so the rebuild
    // that follows a pick already reads the new selection.
    c.pick = [safe] (int id)
    {
        if (auto* b = safe.getComponent())
            b->setSelectedId (id, juce::sendNotificationAsync);
    };

    c.remove = [safe] (const juce::String& name)
    {
        if (auto* b = safe.getComponent(); b != nullptr && b->onDelete)
            b->onDelete (name);
    };

    c.rename = [safe] (const juce::String& name)
    {
        if (auto* b = safe.getComponent(); b != nullptr && b->onRename)
            b->onRename (name);
    };

    // The box's onMove has to reorder its items before returning, as moveRow reads them back
    // immediately.
    c.move = [safe] (int fromId, int toId)
    {
        if (auto* b = safe.getComponent(); b != nullptr && b->onMove)
            b->onMove (fromId, toId);
    };

    return c;
}

} // namespace ondrel::ScenePicker
