#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    A popup-menu line that shows a setting with a tick and flips it when clicked,
    without closing the menu: a click (a release inside the row) runs onClick and
    repaints the row and every parent up to the menu window, so the other rows of the
    menu show the new state at once. The tick is isOn() at every paint.

    The menu owns the row (PopupMenu::addCustomItem, reference counted). A row is not
    triggered by the menu, so its result id reaches the menu's caller only in ways the
    framework chooses (it acts on mouse release alone). Asking its ideal size switches
    the program's look-and-feel into its large-menu state. Message thread.
*/
class SwitchRow : public juce::PopupMenu::CustomComponent
{
public:
    /** The row's height in pixels. */
    static constexpr int rowHeight = 30;

    SwitchRow (juce::String text, std::function<bool()> isOn, std::function<void()> onClick);
    ~SwitchRow() override;

    const juce::String& getText() const noexcept { return text; }
    bool isSwitchedOn() const { return isOn != nullptr && isOn(); }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void click();

    juce::String text;
    std::function<bool()> isOn;
    std::function<void()> onClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchRow)
};

} // namespace ondrel
