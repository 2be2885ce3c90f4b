#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/*  juce::XmlDocument recurses once per nested element, loops for ever on a processing
    instruction followed by text inside an element, expands declared entities without
    limit and trusts the bytes it is given. Outside texts are walked here, without
    recursion, before it sees them; the doors in SafeXml.h do that for every reader.
*/

/** What an outside XML text may hold. The defaults serve every file the program reads. */
struct XmlLimits
{
    int maxDepth = 256;              ///< the most deeply nested element (the root is level 1)
    int maxNodes = 2000000;          ///< elements, text runs and attributes together
    int maxDistinctNames = 10000;    ///< different tag and attribute names (the framework pools each one)
    std::uint64_t maxAttributeCopying = (std::uint64_t) 1 << 30;   ///< bytes the framework copies to build attribute
                                                                    ///< values: it copies a value again for each reference in it
    std::size_t maxFileBytes = (std::size_t) 64 * 1024 * 1024;   ///< the largest file the file doors read
};

/** What becomes of an element's content that is only white space. */
enum class BlankText
{
    dropped,   ///< as juce::XmlDocument reads it: the element reads as empty
    kept       ///< kept as the element's text, for formats whose values may be only blanks
};

/** The outcome of checkXmlForParser. */
struct XmlCheck
{
    bool safe = false;
    juce::String reason;   ///< why not (for logs and tests), empty when safe
    juce::String text;     ///< when safe: the text to parse (character references to values that
                           ///< are no characters, such as surrogates, made U+FFFD; kept blanks
                           ///< made CDATA)
    std::size_t rootStartTagEnd = 0;   ///< when safe: the byte offset in the checked text just past the root's start tag
};

/** Walks the text as juce::XmlDocument would and says whether the parser may read it.
    Refused: text that is not well-formed UTF-8; elements deeper than maxDepth or more
    nodes or names than the limits; attribute values whose references would make the
    parser copy more than maxAttributeCopying bytes; processing instructions inside the
    root element;
    markup that is not well-formed (unclosed or mismatched tags, bad attributes, bad
    entity or character references); declared entities that expand into markup or other
    entities, or whose uses together expand to more than four times the document's
    length (and 64 kB);
    parameter entities. What follows the root element is not read by the parser and not
    looked at. With BlankText::kept, the content of an element that is only white space
    is given to the parser as a CDATA section, which it keeps. Linear in the length of
    the text. Any thread. */
XmlCheck checkXmlForParser (const juce::String& text, const XmlLimits& limits = {},
                            BlankText blankText = BlankText::dropped);

/** checkXmlForParser with the default limits and the given depth: true when safe. */
bool isSafeForXmlParser (const juce::String& text, int maxDepth);

/** True when juce::XmlDocument may be handed the text even though it need not be XML
    (the framework tries a settings value as XML when it saves or reads it as XML):
    either isSafeForXmlParser accepts it, or it is well-formed UTF-8 that does not begin
    with markup, or one without any of what makes the parser misbehave: no processing
    instruction or document type, fewer "<" than maxDepth, no more "=" than there may be
    names, no entity named like markup ("&<") and no hexadecimal character reference cut
    off by the end. Any thread. */
bool isHarmlessToXmlParser (const juce::String& text, int maxDepth = 256);

} // namespace ondrel
