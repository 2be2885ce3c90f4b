#include "strip/InsertEditorMaker.h"

#include "effectui/CreateCustomEditor.h"
#include "effectui/PluginSeam.h"
#include "strip/InsertPluginHost.h"

namespace ondrel
{

namespace
{
InsertEditorMaker& installedEditorMaker()
{
    static InsertEditorMaker maker;
    return maker;
}
} // namespace

void setInsertEditorMaker (InsertEditorMaker maker)
{
    installedEditorMaker() = std::move (maker);
}

void installInsertPluginStateAccess()
{
    auto& access = EffectUi::pluginStateAccess();
    access.read = [] (InsertEffect& effect) { return insertPluginHost().pluginState (effect); };
    access.write = [] (InsertEffect& effect, const juce::String& state)
    {
        return insertPluginHost().setPluginState (effect, state);
    };
}

std::unique_ptr<EffectWindow> makeInsertEditorWindow (const InsertEditorRequest& request)
{
    installInsertPluginStateAccess();

    if (auto& maker = installedEditorMaker())
        return maker (request);

    return std::make_unique<EffectWindow> (request.title, createCustomEditor (request.effect), nullptr,
                                           request.isBypassed, request.setBypassed, &request.anchor, &request.effect);
}

} // namespace ondrel
