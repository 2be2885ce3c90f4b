#include "hardware/AppCaptureManager.h"

#include "core/SafeJson.h"

namespace ondrel
{

AppHash appHashOf (const juce::String& key)
{
    auto h = (AppHash) ((std::uint64_t) key.hashCode64() & 0x0FFFFFFFu);
    if (h == 0)
        h = 1;
    if (h == 0x0FFFFFF1u || h == 0x0FFFFFF2u)
        h = 0x0FFFFFF0u;
    return h;
}

std::map<AppHash, AppNameEntry>& appNameMap()
{
    static std::map<AppHash, AppNameEntry> map;
    return map;
}

juce::String appInputsToVar()
{
    auto* object = new juce::DynamicObject();
    for (const auto& [hash, entry] : appNameMap())
    {
        auto* value = new juce::DynamicObject();
        value->setProperty ("key", entry.key);
        value->setProperty ("name", entry.name);
        object->setProperty (juce::String ((juce::uint64) hash), juce::var (value));
    }

    return juce::JSON::toString (juce::var (object), true);
}

void appInputsFromVar (const juce::String& jsonText)
{
    juce::var root;
    if (! parseJsonSafely (jsonText, root))
        return;

    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return;

    for (const auto& property : object->getProperties())
    {
        if (! property.value.isObject())
            continue;

        const auto key = property.value["key"].toString();
        if (key.isEmpty())
            continue;

        auto& entry = appNameMap()[appHashOf (key)];
        entry.key = key;
        entry.name = property.value["name"].toString();
        entry.present = false;
    }
}

//==============================================================================
AppCaptureManager::AppCaptureManager (TapRing* ringsIn) : rings (ringsIn)
{
}

AppCaptureManager::~AppCaptureManager() = default;

bool AppCaptureManager::syncCaptures (const std::set<AppHash>&)
{
    // No application is listed, so no capture starts and the list never changes.
    return false;
}

} // namespace ondrel
