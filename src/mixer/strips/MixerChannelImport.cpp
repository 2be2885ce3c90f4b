// The mixer's side of copying channels from another scene: new strips, their routing
// and key sources, and the menu of scenes at the scene box.

#include "mixer/HostStripHandles.h"
#include "mixer/MainComponent.h"
#include "mixer/strips/MixerChannelImport.h"

#include "core/Translation.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripCapture.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{
namespace
{
//==============================================================================
/** The import's way into the mixer; its boxes go through the mixer's presenter. */
class MixerChannelImportLink final : public ChannelImportHost
{
public:
    // Links the channel import to the mixer and moves key sources over to the newly made strips.
    // The importer works through ChannelImportHost and sees strips only as opaque handles, which
    // this class turns back into ChannelStrip objects. MainComponent builds the importer on first
    // use and passes its import commands on to it.
    explicit MixerChannelImportLink (MainComponent& owner) : mixer (owner) {}

    int nextChannelIndex (int type) override
    {
        return mixer.nextIndexOf ((ChannelStrip::ChannelType) type);
    }

    HostStrip* addChannelOfType (int type) override
    {
        // The handle is the strip's own pointer under another type and carries no ownership. It
        // must be turned back with stripOf before use.
        return reinterpret_cast<HostStrip*> (mixer.addChannel ((ChannelStrip::ChannelType) type));
    }

    ImportRouting stripRouting (HostStrip* handle) override
    {
        const auto settings = captureStripSettings (*stripOf (handle));
        ImportRouting routing;
        routing.inputId = settings.inputId;
        routing.outputId = settings.outputId;
        for (size_t i = 0; i < routing.sendIds.size(); ++i)
            routing.sendIds[i] = settings.sendId[i];
        return routing;
    }

    void setImportedRouting (HostStrip* handle, const ImportRouting& routing) override
    {
        auto& strip = *stripOf (handle);
        // The routing lists are built around the imported ids first; the full rebuild is queued
        // only after that.
        buildRoutingCandidates (strip, routing.inputId, routing.outputId, true);
        rebuildSendBoxes (strip, &routing.sendIds, true);
        queueListRebuild (strip, true);
        strip.repaint();
    }

    void remapImportedKeySources (HostStrip* handle, const ImportedChannelMap& imported) override
    {
        for (auto& effect : stripOf (handle)->insertEffects)
            if (effect != nullptr)
                remapImportedEffectKeySources (*effect, imported);
    }

    void selectStrip (HostStrip* handle) override
    {
        stripOf (handle)->setSelected (true);
    }

    void showSceneMenu (const juce::String& header, const std::vector<std::pair<int, juce::String>>& items,
                        std::function<void (int)> onResult) override
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (header);
        for (const auto& [id, text] : items)
            menu.addItem (id, text, true, false);

        auto& box = mixer.sceneComboBox();
        // The menu is placed at the scene box and is at least as wide. It opens asynchronously, so
        // the choice arrives through onResult after this method has returned.
        const auto options = juce::PopupMenu::Options()
                                 .withTargetComponent (&box)
                                 .withTargetScreenArea (box.getScreenBounds())
                                 .withMinimumWidth (box.getWidth())
                                 .withStandardItemHeight (beginBigMenu());
        menu.showMenuAsync (options, std::move (onResult));
    }

private:
    MainComponent& mixer;
};
} // namespace

//==============================================================================
void remapImportedEffectKeySources (InsertEffect& effect, const ImportedChannelMap& imported)
{
    // One mapping serves all three places where an effect keeps key sources: its own list, the key
    // parameter and the extra sources.
    const auto remap = [&imported] (int id) { return remapImportedKeySource (id, imported); };
    effect.remapKeySources (remap);

    const int keyParam = effect.keyParamIndex();
    // A negative index means that the effect has no key parameter. The extra sources below are
    // then not visited either.
    if (keyParam < 0)
        return;

    // The parameter stores the id as a float, so it is rounded, not cut off. Zero and below are
    // left alone. With type 2, index 2 mapped to 6, 203 becomes 207; an id without a match becomes
    // 0, not -1.
    const auto v = (int) std::lround (effect.param (keyParam));
    if (v > 0)
        effect.setParamClamped (keyParam, (float) juce::jmax (0, remap (v)));

    for (int i = 0; i < InsertEffect::numExtraKeySources; ++i)
    {
        if (const int id = effect.extraKeySources[i]; id > 0)
        {
            // Here a lost source is stored as -1, unlike in the key parameter, and a mapped id is
            // capped at 6000.
            const int mapped = remap (id);
            effect.setExtraKeySource (i, mapped < 0 ? -1 : juce::jmin (mapped, 6000));
        }
    }
}

ChannelImport& MainComponent::channelImporter()
{
    if (channelImport == nullptr)
    {
        // The link is made first, because the importer is constructed with a reference to it.
        channelImportLink = std::make_unique<MixerChannelImportLink> (*this);
        channelImport = std::make_unique<ChannelImport> (*this, *this, *channelImportLink, dialogs());
    }

    return *channelImport;
}

void MainComponent::chooseSceneToImportFrom()
{
    channelImporter().chooseSceneToImportFrom();
}

void MainComponent::importChannelsFromScene (int sceneIndex)
{
    channelImporter().importChannelsFromScene (sceneIndex);
}

} // namespace ondrel
