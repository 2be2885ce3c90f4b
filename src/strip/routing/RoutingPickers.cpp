/*
 * Fills the pop-up pickers for a strip's input, output and send boxes and applies what is picked
 * in them. Rows are taken from each box's own menu, so a picker offers what the last list rebuild
 * put there; makePicker joins them with the ticked ids, a pick function and the hooks for sections
 * and renaming. A pick changes the strip, and a refresh function then reads rows and ticks again.
 * The callbacks share one PickerContext, whose links to strip and window can both go empty, so
 * they are tested before use.
 */
#include "strip/routing/RoutingPickers.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/ChannelStrip.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripSelection.h"

#include <algorithm>

namespace ondrel
{

namespace
{
using Type = ChannelStrip::ChannelType;

/** The top level of a box's list as picker rows: separators, and the items with a
    positive id that are not section headers. */
std::vector<PickerItem> rowsOfBox (juce::ComboBox& box)
{
    std::vector<PickerItem> rows;

    if (auto* menu = box.getRootMenu())
    {
        for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                rows.push_back ({ {}, 0, true, true });
            else if (item.itemID > 0 && ! item.isSectionHeader)
                rows.push_back ({ item.text, item.itemID, item.isEnabled, false });
        }
    }

    return rows;
}

// The rank of a row in the sorted list, lowest first. It is separate from the section numbers in
// installInputPickerHooks, where applications come before the sample pads and the player.
int inputSortClass (int id) noexcept
{
    int n = 0;

    switch (decodeSourceId (id, n))
    {
        case SourceKind::inputChannel: return 1;
        case SourceKind::inputPair:    return 2;
        case SourceKind::bus:
        case SourceKind::auxStrip:     return 3;
        case SourceKind::samplePads:
        case SourceKind::player:       return 4;
        case SourceKind::application:  return 5;
        case SourceKind::none:
        default:                       return 0;
    }
}

// Master, Groups and buses share a rank and so keep the box's order among themselves; hardware
// pairs are placed ahead of single channels.
int outputSortClass (int id) noexcept
{
    int n = 0;

    switch (decodeDestinationId (id, n))
    {
        case DestinationKind::master:
        case DestinationKind::group:
        case DestinationKind::bus:           return 1;
        case DestinationKind::outputPair:    return 2;
        case DestinationKind::outputChannel: return 3;
        case DestinationKind::none:
        default:                             return 0;
    }
}

template <typename ClassOf>
std::vector<PickerItem> sortedByClass (std::vector<PickerItem> rows, ClassOf classOf)
{
    // Stable, so rows of equal rank stay in box order: bus A, channel 1, bus B, pair 1 becomes
    // channel 1, pair 1, bus A, bus B.
    std::stable_sort (rows.begin(), rows.end(), [&classOf] (const PickerItem& a, const PickerItem& b)
                      { return classOf (a.id) < classOf (b.id); });
    return rows;
}

SourceKind sourceKindOf (int id) noexcept
{
    int n = 0;
    return decodeSourceId (id, n);
}

DestinationKind destinationKindOf (int id) noexcept
{
    int n = 0;
    return decodeDestinationId (id, n);
}

// Widens the picker for narrow boxes: with a minimum of 190, a box 60 wide gives 190 and one 240
// wide gives 240.
int boxWidthAtLeast (const juce::Component& box, int minimum)
{
    return std::max (minimum, box.getWidth());
}

std::shared_ptr<OutputPickerHolder> makePicker (ChannelStrip& strip, const juce::Component& box,
                                                std::vector<PickerItem> rows, std::vector<int> ticked, int slot,
                                                void (*pick) (const PickerContextPtr&, int),
                                                void (*install) (OutputPickerHolder&, const PickerContextPtr&))
{
    auto context = std::make_shared<PickerContext>();
    // Set before install runs, because installOutputPickerHooks looks up the strip's type through
    // the context.
    context->strip = &strip;
    context->slot = slot;

    // The window owns the context through this callback. The context therefore refers back to the
    // window only weakly; a strong pointer would form a cycle and neither would be freed.
    auto window = std::make_shared<OutputPickerHolder> (std::move (rows), std::move (ticked), boxWidthAtLeast (box, 190),
                                                        [context, pick] (int id) { pick (context, id); });
    context->window = window;
    install (*window, context);
    return window;
}

/** Runs `refresh` now and once more after the message loop has run (box change handlers
    that a pick started finish in between). */
void refreshNowAndLater (const PickerContextPtr& context, void (*refresh) (const PickerContextPtr&))
{
    refresh (context);
    // The queued call holds its own share of the context, so it may run after the window or the
    // strip is gone; the refresh functions test for both and then do nothing.
    juce::MessageManager::callAsync ([context, refresh] { refresh (context); });
}
} // namespace

//==============================================================================
std::vector<PickerItem> inputPickerItems (ChannelStrip& strip)
{
    return sortedByClass (rowsOfBox (strip.inputBox), inputSortClass);
}

std::vector<PickerItem> outputPickerItems (ChannelStrip& strip)
{
    return sortedByClass (rowsOfBox (strip.outputBox), outputSortClass);
}

std::vector<PickerItem> sendPickerItems (int slot, ChannelStrip& strip)
{
    if (! juce::isPositiveAndBelow (slot, ChannelStrip::numSendSlots))
        return {};

    // Send rows keep the order of the box; they are not sorted by class as inputs and outputs are.
    return rowsOfBox (strip.sendBoxes[(size_t) slot]);
}

int sourceIdOfAppSlot (int slotValue) noexcept
{
    // The two markers are tested first, because the mask below would turn them into application
    // ids.
    if (slotValue == samplePadsMarker)
        return RoutingId::samplePadsSource;

    if (slotValue == playerMarker)
        return RoutingId::playerSource;

    // Only the low 28 bits of the value are kept and combined with the base, so 0x1234 gives
    // applicationBase | 0x1234.
    return RoutingId::applicationBase | (slotValue & 0x0FFFFFFF);
}

std::vector<int> selectedInputIds (ChannelStrip& strip)
{
    std::vector<int> ids;

    if (const int main = strip.inputBox.getSelectedId(); main > 0)
        ids.push_back (main);

    // The empty values differ: here a slot below 0 is skipped and 0 counts, while in extraInputIds
    // 0 is the empty one.
    for (auto hash : strip.extraAppHashes)
        if (hash >= 0)
            ids.push_back (sourceIdOfAppSlot (hash));

    for (auto id : strip.extraInputIds)
        if (id != 0)
            ids.push_back (id);

    return ids;
}

std::vector<int> selectedOutputIds (const ChannelStrip& strip)
{
    std::vector<int> ids;

    // The explicit choice of no output is not reported, so without extra outputs the result is
    // empty and no row is ticked.
    if (const int main = strip.outputBox.getSelectedId(); main > 0 && main != RoutingId::noOutputDestination)
        ids.push_back (main);

    for (auto id : strip.outputExtra)
        if (id > 0)
            ids.push_back (id);

    return ids;
}

std::vector<int> selectedSendIds (int slot, ChannelStrip& strip)
{
    if (! juce::isPositiveAndBelow (slot, ChannelStrip::numSendSlots))
        return {};

    // A send has one destination, so the result holds one id at most.
    if (const int id = strip.sendBoxes[(size_t) slot].getSelectedId(); id > 0)
        return { id };

    return {};
}

//==============================================================================
void installInputPickerHooks (OutputPickerHolder& window, const PickerContextPtr& context)
{
    // The numbers from sectionOf follow the order of these captions, 0 for Hardware up to 3 for
    // Internal, so moving or adding a caption means renumbering there.
    window.sectionCaptions = { translate ("Hardware"), translate ("Bus"), translate ("Application"), translate ("Internal") };

    window.sectionOf = [] (int id)
    {
        switch (sourceKindOf (id))
        {
            case SourceKind::inputChannel:
            case SourceKind::inputPair:   return 0;
            case SourceKind::bus:
            case SourceKind::auxStrip:    return 1;
            case SourceKind::application: return 2;
            case SourceKind::samplePads:
            case SourceKind::player:      return 3;
            case SourceKind::none:
            default:                      return -1;
        }
    };

    // Channels and pairs share the Hardware section; the different numbers here keep them apart
    // within it.
    window.separatorGroupOf = [] (int id)
    {
        const auto kind = sourceKindOf (id);
        return kind == SourceKind::inputChannel ? 1 : kind == SourceKind::inputPair ? 2 : 0;
    };

    // Aux strips appear in the Bus section but, unlike buses, cannot be renamed from this picker.
    window.canRename = [] (int id)
    {
        const auto kind = sourceKindOf (id);
        return kind == SourceKind::inputChannel || kind == SourceKind::inputPair || kind == SourceKind::bus;
    };

    window.displayName = [] (int id) { return inputSourceName (id); };

    window.onRename = [context] (int id, std::function<void()> done)
    {
        // The flag is false for an input id and true for an output id. When the strip is gone,
        // done is not run.
        if (auto* strip = context->strip.getComponent())
            strip->showRenameForPickerId (false, id, std::move (done));
    };

    window.onRefresh = [context] { refreshInputPicker (context); };
}

void installOutputPickerHooks (OutputPickerHolder& window, const PickerContextPtr& context)
{
    auto* strip = context->strip.getComponent();

    // A Master strip's picker is one flat list.
    if (strip != nullptr && strip->getType() != Type::master)
    {
        // sectionOf below must keep to this order; Master and "no output" rows return -1 because
        // no caption covers them.
        window.sectionCaptions = { translate ("Group"), translate ("Hardware"), translate ("Bus") };

        window.sectionOf = [] (int id)
        {
            switch (destinationKindOf (id))
            {
                case DestinationKind::group:         return 0;
                case DestinationKind::outputChannel:
                case DestinationKind::outputPair:    return 1;
                case DestinationKind::bus:           return 2;
                case DestinationKind::master:
                case DestinationKind::none:
                default:                             return -1;
            }
        };
    }

    // Pairs get the lower number here, in line with outputSortClass, whereas the input picker puts
    // channels first.
    window.separatorGroupOf = [] (int id)
    {
        const auto kind = destinationKindOf (id);
        return kind == DestinationKind::outputPair ? 1 : kind == DestinationKind::outputChannel ? 2 : 0;
    };

    window.canRename = [] (int id)
    {
        const auto kind = destinationKindOf (id);
        return kind == DestinationKind::group || kind == DestinationKind::outputChannel
               || kind == DestinationKind::outputPair || kind == DestinationKind::bus;
    };

    window.displayName = [] (int id) { return destinationDisplayName (id); };

    window.onRename = [context] (int id, std::function<void()> done)
    {
        if (auto* s = context->strip.getComponent())
            s->showRenameForPickerId (true, id, std::move (done));
    };

    window.onRefresh = [context] { refreshOutputPicker (context); };
}

void installSendPickerHooks (OutputPickerHolder& window, const PickerContextPtr& context)
{
    window.sectionCaptions = { translate ("Bus"), translate ("Hardware") };

    // Bus is tested before hardware pair, and an id that is neither gets -1.
    window.sectionOf = [] (int id)
    {
        if (decodeSendId (id) > 0)
            return 0;

        return sendOutputPairIndex (id) > 0 ? 1 : -1;
    };

    // Hardware send targets come in pairs only, so there are no single channels to set apart.
    window.separatorGroupOf = [] (int) { return 0; };
    window.canRename = [] (int id) { return decodeSendId (id) > 0 || sendOutputPairIndex (id) > 0; };

    window.displayName = [] (int id)
    {
        if (const int bus = decodeSendId (id); bus > 0)
            return busDisplayName (bus);

        if (const int pair = sendOutputPairIndex (id); pair > 0)
            return hardwareOutputName (pair);

        return juce::String();
    };

    // Sends have their own rename function, which works out the kind and number from the send id.
    window.onRename = [context] (int id, std::function<void()> done) { renameSendTarget (context, id, std::move (done)); };
    window.onRefresh = [context] { refreshSendPicker (context); };
}

std::shared_ptr<OutputPickerHolder> makeInputPicker (ChannelStrip& strip)
{
    // The slot of -1 means that no send row is involved; only the send functions read it.
    return makePicker (strip, strip.inputBox, inputPickerItems (strip), selectedInputIds (strip), -1, onInputPicked,
                       installInputPickerHooks);
}

std::shared_ptr<OutputPickerHolder> makeOutputPicker (ChannelStrip& strip)
{
    return makePicker (strip, strip.outputBox, outputPickerItems (strip), selectedOutputIds (strip), -1, onOutputPicked,
                       installOutputPickerHooks);
}

std::shared_ptr<OutputPickerHolder> makeSendPicker (ChannelStrip& strip, int slot)
{
    // Null for a slot out of range, which showSendMenu tests before it launches the picker.
    if (! juce::isPositiveAndBelow (slot, ChannelStrip::numSendSlots))
        return nullptr;

    return makePicker (strip, strip.sendBoxes[(size_t) slot], sendPickerItems (slot, strip), selectedSendIds (slot, strip),
                       slot, onSendPicked, installSendPickerHooks);
}

void ChannelStrip::showInputMenu()
{
    makeInputPicker (*this)->launch (inputBox.getScreenBounds());
}

void ChannelStrip::showOutputMenu()
{
    makeOutputPicker (*this)->launch (outputBox.getScreenBounds());
}

void ChannelStrip::showSendMenu (int slot)
{
    if (auto picker = makeSendPicker (*this, slot))
        picker->launch (sendBoxes[(size_t) slot].getScreenBounds());
}

//==============================================================================
void refreshInputPicker (const PickerContextPtr& context)
{
    auto* strip = context->strip.getComponent();

    // The locked pointer keeps the window alive until setItems returns. Rows and ticks are
    // replaced in one call, so they match each other.
    if (auto window = context->window.lock(); window != nullptr && strip != nullptr)
        window->setItems (inputPickerItems (*strip), selectedInputIds (*strip));
}

void refreshOutputPicker (const PickerContextPtr& context)
{
    auto* strip = context->strip.getComponent();

    if (auto window = context->window.lock(); window != nullptr && strip != nullptr)
        window->setItems (outputPickerItems (*strip), selectedOutputIds (*strip));
}

void refreshSendPicker (const PickerContextPtr& context)
{
    auto* strip = context->strip.getComponent();

    // The slot kept in the context tells which of the strip's send boxes to read; it was fixed
    // when the picker was made.
    if (auto window = context->window.lock(); window != nullptr && strip != nullptr)
        window->setItems (sendPickerItems (context->slot, *strip), selectedSendIds (context->slot, *strip));
}

//==============================================================================
void onInputPicked (const PickerContextPtr& context, int id)
{
    auto* strip = context->strip.getComponent();

    if (strip == nullptr)
        return;

    // The strip takes these two sources as markers rather than ids; sourceIdOfAppSlot makes the
    // reverse step when the ticks are read.
    if (id == RoutingId::samplePadsSource || id == RoutingId::playerSource)
    {
        strip->toggleInputSource (id == RoutingId::samplePadsSource ? samplePadsMarker : playerMarker);
        refreshInputPicker (context);
        return;
    }

    int hash = 0;

    // For an application the decoded number is its hash, which toggleInputApplication takes in
    // place of the id.
    if (decodeSourceId (id, hash) == SourceKind::application)
    {
        toggleInputApplication (*strip, hash);
        refreshInputPicker (context);
        return;
    }

    strip->pickInputSource (id);
    refreshNowAndLater (context, refreshInputPicker);
}

void onOutputPicked (const PickerContextPtr& context, int id)
{
    auto* strip = context->strip.getComponent();

    if (strip == nullptr)
        return;

    // Notices when the strip is deleted while outputs are toggled on it and its targets; after
    // that the raw pointer must not be used.
    juce::Component::SafePointer<ChannelStrip> safe (strip);
    strip->toggleOutput (id);

    const auto kind = destinationKindOf (id);
    const bool hardware = kind == DestinationKind::outputChannel || kind == DestinationKind::outputPair;

    for (auto* target : editTargetStrips (*strip))
    {
        const auto type = target->getType();
        // A target is toggled only when its type can hold the destination: a Group takes hardware
        // and Master, a Master takes hardware, and "no output" suits every type. Picking Group 2
        // with an Audio and a Group strip as targets therefore changes the Audio strip alone.
        const bool takes = type == Type::audio || type == Type::instrument || type == Type::aux
                           || id == RoutingId::noOutputDestination
                           || (type == Type::group && (hardware || kind == DestinationKind::master))
                           || (type == Type::master && hardware);

        if (takes)
            target->toggleOutput (id);
    }

    if (safe == nullptr)
        return;

    // Called once after the toggles, so a pick over several strips is compared with the stored
    // signature in a single step.
    routingSignature (*strip);

    int group = 0;
    // Tested again because routingSignature can rebuild the lists of every strip before this
    // point.
    if (safe != nullptr && decodeDestinationId (id, group) == DestinationKind::group && strip->onGroupNeeded)
    {
        const auto list = selectedOutputIds (*strip);

        // A pick can also take the Group away, so it is asked for only when it is among the
        // strip's outputs after the toggle.
        if (std::find (list.begin(), list.end(), id) != list.end())
            strip->onGroupNeeded (group);
    }

    refreshOutputPicker (context);
}

void onSendPicked (const PickerContextPtr& context, int id)
{
    auto* strip = context->strip.getComponent();

    if (strip == nullptr || ! juce::isPositiveAndBelow (context->slot, ChannelStrip::numSendSlots))
        return;

    auto& box = strip->sendBoxes[(size_t) context->slot];

    // Picking the current destination again clears the send.
    if (id > RoutingId::noSend && id == box.getSelectedId())
        id = RoutingId::noSend;

    // With a synchronous notification the box's change handler runs before this call returns, so
    // the first refresh already sees its direct effects.
    box.setSelectedId (id, juce::sendNotificationSync);
    refreshNowAndLater (context, refreshSendPicker);
}

void renameSendTarget (const PickerContextPtr& context, int id, std::function<void()> done)
{
    auto* strip = context->strip.getComponent();

    if (strip == nullptr)
        return;

    // Stays -1 for an id that is neither a bus nor a hardware pair; the function then returns
    // without running done.
    int kind = -1;
    int number = 0;

    if (const int bus = decodeSendId (id); bus > 0)
    {
        kind = IoNames::bus;
        number = bus;
    }
    else if (const int pair = sendOutputPairIndex (id); pair > 0)
    {
        kind = IoNames::outputPair;
        number = pair;
    }

    if (kind < 0)
        return;

    // The callback may run after this function has returned, so it owns done and watches the strip
    // through a SafePointer instead of keeping the raw pointer.
    strip->showIoRenameMenu (kind, number, [safe = juce::Component::SafePointer<ChannelStrip> (strip), done = std::move (done)]
    {
        // Comes before done, so that a picker refresh started by done reads the rebuilt lists.
        if (auto* s = safe.getComponent())
            s->rebuildListsIfDirty();

        // Runs even when the strip was deleted in the meantime, provided a function was given.
        if (done)
            done();
    });
}

} // namespace ondrel
