#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace ondrel
{

//==============================================================================
/**
    The record of texts that had no translation: each text is appended once per run
    as one line to "ondrel-langmiss.txt" in a per-user folder. The set of written texts
    and the file append share one mutex, so add may be called from any thread.
*/
class MissingTranslationLog
{
public:
    /** The log file's name. */
    static constexpr const char* fileName = "ondrel-langmiss.txt";

    /** A log that is on or off for its whole life; folder names the folder at each write. */
    explicit MissingTranslationLog (bool enabled, std::function<juce::File()> folder = defaultFolder);

    /** Appends the text as one line unless logging is off or it was added before. Any thread. */
    void add (const juce::String& text);

    /** True when logging is on. */
    bool isEnabled() const noexcept { return enabled; }

    /** The default folder: $XDG_RUNTIME_DIR when set, else the program data folder. */
    static juce::File defaultFolder();

    /** One line of the file: the text's line feeds as backslash-n, then CR LF, in UTF-8. */
    static std::string lineFor (const juce::String& text);

private:
    const bool enabled;
    std::function<juce::File()> folder;
    std::mutex lock;
    std::set<std::string> logged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingTranslationLog)
};

} // namespace ondrel
