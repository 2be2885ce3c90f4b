/*
 * Fills the key rows of the editor: the combo that picks the main key source and the "+" menu that
 * ticks extra ones. The main source lives in the row's parameter and the extras in the effect's
 * extraKeySources, where a negative id marks a free slot; the row itself keeps only remembered
 * labels and a content signature. Filling with full set asks the effect for its whole list,
 * otherwise only for the current source's name. A menu result goes from showExtraKeysMenu to
 * applyExtraKeyChoice, which changes the slots and may open the menu anew.
 */
#include "effectui/GenericEffectEditor.h"

#include "core/Translation.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 extraIdleColour = 0xff4a4a50;
constexpr juce::uint32 extraUsedColour = 0xff70a0e0;
constexpr int clearItemId = 1;
constexpr int sourceItemBase = 10;

// A non-finite value counts as 0, the internal source. The clamp comes before the rounding because
// a value beyond the int range could not be converted; 2.6 gives source 3.
int currentSource (const InsertEffect& effect, int paramIndex) noexcept
{
    const auto v = (double) effect.param (paramIndex);
    return std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0e9, 1.0e9, v)) : 0;
}

KeyOption internalSource()
{
    return { 0, translate ("Internal"), true };
}

std::vector<KeyOption> offeredSources (const InsertEffect& effect)
{
    std::vector<KeyOption> list;

    if (effect.keyOptions)
        list = effect.keyOptions();

    // Without a callback, or with an empty answer, the internal source is still offered.
    if (list.empty())
        list.push_back (internalSource());

    return list;
}

// How many of the extra slots the effect sums.
int extraCapacity (const InsertEffect& effect)
{
    return juce::jlimit (0, InsertEffect::numExtraKeySources, effect.extraKeySourceCount());
}

int extraSourcesInUse (const InsertEffect& effect)
{
    auto used = 0;

    for (int j = 0; j < extraCapacity (effect); ++j)
        if (effect.extraKeySources[j] >= 0)
            ++used;

    return used;
}

int extraSlotOf (const InsertEffect& effect, int sourceId)
{
    for (int j = 0; j < extraCapacity (effect); ++j)
        if (effect.extraKeySources[j] == sourceId)
            return j;

    return -1;
}
} // namespace

//==============================================================================
void GenericEffectEditor::fillKeyCombo (ParamKnob& row, int paramIndex, bool full)
{
    const auto c = currentSource (effect, paramIndex);
    std::vector<KeyOption> list;

    if (full)
    {
        list = offeredSources (effect);
        row.keyEntries = list;
    }
    else
    {
        list.push_back (internalSource());

        if (c != 0)
        {
            juce::String name;

            if (effect.keySourceName)
                name = effect.keySourceName (c);

            // The label remembered from the last full fill serves when the effect gives no name
            // for this id.
            if (name.isEmpty())
                for (const auto& entry : row.keyEntries)
                    if (entry.id == c)
                    {
                        name = entry.label;
                        break;
                    }

            if (name.isEmpty())
                name = translate ("(not available)");

            list.push_back ({ c, name, true });
        }
    }

    // The signature holds the current source besides each entry's id, label and enabled state, so
    // a parameter change alone forces a rebuild and an unchanged row leaves the combo untouched.
    // Source 3 named Kick gives "3|0:Internal:1|3:Kick:1|" with untranslated text.
    juce::String signature;
    signature << c << "|";

    for (const auto& entry : list)
        signature << entry.id << ":" << entry.label << ":" << (entry.enabled ? "1" : "0") << "|";

    if (signature == row.keySignature)
        return;

    row.keySignature = signature;

    auto& combo = row.combo;
    combo.clear (juce::dontSendNotification);
    auto currentShown = false;

    for (const auto& entry : list)
    {
        // Item ids are one higher than source ids because a combo box reserves 0 for "nothing
        // selected": source 0 becomes item 1, and source -1 would become 0.
        const auto itemId = entry.id + 1;

        // A label-less entry, the "none" id and a repeated id make no item.
        if (entry.label.isEmpty() || entry.id == -1 || combo.indexOfItemId (itemId) >= 0)
            continue;

        combo.addItem (entry.label, itemId);
        // The source in use stays enabled even when the effect marks it as disabled.
        combo.setItemEnabled (itemId, entry.enabled || entry.id == c);
        currentShown = currentShown || entry.id == c;
    }

    if (! currentShown)
    {
        combo.addSeparator();

        if (c != -1)
            combo.addItem (translate ("(not available)"), c + 1);
    }

    // When c is -1 this selects id 0, which leaves the combo without a selection.
    combo.setSelectedId (c + 1, juce::dontSendNotification);
}

void GenericEffectEditor::updateExtraButton (ParamKnob& row)
{
    const auto used = extraSourcesInUse (effect);
    row.extraButton.setButtonText (used == 0 ? juce::String ("+") : "+" + juce::String (used));
    row.extraButton.setColour (juce::TextButton::buttonColourId,
                               used == 0 ? juce::Colour (extraIdleColour) : juce::Colour (extraUsedColour).withAlpha (0.35f));
}

juce::PopupMenu GenericEffectEditor::buildExtraKeysMenu (int paramIndex)
{
    const auto main = currentSource (effect, paramIndex);
    const auto used = extraSourcesInUse (effect);
    const auto capacity = extraCapacity (effect);

    juce::PopupMenu menu;
    // The main source counts on both sides: two extras in use with a capacity of seven read "3 /
    // 8".
    menu.addSectionHeader (translate ("Extra key sources ({1} / {2})",
                                      juce::String (used + 1), juce::String (capacity + 1)));

    for (const auto& source : offeredSources (effect))
    {
        // Menu results below 10 mean other things; no source has a negative id.
        if (source.id < 0 || source.label.isEmpty())
            continue;

        juce::PopupMenu::Item item (source.label);
        item.itemID = source.id + sourceItemBase;
        item.isTicked = extraSlotOf (effect, source.id) >= 0;

        if (source.id == main)
        {
            item.text = translate ("{1}  (main)", source.label);
            item.isEnabled = false;
        }
        else
        {
            // A ticked source can be unticked even when all slots are taken; a new one needs a
            // free slot.
            item.isEnabled = item.isTicked || (source.enabled && used < capacity);
        }

        menu.addItem (item);
    }

    menu.addSeparator();
    menu.addItem (clearItemId, translate ("Clear extra sources"), used > 0);
    return menu;
}

void GenericEffectEditor::showExtraKeysMenu (ParamKnob& row, int paramIndex)
{
    // The menu answers later, when the editor may be gone, so the callback holds a safe pointer
    // and the parameter index, not the row reference.
    const juce::Component::SafePointer<GenericEffectEditor> safe (this);
    const auto itemHeight = beginBigMenu();

    buildExtraKeysMenu (paramIndex)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&row.extraButton).withStandardItemHeight (itemHeight),
                        [safe, paramIndex] (int result)
                        {
                            if (auto* editor = safe.getComponent())
                                editor->applyExtraKeyChoice (paramIndex, result);
                        });
}

void GenericEffectEditor::applyExtraKeyChoice (int paramIndex, int result)
{
    auto* row = knobs[paramIndex];

    if (row == nullptr || row->kind != keyRowKind)
        return;

    if (result == clearItemId)
    {
        // Clearing goes over the whole array, including slots past extraCapacity that the count
        // and the search leave out.
        for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
            effect.setExtraKeySource (j, -1);
    }
    else if (result >= sourceItemBase)
    {
        const auto source = result - sourceItemBase;

        if (const auto slot = extraSlotOf (effect, source); slot >= 0)
        {
            effect.setExtraKeySource (slot, -1);
        }
        else
        {
            for (int j = 0; j < extraCapacity (effect); ++j)
                if (effect.extraKeySources[j] < 0)
                {
                    effect.setExtraKeySource (j, juce::jlimit (-1, InsertEffect::maxKeySourceId, source));
                    break;
                }
        }
    }
    else
    {
        // A dismissed menu gives 0 and ends here, so it is not opened again.
        return;
    }

    updateExtraButton (*row);

    // Opened again, so that several sources can be ticked in a row.
    if (row->extraButton.isShowing())
    {
        const juce::Component::SafePointer<GenericEffectEditor> safe (this);

        // Posting lets the present menu callback finish first. The editor and the button may have
        // gone by the time the message runs, so both are checked again.
        juce::MessageManager::callAsync ([safe, paramIndex]
        {
            if (auto* editor = safe.getComponent())
                if (auto* again = editor->knobs[paramIndex]; again != nullptr && again->extraButton.isShowing())
                    editor->showExtraKeysMenu (*again, paramIndex);
        });
    }
}

} // namespace ondrel
