#pragma once

namespace ondrel
{

/** One row of the help table: a dotted id, its English and its Indonesian text (UTF-8). */
struct HelpRow
{
    const char* id;
    const char* english;
    const char* indonesian;
};

/** The help table in table order; ids are unique. */
extern const HelpRow helpRows[];
extern const int numHelpTableRows;

} // namespace ondrel
