#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

class BypassFrame;
class InsertEffect;

//==============================================================================
/**
    The top-level window of one open insert effect. With bypass callbacks its content is
    a BypassFrame around the editor (header, bypass, presets); without them the content
    itself. A built-in effect's window keeps the editor's aspect ratio between 0.6 and 2.4
    times its designed size (ScaledFrameConstrainer); a hosted plug-in's window follows
    the plug-in editor's own size rules (PluginFrameConstrainer).

    The window is shown and brought to the front by its constructor (on a machine with a
    display). It never deletes itself: its owner does, in onClose. All effect windows
    share one always-on-top state (fxWindowsOnTop, stored by the mixer through its hook).
    Message thread.
*/
class EffectWindow : public juce::DocumentWindow
{
public:
    /** A window titled `title` around `content` (owned). With both bypass callbacks the
        content goes into a BypassFrame for `effect`. The window is placed on the display
        that holds most of `placeNear`'s top-level window (or the main one when it is null
        or not showing), a built-in editor scaled to fit it. `effect` may be null. */
    EffectWindow (const juce::String& title, std::unique_ptr<juce::Component> content, std::function<void()> onClose,
                  std::function<bool()> isBypassed, std::function<void (bool)> setBypassed,
                  juce::Component* placeNear, InsertEffect* effect);
    ~EffectWindow() override;

    /** The close button and Ctrl+W. */
    std::function<void()> onClose;
    /** The window's new outer size after every size change it did not make itself;
        (0, 0) after Reset Window. */
    std::function<void (int width, int height)> onResized;

    /** Gives the window a remembered outer size around its centre, kept inside its display;
        nothing for a size of 0 or less, or one below 85 % of what the content needs. A
        built-in editor's window keeps its aspect ratio. */
    void fitToContent (int width, int height);

    /** Reset Window: the default size (a built-in editor's designed size fitted to the
        display), around the centre; then onResized (0, 0). Nothing before the default size
        is known. */
    void resetWindowSize();

    /** Brings the window to the front with keyboard focus. */
    void bringToFront();

    /** The frame around the editor, or null when the content is not a frame. */
    BypassFrame* getFrame() const;

    /** The outer size right after construction, or the one the frame adopted since. */
    int getDefaultWidth() const noexcept { return defaultWidth; }
    int getDefaultHeight() const noexcept { return defaultHeight; }
    /** Replaces the default size (the frame, after its editor changed its designed size). */
    void setDefaultSize (int width, int height) noexcept;

    /** The installed bounds constrainer (scaled or plug-in), or null. */
    juce::ComponentBoundsConstrainer* getFrameConstrainer() const noexcept { return constrainer.get(); }

    //==============================================================================
    /** The user area of the display that holds the largest part of `bounds`, or the main
        display's when none does; empty without displays (currentDisplayAreas). */
    static juce::Rectangle<int> userAreaHolding (juce::Rectangle<int> bounds);

    /** That area for `window`, reduced by its native frame (title bar and borders) when it has one. */
    static juce::Rectangle<int> usableAreaFor (const juce::Component& window);

    /** `bounds` cut to the size of `area` and moved only as far as needed to lie inside it;
        unchanged when the area is empty. */
    static juce::Rectangle<int> keptInside (juce::Rectangle<int> bounds, juce::Rectangle<int> area);

    /** The outer size at which a built-in frame of designed size `design` fits `area`:
        scale min ((area w - border w) / W, (area h - border h - header - margin) / H, 1.28),
        at least 0.6. */
    static juce::Point<int> fittedFrameSize (juce::Point<int> design, juce::Point<int> border, juce::Rectangle<int> area,
                                             int margin);

    //==============================================================================
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void closeButtonPressed() override;

private:
    /** The built-in frame with a designed size, or null. */
    BypassFrame* builtInFrame() const;
    juce::Point<int> borderSize() const;

    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    int defaultWidth = 0, defaultHeight = 0;
    bool sizing = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectWindow)
};

//==============================================================================
/** Every EffectWindow that exists, in order of creation. Message thread. */
juce::Array<EffectWindow*>& effectWindowList();

/** True while Reset Window or a frame's adoption of a new designed size moves a window;
    the scaled constrainer then lets every size through. Message thread. */
bool& frameSizing();

/** Sets the shared always-on-top state: every open window and its frame's On top switch
    (without notification) follow, and so does every later window; then the mixer's hook
    stores it. Message thread. */
void setEffectWindowsOnTop (bool onTop);

} // namespace ondrel
