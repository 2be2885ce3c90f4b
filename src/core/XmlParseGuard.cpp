#include "core/XmlParseGuard.h"

#include "core/SafeUtf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ondrel
{
namespace
{
using juce::juce_wchar;

// The parser's test for the characters of a tag, attribute or entity name.
bool isIdentifierChar (juce_wchar c) noexcept
{
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

    if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
        return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// The character at p in a well-formed UTF-8 text, and its length in bytes.
juce_wchar decodeAt (const char* p, int& length) noexcept
{
    const auto lead = (unsigned char) p[0];

    if (lead < 0x80)
    {
        length = 1;
        return lead;
    }

    length = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : 2);
    juce_wchar c = lead & (0x7F >> length);

    for (int i = 1; i < length; ++i)
        c = (c << 6) | ((unsigned char) p[i] & 0x3F);

    return c;
}

bool startsWith (const char* p, const char* end, const char* literal) noexcept
{
    const auto n = std::strlen (literal);
    return (std::size_t) (end - p) >= n && std::memcmp (p, literal, n) == 0;
}

bool startsWithIgnoringCase (const char* p, const char* end, const char* literal) noexcept
{
    const auto n = std::strlen (literal);

    if ((std::size_t) (end - p) < n)
        return false;

    for (std::size_t i = 0; i < n; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce_wchar) (unsigned char) p[i]) != (juce_wchar) literal[i])
            return false;

    return true;
}

// The white space that the parser skips in front of markup, as bytes.
bool isBlankByte (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/** A part of the checked text that the parser is given in another form. */
struct Replacement
{
    const char* start;
    const char* stop;
    std::string with;
};

const char* find (const char* from, const char* end, const char* literal) noexcept
{
    const std::string_view haystack (from, (std::size_t) (end - from));
    const auto at = haystack.find (literal);
    return at == std::string_view::npos ? nullptr : from + at;
}

//==============================================================================
/*  The parser looks declared entities up in the document type's tokens, the first
    time one is used: it splits the declaration at blanks (quoted strings kept whole)
    and, for each use, walks the tokens to the first "<!ENTITY" followed by the name.
    This does the same with the same framework calls, once, and keeps an index, so
    that each use costs nothing here but is counted at what it costs the parser.
*/
class EntityTable
{
public:
    explicit EntityTable (juce::String documentType) : dtdText (std::move (documentType)) {}

    struct Found
    {
        juce::String value;   // what the parser puts in place of the reference
        std::size_t steps;    // the tokens the parser compares to find it
    };

    Found lookUp (const juce::String& name)
    {
        load();
        const auto at = firstDeclaration.find (name.toStdString());

        if (at == firstDeclaration.end())
            return { name, (std::size_t) tokens.size() };   // unknown: the parser keeps the name as text

        const auto index = at->second;
        return { tokens[index + 1].trimCharactersAtEnd (">").trim().unquoted(), (std::size_t) index + 1 };
    }

private:
    void load()
    {
        if (loaded)
            return;

        loaded = true;

        if (dtdText.isEmpty())
            return;

        dtdText = dtdText.trimCharactersAtEnd (">");
        tokens.addTokens (dtdText, true);

        if (tokens[tokens.size() - 2].equalsIgnoreCase ("system") && tokens[tokens.size() - 1].isQuotedString())
        {
            // An external document type: the parser has no source to load it from.
            tokens.clear();
        }
        else
        {
            tokens.clear();
            const auto openBracket = dtdText.indexOfChar ('[');

            if (openBracket > 0)
            {
                const auto closeBracket = dtdText.lastIndexOfChar (']');

                if (closeBracket > openBracket)
                    tokens.addTokens (dtdText.substring (openBracket + 1, closeBracket), true);
            }
        }

        for (int i = 0; i < tokens.size(); ++i)
            if (tokens[i - 1].equalsIgnoreCase ("<!entity"))
                firstDeclaration.emplace (tokens[i].toStdString(), i);
    }

    juce::String dtdText;
    bool loaded = false;
    juce::StringArray tokens;
    std::unordered_map<std::string, int> firstDeclaration;
};

//==============================================================================
/*  A well-formedness walk over the document up to the end of its root element, with an
    explicit stack of open elements instead of recursion. It accepts a little less than
    the parser (tags must match and be written plainly, references must be complete),
    so that what it accepts the parser reads the same way, in linear time.
*/
class XmlWalk
{
public:
    XmlWalk (const juce::String& source, const XmlLimits& limitsToUse, BlankText blanks)
        : begin (source.toRawUTF8()),
          end (begin + std::strlen (begin)),
          p (begin),
          limits (limitsToUse),
          maxExpansion ((std::size_t) 4 * (std::size_t) (end - begin) + 65536),
          keepBlanks (blanks == BlankText::kept)
    {
    }

    bool run()
    {
        if (! skipMisc())
            return false;

        if (startsWith (p, end, "<!DOCTYPE"))
        {
            if (! readDocumentType() || ! skipMisc())
                return false;
        }

        if (p >= end || *p != '<')
            return fail ("no root element");

        return readRootElement();
    }

    juce::String reason;
    std::size_t rootStartTagEnd = 0;
    std::vector<Replacement> replacements;   // in the order of the text

private:
    const char* const begin;
    const char* const end;
    const char* p;
    const XmlLimits& limits;
    const std::size_t maxExpansion;
    const bool keepBlanks;

    std::unique_ptr<EntityTable> entities;
    std::vector<std::string_view> open;
    std::unordered_set<std::string_view> names;
    long long nodes = 0;
    std::size_t expanded = 0;
    std::uint64_t attributeCopying = 0;
    long long lastCharacter = -1;
    std::size_t lookUpSteps = 0;
    bool inText = false;

    static constexpr std::size_t maxLookUpSteps = 4000000;

    bool fail (const char* why)
    {
        reason = why;
        return false;
    }

    bool countNode()
    {
        return ++nodes <= limits.maxNodes || fail ("too many elements");
    }

    juce_wchar peek (int& length) const noexcept
    {
        if (p >= end)
        {
            length = 0;
            return 0;
        }

        return decodeAt (p, length);
    }

    void skipSpaces() noexcept
    {
        for (int length = 0; p < end;)
        {
            const auto c = peek (length);

            if (! juce::CharacterFunctions::isWhitespace (c))
                break;

            p += length;
        }
    }

    bool skipPast (const char* from, const char* terminator, const char* why)
    {
        const auto* found = find (from, end, terminator);

        if (found == nullptr)
            return fail (why);

        p = found + std::strlen (terminator);
        return true;
    }

    // White space, comments and processing instructions before the root element, as the
    // parser skips them there.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpaces();

            if (startsWith (p, end, "<!--"))
            {
                if (! skipPast (p + 4, "-->", "unterminated comment"))
                    return false;
            }
            else if (startsWith (p, end, "<?"))
            {
                if (! skipPast (p + 2, "?>", "unterminated processing instruction"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool readDocumentType()
    {
        // The parser counts angle brackets, whatever stands between them.
        p += 9;
        const auto* start = p;

        for (int level = 1; level > 0; ++p)
        {
            if (p >= end)
                return fail ("unterminated document type");

            if (*p == '<')
                ++level;
            else if (*p == '>')
                --level;
            else if (*p == '%')
                return fail ("parameter entities");
        }

        entities = std::make_unique<EntityTable> (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p - 1)).trim());
        return true;
    }

    std::string_view readName()
    {
        const auto* start = p;

        for (int length = 0; p < end;)
        {
            const auto c = peek (length);

            if (! isIdentifierChar (c))
                break;

            p += length;
        }

        return { start, (std::size_t) (p - start) };
    }

    bool registerName (std::string_view name)
    {
        names.insert (name);
        return (int) names.size() <= limits.maxDistinctNames || fail ("too many different names");
    }

    // At "&": moves past a reference as the parser reads it; lastCharacter becomes the
    // value of a character reference, else -1.
    bool readReference (bool inContent)
    {
        const auto* q = p + 1;
        lastCharacter = -1;

        for (const char* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (q, end, predefined))
            {
                p = q + std::strlen (predefined);
                return true;
            }
        }

        if (q < end && *q == '#')
        {
            ++q;
            const bool hex = q < end && (*q == 'x' || *q == 'X');
            q += hex ? 1 : 0;
            std::uint64_t value = 0;
            int digits = 0;

            for (; q < end && *q != ';'; ++q)
            {
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce_wchar) (unsigned char) *q)
                                       : (*q >= '0' && *q <= '9' ? *q - '0' : -1);

                if (digit < 0 || ++digits > (hex ? 8 : 12))
                    return fail ("bad character reference");

                value = value * (hex ? 16 : 10) + (std::uint64_t) digit;
            }

            if (digits == 0 || q >= end)
                return fail ("bad character reference");

            // The parser would put these into the text as they are, and no well-formed
            // text can hold them.
            if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
                replacements.push_back ({ p, q + 1, "&#65533;" });

            lastCharacter = (long long) value;
            p = q + 1;
            return true;
        }

        p = q;
        const auto name = readName();

        if (name.empty() || p >= end || *p != ';')
            return fail ("bad entity reference");

        ++p;

        // Without a document type the parser keeps the name as text, at no cost.
        if (entities == nullptr)
            return true;

        const auto found = entities->lookUp (juce::String::fromUTF8 (name.data(), (int) name.size()));
        lookUpSteps += found.steps;
        expanded += found.value.getNumBytesAsUTF8();

        if (found.value.containsChar ('&'))
            return fail ("entity that refers to other entities");

        if (inContent && found.value.startsWithChar ('<') && found.value[1] != 0)
            return fail ("entity that expands into markup");

        if (expanded > maxExpansion)
            return fail ("entities expand to far more text than the document holds");

        if (lookUpSteps > maxLookUpSteps)
            return fail ("too many entity uses");

        return true;
    }

    // At "<" of a start tag at the given level. Leaves `open` one longer unless the
    // element closed itself.
    bool readStartTag (int level)
    {
        if (level > limits.maxDepth)
            return fail ("nested too deeply");

        ++p;
        const auto name = readName();

        if (name.empty())
            return fail ("tag name missing");

        if (! registerName (name) || ! countNode())
            return false;

        for (;;)
        {
            skipSpaces();

            if (p >= end)
                return fail ("unterminated tag");

            if (p[0] == '/' && p + 1 < end && p[1] == '>')
            {
                p += 2;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                open.push_back (name);
                return true;
            }

            const auto attribute = readName();

            if (attribute.empty())
                return fail ("bad character in a tag");

            if (! registerName (attribute) || ! countNode())
                return false;

            skipSpaces();

            if (p >= end || *p != '=')
                return fail ("attribute without a value");

            ++p;
            skipSpaces();

            if (p >= end || (*p != '"' && *p != '\''))
                return fail ("attribute value not quoted");

            const char quote = *p++;
            const auto* valueStart = p;
            const auto expandedBefore = expanded;
            std::uint64_t references = 0;

            for (;;)
            {
                if (p >= end)
                    return fail ("unterminated attribute value");

                if (*p == quote)
                {
                    ++p;
                    break;
                }

                if (*p == '&')
                {
                    ++references;

                    if (! readReference (false))
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            // The parser appends each reference and each run between them to the value,
            // copying all of it each time.
            attributeCopying += references * (std::uint64_t) ((std::size_t) (p - valueStart) + expanded - expandedBefore);

            if (attributeCopying > limits.maxAttributeCopying)
                return fail ("attribute values with too many references");
        }
    }

    bool startText()
    {
        if (inText)
            return true;

        inText = true;
        return countNode();
    }

    // The parser skips white space in front of markup, so an element holding only blanks
    // reads as empty. Where they are to be kept they are given to it as a CDATA section,
    // which it always keeps as it stands.
    void keepBlankContent (const char* start)
    {
        if (! keepBlanks || start == nullptr || start == p)
            return;

        std::string with ("<![CDATA[");

        for (const auto* c = start; c < p; ++c)
        {
            // A reference to a blank stands for it as it is.
            if (*c == '&')
            {
                const bool hex = c[2] == 'x' || c[2] == 'X';
                const auto* stop = static_cast<const char*> (std::memchr (c, ';', (std::size_t) (p - c)));
                with += (char) std::strtol (std::string (c + (hex ? 3 : 2), stop).c_str(), nullptr, hex ? 16 : 10);
                c = stop;
                continue;
            }

            // Line ends as the parser reads them in text: CR LF and CR alone become LF.
            if (*c == '\r' && c + 1 < p && c[1] == '\n')
                continue;

            with += *c == '\r' ? '\n' : *c;
        }

        with += "]]>";
        replacements.push_back ({ start, p, std::move (with) });
    }

    bool readRootElement()
    {
        if (! readStartTag (1))
            return false;

        rootStartTagEnd = (std::size_t) (p - begin);

        // Where the content of the innermost open element began, while it is only blanks.
        const char* blankContent = open.empty() ? nullptr : p;

        while (! open.empty())
        {
            if (p >= end)
                return fail ("unclosed element");

            if (*p == '&')
            {
                if (! startText() || ! readReference (true))
                    return false;

                if (! (lastCharacter >= 0 && lastCharacter < 128 && isBlankByte ((char) lastCharacter)))
                    blankContent = nullptr;

                continue;
            }

            if (*p != '<')
            {
                if (! isBlankByte (*p))
                    blankContent = nullptr;

                if (! startText())
                    return false;

                // Multi-byte characters never hold '<' or '&' bytes.
                ++p;
                continue;
            }

            if (startsWith (p, end, "<!--"))
            {
                blankContent = nullptr;

                if (! skipPast (p + 4, "-->", "unterminated comment"))
                    return false;

                continue;
            }

            inText = false;

            if (startsWith (p, end, "</"))
            {
                keepBlankContent (blankContent);
                blankContent = nullptr;
                p += 2;
                const auto name = readName();

                if (name != open.back())
                    return fail ("end tag does not match its start tag");

                skipSpaces();

                if (p >= end || *p != '>')
                    return fail ("bad end tag");

                ++p;
                open.pop_back();
            }
            else if (startsWith (p, end, "<![CDATA["))
            {
                blankContent = nullptr;

                if (! countNode() || ! skipPast (p + 9, "]]>", "unterminated CDATA section"))
                    return false;
            }
            else if (startsWith (p, end, "<?"))
            {
                // The parser never gets past one followed by text.
                return fail ("processing instruction inside an element");
            }
            else
            {
                const auto openBefore = open.size();

                if (! readStartTag ((int) open.size() + 1))
                    return false;

                blankContent = open.size() > openBefore ? p : nullptr;
            }
        }

        return true;
    }
};

juce::String withReplacements (const juce::String& text, const std::vector<Replacement>& replacements)
{
    const char* from = text.toRawUTF8();
    std::string out;
    out.reserve (std::strlen (from) + replacements.size() * 8);

    for (const auto& r : replacements)
    {
        out.append (from, (std::size_t) (r.start - from));
        out.append (r.with);
        from = r.stop;
    }

    out.append (from);
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}
} // namespace

XmlCheck checkXmlForParser (const juce::String& text, const XmlLimits& limits, BlankText blankText)
{
    XmlCheck result;
    // strlen, not getNumBytesAsUTF8: the latter walks characters, which is what an
    // ill-formed text must not have done to it.
    const auto* raw = text.toRawUTF8();

    if (! isWellFormedUtf8 (raw, std::strlen (raw)))
    {
        result.reason = "not well-formed UTF-8";
        return result;
    }

    XmlWalk walk (text, limits, blankText);

    if (! walk.run())
    {
        result.reason = walk.reason;
        return result;
    }

    result.safe = true;
    result.text = walk.replacements.empty() ? text : withReplacements (text, walk.replacements);
    result.rootStartTagEnd = walk.rootStartTagEnd;

    return result;
}

bool isSafeForXmlParser (const juce::String& text, int maxDepth)
{
    XmlLimits limits;
    limits.maxDepth = maxDepth;
    return checkXmlForParser (text, limits).safe;
}

bool isHarmlessToXmlParser (const juce::String& text, int maxDepth)
{
    const char* raw = text.toRawUTF8();
    const auto numBytes = std::strlen (raw);

    if (! isWellFormedUtf8 (raw, numBytes))
        return false;

    const std::string_view bytes (raw, numBytes);

    // Not markup at its start: the parser gives up at the first character.
    if (*text.getCharPointer().findEndOfWhitespace() != '<')
        return true;

    // "&<" names an entity that the parser reads as markup of its own, where a character
    // reference can be cut off by the end of the name.
    const XmlLimits defaults;
    const auto openings = std::count (bytes.begin(), bytes.end(), '<');
    const auto equals = std::count (bytes.begin(), bytes.end(), '=');
    bool harmless = openings < maxDepth && equals < defaults.maxDistinctNames
                    && bytes.find ("<?") == std::string_view::npos && bytes.find ("<!DOCTYPE") == std::string_view::npos
                    && bytes.find ("&<") == std::string_view::npos;

    // The parser steps over the character that ends a hexadecimal reference, even the
    // end of the text.
    for (auto at = bytes.find ("&#"); harmless && at != std::string_view::npos; at = bytes.find ("&#", at + 2))
    {
        auto i = at + 2;

        if (i < numBytes && (bytes[i] == 'x' || bytes[i] == 'X'))
        {
            ++i;

            while (i < numBytes && juce::CharacterFunctions::getHexDigitValue ((juce_wchar) (unsigned char) bytes[i]) >= 0)
                ++i;

            harmless = i < numBytes;
        }
    }

    return harmless || isSafeForXmlParser (text, maxDepth);
}

} // namespace ondrel
