/*
 * Converts the preferences to and from XML and compares them. toXml writes the fields as they are,
 * while fromXml starts from a default object and takes over a value only when its text passes the
 * check, so one bad entry doesn't cost the rest. A new field has to be added to toXml, fromXml and
 * operator== together, or it is lost on reload or missed in comparisons.
 */
#include "plugins/PluginPrefs.h"

namespace ondrel
{

namespace
{
/** A plain decimal in lo..hi (an optional minus sign, at most ten digits), else fallback. */
int rangedInt (const juce::XmlElement& xml, const char* name, int lo, int hi, int fallback)
{
    const auto text = xml.getStringAttribute (name);
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    // A missing attribute arrives as empty text and a lone "-" leaves no digits; both give the
    // fallback. With ten digits at most, the 64-bit parse below can't overflow.
    if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
        return fallback;

    const auto value = text.getLargeIntValue();
    // The range is checked on the 64-bit value before the cast, because a text such as 9999999999
    // doesn't fit an int.
    return value >= lo && value <= hi ? (int) value : fallback;
}

} // namespace

bool PluginPrefs::isRecentKey (const juce::String& key)
{
    // What follows "b:" is read as its leading digits (none give 0) by whoever uses it.
    return (key.startsWith ("b:") || key.startsWith ("p:")) && key.length() > 2;
}

std::unique_ptr<juce::XmlElement> PluginPrefs::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("PluginPrefs");
    xml->setAttribute ("formatFilter", formatFilter);
    xml->setAttribute ("prefer", prefer);
    xml->setAttribute ("menuView", menuView);
    xml->setAttribute ("groupBuiltIn", groupBuiltIn ? "1" : "0");

    for (const auto& id : disabled)
        xml->createNewChildElement ("Disabled")->setAttribute ("id", id);

    for (const auto& id : keptOff)
        xml->createNewChildElement ("KeptOff")->setAttribute ("id", id);

    for (const auto& [id, name] : categories)
    {
        auto* e = xml->createNewChildElement ("Category");
        e->setAttribute ("id", id);
        e->setAttribute ("name", name);
    }

    for (const auto& key : recent)
        xml->createNewChildElement ("Recent")->setAttribute ("key", key);

    return xml;
}

PluginPrefs PluginPrefs::fromXml (const juce::XmlElement& xml)
{
    PluginPrefs prefs;

    if (! xml.hasTagName ("PluginPrefs"))
        return prefs;

    prefs.formatFilter = rangedInt (xml, "formatFilter", 0, 2, prefs.formatFilter);
    prefs.prefer = rangedInt (xml, "prefer", 0, 2, prefs.prefer);
    prefs.menuView = rangedInt (xml, "menuView", 0, 1, prefs.menuView);

    // A missing attribute equals neither text, so the default stays.
    if (const auto group = xml.getStringAttribute ("groupBuiltIn"); group == "1" || group == "0")
        prefs.groupBuiltIn = group == "1";

    for (const auto* e : xml.getChildIterator())
    {
        if (e->hasTagName ("Disabled"))
        {
            if (const auto id = e->getStringAttribute ("id"); id.isNotEmpty())
                prefs.disabled.insert (id);
        }
        else if (e->hasTagName ("KeptOff"))
        {
            if (const auto id = e->getStringAttribute ("id"); id.isNotEmpty())
                prefs.keptOff.insert (id);
        }
        else if (e->hasTagName ("Category"))
        {
            const auto id = e->getStringAttribute ("id");
            const auto name = e->getStringAttribute ("name");

            // A repeated id takes the name of its last element.
            if (id.isNotEmpty() && name.isNotEmpty())
                prefs.categories[id] = name;
        }
        else if (e->hasTagName ("Recent"))
        {
            const auto key = e->getStringAttribute ("key");

            // Document order is kept and the first five distinct keys win, so in a newest-first
            // list the oldest fall off. The keys b:1, b:2, b:1 give b:1, b:2.
            if (isRecentKey (key) && ! prefs.recent.contains (key) && prefs.recent.size() < maxRecent)
                prefs.recent.add (key);
        }
    }

    return prefs;
}

bool PluginPrefs::operator== (const PluginPrefs& other) const
{
    // The recent keys are compared in order: the same keys in another order make two objects
    // unequal.
    return formatFilter == other.formatFilter && prefer == other.prefer && menuView == other.menuView
           && groupBuiltIn == other.groupBuiltIn && disabled == other.disabled && keptOff == other.keptOff && categories == other.categories
           && recent == other.recent;
}

} // namespace ondrel
