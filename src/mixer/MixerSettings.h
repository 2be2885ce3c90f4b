#pragma once

// Every save of the settings goes through saveSettingsIfNeeded, which never waits for the disk.
#include "core/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

namespace ondrel
{

//==============================================================================
/** A number of the settings register with its default and the range its reader keeps it in. */
struct RangedSetting
{
    const char* key;
    double defaultValue;
    double minimum;
    double maximum;
    bool isInteger;
};

/** The clamped numbers of the register. */
namespace SettingRanges
{
    inline constexpr RangedSetting menuStyle    { "menuStyle", 2.0, 0.0, 2.0, true };
    inline constexpr RangedSetting tempoBpm     { "tempoBpm", 120.0, 30.0, 300.0, false };
    inline constexpr RangedSetting panLawDb     { "panLawDb", -3.0, -6.0, -3.0, false };
    inline constexpr RangedSetting stripWidth   { "stripWidth", 100.0, 52.0, 180.0, true };
    inline constexpr RangedSetting padDockWidth { "padDockWidth", 260.0, 140.0, 520.0, true };
    inline constexpr RangedSetting padWinScale  { "padWinScale", 1.0, 0.5, 2.4, false };
    inline constexpr RangedSetting peakHoldSec  { "peakHoldSec", 0.0, 0.0, 60.0, true };
}

//==============================================================================
/**
    The mixer's view of the application settings: typed readers that always take a
    default and never write it back, and writers that save the file at once when it
    changed. A null file (settings not available) reads every default and writes
    nothing. Numbers that do not parse read as 0 before any clamping. Message thread.
*/
class MixerSettings
{
public:
    explicit MixerSettings (juce::PropertiesFile* settingsFile) noexcept : file (settingsFile) {}

    bool isAvailable() const noexcept { return file != nullptr; }

    //==============================================================================
    int readInt (juce::StringRef key, int defaultValue) const;
    double readReal (juce::StringRef key, double defaultValue) const;
    bool readBool (juce::StringRef key, bool defaultValue) const;
    juce::String readText (juce::StringRef key, const juce::String& defaultValue = {}) const;

    /** The stored XML element; null when the key is missing or does not hold XML that
        can be read safely. */
    std::unique_ptr<juce::XmlElement> readXml (juce::StringRef key) const;

    /** The stored JSON value; void when the key is missing, empty or not JSON. */
    juce::var readJson (juce::StringRef key) const;

    /** The number read with its default and clamped into its range (integers as stored,
        truncated). */
    double readRanged (const RangedSetting& setting) const;

    //==============================================================================
    /** Stores the value, then saves the file when it has unsaved changes. */
    void write (juce::StringRef key, const juce::var& value) const;

    /** Stores an XML element, then saves the file when it has unsaved changes. */
    void writeXml (juce::StringRef key, const juce::XmlElement& xml) const;

private:
    juce::PropertiesFile* file;
};

//==============================================================================
/** The player output ids of "playerOutIds": the items between commas read as decimal
    integers (white space, a sign and the digits up to any other character; 0 without
    digits), items below 1 dropped, the first eight kept in order, the rest 0. Pure. */
std::array<int, 8> parsePlayerOutIds (const juce::String& text);

} // namespace ondrel
