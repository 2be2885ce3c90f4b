#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace ondrel
{
class ChannelStrip;
}

namespace ondrel::StripWidgets
{

//==============================================================================
/*
    The mouse listeners a strip attaches to its own controls. Each is a member of the
    strip and holds a plain reference to it (the strip outlives them). Message thread.
*/

/** Opens the learn menu of a registered control on a right press (ChannelStrip::LearnClicker).
    A press on a child of a registered control counts for the nearest registered parent. */
class LearnClicker : public juce::MouseListener
{
public:
    explicit LearnClicker (ChannelStrip& owner);
    ~LearnClicker() override;

    /** Enters `control` under `learnName`, replacing an earlier name. */
    void setName (juce::Component& control, const juce::String& learnName);

    /** The learn name of the nearest registered component at or above `c`; empty when none. */
    juce::String nameFor (const juce::Component* c) const;

    void mouseDown (const juce::MouseEvent&) override;

private:
    ChannelStrip& strip;
    std::map<const juce::Component*, juce::String> names;

    JUCE_DECLARE_NON_COPYABLE (LearnClicker)
};

/** Selects its strip alone when a plain left press lands on one of the strip's controls
    (ChannelStrip::ChildClickSelect). */
class ChildClickSelect : public juce::MouseListener
{
public:
    explicit ChildClickSelect (ChannelStrip& owner);
    ~ChildClickSelect() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    ChannelStrip& strip;

    JUCE_DECLARE_NON_COPYABLE (ChildClickSelect)
};

/** Calls onHover on pointer entry and exit (ChannelStrip::HoverRelay). */
class HoverRelay : public juce::MouseListener
{
public:
    HoverRelay();
    ~HoverRelay() override;

    std::function<void()> onHover;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (HoverRelay)
};

/** Calls onHoverChange with true on pointer entry and false on exit
    (ChannelStrip::FilterHoverListener). */
class FilterHoverListener : public juce::MouseListener
{
public:
    FilterHoverListener();
    ~FilterHoverListener() override;

    std::function<void (bool hovered)> onHoverChange;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (FilterHoverListener)
};

/** Reports a right-button press on a routing control (ChannelStrip::IoRenameListener). */
class IoRenameListener : public juce::MouseListener
{
public:
    IoRenameListener();
    ~IoRenameListener() override;

    std::function<void (const juce::MouseEvent&)> onRightPress;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (IoRenameListener)
};

} // namespace ondrel::StripWidgets
