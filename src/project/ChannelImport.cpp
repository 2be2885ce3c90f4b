// Copying channels of another scene into the live mixer: the channel list, the ticking
// panel with its summary, and the rewrite of the copied channels' routing.

#include "project/ChannelImport.h"

#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "strip/state/StripEntry.h"

#include <set>

namespace ondrel
{
namespace
{
constexpr int groupType = 3;
constexpr int auxType = 2;
constexpr int masterType = 4;
constexpr int rowHeight = 30;
constexpr int maxGroups = 16;

bool readsTrue (const juce::DynamicObject& object, const juce::Identifier& key)
{
    return object.hasProperty (key) && (bool) object.getProperty (key);
}

/** The group an output id sends to (1..16), else 0. */
int groupOfOutput (int outputId) noexcept
{
    int index = 0;
    return decodeDestinationId (outputId, index) == DestinationKind::group ? index : 0;
}

/** The output id of group m; none above the 16 groups the ids can name. */
int groupOutputId (int m) noexcept
{
    if (m >= 1 && m <= 4)
        return m + 1;
    if (m >= 5 && m <= maxGroups)
        return m + 9;
    return RoutingId::noOutputDestination;
}

bool isSumBus (int bus) noexcept
{
    return bus >= RoutingId::firstSumBus;
}

bool inputIsSumBus (int inputId) noexcept
{
    int index = 0;
    return decodeSourceId (inputId, index) == SourceKind::bus && isSumBus (index);
}

bool outputIsSumBus (int outputId) noexcept
{
    int index = 0;
    return decodeDestinationId (outputId, index) == DestinationKind::bus && isSumBus (index);
}

ImportRouting routingOfEntry (const juce::var& entry)
{
    ImportRouting routing;
    const auto settings = entry.getProperty ("settings", {});
    routing.inputId = storedInteger (settings.getProperty ("inputId", routing.inputId), routing.inputId);
    routing.outputId = storedInteger (settings.getProperty ("outputId", routing.outputId), routing.outputId);

    if (const auto* sends = settings.getProperty ("sendId", {}).getArray())
        for (int i = 0; i < juce::jmin (4, sends->size()); ++i)
            routing.sendIds[(size_t) i] = storedInteger (sends->getReference (i), routing.sendIds[(size_t) i]);

    return routing;
}
} // namespace

//==============================================================================
std::vector<ImportableChannel> listImportableChannels (const juce::var& sceneState)
{
    std::vector<ImportableChannel> items;
    const auto* list = sceneState.getProperty ("strips", {}).getArray();
    if (list == nullptr)
        return items;

    for (const auto& entry : *list)
    {
        int type = 0, index = 0;
        if (! readStripRef (entry, type, index) || type == masterType)
            continue;

        const auto& object = *entry.getDynamicObject();
        if (readsTrue (object, "stackHead") || readsTrue (object, "padsChannel"))
            continue;

        const auto name = storedText (object.getProperty ("name"), "Channel");
        items.push_back ({ type, index, entry, name });
    }

    return items;
}

juce::String channelTypeLabel (int type)
{
    switch (type)
    {
        case 0: return translate ("Audio");
        case 1: return translate ("Instrument");
        case 2: return translate ("Aux");
        default: return translate ("Group");
    }
}

ImportRouting rewriteImportedRouting (const ImportRouting& stored, const ImportedChannelMap& imported)
{
    ImportRouting result = stored;

    for (auto& send : result.sendIds)
        if (send <= RoutingId::noSend || isSumBus (decodeSendId (send)))
            send = RoutingId::noSend;

    int index = 0;
    if (decodeSourceId (stored.inputId, index) == SourceKind::auxStrip)
    {
        const auto found = imported.find ({ auxType, index });
        result.inputId = found != imported.end() ? RoutingId::auxStripBase + found->second : RoutingId::noInputSource;
    }
    else if (inputIsSumBus (stored.inputId))
    {
        result.inputId = RoutingId::noInputSource;
    }

    if (const int group = groupOfOutput (stored.outputId); group > 0)
    {
        const auto found = imported.find ({ groupType, group });
        result.outputId = found != imported.end() ? groupOutputId (found->second) : RoutingId::noOutputDestination;
    }
    else if (outputIsSumBus (stored.outputId))
    {
        result.outputId = RoutingId::noOutputDestination;
    }

    return result;
}

juce::var entryForImport (const juce::var& entry)
{
    auto copy = entry.clone();
    if (auto* object = copy.getDynamicObject())
        for (const char* key : { "stackOf", "stackHead", "stackCollapsed", "stackPrevOut", "group", "padsChannel" })
            object->removeProperty (key);

    return copy;
}

juce::String summariseTickedChannels (const std::vector<ImportableChannel>& items,
                                      const std::vector<int>& rowToItem,
                                      const juce::Array<int>& tickedRows,
                                      const std::function<int (int)>& nextIndex)
{
    std::vector<const ImportableChannel*> ticked;
    for (const int row : tickedRows)
        if (row >= 0 && row < (int) rowToItem.size() && rowToItem[(size_t) row] >= 0
            && rowToItem[(size_t) row] < (int) items.size())
            ticked.push_back (&items[(size_t) rowToItem[(size_t) row]]);

    // The groups that come along, with the index each will take in the live mixer.
    std::map<int, int> newGroupIndex;
    int nextGroup = nextIndex != nullptr ? nextIndex (groupType) : 1;
    for (const auto* item : ticked)
        if (item->type == groupType && newGroupIndex.count (item->sourceIndex) == 0)
            newGroupIndex[item->sourceIndex] = nextGroup++;

    juce::StringArray warnings;
    for (const auto* item : ticked)
    {
        const auto routing = routingOfEntry (item->entry);

        if (const int group = groupOfOutput (routing.outputId); group > 0)
        {
            const auto found = newGroupIndex.find (group);
            if (found == newGroupIndex.end() || found->second > maxGroups)
                warnings.add (item->name + translate (": OUTPUT to its Group will be None (the Group is not selected)"));
        }

        bool sumLink = inputIsSumBus (routing.inputId) || outputIsSumBus (routing.outputId);
        for (const int send : routing.sendIds)
            sumLink = sumLink || isSumBus (decodeSendId (send));

        if (sumLink)
            warnings.add (item->name + translate (": its Channel Sum link will be None"));
    }

    const int count = tickedRows.size();
    auto text = translate (count == 1 ? "{1} channel selected" : "{1} channels selected", juce::String (count));

    for (int i = 0; i < juce::jmin (3, warnings.size()); ++i)
        text << "\n" << warnings[i];

    if (warnings.size() > 3)
        text << "\n... and " << (warnings.size() - 3) << " more";

    return text;
}

//==============================================================================
ImportChannelsPanel::ImportChannelsPanel (std::vector<Row> rowsToShow, Summary summaryOfTicked)
    : rows (std::move (rowsToShow)), summary (std::move (summaryOfTicked))
{
    const int count = (int) rows.size();
    content.setSize (406, rowHeight * juce::jmax (1, count));

    for (int i = 0; i < count; ++i)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (rows[(size_t) i].text);
        const bool child = rows[(size_t) i].parent >= 0;
        toggle->setBounds (child ? 28 : 4, rowHeight * i, child ? 374 : 398, rowHeight);
        toggle->onClick = [this, i] { onRowClicked (i); };
        content.addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    all.setButtonText (translate ("All"));
    none.setButtonText (translate ("None"));
    all.onClick = [this] { setAll (true); };
    none.onClick = [this] { setAll (false); };
    addAndMakeVisible (all);
    addAndMakeVisible (none);

    summaryLabel.setFont (juce::Font (14.0f));
    summaryLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 204));
    summaryLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (summaryLabel);

    listAreaHeight = rowHeight * juce::jmin (juce::jmax (count, 1), 9) + 4;
    setSize (420, listAreaHeight - 4 + 134);
    updateSummary();
}

juce::Array<int> ImportChannelsPanel::tickedRows() const
{
    juce::Array<int> ticked;
    for (int i = 0; i < (int) toggles.size(); ++i)
        if (toggles[(size_t) i]->getToggleState())
            ticked.add (i);
    return ticked;
}

void ImportChannelsPanel::setAll (bool ticked)
{
    for (auto& toggle : toggles)
        toggle->setToggleState (ticked, juce::dontSendNotification);
    updateSummary();
}

void ImportChannelsPanel::updateSummary()
{
    summaryLabel.setText (summary != nullptr ? summary (tickedRows()) : juce::String(), juce::dontSendNotification);
}

void ImportChannelsPanel::onRowClicked (int row)
{
    if (row < 0 || row >= (int) toggles.size())
        return;

    const bool state = toggles[(size_t) row]->getToggleState();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].parent == row)
            toggles[i]->setToggleState (state, juce::dontSendNotification);

    updateSummary();
}

void ImportChannelsPanel::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (juce::jmin (area.getHeight(), 28));
    all.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), 64)));
    top.removeFromLeft (juce::jmin (top.getWidth(), 6));
    none.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), 64)));

    area.removeFromTop (juce::jmin (area.getHeight(), 2));
    viewport.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), listAreaHeight)));
    area.removeFromTop (juce::jmin (area.getHeight(), 4));
    summaryLabel.setBounds (area);
}

//==============================================================================
ChannelImport::ChannelImport (MixerDocument& doc, MixerHost& live, ChannelImportHost& importHost, DialogPresenter& presenter)
    : document (doc), mixer (live), host (importHost), dialogs (presenter)
{
}

ChannelImport::~ChannelImport()
{
    masterReference.clear();
}

void ChannelImport::tell (const juce::String& message)
{
    DialogPresenter::Alert alert;
    alert.icon = juce::MessageBoxIconType::InfoIcon;
    alert.title = translate ("Import from other scene");
    alert.message = message;
    dialogs.showAlert (alert, nullptr);
}

void ChannelImport::chooseSceneToImportFrom()
{
    if (document.scenes.size() < 2)
    {
        tell (translate ("There is no other scene in this project to import from."));
        return;
    }

    std::vector<std::pair<int, juce::String>> items;
    for (int i = 0; i < (int) document.scenes.size(); ++i)
        if (i != document.activeSceneIndex)
            items.emplace_back (100 + i, document.scenes[(size_t) i].name);

    juce::WeakReference<ChannelImport> safe (this);
    host.showSceneMenu (translate ("Import from scene:"), items, [safe] (int result)
    {
        if (safe != nullptr && result >= 100)
            safe->importChannelsFromScene (result - 100);
    });
}

void ChannelImport::importChannelsFromScene (int sceneIndex)
{
    if (sceneIndex < 0 || sceneIndex >= (int) document.scenes.size() || sceneIndex == document.activeSceneIndex)
        return;

    document.commitIfChanged();

    const auto& scene = document.scenes[(size_t) sceneIndex];
    auto items = std::make_shared<const std::vector<ImportableChannel>> (listImportableChannels (scene.state));

    if (items->empty())
    {
        tell (translate ("\"{1}\" has no channels to import.", scene.name));
        return;
    }

    std::vector<ImportChannelsPanel::Row> rows;
    auto rowToItem = std::make_shared<std::vector<int>>();
    for (int i = 0; i < (int) items->size(); ++i)
    {
        const auto& item = (*items)[(size_t) i];
        rows.push_back ({ item.name + "   (" + channelTypeLabel (item.type) + ")", -1 });
        rowToItem->push_back (i);
    }

    juce::WeakReference<ChannelImport> safe (this);
    auto panel = std::make_shared<ImportChannelsPanel> (std::move (rows), [safe, items, rowToItem] (const juce::Array<int>& ticked)
    {
        const auto nextIndex = [safe] (int type) { return safe != nullptr ? safe->host.nextChannelIndex (type) : 1; };
        return summariseTickedChannels (*items, *rowToItem, ticked, nextIndex);
    });

    const auto message = translate ("Tick the channels to import from \"{1}\" into this scene:", scene.name);

    DialogPresenter::ComponentDialog dialog;
    dialog.title = translate ("Import from other scene");
    dialog.message = message;
    dialog.confirmButton = translate ("Import");
    dialog.cancelButton = translate ("Cancel");
    dialog.components = { panel };

    dialogs.showComponents (dialog, [safe, panel, items, rowToItem] (int result)
    {
        if (result != 1 || safe == nullptr)
            return;

        safe->importTicked (*items, *rowToItem, panel->tickedRows());
    });
}

void ChannelImport::importTicked (const std::vector<ImportableChannel>& items, const std::vector<int>& rowToItem,
                                  const juce::Array<int>& tickedRows)
{
    std::vector<const ImportableChannel*> ticked;
    for (const int row : tickedRows)
        if (row >= 0 && row < (int) rowToItem.size() && rowToItem[(size_t) row] >= 0
            && rowToItem[(size_t) row] < (int) items.size())
            ticked.push_back (&items[(size_t) rowToItem[(size_t) row]]);

    if (ticked.empty())
        return;

    mixer.openRoutingBatch();

    // Every new channel first, so that links between the copied channels can follow.
    ImportedChannelMap imported;
    std::vector<std::pair<HostStrip*, const ImportableChannel*>> made;
    for (const auto* item : ticked)
    {
        if (auto* strip = host.addChannelOfType (item->type))
        {
            imported[{ item->type, item->sourceIndex }] = mixer.stripIndex (strip);
            made.emplace_back (strip, item);
        }
    }

    for (const auto& [strip, item] : made)
    {
        mixer.loadEntryIntoStrip (strip, entryForImport (item->entry));
        host.setImportedRouting (strip, rewriteImportedRouting (host.stripRouting (strip), imported));
        host.remapImportedKeySources (strip, imported);
    }

    if (! made.empty())
        mixer.refreshRowsAndRouting (made.front().first);

    mixer.closeRoutingBatch();

    mixer.deselectAllStrips();
    for (const auto& entry : made)
        host.selectStrip (entry.first);

    mixer.relayoutStrips();
    document.documentDirty = true;
    mixer.showDocumentTitle();
}

} // namespace ondrel
