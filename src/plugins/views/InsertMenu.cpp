// The plug-in half of an insert slot's menu: the search entry, the recent effects, the
// built-in effects as one submenu, a submenu per plug-in format in both views, and the
// sorting switches.

#include "plugins/views/PluginHostUi.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "plugins/PluginCategories.h"
#include "plugins/views/SwitchRow.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ondrel
{

namespace
{
/** One plug-in in a group submenu. */
struct MenuPlugin
{
    // Shown as the item's label and used as the sort key inside the group.
    juce::String name;
    // The item id in the menu, and so the value the menu gives back when this plug-in is chosen. A
    // popup menu gives back 0 when it is dismissed, so 0 cannot serve as a real id.
    int id = 0;
};

using MenuGroups = std::map<juce::String, std::vector<MenuPlugin>>;

/** "VST3 " / "Audio Unit " / the format's own name and a blank, before the kind's noun. */
juce::String formatMenuTitle (const juce::String& format, const juce::String& noun)
{
    if (format == "VST3")
        return "VST3 " + noun;

    if (format == "AudioUnit")
        return "Audio Unit " + noun;

    return format + " " + noun;
}

/** " (VST3)", " (AU)" or " (<format>)". */
juce::String formatSuffix (const juce::String& format)
{
    if (format == "VST3")
        return " (VST3)";

    if (format == "AudioUnit")
        return " (AU)";

    return " (" + format + ")";
}

// The key under which equal plug-ins are counted. The format is left out on purpose: one plug-in
// installed in two formats gives the same key twice, while equal names from two makers stay apart.
juce::String nameCountKey (const juce::PluginDescription& d)
{
    return d.manufacturerName + "|" + d.name;
}

/** Whether the menu holds, at any depth, an enabled item with this id. */
bool holdsEnabledItem (const juce::PopupMenu& menu, int id)
{
    // The second argument makes the iterator descend into submenus, so effects grouped by category
    // are found as well as those in a flat list.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.itemID == id && item.subMenu == nullptr && item.isEnabled)
            return true;
    }

    return false;
}

// Accepts 2 up to firstPlugin - 1. The ids 0 and 1 are refused, and so is a text without digits,
// which reads as 0.
bool isBuiltInTypeId (int id) noexcept
{
    return id >= 2 && id < EffectTypeId::firstPlugin;
}

/** A submenu of one group: its plug-ins by name, case ignored; ticked when it holds the
    current id. */
void addGroupSubMenu (juce::PopupMenu& body, const juce::String& title, std::vector<MenuPlugin> plugins, int currentTypeId)
{
    // The vector came in by value, so sorting leaves the caller's groups as they were. The sort is
    // stable: names that differ only in case keep the order in which they were collected, which is
    // ascending id.
    std::stable_sort (plugins.begin(), plugins.end(),
                      [] (const MenuPlugin& a, const MenuPlugin& b) { return a.name.compareIgnoreCase (b.name) < 0; });

    juce::PopupMenu group;
    bool holdsCurrent = false;

    for (const auto& p : plugins)
    {
        group.addItem (p.id, p.name, true, p.id == currentTypeId);
        holdsCurrent = holdsCurrent || p.id == currentTypeId;
    }

    body.addSubMenu (title, group, true, nullptr, holdsCurrent);
}
} // namespace

//==============================================================================
juce::PopupMenu PluginHostUi::formatMenuBody (const std::set<int>& shown, const juce::String& format, bool byCategory,
                                              bool withSearch, bool instrument, int currentTypeId) const
{
    const auto& ids = pluginHost.idMap();
    MenuGroups groups;

    for (const auto id : shown)
    {
        // An id without a description in the map is passed over, as is one of another format.
        const auto found = ids.find (id);

        if (found == ids.end() || found->second.pluginFormatName != format)
            continue;

        const auto& d = found->second;
        auto title = byCategory ? pluginHost.categoryFor (d) : d.manufacturerName;

        // The untranslated word is kept as the key in the category view because keys are compared
        // with the fixed names below, and translation happens only when the title is shown. Maker
        // titles are shown as they are, so theirs is translated here.
        if (title.isEmpty())
            title = byCategory ? juce::String ("Other") : translate ("Other");   // the category view translates its fixed names

        groups[title].push_back ({ d.name, id });
    }

    juce::PopupMenu body;

    // The nested second view asks for no search entry, so each format menu has it once, at the
    // top.
    if (withSearch && (format == "VST3" || format == "AudioUnit"))
    {
        if (format == "VST3")
            body.addItem (searchVst3Id, translate ("Search VST3"));
        else
            body.addItem (searchAuId, translate ("Search AU"));

        body.addSeparator();
    }

    if (byCategory)
    {
        const auto& fixed = instrument ? pluginInstrumentCategories() : pluginEffectCategories();

        // Walks the fixed list and not the map, so the categories keep the list's own order. A
        // category without plug-ins gets no submenu.
        for (const auto& category : fixed)
            if (const auto group = groups.find (category); group != groups.end())
                addGroupSubMenu (body, translate (category), group->second, currentTypeId);

        // What remains are titles outside the fixed list, such as categories the user typed. They
        // follow in the map's order and are shown untranslated.
        for (const auto& [title, plugins] : groups)
            if (! fixed.contains (title))
                addGroupSubMenu (body, title, plugins, currentTypeId);
    }
    else
    {
        for (const auto& [title, plugins] : groups)
            addGroupSubMenu (body, title, plugins, currentTypeId);
    }

    return body;
}

// Appends to the caller's menu in a fixed order: search, recent, built-in effects, one submenu per
// format, switches. A null builtInMenu leaves out the built-in submenu, the built-in recent
// entries and the grouping switch.
void PluginHostUi::addInsertMenuItems (juce::PopupMenu& menu, bool instrument, const juce::PopupMenu* builtInMenu,
                                       int currentTypeId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto noun = translate (instrument ? "Instrument" : "Plug-In");
    const auto& ids = pluginHost.idMap();
    const auto& shown = instrument ? pluginHost.visibleInstrumentIds() : pluginHost.visibleEffectIds();
    const bool builtInTicked = isBuiltInTypeId (currentTypeId);

    // With no plug-in to show, the search, recent and sorting parts are left out. The built-in
    // effects stay reachable, and a disabled item tells the user where to scan.
    if (shown.empty())
    {
        menu.addSeparator();

        if (builtInMenu != nullptr)
            menu.addSubMenu (translate ("Default Plug-In"), *builtInMenu, true, nullptr, builtInTicked);

        juce::PopupMenu hint;
        hint.addItem (noPluginsHintId, translate (instrument ? "(no instrument plug-ins - open Setup > Plug-Ins to scan)"
                                                             : "(no plug-ins - open Setup > Plug-Ins to scan)"),
                      false);
        menu.addSubMenu (noun, hint);
        return;
    }

    // Both are collected before any label is made, since a label depends on the count over all
    // shown plug-ins. The set also gives each format once, in sorted order.
    std::map<juce::String, int> nameCounts;
    std::set<juce::String> formatNames;

    for (const auto id : shown)
    {
        if (const auto found = ids.find (id); found != ids.end())
        {
            ++nameCounts[nameCountKey (found->second)];
            formatNames.insert (found->second.pluginFormatName);
        }
    }

    // Adds the format only where it is needed to tell entries apart. A plug-in shown as VST3 and
    // AudioUnit has a count of 2 and gives "Name (VST3)" and "Name (AU)"; with a count of 1 it
    // stays "Name".
    const auto menuLabel = [&nameCounts] (const juce::PluginDescription& d)
    {
        const auto count = nameCounts.find (nameCountKey (d));
        return count != nameCounts.end() && count->second > 1 ? d.name + formatSuffix (d.pluginFormatName) : d.name;
    };

    menu.addSeparator();
    menu.addItem (searchAllId, translate (instrument ? "Search Instrument" : "Search All Plug-Ins"));

    // The recent effects, newest first: plug-ins of this kind that are shown, and built-in
    // effects that the slot's built-in menu offers.
    std::vector<std::pair<juce::String, int>> recent;

    for (const auto& key : pluginHost.recentKeys())
    {
        // A plug-in key carries the identifier string and not the menu id, so the id is found by
        // comparing with each shown plug-in. A key of a hidden plug-in, or of the other kind,
        // matches nothing and drops out.
        if (key.startsWith ("p:"))
        {
            for (const auto id : shown)
            {
                const auto& d = ids.at (id);

                if ("p:" + d.createIdentifierString() == key)
                {
                    recent.emplace_back (menuLabel (d), id);
                    break;
                }
            }
        }
        else if (key.startsWith ("b:") && builtInMenu != nullptr)
        {
            // "b:7" gives 7. A key without a number gives 0, which the range test below refuses.
            const int id = key.substring (2).getIntValue();

            if (isBuiltInTypeId (id) && holdsEnabledItem (*builtInMenu, id))
                recent.emplace_back (translate (effectTypeLabel (id)), id);
        }
    }

    if (! recent.empty())
    {
        menu.addSectionHeader (translate ("Recent"));

        for (const auto& [label, id] : recent)
            menu.addItem (id, label);
    }

    menu.addSeparator();

    if (builtInMenu != nullptr)
        menu.addSubMenu (translate ("Default Plug-In"), *builtInMenu, true, nullptr, builtInTicked);

    juce::PluginDescription current;
    // The description is read further down only when this call succeeded; otherwise no format is
    // ticked.
    const bool currentIsPlugin = pluginHost.getDescription (currentTypeId, current);
    const bool byCategory = pluginHost.menuView() == 1;

    for (const auto& format : formatNames)
    {
        const bool ticked = currentIsPlugin && current.pluginFormatName == format;
        // The chosen view fills the body itself, and the other view goes into a submenu at its
        // end. The body must be complete before it is added, because the menu takes it by value.
        auto body = formatMenuBody (shown, format, byCategory, true, instrument, currentTypeId);
        body.addSeparator();
        body.addSubMenu (translate (byCategory ? "By manufacturer" : "By category"),
                         formatMenuBody (shown, format, ! byCategory, false, instrument, currentTypeId),
                         true, nullptr, ticked);
        menu.addSubMenu (formatMenuTitle (format, noun), body, true, nullptr, ticked);
    }

    // The switches change the preferences at once and keep the menu open.
    juce::PopupMenu sort;
    // The row asks the host for its state through the first function instead of keeping a copy.
    // This row and the next read the same setting, so switching one on switches the other off.
    sort.addCustomItem (byCategoryId,
                        std::make_unique<SwitchRow> (translate ("By category (Dynamics, EQ, Reverb ...)"),
                                                     [&host = pluginHost] { return host.menuView() == 1; },
                                                     [&host = pluginHost] { host.setMenuView (1); }),
                        nullptr, translate ("By category (Dynamics, EQ, Reverb ...)"));
    sort.addCustomItem (byManufacturerId,
                        std::make_unique<SwitchRow> (translate ("By manufacturer"),
                                                     [&host = pluginHost] { return host.menuView() == 0; },
                                                     [&host = pluginHost] { host.setMenuView (0); }),
                        nullptr, translate ("By manufacturer"));

    if (builtInMenu != nullptr)
    {
        sort.addSeparator();
        // Unlike the two rows above, which set a fixed value and change nothing on a second click,
        // this one flips its setting each time.
        sort.addCustomItem (groupBuiltInId,
                            std::make_unique<SwitchRow> (translate ("Group built-in effects by category"),
                                                         [&host = pluginHost] { return host.groupBuiltIn(); },
                                                         [&host = pluginHost] { host.setGroupBuiltIn (! host.groupBuiltIn()); }),
                            nullptr, translate ("Group built-in effects by category"));
    }

    menu.addSeparator();
    menu.addSubMenu (translate ("Sort plug-ins"), sort);
}

} // namespace ondrel
