// The property-list reader, from a file as the program reads presets and projects: no
// input may hang, crash or read out of bounds, and a dictionary it read writes out and
// reads back equal (but for void values, which have no element, and CRs, see asReadBack).

#include "FuzzSupport.h"

#include "core/PropertyList.h"

#include <cstdio>

using namespace ondrel;

namespace
{
// What a written file reads back as: a void value has no element, so the writer leaves
// it out (with its key in a dictionary), and the XML reader reads a CR LF or a lone CR
// in a text as LF (the writer writes line breaks as they are).
juce::var asReadBack (const juce::var& value)
{
    if (value.isString())
        return value.toString().replace ("\r\n", "\n").replace ("\r", "\n");

    if (auto* items = value.getArray())
    {
        juce::Array<juce::var> kept;

        for (const auto& item : *items)
            if (! item.isVoid())
                kept.add (asReadBack (item));

        return kept;
    }

    if (auto* object = value.getDynamicObject())
    {
        auto* kept = new juce::DynamicObject();
        juce::var result (kept);

        for (const auto& property : object->getProperties())
            if (! property.value.isVoid())
                kept->setProperty (property.name, asReadBack (property.value));

        return result;
    }

    return value;
}
} // namespace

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
    const auto expected = asReadBack (value);
    const auto again = readPlistFile (output);

    if (! fuzz::sameValue (again, expected))
        std::fprintf (stderr, "read:    %s\nwritten: %s\n", juce::JSON::toString (expected, true).toRawUTF8(),
                      juce::JSON::toString (again, true).toRawUTF8());

    fuzz::require (fuzz::sameValue (again, expected), "a written property list read back different");
    return 0;
}
