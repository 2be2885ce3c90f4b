/*
 * Keeps the learned MIDI slots and keys in two process-wide maps and converts them to and from
 * JSON text. Each reader clears its map before parsing, so unreadable text leaves it empty. The
 * scene defaults fill gaps in the key map and must therefore run after readFaderKeyMap, which
 * would wipe them.
 */
#include "mixer/learn/LearnedMaps.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "pads/SamplePads.h"

#include <algorithm>

namespace ondrel
{
namespace
{
juce::DynamicObject* parseObject (const juce::String& jsonText, juce::var& holder)
{
    // The holder owns the parsed object, so the returned pointer is valid only while the holder
    // lives. JSON that isn't an object, such as an array, gives null.
    if (! parseJsonSafely (jsonText, holder))
        return nullptr;

    return holder.getDynamicObject();
}

bool anyPadHoldsKey (const SamplePads& pads, int keyCode)
{
    // A pad key of 0 matches nothing.
    for (const auto& pad : pads.pads)
        if (pad.key != 0 && pad.key == keyCode)
            return true;

    return false;
}
} // namespace

std::map<juce::String, int>& learnedMidiSlots()
{
    static std::map<juce::String, int> slots;
    return slots;
}

std::map<juce::String, juce::String>& learnedKeys()
{
    static std::map<juce::String, juce::String> keys;
    return keys;
}

std::atomic<bool>& learnMapsDirty()
{
    static std::atomic<bool> dirty { false };
    return dirty;
}

void readFaderCcMap (const juce::String& jsonText)
{
    auto& slots = learnedMidiSlots();
    slots.clear();

    juce::var holder;
    if (auto* object = parseObject (jsonText, holder))
        for (const auto& property : object->getProperties())
        {
            if (! (property.value.isInt() || property.value.isInt64() || property.value.isDouble()))
                continue;

            // A bare "0:3" becomes "0:3/fader".
            auto path = property.name.toString();
            if (! path.containsChar ('/'))
                path << "/fader";

            // The first clamp, on the double, keeps the conversion to int within range; the second
            // gives a slot, so 300 becomes 255 and -5 becomes 0.
            slots[path] = juce::jlimit (0, 255, (int) juce::jlimit (-1.0e9, 1.0e9, (double) property.value));
        }
}

void readFaderKeyMap (const juce::String& jsonText)
{
    auto& keys = learnedKeys();
    keys.clear();

    juce::var holder;
    if (auto* object = parseObject (jsonText, holder))
        for (const auto& property : object->getProperties())
        {
            const auto key = storedText (property.value);
            if (key.isNotEmpty())
                keys[property.name.toString()] = key;
        }
}

juce::String writeFaderCcMap()
{
    // The var made below takes shared ownership of the object, so it needs no delete.
    auto* object = new juce::DynamicObject();
    for (const auto& [path, slot] : learnedMidiSlots())
        object->setProperty (path, slot);

    return juce::JSON::toString (juce::var (object), true);
}

juce::String writeFaderKeyMap()
{
    auto* object = new juce::DynamicObject();
    for (const auto& [path, key] : learnedKeys())
        object->setProperty (path, key);

    return juce::JSON::toString (juce::var (object), true);
}

void giveSceneKeyDefaults (const SamplePads& pads)
{
    auto& keys = learnedKeys();

    for (int n = 1; n <= 10; ++n)
    {
        const auto path = "app/scene" + juce::String (n);
        // Scene 10 uses "0", the digit after "9".
        const juce::String key (n == 10 ? "0" : juce::String (n));

        if (keys.count (path) != 0)
            continue;

        // Learned keys run before pad keys, so a scene key on a digit a pad plays on
        // would take that pad's key away.
        const bool taken = std::any_of (keys.begin(), keys.end(), [&] (const auto& entry) { return entry.second == key; });
        // The first character's code is compared with the pad's key, 49 for "1". A scene whose
        // digit is in use stays without a key.
        if (! taken && ! anyPadHoldsKey (pads, (int) key[0]))
            keys[path] = key;
    }
}

} // namespace ondrel
