#pragma once

#include "plugins/HostedParameterInfo.h"
#include "plugins/PluginCallMarks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The editor of a hosted plug-in that has none of its own (or whose own is open
    elsewhere): one row a parameter, in the plug-in's order, the name on the left. What the
    plug-in lets the user change is a control (a switch for an on-off parameter, else a
    slider with the plug-in's value text); what it reports (a meter's readings) is a
    read-only value; what it hides is left out (HostedParameterInfo). A control changes
    its parameter as the user moves it, inside a change gesture, and a timer brings the
    controls and the values in line with the plug-in without writing anything back. The
    rows scroll when there are many. Every call that reaches the plug-in (a value's text,
    a change, the timer's readings) is marked as a parameter call with `mark`, when given,
    so a crash or hang inside one names the plug-in. The plug-in (and the mark) must
    outlive the editor. Message thread.
*/
class PluginParameterEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int editorWidth = 460, rowHeight = 28, margin = 8, maxVisibleRows = 16;

    explicit PluginParameterEditor (juce::AudioPluginInstance& plugin, const PluginCallMarks::Mark* mark = nullptr);
    ~PluginParameterEditor() override;

    /** The parameter indices shown as controls and as read-only values, in row order. */
    const std::vector<int>& controlIndices() const noexcept { return controls; }
    const std::vector<int>& outputIndices() const noexcept { return outputs; }

    /** The row of a parameter (its name, and its control or value), null for one not shown. */
    juce::Component* rowOf (int parameterIndex) const;

    /** The text a read-only value shows now. */
    juce::String shownValue (int parameterIndex) const;

    /** Brings the rows in line with the plug-in (the timer's work). */
    void refreshFromPlugin();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class Row;

    void timerCallback() override { refreshFromPlugin(); }

    const PluginCallMarks::Mark& callMark;
    HostedParameterInfo info;
    std::vector<int> controls, outputs;
    std::vector<std::unique_ptr<Row>> rows;
    juce::Component rowsContent;
    juce::Viewport viewport;
    juce::Label emptyNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginParameterEditor)
};

} // namespace ondrel
