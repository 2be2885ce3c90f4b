#include "core/XmlParseGuard.h"

#include <cstring>

namespace ondrel
{
namespace
{
using juce::CharacterFunctions;
using juce::CharPointer_ASCII;
using juce::juce_wchar;

// The parser's test for the characters of a tag or attribute name.
bool isIdentifierChar (juce_wchar c) noexcept
{
    static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

    if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
        return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

    return CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

juce::String::CharPointerType findEndOfToken (juce::String::CharPointerType p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;

    return p;
}

//==============================================================================
/*  Follows juce::XmlDocument (JUCE 7.0.5) step for step: the same header, document
    type, white-space, comment, tag, attribute, text, CDATA and entity handling, so
    that it reaches exactly the nesting the parser would reach. It keeps no elements
    and no texts, only the level it is at, and gives up as soon as that is too deep
    or the parser would read past the end of a text.
*/
class ParseWalk
{
public:
    ParseWalk (const juce::String& textToWalk, int deepestLevel)
        : input (textToWalk.getCharPointer()), maxDepth (deepestLevel)
    {
    }

    bool isSafe()
    {
        // The parser stops before the root element in each of these cases.
        if (input.isEmpty() || ! parseHeader() || ! parseDocumentType())
            return true;

        if (declaresRiskyEntities())
            return false;

        readNextElement (true, 1);
        return ! unsafe;
    }

private:
    juce::String::CharPointerType input;
    const int maxDepth;
    bool outOfData = false;
    bool unsafe = false;
    juce::String documentType;

    juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    bool parseHeader()
    {
        skipNextWhiteSpace();

        if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = CharacterFunctions::find (input, CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty())
                return false;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        return true;
    }

    bool parseDocumentType()
    {
        if (CharacterFunctions::compareUpTo (input, CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            input += 9;
            const auto start = input;

            for (int n = 1; n > 0;)
            {
                const auto c = readNextChar();

                if (outOfData)
                    return false;

                if (c == '<')
                    ++n;
                else if (c == '>')
                    --n;
            }

            documentType = juce::String (start, input - 1);
        }

        return true;
    }

    // The parser expands a declared entity's value again for every "&" in it, with no
    // limit (an entity that names itself never ends), and parses a value that begins
    // with "<" as elements. Declarations whose values can do neither are harmless.
    bool declaresRiskyEntities() const
    {
        if (! documentType.containsIgnoreCase ("<!entity"))
            return false;

        if (documentType.containsAnyOf ("&%"))
            return true;

        for (auto p = documentType.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p == '<' && p[1] != '!')
                return true;

        return false;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }

            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeComment + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    const auto closeBracket = input.indexOf (CharPointer_ASCII ("?>"));

                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeBracket + 2;
                    continue;
                }
            }

            break;
        }
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData && ! unsafe)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                readEntity();
            }
            else
            {
                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    ++input;
                }
            }
        }
    }

    // True when the parser would make an element here. level is that element's level.
    bool readNextElement (bool alsoParseSubElements, int level)
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return false;

        ++input;
        auto endOfToken = findEndOfToken (input);

        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);

            if (endOfToken == input)
                return false;
        }

        if (level > maxDepth)
        {
            unsafe = true;
            return false;
        }

        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }

            if (c == '>')
            {
                ++input;

                if (alsoParseSubElements)
                    readChildElements (level);

                break;
            }

            if (isIdentifierChar (c))
            {
                const auto attributeNameEnd = findEndOfToken (input);

                if (attributeNameEnd != input)
                {
                    input = attributeNameEnd;
                    skipNextWhiteSpace();

                    if (readNextChar() == '=')
                    {
                        skipNextWhiteSpace();
                        const auto nextChar = *input;

                        if (nextChar == '"' || nextChar == '\'')
                        {
                            readQuotedString();

                            if (unsafe)
                                return false;

                            continue;
                        }
                    }
                    else
                    {
                        return true;
                    }
                }
            }

            break;
        }

        return true;
    }

    void readChildElements (int parentLevel)
    {
        while (! unsafe)
        {
            const auto preWhitespaceInput = input;
            skipNextWhiteSpace();

            if (outOfData)
                break;

            if (*input == '<')
            {
                const auto c1 = input[1];

                if (c1 == '/')
                {
                    const auto closeTag = input.indexOf ((juce_wchar) '>');

                    if (closeTag >= 0)
                        input += closeTag + 1;

                    break;
                }

                if (c1 == '!' && CharacterFunctions::compareUpTo (input + 2, CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;

                    for (;;)
                    {
                        const auto c0 = *input;

                        if (c0 == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        if (c0 == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }

                        ++input;
                    }
                }
                else if (! readNextElement (true, parentLevel + 1))
                {
                    break;
                }
            }
            else
            {
                input = preWhitespaceInput;

                if (! readTextBlock (parentLevel))
                    return;
            }
        }
    }

    // A run of text up to the next tag; false where the parser leaves the element's
    // children altogether (end of the text or an unterminated comment).
    bool readTextBlock (int parentLevel)
    {
        for (;;)
        {
            if (unsafe)
                return false;

            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return false;
                    }

                    input += closeComment + 3;
                    continue;
                }

                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                const auto entity = readEntity();

                if (unsafe)
                    return false;

                // The parser reads an expansion that begins with "<" as elements.
                if (entity.startsWithChar ('<') && entity[1] != 0)
                {
                    const auto oldInput = input;
                    const auto oldOutOfData = outOfData;

                    input = entity.getCharPointer();
                    outOfData = false;

                    while (readNextElement (true, parentLevel + 1))
                        if (unsafe)
                            return false;

                    if (unsafe)
                        return false;

                    input = oldInput;
                    outOfData = oldOutOfData;
                }
            }
            else
            {
                for (;; ++input)
                {
                    auto nextChar = *input;

                    if (nextChar == '\r')
                    {
                        nextChar = '\n';

                        if (input[1] == '\n')
                            continue;
                    }

                    if (nextChar == '<' || nextChar == '&')
                        break;

                    if (nextChar == 0)
                    {
                        outOfData = true;
                        return false;
                    }
                }
            }
        }
    }

    // Moves past an entity as the parser does and returns its expansion as far as it
    // matters here: the name of a named entity (declared ones cannot hold markup once
    // declaresRiskyEntities has passed), one character for the others.
    juce::String readEntity()
    {
        ++input;

        for (const char* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (predefined);

            if (input.compareIgnoreCaseUpTo (CharPointer_ASCII (predefined), length) == 0)
            {
                input += length;
                return "x";
            }
        }

        if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                while (input[0] != ';')
                {
                    if (CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                    {
                        // The parser steps over the character it stopped at, even the
                        // end of the text, and would go on reading whatever follows it.
                        if (input[0] == 0)
                            unsafe = true;

                        break;
                    }

                    ++input;
                }

                if (unsafe)
                    return {};

                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                for (;;)
                {
                    const auto firstChar = input[0];

                    if (firstChar == 0)
                        return {};

                    if (firstChar == ';' || ++numChars > 12)
                        break;

                    ++input;
                }

                ++input;
            }
            else
            {
                return "&";
            }

            return "x";
        }

        const auto nameStart = input;
        const auto closingSemiColon = input.indexOf ((juce_wchar) ';');

        if (closingSemiColon < 0)
        {
            outOfData = true;
            return "&";
        }

        input += closingSemiColon + 1;
        return juce::String (nameStart, (size_t) closingSemiColon);
    }
};
} // namespace

bool isSafeForXmlParser (const juce::String& text, int maxDepth)
{
    return ParseWalk (text, maxDepth).isSafe();
}

} // namespace ondrel
