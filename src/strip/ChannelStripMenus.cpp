/*
 * Opens the popup menus of a channel strip and carries out the choice made in them. A show method
 * builds its menu, passes it on with a small callback and returns at once; the callback later
 * hands the item number to the matching result method, along with the slot or modifier state
 * captured at the opening. Low item numbers are the strip's own commands. In the fader, insert and
 * send menus other numbers go to the learn hooks, which must get the same target id and base
 * number that built the items. The fader clipboard and the hooks live outside the strip and are
 * shared.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/StripMenus.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/PopupAnchor.h"

namespace ondrel
{

// The strip's own menus: the fader menu, the learn menu of a control, the insert and
// send slot menus, the meter source menu, and the peak readout's reset. Each menu is
// made by a build function and answered by a result function; the show functions open
// it asynchronously at the pointer in the large-menu style.

namespace
{
/** Opens `menu` at the pointer; `onResult` runs with a non-zero result while the strip lives. */
void showStripMenu (ChannelStrip& strip, juce::PopupMenu menu, std::function<void (ChannelStrip&, int)> onResult)
{
    const auto anchor = popupAnchor().toInt();
    const int itemHeight = beginBigMenu();

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ anchor.x, anchor.y, 1, 1 })
                            .withStandardItemHeight (itemHeight),
                        [safe = juce::Component::SafePointer<ChannelStrip> (&strip), onResult = std::move (onResult)] (int result)
                        {
                            // A menu dismissed without a choice reports 0, so result methods see
                            // only real items. The SafePointer reads null if the strip was deleted
                            // while the menu was open, and the choice is then dropped.
                            if (auto* s = safe.getComponent(); s != nullptr && result != 0)
                                onResult (*s, result);
                        });
}

void addLearnItems (juce::PopupMenu& menu, const juce::String& targetId, int baseId)
{
    // With no hook installed nothing is added, and the menu keeps just its section header and the
    // strip's own items.
    if (auto& build = stripLearnHooks().buildLearnMenu)
        build (menu, targetId, baseId);
}

// Returns the hook's answer, or false when no hook is installed. The target id and base must equal
// those given to addLearnItems for the same menu, or the result would be matched against another
// control. Callers that show no learning state leave onState empty.
bool handleLearnResult (const juce::String& targetId, int result, int baseId, std::function<void (bool)> onState = {})
{
    if (auto& handle = stripLearnHooks().handleMenuResult)
        return handle (targetId, result, baseId, std::move (onState));

    return false;
}

/** Whether a send target id has a port name of its own: a bus or a hardware output pair. */
bool sendHasPortName (int id, int& portType, int& number) noexcept
{
    // The out parameters are written only when the function returns true. An id that decodes to 0
    // or less is not of that kind, so a bus is tried first and an output pair next.
    if (const int bus = decodeSendId (id); bus > 0)
    {
        portType = IoNames::bus;
        number = bus;
        return true;
    }

    if (const int pair = sendOutputPairIndex (id); pair > 0)
    {
        portType = IoNames::outputPair;
        number = pair;
        return true;
    }

    return false;
}

} // namespace

//==============================================================================
void ChannelStrip::setFaderAlone (double db)
{
    // The guard is up only while setValue runs, so the notification has to be synchronous: an
    // asynchronous one would reach its listeners after the guard had dropped again.
    faderFanOutGuard = true;
    fader.setValue (db, juce::sendNotificationSync);
    faderFanOutGuard = false;
}

juce::PopupMenu ChannelStrip::buildFaderMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("Fader"));
    menu.addItem (1, translate ("Reset to 0 dB"));
    menu.addSeparator();
    menu.addItem (2, translate ("Copy Value"));
    // Greyed out until a value has been copied. The clipboard is not tied to a strip, so a value
    // copied on one fader can be pasted on another.
    menu.addItem (3, translate ("Paste Value"), faderValueClipboard().hasValue);
    menu.addSeparator();
    addLearnItems (menu, learnTargetId (*this, "fader"), faderMenuLearnBase);
    return menu;
}

void ChannelStrip::onFaderMenuResult (int result)
{
    auto& clipboard = faderValueClipboard();

    switch (result)
    {
        case 1: setFaderAlone (0.0); return;
        // Value and flag are stored together, so the first copy is also what enables Paste Value.
        case 2: clipboard = { fader.getValue(), true }; return;
        case 3:
            // Checked here again, so the method does not depend on the menu item having been
            // greyed out.
            if (clipboard.hasValue)
                setFaderAlone (clipboard.value);
            return;
        default: break;
    }

    // Anything but 1 to 3 belongs to the learn items. The state callback holds a SafePointer
    // because the hook receives it as an object that can outlive this call and the strip.
    handleLearnResult (learnTargetId (*this, "fader"), result, faderMenuLearnBase,
                       [safe = juce::Component::SafePointer<ChannelStrip> (this)] (bool armed)
                       {
                           if (auto* s = safe.getComponent())
                           {
                               s->faderValueBox.setLearning (armed);
                               s->faderValueBox.repaint();
                           }
                       });
}

void ChannelStrip::showFaderMenu()
{
    // The namespace must be spelled out: ChannelStrip has a showStripMenu of its own, which would
    // otherwise hide the helper above.
    ondrel::showStripMenu (*this, buildFaderMenu(), [] (ChannelStrip& s, int result) { s.onFaderMenuResult (result); });
}

//==============================================================================
juce::PopupMenu ChannelStrip::buildLearnItemsMenu (const juce::String& learnName)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("MIDI"));
    // This menu has no commands of its own, so the learn base is 1, the lowest number that cannot
    // be mistaken for a dismissed menu.
    addLearnItems (menu, learnTargetId (*this, learnName), 1);
    return menu;
}

void ChannelStrip::showLearnMenu (const juce::String& learnName)
{
    // The two filters get a fuller menu of their own, opened by index: 0 for "hpf" and 1 for
    // "lpf".
    if (learnName == "hpf" || learnName == "lpf")
    {
        showFilterScMenu (learnName == "hpf" ? 0 : 1);
        return;
    }

    ondrel::showStripMenu (*this, buildLearnItemsMenu (learnName), [learnName] (ChannelStrip& s, int result)
    {
        handleLearnResult (learnTargetId (s, learnName), result, 1);
    });
}

//==============================================================================
juce::PopupMenu ChannelStrip::buildInsertSlotMenu (int slot)
{
    juce::PopupMenu menu;

    // An invalid or empty slot yields a menu without items, which showInsertSlotMenu takes as the
    // sign to open nothing. Slots count from 0 and titles from 1, so slot 0 reads "Insert 1".
    if (! ChannelStrip::isInsertSlot (slot) || insertBoxes[(size_t) slot].getSelectedId() <= emptySlotId)
        return menu;

    menu.addSectionHeader (translate ("Insert {1}", juce::String (slot + 1)));
    menu.addItem (1, translate ("Bypass (mute this effect)"), true, bypassButtons[(size_t) slot].getToggleState());
    menu.addSectionHeader (translate ("MIDI / Key Learn of the bypass"));
    addLearnItems (menu, learnTargetId (*this, "bypass" + juce::String (slot)), slotMenuLearnBase);
    return menu;
}

void ChannelStrip::onInsertSlotMenuResult (int slot, int result)
{
    if (! ChannelStrip::isInsertSlot (slot) || result <= 0)
        return;

    if (result != 1)
    {
        handleLearnResult (learnTargetId (*this, "bypass" + juce::String (slot)), result, slotMenuLearnBase);
        return;
    }

    auto& button = bypassButtons[(size_t) slot];
    // The state is changed silently and the click handler then called by hand, so it runs once and
    // already finds the new state.
    button.setToggleState (! button.getToggleState(), juce::dontSendNotification);

    if (button.onClick)
        button.onClick();

    // Reads the button again after the handler, so the announcement names the state the handler
    // left behind.
    announce (translate (button.getToggleState() ? "Insert {1} bypassed" : "Insert {1} active",
                         juce::String (slot + 1)));
}

void ChannelStrip::showInsertSlotMenu (int slot)
{
    auto menu = buildInsertSlotMenu (slot);

    if (menu.getNumItems() > 0)
        ondrel::showStripMenu (*this, menu, [slot] (ChannelStrip& s, int result) { s.onInsertSlotMenuResult (slot, result); });
}

//==============================================================================
juce::PopupMenu ChannelStrip::buildSendSlotMenu (int send)
{
    juce::PopupMenu menu;

    if (! ChannelStrip::isInsertSlot (send))
        return menu;

    const int id = sendBoxes[(size_t) send].getSelectedId();

    if (id <= emptySlotId)
        return menu;

    menu.addSectionHeader (translate ("Send {1}", juce::String (send + 1)));
    menu.addItem (1, translate ("Mute this send"), true, sendKnobs[(size_t) send].isMuted());
    menu.addSectionHeader (translate ("MIDI / Key Learn of the mute"));
    addLearnItems (menu, learnTargetId (*this, "sendmute" + juce::String (send)), slotMenuLearnBase);

    int portType = 0, number = 0;

    // The item appears only for a destination with a port name. The two numbers are not kept for
    // the answer; onSendSlotMenuResult decodes the destination afresh.
    if (sendHasPortName (id, portType, number))
    {
        menu.addSeparator();
        menu.addItem (2, translate ("Port name..."));
    }

    return menu;
}

void ChannelStrip::onSendSlotMenuResult (int send, int result)
{
    if (! ChannelStrip::isInsertSlot (send) || result <= 0)
        return;

    const auto k = (size_t) send;

    if (result == 1)
    {
        // The mute goes through the send's own button handler, and the announcement is then chosen
        // from the knob's mute state as that handler left it.
        if (auto& click = sendMuteButtons[k].onClick)
            click();

        announce (translate (sendKnobs[k].isMuted() ? "Send {1} muted" : "Send {1} on", juce::String (send + 1)));
        return;
    }

    if (result == 2)
    {
        // The destination may have changed while the menu was open.
        int portType = 0, number = 0;

        if (sendHasPortName (sendBoxes[k].getSelectedId(), portType, number))
            showIoRenameMenu (portType, number, {});

        return;
    }

    handleLearnResult (learnTargetId (*this, "sendmute" + juce::String (send)), result, slotMenuLearnBase);
}

void ChannelStrip::showSendSlotMenu (int send)
{
    auto menu = buildSendSlotMenu (send);

    if (menu.getNumItems() > 0)
        ondrel::showStripMenu (*this, menu, [send] (ChannelStrip& s, int result) { s.onSendSlotMenuResult (send, result); });
}

//==============================================================================
juce::PopupMenu ChannelStrip::buildMeterMenu (bool all, bool selectedToo)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate (all ? "Meter Source (all channels)"
                                          : selectedToo ? "Meter Source (selected channels)" : "Meter Source"));
    // Item numbers are the source plus one, because 0 means a dismissed menu; onMeterMenuResult
    // subtracts it again, so item 3 sets source 2, Post Fader.
    menu.addItem (1, translate ("Input"), true, meterSource == 0);
    menu.addItem (2, translate ("Pre Fader"), true, meterSource == 1);
    menu.addItem (3, translate ("Post Fader"), true, meterSource == 2);
    return menu;
}

void ChannelStrip::onMeterMenuResult (bool all, bool selectedToo, int result)
{
    if (result >= 1 && result <= 3)
        applyMeterSource (*this, all, selectedToo, result - 1);
}

void ChannelStrip::showMeterMenu()
{
    // The modifiers at the opening decide, not those at the choice.
    const bool all = currentModifiers().isAltDown();
    // Alt wins over a selection, so the two flags are never both true, which applyMeterSource
    // relies on for its announcement to match the strips it changed.
    const bool selectedToo = ! all && ! editTargetStrips (*this).isEmpty();

    ondrel::showStripMenu (*this, buildMeterMenu (all, selectedToo), [all, selectedToo] (ChannelStrip& s, int result)
    {
        s.onMeterMenuResult (all, selectedToo, result);
    });
}

void ChannelStrip::setMeterSource (int source)
{
    // Values outside 0 to 2 are clamped, so 5 is stored as 2. This changes one strip only;
    // applyMeterSource is what spreads a choice to others.
    meterSource = juce::jlimit (0, 2, source);
    repaint();
    meterOverlay.repaint();
}

void applyMeterSource (ChannelStrip& strip, bool all, bool selected, int source)
{
    strip.setMeterSource (source);

    if (selected)
    {
        for (auto* target : editTargetStrips (strip))
            target->setMeterSource (source);
    }
    else if (all)
    {
        for (auto* other : siblingStrips (strip))
            other->setMeterSource (source);
    }

    // The entries stand in the order of the source numbers. The index is clamped like the stored
    // value, so the name spoken agrees with what setMeterSource kept.
    static const char* const names[] = { "input", "pre fader", "post fader" };
    const auto name = translate (names[juce::jlimit (0, 2, source)]);
    announce (all        ? translate ("Meter source {1}, all channels", name)
              : selected ? translate ("Meter source {1}, selected channels", name)
                         : translate ("Meter source {1}", name));
}

//==============================================================================
void ChannelStrip::resetPeakHold()
{
    // The held value drops to -100, shown as "-inf", and the hold count restarts, so the next
    // level above that can become the new peak.
    heldPeak = -100.0f;
    peakHoldTicks = 0;
    peakLabel.setText ("-inf", juce::dontSendNotification);
    meterOverlay.repaint();
}

} // namespace ondrel
