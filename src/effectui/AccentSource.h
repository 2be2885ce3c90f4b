#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::EffectUi
{

//==============================================================================
/**
    Implemented by the component that stands for one effect around its controls (the
    effect frame, an FX Chain slot panel): it gives the accent colour in which the
    controls inside it draw their values, normally the effect's category colour
    (categoryAccentColour). Controls find it with accentColourFor. Message thread.
*/
class AccentSource
{
public:
    virtual ~AccentSource() = default;

    /** The accent colour of the effect this component belongs to. */
    virtual juce::Colour accentColour() const = 0;
};

/** The accent used where no AccentSource encloses a control: green 0xff40c040. */
constexpr juce::uint32 defaultAccent = 0xff40c040;

/** The accent colour of the nearest parent of `component` (the component itself not
    counted) that is an AccentSource, else defaultAccent. Message thread. */
juce::Colour accentColourFor (const juce::Component& component);

} // namespace ondrel::EffectUi
