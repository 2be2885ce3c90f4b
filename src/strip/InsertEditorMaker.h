#pragma once

#include "effects/framework/InsertEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The window of one insert's editor, as the strip holds it: its close button and the
    user's resizing reach the strip through two callbacks. The effect-window layer makes
    the real windows (with their bypass frame) through the installed maker; without one
    a plain window holds the editor that createCustomEditor picks. Message thread.
*/
class InsertEditorWindow : public juce::DocumentWindow
{
public:
    /** A window titled `title` around `content`; on the desktop only when `onDesktop`. */
    InsertEditorWindow (const juce::String& title, std::unique_ptr<juce::Component> content, bool onDesktop);
    ~InsertEditorWindow() override;

    /** The close button. */
    std::function<void()> onClose;
    /** Every resize (width, height) except the window's own sizing. */
    std::function<void (int width, int height)> onResized;

    /** Gives the window a remembered outer size around its present centre; nothing for a
        size of 0 or less or one below 85 % of the window's first size. */
    virtual void fitToContent (int width, int height);
    /** Brings the window to the front with keyboard focus. */
    virtual void bringToFront();

    void closeButtonPressed() override;
    void resized() override;

protected:
    bool sizingItself = false;
    int defaultWidth = 0, defaultHeight = 0;   ///< the outer size right after construction

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertEditorWindow)
};

/** What a new editor window is made from. */
struct InsertEditorRequest
{
    juce::String title;
    InsertEffect& effect;
    juce::Component& anchor;
    std::function<bool()> isBypassed;
    std::function<void (bool)> setBypassed;
};

/** Makes the editor window of an insert (null: no window could be made). */
using InsertEditorMaker = std::function<std::unique_ptr<InsertEditorWindow> (const InsertEditorRequest&)>;

/** Installs the maker of editor windows (empty: the plain window around the effect's editor). Message thread. */
void setInsertEditorMaker (InsertEditorMaker maker);

/** A new editor window from the installed maker, or the plain one. Message thread. */
std::unique_ptr<InsertEditorWindow> makeInsertEditorWindow (const InsertEditorRequest& request);

} // namespace ondrel
