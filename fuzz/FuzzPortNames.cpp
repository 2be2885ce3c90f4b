// The user port names read from "ioNames" JSON text (the settings file and every
// scene): no input may hang, crash or read out of bounds, and what was read saves and
// reloads to the same names.

#include "FuzzSupport.h"

#include "engine/PortNames.h"

using namespace ondrel;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    userPortNamesFromVar (fuzz::rawText (data, size));
    const auto read = userPortNames();
    const auto saved = userPortNamesToVar();

    userPortNamesFromVar (saved);
    fuzz::require (userPortNames() == read, "a save and a reload changed the names");
    fuzz::require (userPortNamesToVar() == saved, "a save and a reload changed the saved text");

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
