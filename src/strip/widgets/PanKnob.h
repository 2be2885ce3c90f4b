#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace ondrel
{

//==============================================================================
/**
    A strip's pan control: a pan position (-100 left .. +100 right) and, in the Stereo
    Pan mode, a stereo width (0..100 %). A horizontal drag pans (0.8 a pixel, 0.08 with
    Ctrl), a vertical one in Stereo Pan mode widens; the wheel over the value row (over
    the dial only with Shift) and the arrow keys step it; a double-click centres it or,
    on the value row, types a value; a triple-click also resets the width; the
    right-click menu switches the mode. User changes are reported as deltas
    (onPanNudged, onWidthNudged) so the owner can repeat them; setPan and setWidth never
    report one. Message thread.
*/
class PanKnob : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    PanKnob();
    ~PanKnob() override;

    enum Mode { balance = 0, stereoPan = 1 };

    //==============================================================================
    /** The pan changed, by any means. */
    std::function<void (float pan)> onPanChange;
    /** The width changed, by any means except the mode switch. */
    std::function<void (float width)> onWidthChange;
    /** The mode changed (menu or setMode). */
    std::function<void (int mode)> onModeChange;
    /** A drag, wheel step, key or typed value changed the pan by this much. */
    std::function<void (float delta)> onPanNudged;
    /** A vertical drag changed the width by this much. */
    std::function<void (float delta)> onWidthNudged;
    /** A double-click (false) or triple-click (true: the width too) centred the knob. */
    std::function<void (bool widthToo)> onCentred;
    /** Adds items (ids 10 and above) to the right-click menu after the knob's own. */
    std::function<void (juce::PopupMenu&)> addMenuItems;
    /** One of the added items (id 10 and above) was chosen. */
    std::function<void (int itemId)> onMenuItem;

    //==============================================================================
    /** Sets the pan, clamped to -100..100; nothing when about equal to the current one,
        else repaints and calls onPanChange. */
    void setPan (float newPan);
    /** Sets the width, clamped to 0..100, under the same rule; calls onWidthChange. */
    void setWidth (float newWidth);
    /** Sets the mode; switching to Stereo Pan also sets the width to 100 (without
        onWidthChange). Calls onModeChange when it changed. */
    void setMode (int newMode);

    float getPan() const noexcept { return pan; }
    /** The stereo width (0..100 %); not the component's width. */
    float getStereoWidth() const noexcept { return width; }
    int getMode() const noexcept { return mode; }

    //==============================================================================
    /** The right-click menu as it opens now. */
    juce::PopupMenu buildModeMenu();
    /** Runs a result of the mode menu (0 does nothing). */
    void handleModeMenuResult (int result);
    /** Opens the mode menu asynchronously at the knob. */
    void showModeMenu();

    /** Opens the typed-value editor on the value row, as a double-click there does. */
    void showValueEditor();
    /** Closes the typed-value editor; `commit` applies its text. */
    void finishValueEditor (bool commit);
    /** The typed-value editor (hidden while not typing). */
    juce::TextEditor& getValueEditor() noexcept { return valueEditor; }

    //==============================================================================
    /** The text of a pan or edge value: "0" below 0.05 in size, else "L" or "R" and the
        size ("R30", "L12.5", "R0.25"). */
    static juce::String valueText (float v);

    /** The spoken value: "Center" below 0.5 in size, else "Left " or "Right " and the
        size rounded to a whole number. */
    static juce::String accessibleText (float v);

    /** The pan a typed text gives (before clamping): the centre words give 0, "L" and
        "R" a sign, any other text its number; nothing for a text without a number. */
    static std::optional<float> parseTypedPan (const juce::String& text);

    /** The left and right edges of the stereo image of pan p and width w. */
    struct Edges
    {
        float left = -100.0f;
        float right = 100.0f;
    };
    static Edges stereoEdges (float p, float w) noexcept;

    /** The angle of a value, radians from the top (-150 degrees at -100, +150 at +100). */
    static float angleOf (float v) noexcept;

    /** The dial's side (D) in pixels: min(height - 16, width). */
    float dialSize() const noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void setPanByUser (float newPan);
    void anchorAt (juce::Point<int> position, bool isFine);

    float pan = 0.0f;
    float width = 100.0f;
    int mode = balance;
    int dragAxis = 0;   // 0 undecided, 1 pan, 2 width
    juce::Point<int> dragAnchor;
    float panAtAnchor = 0.0f, widthAtAnchor = 100.0f;
    bool fine = false;
    float wheelAccumulator = 0.0f;
    juce::TextEditor valueEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanKnob)
};

} // namespace ondrel
