#pragma once

#include <juce_events/juce_events.h>

namespace ondrel
{

//==============================================================================
/**
    The process-wide plug-in host: the list of known plug-ins and the insert menu's
    view of it. It tells its change listeners (on the message thread) about every
    change of the list. VST3 hosting and scanning are not built yet: the list is
    empty and never changes. Message thread.
*/
class PluginHost : public juce::ChangeBroadcaster
{
public:
    /** The one host of the process, made on first use. */
    static PluginHost& instance();

    /** On first use sets up the plug-in formats and reads the known-plug-in list; later
        calls do nothing. */
    void ensureLoaded();

    /** Whether ensureLoaded has run. */
    bool isLoaded() const noexcept { return loaded; }

    /** Number of known plug-ins. */
    int numKnownPlugins() const noexcept { return 0; }

    /** The insert menu's view: 0 by manufacturer, 1 by category. */
    int menuView = 0;
    /** Whether the insert menu groups the built-in effects by category. */
    bool groupBuiltIn = false;

private:
    PluginHost() = default;

    bool loaded = false;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

} // namespace ondrel
