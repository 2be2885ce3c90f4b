#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <set>

namespace ondrel
{

//==============================================================================
/**
    The user's plug-in preferences as PluginPrefs.xml holds them:

        <PluginPrefs formatFilter="0" prefer="0" menuView="1" groupBuiltIn="1">
          <Disabled id="identifier string"/>          one per switched-off plug-in
          <KeptOff id="identifier string"/>           one per plug-in kept off after it stopped the program
          <Category id="identifier string" name="Reverb"/>   one per chosen category
          <Recent key="b:5"/>                         newest first, at most five
        </PluginPrefs>

    A plain value; pure functions, any thread.
*/
struct PluginPrefs
{
    static constexpr int maxRecent = 5;

    int formatFilter = 0;       ///< 0 every format, 1 only "AudioUnit", 2 only "VST3"
    int prefer = 0;             ///< 0 show every duplicate, 1 prefer "AudioUnit", 2 prefer "VST3"
    int menuView = 1;           ///< the insert menu groups plug-ins by 1 category, 0 manufacturer
    bool groupBuiltIn = true;   ///< the built-in effects menu is grouped by category
    std::set<juce::String> disabled;                    ///< identifier strings of switched-off plug-ins
    std::set<juce::String> keptOff;                     ///< of plug-ins that stopped the program and that no slot loads
    std::map<juce::String, juce::String> categories;    ///< identifier string -> category chosen by the user
    juce::StringArray recent;   ///< "b:<built-in type id>" or "p:<identifier string>", newest first

    /** The "PluginPrefs" element, attributes and children in the order above. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** The preferences of a "PluginPrefs" element (defaults for another root). Values that
        are not what the writer writes take their defaults: a number that is not a plain
        decimal in its range, a "groupBuiltIn" other than "1" or "0", an entry without its
        texts, a recent key that is not "b:" or "p:" followed by a text. Repeated recent
        keys count once; five are kept. */
    static PluginPrefs fromXml (const juce::XmlElement& xml);

    /** Whether a text is a recent key: "b:" or "p:" followed by a text. */
    static bool isRecentKey (const juce::String& key);

    bool operator== (const PluginPrefs& other) const;
    bool operator!= (const PluginPrefs& other) const { return ! operator== (other); }
};

} // namespace ondrel
