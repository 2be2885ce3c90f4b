// The property-list reader, from a file as the program reads presets and projects: no
// input may hang, crash or read out of bounds, and a dictionary it read writes out and
// reads back equal (but for void values, which have no element and are left out).

#include "FuzzSupport.h"

#include "core/PropertyList.h"

#include <cstdio>

using namespace ondrel;

namespace
{
// A void value has no element: the writer leaves it out, with its key in a dictionary.
juce::var withoutVoids (const juce::var& value)
{
    if (auto* items = value.getArray())
    {
        juce::Array<juce::var> kept;

        for (const auto& item : *items)
            if (! item.isVoid())
                kept.add (withoutVoids (item));

        return kept;
    }

    if (auto* object = value.getDynamicObject())
    {
        auto* kept = new juce::DynamicObject();
        juce::var result (kept);

        for (const auto& property : object->getProperties())
            if (! property.value.isVoid())
                kept->setProperty (property.name, withoutVoids (property.value));

        return result;
    }

    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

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
    const auto expected = withoutVoids (value);
    const auto again = readPlistFile (output);

    if (! fuzz::sameValue (again, expected))
        std::fprintf (stderr, "read:    %s\nwritten: %s\n", juce::JSON::toString (expected, true).toRawUTF8(),
                      juce::JSON::toString (again, true).toRawUTF8());

    fuzz::require (fuzz::sameValue (again, expected), "a written property list read back different");
    return 0;
}
