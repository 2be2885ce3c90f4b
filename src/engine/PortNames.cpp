#include "engine/PortNames.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "core/Translation.h"

#include <utility>

namespace ondrel
{

namespace
{
    const char* kindKeyText (int kind) noexcept
    {
        switch (kind)
        {
            case IoNames::inputChannel:   return "im";
            case IoNames::inputPair:      return "ip";
            case IoNames::outputChannel:  return "om";
            case IoNames::outputPair:     return "op";
            case IoNames::bus:            return "b";
            case IoNames::group:          return "g";
            default:                      return nullptr;
        }
    }

    bool isAsciiDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    // The highest number a stored key may name of each kind: a channel a device can
    // have, a pair of two of them, a bus or a group. A key beyond it names nothing the
    // mixer can show, and its number would overflow where a pair's channels are counted.
    int highestNumberOf (int kind) noexcept
    {
        switch (kind)
        {
            case IoNames::inputChannel:
            case IoNames::outputChannel:  return IoNames::maxHardwareChannel;
            case IoNames::inputPair:
            case IoNames::outputPair:     return IoNames::maxHardwareChannel / 2;
            default:                      return IoNames::maxBusOrGroup;
        }
    }

    // True for a key as userPortNameKey makes it: a kind's text, ":" and a number from 1
    // to the kind's highest, without sign, blanks or leading zeros.
    bool isStoredPortNameKey (const juce::String& key)
    {
        const auto kindText = key.upToFirstOccurrenceOf (":", false, false);
        const auto numberText = key.fromFirstOccurrenceOf (":", false, false);

        if (numberText.isEmpty() || numberText.length() > 9 || numberText[0] == '0' || ! numberText.containsOnly ("0123456789"))
            return false;

        for (int kind = IoNames::inputChannel; kind <= IoNames::group; ++kind)
            if (kindText == kindKeyText (kind))
                return numberText.getIntValue() <= highestNumberOf (kind);

        return false;
    }

    // Splits "Ch 12" into "Ch " and 12; fails without a trailing digit or with a run of
    // more than four digits.
    bool splitTrailingNumber (const juce::String& name, juce::String& prefix, int& number)
    {
        const int length = name.length();
        int start = length;

        while (start > 0 && isAsciiDigit (name[start - 1]))
            --start;

        const int digits = length - start;

        if (digits == 0 || digits > 4)
            return false;

        prefix = name.substring (0, start);
        number = name.substring (start).getIntValue();
        return true;
    }

    // The JSON writer escapes a character above U+FFFF as two \u escapes (a UTF-16
    // surrogate pair), but the framework's parser turns each escape into a character of
    // its own. The JSON door joins them; this joins them in values parsed elsewhere, so
    // that a name like "Voice \U0001F3A4" survives a save and load unchanged.
    juce::String joinSurrogatePairs (const juce::String& text)
    {
        auto isHigh = [] (juce::juce_wchar c) { return c >= 0xD800 && c <= 0xDBFF; };
        auto isLow  = [] (juce::juce_wchar c) { return c >= 0xDC00 && c <= 0xDFFF; };

        bool any = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (isHigh (*p))
                any = true;

        if (! any)
            return text;

        juce::String joined;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto c = p.getAndAdvance();

            if (isHigh (c) && isLow (*p))
                c = 0x10000 + ((c - 0xD800) << 10) + (p.getAndAdvance() - 0xDC00);

            joined += c;
        }

        return joined;
    }

    // Removes a trailing side mark ("L" or "R") with its separator, if the name has one.
    juce::String stripSideMark (const juce::String& name, const char* letter)
    {
        static const char* const separators[] = { " ", "-", "_", "" };

        for (const auto* sep : separators)
        {
            const juce::String mark = juce::String (sep) + letter;

            if (name.length() > mark.length() && name.endsWithIgnoreCase (mark))
                return name.dropLastCharacters (mark.length()).trim();
        }

        return name;
    }
}

//==============================================================================
PortNameMap& userPortNames()
{
    static PortNameMap map;
    return map;
}

juce::StringArray& deviceInputChannelNames()
{
    static juce::StringArray names;
    return names;
}

juce::StringArray& deviceOutputChannelNames()
{
    static juce::StringArray names;
    return names;
}

bool& namesFollowHardware()
{
    static bool follow = true;
    return follow;
}

std::function<std::vector<SumBusEntry>()>& sumBusNamesProvider()
{
    static std::function<std::vector<SumBusEntry>()> hook;
    return hook;
}

std::function<juce::String (int)>& masterNameProvider()
{
    static std::function<juce::String (int)> hook;
    return hook;
}

std::function<juce::String (int)>& auxNameProvider()
{
    static std::function<juce::String (int)> hook;
    return hook;
}

std::function<juce::String (bool, int)>& channelNameProvider()
{
    static std::function<juce::String (bool, int)> hook;
    return hook;
}

std::function<void()>& portNamesChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

//==============================================================================
juce::String userPortNameKey (int kind, int n)
{
    const auto* key = kindKeyText (kind);
    return key != nullptr ? juce::String (key) + ":" + juce::String (n) : juce::String();
}

juce::String userPortName (int kind, int n)
{
    const auto key = userPortNameKey (kind, n);

    if (key.isEmpty())
        return {};

    const auto& map = userPortNames();
    const auto it = map.find (key);
    return it != map.end() ? it->second : juce::String();
}

void setUserPortName (int kind, int n, const juce::String& name)
{
    const auto key = userPortNameKey (kind, n);

    if (key.isEmpty())
        return;

    const auto kept = name.trim().substring (0, IoNames::maxUserNameLength);
    auto& map = userPortNames();

    if (kept.isEmpty())
        map.erase (key);
    else
        map[key] = kept;

    if (auto& hook = portNamesChangedHook())
        hook();
}

void setIoUserName (IoNames::Kind kind, int index, const juce::String& name)
{
    if (kind != IoNames::inputPair && kind != IoNames::outputPair)
    {
        setUserPortName (kind, index, name);
        return;
    }

    const int channelKind = kind - 1;
    const auto oldName = userPortName (kind, index);
    const auto base = name.trim().substring (0, IoNames::pairChannelBaseLength);

    // The pair and its two channels change as one: the hook hears of it once, at the end.
    auto hook = std::exchange (portNamesChangedHook(), nullptr);

    setUserPortName (kind, index, name);

    const struct
    {
        int channel;
        const char* suffix;
    } sides[] = { { 2 * index - 1, " L" }, { 2 * index, " R" } };

    for (const auto& side : sides)
    {
        if (base.isNotEmpty())
        {
            setUserPortName (channelKind, side.channel, base + side.suffix);
        }
        else if (oldName.isNotEmpty())
        {
            // A channel the user renamed after naming the pair keeps its own name.
            const auto derived = oldName.substring (0, IoNames::pairChannelBaseLength) + side.suffix;
            if (userPortName (channelKind, side.channel) == derived)
                setUserPortName (channelKind, side.channel, {});
        }
    }

    portNamesChangedHook() = std::move (hook);

    if (auto& restored = portNamesChangedHook())
        restored();
}

juce::String userPortNamesToVar()
{
    // The map is ordered, and a DynamicObject keeps insertion order, so the keys come
    // out ascending.
    auto* object = new juce::DynamicObject();
    juce::var value (object);

    for (const auto& [key, name] : userPortNames())
        object->setProperty (juce::Identifier (key), name);

    return juce::JSON::toString (value, true);
}

void userPortNamesFromObject (const juce::var& value)
{
    auto& map = userPortNames();
    map.clear();

    // Arrays are objects to juce::var too, but carry no names: only a real object counts.
    if (value.isArray() || ! value.isObject())
        return;

    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto name = joinSurrogatePairs (storedText (property.value));
            const auto key = joinSurrogatePairs (property.name.toString());

            if (name.isNotEmpty() && isStoredPortNameKey (key))
                map[key] = name;
        }
    }
}

void userPortNamesFromVar (const juce::String& jsonText)
{
    // Through the JSON door: the text comes from the settings file or a scene, so it may
    // be nested without end or hold bytes that are not UTF-8.
    juce::var parsed;

    if (! parseJsonSafely (jsonText, parsed))
    {
        userPortNames().clear();
        return;
    }

    userPortNamesFromObject (parsed);
}

//==============================================================================
juce::String deviceChannelName (bool isInput, int n)
{
    if (! namesFollowHardware())
        return {};

    const auto& names = isInput ? deviceInputChannelNames() : deviceOutputChannelNames();
    return (n >= 1 && n <= names.size()) ? names[n - 1] : juce::String();
}

juce::String portDisplayName (int kind, int n)
{
    switch (kind)
    {
        case IoNames::inputChannel:
        case IoNames::outputChannel:
        {
            const bool isInput = kind == IoNames::inputChannel;
            auto device = deviceChannelName (isInput, n);

            if (device.isNotEmpty())
                return device;

            return isInput ? "In " + juce::String (n) : translate ("Out {1}", juce::String (n));
        }

        case IoNames::inputPair:
        case IoNames::outputPair:
        {
            const bool isInput = kind == IoNames::inputPair;
            const auto& names = isInput ? deviceInputChannelNames() : deviceOutputChannelNames();

            // Only a pair the device has can have its channels' names: n is bounded by
            // that count before it is doubled, and the channel numbers of any other
            // pair are written from 64-bit arithmetic.
            if (n >= 1 && n <= names.size() / 2)
            {
                const auto left = deviceChannelName (isInput, 2 * n - 1);
                const auto right = deviceChannelName (isInput, 2 * n);

                if (left.isNotEmpty() && right.isNotEmpty())
                    return pairDisplayName (left, right);
            }

            const auto right = 2 * (juce::int64) n;
            const auto from = juce::String (right - 1), to = juce::String (right);
            return isInput ? "In " + from + "-" + to : translate ("Out {1}-{2}", from, to);
        }

        case IoNames::bus:    return "Bus " + juce::String (n);
        case IoNames::group:  return "Group " + juce::String (n);
        default:              return {};
    }
}

juce::String pairDisplayName (const juce::String& left, const juce::String& right)
{
    if (left.isNotEmpty() && left == right)
        return left;

    juce::String leftPrefix, rightPrefix;
    int leftNumber = 0, rightNumber = 0;

    if (splitTrailingNumber (left, leftPrefix, leftNumber)
        && splitTrailingNumber (right, rightPrefix, rightNumber)
        && leftPrefix == rightPrefix
        && rightNumber == leftNumber + 1)
    {
        return leftPrefix + juce::String (leftNumber) + "-" + juce::String (rightNumber);
    }

    const auto strippedLeft = stripSideMark (left, "L");
    const auto strippedRight = stripSideMark (right, "R");

    if (strippedLeft.isNotEmpty() && strippedLeft == strippedRight && strippedLeft != left)
        return strippedLeft;

    return left + " / " + right;
}

//==============================================================================
std::vector<SumBusEntry> listSumBuses()
{
    if (auto& provider = sumBusNamesProvider())
        return provider();

    return {};
}

juce::String sumBusName (int n)
{
    for (const auto& [bus, name] : listSumBuses())
        if (bus == n)
            return name;

    return "Sum " + juce::String (n - 256);
}

juce::String busDisplayName (int n)
{
    if (n > 256)
        return sumBusName (n);

    auto name = userPortName (IoNames::bus, n);
    return name.isNotEmpty() ? name : translate ("Bus {1}", juce::String (n));
}

} // namespace ondrel
