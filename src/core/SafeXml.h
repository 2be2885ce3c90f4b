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

} // namespace ondrel
