#pragma once

#include "project/DialogPresenter.h"
#include "project/MixerDocument.h"
#include "project/MixerHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
/** A channel of another scene that can be copied into the live mixer. */
struct ImportableChannel
{
    int type = 0;          ///< Audio 0, Instrument 1, Aux 2, Group 3 (never Master)
    int sourceIndex = 1;   ///< its index in the other scene
    juce::var entry;       ///< its strip entry in the other scene's state (shared, never edited)
    juce::String name;
};

/** (channel type, index in the other scene) -> index of the new channel of that type. */
using ImportedChannelMap = std::map<std::pair<int, int>, int>;

/** The routing ids of a strip's settings: the main input and output and the four sends. */
struct ImportRouting
{
    int inputId = 17;
    int outputId = 1;
    std::array<int, 4> sendIds { 1, 1, 1, 1 };
};

/** The channels of a scene state's "strips" that may be imported, in list order: entries
    naming a strip of types 0..3 that are neither a stack head nor the pad channel. */
std::vector<ImportableChannel> listImportableChannels (const juce::var& sceneState);

/** "Audio", "Instrument", "Aux" or "Group" (any other type), translated. */
juce::String channelTypeLabel (int type);

/** The import's rewrite of one new channel's routing: links to channels that came along
    follow them, links to channels that did not and to Channel Sum buses become None. A
    group whose new index is above 16 has no output id, so its members go to None too. */
ImportRouting rewriteImportedRouting (const ImportRouting& stored, const ImportedChannelMap& imported);

/** The entry a new channel is loaded from: a deep copy without stack, group and pad
    channel membership. */
juce::var entryForImport (const juce::var& entry);

/** The summary under the channel list: "n channels selected", then at most three
    warnings about links that will not survive and "... and k more". `nextIndex` gives
    the index the next new channel of a type would take in the live mixer. */
juce::String summariseTickedChannels (const std::vector<ImportableChannel>& items,
                                      const std::vector<int>& rowToItem,
                                      const juce::Array<int>& tickedRows,
                                      const std::function<int (int type)>& nextIndex);

//==============================================================================
/**
    The list of channels to tick in the import dialog: "All" and "None", one toggle per
    row in a scrolling list, and a summary below that follows every change. Rows with a
    parent row are indented and follow their parent's toggle. Message thread.
*/
class ImportChannelsPanel final : public juce::Component
{
public:
    struct Row
    {
        juce::String text;
        int parent = -1;
    };

    using Summary = std::function<juce::String (const juce::Array<int>& tickedRows)>;

    ImportChannelsPanel (std::vector<Row> rows, Summary summary);

    juce::Array<int> tickedRows() const;
    void setAll (bool ticked);
    void updateSummary();
    void onRowClicked (int row);

    juce::ToggleButton& rowToggle (int row) { return *toggles[(size_t) row]; }
    juce::TextButton& allButton() noexcept { return all; }
    juce::TextButton& noneButton() noexcept { return none; }
    juce::String summaryText() const { return summaryLabel.getText(); }
    juce::Viewport& listViewport() noexcept { return viewport; }

    void resized() override;

private:
    std::vector<Row> rows;
    Summary summary;
    juce::Component content;
    juce::Viewport viewport;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    juce::TextButton all, none;
    juce::Label summaryLabel;
    int listAreaHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportChannelsPanel)
};

//==============================================================================
/**
    What the channel import needs of the live mixer beyond the document's host: new
    channels, their routing and key sources, the selection, and the menu of scenes at the
    scene box (the dialog holding the panel goes through the presenter). Message thread.
*/
class ChannelImportHost
{
public:
    virtual ~ChannelImportHost() = default;

    /** The index a new channel of that type would take now. */
    virtual int nextChannelIndex (int type) = 0;
    /** Adds a channel of that type at the next free index; null when none was made. */
    virtual HostStrip* addChannelOfType (int type) = 0;
    /** The routing ids the strip's settings hold now. */
    virtual ImportRouting stripRouting (HostStrip* strip) = 0;
    /** Sets input, output and sends (deferred lists, as in a routing batch), queues the
        strip's list rebuild and repaints it. */
    virtual void setImportedRouting (HostStrip* strip, const ImportRouting& routing) = 0;
    /** Rewrites the key sources of the strip's insert effects for the imported channels. */
    virtual void remapImportedKeySources (HostStrip* strip, const ImportedChannelMap& imported) = 0;
    virtual void selectStrip (HostStrip* strip) = 0;

    /** A menu with a section header and items (id, text) at the scene box; 0 = dismissed. */
    virtual void showSceneMenu (const juce::String& header,
                                const std::vector<std::pair<int, juce::String>>& items,
                                std::function<void (int result)> onResult) = 0;
};

//==============================================================================
/**
    Copies channels of another scene of the open document into the live mixer. Nothing is
    written to the other scene; the active scene takes the new channels over when it is
    next stored. Every continuation holds a weak reference and does nothing when the
    import object is gone. Message thread.
*/
class ChannelImport
{
public:
    ChannelImport (MixerDocument& document, MixerHost& mixer, ChannelImportHost& host, DialogPresenter& dialogs);
    ~ChannelImport();

    /** The menu of the other scenes, or the message that there is none. */
    void chooseSceneToImportFrom();
    /** The dialog of that scene's channels; nothing for an invalid index or the active scene. */
    void importChannelsFromScene (int sceneIndex);

private:
    void importTicked (const std::vector<ImportableChannel>& items, const std::vector<int>& rowToItem,
                       const juce::Array<int>& tickedRows);
    void tell (const juce::String& message);

    MixerDocument& document;
    MixerHost& mixer;
    ChannelImportHost& host;
    DialogPresenter& dialogs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChannelImport)
};

} // namespace ondrel
