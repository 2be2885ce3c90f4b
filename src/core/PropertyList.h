#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/*  XML property lists ("PLIST 1.0": dict, key, array, true, false, integer, real,
    string) read into and written from dynamic values. Any other element (data, date, an
    unknown tag) reads as void; in an array it keeps its place, written back as an empty
    <data/>. Texts come back exactly: a CR is written as "&#13;". No shared state;
    re-entrant; called on the message thread.
*/

/** The most deeply nested element a document may have (the root counts as 1); deeper documents read as void. */
constexpr int maxPlistDepth = 256;

/** The most different keys a document's dictionaries may have together; documents with more read as void. */
constexpr int maxPlistKeys = 10000;

/** The largest property-list file that is read; larger ones read as void. */
constexpr std::size_t maxPlistFileBytes = (std::size_t) 64 * 1024 * 1024;

/** The dictionary stored in the file, or void for a missing, malformed, foreign, too-deep or
    too large document, or one that the XML door refuses (see parseXmlFileSafely). Text that
    is not well-formed UTF-8 reads with U+FFFD in place of each ill-formed part. White space
    between elements is layout; a string of only blanks keeps them. Other text between the
    elements of a dict or array (damage) is skipped like layout, and the file is reported
    once a run through reportSettingsProblem as one that held unreadable parts. */
juce::var readPlistFile (const juce::File& file);

/** The dictionary of a property-list document's text, as readPlistFile reads it from a
    file; `file` is the one the text came from, named when it held unreadable parts. */
juce::var readPlistText (const juce::String& text, const juce::File& file);

/** Writes a dictionary or array as a property list (temporary file, then replace); true when
    written. On the calling thread: the window's saves use handPlistFileToWriter. */
bool writePlistFile (const juce::File& file, const juce::var& value);

/** writePlistFile on the file writer's thread (DurableWriter::shared()): the text is made
    and the folder created here, and `written` is told on the message thread whether the
    file holds it, with the system's error number of a write that failed (0 else). False,
    with `written` never called, when there is nothing that can be written (a value without
    a property list, a folder in the way, no folder to be made); `notHanded` (may be null)
    is then set to the error number of why (0 when it is no system's error). */
bool handPlistFileToWriter (const juce::File& file, const juce::var& value, std::function<void (bool written, int error)> written,
                            int* notHanded = nullptr);

/** The value of one property-list element (void for unknown names, a tree deeper than maxPlistDepth
    or one with more than maxPlistKeys different keys). Linear in the size of the tree. Text
    between the elements of a dict or array is skipped; heldStrayText (when given) is set to
    whether any of it was more than white space. */
juce::var plistElementToVar (const juce::XmlElement& element, bool* heldStrayText = nullptr);

/** The property-list element of a value, or nullptr for values that have none (void, methods, ...). */
std::unique_ptr<juce::XmlElement> varToPlistElement (const juce::var& value);

/** The text of a real: the shortest of "%.15g", "%.16g", "%.17g" that reads back exactly. */
juce::String plistRealText (double value);

/** The document text that writePlistFile would write for the value; empty when it writes nothing. */
juce::String plistDocumentText (const juce::var& value);

} // namespace ondrel
