/*
 * Keeps one process-wide record per cross-strip gesture as a function-local static, built on first
 * call; each reset assigns a default-constructed object, so the header's member initialisers
 * define idle.
 */
#include "strip/StripDragStates.h"

#include "strip/ChannelStrip.h"

namespace ondrel
{

void InsertDragState::reset()
{
    *this = InsertDragState();
}

InsertDragState& insertDragState()
{
    static InsertDragState state;
    return state;
}

void SlotTogglePaint::reset()
{
    *this = SlotTogglePaint();
}

SlotTogglePaint& slotTogglePaint()
{
    static SlotTogglePaint state;
    return state;
}

void SendDragState::reset()
{
    *this = SendDragState();
}

SendDragState& sendDragState()
{
    static SendDragState state;
    return state;
}

} // namespace ondrel
