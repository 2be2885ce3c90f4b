/*
 * Turns a flat list of rows into a popup menu and keeps it usable for several picks in one visit.
 * A left click on a row calls onPick and leaves the menu open, while a row triggered by key or
 * screen reader closes the menu, comes back through handleMenuResult and is followed by a new
 * launch at the same place. Row components refer to the shared list by position, so setItems can
 * change text, ticks and enabled state under an open menu. Rows, headers, posted messages and the
 * menu callback each hold a shared_ptr to the holder, which lives until the last of them is gone.
 */
#include "strip/routing/OutputPickerHolder.h"

#include "ui/OndrelLookAndFeel.h"

#include <algorithm>

namespace ondrel
{

namespace
{
/** The width of a row or header showing `text`: the text in the menu font, plus room
    for the tick and the submenu arrow. */
int idealRowWidth (juce::Component& c, const juce::String& text)
{
    beginBigMenu();
    const auto font = c.getLookAndFeel().getPopupMenuFont();
    // Rounded up so that a fractional width does not cut the text: 100.2 pixels give 101 + 56 =
    // 157.
    return (int) std::ceil (font.getStringWidthFloat (text)) + 56;
}

/** The custom component an item of a menu window shows, or null. */
juce::PopupMenu::CustomComponent* customComponentOf (juce::Component& menuItem)
{
    for (auto* child : menuItem.getChildren())
        if (auto* custom = dynamic_cast<juce::PopupMenu::CustomComponent*> (child))
            return custom;

    return nullptr;
}

// A null pointer fails both casts, so a menu item without a custom component, such as a separator,
// is passed over. A header counts even when its rows are disabled, as its submenu can still be
// opened.
bool isNavigable (juce::PopupMenu::CustomComponent* custom)
{
    if (auto* item = dynamic_cast<OutputPickerHolder::Item*> (custom))
        return item->row() != nullptr && item->row()->enabled;

    return dynamic_cast<OutputPickerHolder::GroupHeader*> (custom) != nullptr;
}

/** The first row of a menu window. */
OutputPickerHolder::Item* firstRowIn (juce::Component& window)
{
    // Headers are not Items, so in a sectioned menu this finds the first plain row after them.
    for (auto* menuItem : window.getChildren())
        if (auto* item = dynamic_cast<OutputPickerHolder::Item*> (customComponentOf (*menuItem)))
            return item;

    return nullptr;
}

/** Moves the menu's highlight to the next (or previous) enabled row or section header.
    The framework's arrow keys pass over rows that it does not trigger itself; the
    menu items' focus action highlights them as a screen reader's focus would. */
bool moveHighlight (juce::Component& window, bool forwards)
{
    std::vector<juce::Component*> targets;
    // An index into targets, not into the window's children; -1 while nothing is highlighted.
    int current = -1;

    for (auto* menuItem : window.getChildren())
    {
        auto* custom = customComponentOf (*menuItem);

        if (! isNavigable (custom))
            continue;

        // Read before the push below, so the size is the index this item is about to take.
        if (custom->isItemHighlighted())
            current = (int) targets.size();

        targets.push_back (menuItem);
    }

    if (targets.empty())
        return false;

    const int n = (int) targets.size();
    // Wraps at both ends. With four targets, Down from 3 gives (3 + 1) % 4 = 0 and Up from 0 gives
    // (0 + 3) % 4 = 3; adding n - 1 instead of subtracting 1 keeps the remainder from going
    // negative. With no highlight, Down starts at the first target and Up at the last.
    const int next = current < 0 ? (forwards ? 0 : n - 1) : (current + (forwards ? 1 : n - 1)) % n;
    auto* handler = targets[(size_t) next]->getAccessibilityHandler();

    return handler != nullptr && handler->getActions().invoke (juce::AccessibilityActionType::focus);
}

void paintMenuRow (juce::Component& c, juce::Graphics& g, bool active, bool highlighted, bool ticked,
                   bool hasSubMenu, const juce::String& text)
{
    // Uses the look and feel's own item drawing, so custom rows match ordinary menu items. The
    // first false says that this is no separator; the empty string and the nulls leave out
    // shortcut text, icon and text colour.
    c.getLookAndFeel().drawPopupMenuItem (g, c.getLocalBounds(), false, active, highlighted, ticked, hasSubMenu,
                                          text, {}, nullptr, nullptr);
}
} // namespace

//==============================================================================
OutputPickerHolder::OutputPickerHolder (std::vector<PickerItem> rows, std::vector<int> ticked, int minWidth,
                                        std::function<void (int)> pick)
    : items (std::move (rows)), selectedIds (std::move (ticked)), minimumWidth (minWidth), onPick (std::move (pick))
{
}

OutputPickerHolder::~OutputPickerHolder() = default;

bool OutputPickerHolder::isShown (const PickerItem& item) noexcept
{
    return ! item.separator && item.id != auxCaptionId && item.id != appCaptionId;
}

bool OutputPickerHolder::isSelected (int id) const
{
    return std::find (selectedIds.begin(), selectedIds.end(), id) != selectedIds.end();
}

juce::String OutputPickerHolder::displayTextOf (const PickerItem& item) const
{
    // Needs both hooks; with either one missing the stored text is shown.
    if (displayName && canRename && canRename (item.id))
        return displayName (item.id);

    return item.text;
}

juce::String OutputPickerHolder::captionOf (int section) const
{
    return juce::isPositiveAndBelow (section, sectionCaptions.size()) ? sectionCaptions[section] : juce::String();
}

bool OutputPickerHolder::sectionHasTick (int section) const
{
    // Without the hook there are no sections, and calling an empty std::function would throw.
    if (! sectionOf)
        return false;

    // Goes through the current list at each call, so it follows setItems. A hidden row does not
    // tick its section even if its id is selected.
    return std::any_of (items.begin(), items.end(), [this, section] (const PickerItem& item)
                        { return isShown (item) && sectionOf (item.id) == section && isSelected (item.id); });
}

//==============================================================================
void OutputPickerHolder::addRow (juce::PopupMenu& menu, int position)
{
    // The menu item carries the row's routing id, which is what handleMenuResult later looks up.
    // The component gets the position instead of a pointer, since setItems replaces the vector.
    menu.addCustomItem (items[(size_t) position].id, std::make_unique<Item> (shared_from_this(), position));
}

juce::PopupMenu OutputPickerHolder::buildMenu()
{
    juce::PopupMenu menu;

    // A separator goes only between two rows of different positive groups.
    auto addWithSeparator = [this] (juce::PopupMenu& target, int& lastGroup, int position)
    {
        // Group 0 neither causes a separator nor resets the last group: rows of groups 1, 1, 0, 2
        // get a single separator, just before the last row.
        const int group = separatorGroupOf ? separatorGroupOf (items[(size_t) position].id) : 0;

        if (group > 0 && lastGroup > 0 && group != lastGroup)
            target.addSeparator();

        addRow (target, position);

        if (group > 0)
            lastGroup = group;
    };

    if (! sectionOf)
    {
        int lastGroup = 0;

        for (int i = 0; i < (int) items.size(); ++i)
            if (isShown (items[(size_t) i]))
                addWithSeparator (menu, lastGroup, i);

        return menu;
    }

    // Collects one submenu while the rows are sorted. Each section has its own lastGroup, so the
    // rows of one section cannot cause a separator in another.
    struct Section
    {
        juce::PopupMenu menu;
        int lastGroup = 0;
        bool ticked = false;
        bool placed = false;
    };

    const int numSections = sectionCaptions.size();
    std::vector<Section> sections ((size_t) numSections);
    // Rows of sections 1, -1, 0, 1 give (1, 0), (-1, 1), (0, 2), (1, 3), and so a menu of header
    // 1, the plain row and header 0. A section without shown rows is not in here and gets no
    // header.
    std::vector<std::pair<int, int>> order;   // (section or -1, row position)

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];

        if (! isShown (item))
            continue;

        const int s = sectionOf (item.id);

        if (juce::isPositiveAndBelow (s, numSections))
        {
            auto& section = sections[(size_t) s];
            addWithSeparator (section.menu, section.lastGroup, i);
            section.ticked = section.ticked || isSelected (item.id);
            order.emplace_back (s, i);
        }
        else
        {
            order.emplace_back (-1, i);
        }
    }

    // Sections appear where their first row would be; top-level rows keep their places.
    for (auto [s, position] : order)
    {
        if (s < 0)
        {
            // Top-level rows of the sectioned form get no separators, whatever their groups.
            addRow (menu, position);
            continue;
        }

        auto& section = sections[(size_t) s];

        // The later rows of a section are already in its submenu, which was moved away when the
        // header was placed.
        if (section.placed)
            continue;

        section.placed = true;

        juce::PopupMenu::Item header (sectionCaptions[s]);
        // The submenu must be complete before it is moved, which is why headers are added in a
        // second loop.
        header.subMenu = std::make_unique<juce::PopupMenu> (std::move (section.menu));
        header.isTicked = section.ticked;
        // The menu item's reference-counted pointer takes ownership of the new component.
        header.customComponent = new GroupHeader (shared_from_this(), s);
        menu.addItem (std::move (header));
    }

    return menu;
}

void OutputPickerHolder::launch (juce::Rectangle<int> area)
{
    JUCE_ASSERT_MESSAGE_THREAD

    lastTargetArea = area;
    auto menu = buildMenu();
    const int itemHeight = beginBigMenu();

    // A single column makes a long list scroll instead of spreading sideways. Rows and headers
    // report their own height, rowHeight, through getIdealSize.
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (area)
                             .withMinimumWidth (minimumWidth)
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (itemHeight);

    // With an opener set no result callback is registered, so handleMenuResult runs only if
    // someone calls it.
    if (auto& opener = menuOpener())
    {
        opener (*this, menu, options);
        return;
    }

    // The captured pointer keeps the holder alive while the menu is open, even if the picker that
    // made it lets go.
    menu.showMenuAsync (options, [self = shared_from_this()] (int result) { self->handleMenuResult (result); });
}

OutputPickerHolder::MenuOpener& OutputPickerHolder::menuOpener()
{
    // One opener shared by all holders; it stays set until it is replaced.
    static MenuOpener opener;
    return opener;
}

void OutputPickerHolder::handleMenuResult (int result)
{
    // These components belong to the menu that has closed. Dropping them here stops the array
    // growing with each reopening.
    rowComponents.clearQuick();

    // Any non-zero id counts: the keyboard and screen readers deliver the rows that are
    // not picked by a click (such as a negative action id) as the menu's result.
    if (result == 0)
        return;

    // Looked up in the current list, which setItems may have replaced since the menu was built. An
    // id that is gone, or whose row is now disabled, ends the visit without a pick.
    const auto found = std::find_if (items.begin(), items.end(), [result] (const PickerItem& item)
                                     { return ! item.separator && item.id == result; });

    if (found == items.end() || ! found->enabled)
        return;

    // Runs before the reopening, so a hook that calls setItems has its new ticks in the next menu.
    if (onPick)
        onPick (result);

    reopenSoon();
}

void OutputPickerHolder::reopenSoon()
{
    // Posted, so that the new menu is built only after the closing menu's callback has returned.
    juce::MessageManager::callAsync ([self = shared_from_this()] { self->launch (self->lastTargetArea); });
}

void OutputPickerHolder::setItems (std::vector<PickerItem> newItems, std::vector<int> newSelectedIds)
{
    items = std::move (newItems);
    selectedIds = std::move (newSelectedIds);

    // Null entries are components already deleted with their window. When the list shrinks from
    // five rows to three, open rows 3 and 4 find no data and draw empty and inactive.
    for (auto& c : rowComponents)
        if (c != nullptr)
            c->repaint();
}

//==============================================================================
struct OutputPickerHolder::Item::KeyRelay : juce::KeyListener
{
    // A plain reference is enough, as the item owns its relay and takes it off the window before
    // it goes.
    explicit KeyRelay (Item& i) : item (i) {}
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return item.triggerFromKey (key); }
    Item& item;
};

OutputPickerHolder::Item::Item (std::shared_ptr<OutputPickerHolder> h, int p)
    : juce::PopupMenu::CustomComponent (false), holder (std::move (h)), position (p)
{
    // The row's text is only painted, so the title is what a screen reader has to read.
    setTitle (displayText());
    holder->rowComponents.add (this);
}

OutputPickerHolder::Item::~Item()
{
    // Otherwise the window would keep a pointer to a deleted listener. If the window went first,
    // the SafePointer is null and there is nothing to remove.
    if (keyWindow != nullptr && keyRelay != nullptr)
        keyWindow->removeKeyListener (keyRelay.get());
}

const PickerItem* OutputPickerHolder::Item::row() const
{
    // The pointer leads into the holder's vector and is valid only until the next setItems, so
    // callers fetch it afresh and do not store it.
    return juce::isPositiveAndBelow (position, (int) holder->items.size()) ? &holder->items[(size_t) position] : nullptr;
}

juce::String OutputPickerHolder::Item::displayText() const
{
    if (auto* r = row())
        return holder->displayTextOf (*r);

    return {};
}

void OutputPickerHolder::Item::paint (juce::Graphics& g)
{
    const auto* r = row();
    const bool enabled = r != nullptr && r->enabled;
    // A disabled row keeps its tick but is not drawn highlighted.
    paintMenuRow (*this, g, enabled, isItemHighlighted() && enabled, r != nullptr && holder->isSelected (r->id), false,
                  displayText());
}

void OutputPickerHolder::Item::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = idealRowWidth (*this, displayText());
    idealHeight = rowHeight;
}

void OutputPickerHolder::Item::mouseDown (const juce::MouseEvent& e)
{
    // Remembered so that the matching mouseUp does not pick the row, even when the row cannot be
    // renamed.
    rightClickPending = e.mods.isRightButtonDown();

    if (! rightClickPending)
        return;

    const auto* r = row();

    // The enabled flag is not tested: a disabled row can still be renamed.
    if (r == nullptr || ! holder->canRename || ! holder->canRename (r->id) || ! holder->onRename)
        return;

    // The rename runs once the menu has finished with this event.
    juce::MessageManager::callAsync ([h = holder, id = r->id]
    {
        h->onRename (id, [h]
        {
            // The old menu goes first, then the rows are refreshed, so that the reopened menu is
            // built with the new name. A dismissed menu returns 0 and does not reopen by itself,
            // hence the reopenSoon.
            juce::PopupMenu::dismissAllActiveMenus();

            if (h->onRefresh)
                h->onRefresh();

            h->reopenSoon();
        });
    });
}

void OutputPickerHolder::Item::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickPending)
    {
        rightClickPending = false;
        return;
    }

    const auto p = e.getPosition();

    // Letting go outside the row cancels the click. In a row 200 wide, x counts from 0 to 199.
    if (p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
        return;

    const auto* r = row();

    if (r == nullptr || ! r->enabled)
        return;

    // Calls the hook directly; triggerMenuItem would close the menu.
    if (holder->onPick)
        holder->onPick (r->id);

    // Ticks and section headers show the new state at once.
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        c->repaint();
}

bool OutputPickerHolder::Item::triggerFromKey (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::upKey))
    {
        // The first row of each menu window answers the arrows for all of them.
        auto* window = keyWindow.getComponent();
        // False lets the key go on to the next listener and then to the window's own handling.
        return window != nullptr && firstRowIn (*window) == this
               && moveHighlight (*window, key.isKeyCode (juce::KeyPress::downKey));
    }

    if (! isItemHighlighted() || ! (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey)))
        return false;

    // Only closes the menu with this row's id. The pick itself is left to handleMenuResult, as
    // calling onPick here too would apply it twice.
    if (auto* r = row(); r != nullptr && r->enabled)
        triggerMenuItem();

    // The key is used up even on a disabled row, where nothing is picked.
    return true;
}

void OutputPickerHolder::Item::parentHierarchyChanged()
{
    // The menu window takes the keys of its rows; Return on this row delivers it as the result.
    auto* window = getParentComponent() != nullptr ? getTopLevelComponent() : nullptr;

    // Parents can change several times while a menu is put together. An unchanged top-level
    // component needs no work; a new one takes over the relay, and a detached row gives null and
    // only removes it.
    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr && keyRelay != nullptr)
        keyWindow->removeKeyListener (keyRelay.get());

    keyWindow = window;

    if (window != nullptr)
    {
        if (keyRelay == nullptr)
            keyRelay = std::make_unique<KeyRelay> (*this);

        window->addKeyListener (keyRelay.get());
    }
}

std::unique_ptr<juce::AccessibilityHandler> OutputPickerHolder::Item::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;
    actions.addAction (juce::AccessibilityActionType::press, [this]
    {
        // triggerMenuItem needs the menu item around this component, so a row already taken out of
        // its menu ignores the action.
        if (auto* r = row(); r != nullptr && r->enabled && getParentComponent() != nullptr)
            triggerMenuItem();
    });

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::menuItem, std::move (actions));
}

//==============================================================================
OutputPickerHolder::GroupHeader::GroupHeader (std::shared_ptr<OutputPickerHolder> h, int s)
    : juce::PopupMenu::CustomComponent (false), holder (std::move (h)), section (s)
{
    setTitle (caption());
    // Registered like the rows, so that setItems repaints the header and its tick.
    holder->rowComponents.add (this);
}

juce::String OutputPickerHolder::GroupHeader::caption() const
{
    return holder->captionOf (section);
}

void OutputPickerHolder::GroupHeader::paint (juce::Graphics& g)
{
    // The tick is worked out at every paint, so it follows picks made while the menu is open.
    paintMenuRow (*this, g, true, isItemHighlighted(), holder->sectionHasTick (section), true, caption());
}

void OutputPickerHolder::GroupHeader::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = idealRowWidth (*this, caption());
    idealHeight = rowHeight;
}

} // namespace ondrel
