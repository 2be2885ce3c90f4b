#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ondrel
{

class InsertEffect;

namespace EffectUi
{

//==============================================================================
/**
    What the effect editors need of the plug-in host, which sits above them: the host's
    user-interface library implements this interface and the application installs it at
    start. Every operation has a do-nothing default, so without an installed seam no
    effect counts as a hosted plug-in and the editors work on built-in effects alone.

    Operations so far:
    - isHostedPlugin: whether an effect is the host's wrapper of a plug-in instance,
      decided by its class (never by its type id);
    - createPluginEditorHolder: the component that shows a hosted plug-in's own editor
      (or a generic parameter editor when the plug-in has none), owned by the caller,
      following the size of the editor inside it and at least 120 x 60.

    Later additions belong here as further virtual operations with do-nothing defaults
    (the plug-in's state, its side-chain flag and active editor for the effect window;
    the recent picks and the search call-out for the FX Chain editor). Message thread.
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
};

/** The installed seam, or the do-nothing one. Message thread. */
PluginSeam& pluginSeam() noexcept;

/** Installs `seam` (not owned; it must outlive its installation); null puts the
    do-nothing seam back. Message thread. */
void setPluginSeam (PluginSeam* seam) noexcept;

} // namespace EffectUi
} // namespace ondrel
