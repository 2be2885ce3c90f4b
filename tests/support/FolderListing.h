#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::test
{
/** Every file and folder below root, as sorted paths relative to it. */
inline juce::StringArray everythingUnder (const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (root));
    paths.sort (false);
    return paths;
}
} // namespace ondrel::test
