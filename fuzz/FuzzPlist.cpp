// The property-list reader, from a file as the program reads presets and projects: no
// input may hang, crash or read out of bounds, and a dictionary it read writes out and
// reads back equal, texts byte for byte and arrays element for element (but for void
// members of dictionaries, which have no element: fuzz::asPlistReadsBack).

#include "FuzzSupport.h"

#include "core/PropertyList.h"

#include <cstdio>

using namespace ondrel;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto input = fuzz::scratchFolder().getChildFile ("input.plist");
    static const auto output = fuzz::scratchFolder().getChildFile ("output.plist");

    fuzz::writeBytes (input, data, size);
    const auto value = readPlistFile (input);

    if (value.isVoid())
        return 0;

    fuzz::require (value.getDynamicObject() != nullptr, "a property list read as something but a dictionary");
    fuzz::require (writePlistFile (output, value), "a dictionary that was read could not be written");
    const auto expected = fuzz::asPlistReadsBack (value);
    const auto again = readPlistFile (output);

    if (! fuzz::sameValue (again, expected))
        std::fprintf (stderr, "read:    %s\nwritten: %s\n", juce::JSON::toString (expected, true).toRawUTF8(),
                      juce::JSON::toString (again, true).toRawUTF8());

    fuzz::require (fuzz::sameValue (again, expected), "a written property list read back different");
    return 0;
}
