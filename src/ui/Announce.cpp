/*
 * Posts spoken messages only while a screen reader is active and passes each posted text on to one
 * replaceable sink.
 */
#include "ui/Announce.h"

#include "platform/ScreenReaderState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

namespace
{
AnnouncementSink& sink()
{
    // Built on first use, so a sink can be installed at any point of start-up, whatever the order
    // of static initialisation.
    static AnnouncementSink s;
    return s;
}
} // namespace

bool isScreenReaderActive()
{
    return ScreenReaderState::shared().isActive();
}

void announce (const juce::String& text, bool high)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (text.isEmpty() || ! isScreenReaderActive())
        return;

    using Priority = juce::AccessibilityHandler::AnnouncementPriority;
    juce::AccessibilityHandler::postAnnouncement (text, high ? Priority::high : Priority::medium);

    if (auto& s = sink())
        s (text, high);
}

void setAnnouncementSink (AnnouncementSink newSink)
{
    sink() = std::move (newSink);
}

} // namespace ondrel
