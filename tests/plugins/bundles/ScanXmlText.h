// What the stand-in scan workers and modules share when they write a reply's XML by hand
// (no JUCE: they are plain POSIX programs and modules).
#pragma once

#include <string>

namespace ondrel::test
{
/** The text escaped for an XML attribute in double quotes. */
inline std::string xmlAttribute (const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}
} // namespace ondrel::test
