#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The gestures that run across strips, one of each at a time for the whole process.
    Their strip references are weak, and a strip's teardown resets a gesture it takes
    part in. Message thread.
*/

/** The insert being dragged from one slot to another. */
struct InsertDragState
{
    bool active = false;
    juce::Component::SafePointer<ChannelStrip> sourceStrip;
    int sourceSlot = -1;
    juce::Component::SafePointer<ChannelStrip> targetStrip;
    int targetSlot = -1;

    /** Back to idle: inactive, no strips, slots -1. */
    void reset();
};

/** The running insert drag (idle at start). */
InsertDragState& insertDragState();

/** A Ctrl-drag painting bypass (inserts) or mute (sends) states over slot rows, which may
    run on from the strip it started on across other strips. */
struct SlotTogglePaint
{
    bool active = false;
    bool sends = false;               ///< sends (mute) rather than inserts (bypass)
    bool targetState = false;         ///< the state being painted
    juce::Component::SafePointer<ChannelStrip> sourceStrip;
    int firstRow = -1;                ///< slot of the press on the source strip
    juce::Component::SafePointer<ChannelStrip> currentStrip;
    int currentRow = -1;              ///< slot under the pointer now
    int lastScreenX = 0;              ///< the pointer's screen x at the last report
    std::array<bool, 4> touched {};   ///< source rows the paint has set
    std::array<bool, 4> before {};    ///< their states before the paint reached them

    /** Back to idle: inactive, no strips, rows -1. */
    void reset();
};

/** The running slot-toggle painting (idle at start). */
SlotTogglePaint& slotTogglePaint();

/** The send being dragged to another strip's send rows: its strip and send (-1: none). */
struct SendDragState
{
    juce::Component::SafePointer<ChannelStrip> sourceStrip;
    int send = -1;

    /** Back to idle: no strip, send -1. */
    void reset();
};

/** The running send drag (idle at start). */
SendDragState& sendDragState();

} // namespace ondrel
