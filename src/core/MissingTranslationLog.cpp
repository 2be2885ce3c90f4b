#include "core/MissingTranslationLog.h"

#include "core/AppFolders.h"
#include "platform/NoFollowFile.h"

namespace ondrel
{

MissingTranslationLog::MissingTranslationLog (bool isOn, std::function<juce::File()> folderToUse)
    : enabled (isOn), folder (std::move (folderToUse))
{
}

void MissingTranslationLog::add (const juce::String& text)
{
    if (! enabled)
        return;

    auto key = text.toStdString();
    const std::lock_guard<std::mutex> guard (lock);

    // A text counts as logged from here on, even when the file cannot be written.
    if (! logged.insert (std::move (key)).second)
        return;

    const auto dir = folder != nullptr ? folder() : juce::File();

    if (dir == juce::File() || ! dir.isDirectory())
        return;

    const auto line = lineFor (text);
    appendToFileWithoutFollowingLinks (dir.getChildFile (fileName), line.data(), line.size());
}

juce::File MissingTranslationLog::defaultFolder()
{
    // Never the shared temporary folder, where another user could plant the file first.
    return perUserRuntimeOrDataFolder();
}

std::string MissingTranslationLog::lineFor (const juce::String& text)
{
    return text.replace ("\n", "\\n").toStdString() + "\r\n";
}

} // namespace ondrel
