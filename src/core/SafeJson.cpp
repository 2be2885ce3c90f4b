/*
 * Turns JSON text into a tree of juce::var values, keeping the containers that are still open on
 * an explicit stack instead of the call stack. parseJsonFileSafely loads a text and hands it to
 * parseJsonSafely, which runs a one-use JsonReader over it and delivers the tree only when the
 * whole read succeeds. In the reader, a single cursor, p, is shared by the helper methods: read
 * fetches a scalar or opens a container, stores each finished value in the topmost frame and
 * closes frames as their brackets arrive. A method that refuses the text records why and returns
 * false, which its callers pass straight up.
 */
#include "core/SafeJson.h"

#include "core/DictionaryBuilder.h"
#include "core/SafeUtf8.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace ondrel
{
namespace
{
using juce::juce_wchar;

// strtod reads the decimal point of the process's locale; JSON always has ".".
double parseDouble (const std::string& token, std::size_t& consumed)
{
    // Made once, on first use; C++ initialises a local static thread-safely, so parses on several
    // threads can share it.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    char* stop = nullptr;
    const double value = strtod_l (token.c_str(), &stop, cLocale);
    consumed = (std::size_t) (stop - token.c_str());
    return value;
}

void appendUtf8 (std::string& out, juce_wchar c)
{
    // UTF-8 needs at most 4 bytes for a character. The writer adds no terminator, so the length
    // comes from how far it moved.
    char buffer[8];
    auto* start = buffer;
    juce::CharPointer_UTF8 writer (start);
    writer.write (c);
    out.append (buffer, (std::size_t) (writer.getAddress() - buffer));
}

//==============================================================================
class JsonReader
{
public:
    // Keeps pointers into the text and a reference to the limits, so both must outlive the reader.
    // The text ends at its first NUL.
    JsonReader (const char* text, const JsonLimits& limitsToUse)
        : p (text), end (text + std::strlen (text)), limits (limitsToUse), budget (limitsToUse.maxDistinctKeys)
    {
    }

    bool read (juce::var& result)
    {
        skipSpaces();

        if (p >= end)
            return fail ("no object or array");

        if (*p != '{' && *p != '[')
            return fail ("expected '{' or '['");

        // Each pass reads one scalar or opens one container. For [1, {"a": 2}]: '[' pushes a
        // frame, 1 goes into it, '{' pushes a second frame and reads the key a, 2 is stored under
        // a, '}' turns that frame into a value which goes into the array, and ']' leaves the stack
        // empty, so the array is the result.
        for (;;)
        {
            juce::var value;
            bool complete = false;

            if (! readValueOrOpen (value, complete))
                return false;

            if (! complete)
                continue;

            // Put the value into the container it belongs to, and close every container
            // that ends right after it.
            for (;;)
            {
                if (stack.empty())
                {
                    result = std::move (value);
                    return true;
                }

                auto& top = stack.back();

                if (top.isObject)
                    top.object.add (top.key, std::move (value));
                else
                    top.array.add (std::move (value));

                skipSpaces();
                const char closing = top.isObject ? '}' : ']';

                if (p < end && *p == ',')
                {
                    // "[1,]" therefore reads as "[1]". "[,]" is still refused, because right after
                    // the opening bracket only a value or the closing bracket is taken.
                    ++p;
                    skipSpaces();

                    // The framework's parser accepts a comma before the closing bracket.
                    if (p < end && *p == closing)
                    {
                        ++p;

                        // The finished container replaces value, and the next pass stores it in
                        // its parent. The frame behind top is gone after this call, so top must
                        // not be used again before the next pass fetches it anew.
                        if (! close (value))
                            return false;

                        continue;
                    }

                    // The key has to be in the frame before the outer loop reads the value,
                    // because the value is stored under top.key.
                    if (top.isObject && ! readKey())
                        return false;

                    break;
                }

                if (p < end && *p == closing)
                {
                    ++p;

                    if (! close (value))
                        return false;

                    continue;
                }

                return fail (top.isObject ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
    }

    juce::String reason;

private:
    // One open container. isObject decides which of array and object is filled; key holds the name
    // of the member whose value is still being read.
    struct Frame
    {
        explicit Frame (bool object) : isObject (object) {}

        bool isObject;
        juce::Array<juce::var> array;
        DictionaryBuilder object;
        juce::String key;
    };

    const char* p;
    const char* const end;
    const JsonLimits& limits;
    KeyBudget budget;
    std::vector<Frame> stack;
    long long values = 0;

    // Always returns false, so a caller can record the reason and refuse in one statement.
    bool fail (const char* why)
    {
        reason = why;
        return false;
    }

    // Counts scalars and containers alike, but not keys: [1, {"a": 2}] makes 4. A count equal to
    // the limit still passes.
    bool countValue()
    {
        return ++values <= limits.maxValues || fail ("too many values");
    }

    juce_wchar peek (int& length) const noexcept
    {
        if (p >= end)
        {
            length = 0;
            return 0;
        }

        const auto lead = (unsigned char) *p;

        if (lead < 0x80)
        {
            length = 1;
            return lead;
        }

        // Decodes a whole character, so a white-space character of several bytes is recognised and
        // skipped as one. This relies on the text having been made well-formed first.
        juce::CharPointer_UTF8 at (p);
        const auto c = at.getAndAdvance();
        length = (int) (at.getAddress() - p);
        return c;
    }

    juce_wchar next()
    {
        int length = 0;
        const auto c = peek (length);
        p += length;
        return c;
    }

    void skipSpaces() noexcept
    {
        for (int length = 0; p < end;)
        {
            if (! juce::CharacterFunctions::isWhitespace (peek (length)))
                break;

            p += length;
        }
    }

    // Builds the value before popping, since top refers into the stack. A void from the builder
    // means that it refused the dictionary, and the whole read then fails.
    bool close (juce::var& value)
    {
        auto& top = stack.back();

        if (top.isObject)
        {
            value = top.object.build (budget);

            if (value.isVoid())
                return fail ("dictionaries too large");
        }
        else
        {
            value = juce::var (std::move (top.array));
        }

        stack.pop_back();
        return true;
    }

    // At a value: reads a whole scalar or an empty container (complete), or opens a
    // container whose first element is still to come.
    bool readValueOrOpen (juce::var& value, bool& complete)
    {
        skipSpaces();

        if (p >= end)
            return fail ("unexpected end of text");

        if (! countValue())
            return false;

        const char c = *p;

        if (c == '{' || c == '[')
        {
            // Checked before the push: with maxDepth 2, "[[1]]" is read and "[[[1]]]" is refused
            // at its third bracket.
            if ((int) stack.size() >= limits.maxDepth)
                return fail ("nested too deeply");

            ++p;
            stack.emplace_back (c == '{');
            skipSpaces();
            const char closing = c == '{' ? '}' : ']';

            if (p < end && *p == closing)
            {
                ++p;
                complete = true;
                return close (value);
            }

            complete = false;
            // An array's first element is left to the next pass of read; an object must have its
            // first key read before that.
            return c == '[' || readKey();
        }

        complete = true;

        if (c == '"' || c == '\'')
        {
            ++p;
            juce::String text;

            if (! readString (c, text))
                return false;

            value = text;
            return true;
        }

        if (c == '-' || (c >= '0' && c <= '9'))
            return readNumber (value);

        // Only the leading letters are compared. "trueish" matches true and leaves "ish" behind,
        // which read then refuses because neither a comma nor a closing bracket follows. A null
        // becomes a void var.
        for (const auto& [word, literal] : { std::pair<const char*, juce::var> ("true", true),
                                             std::pair<const char*, juce::var> ("false", false),
                                             std::pair<const char*, juce::var> ("null", juce::var()) })
        {
            const auto length = std::strlen (word);

            if ((std::size_t) (end - p) >= length && std::memcmp (p, word, length) == 0)
            {
                p += length;
                value = literal;
                return true;
            }
        }

        return fail ("syntax error");
    }

    // At an object's key: reads it and the colon after it.
    bool readKey()
    {
        if (p >= end)
            return fail ("unexpected end of text in an object");

        if (*p != '"')
            return fail ("expected a property name in double quotes");

        ++p;
        // Read straight into the open frame, where read finds it once the value is complete.
        auto& key = stack.back().key;

        if (! readString ('"', key))
            return false;

        if (key.isEmpty())
            return fail ("empty property name");

        if (! budget.admit (key))
            return fail ("too many different property names");

        skipSpaces();

        if (p >= end || *p != ':')
            return fail ("expected ':'");

        ++p;
        return true;
    }

    // Gives the value of four hex digits, or -1 when one is missing or is no hex digit; "00e9"
    // gives 0xE9. The digits before a bad one stay consumed, so a caller that wants to go on must
    // put p back itself.
    int readHexEscape()
    {
        int value = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = p < end ? juce::CharacterFunctions::getHexDigitValue ((juce_wchar) (unsigned char) *p) : -1;

            if (digit < 0)
                return -1;

            value = (value << 4) | digit;
            ++p;
        }

        return value;
    }

    // After the opening quote.
    bool readString (char quote, juce::String& result)
    {
        std::string out;

        for (;;)
        {
            // Copy the plain run up to the next quote or backslash in one go.
            const auto* start = p;

            // Comparing single bytes is enough: in UTF-8 every byte of a multi-byte character is
            // 0x80 or above, so none can look like a quote or a backslash. The other kind of quote
            // is plain text here.
            while (p < end && *p != quote && *p != '\\')
                ++p;

            out.append (start, (std::size_t) (p - start));

            if (p >= end)
                return fail ("unterminated string");

            if (*p == quote)
            {
                ++p;
                break;
            }

            ++p;   // the backslash

            if (p >= end)
                return fail ("unterminated string");

            juce_wchar c = next();

            switch (c)
            {
                case 'a': c = '\a'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;

                case 'u':
                {
                    const auto unit = readHexEscape();

                    if (unit < 0)
                        return fail ("bad unicode escape");

                    c = (juce_wchar) unit;

                    if (unit >= 0xD800 && unit <= 0xDBFF)
                    {
                        // The framework's writer escapes a character above U+FFFF as a pair.
                        const auto* afterHigh = p;
                        int low = -1;

                        if (end - p >= 6 && p[0] == '\\' && p[1] == 'u')
                        {
                            p += 2;
                            low = readHexEscape();
                        }

                        if (low >= 0xDC00 && low <= 0xDFFF)
                        {
                            c = 0x10000 + (((juce_wchar) unit - 0xD800) << 10) + ((juce_wchar) low - 0xDC00);
                        }
                        else
                        {
                            p = afterHigh;
                            c = 0xFFFD;
                        }
                    }
                    else if (unit >= 0xDC00 && unit <= 0xDFFF)
                    {
                        c = 0xFFFD;
                    }

                    break;
                }

                default:   // '"', '\'', '\\', '/' and any other character stand for themselves
                    break;
            }

            if (c == 0)
                return fail ("NUL character in a string");

            appendUtf8 (out, c);
        }

        result = juce::String (juce::CharPointer_UTF8 (out.data()), juce::CharPointer_UTF8 (out.data() + out.size()));
        return true;
    }

    bool readNumber (juce::var& value)
    {
        const bool negative = *p == '-';

        if (negative)
        {
            ++p;
            skipSpaces();   // the framework's parser allows "- 1"
        }

        if (p >= end || *p < '0' || *p > '9')
            return fail ("syntax error in number");

        const auto* start = p;
        std::uint64_t magnitude = 0;
        bool overflow = false;

        while (p < end && *p >= '0' && *p <= '9')
        {
            const auto digit = (std::uint64_t) (*p - '0');

            // Tests before multiplying, so magnitude never wraps. With 1844674407370955161
            // gathered, a digit 5 still fits in 64 bits and a 6 does not. The flag stays set for
            // the rest of the digits, which are still walked over.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;

            ++p;
        }

        const bool fractional = p < end && (*p == '.' || *p == 'e' || *p == 'E');
        constexpr auto maxInt64 = (std::uint64_t) std::numeric_limits<juce::int64>::max();

        // A negative number may be one larger in magnitude, so -9223372036854775808 stays an
        // integer. Negating in unsigned arithmetic avoids the signed overflow this value would
        // cause.
        if (! fractional && ! overflow && magnitude <= maxInt64 + (negative ? 1 : 0))
        {
            // As the framework does: an int when the magnitude is below 2^31, else a 64-bit int.
            const auto signedValue = negative ? (juce::int64) (0 - magnitude) : (juce::int64) magnitude;
            // The magnitude alone decides: 2147483647 becomes an int, while 2147483648 and
            // -2147483648 become 64-bit ints.
            value = (magnitude >> 31) != 0 ? juce::var (signedValue) : juce::var ((int) signedValue);
            return true;
        }

        // A double: everything that can belong to one, read by the C library, which
        // takes any number of digits.
        auto* stop = p;

        // Gathers generously and lets strtod_l decide where the number ends. The token starts
        // after the minus sign, which is applied to the result below.
        while (stop < end && ((*stop >= '0' && *stop <= '9') || *stop == '.' || *stop == 'e' || *stop == 'E'
                              || *stop == '+' || *stop == '-'))
            ++stop;

        const std::string token (start, stop);
        std::size_t consumed = 0;
        const double number = parseDouble (token, consumed);

        if (consumed == 0)
            return fail ("syntax error in number");

        // Continues where the number really ended: for "1.2.3" the value is 1.2 and ".3" remains,
        // which read refuses.
        p = start + consumed;
        value = negative ? -number : number;
        return true;
    }
};
} // namespace

bool parseJsonSafely (const juce::String& text, juce::var& result)
{
    // The temporary limits live until this call returns, which covers the reader's reference to
    // them.
    return parseJsonSafely (text, result, JsonLimits());
}

bool parseJsonSafely (const juce::String& text, juce::var& result, const JsonLimits& limits, juce::String* whyNot)
{
    result = juce::var();
    const auto clean = sanitisedUtf8 (text);
    // clean must stay alive and unchanged while the reader works, as the reader points into its
    // bytes.
    JsonReader reader (clean.toRawUTF8(), limits);
    juce::var parsed;

    if (! reader.read (parsed))
    {
        if (whyNot != nullptr)
            *whyNot = reader.reason;

        return false;
    }

    result = std::move (parsed);
    return true;
}

juce::var parseJsonFileSafely (const juce::File& file)
{
    return parseJsonFileSafely (file, JsonLimits());
}

juce::var parseJsonFileSafely (const juce::File& file, const JsonLimits& limits, juce::String* whyNot)
{
    juce::String text;
    juce::var result;

    // The returned flag is not needed, since a refusal leaves result void and whyNot already holds
    // the reason.
    if (loadTextFileSafely (file, limits.maxFileBytes, text, whyNot))
        parseJsonSafely (text, result, limits, whyNot);

    return result;
}

} // namespace ondrel
