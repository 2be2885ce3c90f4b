#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace ondrel::test
{
/** The text's UTF-8 bytes, without a terminating zero. */
inline juce::MemoryBlock text (const juce::String& t)
{
    return { t.toRawUTF8(), t.getNumBytesAsUTF8() };
}

/** The parts' bytes one after the other. */
inline juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock block;
    for (const auto& part : parts)
        block.append (part.getData(), part.getSize());
    return block;
}
} // namespace ondrel::test
