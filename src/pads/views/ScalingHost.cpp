/*
 * Fits one owned component into the host by a transform: its bounds stay at the base size, and a
 * resize of the host changes the scale alone.
 */
#include "pads/views/ScalingHost.h"

#include <algorithm>

namespace ondrel
{

ScalingHost::ScalingHost() = default;

ScalingHost::~ScalingHost()
{
    if (content != nullptr)
        removeChildComponent (content.get());
}

void ScalingHost::setContent (std::unique_ptr<juce::Component> newContent)
{
    if (content != nullptr)
        removeChildComponent (content.get());

    content = std::move (newContent);
    if (content == nullptr)
        return;

    addAndMakeVisible (*content);
    baseWidth = content->getWidth();
    baseHeight = content->getHeight();
    setSize (baseWidth, baseHeight);
    // setSize() calls resized() only on a change of size, so this call covers new content as large
    // as the host already was.
    resized();
}

float ScalingHost::contentScale() const noexcept
{
    const auto byHeight = (float) getHeight() / (float) std::max (baseHeight, 1);
    const auto byWidth = (float) getWidth() / (float) std::max (baseWidth, 1);
    // The tighter side decides: a 200 x 100 base in a 400 x 150 host gives 1.5, not 2.
    return juce::jlimit (smallestScale, largestScale, std::min (byHeight, byWidth));
}

void ScalingHost::resized()
{
    if (content == nullptr)
        return;

    content->setTransform (juce::AffineTransform::scale (contentScale()));
    content->setBounds (0, 0, baseWidth, baseHeight);
}

} // namespace ondrel
