/*
 * Reads and writes the mixer's settings through a properties file that may be absent: reads then
 * give the caller's default or an empty result, and writes do nothing. Real numbers, XML and JSON
 * go through the safe readers, and readRanged adds a clamp on top. Each write also hands the file
 * to saveSettingsIfNeeded at once. parsePlayerOutIds stands apart and turns a comma-separated text
 * into a fixed array of ids.
 */
#include "mixer/MixerSettings.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "core/SafeXml.h"

#include <cmath>
#include <limits>

namespace ondrel
{
namespace
{
// Text after the digits is ignored and a lack of digits gives 0: " 12ab" gives 12, "x" gives 0.
int leadingInteger (const juce::String& item)
{
    auto p = item.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (p.getAndAdvance() - '0');
        // Tested after each digit, so the 64-bit value never gets near its own overflow. A number
        // that is too long ends at the int limit: "99999999999" gives 2147483647.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }

    return (int) (negative ? -value : value);
}
} // namespace

int MixerSettings::readInt (juce::StringRef key, int defaultValue) const
{
    return file != nullptr ? file->getIntValue (key, defaultValue) : defaultValue;
}

double MixerSettings::readReal (juce::StringRef key, double defaultValue) const
{
    // A hand-edited file can hold an exponent of many digits: read it without overflow.
    if (file == nullptr || ! file->containsKey (key))
        return defaultValue;

    return readDecimalSafely (file->getValue (key));
}

bool MixerSettings::readBool (juce::StringRef key, bool defaultValue) const
{
    return file != nullptr ? file->getBoolValue (key, defaultValue) : defaultValue;
}

juce::String MixerSettings::readText (juce::StringRef key, const juce::String& defaultValue) const
{
    return file != nullptr ? file->getValue (key, defaultValue) : defaultValue;
}

std::unique_ptr<juce::XmlElement> MixerSettings::readXml (juce::StringRef key) const
{
    const auto text = readText (key);
    return text.isNotEmpty() ? parseXmlSafely (text) : nullptr;
}

juce::var MixerSettings::readJson (juce::StringRef key) const
{
    const auto text = readText (key);
    if (text.trim().isEmpty())
        return {};

    juce::var parsed;
    // Text that fails to parse gives the same void value as a missing key.
    return parseJsonSafely (text, parsed) ? parsed : juce::var();
}

double MixerSettings::readRanged (const RangedSetting& setting) const
{
    double value = setting.isInteger ? (double) readInt (setting.key, (int) setting.defaultValue)
                                     : readReal (setting.key, setting.defaultValue);
    // "nan" would pass any clamp: it reads as a number that does not parse.
    if (std::isnan (value))
        value = 0.0;

    return juce::jlimit (setting.minimum, setting.maximum, value);
}

void MixerSettings::write (juce::StringRef key, const juce::var& value) const
{
    if (file == nullptr)
        return;

    file->setValue (key, value);
    saveSettingsIfNeeded (*file);
}

void MixerSettings::writeXml (juce::StringRef key, const juce::XmlElement& xml) const
{
    if (file == nullptr)
        return;

    file->setValue (key, &xml);
    saveSettingsIfNeeded (*file);
}

std::array<int, 8> parsePlayerOutIds (const juce::String& text)
{
    std::array<int, 8> ids {};
    size_t filled = 0;

    for (const auto& item : juce::StringArray::fromTokens (text, ",", {}))
    {
        const int id = leadingInteger (item);
        // Drops entries below 1, closes the gaps and ignores ids after the eighth: "3,0,x,5" gives
        // 3, 5 and six zeros, so a 0 marks an unused place.
        if (id >= 1 && filled < ids.size())
            ids[filled++] = id;
    }

    return ids;
}

} // namespace ondrel
