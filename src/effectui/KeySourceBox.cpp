/*
 * A self-contained key-source chooser for one parameter of an effect: a combo box for the main
 * source and a "+" button whose menu ticks extra sources. The box reads the effect afresh on each
 * refresh and writes back through setParamClamped and setExtraKeySource, so the effect holds the
 * real state. refresh(false) shows only the internal and the current source, while opening the
 * list runs refresh(true) to fetch all of them. The menu runs in a loop of showMenu,
 * applyExtraSourceChoice and a posted showMenu until it is dismissed.
 */
#include "effectui/KeySourceBox.h"

#include "core/Translation.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr int maxKeySources = InsertEffect::numExtraKeySources + 1;   // the main source and seven extras

KeyOption internalKeyOption()
{
    return { 0, translate ("Internal (input)"), true };
}

bool holdsExtraSource (const InsertEffect& effect, int sourceId) noexcept
{
    for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
        if (effect.extraKeySources[j] == sourceId)
            return true;

    return false;
}
} // namespace

//==============================================================================
KeySourceBox::KeySourceBox (InsertEffect& e, int index)
    : effect (e), paramIndex (index)
{
    addAndMakeVisible (box);
    addAndMakeVisible (addButton);

    addButton.onClick = [this] { showMenu(); };

    // The whole list is fetched just before the list opens; the list then opens as usual.
    box.onShowPopup = [this]
    {
        refresh (true);
        return false;
    };
    box.onChange = [this] { chooseMainSource(); };

    addButton.setTooltip (translate ("Add more chord sources (up to 8 in total). All selected sources are summed."));
    addButton.setTitle (translate ("Add more key sources"));
    addButton.setDescription (translate ("Opens a list where several channels can be ticked; all ticked sources are summed."));
    addButton.getProperties().set ("menuFont", true);
    box.setTitle (translate ("Key source"));

    // Gives the box its first content and selection, and the button its text and colour.
    refresh (false);
}

KeySourceBox::~KeySourceBox() = default;

void KeySourceBox::setSourceNoun (const juce::String& noun)
{
    box.setTitle (noun);
    // The noun is lower-cased and given an "s", so "Chord source" makes the English key "Add more
    // chord sources" once filled in.
    addButton.setTitle (translate ("Add more {1}s", noun.toLowerCase()));
}

int KeySourceBox::currentSource() const noexcept
{
    // An index outside the parameter table reads as the internal source instead of reaching into
    // the effect.
    if (! juce::isPositiveAndBelow (paramIndex, InsertEffect::maxParams))
        return 0;

    const auto v = (double) effect.param (paramIndex);
    // The clamp has to come first, since a value beyond the int range could not be converted after
    // rounding; NaN and infinity give 0.
    return std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0e9, 1.0e9, v)) : 0;
}

std::vector<KeyOption> KeySourceBox::fullSourceList() const
{
    std::vector<KeyOption> list;

    if (effect.keyOptions)
        list = effect.keyOptions();

    if (list.empty())
        list.push_back (internalKeyOption());

    return list;
}

int KeySourceBox::extraSourcesInUse() const noexcept
{
    int used = 0;

    for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
        if (effect.extraKeySources[j] >= 0)
            ++used;

    return used;
}

//==============================================================================
void KeySourceBox::refresh (bool full)
{
    // A short refresh must not replace the items while the list is open. The full one is let
    // through, because it runs just before the list appears.
    if (! full && box.isPopupActive())
        return;

    const auto current = currentSource();
    std::vector<KeyOption> list;

    if (full)
    {
        list = fullSourceList();
        // Kept so that a later short refresh can still label the current source when the effect
        // gives no name for it.
        options = list;
    }
    else
    {
        list.push_back (internalKeyOption());

        if (current != 0)
        {
            juce::String label;

            if (effect.keySourceName)
                label = effect.keySourceName (current);

            if (label.isEmpty())
                for (const auto& option : options)
                    if (option.id == current)
                    {
                        label = option.label;
                        break;
                    }

            if (label.isEmpty())
                label = translate ("(not available)");

            list.push_back ({ current, label, true });
        }
    }

    juce::String signature;
    signature << current << "|";

    for (const auto& entry : list)
        signature << entry.id << ":" << entry.label << ":" << (entry.enabled ? "1" : "0") << "|";

    // Rebuilding happens only when the content or the current source differs from last time. Going
    // from the full list to the short one also changes the signature, so the box then shrinks back
    // to at most two sources.
    if (signature != listSignature)
    {
        listSignature = signature;
        // Clearing and selecting are silent; otherwise onChange would run chooseMainSource and
        // write to the parameter from a mere refresh.
        box.clear (juce::dontSendNotification);
        bool currentListed = false;

        for (const auto& entry : list)
        {
            // Source 0 gets the box's own wording whatever label the effect's list gives it.
            const auto text = entry.id == 0 ? translate ("Internal (input)") : entry.label;
            // The shift by one keeps source 0 apart from the combo box's 0 for "nothing selected";
            // chooseMainSource takes it off again.
            const auto itemId = entry.id + 1;

            // The "none" id and a repeated id make no item (the framework refuses both).
            if (text.isEmpty() || entry.id == -1 || box.indexOfItemId (itemId) >= 0)
                continue;

            box.addItem (text, itemId);
            box.setItemEnabled (itemId, entry.enabled || entry.id == current);
            currentListed = currentListed || entry.id == current;
        }

        // Reached when the current source is absent from the list, has an empty label or is -1. In
        // the last case no item is added and the selection below ends up empty.
        if (! currentListed)
        {
            box.addSeparator();

            if (current != -1 && box.indexOfItemId (current + 1) < 0)
                box.addItem (translate ("(not available)"), current + 1);
        }

        box.setSelectedId (current + 1, juce::dontSendNotification);
    }

    // Stays outside the signature test, because the extra slots are not part of the signature and
    // can change while the list does not.
    const auto used = extraSourcesInUse();
    addButton.setButtonText (used == 0 ? juce::String ("+") : "+" + juce::String (used));
    addButton.setColour (juce::TextButton::buttonColourId, juce::Colour (used > 0 ? usedButtonColour : idleButtonColour));
}

void KeySourceBox::chooseMainSource()
{
    const auto chosen = box.getSelectedId();

    // An id of 0 means that nothing is selected, which must not be written as source -1.
    if (chosen == 0)
        return;

    effect.setParamClamped (paramIndex, (float) (chosen - 1));
}

//==============================================================================
juce::PopupMenu KeySourceBox::buildMenu() const
{
    const auto main = currentSource();
    const auto used = extraSourcesInUse();

    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("Extra chord sources ({1} / {2})",
                                      juce::String (used + 1), juce::String (maxKeySources)));

    for (const auto& source : fullSourceList())
    {
        // Results below 10 mean other things: no source has a negative id.
        if (source.id < 0 || source.label.isEmpty())
            continue;

        const auto ticked = holdsExtraSource (effect, source.id);
        // Room means a free slot or a tick that can be taken away: with all seven extras in use
        // only ticked sources stay enabled.
        const auto room = ticked || used <= InsertEffect::numExtraKeySources - 1;

        juce::PopupMenu::Item item (source.label);
        // The offset keeps sources clear of 0 for a dismissed menu and of the clear item;
        // applyExtraSourceChoice subtracts it again.
        item.itemID = source.id + menuItemBase;
        item.isTicked = ticked;

        if (source.id == main)
        {
            // The main source is shown but cannot be chosen, so it is not ticked as an extra from
            // this menu as well.
            item.text = translate ("{1}  (main)", source.label);
            item.isEnabled = false;
        }
        else
        {
            item.isEnabled = (source.enabled || ticked) && room;
        }

        menu.addItem (item);
    }

    menu.addSeparator();
    menu.addItem (clearItem, translate ("Clear extra sources"), used > 0);
    return menu;
}

void KeySourceBox::showMenu()
{
    // The menu returns at once and answers later, when this component may have been deleted; the
    // safe pointer is then null and the result is dropped.
    const juce::Component::SafePointer<KeySourceBox> safe (this);
    const auto itemHeight = beginBigMenu();

    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton).withStandardItemHeight (itemHeight),
                               [safe] (int result)
                               {
                                   if (auto* keyBox = safe.getComponent())
                                       keyBox->applyExtraSourceChoice (result);
                               });
}

void KeySourceBox::applyExtraSourceChoice (int result)
{
    if (result == 0)
        return;

    if (result == clearItem)
    {
        for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
            effect.setExtraKeySource (j, -1);
    }
    else if (result >= menuItemBase)
    {
        const auto source = result - menuItemBase;
        bool unticked = false;

        // Every slot holding the source is emptied, not just the first, so one click removes it
        // even if it was stored twice.
        for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
            if (effect.extraKeySources[j] == source)
            {
                effect.setExtraKeySource (j, -1);
                unticked = true;
            }

        // A source that was not ticked goes into the first free slot; when none is free the slots
        // stay as they are.
        if (! unticked)
            for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
                if (effect.extraKeySources[j] < 0)
                {
                    effect.setExtraKeySource (j, juce::jlimit (-1, InsertEffect::maxKeySourceId, source));
                    break;
                }
    }
    else
    {
        return;
    }

    // Runs after the slots have changed so that the button's count is right before the menu comes
    // back.
    refresh (false);

    // Opened again, so that several sources can be ticked in a row; dismissing closes it.
    if (addButton.isShowing())
    {
        const juce::Component::SafePointer<KeySourceBox> safe (this);

        // Opening is posted so that the current menu callback can finish, and the button is tested
        // again because it may be hidden by then.
        juce::MessageManager::callAsync ([safe]
        {
            if (auto* keyBox = safe.getComponent(); keyBox != nullptr && keyBox->addButton.isShowing())
                keyBox->showMenu();
        });
    }
}

//==============================================================================
void KeySourceBox::resized()
{
    auto area = getLocalBounds();

    if (addButton.isVisible())
    {
        // The button has first claim on the width: at 100 it takes 34, the gap 3 and the box 63,
        // while at 20 the button takes everything. A hidden button leaves the whole area to the
        // box.
        addButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 34)));
        area.removeFromRight (juce::jmin (area.getWidth(), 3));
    }

    box.setBounds (area);
}

} // namespace ondrel
