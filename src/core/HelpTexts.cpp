#include "core/HelpTexts.h"

#include "core/HelpTable.h"
#include "core/SafeUtf8.h"
#include "core/Translation.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace ondrel
{
namespace
{
const std::unordered_map<std::string, const HelpRow*>& helpMap()
{
    static const auto map = []
    {
        std::unordered_map<std::string, const HelpRow*> m;

        for (int i = 0; i < numHelpTableRows; ++i)
            m[helpRows[i].id] = &helpRows[i];

        return m;
    }();

    return map;
}

// Each live listener with the number it registered under, ordered by address, which is
// the order refreshHelpListeners calls them in. The number tells a listener created
// during a walk at the address of one destroyed during it from the one that was there.
using ListenerMap = std::map<OndrelHelp::Listener*, std::uint64_t>;

ListenerMap& liveListeners()
{
    static ListenerMap listeners;
    return listeners;
}

std::uint64_t nextListenerNumber()
{
    static std::uint64_t number = 0;
    return ++number;
}
} // namespace

juce::String keyModifierText (const juce::String& text)
{
    return text.replace ("Shift+Cmd", "Ctrl+Shift")
               .replace ("Cmd", "Ctrl")
               .replace ("Option", "Alt");
}

juce::String helpText (juce::StringRef id)
{
    const std::string key (id.text.getAddress());
    const auto& map = helpMap();
    const auto found = map.find (key);

    // An unknown id comes back as it is, made well-formed: it may come from anywhere.
    if (found == map.end())
        return sanitisedUtf8 (juce::String (id));

    const auto* row = found->second;
    return keyModifierText (juce::String::fromUTF8 (uiLanguage.load() == 1 ? row->indonesian : row->english));
}

juce::String helpTextWithVersions (juce::StringRef id, const juce::String& found, const juce::String& current)
{
    return helpText (id).replace ("{v}", found).replace ("{c}", current);
}

void refreshHelpListeners()
{
    const std::vector<std::pair<OndrelHelp::Listener*, std::uint64_t>> snapshot (liveListeners().begin(), liveListeners().end());

    for (const auto& [listener, number] : snapshot)
    {
        const auto live = liveListeners().find (listener);

        if (live != liveListeners().end() && live->second == number)
            listener->helpTextsChanged();
    }
}

int numHelpRows()
{
    return numHelpTableRows;
}

const char* helpIdAt (int index)
{
    return index >= 0 && index < numHelpTableRows ? helpRows[index].id : nullptr;
}

namespace OndrelHelp
{
    Listener::Listener()
    {
        liveListeners()[this] = nextListenerNumber();
    }

    Listener::~Listener()
    {
        liveListeners().erase (this);
    }
}

} // namespace ondrel
