// The user port names read from "ioNames" JSON text (the settings file and every
// scene): no input may hang, crash or read out of bounds, what was read saves and
// reloads to the same names, and the port each key names has a display name, whatever
// its number.

#include "FuzzSupport.h"

#include "core/SafeNumbers.h"
#include "engine/PortNames.h"

#include <limits>

using namespace ondrel;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    userPortNamesFromVar (fuzz::rawText (data, size));
    const auto read = userPortNames();
    const auto saved = userPortNamesToVar();

    userPortNamesFromVar (saved);
    fuzz::require (userPortNames() == read, "a save and a reload changed the names");
    fuzz::require (userPortNamesToVar() == saved, "a save and a reload changed the saved text");

    deviceInputChannelNames() = juce::StringArray { "Mic 1", "Mic 2", "Line L", "Line R" };
    deviceOutputChannelNames() = juce::StringArray { "Main L", "Main R" };

    for (const auto& [key, name] : read)
    {
        const auto kind = key.upToFirstOccurrenceOf (":", false, false);
        const auto n = (int) readLeadingIntegerSafely (key.fromFirstOccurrenceOf (":", false, false), std::numeric_limits<int>::max());
        const int kinds[] = { IoNames::inputChannel, IoNames::inputPair, IoNames::outputChannel, IoNames::outputPair, IoNames::bus, IoNames::group };
        const char* texts[] = { "im", "ip", "om", "op", "b", "g" };

        for (int k = 0; k < 6; ++k)
            if (kind == texts[k])
                fuzz::require (portDisplayName (kinds[k], n).isNotEmpty(), "a port has no display name");
    }

    // Renaming through the editor's road keeps at most 24 characters, from the first
    // that is not a blank.
    for (const auto& [key, name] : read)
    {
        setUserPortName (IoNames::bus, 1, name);
        const auto kept = userPortName (IoNames::bus, 1);
        fuzz::require (kept.length() <= IoNames::maxUserNameLength && kept == kept.trimStart(), "a rename kept too much");
    }

    return 0;
}
