/*
 * Locates and tests marker files, replaces small text files, and reduces a version text to its
 * leading numbers. Both writers turn down a null File or a folder before replacing anything.
 * writeVersionMarker drops the writer's result, so a caller that depends on the marker has to look
 * for it afterwards, as migrateOldData does.
 */
#include "core/MarkerFiles.h"

#include "core/AppFolders.h"
#include "core/SafeUtf8.h"
#include "platform/FileEntries.h"

namespace ondrel
{

juce::File programDataMarker (const char* name)
{
    return programDataFolder().getChildFile (name);
}

bool isMarkerSet (const juce::File& marker)
{
    return marker.existsAsFile();
}

bool writeSmallTextFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    return replaceFileText (file, text, "\r\n");
}

bool writeLogTextFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    return replaceFileTextWithoutSync (file, text, "\r\n");
}

juce::String parseAppVersion (const juce::String& versionText)
{
    juce::StringArray kept;
    // The framework's tokeniser loses count on bytes that are not UTF-8.
    const auto parts = juce::StringArray::fromTokens (sanitisedUtf8 (versionText), ".", {});

    for (const auto& part : parts)
    {
        if (kept.size() == 3)
            break;

        const auto digits = part.initialSectionContainingOnly ("0123456789");

        if (digits.isEmpty())
            break;

        kept.add (digits);

        // Digits with a tail end the version: "4.10rc.7" keeps 4, then 10, and never reaches 7. An
        // empty part ends it above, so "1..3" gives "1".
        if (digits.length() < part.length())
            break;
    }

    return kept.joinIntoString (".");
}

void writeVersionMarker (const juce::File& folder, const juce::String& versionText)
{
    if (! folder.isDirectory())
        return;

    writeSmallTextFile (folder.getChildFile (MarkerNames::versionMarker), versionText);
}

} // namespace ondrel
