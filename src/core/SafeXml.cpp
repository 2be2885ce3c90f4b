/*
 * Turns text or files from outside into XML trees, and trees back into text. Reading goes one way:
 * a file is loaded as text, the text is repaired and checked, and the parser gets only what the
 * check handed back; the first step that refuses ends it with nullptr. Writing has two paths: a
 * one-line writer that walks the tree itself, and the framework's document writer, whose carriage
 * returns are escaped afterwards. No state is kept between calls.
 */
#include "core/SafeXml.h"

#include "core/SafeUtf8.h"
#include "platform/FileEntries.h"

namespace ondrel
{
namespace
{
juce::XmlElement::TextFormat oneLine()
{
    return juce::XmlElement::TextFormat().singleLine().withoutHeader();
}

// The framework's own escaping, taken from what it writes for a lone element: its
// rules differ for text and attribute values.
juce::String escapedText (const juce::String& text)
{
    juce::XmlElement holder ("t");
    holder.addTextElement (text);
    const auto written = holder.toString (oneLine());
    // The text "a<b" is written in 13 characters, and cutting from 3 to 9 leaves "a&lt;b".
    return written.substring (3, written.length() - 4);   // inside "<t>" ... "</t>"
}

juce::String escapedAttribute (const juce::String& value)
{
    juce::XmlElement holder ("t");
    holder.setAttribute ("a", value);
    const auto written = holder.toString (oneLine());
    return written.substring (6, written.length() - 3);   // inside "<t a=\"" ... "\"/>"
}

void writeOnOneLine (const juce::XmlElement& element, juce::MemoryOutputStream& out)
{
    // Handled first, since a text node has no tag name or attributes to write.
    if (element.isTextElement())
    {
        out << escapedText (element.getText());
        return;
    }

    // Names are written as they stand; a name given twice is written twice.
    out << "<" << element.getTagName();

    for (int i = 0; i < element.getNumAttributes(); ++i)
        out << " " << element.getAttributeName (i) << "=\"" << escapedAttribute (element.getAttributeValue (i)) << "\"";

    if (element.getFirstChildElement() == nullptr)
    {
        out << "/>";
        return;
    }

    out << ">";

    // Nothing is put between the children: added white space could be read back as part of a text.
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        writeOnOneLine (*child, out);

    out << "</" << element.getTagName() << ">";
}

bool followsNoText (const juce::XmlElement& element)
{
    bool lastWasText = false;

    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            lastWasText = true;
            continue;
        }

        // The flag needs no reset, as the first element after a text ends the walk. An element
        // followed by a text passes; a text followed by an element does not, at any depth.
        if (lastWasText || ! followsNoText (*child))
            return false;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    return parseXmlSafely (text, XmlLimits());
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, const XmlLimits& limits, juce::String* whyNot,
                                                  BlankText blankText)
{
    auto check = checkXmlForParser (sanitisedUtf8 (text), limits, blankText);

    if (! check.safe)
    {
        if (whyNot != nullptr)
            *whyNot = check.reason;

        return {};
    }

    // No input source: the parser cannot open anything the document names.
    juce::XmlDocument document (check.text);
    auto root = document.getDocumentElement();

    // Text that passed the check can still fail to parse, and the parser's message is then the
    // reason. On success whyNot keeps what it held.
    if (root == nullptr && whyNot != nullptr)
        *whyNot = document.getLastParseError();

    return root;
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    return parseXmlFileSafely (file, XmlLimits());
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits, juce::String* whyNot,
                                                      BlankText blankText)
{
    juce::String text;

    // On failure the loader has already filled whyNot.
    if (! loadTextFileSafely (file, limits.maxFileBytes, text, whyNot))
        return {};

    return parseXmlSafely (text, limits, whyNot, blankText);
}

bool frameworkWritesOnOneLine (const juce::XmlElement& element)
{
    return followsNoText (element);
}

juce::String singleLineXmlText (const juce::XmlElement& element)
{
    juce::MemoryOutputStream out;
    writeOnOneLine (element, out);
    return out.toUTF8();
}

juce::String xmlDocumentText (const juce::XmlElement& element, juce::XmlElement::TextFormat format)
{
    // With line feeds between elements, a CR can only stand in a text: attribute values
    // already have theirs written as references.
    format.newLineChars = "\n";
    // The replacement must come after toString, which would escape the ampersand of a reference
    // put in earlier. A text of a, CR, LF, b comes out as a, "&#13;", LF, b.
    return element.toString (format).replace ("\r", "&#13;");
}

bool writeXmlDocument (const juce::File& file, const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    return replaceFileText (file, xmlDocumentText (element, format));
}

} // namespace ondrel
