#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  Help texts: tooltips, a few menu entries and the update-check texts, looked up by
    a dotted id ("h.s.fader") in the help table, in the UI language (uiLanguage).
    Message thread.
*/

/** The help text of the id in the UI language with key names rewritten (keyModifierText);
    the id itself when the table has no such row. */
juce::String helpText (juce::StringRef id);

/** helpText of the id with every "{v}" replaced by found and then every "{c}" by current. */
juce::String helpTextWithVersions (juce::StringRef id, const juce::String& found, const juce::String& current);

/** The text with "Shift+Cmd" -> "Ctrl+Shift", then "Cmd" -> "Ctrl", then "Option" -> "Alt". Any thread. */
juce::String keyModifierText (const juce::String& text);

/** Calls helpTextsChanged on every live listener, in address order; one destroyed by an
    earlier callback is skipped, one created during the walk is not called. */
void refreshHelpListeners();

/** The number of rows of the help table. */
int numHelpRows();

/** The id of the help table's row at index (table order), or nullptr when out of range. */
const char* helpIdAt (int index);

//==============================================================================
namespace OndrelHelp
{
    /** An object whose tooltips come from the help table; it is told when the language changes. */
    class Listener
    {
    public:
        /** Registers the object for its whole lifetime. Message thread. */
        Listener();
        /** Unregisters the object. Message thread. */
        virtual ~Listener();

        /** Sets the object's help tooltips again from helpText. Message thread. */
        virtual void helpTextsChanged() = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE (Listener)
    };
}

} // namespace ondrel
