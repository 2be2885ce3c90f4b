#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

class InsertEffect;

namespace EffectUi
{

//==============================================================================
/**
    What the effect editors and windows need of the plug-in host, which sits above them,
    and their only way to it. The strips' seam onto the host (InsertPluginHost) extends
    this one, and the application installs the strips' host here at start. Every
    operation has a do-nothing default, so without an installed seam no effect counts as
    a hosted plug-in and the editors work on built-in effects alone.

    Operations:
    - isHostedPlugin: whether an effect is the host's wrapper of a plug-in instance,
      decided by its class (never by its type id);
    - createPluginEditorHolder: the component that shows a hosted plug-in's own editor
      (or a generic parameter editor when the plug-in has none), owned by the caller,
      following the size of the editor inside it and at least 120 x 60;
    - pluginState / setPluginState: the plug-in's state as Base64 text, for the effect
      window's Copy, Paste and presets;
    - hasSidechain: whether the plug-in took a side-chain input (its one parameter, index
      0, is then its key source); hasUnusableSidechain: whether it has one that no
      layout could feed;
    - activeEditor: the plug-in instance's active editor, read under the instance's own
      lock, whose resizability and constrainer the effect window follows;
    - recentBuiltInIds / noteRecent: the recently inserted built-in effects, shared with
      the insert slots' menus (for the FX Chain editor's effect menus);
    - showSearchCallout: the plug-in host's search panel over the caller's entries, in a
      popup at the anchor; the pick reaches the caller after the popup has closed.

    Later additions belong here as further virtual operations with do-nothing defaults.
    Message thread.
*/
class PluginSeam
{
public:
    virtual ~PluginSeam() = default;

    /** True when `effect` is a hosted plug-in (the host's wrapper class). Default false. */
    virtual bool isHostedPlugin (const InsertEffect& effect) const;

    /** A new editor holder for the hosted plug-in `effect`; null when none can be made
        (the editor factory then shows the generic editor). Default null. */
    virtual std::unique_ptr<juce::Component> createPluginEditorHolder (InsertEffect& effect);

    /** The hosted plug-in's state as Base64 text, empty when it has none. Default empty. */
    virtual juce::String pluginState (InsertEffect& effect);

    /** Restores a state text into the hosted plug-in; false (the plug-in unchanged) when the
        text is empty, cannot be decoded or is refused. Default false. */
    virtual bool setPluginState (InsertEffect& effect, const juce::String& state);

    /** True when the hosted plug-in accepted a layout with a side-chain input when it was
        made; its key-source parameter is then index 0. Default false. */
    virtual bool hasSidechain (const InsertEffect& effect) const;

    /** True when the hosted plug-in has a side-chain input that no layout could feed (it
        was switched off): its window says so instead of offering key sources. Default false. */
    virtual bool hasUnusableSidechain (const InsertEffect& effect) const;

    /** The hosted plug-in instance's active editor (juce::AudioProcessor::getActiveEditor,
        which reads it under the instance's lock); null when it has none or `effect` is no
        hosted plug-in. Not owned. Default null. */
    virtual juce::AudioProcessorEditor* activeEditor (InsertEffect& effect);

    /** One entry a search call-out offers. */
    struct SearchEntry
    {
        int id = 0;               ///< handed to the pick callback
        juce::String name;        ///< shown and searched
        juce::String maker;       ///< shown and searched; empty for built-in effects
        juce::String category;    ///< English; shown translated, searched
        int kind = 1;             ///< 1 built-in effect, 2 plug-in of another format, 3 VST3 plug-in
    };

    /** The built-in type ids among the recent picks, newest first. Default none. */
    virtual std::vector<int> recentBuiltInIds() const;

    /** Puts an inserted effect's type id at the front of the recent picks. Default nothing. */
    virtual void noteRecent (int typeId);

    /** Shows the search panel over `entries` (the built-in ones shown first) at the
        anchor, or at the mouse without one; `onPick` receives the picked id after the
        popup has closed. Default nothing. */
    virtual void showSearchCallout (juce::Component* anchor, std::vector<SearchEntry> entries,
                                    std::function<void (int id)> onPick);
};

/** The installed seam, or the do-nothing one. Message thread. */
PluginSeam& pluginSeam() noexcept;

/** Installs `seam` (not owned; it must outlive its installation); null puts the
    do-nothing seam back. Message thread. */
void setPluginSeam (PluginSeam* seam) noexcept;

} // namespace EffectUi
} // namespace ondrel
