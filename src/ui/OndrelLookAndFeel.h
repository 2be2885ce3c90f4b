#pragma once

#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/** The program's named colours (ARGB). */
namespace OndrelColours
{
    constexpr juce::uint32 window        = 0xff38383c; // window and alert background
    constexpr juce::uint32 panel         = 0xff2a2a2e; // menus, tooltips, text editors, cards
    constexpr juce::uint32 list          = 0xff333338; // list boxes, property rows, progress track
    constexpr juce::uint32 text          = 0xffd8d8dc; // ordinary text
    constexpr juce::uint32 textBright    = 0xffffffff;
    constexpr juce::uint32 textDisabled  = 0xff909098;
    constexpr juce::uint32 outline       = 0xff151517;
    constexpr juce::uint32 button        = 0xff4a4a50;
    constexpr juce::uint32 buttonOver    = 0xff5a5a62; // highlighted button, menu highlight
    constexpr juce::uint32 buttonDown    = 0xff60606a; // pressed or toggled-on button
    constexpr juce::uint32 accent        = 0xff70a0e0; // accent blue
    constexpr juce::uint32 focusRing     = 0xffa5c3eb;
    constexpr juce::uint32 track         = 0xff1a1a1e; // fader and slider tracks
    constexpr juce::uint32 handle        = 0xff1e1e22; // fader handle body
    constexpr juce::uint32 grip          = 0xff4a4a52; // fader grip lines
    constexpr juce::uint32 knobTrack     = 0xff25252a;
    constexpr juce::uint32 knobValue     = 0xff40c040; // value arc of ordinary knobs
    constexpr juce::uint32 knobPointer   = 0xffe8e8f0;
    constexpr juce::uint32 liveDot       = 0xffff9f1c;
}

//==============================================================================
/**
    The program's dark, flat look-and-feel: a fixed colour table, "Semibold" text in
    fixed sizes, hand-drawn faders, knobs, combo boxes, buttons, progress bars and
    table headers, tooltips centred above the pointer, and a large-menu state for
    popup menus. Components steer it with the properties faderHandleW, faderHandleH,
    arcFromEnd, liveProp, fxOpen, slotSel, slotOff, extraCount, tinyText, menuFont,
    pillFont and buttonArrow. Message thread.
*/
class OndrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** One row of the colour table: a framework colour id and its ARGB value. */
    struct ColourEntry
    {
        int colourId;
        juce::uint32 argb;
    };

    /** The look-and-feel with its colour table applied, timed by the system clock. */
    OndrelLookAndFeel();

    /** As the default, with `clock` timing the menu announcements and the progress sweep. */
    explicit OndrelLookAndFeel (const Clock& clock);
    ~OndrelLookAndFeel() override;

    /** The colour table, in the order setColourScheme applies it. */
    static const std::vector<ColourEntry>& colourTable();

    /** Sets every colour of the table on this look-and-feel. */
    void setColourScheme();

    /** Whether popup menus are drawn large (14 px text, rows of at least 30). */
    bool isBigMenu() const noexcept { return bigMenu; }

    /** Switches the large-menu state on and (re)starts the 100 ms timer that ends it. */
    void startBigMenu();

    /** Ends the large-menu state once no modal component (an open menu) is active. */
    class BigMenuTimer : public juce::Timer
    {
    public:
        explicit BigMenuTimer (OndrelLookAndFeel& owner) : lookAndFeel (owner) {}
        void timerCallback() override;

    private:
        OndrelLookAndFeel& lookAndFeel;
    };

    /** The big-menu timer (exposed so tests can run its tick). */
    BigMenuTimer& getBigMenuTimer() noexcept { return bigMenuTimer; }

    /** A text button's property that draws a small arrow after its text: "down" (a menu
        opens) or "up" (something folds away). */
    static constexpr const char* buttonArrowProperty = "buttonArrow";

    /** The font of a text button, from its tinyText, menuFont and pillFont properties. */
    static juce::Font buttonFont (const juce::Component& button);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    /** buttonFont: the font drawButtonText draws with. */
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component&) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;

private:
    const Clock& clock;
    bool bigMenu = false;
    BigMenuTimer bigMenuTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelLookAndFeel)
};

//==============================================================================
/** Stores the menu style (0..2) and reapplies the colours of a default OndrelLookAndFeel. Message thread. */
void applyMenuStyle (int style);

/** The menu style stored by applyMenuStyle (2 until set). Message thread. */
int menuStyle() noexcept;

/** Switches the default OndrelLookAndFeel's large-menu state on; returns 30, the item height to use. Message thread. */
int beginBigMenu();

/**
    Draws one knob: track arc, value arc in `valueColour` (from arcOrigin, a proportion
    of the travel, to the value; from the start when arcOrigin < 0), end dots from
    radius 14, body and pointer. Angles in radians clockwise from twelve o'clock.
*/
void drawKnobArc (juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle, float endAngle,
                  float proportion, float arcOrigin, juce::Colour valueColour,
                  bool enabled, bool pressed, bool dimmed);

/** Draws the rounded card background of popup panels over `area`. */
void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> area);

} // namespace ondrel
