/*
 * Shows one component in a modal desktop window beside an anchor. Launching dismisses the previous
 * popup, sizes the new one from its content, places it on a display and enters the modal state,
 * which from then on controls its lifetime. Escape, blocked input elsewhere and requests from the
 * content all end in the same dismissal, which ends that state and so deletes popup and content.
 * The last popup is remembered by a pointer that does not own it.
 */
#include "ui/GlassPopup.h"

#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

namespace
{
    juce::Component::SafePointer<GlassPopup>& lastLaunchedPopup()
    {
        // The safe pointer turns null by itself when the popup is deleted, so lastLaunched needs
        // no cleanup in the destructor.
        static juce::Component::SafePointer<GlassPopup> popup;
        return popup;
    }
}

//==============================================================================
void GlassPopup::launch (std::unique_ptr<juce::Component> contentToShow, juce::Rectangle<int> anchorOnScreen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* previous = lastLaunched(); previous != nullptr && previous->isShowing())
        previous->dismiss();

    auto* popup = new GlassPopup (std::move (contentToShow));
    lastLaunchedPopup() = popup;

    // Relies on the constructor having sized the popup. If placement cuts the height, resized
    // passes the smaller size on to the content.
    popup->setBounds (placement (anchorOnScreen, { popup->getWidth(), popup->getHeight() }, currentDisplayAreas()));
    popup->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    popup->setAlwaysOnTop (true);
    popup->setVisible (true);
    popup->toFront (true);

    // The modal manager owns the popup from here: ending the modal state deletes it.
    popup->enterModalState (true, nullptr, true);
}

juce::Rectangle<int> GlassPopup::placement (juce::Rectangle<int> anchor, juce::Point<int> size,
                                            const DisplayAreas& areas)
{
    const auto w = juce::jmax (size.x, 0);
    const auto h = juce::jmax (size.y, 0);

    // With no display known there is nothing to stay inside, so the popup simply goes below the
    // anchor.
    if (areas.userAreas.isEmpty())
        return { anchor.getX(), anchor.getBottom() + 2, w, h };

    const auto centre = anchor.getCentre();
    // Clamping the index keeps the fallback valid even when the main index is out of range.
    auto user = areas.userAreas[juce::jlimit (0, areas.userAreas.size() - 1, areas.mainIndex)];

    for (const auto& area : areas.userAreas)
    {
        if (area.contains (centre))
        {
            user = area;
            break;
        }
    }

    // The inner maximum keeps the limits in order when the popup is wider than the area, which
    // then starts at the left edge. In an area from 0 to 1000, a popup 300 wide anchored at 900
    // moves to 700.
    const auto x = juce::jlimit (user.getX(), juce::jmax (user.getX(), user.getRight() - w), anchor.getX());
    auto y = anchor.getBottom() + 2;

    // With the area ending at 800 and an anchor from 700 to 760, a popup 100 high would end at
    // 862, so it goes above at 598. If there is no room above either, it starts at the area's top
    // and may cover the anchor.
    if (y + h > user.getBottom())
        y = juce::jmax (user.getY(), anchor.getY() - h - 2);

    return { x, y, w, juce::jmin (h, user.getHeight()) };
}

GlassPopup* GlassPopup::lastLaunched() noexcept
{
    return lastLaunchedPopup().getComponent();
}

//==============================================================================
GlassPopup::GlassPopup (std::unique_ptr<juce::Component> contentToShow)
    : content (std::move (contentToShow))
{
    setOpaque (false);
    // Keyboard focus is needed for Escape to reach keyPressed.
    setWantsKeyboardFocus (true);

    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        // The content must have its size before it is handed over: 200 by 100 gives a popup of 212
        // by 112.
        setSize (content->getWidth() + 2 * border, content->getHeight() + 2 * border);
    }
    else
    {
        setSize (2 * border, 2 * border);
    }
}

GlassPopup::~GlassPopup()
{
    // The content goes first, while the popup it may still ask about exists.
    content.reset();
}

void GlassPopup::dismiss()
{
    if (juce::Component::getCurrentlyModalComponent() == this)
        exitModalState (0);
}

void GlassPopup::paint (juce::Graphics& g)
{
    drawPanelCard (g, getLocalBounds().toFloat());
}

bool GlassPopup::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape with a modifier is not consumed and stays available to others.
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        dismiss();
        return true;
    }

    return false;
}

void GlassPopup::resized()
{
    if (content != nullptr)
        content->setBounds (border, border, juce::jmax (getWidth() - 2 * border, 0),
                            juce::jmax (getHeight() - 2 * border, 0));
}

void GlassPopup::inputAttemptWhenModal()
{
    dismiss();
}

//==============================================================================
void dismissEnclosingPopup (juce::Component* component)
{
    // An enclosing GlassPopup wins even when a call-out box is nearer, because the whole parent
    // chain is searched for one first.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (auto* popup = dynamic_cast<GlassPopup*> (c))
        {
            // Return at once: dismissal leads to deletion, so the chain must not be walked
            // further.
            popup->dismiss();
            return;
        }
    }

    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (auto* callOut = dynamic_cast<juce::CallOutBox*> (c))
        {
            callOut->dismiss();
            return;
        }
    }
}

} // namespace ondrel
