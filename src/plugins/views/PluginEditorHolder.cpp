#include "plugins/views/PluginEditorHolder.h"

#include "plugins/BeforeWatchedCall.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/views/PluginParameterEditor.h"

namespace ondrel
{

std::unique_ptr<juce::AudioProcessorEditor> makePluginEditor (HostedPluginEffect& effect)
{
    auto& plugin = effect.plugin();
    runBeforeWatchedPluginCall();
    const auto step = effect.guardStep (PluginCrashGuard::Step::editor);

    // createEditorIfNeeded makes and registers the editor under the plug-in's editor lock;
    // an editor that is open already (another window's) is never shown twice.
    if (plugin.hasEditor() && plugin.getActiveEditor() == nullptr)
        if (auto* own = plugin.createEditorIfNeeded())
            return std::unique_ptr<juce::AudioProcessorEditor> (own);

    // Read under the editor's step too: the parameter editor asks the plug-in's edit
    // controller which parameters it hides and which it reports.
    return std::make_unique<PluginParameterEditor> (plugin, &effect.callMarkOfPlugin());
}

std::unique_ptr<juce::Component> createPluginEditorHolder (HostedPluginEffect& effect)
{
    return std::make_unique<PluginEditorHolder> (effect);
}

//==============================================================================
PluginEditorHolder::PluginEditorHolder (HostedPluginEffect& effect)
    : instanceHold (effect.holdInstance()), editor (makePluginEditor (effect))
{
    addAndMakeVisible (*editor);
    editor->addComponentListener (this);
    followEditorSize();
}

PluginEditorHolder::~PluginEditorHolder()
{
    editor->removeComponentListener (this);

    // Whoever deletes an editor frees the plug-in's active-editor slot first (the
    // framework's hosted editors do it themselves; doing it twice is harmless).
    editor->processor.editorBeingDeleted (editor.get());
    editor.reset();
}

bool PluginEditorHolder::isGenericEditor() const noexcept
{
    return dynamic_cast<const PluginParameterEditor*> (editor.get()) != nullptr;
}

void PluginEditorHolder::followEditorSize()
{
    setSize (juce::jmax (editor->getWidth(), minimumWidth), juce::jmax (editor->getHeight(), minimumHeight));
}

void PluginEditorHolder::resized()
{
    editor->setBounds (getLocalBounds());
}

void PluginEditorHolder::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && (editor->getWidth() != getWidth() || editor->getHeight() != getHeight()))
        followEditorSize();
}

} // namespace ondrel
