#include "core/PropertyList.h"

#include "core/DictionaryBuilder.h"
#include "core/SafeNumbers.h"
#include "core/SafeUtf8.h"
#include "core/SafeXml.h"
#include "core/SettingsNotices.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "platform/DurableWriter.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace ondrel
{
namespace
{
const char* const plistDoctype =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

//==============================================================================
// Each element is read once and each dictionary's keys go through one hash; the
// document's keys are held to what the framework's name pool takes quickly.
struct ReadState
{
    ReadState() : budget (maxPlistKeys) {}

    KeyBudget budget;
    bool refused = false;
    bool strayText = false;   ///< text that is no element stood between the elements of a dict or array
};

// Text between the elements of a dict or array is no value: white space is layout (the
// document is parsed with such text kept, so that a string of only blanks keeps them),
// and any other text is damage that is skipped alike, so that it neither takes the place
// of the value after a key nor moves the elements of an array.
bool isBetweenElements (const juce::XmlElement& child, ReadState& state)
{
    if (! child.isTextElement())
        return false;

    if (child.getText().containsNonWhitespaceChars())
        state.strayText = true;

    return true;
}

juce::var elementToVar (const juce::XmlElement& element, int depth, ReadState& state)
{
    if (depth > maxPlistDepth)
    {
        state.refused = true;
        return {};
    }

    const auto& name = element.getTagName();

    if (name == "dict")
    {
        DictionaryBuilder properties;
        juce::String pendingKey;

        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (isBetweenElements (*child, state))
                continue;

            if (child->getTagName() == "key")
            {
                pendingKey = child->getAllSubText().trim();

                if (pendingKey.isNotEmpty() && ! state.budget.admit (pendingKey))
                {
                    state.refused = true;
                    return {};
                }
            }
            else if (pendingKey.isNotEmpty())
            {
                auto value = elementToVar (*child, depth + 1, state);

                if (state.refused)
                    return {};

                properties.add (pendingKey, std::move (value));
                pendingKey.clear();
            }
        }

        auto result = properties.build (state.budget);
        state.refused = state.refused || result.isVoid();
        return result;
    }

    if (name == "array")
    {
        juce::Array<juce::var> items;

        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (isBetweenElements (*child, state))
                continue;

            items.add (elementToVar (*child, depth + 1, state));

            if (state.refused)
                return {};
        }

        return juce::var (std::move (items));
    }

    if (name == "true")
        return true;

    if (name == "false")
        return false;

    if (name == "integer")
    {
        // strtoll: optional sign and digits, stops at the first other character,
        // 0 without digits, saturates out of range.
        const auto text = element.getAllSubText().trim();
        errno = 0;
        return (juce::int64) std::strtoll (text.toRawUTF8(), nullptr, 10);
    }

    if (name == "real")
        return readDecimalSafely (element.getAllSubText().trim());

    if (name == "string")
        return element.getAllSubText();

    return {};
}

std::unique_ptr<juce::XmlElement> textElement (const char* tag, const juce::String& text)
{
    auto element = std::make_unique<juce::XmlElement> (tag);
    element->addTextElement (text);
    return element;
}

juce::XmlElement::TextFormat plistFormat()
{
    juce::XmlElement::TextFormat format;
    format.dtd = plistDoctype;
    format.lineWrapLength = 100000;
    format.newLineChars = "\n";
    return format;
}

std::unique_ptr<juce::XmlElement> plistRoot (const juce::var& value)
{
    if (! (value.isArray() || value.isObject()))
        return {};

    auto converted = varToPlistElement (value);

    if (converted == nullptr)
        return {};

    auto root = std::make_unique<juce::XmlElement> ("plist");
    root->setAttribute ("version", "1.0");
    root->addChildElement (converted.release());
    return root;
}
} // namespace

//==============================================================================
juce::String plistRealText (double value)
{
    // std::to_chars writes exactly what "%.*g" writes in the C locale, whatever locale
    // the process runs in, and std::from_chars reads as strtod does there.
    char buffer[64];

    for (int precision = 15; precision <= 17; ++precision)
    {
        const auto written = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, precision);
        double readBack = 0.0;
        const auto read = std::from_chars (buffer, written.ptr, readBack);

        if (read.ec == std::errc() && read.ptr == written.ptr && readBack == value)
            return juce::String (buffer, (size_t) (written.ptr - buffer));
    }

    const auto written = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 17);
    return juce::String (buffer, (size_t) (written.ptr - buffer));
}

juce::var plistElementToVar (const juce::XmlElement& element, bool* heldStrayText)
{
    ReadState state;
    auto result = elementToVar (element, 1, state);

    if (state.refused)
        return {};

    if (heldStrayText != nullptr)
        *heldStrayText = state.strayText;

    return result;
}

std::unique_ptr<juce::XmlElement> varToPlistElement (const juce::var& value)
{
    if (value.isArray())
    {
        auto element = std::make_unique<juce::XmlElement> ("array");

        // Every element keeps its place: one without an element of its own (void, as the
        // reader reads an element it does not keep) is written as an empty data element,
        // which reads back as void, so the elements after it stay where they were.
        for (const auto& item : *value.getArray())
        {
            auto child = varToPlistElement (item);
            element->addChildElement (child != nullptr ? child.release() : new juce::XmlElement ("data"));
        }

        return element;
    }

    if (value.isObject())
    {
        auto* object = value.getDynamicObject();

        if (object == nullptr)
            return {};

        auto element = std::make_unique<juce::XmlElement> ("dict");

        for (const auto& property : object->getProperties())
        {
            if (auto child = varToPlistElement (property.value))
            {
                element->addChildElement (textElement ("key", property.name.toString()).release());
                element->addChildElement (child.release());
            }
        }

        return element;
    }

    if (value.isBool())
        return std::make_unique<juce::XmlElement> ((bool) value ? "true" : "false");

    if (value.isInt() || value.isInt64())
        return textElement ("integer", juce::String ((juce::int64) value));

    if (value.isDouble())
        return textElement ("real", plistRealText ((double) value));

    if (value.isString())
        return textElement ("string", value.toString());

    return {};
}

juce::var readPlistFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    juce::String text;
    if (! loadTextFileSafely (file, maxPlistFileBytes, text))
        return {};

    return readPlistText (text, file);
}

juce::var readPlistText (const juce::String& text, const juce::File& file)
{
    XmlLimits limits;
    limits.maxDepth = maxPlistDepth;
    limits.maxFileBytes = maxPlistFileBytes;
    const auto root = parseXmlSafely (text, limits, nullptr, BlankText::kept);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("plist"))
        return {};

    for (auto* child = root->getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement() || ! child->getTagName().equalsIgnoreCase ("dict"))
            continue;

        bool strayText = false;
        auto result = plistElementToVar (*child, &strayText);

        // What was read is kept; the user hears once a run that the file was damaged.
        if (strayText && ! result.isVoid())
            reportSettingsProblem ("unreadable parts:" + file.getFullPathName(),
                                   translate ("Parts of this file could not be read and were left out:") + "\n"
                                       + file.getFullPathName());

        return result;
    }

    return {};
}

juce::String plistDocumentText (const juce::var& value)
{
    const auto root = plistRoot (value);
    return root != nullptr ? xmlDocumentText (*root, plistFormat()) : juce::String();
}

bool handPlistFileToWriter (const juce::File& file, const juce::var& value, std::function<void (bool written, int error)> written,
                            int* notHanded)
{
    int ignored = 0;
    auto& error = notHanded != nullptr ? *notHanded : ignored;
    error = file == juce::File() ? ENOENT : file.isDirectory() ? EISDIR : 0;
    if (error != 0)
        return false;

    const auto text = plistDocumentText (value);
    if (text.isEmpty())
        return false;

    error = makeFolderForWrite (file.getParentDirectory());
    if (error != 0)
        return false;

    DurableWriter::shared().replaceTextTellingError (file, text, std::move (written));
    return true;
}

bool writePlistFile (const juce::File& file, const juce::var& value)
{
    // The final move would remove an empty folder of that name to put the file there.
    if (file == juce::File() || file.isDirectory())
        return false;

    const auto root = plistRoot (value);

    if (root == nullptr)
        return false;

    if (file.getParentDirectory().createDirectory().failed())
        return false;

    return writeXmlDocument (file, *root, plistFormat());
}

} // namespace ondrel
