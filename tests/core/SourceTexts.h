#pragma once

#include <string>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/*  A reader of the program's sources that finds every literal text reaching one of the
    translation entry points: `translate` (the dictionary), JUCE's `TRANS` and
    `juce::translate` (the framework table) and `helpText` / `helpTextWithVersions`
    (help ids). It follows the roads the code uses to get a literal there:
      - literals written in the call, joined by adjacency or chosen by `?:`;
      - conversions (juce::String, CharPointer_UTF8, fromUTF8, StringArray);
      - variables and constants, local or at namespace or class scope, by their
        initialisers and assignments, and range-for variables (structured bindings too);
      - tables: arrays, std::array and braced lists of texts or of structs, where a
        field (`row.text`, `rows[i].label`, `.second`) picks its column by the struct's
        member order;
      - functions that return texts (their return statements), methods that return a
        field of their struct (every table of that struct);
      - helper wrappers: a function or named lambda that passes one of its parameters
        on to an entry point, followed to every call, transitively.
    Whatever it cannot follow is a problem naming the place, so a new road fails loudly
    instead of passing unchecked; so is a text joined from pieces before it is
    translated (it is no key a translator can see whole).
*/

struct SourceFile
{
    std::string path;   ///< as reported, e.g. "src/mixer/MixerMenus.cpp"
    std::string text;   ///< UTF-8
};

enum class TextRoad
{
    dictionary,   ///< translate: the program's dictionary
    framework,    ///< TRANS / juce::translate: the framework's table
    helpId        ///< helpText: an id of the help table
};

struct FoundText
{
    std::string text;   ///< the literal's value, UTF-8
    TextRoad road;
    std::string path;   ///< where the literal is written
    int line;
};

struct ScanProblem
{
    std::string path;
    int line;
    std::string expression;   ///< the argument as written, tokens joined by single blanks
    std::string message;
};

struct SourceTextScan
{
    std::vector<FoundText> texts;
    std::vector<ScanProblem> problems;
};

/** Every literal text that reaches an entry point in these files, and every place the
    reader could not follow. The files are read together: a wrapper or table in one is
    followed from calls in another. */
SourceTextScan scanSourceTexts (const std::vector<SourceFile>& files);

} // namespace ondrel::test
