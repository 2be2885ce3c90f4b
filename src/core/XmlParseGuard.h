#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  JUCE's XmlDocument parser recurses once per nested element and once per nested
    entity expansion, and it trusts the text it is given. Outside files are checked
    here before they reach it.
*/

/** True when juce::XmlDocument can parse the text without risk to the process: no
    element is nested deeper than maxDepth levels (the root element is level 1), the
    document type declares no entity that expands into markup or into other entities,
    and no character reference runs past the end of the text. Walks the text the way
    the parser does, without building anything; its own recursion stops at maxDepth.
    Any thread. */
bool isSafeForXmlParser (const juce::String& text, int maxDepth);

} // namespace ondrel
