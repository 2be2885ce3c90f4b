#include "core/SafeXml.h"

#include "core/SafeUtf8.h"

namespace ondrel
{

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    return parseXmlSafely (text, XmlLimits());
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, const XmlLimits& limits, juce::String* whyNot)
{
    auto check = checkXmlForParser (sanitisedUtf8 (text), limits);

    if (! check.safe)
    {
        if (whyNot != nullptr)
            *whyNot = check.reason;

        return {};
    }

    // No input source: the parser cannot open anything the document names.
    juce::XmlDocument document (check.text);
    auto root = document.getDocumentElement();

    if (root == nullptr && whyNot != nullptr)
        *whyNot = document.getLastParseError();

    return root;
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    return parseXmlFileSafely (file, XmlLimits());
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits, juce::String* whyNot)
{
    juce::String text;

    if (! loadTextFileSafely (file, limits.maxFileBytes, text, whyNot))
        return {};

    return parseXmlSafely (text, limits, whyNot);
}

} // namespace ondrel
