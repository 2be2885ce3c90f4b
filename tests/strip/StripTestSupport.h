#pragma once

#include "ManualClock.h"
#include "TempHome.h"
#include "strip/ChannelStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel::test
{

/** A mouse event on `c` at `p` (component coordinates) with the given modifiers and clicks. */
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1);

/** As mouseAt, with the press (drag start) at `down`. */
juce::MouseEvent dragFrom (juce::Component& c, juce::Point<float> down, juce::Point<float> now, juce::ModifierKeys mods = {});

/** One wheel event. */
juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f, bool smooth = false);

/** Whether a component takes mouse clicks itself or lets any reach its children. */
bool takesClicks (const juce::Component& c);

/** Whether two colours differ by at most `tolerance` in every channel. */
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 3);

extern const juce::ModifierKeys left, right, ctrlLeft, shiftLeft, altLeft;

/** Makes the screen-reader state answer `active` for its lifetime (no test asks the desktop). */
struct ScopedScreenReader
{
    explicit ScopedScreenReader (bool active);
    ~ScopedScreenReader();
};

/** Records every announcement for its lifetime. */
struct Announcements
{
    Announcements();
    ~Announcements();
    juce::StringArray texts;
};

/** Records what the strips ask of the learn services; installs itself for its lifetime. */
struct LearnRecorder
{
    LearnRecorder();
    ~LearnRecorder();

    juce::String pending;                  ///< what pendingLearnTarget answers
    int cancels = 0;
    juce::StringArray builtFor;            ///< target ids of buildLearnMenu calls
    juce::StringArray handledFor;          ///< target ids of handleMenuResult calls
    std::vector<int> handledIds;
};

/** Puts back the routing state of a fresh start: 8 hardware inputs and outputs, no
    channel or Aux name provider, hardware output pair 1 as the default Master output. */
void resetRoutingDefaults();

/** The modal dialog that is open now, or null. */
inline juce::AlertWindow* openDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

/** A temporary home for the fixture's lifetime, made before the strips of a StripArea. */
struct InTempHome
{
    ScopedTempHome home;
};

/**
    Strips side by side in one parent (the strip area), each 100 x 880, with a manual
    clock for their label displays. Leaves the selection, the overrides and the clock as
    it found them.
*/
struct StripArea
{
    StripArea();
    ~StripArea();

    /** Lets enough time pass for the next wheel event to start a new gesture. */
    void newGesture() { clock.advanceMillis (1000.0); }

    /** Adds a strip of `type` and `index` at the right of the others. */
    ChannelStrip& add (ChannelStrip::ChannelType type, int index);

    juce::Component parent;
    std::vector<std::unique_ptr<ChannelStrip>> strips;
    ManualClock clock;
};

} // namespace ondrel::test
