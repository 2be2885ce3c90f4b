#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    Holds one content component at the size it had when the host took it and draws it
    scaled uniformly to fit the host (0.25 to 4 times), so a fixed layout grows and
    shrinks with its window. The host owns the content. Message thread.
*/
class ScalingHost : public juce::Component
{
public:
    ScalingHost();
    ~ScalingHost() override;

    /** Takes the content: it is made visible and added, its size becomes the base size and
        the host's size. */
    void setContent (std::unique_ptr<juce::Component> content);
    juce::Component* getContent() const noexcept { return content.get(); }

    /** The scale the content is drawn at: min(height / baseHeight, width / baseWidth) held to 0.25..4. */
    float contentScale() const noexcept;

    /** The content's size when the host took it (100 x 100 before). */
    int baseWidth = 100, baseHeight = 100;

    static constexpr float smallestScale = 0.25f, largestScale = 4.0f;

    void resized() override;

private:
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalingHost)
};

} // namespace ondrel
