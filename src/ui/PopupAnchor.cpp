/*
 * Decides where popups open from one shared state. setPopupAnchor stores a point together with the
 * current mouse position, and popupAnchor returns that point while the mouse is near the stored
 * position. Both read the mouse through mousePositionInLogicalUnits, so a replacement source
 * steers both.
 */
#include "ui/PopupAnchor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

namespace
{
struct AnchorState
{
    juce::Point<float> anchor, mouseWhenSet;
    bool set = false;
    std::function<juce::Point<float>()> mouseSource;
};

AnchorState& state()
{
    static AnchorState s;
    return s;
}

// The anchor holds while the mouse stays within this distance of where it was.
constexpr float holdDistance = 2.0f;
} // namespace

juce::Point<float> mousePositionInLogicalUnits()
{
    if (auto& source = state().mouseSource)
        return source();

    auto& desktop = juce::Desktop::getInstance();
    auto pos = desktop.getMainMouseSource().getScreenPosition();
    const auto scale = desktop.getGlobalScaleFactor();

    if (scale != 1.0f)
        pos /= scale;

    return pos;
}

void setMousePositionSource (std::function<juce::Point<float>()> source)
{
    state().mouseSource = std::move (source);
}

void setPopupAnchor (juce::Point<float> point)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();
    s.anchor = point;
    s.mouseWhenSet = mousePositionInLogicalUnits();
    s.set = true;
}

juce::Point<float> popupAnchor()
{
    const auto& s = state();
    const auto mouse = mousePositionInLogicalUnits();

    // `set` is never cleared, so a mouse that strays and returns to within 2 units brings the
    // anchor back.
    if (s.set && mouse.getDistanceFrom (s.mouseWhenSet) <= holdDistance)
        return s.anchor;

    return mouse;
}

} // namespace ondrel
