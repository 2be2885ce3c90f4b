#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ondrel::test
{
/** The width a control's text needs in the font its look-and-feel draws it in: a text
    button draws it inside 4 px on each side, a label inside its border, a combo box left
    of its arrow (14 px in all). 0 for other components. */
inline int textWidthNeeded (juce::Component& control)
{
    if (auto* button = dynamic_cast<juce::TextButton*> (&control))
        return (int) std::ceil (button->getLookAndFeel().getTextButtonFont (*button, button->getHeight())
                                    .getStringWidthFloat (button->getButtonText()))
               + 8;

    if (auto* label = dynamic_cast<juce::Label*> (&control))
        return (int) std::ceil (label->getLookAndFeel().getLabelFont (*label).getStringWidthFloat (label->getText()))
               + label->getBorderSize().getLeftAndRight();

    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return (int) std::ceil (box->getLookAndFeel().getComboBoxFont (*box).getStringWidthFloat (box->getText())) + 14;

    return 0;
}
} // namespace ondrel::test
