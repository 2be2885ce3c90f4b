/*
 * Shows one EQ band as a small button that selects the band or switches it on and off. Mouse,
 * keyboard and accessibility actions lead to the same two results: onSelect with the band's
 * number, or a changed On parameter followed by onChange. The on state is read from the effect
 * each time and not kept here, so the drawing and the accessible state cannot disagree with it.
 * The selected flag is only read here, so selecting has no visible effect until the owner sets it
 * and repaints.
 */
#include "effectui/graphs/EqBandChip.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/graphs/EqBands.h"
#include "ui/Fonts.h"

namespace ondrel
{

namespace
{
    /** The chip as a toggle button: pressing selects, toggling switches the band. */
    class EqBandChipAccessibility final : public juce::AccessibilityHandler
    {
    public:
        // The actions refer to the chip itself, which owns this handler and so outlives it. Press
        // tests onSelect first because calling an empty std::function throws.
        explicit EqBandChipAccessibility (EqBandChip& c)
            : juce::AccessibilityHandler (c, juce::AccessibilityRole::toggleButton,
                                          juce::AccessibilityActions()
                                              .addAction (juce::AccessibilityActionType::press,
                                                          [&c] { if (c.onSelect) c.onSelect (c.getBand()); })
                                              .addAction (juce::AccessibilityActionType::toggle, [&c] { c.toggleBand(); })),
              chip (c)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            // Behind a modal component the chip reports an empty state, neither focusable nor
            // checkable.
            if (chip.isCurrentlyBlockedByAnotherModalComponent())
                return {};

            auto state = juce::AccessibleState().withFocusable().withCheckable();

            if (hasFocus (false))
                state = state.withFocused();

            if (chip.isBandOn())
                state = state.withChecked();

            return state;
        }

    private:
        EqBandChip& chip;
    };
}

EqBandChip::EqBandChip (InsertEffect& e, int b)
    : effect (e), band (b)
{
    setTitle (translate ("EQ band {1}", eqBandLabel (band)));
    setDescription (translate ("Select this band. Toggle switches it on or off."));
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

EqBandChip::~EqBandChip() = default;

bool EqBandChip::isBandOn() const
{
    return effect.param (eqBandParams (band).on) > 0.5f;
}

void EqBandChip::toggleBand()
{
    // A value of exactly 0.5 counts as off and so becomes 1. The chip does not repaint itself
    // here; refreshing the display is left to onChange.
    effect.setParamClamped (eqBandParams (band).on, isBandOn() ? 0.0f : 1.0f);

    if (onChange)
        onChange();
}

void EqBandChip::select()
{
    if (onSelect)
        onSelect (band);
}

//==============================================================================
void EqBandChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void EqBandChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void EqBandChip::mouseDown (const juce::MouseEvent&)
{
    // Selection happens on the press, not on the release.
    select();
}

void EqBandChip::mouseDoubleClick (const juce::MouseEvent&)
{
    // The presses of a double-click have already gone through mouseDown, so the band is selected
    // before it is switched.
    toggleBand();
}

void EqBandChip::paint (juce::Graphics& g)
{
    // The one-pixel margin leaves room for the selected outline, which at 1.6 wide reaches 0.8
    // beyond the body.
    const auto body = juce::Rectangle<float> (1.0f, 1.0f, (float) std::max (getWidth() - 2, 0), (float) std::max (getHeight() - 2, 0));
    const bool on = isBandOn();
    const auto colour = eqBandColour (band);

    // Hovering shows the band's colour in both states; the opacity still tells them apart, about
    // 85 % when on and 28 % when off.
    if (on)
        g.setColour (hovered ? colour.withAlpha ((juce::uint8) 217) : juce::Colour (eqNeutralColour).withAlpha ((juce::uint8) 140));
    else
        g.setColour (hovered ? colour.withAlpha ((juce::uint8) 71) : juce::Colour (0xff4a4a50));

    g.fillRoundedRectangle (body, 3.0f);

    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (body, 3.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colour (0xff151517));
        g.drawRoundedRectangle (body, 3.0f, 1.0f);
    }

    g.setColour (juce::Colour (on ? 0xff1a1a1e : 0xff909098));
    g.setFont (boldFont (11.0f));
    g.drawText (eqBandLabel (band), getLocalBounds(), juce::Justification::centred, false);
}

bool EqBandChip::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Returning false leaves keys with these modifiers to the parent components, so shortcuts
    // built on Return or Space still reach them.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        select();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        toggleBand();
        return true;
    }

    return false;
}

std::unique_ptr<juce::AccessibilityHandler> EqBandChip::createAccessibilityHandler()
{
    return std::make_unique<EqBandChipAccessibility> (*this);
}

} // namespace ondrel
