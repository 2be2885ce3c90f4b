/*
 * Lets the user rename a port or reset its name, through a two-item menu and a text dialog.
 * showIoRenameMenu opens the menu, handleIoRenameMenuResult resets the name at once or opens the
 * dialog through askPortName, and finishPortNameDialog stores the text. The pickers enter the same
 * path with a routing id, which portOfRoutingId turns into a port type and index. The done
 * callback is handed along and runs after a reset or when the dialog ends, but not when the menu
 * is dismissed.
 */
#include "strip/routing/PortRenaming.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/ChannelStrip.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/PopupAnchor.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
/** The name a port shows: its user name, else its default name. */
juce::String shownPortName (int portType, int index)
{
    const auto user = userPortName (portType, index);
    return user.isNotEmpty() ? user : portDisplayName (portType, index);
}
} // namespace

//==============================================================================
juce::PopupMenu ioRenameMenu (int portType, int index)
{
    juce::PopupMenu menu;
    // The ids 1 and 2 are the results handleIoRenameMenuResult tests for; 0 is the menu's own
    // result for a dismissal.
    menu.addItem (1, translate ("Rename \"{1}\"", shownPortName (portType, index)));
    // Enabled only while a user name is set, as there is nothing to reset otherwise.
    menu.addItem (2, translate ("Reset name"), userPortName (portType, index).isNotEmpty());
    return menu;
}

void handleIoRenameMenuResult (juce::Component* owner, int portType, int index, int result, std::function<void()> done)
{
    if (result == 2)
    {
        // An empty name removes the user name, so the port shows its default again. The cast
        // relies on portType being one of the IoNames kinds, as portOfRoutingId returns them.
        setIoUserName (static_cast<IoNames::Kind> (portType), index, {});

        if (done)
            done();
    }
    else if (result == 1)
    {
        askPortName (owner, portType, index, std::move (done));
    }
}

void askPortName (juce::Component* owner, int portType, int index, std::function<void()> done)
{
    const auto user = userPortName (portType, index);
    const auto shown = user.isNotEmpty() ? user : portDisplayName (portType, index);

    auto* window = new juce::AlertWindow (translate ("Rename Port"),
                                          translate ("Name for \"{1}\" (empty = default):", shown),
                                          juce::MessageBoxIconType::NoIcon, owner);
    // Filled with the user name only, not with the default name. Confirming an untouched field on
    // an unnamed port therefore leaves it on its default instead of storing that text as a user
    // name.
    window->addTextEditor ("name", user, "Name:");
    // The button values become the dialog's result: 1 stores the text, 0 leaves the name alone.
    window->addButton (translate ("Rename"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openAtPointer (*window, owner);

    juce::Component::SafePointer<juce::AlertWindow> safe (window);
    // The final true hands the window to the modal manager, which deletes it after the callback
    // has run, so the text can still be read there.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe, portType, index, done = std::move (done)] (int result)
                             {
                                 const auto text = safe != nullptr ? safe->getTextEditorContents ("name") : juce::String();
                                 finishPortNameDialog (portType, index, result, text, done);
                             }),
                             true);
}

void finishPortNameDialog (int portType, int index, int result, const juce::String& text, const std::function<void()>& done)
{
    // The name service trims the text and removes the user name when nothing is left; a
    // pair's name also names its two channels.
    if (result == 1)
        setIoUserName (static_cast<IoNames::Kind> (portType), index, text);

    // Runs after Cancel too, so a picker waiting for the rename to end can go on either way.
    if (done)
        done();
}

int portOfRoutingId (bool isOutput, int id, int& index) noexcept
{
    index = 0;

    if (isOutput)
    {
        // The decoder tells the kind and writes the index within that kind; only kinds with a port
        // name are mapped.
        switch (decodeDestinationId (id, index))
        {
            case DestinationKind::group:         return IoNames::group;
            case DestinationKind::outputChannel: return IoNames::outputChannel;
            case DestinationKind::outputPair:    return IoNames::outputPair;
            case DestinationKind::bus:           return IoNames::bus;
            case DestinationKind::master:
            case DestinationKind::none:
            default:                             break;
        }
    }
    else
    {
        switch (decodeSourceId (id, index))
        {
            case SourceKind::inputChannel: return IoNames::inputChannel;
            case SourceKind::inputPair:    return IoNames::inputPair;
            case SourceKind::bus:          return IoNames::bus;
            case SourceKind::none:
            case SourceKind::samplePads:
            case SourceKind::application:
            case SourceKind::player:
            case SourceKind::auxStrip:
            default:                       break;
        }
    }

    // The decoder may have set an index for a kind that has no port here, such as the master, so
    // -1 goes out with index 0.
    index = 0;
    return -1;
}

//==============================================================================
void ChannelStrip::showIoRenameMenu (int portType, int index, std::function<void()> done)
{
    const auto anchor = popupAnchor().toInt();
    const int itemHeight = beginBigMenu();

    // The strip may be deleted while the menu is open. The callback then passes a null owner,
    // while the port type and index are held by value and stay usable.
    ioRenameMenu (portType, index)
        .showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ anchor.x, anchor.y, 1, 1 })
                            .withStandardItemHeight (itemHeight),
                        [safe = juce::Component::SafePointer<ChannelStrip> (this), portType, index, done = std::move (done)] (int result)
                        {
                            handleIoRenameMenuResult (safe.getComponent(), portType, index, result, done);
                        });
}

void ChannelStrip::showRenameForPickerId (bool isOutput, int routingId, std::function<void()> done)
{
    int index = 0;
    const int portType = portOfRoutingId (isOutput, routingId, index);

    // An id without a port opens no menu, and done is not called.
    if (portType < 0)
        return;

    showIoRenameMenu (portType, index, [safe = juce::Component::SafePointer<ChannelStrip> (this), done = std::move (done)]
    {
        // The lists come first, so that done finds them up to date. If the strip is gone this step
        // is skipped and done still runs.
        if (auto* strip = safe.getComponent())
            strip->rebuildListsIfDirty();

        if (done)
            done();
    });
}

bool ChannelStrip::renamePortOf (bool output, const juce::MouseEvent&)
{
    const int id = output ? outputBox.getSelectedId() : inputBox.getSelectedId();
    int index = 0;
    const int portType = portOfRoutingId (output, id, index);

    // False tells the caller that the selected entry has no port to rename and no menu was opened.
    if (portType < 0)
        return false;

    showIoRenameMenu (portType, index, {});
    return true;
}

} // namespace ondrel
