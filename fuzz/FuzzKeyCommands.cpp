// The "keyCommands" setting as the mixer reads it at its first key press: no input may
// hang, crash or read out of bounds (deep nesting and digit runs beyond any integer
// included), and the keys read save and read back the same.

#include "FuzzSupport.h"

#include "mixer/commands/CommandCatalogue.h"

using namespace ondrel;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    KeyCommands::keyOverridesFromJson (fuzz::rawText (data, size));
    const auto saved = KeyCommands::keyOverridesToJson();

    // Every key read is compared the way a key press is.
    for (const auto& [id, key] : KeyCommands::keyOverrides())
        KeyCommands::normaliseKeyText (key);

    KeyCommands::keyOverridesFromJson (saved);
    fuzz::require (KeyCommands::keyOverridesToJson() == saved, "key commands saved and read again changed");
    return 0;
}
