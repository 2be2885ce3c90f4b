/*
 * Shows the icon catalogue as a grid that a search text narrows, and reports the chosen id before
 * it closes the popup around it. rebuild() turns the query into cells, headers and one
 * accessibility proxy per cell; painting, hit tests and keys work from these lists. Clicks,
 * Return, Space and proxy presses all end in pick(). The last function is the strip's side: it
 * opens the picker in a scrolling popup and applies the id to the selected strips.
 */
#include "strip/widgets/IconPicker.h"

#include "core/Translation.h"
#include "strip/widgets/ChannelIcons.h"
#include "strip/ChannelStrip.h"
#include "strip/StripSelection.h"
#include "ui/GlassPopup.h"

#include <algorithm>

namespace ondrel
{
namespace
{
constexpr juce::uint32 pickerBackground = 0xff2a2a2e;
constexpr juce::uint32 captionText = 0xff909098;
constexpr juce::uint32 edgeColour = 0xff151517;
constexpr juce::uint32 accentBlue = 0xff70a0e0;

juce::String cellName (int id)
{
    return id == 0 ? translate ("None") : iconName (id);
}

bool noModifiers (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}
} // namespace

IconPicker::IconPicker (int currentIconId, std::function<void (int)> onPickCallback)
    : currentIcon (currentIconId), onPick (std::move (onPickCallback))
{
    searchBox.setTextToShowWhenEmpty (translate ("Search icons"), juce::Colour (captionText));
    searchBox.setTitle (translate ("Search icons"));
    searchBox.setTooltip (translate ("Type a part of the name (Kick, Vocal, Pad ...) to find an icon."));
    searchBox.setFont (juce::Font (14.0f));
    searchBox.onTextChange = [this]
    {
        rebuild();
        repaint();
    };
    searchBox.onReturnKey = [this]
    {
        // In the full list cell 0 is "None", so Return takes cell 1, the first icon. In search
        // results cell 0 is the first match. The size test covers a search that found nothing.
        const size_t index = searchBox.getText().isNotEmpty() ? 0 : 1;
        if (index < cells.size())
            pick (cells[index].id);
    };
    searchBox.onEscapeKey = [this] { dismissEnclosingPopup (this); };

    addAndMakeVisible (searchBox);
    // This must come before setSize(), because rebuild() works out contentHeight.
    rebuild();
    setSize (pickerWidth, contentHeight);
    setTitle (translate ("Channel icon"));
    setWantsKeyboardFocus (true);
}

IconPicker::~IconPicker() = default;

// Replaces all cells, headers and proxies, so indices and references into the old lists are void
// afterwards. The proxies leave the component before they are destroyed.
void IconPicker::rebuild()
{
    cells.clear();
    headers.clear();
    for (auto& proxy : proxies)
        removeChildComponent (proxy.get());
    proxies.clear();

    const auto query = searchBox.getText().trim();

    if (query.isEmpty())
    {
        cells.push_back ({ { 8, 40, cellWidth, cellHeight }, 0 });
        int y = 102;

        for (const auto& group : stripIconCatalogue())
        {
            headers.push_back ({ { 8, y + 4, 612, 16 }, group.title });

            // Icons fill each row from left to right: k % cellsPerRow is the column and k /
            // cellsPerRow the row. The first row starts 22 below y to leave room for the header.
            for (size_t k = 0; k < group.ids.size(); ++k)
                cells.push_back ({ { 8 + (int) (k % cellsPerRow) * cellWidth, y + 22 + (int) (k / cellsPerRow) * cellHeight,
                                     cellWidth, cellHeight },
                                   group.ids[k] });

            // Rounds up, so a group with cellsPerRow + 1 icons takes two rows. The 26 added below
            // is the 22 of the header plus a gap of 4.
            const int rows = ((int) group.ids.size() + cellsPerRow - 1) / cellsPerRow;
            y += rows * cellHeight + 26;
        }

        // The height only grows. A search does not touch it, and the picker keeps the size set in
        // the constructor.
        contentHeight = juce::jmax (contentHeight, y + 8);
    }
    else
    {
        std::vector<int> found;

        // An icon that stands in several groups is listed once in the results, at its first place
        // in the catalogue. The match ignores case and may lie anywhere in the name.
        for (const auto& group : stripIconCatalogue())
            for (auto id : group.ids)
                if (iconName (id).containsIgnoreCase (query) && std::find (found.begin(), found.end(), id) == found.end())
                    found.push_back (id);

        headers.push_back ({ { 8, 44, 612, 16 },
                             found.empty() ? translate ("No icon found")
                                           : translate ("Found: {1}", juce::String ((int) found.size())) });

        for (size_t k = 0; k < found.size(); ++k)
            cells.push_back ({ { 8 + (int) (k % cellsPerRow) * cellWidth, 62 + (int) (k / cellsPerRow) * cellHeight,
                                 cellWidth, cellHeight },
                               found[k] });
    }

    // The old index would point at a different icon in the new list, so the next arrow key starts
    // again at the first cell.
    keyboardIndex = -1;

    // Proxies are added in cell order, so one index serves both lists; keyPressed() depends on
    // that.
    for (const auto& cell : cells)
    {
        A11y::ProxyActions actions;
        actions.role = juce::AccessibilityRole::radioButton;
        actions.isOn = [this, id = cell.id] { return id == currentIcon; };
        actions.onPress = [safe = juce::WeakReference<IconPicker> (this), id = cell.id]
        {
            // pick() may close the popup and so destroy the proxy whose press is still being
            // handled. The call is therefore put off to the message loop, and the weak reference
            // covers a picker that has gone by then.
            juce::MessageManager::callAsync ([safe, id]
            {
                if (auto* picker = safe.get())
                    picker->pick (id);
            });
        };

        auto proxy = std::make_unique<A11y::Proxy> (cellName (cell.id), juce::String(), std::move (actions));
        proxy->setBounds (cell.bounds);
        addAndMakeVisible (*proxy);
        proxies.push_back (std::move (proxy));
    }
}

void IconPicker::pick (int id)
{
    // The callback may cause the picker to be deleted, so it is checked again before the popup is
    // closed.
    juce::WeakReference<IconPicker> safe (this);

    if (onPick)
        onPick (id);

    if (safe.get() != nullptr)
        dismissEnclosingPopup (this);
}

int IconPicker::cellAt (juce::Point<int> position) const
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].bounds.contains (position))
            return (int) i;

    return -1;
}

void IconPicker::mouseMove (const juce::MouseEvent& e)
{
    const int index = cellAt (e.getPosition());
    // The cells are painted rather than being components with tooltips of their own, so the
    // picker's tooltip follows the pointer and is empty between cells.
    setTooltip (index >= 0 ? cellName (cells[(size_t) index].id) : juce::String());
}

void IconPicker::mouseDown (const juce::MouseEvent& e)
{
    const int index = cellAt (e.getPosition());
    if (index >= 0)
        pick (cells[(size_t) index].id);
}

void IconPicker::parentHierarchyChanged()
{
    // This is also called when the picker is taken out of its parent, and then there is nothing to
    // focus.
    if (getParentComponent() == nullptr)
        return;

    // Keyboard focus can only go to a component that is on screen, which may not be so yet while
    // the hierarchy is being put together. The request waits for the message loop and tests
    // isShowing() there.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<IconPicker> (this)]
    {
        if (auto* picker = safe.get())
            if (picker->searchBox.isShowing())
                picker->searchBox.grabKeyboardFocus();
    });
}

void IconPicker::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pickerBackground));

    for (const auto& header : headers)
    {
        g.setColour (juce::Colour (captionText));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (header.title.toUpperCase(), header.bounds, juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (edgeColour));
        g.fillRect (header.bounds.getX(), header.bounds.getBottom() + 1, header.bounds.getWidth(), 1);
    }

    // Inside the viewport, cells scrolled out of view lie outside the clip, so their icons are not
    // drawn.
    const auto clip = g.getClipBounds();

    for (const auto& cell : cells)
    {
        if (! clip.intersects (cell.bounds))
            continue;

        const auto r = cell.bounds.reduced (1);

        if (cell.id == currentIcon)
        {
            g.setColour (juce::Colour (accentBlue));
            g.drawRoundedRectangle (r.toFloat(), 3.0f, 1.5f);
        }

        g.setColour (juce::Colour (captionText));
        g.setFont (juce::Font (9.0f));

        if (cell.id > 0)
        {
            auto iconArea = r;
            // The lowest 22 pixels hold a name of up to two lines; the icon gets the rest, less a
            // margin of 4 on each side.
            const auto label = iconArea.removeFromBottom (22);
            const auto inset = juce::Rectangle<int> (iconArea.getX() + 4, iconArea.getY() + 4,
                                                     juce::jmax (0, iconArea.getWidth() - 8),
                                                     juce::jmax (0, iconArea.getHeight() - 8));
            drawChannelIconFitted (g, cell.id, inset.toFloat(), juce::Colour (ChannelIcons::defaultColour));
            g.setColour (juce::Colour (captionText));
            g.drawFittedText (iconName (cell.id), { r.getX() + 1, label.getY(), r.getWidth() - 2, 22 },
                              juce::Justification::centredTop, 2, 0.9f);
        }
        else
        {
            g.drawText (translate ("None"), r, juce::Justification::centred, true);
        }
    }
}

bool IconPicker::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && noModifiers (key))
    {
        dismissEnclosingPopup (this);
        return true;
    }

    if ((key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey) && noModifiers (key))
    {
        if (keyboardIndex >= 0 && keyboardIndex < (int) cells.size())
            pick (cells[(size_t) keyboardIndex].id);
        // The key counts as handled even when no cell has been reached with the arrows yet.
        return true;
    }

    int step = 0;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::leftKey)       step = -1;
    else if (code == juce::KeyPress::rightKey) step = 1;
    else if (code == juce::KeyPress::upKey)    step = -cellsPerRow;
    else if (code == juce::KeyPress::downKey)  step = cellsPerRow;
    else
        return false;

    if (cells.empty())
        return true;

    // The first arrow key selects cell 0, whatever its direction. After that the index stops at
    // both ends and does not wrap round.
    keyboardIndex = keyboardIndex < 0 ? 0 : juce::jlimit (0, (int) cells.size() - 1, keyboardIndex + step);

    // Focus moves to the cell's proxy so that a screen reader speaks its name.
    if (keyboardIndex < (int) proxies.size())
        if (auto* handler = proxies[(size_t) keyboardIndex]->getAccessibilityHandler())
            if (! handler->hasFocus (false))
                handler->grabFocus();

    return true;
}

void IconPicker::resized()
{
    searchBox.setBounds (8, 8, getWidth() - 16, 26);
}

//==============================================================================
void ChannelStrip::showIconPicker()
{
    // The popup can outlive the strip, hence the safe pointer. The selection is read when an icon
    // is picked, not when the popup opens.
    auto picker = std::make_unique<IconPicker> (icon, [safe = juce::Component::SafePointer<ChannelStrip> (this)] (int id)
    {
        if (auto* strip = safe.getComponent())
            for (auto* target : selectionOrSelf (*strip))
                applyIcon (*target, id);
    });

    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setScrollBarsShown (true, false);
    // Both sizes are read before release() empties the pointer. The scroll bar's width is added so
    // that it does not cover the last column, and anything above 620 in height scrolls.
    const int width = picker->getWidth() + viewport->getScrollBarThickness();
    const int height = juce::jmin (picker->getHeight(), 620);
    // The viewport takes ownership and deletes the picker with itself.
    viewport->setViewedComponent (picker.release(), true);
    viewport->setSize (width, height);

    GlassPopup::launch (std::move (viewport), localAreaToGlobal (areas.icon));
}

} // namespace ondrel
