// The settings readers: the input is the settings file, opened as a machine-wide
// fallback and as the program's own file. No input may hang, crash or read out of
// bounds, every value can be read (also as XML) and saved, and a file the program saved
// is read again without being moved aside.

#include "FuzzSupport.h"

#include "core/SafeNumbers.h"
#include "core/SettingsFile.h"

using namespace ondrel;

namespace
{
juce::PropertiesFile::Options options (bool machineWide)
{
    auto o = settingsFileOptions();
    o.doNotSave = machineWide;
    return o;
}

// Reads every value in each of the ways the program reads settings.
juce::StringArray readEverything (juce::PropertiesFile& settings)
{
    auto& all = settings.getAllProperties();
    juce::StringArray keys;

    for (int i = 0; i < all.size(); ++i)
    {
        const auto key = all.getAllKeys()[i];
        keys.add (key);
        // Reals through readDecimalSafely: the framework's getDoubleValue overflows an int on
        // a long exponent.
        juce::ignoreUnused (settings.getValue (key), settings.getIntValue (key), readDecimalSafely (settings.getValue (key)),
                            settings.getBoolValue (key), settings.getXmlValue (key));
    }

    return keys;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto file = fuzz::scratchFolder().getChildFile ("Ondrel Quen.settings");
    static const auto aside = file.getSiblingFile ("Ondrel Quen.settings.unreadable");

    aside.deleteFile();
    fuzz::writeBytes (file, data, size);

    {
        auto machine = openSettingsFileSafely (file, options (true), SettingsFileKind::machineWide);
        readEverything (*machine);
    }

    juce::StringArray keys;

    {
        auto own = openSettingsFileSafely (file, options (false), SettingsFileKind::own);
        keys = readEverything (*own);
        own->setValue ("fuzzWasHere", 1);
        fuzz::require (own->saveIfNeeded(), "the settings could not be saved");
    }

    aside.deleteFile();
    auto reopened = openSettingsFileSafely (file, options (false), SettingsFileKind::own);
    fuzz::require (! aside.exists(), "a file the program saved was moved aside");

    keys.addIfNotAlreadyThere ("fuzzWasHere");
    auto again = readEverything (*reopened);
    keys.sort (false);
    again.sort (false);
    fuzz::require (keys == again, "a save and a reload changed the keys");
    return 0;
}
