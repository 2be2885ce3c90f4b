/*
 * Turns a built juce::PopupMenu into plain values and catches picker launches before a real menu
 * opens. entriesOf walks a menu depth first, and idsOf flattens one level of that result to ids.
 * LaunchRecorder puts its own callback into the shared menuOpener hook, so a second recorder would
 * replace the first, and its destructor empties the hook again.
 */
#include "PickerTestSupport.h"

#include "MessageLoop.h"

namespace ondrel::test
{

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuEntry entry;
        entry.separator = item.isSeparator;
        entry.id = item.itemID;
        entry.ticked = item.isTicked;
        entry.component = item.customComponent.get();

        // A dynamic_cast from null yields null, so items without a custom component fall through
        // to the item's own text.
        if (auto* row = dynamic_cast<OutputPickerHolder::Item*> (entry.component))
            entry.text = row->displayText();
        else if (auto* header = dynamic_cast<OutputPickerHolder::GroupHeader*> (entry.component))
            entry.text = header->caption();
        else
            entry.text = item.text;

        if (item.subMenu != nullptr)
            entry.sub = entriesOf (*item.subMenu);

        entries.push_back (std::move (entry));
    }

    return entries;
}

std::vector<int> idsOf (const std::vector<MenuEntry>& entries)
{
    std::vector<int> ids;

    for (auto& e : entries)
        ids.push_back (e.separator ? sep : e.id);

    return ids;
}

LaunchRecorder::LaunchRecorder()
{
    OutputPickerHolder::menuOpener() = [this] (OutputPickerHolder& window, juce::PopupMenu& menu,
                                               const juce::PopupMenu::Options& options)
    {
        Launch launch;
        launch.window = window.shared_from_this();
        launch.menu = menu;
        // Read from the stored copy, so the raw component pointers in the entries belong to
        // components that copy holds.
        launch.entries = entriesOf (launch.menu);
        launch.area = options.getTargetScreenArea();
        launch.minimumWidth = options.getMinimumWidth();
        launches.push_back (std::move (launch));
    };
}

LaunchRecorder::~LaunchRecorder()
{
    // A reopening still posted must not open a real menu after the recorder is gone.
    runMessageLoopFor (10);
    OutputPickerHolder::menuOpener() = nullptr;
}

} // namespace ondrel::test
