/*
 * Answers a combo box's selected id from a stored copy, refreshed on the first read and whenever
 * id value or text differs.
 */
#include "ui/SelectedIdCache.h"

namespace ondrel
{

int SelectedIdCache::read (juce::ComboBox& box)
{
    const auto id = box.getSelectedIdAsValue().getValue();
    const auto text = box.getText();

    if (! valid || id != storedId || text != shownText)
    {
        storedId = id;
        shownText = text;
        selected = box.getSelectedId();
        valid = true;
    }

    return selected;
}

} // namespace ondrel
