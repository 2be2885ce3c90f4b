#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    Whether a screen reader runs; the answer may be up to 2000 ms old (the desktop is
    asked in the background, so this never waits for it). Cheap. Message thread.
*/
bool isScreenReaderActive();

/**
    Speaks `text` through the screen reader when one is active and the text is not
    empty: medium priority, or high when `high` is true. The announcement also goes to
    the installed announcement sink. Message thread.
*/
void announce (const juce::String& text, bool high = false);

/** Receives every announcement that announce() posts: the text and its high flag. */
using AnnouncementSink = std::function<void (const juce::String& text, bool high)>;

/** Installs the sink that sees every announcement (empty removes it). Message thread. */
void setAnnouncementSink (AnnouncementSink sink);

} // namespace ondrel
