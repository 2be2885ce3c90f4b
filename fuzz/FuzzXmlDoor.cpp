// The XML door and the UTF-8 layer under it: no input may hang, crash or read out of
// bounds; what the door accepts writes out and reads back the same, also with blanks
// kept; the single-line text is the framework's; a text the guard calls harmless can be
// handed to the framework's parser directly.

#include "FuzzSupport.h"

#include "core/SafeUtf8.h"
#include "core/SafeXml.h"
#include "core/XmlParseGuard.h"

#include <cstring>

using namespace ondrel;

namespace
{
// The framework's single-line writer where it can write the tree (and then ours must
// write the same), else ours.
juce::String written (const juce::XmlElement& element)
{
    const auto ours = singleLineXmlText (element);

    if (frameworkWritesOnOneLine (element))
        fuzz::require (element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) == ours,
                       "the single-line text differs from the framework's");

    return ours;
}

bool wellFormed (const juce::String& text)
{
    const char* raw = text.toRawUTF8();
    return isWellFormedUtf8 (raw, std::strlen (raw));
}

void checkUtf8 (const std::uint8_t* data, std::size_t size, const juce::String& raw)
{
    const auto clean = stringFromUtf8Safely (data, size);
    fuzz::require (wellFormed (clean), "stringFromUtf8Safely gave ill-formed text");
    fuzz::require (sanitisedUtf8 (clean) == clean, "sanitising a sanitised text changed it");

    const char* bytes = clean.toRawUTF8();
    fuzz::require (stringFromUtf8Safely (bytes, std::strlen (bytes)) == clean || clean.startsWithChar (0xFEFF),
                   "reading what was read changed it");

    // A juce::String built from the raw bytes is cut at the first NUL; from there on both
    // roads must agree.
    const auto* nul = static_cast<const std::uint8_t*> (std::memchr (data, 0, size));
    const auto prefix = nul != nullptr ? (std::size_t) (nul - data) : size;
    const bool byteOrderMark = prefix >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    const auto sanitised = sanitisedUtf8 (raw);
    fuzz::require (wellFormed (sanitised), "sanitisedUtf8 gave ill-formed text");

    if (! byteOrderMark)
        fuzz::require (sanitised == stringFromUtf8Safely (data, prefix), "the two UTF-8 roads disagree");
}

void checkDoor (const juce::String& text, const XmlLimits& limits, BlankText blanks)
{
    juce::String why;
    const auto root = parseXmlSafely (text, limits, &why, blanks);

    if (root == nullptr)
    {
        fuzz::require (why.isNotEmpty(), "a refusal without a reason");
        return;
    }

    // Written out, the tree reads back through the door under the same limits, and the
    // second writing is the first, but for CRs: the framework's writer writes a text's
    // line breaks as they are, and its reader reads CR LF and a lone CR as LF.
    const auto once = written (*root);
    const auto again = parseXmlSafely (once, limits, &why, blanks);
    fuzz::require (again != nullptr, "the door refused what it had read and written");

    const auto lineFeeds = [] (const juce::String& s) { return s.replace ("\r\n", "\n").replace ("\r", "\n"); };
    fuzz::require (lineFeeds (written (*again)) == lineFeeds (once), "a read and write changed the document");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto raw = fuzz::rawText (data, size);
    checkUtf8 (data, size, raw);

    // The limits the program uses, and small ones that short inputs can reach.
    checkDoor (raw, XmlLimits(), BlankText::dropped);
    checkDoor (raw, XmlLimits(), BlankText::kept);

    XmlLimits small;
    small.maxDepth = 6;
    small.maxNodes = 40;
    small.maxDistinctNames = 8;
    checkDoor (raw, small, BlankText::dropped);

    // The settings reader hands values that this calls harmless to the framework's
    // parser without the door: that must be safe on its own.
    if (isHarmlessToXmlParser (raw))
        juce::ignoreUnused (juce::parseXML (raw));

    return 0;
}
