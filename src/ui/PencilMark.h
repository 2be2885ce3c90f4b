#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ondrel
{

/** The small pencil that marks "rename" on menu rows and lists, about 10 x 10 around
    `centre`: the pencil's outline and the line across its tip, to be stroked 1.3 wide. */
juce::Path pencilMark (juce::Point<float> centre);

} // namespace ondrel
