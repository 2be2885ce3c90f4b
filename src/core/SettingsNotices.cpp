/*
 * Keeps settings problems in one process-wide state: the first report of a key is logged and goes
 * to the handler, or waits in a list that the next installed handler is given in order.
 */
#include "core/SettingsNotices.h"

#include <set>
#include <vector>

namespace ondrel
{
namespace
{
struct Notices
{
    std::set<juce::String> reported;
    std::vector<juce::String> waiting;
    std::function<void (const juce::String&)> handler;
};

Notices& notices()
{
    static Notices n;
    return n;
}
} // namespace

void reportSettingsProblem (const juce::String& key, const juce::String& message)
{
    auto& n = notices();

    if (! n.reported.insert (key).second)
        return;

    juce::Logger::writeToLog ("Settings: " + message);

    if (n.handler)
        n.handler (message);
    else
        n.waiting.push_back (message);
}

void setSettingsProblemHandler (std::function<void (const juce::String&)> handler)
{
    auto& n = notices();
    n.handler = std::move (handler);

    if (! n.handler)
        return;

    // Moved to a local first: the shared list is already empty when the handler runs, so calls
    // from inside it cannot alter the list being walked.
    const auto waiting = std::move (n.waiting);
    n.waiting.clear();

    for (const auto& message : waiting)
        n.handler (message);
}

} // namespace ondrel
