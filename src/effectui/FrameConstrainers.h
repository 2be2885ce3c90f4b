#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

class EffectWindow;

//==============================================================================
/**
    The bounds rule of a built-in effect's window: the editor keeps its aspect ratio
    between 0.6 and 2.4 times its designed size. Dragging only the top or bottom edge lets
    the height decide the scale, anything else the width. While frameSizing() is set every
    size passes unchanged; a window whose content is not a built-in frame gets the
    framework's plain check. Message thread.
*/
class ScaledFrameConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit ScaledFrameConstrainer (EffectWindow& window);
    ~ScaledFrameConstrainer() override;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    EffectWindow& window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledFrameConstrainer)
};

//==============================================================================
/**
    The bounds rule of a hosted plug-in's window: the plug-in editor's own constrainer
    decides, applied to the window's size less what the window adds around the editor
    (its border and the frame's header); the frame is never narrower than its minimum
    width and is told the editor's new size. Without an editor constrainer (or once the
    editor is gone) the framework's plain check applies. Message thread.
*/
class PluginFrameConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    PluginFrameConstrainer (juce::AudioProcessorEditor& editor, juce::Component& window);
    ~PluginFrameConstrainer() override;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;
    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginFrameConstrainer)
};

} // namespace ondrel
