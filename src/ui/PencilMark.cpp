/*
 * Builds the pencil as one path of two parts, a closed five-point outline and an open line across
 * its upper right end, placed around the centre.
 */
#include "ui/PencilMark.h"

namespace ondrel
{

juce::Path pencilMark (juce::Point<float> centre)
{
    const auto x = centre.x, y = centre.y;

    juce::Path pencil;
    pencil.startNewSubPath (x - 4.0f, y + 4.0f);
    pencil.lineTo (x - 4.5f, y + 0.8f);
    pencil.lineTo (x + 2.0f, y - 5.6f);
    pencil.lineTo (x + 5.2f, y - 2.4f);
    pencil.lineTo (x - 1.2f, y + 4.2f);
    pencil.closeSubPath();
    pencil.startNewSubPath (x + 0.4f, y - 3.8f);
    pencil.lineTo (x + 3.6f, y - 0.6f);
    return pencil;
}

} // namespace ondrel
