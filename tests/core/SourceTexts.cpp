/*
 * Reads C++ sources as plain text and collects the string literals that can reach the first
 * argument of translate, TRANS, helpText or helpTextWithVersions. Each source is cut into tokens,
 * its brackets are paired and each matched brace pair is classified as a scope; Scanner then works
 * backwards from the entry calls through expressions, variables, struct fields and function
 * returns. A value that turns out to be a function's parameter is left as an Edge, and run()
 * follows these to the callers until no new one appears. The current road is member state, set
 * before each resolution starts, because it is stamped on the texts and edges found. Many forms
 * that cannot be followed come back as problems next to the texts.
 */
#include "SourceTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace ondrel::test
{

namespace
{
//==============================================================================
// Tokens: comments and preprocessor lines are dropped (a directive that names an entry
// point is kept aside, to be reported), literals are decoded to their UTF-8 value.
struct Token
{
    // Character literals are filed under number as well, with prefix and quotes kept, so the
    // resolver treats them as values that carry no text.
    enum Kind
    {
        ident,
        // Holds the decoded content without quotes or prefix, so a literal containing just ( has
        // the same spelling as a bracket and differs from it only by kind.
        text,
        number,
        punct
    };

    Kind kind;
    std::string s;
    // The line on which the token starts, which matters for raw strings that span several lines.
    int line;
};

// The cast to unsigned char matters in all three helpers: the ctype functions are undefined for
// negative values, which plain char can give for UTF-8 bytes.
bool isIdentStart (char c) { return std::isalpha ((unsigned char) c) || c == '_'; }
bool isIdentChar (char c) { return std::isalnum ((unsigned char) c) || c == '_'; }
bool isHex (char c) { return std::isxdigit ((unsigned char) c) != 0; }

// Writes one code point as one to four bytes: the lead byte holds the high bits, each following
// byte six more. For 0xe9 the second branch gives 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9.
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

// Turns the characters between the quotes into the bytes the literal stands for, so that a text
// written with escapes equals the same text written directly.
std::string decodeEscapes (const std::string& body)
{
    std::string out;

    for (std::size_t i = 0; i < body.size(); ++i)
    {
        const char c = body[i];

        // A backslash at the very end has nothing to escape and is copied like an ordinary
        // character.
        if (c != '\\' || i + 1 >= body.size())
        {
            out += c;
            continue;
        }

        const char e = body[++i];

        switch (e)
        {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'x':
            {
                unsigned value = 0;
                // A hex escape takes as many hex digits as follow, and the mask then keeps the low
                // byte: \x41 gives 4 * 16 + 1 = 65, the letter A.
                while (i + 1 < body.size() && isHex (body[i + 1]))
                    value = value * 16 + (unsigned) std::stoi (std::string (1, body[++i]), nullptr, 16);
                out += (char) (value & 0xff);
                break;
            }
            case 'u':
            case 'U':
            {
                const std::size_t digits = e == 'u' ? 4 : 8;
                std::uint32_t value = 0;
                for (std::size_t k = 0; k < digits && i + 1 < body.size() && isHex (body[i + 1]); ++k)
                    value = value * 16 + (std::uint32_t) std::stoi (std::string (1, body[++i]), nullptr, 16);
                appendUtf8 (out, value);
                break;
            }
            default:
                // An octal escape is the first digit plus at most two more: \101 runs 1, then 8,
                // then 65. A plain \0 takes the same way and gives a zero byte.
                if (e >= '0' && e <= '7')
                {
                    unsigned value = (unsigned) (e - '0');
                    for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
                        value = value * 8 + (unsigned) (body[++i] - '0');
                    out += (char) (value & 0xff);
                }
                else
                {
                    out += e;   // \" \\ \' \?
                }
                break;
        }
    }

    return out;
}

struct Lexed
{
    // Tokens in source order; the indexes used by File, Scope and Declaration all count into this
    // sequence.
    std::vector<Token> tokens;
    std::vector<std::pair<int, std::string>> directives;   // line, text
};

// Walks the source once, trying one token form after another at position i. The order matters:
// comments come before operators, and literals come before identifiers because a prefix such as u8
// or L also looks like a name.
Lexed lex (const std::string& src)
{
    Lexed result;
    auto& out = result.tokens;
    const std::size_t n = src.size();
    std::size_t i = 0;
    int line = 1;
    // True until a token has been read on the current line. Spaces and comments leave it alone, so
    // a # after an indent or a comment still opens a directive.
    bool lineStart = true;

    // Gives a zero character past the end, so the look-ahead tests below need no bounds check of
    // their own.
    const auto at = [&] (std::size_t k) { return k < n ? src[k] : '\0'; };

    while (i < n)
    {
        const char c = src[i];

        if (c == '\n')
        {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }

        if (std::isspace ((unsigned char) c))
        {
            ++i;
            continue;
        }

        if (c == '/' && at (i + 1) == '/')
        {
            // Stops in front of the newline, which the first branch of the main loop then counts.
            while (i < n && src[i] != '\n')
                ++i;
            continue;
        }

        if (c == '/' && at (i + 1) == '*')
        {
            i += 2;
            // Newlines inside the comment have to be counted here, since the main loop does not
            // see them. An unclosed comment runs to the end of the source and ends the loop.
            while (i < n && ! (src[i] == '*' && at (i + 1) == '/'))
                line += src[i++] == '\n' ? 1 : 0;
            i += 2;
            continue;
        }

        if (c == '#' && lineStart)
        {
            // The directive is reported at its first line, although continuation lines move the
            // counter on.
            const int first = line;
            std::string text;
            while (i < n && src[i] != '\n')
            {
                // A backslash before the newline continues the directive. The two characters
                // become one space, so words on both sides stay apart, and the line is still
                // counted.
                if (src[i] == '\\' && at (i + 1) == '\n')
                {
                    ++line;
                    i += 2;
                    text += ' ';
                    continue;
                }
                text += src[i++];
            }
            result.directives.emplace_back (first, text);
            continue;
        }

        // From here on the character belongs to a token, so a later # on the same line is ordinary
        // punctuation.
        lineStart = false;

        // A string literal, with its encoding prefix and raw form.
        {
            // Collects up to three prefix letters, as many as the longest prefix u8R has. They may
            // equally be the start of a name; the test below decides.
            std::size_t k = i;
            while (k < n && k - i < 3 && (src[k] == 'u' || src[k] == '8' || src[k] == 'U' || src[k] == 'L' || src[k] == 'R'))
                ++k;

            const std::string prefix = src.substr (i, k - i);
            const bool validPrefix = prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L"
                                     || prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR";

            // The letters count as a prefix only when they spell a valid one and a quote follows
            // at once. Otherwise nothing is consumed and a name such as user reaches the
            // identifier branch whole.
            if (validPrefix && at (k) == '"' && (prefix.empty() || ! (i > 0 && isIdentChar (src[i - 1]))))
            {
                const int first = line;

                if (! prefix.empty() && prefix.back() == 'R')
                {
                    // The characters between the quote and the first parenthesis form the
                    // delimiter. In R"x(a)b)x" it is x, the closing mark is )x" and the body is
                    // a)b; escapes are not decoded in this form.
                    const std::size_t paren = src.find ('(', k + 1);
                    const std::string delimiter = src.substr (k + 1, paren - k - 1);
                    const std::string closing = ")" + delimiter + "\"";
                    const std::size_t end = src.find (closing, paren + 1);
                    const std::string body = src.substr (paren + 1, end - paren - 1);
                    // The jump to the end of the literal passes over its newlines, so they are
                    // added here while the token keeps its first line.
                    line += (int) std::count (body.begin(), body.end(), '\n');
                    out.push_back ({ Token::text, body, first });
                    i = end + closing.size();
                }
                else
                {
                    std::size_t e = k + 1;
                    // A backslash takes the next character with it, so \" does not end the
                    // literal. A newline does end it, which keeps an unclosed quote from
                    // swallowing the rest of the source.
                    while (e < n && src[e] != '"' && src[e] != '\n')
                        e += src[e] == '\\' ? 2 : 1;
                    out.push_back ({ Token::text, decodeEscapes (src.substr (k + 1, e - k - 1)), first });
                    i = e + 1;
                }
                continue;
            }
        }

        if (c == '\'' || ((c == 'u' || c == 'U' || c == 'L') && at (i + 1) == '\''))
        {
            // The search from i steps over an encoding prefix to the opening quote, and the scan
            // starts behind it.
            std::size_t e = src.find ('\'', i) + 1;
            while (e < n && src[e] != '\'' && src[e] != '\n')
                e += src[e] == '\\' ? 2 : 1;
            out.push_back ({ Token::number, src.substr (i, e + 1 - i), line });
            i = e + 1;
            continue;
        }

        if (std::isdigit ((unsigned char) c) || (c == '.' && std::isdigit ((unsigned char) at (i + 1))))
        {
            std::size_t e = i;
            // Letters, dots, digit separators and a sign after an exponent letter all stay in one
            // token, so 1.5e-3f is a single number and the quote in 1'000 does not open a
            // character literal.
            while (e < n && (isIdentChar (src[e]) || src[e] == '.' || src[e] == '\''
                             || ((src[e] == '+' || src[e] == '-') && (src[e - 1] == 'e' || src[e - 1] == 'E' || src[e - 1] == 'p' || src[e - 1] == 'P'))))
                ++e;
            out.push_back ({ Token::number, src.substr (i, e - i), line });
            i = e;
            continue;
        }

        if (isIdentStart (c))
        {
            std::size_t e = i;
            while (e < n && isIdentChar (src[e]))
                ++e;
            out.push_back ({ Token::ident, src.substr (i, e - i), line });
            i = e;
            continue;
        }

        // The pair >> is left out on purpose of the angle counting: vector<vector<int>> must end
        // in two separate > tokens. The pair << is listed, so a shift is not taken for two opening
        // angles.
        static const char* const pairs[] = { "::", "->", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "++", "--", "<<" };
        std::string op (1, c);

        for (const char* p : pairs)
            if (c == p[0] && at (i + 1) == p[1])
                op = p;

        if (c == '.' && at (i + 1) == '.' && at (i + 2) == '.')
            op = "...";

        out.push_back ({ Token::punct, op, line });
        // Advances by the length of the operator found: one, two or three characters.
        i += op.size();
    }

    return result;
}

//==============================================================================
// Scopes: every brace pair, classified from the tokens before it.
struct Scope
{
    // What a brace pair encloses. Functions and lambdas bound the search for parameters, locals
    // and return statements; records and namespaces give names to what they hold.
    enum Kind
    {
        function,
        lambda,
        record,
        space,
        block
    };

    // classify() leaves this value in place whenever no other form fits, so control statements,
    // enums and braced initialisers all end up as block.
    Kind kind = block;
    // Token indexes of the two braces and the index of the enclosing scope in File::scopes, -1 at
    // file level.
    int open = 0, close = 0, parent = -1;
    std::string name;    // function, named lambda or record; empty when none
    std::string owner;   // the C of C::f
    // Token indexes of the parentheses around the parameters; they stay -1 for a lambda written
    // without a parameter list.
    int paramOpen = -1, paramClose = -1;
    // One entry per parameter in order. The position is what Edge::param refers to, so entries
    // must not be dropped or reordered.
    std::vector<std::string> params;
};

struct File
{
    // Points into the vector given to the scanner, which must outlive this object.
    const SourceFile* source = nullptr;
    // match, scopeOf and parenOf have one entry for each of these tokens, and the four must keep
    // the same length.
    std::vector<Token> t;
    std::vector<int> match;       // the partner of each bracket, else -1
    std::vector<int> scopeOf;     // the innermost scope holding each token, -1 at file level
    std::vector<int> parenOf;     // the innermost ( or [ holding each token within its scope, -1 when none
    std::vector<Scope> scopes;
    std::vector<std::pair<int, std::string>> directives;

    // Gives an empty string for an index outside the file, so callers may look at i - 1 or i + 3
    // without testing the bounds first.
    const std::string& s (int i) const
    {
        static const std::string none;
        return i >= 0 && i < (int) t.size() ? t[(std::size_t) i].s : none;
    }

    // Compares the spelling and not the kind. Bracket tests therefore usually ask partner() too,
    // which is -1 for a literal whose content happens to be a bracket.
    bool is (int i, const char* text) const { return s (i) == text; }
    bool isIdent (int i) const { return i >= 0 && i < (int) t.size() && t[(std::size_t) i].kind == Token::ident; }
    bool isText (int i) const { return i >= 0 && i < (int) t.size() && t[(std::size_t) i].kind == Token::text; }
    // Gives -1 for a bracket without a counterpart, for tokens that are not brackets and for an
    // index out of range; a result greater than i also tells that i is the opening one.
    int partner (int i) const { return i >= 0 && i < (int) match.size() ? match[(std::size_t) i] : -1; }
    int line (int i) const { return i >= 0 && i < (int) t.size() ? t[(std::size_t) i].line : 0; }
};

// A parenthesised group after one of these words belongs to a statement, so the brace that follows
// is a plain block and not a function body.
const std::set<std::string> controlWords { "if", "for", "while", "switch", "catch" };
const std::set<std::string> qualifierWords { "const", "noexcept", "override", "final", "mutable", "volatile" };
// Words that can stand before a name without being its type. They separate "return x" from "Type
// x" in declarationAt, and for the same reason mark "return f (...)" as a call in isCallPosition.
const std::set<std::string> nonTypeWords { "return", "case", "else", "throw", "new", "delete", "goto", "co_return", "co_yield",
                                           "sizeof", "alignof", "typeid", "not", "and", "or", "using", "namespace", "operator",
                                           "do", "if", "while", "for", "switch", "default", "public", "private", "protected" };

/** Whether the "<" at i opens template arguments: it follows a name and its ">" comes
    before anything a template argument list cannot hold (a choice, a logical operator, a
    statement's end) or the end of the range; `v < 0.0f ? "Left" : "Right", x` is a
    comparison. */
bool opensTemplateArguments (const File& f, int i, int end)
{
    // Without a name in front the sign cannot open template arguments.
    if (! f.isIdent (i - 1))
        return false;

    // The depth starts at 1 for the sign at i. In map<int, vector<int>> it runs 1, 2, 1, 0, and
    // the last > gives the answer.
    for (int k = i + 1, depth = 1; k < end; ++k)
    {
        const auto& s = f.s (k);

        // Jumps over a bracketed group, because what it contains says nothing about the angles
        // outside. The limit keeps the index inside the range when the partner lies beyond it.
        if ((s == "(" || s == "[") && f.partner (k) > k)
            k = std::min (f.partner (k), end - 1);
        else if (s == "<")
            ++depth;
        else if (s == ">" && --depth == 0)
            return true;
        else if (s == "?" || s == ":" || s == "&&" || s == "||" || s == ";" || s == "{" || s == "}")
            return false;
    }

    return false;
}

/** Splits [begin, end) at the top-level commas (brackets and template angles counted). */
std::vector<std::pair<int, int>> splitCommas (const File& f, int begin, int end)
{
    // Parts are half-open token ranges. An empty range gives no parts, and a trailing comma adds
    // none, so the number of parts equals the number of arguments or elements.
    std::vector<std::pair<int, int>> parts;
    int start = begin, angles = 0;

    for (int i = begin; i < end; ++i)
    {
        const auto& s = f.s (i);

        if ((s == "(" || s == "[" || s == "{") && f.partner (i) > i)
        {
            i = std::min (f.partner (i), end - 1);
            continue;
        }

        // The look-ahead keeps a comparison from hiding a comma: in "v < 0, x" no > follows, so
        // the comma still splits and two parts result.
        if (s == "<" && opensTemplateArguments (f, i, end))
            ++angles;
        else if (s == ">" && angles > 0)
            --angles;
        else if (s == "," && angles == 0)
        {
            parts.emplace_back (start, i);
            start = i + 1;
        }
    }

    if (start < end)
        parts.emplace_back (start, end);

    return parts;
}

/** The name a parameter or member declarator declares: its last identifier outside
    brackets and angles, before any default value. */
std::string declaredName (const File& f, int begin, int end)
{
    // The last identifier seen wins. In "const juce::String& text = {}" the candidates are juce,
    // String and text, and the = ends the search. Without a declared name the last word of the
    // type remains.
    std::string name;
    int angles = 0;

    for (int i = begin; i < end; ++i)
    {
        const auto& s = f.s (i);

        // Whatever follows the = belongs to the default value, and names in it must not replace
        // the declared one.
        if (s == "=" && angles == 0)
            break;

        // Groups are skipped so that array sizes and parameter names inside them do not count. An
        // opening brace outside angles starts an initialiser and ends the search.
        if ((s == "(" || s == "[" || s == "{") && f.partner (i) > i)
        {
            if (s == "{" && angles == 0)
                break;
            // A reference or pointer to an array: (&rules)[N]
            if (s == "(" && angles == 0 && (f.is (i + 1, "&") || f.is (i + 1, "*") || f.is (i + 1, "&&")) && f.isIdent (i + 2)
                && f.partner (i) == i + 3)
                name = f.s (i + 2);
            i = f.partner (i);
            continue;
        }

        // Inside template angles names are ignored, otherwise an unnamed vector<Row> would be
        // taken to declare Row.
        if (s == "<" && f.isIdent (i - 1))
            ++angles;
        else if (s == ">" && angles > 0)
            --angles;
        else if (angles == 0 && f.isIdent (i) && ! qualifierWords.count (s) && s != "struct" && s != "class")
            name = s;
    }

    return name;
}

// Reads backwards from the opening brace to tell what it opens. A parameter list is tried first,
// then a capture list, then a record or namespace keyword. It relies on the bracket partners and
// so has to run after they are complete.
void classify (File& f, Scope& scope)
{
    int j = scope.open - 1;

    // Moves j left over what may stand between a parameter list and the body: const, override,
    // noexcept (...) and a reference qualifier directly after the closing parenthesis.
    const auto skipQualifiers = [&]
    {
        for (;;)
        {
            if (f.isIdent (j) && qualifierWords.count (f.s (j)))
                --j;
            else if (f.is (j, ")") && f.partner (j) > 0 && f.s (f.partner (j) - 1) == "noexcept")
                j = f.partner (j) - 2;
            else if ((f.is (j, "&") || f.is (j, "&&")) && f.is (j - 1, ")"))
                --j;
            else
                break;
        }
    };

    skipQualifiers();

    // A trailing return type: -> juce::String {
    for (int k = j, angles = 0; k >= 0 && k > j - 24; --k)
    {
        const auto& s = f.s (k);

        if (s == "->")
        {
            // The arrow introduces a return type only when a parameter list or its qualifiers end
            // right before it. Then j moves in front of the arrow and the normal tests below see
            // the closing parenthesis.
            if (f.is (k - 1, ")") || qualifierWords.count (f.s (k - 1)))
            {
                j = k - 1;
                skipQualifiers();
            }
            break;
        }

        // The walk goes right to left, so > opens an angle group and < closes it. A comma is
        // accepted only inside one, as in -> std::map<int, int>.
        if (s == ">")
            ++angles;
        else if (s == "<")
            --angles;
        else if (! (f.isIdent (k) || s == "::" || s == "*" || s == "&" || (s == "," && angles > 0)))
            break;
    }

    if (f.is (j, ")"))
    {
        int paramOpen = f.partner (j), paramClose = j;
        int nameAt = paramOpen - 1;

        // A closing square bracket before the parameters is the end of a lambda's captures. The
        // lambda gets a name only from "name = [...]", and without a name its callers cannot be
        // searched.
        if (f.is (nameAt, "]"))
        {
            scope.kind = Scope::lambda;
            const int captures = f.partner (nameAt);
            if (f.is (captures - 1, "=") && f.isIdent (captures - 2))
                scope.name = f.s (captures - 2);
        }
        else if (f.isIdent (nameAt) && controlWords.count (f.s (nameAt)))
        {
            return;
        }
        else if (f.isIdent (nameAt))
        {
            // Steps over the qualifiers of A::B::f to see what stands in front of the whole name.
            int before = nameAt - 1;
            while (f.is (before, "::") && f.isIdent (before - 1))
                before -= 2;

            // A comma or colon here means the group nearest to the brace initialises a member and
            // is not the parameter list.
            if (f.is (before, ",") || f.is (before, ":"))
            {
                // A constructor's initialiser list: walk back to its colon.
                int k = before;
                // In "Foo (int a) : x (a), y (b) {" the walk starts at the comma before y, jumps
                // over x (a) and arrives at the colon. The guard limits it to 256 steps.
                for (int guard = 0; f.is (k, ",") && guard < 256; ++guard)
                {
                    const int end = k - 1;
                    if (! (f.is (end, ")") || f.is (end, "}")))
                        break;
                    int start = f.partner (end) - 1;
                    while (f.is (start - 1, "::") && f.isIdent (start - 2))
                        start -= 2;
                    k = start - 1;
                }

                if (! f.is (k, ":"))
                    return;

                // The token before the colon, after any qualifiers, must close the real parameter
                // list; the name in front of that list is the constructor's.
                int close = k - 1;
                while (f.isIdent (close) && qualifierWords.count (f.s (close)))
                    --close;
                if (! f.is (close, ")"))
                    return;

                paramClose = close;
                paramOpen = f.partner (close);
                nameAt = paramOpen - 1;
                if (! f.isIdent (nameAt))
                    return;
            }

            scope.kind = Scope::function;
            scope.name = f.s (nameAt);
            // Takes just the nearest qualifier: A::B::f gets the owner B. It may be a namespace as
            // well as a class, which classOfFunction sorts out.
            if (f.is (nameAt - 1, "::") && f.isIdent (nameAt - 2))
                scope.owner = f.s (nameAt - 2);
        }
        else
        {
            return;
        }

        scope.paramOpen = paramOpen;
        scope.paramClose = paramClose;

        // Names the parameters by position, so that a use of the name inside the body can be
        // turned into an argument index at the calls.
        for (const auto& [b, e] : splitCommas (f, paramOpen + 1, paramClose))
            scope.params.push_back (declaredName (f, b, e));

        return;
    }

    if (f.is (j, "]") && f.partner (j) >= 0)
    {
        // A lambda without a parameter list: [captures] { body }
        scope.kind = Scope::lambda;
        const int captures = f.partner (j);
        if (f.is (captures - 1, "=") && f.isIdent (captures - 2))
            scope.name = f.s (captures - 2);
        return;
    }

    if (f.isIdent (j) && (f.s (j) == "else" || f.s (j) == "do" || f.s (j) == "try"))
        return;

    // struct / class / union / namespace / enum: look back to the statement's start.
    for (int k = j; k >= 0 && k > j - 64; --k)
    {
        const auto& s = f.s (k);

        // Reaching the previous statement, a group or an = means there is no keyword in front, as
        // in "Row r = {", so the brace is an initialiser or a plain block.
        if (s == ";" || s == "{" || s == "}" || s == "(" || s == ")" || s == "=")
            return;

        if (s == "enum")
            return;

        if (s == "namespace")
        {
            scope.kind = Scope::space;
            // For "namespace a::b" the name is a. An unnamed namespace gets an empty name, which
            // is what isFileLocal looks for.
            scope.name = f.isIdent (k + 1) ? f.s (k + 1) : std::string();
            return;
        }

        // Walking backwards meets class before enum in "enum class X", so the token in front is
        // checked to keep enums from becoming records.
        if ((s == "struct" || s == "class" || s == "union") && ! f.is (k - 1, "enum"))
        {
            scope.kind = Scope::record;
            // The last identifier before a base list or final is the name, so a macro between the
            // keyword and the name does no harm.
            for (int m = k + 1; m < scope.open; ++m)
            {
                if (f.is (m, ":") || f.is (m, "final"))
                    break;
                if (f.isIdent (m))
                    scope.name = f.s (m);
            }
            return;
        }
    }
}

// Builds the token tables in three passes: pair the brackets, then record scopes and groups for
// each token, then classify the scopes. Later passes read what earlier ones wrote, so the order is
// fixed.
File makeFile (const SourceFile& source)
{
    File f;
    f.source = &source;
    auto lexed = lex (source.text);
    f.t = std::move (lexed.tokens);
    f.directives = std::move (lexed.directives);

    const int n = (int) f.t.size();
    f.match.assign ((std::size_t) n, -1);
    f.scopeOf.assign ((std::size_t) n, -1);
    f.parenOf.assign ((std::size_t) n, -1);

    std::vector<int> stack;

    for (int i = 0; i < n; ++i)
    {
        const auto& s = f.t[(std::size_t) i].s;

        // Literals are left out, so a bracket inside a text cannot pair with one in the code.
        if (f.t[(std::size_t) i].kind != Token::punct)
            continue;

        if (s == "(" || s == "[" || s == "{")
            stack.push_back (i);
        else if (s == ")" || s == "]" || s == "}")
        {
            // Unbalanced text (a macro trick) closes what it can.
            const char want = s == ")" ? '(' : (s == "]" ? '[' : '{');
            // Openings that do not fit are dropped and keep -1 as partner. In "( [ )" the square
            // bracket is discarded and the parentheses still pair.
            while (! stack.empty() && f.t[(std::size_t) stack.back()].s[0] != want)
                stack.pop_back();
            if (! stack.empty())
            {
                f.match[(std::size_t) i] = stack.back();
                f.match[(std::size_t) stack.back()] = i;
                stack.pop_back();
            }
        }
    }

    std::vector<int> scopes, parens;
    std::vector<std::size_t> marks;   // the size of `parens` when each open scope began

    for (int i = 0; i < n; ++i)
    {
        const auto& s = f.t[(std::size_t) i].s;
        const int partner = f.match[(std::size_t) i];
        // Brackets without a partner neither open nor close anything here, so scopes always have
        // both ends.
        const bool opens = f.t[(std::size_t) i].kind == Token::punct && partner > i;
        const bool closes = f.t[(std::size_t) i].kind == Token::punct && partner >= 0 && partner < i;

        if (opens && s == "{")
        {
            // The scope is entered before scopeOf is written below, so the opening brace itself
            // belongs to the scope it opens. recordBrace, recordOfTypeRange and
            // resolveInvokedLambda depend on that.
            Scope scope;
            scope.open = i;
            scope.close = partner;
            scope.parent = scopes.empty() ? -1 : scopes.back();
            f.scopes.push_back (scope);
            scopes.push_back ((int) f.scopes.size() - 1);
            marks.push_back (parens.size());
        }

        // A closing bracket leaves its group before parenOf is written, and an opening one enters
        // it afterwards, so both ends count as part of the surrounding group.
        if (closes && (s == ")" || s == "]") && ! parens.empty() && parens.back() == partner)
            parens.pop_back();

        f.scopeOf[(std::size_t) i] = scopes.empty() ? -1 : scopes.back();
        // Groups opened before the current scope do not count. A variable in a lambda body passed
        // to f (...) gets -1 and not the call's parenthesis, so it can be recognised as a normal
        // declaration.
        f.parenOf[(std::size_t) i] = parens.size() > (marks.empty() ? 0 : marks.back()) ? parens.back() : -1;

        if (opens && (s == "(" || s == "["))
            parens.push_back (i);

        // The scope is left after scopeOf was written, so the closing brace also belongs to its
        // own scope.
        if (closes && s == "}" && ! scopes.empty() && f.scopes[(std::size_t) scopes.back()].open == partner)
        {
            scopes.pop_back();
            parens.resize (marks.back());
            marks.pop_back();
        }
    }

    for (auto& scope : f.scopes)
        classify (f, scope);

    return f;
}

//==============================================================================
// Declarations: a name with its type and initialiser.
struct Declaration
{
    // How the declared name gets its value, which decides the path steps resolveDeclaration puts
    // in front.
    enum Init
    {
        none,         // declared without a value
        expression,   // = expr, or ( args ), or { braced }
        rangeFor,     // for (auto& x : range)
        binding       // auto& [a, b] : range, or auto [a, b] = expr
    };

    // The token index of the declared name. The type runs from typeBegin up to it.
    int at = -1;
    int typeBegin = -1;
    Init init = none;
    // A half-open token range, -1 when there is no initialiser. It includes the braces of a braced
    // initialiser but not the parentheses of "name (args)".
    int initBegin = -1, initEnd = -1;
    bool isArray = false;
    bool bindingOverRange = false;
    // The position of the name within the square brackets, counted from 0; -1 for other
    // declarations.
    int bindingIndex = -1;
};

/** The end of the expression starting at `begin`: the first top-level ';' or ',' or the
    bracket that closes the group it stands in. */
int expressionEnd (const File& f, int begin)
{
    // Bracketed groups are jumped over, so in "f (a, b), c" the result is the comma before c. If
    // the tokens run out, their count is returned, which is still valid as an exclusive end.
    for (int i = begin; i < (int) f.t.size(); ++i)
    {
        const auto& s = f.s (i);

        if ((s == "(" || s == "[" || s == "{") && f.partner (i) > i)
        {
            i = f.partner (i);
            continue;
        }

        if (s == ";" || s == "," || s == ")" || s == "]" || s == "}")
            return i;
    }

    return (int) f.t.size();
}

// Whether the brace at close ends a struct, class or union body, as in "struct { ... } rows[] =
// ...", where the body is part of the type of rows.
bool recordBrace (const File& f, int close)
{
    const int open = f.partner (close);
    // The scope recorded for an opening brace is the one it opens, so its kind can be read
    // directly.
    if (open < 0 || f.scopeOf[(std::size_t) open] < 0)
        return false;
    return f.scopes[(std::size_t) f.scopeOf[(std::size_t) open]].kind == Scope::record;
}

// Walks left from the last token of a type to its first, including words such as static and const.
// It stops at punctuation that cannot be part of a type or at a word from nonTypeWords.
int typeBeginOf (const File& f, int last)
{
    int k = last;

    while (k >= 0)
    {
        const auto& s = f.s (k);

        // Jumps over an inline record body and on to its keyword, so the whole definition counts
        // as the type and recordOfTypeRange can find the body in it.
        if (s == "}" && recordBrace (f, k))
        {
            k = f.partner (k) - 1;
            while (k >= 0 && ! (f.s (k) == "struct" || f.s (k) == "class" || f.s (k) == "union"))
                --k;
            --k;
            continue;
        }

        if (s == ">")
        {
            // Going backwards, > raises the depth and < lowers it, so nested template arguments
            // are passed as one unit, commas included.
            int depth = 0;
            for (; k >= 0; --k)
            {
                if (f.s (k) == ">")
                    ++depth;
                else if (f.s (k) == "<" && --depth == 0)
                    break;
            }
            --k;
            continue;
        }

        if (f.t[(std::size_t) k].kind == Token::punct && ! (s == "::" || s == "*" || s == "&" || s == "&&"))
            break;

        if (f.isIdent (k) && nonTypeWords.count (s))
            break;

        --k;
    }

    return k + 1;
}

// Decides whether the identifier at d is being declared and describes the declaration. The output
// may already be partly filled when the answer is false, so it must be used only after true.
bool declarationAt (const File& f, int d, Declaration& out)
{
    if (! f.isIdent (d) || nonTypeWords.count (f.s (d)) || qualifierWords.count (f.s (d)))
        return false;

    // A name after a dot or arrow is a member access, not a declaration.
    if (f.is (d - 1, ".") || f.is (d - 1, "->"))
        return false;

    const int paren = f.parenOf[(std::size_t) d];

    // A structured binding: auto& [a, b] : range, or auto [a, b] = expr.
    if ((f.is (d - 1, "[") || f.is (d - 1, ",")) && paren >= 0 && f.is (paren, "[")
        && (f.is (paren - 1, "auto") || f.is (paren - 1, "&") || f.is (paren - 1, "&&")))
    {
        out = {};
        out.at = d;
        out.init = Declaration::binding;
        out.typeBegin = typeBeginOf (f, paren - 1);
        out.bindingIndex = 0;
        // Counts the commas before the name: in "auto [a, b]" a gets 0 and b gets 1.
        for (int k = paren + 1; k < d; ++k)
            out.bindingIndex += f.is (k, ",") ? 1 : 0;

        const int after = f.partner (paren) + 1;
        if (f.is (after, ":"))
        {
            out.bindingOverRange = true;
            out.initBegin = after + 1;
            // In a loop the binding stands inside the parentheses of the for, so the range ends
            // where that group closes.
            out.initEnd = f.partner (f.parenOf[(std::size_t) after]);
        }
        else if (f.is (after, "="))
        {
            out.initBegin = after + 1;
            out.initEnd = expressionEnd (f, after + 1);
        }
        else
        {
            return false;
        }
        return true;
    }

    // Steps over qualifiers, so that a definition such as "const char* const Foo::title = ..."
    // finds its type in front of Foo.
    int p = d - 1;
    while (f.is (p, "::") && f.isIdent (p - 1))
        p -= 2;

    // Something that can end a type must stand before the name: a type word, a closing angle, a
    // pointer or reference sign, or the body of an inline record. This is what tells "Row r = x"
    // from the assignment "r = x".
    const bool typeBefore = (f.isIdent (p) && ! nonTypeWords.count (f.s (p))) || f.is (p, ">") || f.is (p, "*")
                            || f.is (p, "&") || f.is (p, "&&") || (f.is (p, "}") && recordBrace (f, p));
    if (! typeBefore)
        return false;

    out = {};
    out.at = d;
    out.typeBegin = typeBeginOf (f, p);
    int next = d + 1;

    // Array bounds may follow the name in any number; they mark the variable as a list and are
    // skipped to reach the initialiser.
    while (f.is (next, "[") && f.partner (next) > next)
    {
        out.isArray = true;
        next = f.partner (next) + 1;
    }

    const auto& s = f.s (next);

    if (s == "=")
    {
        out.init = Declaration::expression;
        out.initBegin = next + 1;
        out.initEnd = expressionEnd (f, next + 1);
        return true;
    }

    if (s == "{" && f.partner (next) > next)
    {
        // The braces stay in the range, so that resolve() recognises the value as a braced list
        // and reads its elements.
        out.init = Declaration::expression;
        out.initBegin = next;
        out.initEnd = f.partner (next) + 1;
        return true;
    }

    if (s == "(" && ! out.isArray && f.partner (next) > next)
    {
        int after = f.partner (next) + 1;
        if (! (f.is (after, ";") || f.is (after, ",")))
            return false;   // a function's declaration or definition
        // Within a parameter list or other parentheses this form is not taken as a variable with
        // constructor arguments.
        if (paren >= 0)
            return false;
        out.init = Declaration::expression;
        out.initBegin = next + 1;
        out.initEnd = f.partner (next);
        return true;
    }

    // A comma ends a declaration only outside parentheses. In "(int a, int b)" it separates
    // parameters, which are handled through Scope::params instead.
    if (s == ";" || (s == "," && paren < 0))
        return true;

    // A colon counts as a range loop only if the group around the name directly follows for.
    if (s == ":" && paren >= 0 && f.is (paren - 1, "for"))
    {
        out.init = Declaration::rangeFor;
        out.initBegin = next + 1;
        out.initEnd = f.partner (paren);
        return true;
    }

    return false;
}

//==============================================================================
struct Step
{
    // One step from a value to a part of it: any element of a list, a field by name, or a field by
    // position as structured bindings need it.
    enum Kind
    {
        element,
        field,
        fieldAt
    };

    Kind kind;
    std::string name;
    // Used by fieldAt alone, -1 otherwise.
    int index = -1;
};

using Path = std::vector<Step>;

Step elementStep() { return { Step::element, {}, -1 }; }
Step fieldStep (const std::string& name) { return { Step::field, name, -1 }; }
Step fieldAtStep (int index) { return { Step::fieldAt, {}, index }; }

// Used when an operation is peeled off the end of an expression: its step must come before the
// steps already collected.
Path prepend (Step step, const Path& path)
{
    Path result { std::move (step) };
    result.insert (result.end(), path.begin(), path.end());
    return result;
}

// Drops the step that has just been answered. The path must not be empty.
Path rest (const Path& path) { return Path (path.begin() + 1, path.end()); }

// Writes a path as text for the lookup keys, such as "[].name" for a named field of any element or
// "[]#1" for the second name of a binding over a list.
std::string pathKey (const Path& path)
{
    std::string key;
    for (const auto& step : path)
        key += step.kind == Step::element ? "[]" : (step.kind == Step::field ? "." + step.name : "#" + std::to_string (step.index));
    return key;
}

struct Edge
{
    // The function's file and scope indexes and the position of the parameter. The wanted text
    // lies under path in the argument its callers pass there.
    int file, scope, param;
    Path path;
    // Kept with the edge because it is followed later, when the scanner's current road may be
    // another one.
    TextRoad road;
};

struct Result
{
    std::vector<FoundText> texts;
    std::vector<ScanProblem> problems;
    std::vector<Edge> edges;

    // Appends, so the order of discovery is kept; duplicates are removed at the end of run().
    void add (Result&& other)
    {
        texts.insert (texts.end(), other.texts.begin(), other.texts.end());
        problems.insert (problems.end(), other.problems.begin(), other.problems.end());
        edges.insert (edges.end(), other.edges.begin(), other.edges.end());
    }

    // True when nothing was left open. A joined text needs this, since its pieces can be combined
    // only when they are known completely.
    bool clean() const { return problems.empty() && edges.empty(); }
};

struct RecordRef
{
    // Indexes into the scanner's files and that file's scopes; -1 means no record is known.
    int file = -1, scope = -1;
    bool valid() const { return file >= 0; }
};

// Calls that hand their first argument on as the same text, so String ("x") and std::move (x) are
// looked through.
const std::set<std::string> textConversions { "String", "StringRef", "CharPointer_UTF8", "fromUTF8", "string", "string_view",
                                              "static_cast", "const_cast", "reinterpret_cast", "translate", "move", "forward" };
// Types whose arguments are list elements. The same names mark a declaration as a list in
// resolveFieldOfRecord.
const std::set<std::string> textCollections { "StringArray", "initializer_list", "vector", "array" };
// Methods without arguments that give the object's own text in another form, so title.toRawUTF8()
// is followed as title.
const std::set<std::string> textKeepingMethods { "toStdString", "c_str", "toRawUTF8", "getCharPointer", "data", "get" };
// Words in a type that are not tried as the name of a record, among them the collections whose
// element type is the interesting part.
const std::set<std::string> typeNoise { "const", "static", "constexpr", "inline", "auto", "std", "juce", "unsigned", "signed",
                                        "volatile", "thread_local", "extern", "struct", "class", "typename", "array", "vector" };

//==============================================================================
class Scanner
{
public:
    // Reads all files before anything is resolved, then indexes named functions, lambdas and
    // records. The definitions can thus be found whatever order the files come in.
    explicit Scanner (const std::vector<SourceFile>& sources)
    {
        files.reserve (sources.size());
        for (const auto& source : sources)
            files.push_back (makeFile (source));

        for (int fi = 0; fi < (int) files.size(); ++fi)
        {
            const auto& f = files[(std::size_t) fi];
            for (int si = 0; si < (int) f.scopes.size(); ++si)
            {
                const auto& scope = f.scopes[(std::size_t) si];
                // Scopes without a name cannot be looked up by one; a lambda called on the spot is
                // handled by resolveInvokedLambda.
                if ((scope.kind == Scope::function || scope.kind == Scope::lambda) && ! scope.name.empty())
                    functionsByName.emplace (scope.name, std::make_pair (fi, si));
                if (scope.kind == Scope::record && ! scope.name.empty())
                    recordsByName.emplace (scope.name, std::make_pair (fi, si));
            }
        }
    }

    // Starts from the entry calls and then works through the edges they leave, each of which may
    // add more texts, problems and edges. Duplicates are removed last.
    SourceTextScan run()
    {
        Result all;

        for (int fi = 0; fi < (int) files.size(); ++fi)
            findEntries (fi, all);

        // The questions already followed. Without it a recursive function that passes on its own
        // parameter would produce the same edge for ever.
        std::set<std::string> done;

        // The list grows while it is being worked through, so the loop compares with the current
        // size each time.
        for (std::size_t next = 0; next < all.edges.size(); ++next)
        {
            // This must be a copy, because adding results below can move the elements of
            // all.edges.
            const Edge edge = all.edges[next];
            const auto key = std::to_string (edge.file) + ":" + std::to_string (edge.scope) + ":" + std::to_string (edge.param) + ":"
                             + pathKey (edge.path) + ":" + std::to_string ((int) edge.road);
            if (! done.insert (key).second)
                continue;

            // Must be set before the callers are resolved, since new texts and edges take their
            // road from this member.
            road = edge.road;
            all.add (followCallers (edge));
        }

        SourceTextScan scan;
        // The same literal can be reached along several ways. Road, text, file and line together
        // identify it, so equal texts on different lines are both kept.
        std::set<std::tuple<int, std::string, std::string, int>> seenTexts;
        for (auto& found : all.texts)
            if (seenTexts.emplace ((int) found.road, found.text, found.path, found.line).second)
                scan.texts.push_back (found);

        // The quoted expression is not part of the key, so equal messages for one line are
        // reported once.
        std::set<std::tuple<std::string, int, std::string>> seenProblems;
        for (auto& problem : all.problems)
            if (seenProblems.emplace (problem.path, problem.line, problem.message).second)
                scan.problems.push_back (problem);

        return scan;
    }

private:
    // Filled by the constructor and not changed afterwards, so indexes and references into it stay
    // valid during the recursion.
    std::vector<File> files;
    // Map a name to file and scope indexes. Overloads and equal names in different files are all
    // kept, and the lookups narrow them down.
    std::multimap<std::string, std::pair<int, int>> functionsByName, recordsByName;
    // The road being followed now. findEntries and run() set it before they resolve anything.
    TextRoad road = TextRoad::dictionary;
    std::set<std::string> active;   // the expressions being resolved, against cycles
    // The number of nested resolve() calls, which limits the recursion.
    int depth = 0;

    //==============================================================================
    std::string expressionText (int fi, int b, int e) const
    {
        const auto& f = files[(std::size_t) fi];
        std::string text;
        for (int i = b; i < e && i < (int) f.t.size(); ++i)
        {
            // The first token gets no space in front. Literals are shown in quotes with their
            // decoded content, so the result resembles the source without its original spacing.
            if (! text.empty())
                text += ' ';
            text += f.isText (i) ? "\"" + f.s (i) + "\"" : f.s (i);
        }
        // Long expressions are cut to 157 characters plus three dots, 160 in all.
        return text.size() > 160 ? text.substr (0, 157) + "..." : text;
    }

    ScanProblem problem (int fi, int b, int e, const std::string& message) const
    {
        const auto& f = files[(std::size_t) fi];
        return { f.source->path, f.line (b), expressionText (fi, b, e), message };
    }

    // Wraps a single problem as a result, so that a resolver can return it in place of texts.
    Result failed (int fi, int b, int e, const std::string& message) const
    {
        Result r;
        r.problems.push_back (problem (fi, b, e, message));
        return r;
    }

    // Climbs the parent scopes from the token to the nearest function or lambda, -1 outside of
    // both. Comparing the result with a given scope tells its own return statements from those of
    // a lambda inside it.
    int innermostFunction (int fi, int token) const
    {
        const auto& f = files[(std::size_t) fi];
        for (int s = f.scopeOf[(std::size_t) token]; s >= 0; s = f.scopes[(std::size_t) s].parent)
            if (f.scopes[(std::size_t) s].kind == Scope::function || f.scopes[(std::size_t) s].kind == Scope::lambda)
                return s;
        return -1;
    }

    /** Whether a function can only be called from its own file: a lambda, or a function
        in an unnamed namespace. */
    bool isFileLocal (int fi, int scopeIndex) const
    {
        const auto& f = files[(std::size_t) fi];
        bool local = f.scopes[(std::size_t) scopeIndex].kind == Scope::lambda;
        // An unnamed namespace at any level above the function is enough.
        for (int p = f.scopes[(std::size_t) scopeIndex].parent; p >= 0; p = f.scopes[(std::size_t) p].parent)
            local = local || (f.scopes[(std::size_t) p].kind == Scope::space && f.scopes[(std::size_t) p].name.empty());
        return local;
    }

    /** The class a function belongs to: the C of C::f, or the record it is defined in. */
    std::string classOfFunction (int fi, int scopeIndex) const
    {
        const auto& f = files[(std::size_t) fi];
        const auto& scope = f.scopes[(std::size_t) scopeIndex];
        if (scope.kind == Scope::lambda)
        {
            // A lambda counts as part of the class of the method around it. The token before its
            // brace still lies outside the lambda, so the search starts there.
            const int outer = scope.parent >= 0 ? innermostFunction (fi, scope.open - 1) : -1;
            return outer >= 0 ? classOfFunction (fi, outer) : std::string();
        }
        // The qualifier of a function may be a namespace. If no record has that name the function
        // is treated as free, and no class restricts its callers.
        if (! scope.owner.empty())
            return findRecord (fi, scope.owner).valid() ? scope.owner : std::string();
        if (scope.parent >= 0 && f.scopes[(std::size_t) scope.parent].kind == Scope::record)
            return f.scopes[(std::size_t) scope.parent].name;
        return {};
    }

    // Tells a call from a declaration by what stands before the possibly qualified name. "String
    // translate (" has a type there and is a declaration, "return translate (" is a call.
    bool isCallPosition (const File& f, int nameAt) const
    {
        int p = nameAt - 1;
        while (f.is (p, "::") && f.isIdent (p - 1))
            p -= 2;
        if (f.isIdent (p))
            return nonTypeWords.count (f.s (p)) > 0;
        // A closing angle, pointer or reference sign can end a return type, and ~ starts a
        // destructor.
        return ! (f.is (p, ">") || f.is (p, "*") || f.is (p, "&") || f.is (p, "&&") || f.is (p, "~"));
    }

    //==============================================================================
    void findEntries (int fi, Result& all)
    {
        const auto& f = files[(std::size_t) fi];

        // Directives never become tokens, so a call inside a macro body would go unnoticed. A
        // define that mentions one of these names is reported instead.
        for (const auto& [line, text] : f.directives)
            if (text.find ("define") != std::string::npos
                && (text.find ("translate") != std::string::npos || text.find ("helpText") != std::string::npos))
                all.problems.push_back ({ f.source->path, line, text, "a macro passes texts to an entry point; the reader does not follow macros" });

        for (int i = 0; i < (int) f.t.size(); ++i)
        {
            if (! f.isIdent (i))
                continue;

            const auto& name = f.s (i);
            // Chosen by the name, and for translate also by the qualifier: juce::translate and
            // TRANS go to the framework, any other translate to the dictionary.
            TextRoad entryRoad;

            if (name == "translate")
                entryRoad = f.is (i - 1, "::") && f.is (i - 2, "juce") ? TextRoad::framework : TextRoad::dictionary;
            else if (name == "TRANS")
                entryRoad = TextRoad::framework;
            else if (name == "helpText" || name == "helpTextWithVersions")
                entryRoad = TextRoad::helpId;
            else
                continue;

            // A method of some object that happens to have the same name is not an entry point.
            if (f.is (i - 1, ".") || f.is (i - 1, "->"))
                continue;

            if (! f.is (i + 1, "("))
            {
                // Without a parenthesis the name may be declared, belong to another scope as in
                // Other::translate, or be passed as a value. The last case is reported, because
                // its calls happen where they cannot be seen.
                const bool declaration = ! isCallPosition (f, i) || (f.is (i - 1, "::") && ! f.is (i - 2, "juce") && ! f.is (i - 2, "ondrel"));
                if (! declaration)
                    all.problems.push_back (problem (fi, i, i + 1, "an entry point is used as a value; the reader cannot see its texts"));
                continue;
            }

            if (! isCallPosition (f, i))
                continue;   // a declaration or definition

            const int open = i + 1, close = f.partner (open);
            // The first argument alone carries the text; further ones are not looked at.
            const auto args = splitCommas (f, open + 1, close);

            if (args.empty())
                continue;

            // Must precede resolve(), which stamps this road on what it finds.
            road = entryRoad;
            all.add (resolve (fi, args[0].first, args[0].second, {}, {}));
        }
    }

    //==============================================================================
    Result followCallers (const Edge& edge)
    {
        // Looks for calls of the edge's function and resolves the argument at the parameter's
        // position. Calls are matched by name, so the filters below keep out functions of other
        // classes that share it.
        const auto& f = files[(std::size_t) edge.file];
        const auto& scope = f.scopes[(std::size_t) edge.scope];
        Result result;

        // Callers are found by name, so for a function without one the parameter itself is
        // reported.
        if (scope.name.empty())
        {
            const auto& param = scope.params[(std::size_t) edge.param];
            Result unnamed;
            unnamed.problems.push_back ({ f.source->path, f.line (scope.paramOpen >= 0 ? scope.paramOpen : scope.open), param,
                                          "an unnamed function passes its parameter '" + param
                                              + "' to an entry point; its callers cannot be followed" });
            return unnamed;
        }

        const auto className = classOfFunction (edge.file, edge.scope);
        // A constructor is called through the class name, which allows forms that other methods do
        // not have.
        const bool constructor = ! className.empty() && className == scope.name;
        const bool fileLocal = isFileLocal (edge.file, edge.scope);

        for (int fi = 0; fi < (int) files.size(); ++fi)
        {
            if (fileLocal && fi != edge.file)
                continue;

            const auto& g = files[(std::size_t) fi];
            // For a class's function, a file that does not mention the class is skipped; a call
            // there is taken to mean something else of the same name.
            bool mentionsClass = className.empty();
            for (int i = 0; i < (int) g.t.size() && ! mentionsClass; ++i)
                mentionsClass = g.isIdent (i) && g.s (i) == className;

            if (! mentionsClass)
                continue;

            for (int i = 0; i < (int) g.t.size(); ++i)
            {
                if (! g.isIdent (i) || g.s (i) != scope.name)
                    continue;

                // Skips the name in the function's own definition, which stands right before its
                // parameter list.
                if (fi == edge.file && i == scope.paramOpen - 1)
                    continue;

                // A lambda's variable can be called only after its definition, so earlier uses of
                // the name belong to something else.
                if (scope.kind == Scope::lambda && i <= scope.close)
                    continue;

                int open = i + 1;
                // Recognises make_unique<Foo> (args), where the class name stands in angles and
                // the arguments go to its constructor. The argument list then opens two tokens
                // after the name.
                const bool viaTemplate = constructor && g.is (i - 1, "<") && g.is (i + 1, ">") && g.is (i + 2, "(");
                if (viaTemplate)
                    open = i + 2;

                // Braces count as an argument list for constructors alone, as in Foo { x }.
                if (! (g.is (open, "(") || (constructor && g.is (open, "{"))))
                    continue;

                const bool throughObject = g.is (i - 1, ".") || g.is (i - 1, "->");
                if (throughObject && className.empty())
                    continue;   // a method of something else with the same name

                if (! throughObject && ! className.empty() && ! constructor)
                {
                    // Unqualified: only from the class's own methods, or qualified by the class.
                    const int caller = innermostFunction (fi, i);
                    // Inside the class a method may be called by its bare name; elsewhere it needs
                    // the class as qualifier. Other bare calls are taken as different functions.
                    const bool own = (caller >= 0 && classOfFunction (fi, caller) == className)
                                     || (g.is (i - 1, "::") && g.s (i - 2) == className);
                    if (! own)
                        continue;
                }

                // Leaves out declarations and definitions that share the name.
                if (! viaTemplate && ! isCallPosition (g, i) && ! (constructor && g.is (i - 1, "new")))
                    continue;

                const auto args = splitCommas (g, open + 1, g.partner (open));
                // The call gives no argument at this position, as with an overload that has fewer
                // parameters, so there is nothing to follow.
                if ((int) args.size() <= edge.param)
                    continue;

                const auto& arg = args[(std::size_t) edge.param];
                // The path goes on unchanged: if the function used param.title, the title of the
                // argument is wanted.
                result.add (resolve (fi, arg.first, arg.second, edge.path, {}));
            }
        }

        return result;
    }

    //==============================================================================
    Result resolve (int fi, int b, int e, const Path& path, RecordRef hint)
    {
        // The entrance to the recursion. It strips outer parentheses and guards against cycles and
        // excessive depth, so other methods should come through here and not call
        // resolveExpression directly.
        const auto& f = files[(std::size_t) fi];

        // Strips a pair only when it encloses the whole range. In "(a) + (b)" the first
        // parenthesis closes early and both stay.
        while (b < e && f.is (b, "(") && f.partner (b) == e - 1)
            ++b, --e;

        if (b >= e)
            return {};

        // Names the question by range and path. The same range under another path is a different
        // question and may be resolved inside the first.
        const auto key = std::to_string (fi) + ":" + std::to_string (b) + ":" + std::to_string (e) + ":" + pathKey (path);
        // The expression is already being resolved further up, as in "x = f (x)". An empty result
        // ends the cycle, and the outer call still collects the other sources.
        if (active.count (key) > 0)
            return {};

        if (depth > 48)
            return failed (fi, b, e, "the road to this text is too long to follow");

        active.insert (key);
        ++depth;
        auto result = resolveExpression (fi, b, e, path, hint);
        --depth;
        // Removed again so that the expression can be resolved later from another place or for
        // another road.
        active.erase (key);
        return result;
    }

    // Tests the forms from the loosest binding to the tightest: choice, join, literal, then single
    // operands. The range is not empty here, as resolve() has returned early otherwise, so the
    // token at b exists.
    Result resolveExpression (int fi, int b, int e, const Path& path, RecordRef hint)
    {
        const auto& f = files[(std::size_t) fi];

        // cond ? a : b
        for (int i = b; i < e; ++i)
        {
            // Skips groups, so that a choice inside a call's arguments is not taken for the whole
            // expression.
            if ((f.is (i, "(") || f.is (i, "[") || f.is (i, "{")) && f.partner (i) > i)
            {
                i = f.partner (i);
                continue;
            }

            if (f.is (i, "?"))
            {
                // Finds the colon that belongs to this question mark. In "a ? b ? c : d : e" the
                // inner ? raises the count to 1, the first colon lowers it to 0, and the second
                // one matches.
                int nested = 0, colon = -1;
                for (int k = i + 1; k < e; ++k)
                {
                    if ((f.is (k, "(") || f.is (k, "[") || f.is (k, "{")) && f.partner (k) > k)
                    {
                        k = f.partner (k);
                        continue;
                    }
                    if (f.is (k, "?"))
                        ++nested;
                    else if (f.is (k, ":") && nested-- == 0)
                    {
                        colon = k;
                        break;
                    }
                }

                if (colon < 0)
                    return failed (fi, b, e, "a choice whose branches cannot be read");

                // Either branch can be used at run time, so the texts of both are collected and
                // the condition is ignored.
                auto result = resolve (fi, i + 1, colon, path, hint);
                result.add (resolve (fi, colon + 1, e, path, hint));
                return result;
            }
        }

        // a + b: a text joined from pieces
        std::vector<std::pair<int, int>> operands;
        {
            int start = b;
            for (int i = b; i < e; ++i)
            {
                if ((f.is (i, "(") || f.is (i, "[") || f.is (i, "{")) && f.partner (i) > i)
                {
                    i = f.partner (i);
                    continue;
                }
                // A plus joins only if an operand ends right before it; otherwise it is a sign, as
                // in "+1".
                const bool binary = i > b && (f.isIdent (i - 1) || f.isText (i - 1) || f.t[(std::size_t) i - 1].kind == Token::number
                                              || f.is (i - 1, ")") || f.is (i - 1, "]"));
                if (f.is (i, "+") && binary)
                {
                    operands.emplace_back (start, i);
                    start = i + 1;
                }
            }
            // With one plus or more the last piece is still missing. Without any, the list stays
            // empty and marks an expression that is no join.
            if (! operands.empty())
                operands.emplace_back (start, e);
        }

        if (! operands.empty())
        {
            // Joining yields one text, so there is no element or field to take from it.
            if (! path.empty())
                return failed (fi, b, e, "a joined text where a table was expected");

            // Starts with one empty text, so the first piece combines with something. The pieces
            // "On" or "Off" followed by "line" give Online and Offline.
            std::vector<std::string> joined { std::string() };
            for (const auto& [ob, oe] : operands)
            {
                auto part = resolve (fi, ob, oe, {}, {});
                // A piece that depends on a parameter, has a problem or yields no text, such as a
                // number, makes the whole text unknown.
                if (! part.clean() || part.texts.empty())
                    return failed (fi, b, e, "a text joined from pieces reaches an entry point: make it one text with placeholders");

                // Combines every head so far with every variant of the new piece, keeping at most
                // 64 combinations so that several choices in a row cannot multiply without limit.
                std::vector<std::string> next;
                for (const auto& head : joined)
                    for (const auto& piece : part.texts)
                        if (next.size() < 64)
                            next.push_back (head + piece.text);
                joined = std::move (next);
            }

            Result result;
            for (const auto& text : joined)
                result.texts.push_back ({ text, road, f.source->path, f.line (b) });
            return result;
        }

        // Literals, adjacent ones joined.
        if (f.isText (b))
        {
            // Neighbouring literals form one text, as the language defines: "Save " "as" is Save
            // as.
            std::string text;
            int i = b;
            for (; i < e && f.isText (i); ++i)
                text += f.s (i);

            // If something follows the literals, the expression is not a plain text and the forms
            // below are tried.
            if (i == e)
            {
                if (! path.empty())
                    return failed (fi, b, e, "a text where a table was expected");
                Result result;
                result.texts.push_back ({ text, road, f.source->path, f.line (b) });
                return result;
            }
        }

        if (f.is (b, "{") && f.partner (b) == e - 1)
            return resolveBraced (fi, b, e, path, hint);

        // (const char*) x
        if (f.is (b, "(") && f.partner (b) > b && f.partner (b) < e - 1)
        {
            // The group is a cast if it holds nothing but names, *, & and ::, and an operand
            // follows. The cast is dropped and the operand read under the same path.
            bool typeOnly = true;
            for (int i = b + 1; i < f.partner (b); ++i)
                typeOnly = typeOnly && (f.isIdent (i) || f.is (i, "*") || f.is (i, "&") || f.is (i, "::"));
            if (typeOnly)
                return resolve (fi, f.partner (b) + 1, e, path, hint);
        }

        // Taking an address or following a pointer does not change which texts are meant, so the
        // path stays the same.
        if (f.is (b, "*") || f.is (b, "&"))
            return resolve (fi, b + 1, e, path, hint);

        if (f.is (b, "["))
            return resolveInvokedLambda (fi, b, e, path);

        // Numbers, booleans and nullptr are values without a text: neither a finding nor a
        // problem.
        if (f.t[(std::size_t) b].kind == Token::number || f.is (b, "nullptr") || f.is (b, "true") || f.is (b, "false")
            || ((f.is (b, "-") || f.is (b, "+")) && b + 2 == e && f.t[(std::size_t) b + 1].kind == Token::number))
            return {};

        // Handles exactly this->name. A longer chain such as this->a.b first loses its last member
        // in resolvePostfix and arrives here as this->a with .b in the path.
        if (f.is (b, "this") && f.is (b + 1, "->") && f.isIdent (b + 2) && b + 3 == e)
            return resolveMemberOfEnclosing (fi, b + 2, path);

        return resolvePostfix (fi, b, e, path, hint);
    }

    /** [captures] (params) { body } (): the texts its body returns. */
    Result resolveInvokedLambda (int fi, int b, int e, const Path& path)
    {
        const auto& f = files[(std::size_t) fi];
        int k = f.partner (b) + 1;

        if (f.is (k, "(") && f.partner (k) > k)
            k = f.partner (k) + 1;

        // Passes mutable, noexcept or a trailing return type on the way to the body.
        while (k < e && ! f.is (k, "{"))
            ++k;

        const int bodyEnd = f.partner (k);
        // The body must be followed by a call that ends the expression. A lambda that is not
        // called is a function value, not a text.
        if (! f.is (k, "{") || bodyEnd < 0 || ! f.is (bodyEnd + 1, "(") || f.partner (bodyEnd + 1) != e - 1)
            return failed (fi, b, e, "a function value where a text was expected");

        const int body = f.scopeOf[(std::size_t) k];
        Result result;
        // Returns of lambdas nested in the body are left out, because their innermost function is
        // a different scope.
        for (int i = k + 1; i < bodyEnd; ++i)
            if (f.is (i, "return") && innermostFunction (fi, i) == body)
                result.add (resolve (fi, i + 1, expressionEnd (f, i + 1), path, {}));
        return result;
    }

    //==============================================================================
    // name, name (args), name [i], name.f, name->f, name.m (args), name { args }
    Result resolvePostfix (int fi, int b, int e, const Path& path, RecordRef hint)
    {
        // Splits the expression into a name and the operations after it, then removes the last one
        // and resolves the rest. An index or member becomes a step in the path, so the name is
        // finally asked for exactly the part that is needed.
        const auto& f = files[(std::size_t) fi];

        if (! f.isIdent (b))
            return failed (fi, b, e, "an expression the reader cannot follow");

        int nameEnd = b + 1;
        while (f.is (nameEnd, "::") && f.isIdent (nameEnd + 1))
            nameEnd += 2;

        // Skips template arguments after the name, as in static_cast<const char*> (x), so that the
        // call behind them is seen.
        int afterName = nameEnd;
        if (f.is (afterName, "<"))
        {
            int angles = 0;
            for (int k = afterName; k < e; ++k)
            {
                if (f.is (k, "<"))
                    ++angles;
                else if (f.is (k, ">") && --angles == 0)
                {
                    afterName = k + 1;
                    break;
                }
            }
        }

        // The operations after the name, outermost last.
        struct Op
        {
            char kind;   // '(' call, '{' braced construction, '[' index, '.' member
            // The half-open token range of the operation; the expression without it ends at begin.
            int begin, end;
            std::string member;
        };

        std::vector<Op> ops;
        // For rows[i].name.toStdString() this collects an index, two members and a call.
        for (int i = afterName; i < e;)
        {
            if ((f.is (i, "(") || f.is (i, "[") || f.is (i, "{")) && f.partner (i) > i && f.partner (i) < e)
            {
                ops.push_back ({ f.s (i)[0], i, f.partner (i) + 1, {} });
                i = f.partner (i) + 1;
            }
            else if ((f.is (i, ".") || f.is (i, "->")) && f.isIdent (i + 1))
            {
                ops.push_back ({ '.', i, i + 2, f.s (i + 1) });
                i += 2;
            }
            else
            {
                return failed (fi, b, e, "an expression the reader cannot follow");
            }
        }

        const std::string name = f.s (nameEnd - 1);
        // The qualifier stands two tokens before the name, with :: between them. Of a longer chain
        // the nearest part is taken.
        const std::string qualifier = nameEnd - 1 > b ? f.s (nameEnd - 3) : std::string();

        if (ops.empty())
            return resolveName (fi, nameEnd - 1, qualifier, path);

        const auto& last = ops.back();
        const int prefixEnd = last.begin;

        // The index itself is not evaluated, so the texts of all elements are collected.
        if (last.kind == '[')
            return resolve (fi, b, prefixEnd, prepend (elementStep(), path), hint);

        if (last.kind == '.')
            return resolve (fi, b, prefixEnd, prepend (fieldStep (last.member), path), hint);

        // A call or braced construction.
        const int argsBegin = last.begin + 1, argsEnd = last.end - 1;

        // The call follows the name directly, so it is a function, a constructor or a conversion.
        if (ops.size() == 1)
            return resolveCall (fi, b, name, qualifier, argsBegin, argsEnd, path, e);

        const auto& callee = ops[ops.size() - 2];
        if (callee.kind == '.' && last.kind == '(')
        {
            // The method gives the object's own text, so the search goes on with the object and
            // skips both the member and the call.
            if (textKeepingMethods.count (callee.member) && argsBegin == argsEnd)
                return resolve (fi, b, callee.begin, path, hint);

            // The type of the object is not worked out; the last argument limits the candidates to
            // functions that belong to a class.
            return resolveFunctionReturns (fi, b, e, callee.member, std::string(), path, true);
        }

        return failed (fi, b, e, "an expression the reader cannot follow");
    }

    Result resolveCall (int fi, int b, const std::string& name, const std::string& qualifier,
                        int argsBegin, int argsEnd, const Path& path, int e)
    {
        const auto& f = files[(std::size_t) fi];
        const auto args = splitCommas (f, argsBegin, argsEnd);

        if (textConversions.count (name))
        {
            // An empty String() has no text to report.
            if (args.empty())
                return {};
            return resolve (fi, args[0].first, args[0].second, path, {});
        }

        if (textCollections.count (name) || name == "make_pair" || name == "pair")
        {
            // An empty path asks for one text, which a whole list cannot be.
            if (path.empty())
                return failed (fi, b, e, "a list where a text was expected");

            Result result;
            const auto& step = path[0];
            // Picks the arguments the first step asks for: all for an element step, otherwise one
            // by position. For make_pair ("a", "b") the field second selects argument 1, the b.
            for (int k = 0; k < (int) args.size(); ++k)
                if (step.kind == Step::element || (step.kind == Step::fieldAt && step.index == k)
                    || (step.kind == Step::field && ((step.name == "first" && k == 0) || (step.name == "second" && k == 1))))
                    result.add (resolve (fi, args[(std::size_t) k].first, args[(std::size_t) k].second, rest (path), {}));
            return result;
        }

        return resolveFunctionReturns (fi, b, e, name, qualifier, path, false);
    }

    /** The texts the functions of that name return. */
    Result resolveFunctionReturns (int fi, int b, int e, const std::string& name, const std::string& qualifier, const Path& path,
                                   bool throughObject)
    {
        // Collects the functions by name first, then narrows them, and finally reads the return
        // statements of those that remain. Overloads are not told apart, so each one contributes.
        std::vector<std::pair<int, int>> candidates;
        const auto range = functionsByName.equal_range (name);

        for (auto it = range.first; it != range.second; ++it)
        {
            const auto& [cf, cs] = it->second;
            // A lambda or a function in an unnamed namespace of another file cannot be the one
            // called here.
            if (cf != fi && isFileLocal (cf, cs))
                continue;
            if (throughObject && classOfFunction (cf, cs).empty())
                continue;
            candidates.push_back (it->second);
        }

        // The qualifier may name the class of an outside definition or the scope around an inside
        // one. If nothing matches it, the wider selection stays in use.
        if (! qualifier.empty())
        {
            std::vector<std::pair<int, int>> owned;
            for (const auto& [cf, cs] : candidates)
            {
                const auto& g = files[(std::size_t) cf];
                const auto& scope = g.scopes[(std::size_t) cs];
                const bool inRecord = scope.parent >= 0 && g.scopes[(std::size_t) scope.parent].name == qualifier;
                if (scope.owner == qualifier || inRecord)
                    owned.emplace_back (cf, cs);
            }
            if (! owned.empty())
                candidates = owned;
        }

        if (candidates.empty())
            return failed (fi, b, e, "'" + name + "' has no definition in the sources; the reader cannot see its texts");

        Result result;
        for (const auto& [cf, cs] : candidates)
        {
            const auto& g = files[(std::size_t) cf];
            const auto& scope = g.scopes[(std::size_t) cs];
            // Reads the returns between the function's own braces, leaving out those of lambdas
            // inside it.
            for (int i = scope.open + 1; i < scope.close; ++i)
                if (g.is (i, "return") && innermostFunction (cf, i) == cs)
                    result.add (resolve (cf, i + 1, expressionEnd (g, i + 1), path, {}));
        }
        return result;
    }

    //==============================================================================
    Result resolveBraced (int fi, int b, int e, const Path& path, RecordRef hint)
    {
        return resolveFields (fi, b, e, splitCommas (files[(std::size_t) fi], b + 1, e - 1), path, hint);
    }

    /** The elements of a braced list (or a constructor's arguments) [b, e) under the path:
        each element for a list, the field's element for a struct. */
    Result resolveFields (int fi, int b, int e, const std::vector<std::pair<int, int>>& elements, const Path& path, RecordRef hint)
    {
        const auto& f = files[(std::size_t) fi];
        Result result;

        // Braces around a text, as in String { "x" }, lead here with an empty path; each element
        // is then read as a text.
        if (path.empty())
        {
            for (const auto& [eb, ee] : elements)
                result.add (resolve (fi, eb, ee, {}, hint));
            return result;
        }

        const auto& step = path[0];

        const auto isBraced = [&] (const std::pair<int, int>& element)
        { return f.is (element.first, "{") && f.partner (element.first) == element.second - 1; };

        if (step.kind == Step::element)
        {
            // Handles the extra pair of braces that std::array allows. In { { {"a", 1}, {"b", 2} }
            // } the inner elements are all braced, so the inner list is the table; in { {"a", 1} }
            // they are not, and the inner list is one row.
            if (elements.size() == 1 && isBraced (elements[0]))
            {
                const auto inner = splitCommas (f, elements[0].first + 1, elements[0].second - 1);
                if (! inner.empty() && std::all_of (inner.begin(), inner.end(), isBraced))
                    return resolveBraced (fi, elements[0].first, elements[0].second, path, hint);
            }

            for (const auto& [eb, ee] : elements)
                result.add (resolve (fi, eb, ee, rest (path), hint));
            return result;
        }

        int index = step.index;

        if (step.kind == Step::field)
        {
            // A designated initialiser names its field, so it takes precedence over counting
            // positions. The value starts after the dot, the name and the equals sign.
            for (const auto& [eb, ee] : elements)
                if (f.is (eb, ".") && f.s (eb + 1) == step.name && f.is (eb + 2, "="))
                    return resolve (fi, eb + 3, ee, rest (path), {});

            // Otherwise the field's position among the record's members is its column. Without a
            // known record only first and second have a position of their own, 0 and 1.
            index = hint.valid() ? memberIndex (hint, step.name) : -1;
            if (index < 0 && step.name == "first")
                index = 0;
            if (index < 0 && step.name == "second")
                index = 1;
            if (index < 0)
                return failed (fi, b, e, "cannot tell which column of this table '" + step.name + "' is");
        }

        // The type of the chosen member goes along as the new hint, so that braces nested in this
        // element can be matched to their fields too.
        const auto memberHint = step.kind == Step::field && hint.valid() ? recordOfMember (hint, step.name) : RecordRef();

        if (index >= 0 && index < (int) elements.size())
            return resolve (fi, elements[(std::size_t) index].first, elements[(std::size_t) index].second, rest (path), memberHint);

        // An initialiser may leave out trailing fields. The field then gets no text from this
        // instance, and resolveFieldOfRecord looks at default values separately.
        return {};
    }

    //==============================================================================
    struct Member
    {
        std::string name;
        // Several names declared together share the range found for the first of them.
        int typeBegin, typeEnd;   // the tokens of its type, in the record's file
    };

    std::vector<Member> members (RecordRef record) const
    {
        // Lists the data members in declaration order by cutting the body at semicolons. The order
        // must match the columns of a braced initialiser, since memberIndex is used as such;
        // members of base classes are not included.
        const auto& f = files[(std::size_t) record.file];
        const auto& scope = f.scopes[(std::size_t) record.scope];
        std::vector<Member> found;
        int start = scope.open + 1;

        for (int i = scope.open + 1; i <= scope.close; ++i)
        {
            // A brace of a method or nested type opens a scope that is not a plain block. A
            // member's braced default value does open a block, and so is not mistaken for a body.
            const bool nestedBody = f.is (i, "{") && f.scopeOf[(std::size_t) i] != record.scope && f.partner (i) > i
                                    && f.scopes[(std::size_t) f.scopeOf[(std::size_t) i]].kind != Scope::block;
            if (nestedBody)
            {
                i = f.partner (i);
                // No semicolon has to follow a function body, so the next member starts right
                // after the brace.
                start = i + 1;
                continue;
            }

            // Semicolons and labels inside these groups do not end a member.
            if ((f.is (i, "{") || f.is (i, "(") || f.is (i, "[")) && f.partner (i) > i)
            {
                i = f.partner (i);
                continue;
            }

            if (f.is (i, ":") && (f.is (i - 1, "public") || f.is (i - 1, "private") || f.is (i - 1, "protected")))
            {
                start = i + 1;
                continue;
            }

            if (! (f.is (i, ";") || i == scope.close))
                continue;

            const int end = i;
            const auto& first = f.s (start);
            // Static members take no place in a braced initialiser, and aliases, friends,
            // templates and nested types are no data, so counting them would shift the columns.
            bool data = start < end && first != "using" && first != "typedef" && first != "friend" && first != "static"
                        && first != "enum" && first != "template" && first != "struct" && first != "class";

            // A parenthesis before any initialiser marks a function declaration. Inside angles it
            // does not, so "std::function<void (int)> done;" stays a data member.
            for (int k = start, angles = 0; data && k < end; ++k)
            {
                if (f.is (k, "<") && f.isIdent (k - 1))
                    ++angles;
                else if (f.is (k, ">") && angles > 0)
                    --angles;
                else if (angles == 0 && (f.is (k, "=") || f.is (k, "{")))
                    break;
                else if (angles == 0 && f.is (k, "("))
                    data = false;
            }

            if (data)
            {
                int typeEnd = start;
                // In "int a, b;" both names become members, with the type range taken from the
                // first.
                for (const auto& [db, de] : splitCommas (f, start, end))
                {
                    const auto name = declaredName (f, db, de);
                    if (db == start)
                        for (int k = db; k < de; ++k)
                            if (f.s (k) == name && f.isIdent (k))
                            {
                                typeEnd = k;
                                break;
                            }
                    found.push_back ({ name, start, typeEnd });
                }
            }

            start = i + 1;
        }

        return found;
    }

    int memberIndex (RecordRef record, const std::string& name) const
    {
        // Gives the column of the member in a braced initialiser, or -1 if the record has no such
        // data member.
        const auto all = members (record);
        for (int k = 0; k < (int) all.size(); ++k)
            if (all[(std::size_t) k].name == name)
                return k;
        return -1;
    }

    /** The struct a member's type names, if any. */
    RecordRef recordOfMember (RecordRef record, const std::string& name) const
    {
        for (const auto& member : members (record))
            if (member.name == name)
                return recordOfTypeRange (record.file, member.typeBegin, member.typeEnd);
        return {};
    }

    /** A struct of that name: one inside `qualifier` when given, else the first in this
        file, else the first anywhere. */
    RecordRef findRecord (int fi, const std::string& name, const std::string& qualifier = {}) const
    {
        const auto range = recordsByName.equal_range (name);
        RecordRef here, other;
        for (auto it = range.first; it != range.second; ++it)
        {
            const auto& [rf, rs] = it->second;
            const auto& scopes = files[(std::size_t) rf].scopes;
            const int parent = scopes[(std::size_t) rs].parent;
            // A record inside the given qualifier wins at once. If none is found, the qualifier is
            // ignored and the choice below applies.
            if (! qualifier.empty() && parent >= 0 && scopes[(std::size_t) parent].name == qualifier)
                return { rf, rs };
            if (rf == fi && ! here.valid())
                here = { rf, rs };
            if (! other.valid())
                other = { rf, rs };
        }
        return here.valid() ? here : other;
    }

    /** The struct a declaration's type names: an inline one, one named in its template
        arguments, or one named in the type itself. */
    RecordRef recordOfDeclaration (int fi, const Declaration& d) const { return recordOfTypeRange (fi, d.typeBegin, d.at); }

    RecordRef recordOfTypeRange (int fi, int begin, int end) const
    {
        const auto& f = files[(std::size_t) fi];

        // An inline record is recognised by the brace that opens its scope; it needs no name.
        for (int i = begin; i < end; ++i)
            if (f.is (i, "{") && f.scopeOf[(std::size_t) i] >= 0 && f.scopes[(std::size_t) f.scopeOf[(std::size_t) i]].kind == Scope::record
                && f.scopes[(std::size_t) f.scopeOf[(std::size_t) i]].open == i)
                return { fi, f.scopeOf[(std::size_t) i] };

        // Candidates with their qualifiers: template arguments first, then the type's own
        // names from the right.
        std::vector<std::pair<std::string, std::string>> inAngles, outside;
        // For "const std::vector<Row>" this finds just Row, as the other words are noise. The
        // element type is preferred to the container because the fields belong to the elements.
        for (int i = begin, angles = 0; i < end; ++i)
        {
            if (f.is (i, "<"))
                ++angles;
            else if (f.is (i, ">"))
                --angles;
            else if (f.isIdent (i) && ! typeNoise.count (f.s (i)))
                (angles > 0 ? inAngles : outside).emplace_back (f.s (i), f.is (i - 1, "::") ? f.s (i - 2) : std::string());
        }

        // From right to left the most specific name comes first: in Outer::Row, Row is tried
        // before Outer.
        std::reverse (outside.begin(), outside.end());
        inAngles.insert (inAngles.end(), outside.begin(), outside.end());

        for (const auto& [name, qualifier] : inAngles)
        {
            const auto record = findRecord (fi, name, qualifier);
            if (record.valid())
                return record;
        }

        return {};
    }

    //==============================================================================
    Result resolveDeclaration (int fi, const Declaration& d, const Path& path)
    {
        const auto hint = recordOfDeclaration (fi, d);

        switch (d.init)
        {
            case Declaration::rangeFor:
                // The loop variable is one element of the range, so an element step goes in front
                // of the path.
                return resolve (fi, d.initBegin, d.initEnd, prepend (elementStep(), path), {});

            case Declaration::binding:
            {
                // The name is one field of the bound value. In "for (auto& [id, title] : rows)"
                // title becomes an element step followed by field 1.
                const auto inner = prepend (fieldAtStep (d.bindingIndex), path);
                return resolve (fi, d.initBegin, d.initEnd, d.bindingOverRange ? prepend (elementStep(), inner) : inner, {});
            }

            case Declaration::expression:
                // The declared type goes along as the hint, so a braced initialiser can be matched
                // to its fields by name.
                return resolve (fi, d.initBegin, d.initEnd, path, hint);

            case Declaration::none:
                break;
        }

        return {};
    }

    /** Assignments `name = expr;` within [begin, end) of a file. */
    Result resolveAssignments (int fi, const std::string& name, int begin, int end, const Path& path, bool& any)
    {
        // Looks at assignments in the whole range, before and after the use, because the order in
        // which they run is not worked out. The flag any tells the caller that one was seen, even
        // if it gave no text.
        const auto& f = files[(std::size_t) fi];
        Result result;

        for (int i = begin; i < end; ++i)
        {
            if (f.s (i) != name || ! f.isIdent (i))
                continue;

            // The token before must end a statement, open a block or close a condition. This keeps
            // out members such as x.name and declarations, which are read elsewhere.
            const bool statement = f.is (i - 1, ";") || f.is (i - 1, "{") || f.is (i - 1, "}") || f.is (i - 1, ")") || f.is (i - 1, "else")
                                   || f.is (i - 1, ":");
            if (! statement)
                continue;

            if (f.is (i + 1, "="))
            {
                any = true;
                result.add (resolve (fi, i + 2, expressionEnd (f, i + 2), path, {}));
            }
            else if (f.is (i + 1, "+="))
            {
                any = true;
                // Appending builds the text at run time, so it is reported and not combined.
                result.problems.push_back (problem (fi, i, expressionEnd (f, i), "a text joined from pieces reaches an entry point: make it one text with placeholders"));
            }
        }

        return result;
    }

    /** The elements a list gets by `name.add (x)`, `push_back`, `emplace_back`,
        `addIfNotAlreadyThere` or `addArray` within [begin, end) of a file. */
    Result resolveAdditions (int fi, const std::string& name, int begin, int end, const Path& path, RecordRef hint, bool& any)
    {
        const auto& f = files[(std::size_t) fi];
        Result result;

        // Additions matter only when an element is wanted; otherwise the flag any stays untouched.
        if (path.empty() || path[0].kind != Step::element)
            return result;

        for (int i = begin; i < end; ++i)
        {
            // The name must start the expression: in other.rows.add (x) the list belongs to
            // another object.
            if (f.s (i) != name || ! f.isIdent (i) || ! f.is (i + 1, ".") || ! f.is (i + 3, "(") || f.is (i - 1, ".") || f.is (i - 1, "->"))
                continue;

            const auto& method = f.s (i + 2);
            const int open = i + 3, close = f.partner (open);
            const auto args = splitCommas (f, open + 1, close);

            if ((method == "add" || method == "push_back" || method == "addIfNotAlreadyThere") && args.size() == 1)
            {
                any = true;
                // The added value is one element, so the element step is used up here.
                result.add (resolve (fi, args[0].first, args[0].second, rest (path), hint));
            }
            else if (method == "emplace_back" && ! args.empty())
            {
                any = true;
                // With steps left, the arguments are read as the fields of the new element: for
                // the path "[].name", rows.emplace_back ("a", 1) yields a if name is the first
                // member. With no step left, a single argument is the text.
                if (path.size() > 1)
                    result.add (resolveFields (fi, open, close + 1, args, rest (path), hint));   // the arguments as the fields
                else if (args.size() == 1)
                    result.add (resolve (fi, args[0].first, args[0].second, rest (path), hint));
            }
            else if (method == "addArray" && ! args.empty())
            {
                any = true;
                // The argument is itself a list, so the element step stays in the path.
                result.add (resolve (fi, args[0].first, args[0].second, path, hint));
            }
        }

        return result;
    }

    Result resolveName (int fi, int at, const std::string& qualifier, const Path& path)
    {
        // Looks outwards from the use, as the language does: parameters and locals, then members
        // of the class, then namespace scope in this file and finally in the others. A qualified
        // name goes straight to the last two.
        const auto& f = files[(std::size_t) fi];
        const auto& name = f.s (at);
        Declaration d;

        if (qualifier.empty())
        {
            for (int s = f.scopeOf[(std::size_t) at]; s >= 0; s = f.scopes[(std::size_t) s].parent)
            {
                const auto& scope = f.scopes[(std::size_t) s];

                if (scope.kind == Scope::function || scope.kind == Scope::lambda)
                {
                    // A parameter cannot be answered here, so the question is left as an edge with
                    // the path and road reached so far, and run() takes it to the callers.
                    for (int k = 0; k < (int) scope.params.size(); ++k)
                    {
                        if (scope.params[(std::size_t) k] == name)
                        {
                            Result result;
                            result.edges.push_back ({ fi, s, k, path, road });
                            return result;
                        }
                    }

                    // Searching backwards finds the nearest earlier declaration first, so an inner
                    // variable hides an outer one. Declarations in blocks that are already closed
                    // are passed over.
                    for (int i = at - 1; i > scope.open; --i)
                    {
                        if (f.s (i) != name || ! declarationAt (f, i, d) || ! visibleFrom (f, i, at))
                            continue;

                        auto result = resolveDeclaration (fi, d, path);
                        bool any = false;
                        // The initial value is one source of several: assignments and additions
                        // anywhere in this function are collected as well.
                        result.add (resolveAssignments (fi, name, scope.open, scope.close, path, any));
                        result.add (resolveAdditions (fi, name, scope.open, scope.close, path, recordOfDeclaration (fi, d), any));

                        if (d.init == Declaration::none && ! any)
                        {
                            // An object filled elsewhere: its field in every instance of its type.
                            const auto type = recordOfDeclaration (fi, d);
                            // With a field wanted from a record that was declared without a value,
                            // the field is looked up across the instances of its type.
                            if (type.valid() && ! path.empty() && path[0].kind == Step::field)
                                return resolveFieldOfRecord (type, path[0].name, rest (path), fi, at);

                            return failed (fi, at, at + 1, "'" + name + "' is declared without a text");
                        }
                        return result;
                    }

                    if (scope.kind == Scope::function && ! scope.owner.empty())
                    {
                        // For a method defined outside its class the record does not enclose the
                        // body, so its members are reached through the owner's name.
                        const auto record = findRecord (fi, scope.owner);
                        if (record.valid())
                        {
                            auto result = resolveRecordMember (record, at, fi, path);
                            if (result.has_value())
                                return std::move (*result);
                        }
                    }
                }
                else if (scope.kind == Scope::record)
                {
                    auto result = resolveRecordMember ({ fi, s }, at, fi, path);
                    if (result.has_value())
                        return std::move (*result);
                }
            }
        }

        // Namespace or class scope, in this file first, then anywhere.
        for (int pass = 0; pass < 2; ++pass)
        {
            // A match in this file ends the search, so a constant of the same name in another file
            // is not mixed in.
            Result result;
            bool found = false;

            for (int gi = 0; gi < (int) files.size(); ++gi)
            {
                if ((pass == 0) != (gi == fi))
                    continue;

                const auto& g = files[(std::size_t) gi];
                for (int i = 0; i < (int) g.t.size(); ++i)
                {
                    if (g.s (i) != name || ! g.isIdent (i))
                        continue;
                    // Variables inside functions are not visible from elsewhere.
                    if (innermostFunction (gi, i) >= 0)
                        continue;
                    // The qualifier must either be written in front of the name, as in Foo::names,
                    // or be the name of the scope directly around the declaration.
                    if (! qualifier.empty() && ! (g.is (i - 1, "::") && g.s (i - 2) == qualifier) && ! inScopeNamed (g, i, qualifier))
                        continue;
                    // Declarations without a value, such as an extern one, are passed over so that
                    // the definition can be found.
                    if (! declarationAt (g, i, d) || d.init != Declaration::expression)
                        continue;

                    found = true;
                    result.add (resolveDeclaration (gi, d, path));
                }
            }

            if (found)
                return result;
        }

        return failed (fi, at, at + 1, "the reader cannot find where '" + name + "' comes from");
    }

    static bool inScopeNamed (const File& g, int i, const std::string& name)
    {
        // Checks the directly enclosing scope only; a name nested deeper does not count as a
        // member of the outer one.
        const int s = g.scopeOf[(std::size_t) i];
        return s >= 0 && (g.scopes[(std::size_t) s].kind == Scope::record || g.scopes[(std::size_t) s].kind == Scope::space)
               && g.scopes[(std::size_t) s].name == name;
    }

    /** Whether the declaration at d is in scope at `at` (its block holds `at`). */
    static bool visibleFrom (const File& f, int d, int at)
    {
        // The declaring scope must be among those around the use. A declaration at file level has
        // no scope and is visible throughout.
        const int home = f.scopeOf[(std::size_t) d];
        for (int s = f.scopeOf[(std::size_t) at]; s >= 0; s = f.scopes[(std::size_t) s].parent)
            if (s == home)
                return true;
        return home < 0;
    }

    /** `name` as a member of the record: a static or default value there, or the field
        in every instance of the record. Empty when the record has no such member. */
    std::optional<Result> resolveRecordMember (RecordRef record, int at, int fi, const Path& path)
    {
        const auto& g = files[(std::size_t) record.file];
        const auto& scope = g.scopes[(std::size_t) record.scope];
        // The name is read from the place of use, while the search below runs in the file of the
        // record.
        const auto& name = files[(std::size_t) fi].s (at);
        Declaration d;

        for (int i = scope.open + 1; i < scope.close; ++i)
        {
            // Requires the record's own scope, so that a local of the same name in one of its
            // methods is not taken for the member.
            if (g.s (i) != name || g.scopeOf[(std::size_t) i] != record.scope || ! declarationAt (g, i, d))
                continue;

            // A static member has a single value, its initialiser. Other members differ from
            // object to object, so their instances are searched.
            if (d.init == Declaration::expression && g.is (d.typeBegin, "static"))
                return resolveDeclaration (record.file, d, path);

            if (d.init == Declaration::expression
                || memberIndex (record, name) >= 0)
                return resolveFieldOfRecord (record, name, path, fi, at);
        }

        // Tells the caller to go on searching in the outer scopes, which an empty result with a
        // value would not.
        return std::nullopt;
    }

    Result resolveMemberOfEnclosing (int fi, int at, const Path& path)
    {
        // Follows this->name from the use outwards and looks at records alone, so parameters and
        // locals of the same name are not considered.
        const auto& f = files[(std::size_t) fi];
        for (int s = f.scopeOf[(std::size_t) at]; s >= 0; s = f.scopes[(std::size_t) s].parent)
        {
            const auto& scope = f.scopes[(std::size_t) s];
            RecordRef record;
            if (scope.kind == Scope::record)
                record = { fi, s };
            else if (scope.kind == Scope::function && ! scope.owner.empty())
                record = findRecord (fi, scope.owner);

            if (record.valid())
                if (auto result = resolveRecordMember (record, at, fi, path))
                    return std::move (*result);
        }
        return failed (fi, at, at + 1, "the reader cannot find where '" + f.s (at) + "' comes from");
    }

    /** Whether the variable named at `at` is declared (before it, in its file) as a list
        whose elements are the record. */
    bool listOfRecord (int fi, int at, RecordRef record) const
    {
        const auto& f = files[(std::size_t) fi];
        Declaration d;
        // The nearest earlier declaration of the name decides; the search does not go past it.
        for (int i = at - 1; i >= 0; --i)
            if (f.s (i) == f.s (at) && declarationAt (f, i, d))
            {
                const auto type = recordOfDeclaration (fi, d);
                return type.file == record.file && type.scope == record.scope;
            }
        return false;
    }

    /** The field in every instance of the record: tables and objects initialised with
        braces, assignments to the field, and the field's default value. */
    Result resolveFieldOfRecord (RecordRef record, const std::string& field, const Path& path, int fi, int at)
    {
        // Gathers the field's texts from all files, as an object of the record may be set up
        // anywhere. The path holds what is wanted below the field and is often empty.
        const auto& rf = files[(std::size_t) record.file];
        const auto& scope = rf.scopes[(std::size_t) record.scope];
        Result result;
        // Whether any source for the field was seen. It decides between a result, the look into
        // the member's own type and a problem.
        bool any = false;
        Declaration d;

        for (int gi = 0; gi < (int) files.size(); ++gi)
        {
            const auto& g = files[(std::size_t) gi];
            const bool named = ! scope.name.empty();
            // A file that does not name the record is skipped. An unnamed record can be used only
            // where it is defined, so its own file is the one searched.
            bool mentions = ! named && gi == record.file;

            for (int i = 0; i < (int) g.t.size() && named && ! mentions; ++i)
                mentions = g.isIdent (i) && g.s (i) == scope.name;

            if (! mentions)
                continue;

            for (int i = 0; i < (int) g.t.size(); ++i)
            {
                if (! g.isIdent (i))
                    continue;

                // A declaration whose type is this record.
                if (declarationAt (g, i, d) && d.init == Declaration::expression && g.is (d.initBegin, "{"))
                {
                    // Compares indexes and not names, so two records of the same name are kept
                    // apart.
                    const auto type = recordOfDeclaration (gi, d);
                    if (type.file == record.file && type.scope == record.scope)
                    {
                        // An array or a collection type holds several instances, so an element
                        // step has to come before the field.
                        bool list = d.isArray;
                        for (int k = d.typeBegin; k < d.at; ++k)
                            list = list || textCollections.count (g.s (k)) > 0;

                        any = true;
                        const auto inner = prepend (fieldStep (field), path);
                        // The record is passed as the hint, because the braces alone do not tell
                        // which column the field is.
                        result.add (resolve (gi, d.initBegin, d.initEnd, list ? prepend (elementStep(), inner) : inner, record));
                    }
                }

                // list.push_back ({ ... }) and list.emplace_back (...) on a list of this record.
                if ((g.s (i) == "push_back" || g.s (i) == "emplace_back") && g.is (i - 1, ".") && g.isIdent (i - 2)
                    && g.is (i + 1, "(") && listOfRecord (gi, i - 2, record))
                {
                    const int open = i + 1, close = g.partner (open);
                    const auto args = splitCommas (g, open + 1, close);
                    const auto inner = prepend (fieldStep (field), path);
                    any = true;
                    // A single argument of push_back is the instance itself; otherwise the
                    // arguments are matched to the fields directly.
                    if (g.s (i) == "push_back" && args.size() == 1)
                        result.add (resolve (gi, args[0].first, args[0].second, inner, record));
                    else
                        result.add (resolveFields (gi, open, close + 1, args, inner, record));   // the arguments as the fields
                }

                // x.field = expr; x->field = expr;
                if (g.s (i) == field && (g.is (i - 1, ".") || g.is (i - 1, "->")) && g.is (i + 1, "="))
                {
                    // The field name alone links this assignment to the record, as the type of the
                    // object is not worked out. It therefore counts as a source only if it leads
                    // to a text or an edge.
                    auto assigned = resolve (gi, i + 2, expressionEnd (g, i + 2), path, {});
                    any = any || ! assigned.texts.empty() || ! assigned.edges.empty();
                    assigned.problems.clear();   // best effort: built texts are translated where they are built
                    result.add (std::move (assigned));
                }
            }
        }

        // The field's default value.
        for (int i = scope.open + 1; i < scope.close; ++i)
        {
            // The scope test leaves out uses of the field in the record's own methods.
            if (rf.s (i) == field && rf.scopeOf[(std::size_t) i] == record.scope && declarationAt (rf, i, d)
                && d.init == Declaration::expression)
            {
                auto value = resolve (record.file, d.initBegin, d.initEnd, path, {});
                // A default without a text, such as an empty one, does not count as a source, so
                // the search can still go on below.
                any = any || ! value.texts.empty();
                result.add (std::move (value));
            }
        }

        // A member filled at run time: its own struct's instances give the field below it.
        const auto memberType = recordOfMember (record, field);
        // For a field that is itself a record and has no source here, the next step is looked up
        // in the instances of that type. For a list of records the element step is dropped along
        // with the field step.
        if (! any && memberType.valid() && ! path.empty())
        {
            if (path[0].kind == Step::field)
                return resolveFieldOfRecord (memberType, path[0].name, rest (path), fi, at);
            if (path[0].kind == Step::element && path.size() > 1 && path[1].kind == Step::field)
                return resolveFieldOfRecord (memberType, path[1].name, rest (rest (path)), fi, at);
        }

        if (! any)
            return failed (fi, at, at + 1, "no table or object of '" + (scope.name.empty() ? std::string ("this struct") : scope.name)
                                               + "' gives '" + field + "' a text");
        return result;
    }
};
} // namespace

SourceTextScan scanSourceTexts (const std::vector<SourceFile>& files)
{
    // The scanner keeps pointers into the given vector, which exists for the whole of this call.
    return Scanner (files).run();
}

} // namespace ondrel::test
