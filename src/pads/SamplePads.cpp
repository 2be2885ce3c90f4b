#include "pads/SamplePads.h"

#include <algorithm>

namespace ondrel
{

SamplePads::SamplePads()
{
    for (int i = 0; i < numPads; ++i)
        pads[(size_t) i].midiNote = firstMidiNote + i;
}

void SamplePads::render (float* left, float* right, int n, double) noexcept
{
    if (n <= 0)
        return;

    // No pad plays yet: the source carries silence.
    if (left != nullptr)
        std::fill (left, left + n, 0.0f);

    if (right != nullptr)
        std::fill (right, right + n, 0.0f);
}

void SamplePads::handleMidi (const juce::MidiMessage&) noexcept
{
}

} // namespace ondrel
