#pragma once

#include "core/XmlParseGuard.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ondrel
{

//==============================================================================
/*  The one way into XML for everything read from outside: settings, presets,
    projects, kits, manifests. The text is made well-formed UTF-8 (stringFromUtf8Safely
    / sanitisedUtf8), walked by checkXmlForParser and only then parsed by
    juce::XmlDocument, from text, so no external document type or entity is ever
    loaded. Any thread.
*/

/** The root element of the text, or nullptr when it is refused or not XML. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** As above with other limits; whyNot (when given) receives the reason of a refusal. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, const XmlLimits& limits,
                                                  juce::String* whyNot = nullptr,
                                                  BlankText blankText = BlankText::dropped);

/** The root element of the file: read only when it is a regular file of at most
    limits.maxFileBytes bytes, then as parseXmlSafely. nullptr for a missing, unreadable,
    refused or malformed file. */
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file);

/** As above with other limits; whyNot (when given) receives the reason of a refusal. */
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits,
                                                      juce::String* whyNot = nullptr,
                                                      BlankText blankText = BlankText::dropped);

//==============================================================================
/*  The framework's single-line writer (TextFormat::singleLine, as its settings files use
    to hand back an XML value) prints a null pointer for an element that follows a text
    and has children or long attributes. These write the same text without that fault.
*/

/** True when the framework's single-line writer can write the element: no element in
    it follows a text sibling. */
bool frameworkWritesOnOneLine (const juce::XmlElement& element);

/** The text the framework's single-line writer makes of the element (no header), for
    any element. Recursion is bounded by the depth the door allows. */
juce::String singleLineXmlText (const juce::XmlElement& element);

//==============================================================================
/*  The framework's document writer puts a carriage return in a text as it stands, and an
    XML reader reads every CR LF or lone CR in a text as a line feed, so the text would
    not come back. These write it as the reference "&#13;", which reads back as a CR.
*/

/** The document text of the element in the format, its line breaks between elements
    always a line feed and every CR in a text written as "&#13;". */
juce::String xmlDocumentText (const juce::XmlElement& element, juce::XmlElement::TextFormat format);

/** Writes xmlDocumentText to the file (UTF-8, no byte-order mark) through a temporary
    file that then replaces it; true when written. */
bool writeXmlDocument (const juce::File& file, const juce::XmlElement& element, const juce::XmlElement::TextFormat& format);

} // namespace ondrel
