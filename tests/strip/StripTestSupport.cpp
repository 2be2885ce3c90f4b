/*
 * Builds the mouse and wheel events the strip tests send, and swaps the process-wide services that
 * strips use for recorders. The helper objects install themselves in their constructors and put a
 * neutral state back in their destructors, so they work by scope and the order of declaration
 * matters. StripArea owns the strips together with their parent and clock, and clears the shared
 * selection and drag states once its strips are gone.
 */
#include "StripTestSupport.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "platform/ScreenReaderState.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripDragStates.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/Announce.h"

#include <gtest/gtest.h>

namespace ondrel::test
{

namespace
{
// No test asks the real desktop: every run starts with "no screen reader".
class NoDesktopQueries : public ::testing::Environment
{
public:
    void SetUp() override { ScreenReaderState::shared().setQuery ([] { return false; }); }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object; the variable exists only to make the call happen.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new NoDesktopQueries());

juce::MouseEvent makeEvent (juce::Component& c, juce::Point<float> down, juce::Point<float> now, juce::ModifierKeys mods,
                            int clicks)
{
    const auto time = juce::Time::getCurrentTime();
    // The component is both the event's target and its origin, and press and event share one time.
    // The last value marks the event as a drag when the pointer has left the press point.
    return { juce::Desktop::getInstance().getMainMouseSource(), now, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, down, time, clicks,
             down != now };
}
} // namespace

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int clicks)
{
    return makeEvent (c, p, p, mods, clicks);
}

juce::MouseEvent dragFrom (juce::Component& c, juce::Point<float> down, juce::Point<float> now, juce::ModifierKeys mods)
{
    return makeEvent (c, down, now, mods, 1);
}

juce::MouseWheelDetails wheel (float deltaY, float deltaX, bool smooth)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    w.deltaX = deltaX;
    w.isSmooth = smooth;
    return w;
}

bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self || children;
}

bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    // Alpha counts as well. With a tolerance of 3, 250 and 253 match but 250 and 254 do not.
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

//==============================================================================
ScopedScreenReader::ScopedScreenReader (bool active)
{
    ScreenReaderState::shared().setQuery ([active] { return active; });
}

ScopedScreenReader::~ScopedScreenReader()
{
    // Goes back to "no screen reader", not to the previous query, so an inner scope ends the
    // effect of an outer one.
    ScreenReaderState::shared().setQuery ([] { return false; });
}

Announcements::Announcements()
{
    // The sink holds `this`, so the object must stay where it is until its destructor removes the
    // sink.
    setAnnouncementSink ([this] (const juce::String& text, bool) { texts.add (text); });
}

Announcements::~Announcements()
{
    setAnnouncementSink ({});
}

//==============================================================================
LearnRecorder::LearnRecorder()
{
    auto& hooks = stripLearnHooks();
    hooks.pendingLearnTarget = [this] { return pending; };
    // Clearing the target makes a repeated cancel visible: a strip that asks again finds nothing
    // pending.
    hooks.cancelLearn = [this] (bool) { ++cancels; pending.clear(); };
    hooks.buildLearnMenu = [this] (juce::PopupMenu& menu, const juce::String& id, int base)
    {
        builtFor.add (id);
        // Uses the caller's base id unchanged, so the test can choose the item by that id.
        menu.addItem (base, "Learn");
    };
    hooks.handleMenuResult = [this] (const juce::String& id, int chosen, int, std::function<void (bool)>)
    {
        handledFor.add (id);
        handledIds.push_back (chosen);
        return true;
    };
}

LearnRecorder::~LearnRecorder()
{
    // The hooks capture `this` and would dangle if they were left in place.
    stripLearnHooks() = {};
}

//==============================================================================
void resetRoutingDefaults()
{
    hardwareInputChannels() = 8;
    hardwareOutputChannels() = 8;
    channelNameProvider() = nullptr;
    auxNameProvider() = nullptr;
    defaultMasterOutput() = 10;
}

StripArea::StripArea()
{
    // Far beyond the system clock, so a wheel gesture timed by either starts afresh here.
    clock.setMillis (1.0e12);
    setStripClock (&clock);
    parent.setSize (1000, 900);
}

StripArea::~StripArea()
{
    // Destroyed first, while the parent and the clock are still alive; by member order the clock
    // would go before the strips. The shared states are reset afterwards, when no strip is left to
    // change them.
    strips.clear();
    clearStripSelection();
    selectionAnchor() = nullptr;
    lassoStrip() = nullptr;
    slotTogglePaint().reset();
    insertDragState().reset();
    setStripClock (nullptr);
}

ChannelStrip& StripArea::add (ChannelStrip::ChannelType type, int index)
{
    auto strip = std::make_unique<ChannelStrip> (type, index);
    // The size is read before the strip is stored, so the third strip starts at x = 200.
    strip->setBounds ((int) strips.size() * 100, 0, 100, 880);
    parent.addAndMakeVisible (*strip);
    strips.push_back (std::move (strip));
    // Stays valid as more strips are added, because the vector holds pointers.
    return *strips.back();
}

} // namespace ondrel::test
