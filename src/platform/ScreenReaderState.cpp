#include "platform/ScreenReaderState.h"

#include "platform/OutputProcess.h"

namespace ondrel
{

namespace
{
juce::String findTool (const char* name)
{
    for (auto* folder : { "/usr/bin/", "/bin/", "/usr/local/bin/" })
    {
        const juce::File f (juce::String (folder) + name);

        if (f.existsAsFile())
            return f.getFullPathName();
    }

    return {};
}
} // namespace


ScreenReaderState::ScreenReaderState (Query q, const Clock& c)
    : clock (&c)
{
    replaceQuery (std::move (q), false);
}

ScreenReaderState::~ScreenReaderState()
{
    finishBackgroundThread();
}

bool ScreenReaderState::isActive()
{
    const auto now = clock->millisecondCounter();

    if (lastCheck != 0 && (std::uint32_t) (now - lastCheck) <= cacheMillis)
        return answer.load();

    if (askInBackground)
    {
        // While the previous question is still out, the last answer stands; the next
        // call after it returns starts a new one.
        if (pending.load())
            return answer.load();

        ++queries;
        startBackgroundQuery();
    }
    else
    {
        ++queries;
        answer.store (query());
    }

    // 0 means "never checked", so a check at counter 0 is stored as 1.
    lastCheck = now == 0 ? 1u : now;
    return answer.load();
}

void ScreenReaderState::startBackgroundQuery()
{
    finishBackgroundThread(); // the previous thread has answered; this only reaps it

    pending.store (true);
    asker = std::thread ([this, q = query, asked = generation.load()]
    {
        const auto result = q();

        if (generation.load() == asked)
            answer.store (result);

        pending.store (false);
    });
}

void ScreenReaderState::finishBackgroundThread()
{
    if (asker.joinable())
        asker.join();
}

void ScreenReaderState::replaceQuery (Query newQuery, bool inBackground)
{
    if (newQuery == nullptr)
    {
        query = [] { return queryDesktop(); };
        askInBackground = true;
    }
    else
    {
        query = std::move (newQuery);
        askInBackground = inBackground;
    }

    invalidate();
}

void ScreenReaderState::setQuery (Query newQuery)
{
    replaceQuery (std::move (newQuery), false);
}

void ScreenReaderState::setBackgroundQuery (Query newQuery)
{
    replaceQuery (std::move (newQuery), true);
}

void ScreenReaderState::setClock (const Clock& newClock)
{
    clock = &newClock;
    invalidate();
}

void ScreenReaderState::invalidate() noexcept
{
    ++generation;
    lastCheck = 0;
    answer.store (false);
}

ScreenReaderState& ScreenReaderState::shared()
{
    static ScreenReaderState state;
    return state;
}

//==============================================================================
juce::String ScreenReaderState::runWithTimeout (const juce::StringArray& arguments, int timeoutMs)
{
    if (arguments.isEmpty())
        return {};

    // Only absolute tool paths that exist are run; a missing tool simply answers nothing.
    if (! juce::File::isAbsolutePath (arguments[0]) || ! juce::File (arguments[0]).existsAsFile())
        return {};

    // Not juce::ChildProcess: its pipe is closed twice once read (see OutputProcess), and this
    // runs on a thread of its own beside the start's file reads.
    OutputProcess process;

    if (! process.start (arguments, OutputProcess::Streams::outputOnly))
        return {};

    const auto started = juce::Time::getMillisecondCounter();
    const auto output = process.readAll (timeoutMs);
    const auto left = juce::jmax (0, timeoutMs - (int) (juce::Time::getMillisecondCounter() - started));

    if (! process.waitForExit (left))
    {
        // Collected after the kill, so that a tool that keeps hanging leaves no zombies behind.
        process.kill();
        process.waitForExit (1000);
        return {};
    }

    if (process.exitCode() != 0)
        return {};

    return output;
}

bool ScreenReaderState::parseSwitchAnswer (const juce::String& output)
{
    auto text = output.trim();

    if (text.startsWith ("b "))
        text = text.substring (2).trim();

    return text == "true";
}

bool ScreenReaderState::queryDesktop (int timeoutMs)
{
    // AT-SPI's status object on the session bus: true while assistive technology is on.
    const auto busctl = findTool ("busctl");

    if (busctl.isNotEmpty()
         && parseSwitchAnswer (runWithTimeout ({ busctl, "--user", "get-property", "org.a11y.Bus", "/org/a11y/bus",
                                                 "org.a11y.Status", "IsEnabled" }, timeoutMs)))
        return true;

    // GNOME's switch for toolkit accessibility, set when a screen reader is turned on.
    const auto gsettings = findTool ("gsettings");

    return gsettings.isNotEmpty()
        && parseSwitchAnswer (runWithTimeout ({ gsettings, "get", "org.gnome.desktop.interface",
                                                "toolkit-accessibility" }, timeoutMs));
}

} // namespace ondrel
