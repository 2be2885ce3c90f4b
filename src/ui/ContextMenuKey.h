#pragma once

#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

/**
    The process-wide hook asked before Shift+F10 opens a context menu: true means the
    key belongs to someone else (learn, a learned key, a key command). Empty at start;
    the mixer window sets and clears it. Message thread.
*/
std::function<bool (const juce::KeyPress&)>& contextMenuKeyHook();

namespace A11y
{

/** The key code of the Applications (context menu) key in juce::KeyPress terms. */
int applicationsKeyCode() noexcept;

/** Whether `key` is the Shift+F10 that opens a context menu (no Ctrl, no Alt). */
bool isContextMenuKeyPress (const juce::KeyPress& key) noexcept;

/**
    Opens the context menu of `component` as a right click would (or its accessible
    show-menu action), setting the popup anchor; returns whether it tried. Message thread.
*/
bool openContextMenuFor (juce::Component& component);

//==============================================================================
/**
    Shift+F10 and the Applications key open the context menu of the focused control,
    or announce "No menu here". Attaches itself as a key listener to every top-level
    window the focus enters, and registers with the desktop as a focus-change listener
    for its lifetime. Message thread.
*/
class ContextMenuKey : public juce::FocusChangeListener,
                       public juce::KeyListener
{
public:
    explicit ContextMenuKey (const Clock& clock = Clock::system());
    ~ContextMenuKey() override;

    /** Answers whether the Applications key is down now (replaceable for tests). */
    std::function<bool()> isApplicationsKeyDown;

    /** How many times the Applications key asked for a menu (held repeats excluded). */
    int applicationsKeyOpens() const noexcept { return appKeyOpens; }

    /** Opens the menu of `component` now, announcing "No menu here" when none appears. */
    void trigger (juce::Component* component);

    /** Milliseconds after a trigger at which a menu that did not appear is announced. */
    static constexpr int noMenuCheckDelayMs = 350;
    /** Milliseconds during which a held Applications key repeats without opening menus. */
    static constexpr std::uint32_t heldRepeatMs = 1200;

    //==============================================================================
    void globalFocusChanged (juce::Component* focusedComponent) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

private:
    const Clock& clock;
    juce::Array<juce::Component::SafePointer<juce::Component>> attached;
    std::uint32_t lastAppKeyPress = 0;
    bool appKeyHeld = false;
    int appKeyOpens = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextMenuKey)
};

} // namespace A11y
} // namespace ondrel
