#include "plugins/views/SwitchRow.h"

#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{

SwitchRow::SwitchRow (juce::String textIn, std::function<bool()> isOnIn, std::function<void()> onClickIn)
    : juce::PopupMenu::CustomComponent (false),
      text (std::move (textIn)),
      isOn (std::move (isOnIn)),
      onClick (std::move (onClickIn))
{
    setTitle (text);
}

SwitchRow::~SwitchRow() = default;

void SwitchRow::click()
{
    if (! onClick)
        return;

    onClick();

    // The menu stays open: the row and everything up to the menu window show the new
    // state of every row at once.
    for (auto* c = static_cast<juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        c->repaint();
}

void SwitchRow::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();

    if (p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight())
        click();
}

void SwitchRow::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const int w = getWidth();
    const int h = getHeight();
    const bool highlighted = isItemHighlighted();

    if (highlighted)
    {
        if (menuStyle() == 2 && dynamic_cast<OndrelLookAndFeel*> (&lf) != nullptr)
        {
            g.setColour (juce::Colour (0x29d8d8dc));
            g.fillRoundedRectangle (2.0f, 0.5f, (float) juce::jmax (w - 4, 0), (float) juce::jmax (h - 1, 0), 8.0f);
        }
        else
        {
            g.fillAll (juce::Colour (0xff5a5a62));
        }
    }

    const auto colour = juce::Colour (highlighted ? 0xffffffff : 0xffd8d8dc);
    g.setColour (colour);

    if (isSwitchedOn())
    {
        const auto tick = lf.getTickShape (1.0f);
        const juce::Rectangle<float> box (8.0f, (float) (h - 14) / 2.0f, 16.0f, 14.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (box, true));
    }

    g.setFont (lf.getPopupMenuFont());
    g.drawFittedText (text, 32, 0, juce::jmax (w - 44, 0), h, juce::Justification::centredLeft, 1);
}

void SwitchRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    auto& lf = getLookAndFeel();
    idealWidth = (int) std::ceil (lf.getPopupMenuFont().getStringWidthFloat (text)) + 56;
    idealHeight = rowHeight;

    // A menu of switch rows is drawn with the large menu font while it is open.
    if (auto* ondrel = dynamic_cast<OndrelLookAndFeel*> (&lf))
        ondrel->startBigMenu();
}

std::unique_ptr<juce::AccessibilityHandler> SwitchRow::createAccessibilityHandler()
{
    // The menu makes no accessible wrapper for a row it does not trigger, so the row is a
    // toggle of its own: pressing or toggling it is a click, its state the tick.
    class RowHandler final : public juce::AccessibilityHandler
    {
    public:
        explicit RowHandler (SwitchRow& rowIn)
            : juce::AccessibilityHandler (rowIn, juce::AccessibilityRole::toggleButton,
                                          juce::AccessibilityActions()
                                              .addAction (juce::AccessibilityActionType::press, [&rowIn] { rowIn.click(); })
                                              .addAction (juce::AccessibilityActionType::toggle, [&rowIn] { rowIn.click(); })),
              row (rowIn)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
            return row.isSwitchedOn() ? state.withChecked() : state;
        }

    private:
        SwitchRow& row;
    };

    return std::make_unique<RowHandler> (*this);
}

} // namespace ondrel
