#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    What a parameter view of a hosted plug-in needs beyond the framework's parameter
    interface: which parameters the plug-in hides and which are outputs it reports (a
    meter's readings), and the outputs' values. The framework's VST3 hosting drops the
    flags that say so, and it does not follow an output's value, which the plug-in sends
    to its edit controller; both are read from the plug-in's edit controller.

    A VST3 plug-in that is one object with its edit controller is asked directly, for the
    flags and the output values. One with an edit controller of its own class gives its
    flags through a second controller made for the reading and let go at once; its
    output values are then the framework's. Any other plug-in, or a parameter the
    controller does not describe, is a control unless the framework's category calls it a
    meter. The plug-in must outlive this. Message thread.
*/
class HostedParameterInfo
{
public:
    enum class Kind
    {
        control,   ///< shown and changed by the user
        output,    ///< shown, read-only: the plug-in reports its value
        hidden     ///< not shown
    };

    explicit HostedParameterInfo (juce::AudioPluginInstance& plugin);
    ~HostedParameterInfo();

    /** The kind of the parameter at this index of the plug-in's getParameters(); hidden for
        an index out of range. */
    Kind kindOf (int index) const;

    /** Whether the kinds came from the plug-in's edit controller. */
    bool readFromController() const noexcept { return fromController; }

    /** The parameter's normalised value now: for an output as the plug-in last reported it
        to its own controller, else (or without that controller at hand) the framework's. */
    double currentValue (int index) const;

    /** The plug-in's text for a normalised value of the parameter, with its unit. */
    juce::String textOf (int index, double value) const;

private:
    struct Controller;

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<Controller> controller;
    std::vector<Kind> kinds;
    std::vector<juce::uint32> ids;   // the VST3 parameter ids, parallel to kinds
    bool fromController = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedParameterInfo)
};

} // namespace ondrel
