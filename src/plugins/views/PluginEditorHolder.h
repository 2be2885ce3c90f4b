#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ondrel
{

class HostedPluginEffect;

//==============================================================================
/**
    What an effect window shows for a hosted plug-in: the plug-in's own editor, or a
    parameter editor of ours (PluginParameterEditor) when the plug-in has none or its own
    editor is already open elsewhere. The holder keeps its size equal to the editor's, never
    smaller than 120 x 60, so a plug-in that resizes its editor resizes the window that
    shows the holder; the editor always fills the holder. The effect (and its plug-in)
    must outlive the holder. Message thread.
*/
class PluginEditorHolder : public juce::Component, private juce::ComponentListener
{
public:
    static constexpr int minimumWidth = 120, minimumHeight = 60;

    explicit PluginEditorHolder (HostedPluginEffect& effect);
    ~PluginEditorHolder() override;

    /** The editor shown. */
    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }
    /** Whether it is the parameter editor rather than the plug-in's own. */
    bool isGenericEditor() const noexcept;

    void resized() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void followEditorSize();

    std::shared_ptr<void> instanceHold;   // the plug-in stays the editor's instance (no twin swap)
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorHolder)
};

/** A new holder of the effect's editor. */
std::unique_ptr<juce::Component> createPluginEditorHolder (HostedPluginEffect& effect);

/** The editor the holder shows: the plug-in's own editor when it has one and none is open
    (made and registered as the plug-in's active editor), else a new parameter editor of
    the plug-in. Owned by the caller; deleting the plug-in's own editor frees its slot. */
std::unique_ptr<juce::AudioProcessorEditor> makePluginEditor (HostedPluginEffect& effect);

} // namespace ondrel
