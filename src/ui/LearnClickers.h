#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/*
    Right-click learn for the controls of the effect editors. An editor's controls
    stand for parameters of the effect that the surrounding window shows (an FxOwner);
    a right press on one asks paramLearnHook for the learn path of that parameter and
    opens the learn menu for it. The learn menu itself belongs to the mixer, which
    installs it as menuAtMouseHook. Message thread.
*/
namespace FaderMidi
{
    /** A component that shows the parameters of one effect (the effect window frame). */
    class FxOwner
    {
    public:
        virtual ~FxOwner() = default;
        /** The effect whose parameters the controls inside this component edit. */
        virtual InsertEffect* ownedEffect() const = 0;
    };

    /** The nearest parent of `component` (itself included) that is an FxOwner; null when none. */
    FxOwner* findFxOwner (juce::Component* component);

    /** Maps editor controls to parameter names and opens the learn menu of the parameter on
        a right press on a mapped control or anything inside it. */
    struct ParamClicker : public juce::MouseListener
    {
        ~ParamClicker() override = default;

        /** Maps the control to the parameter name (replacing an earlier entry) and listens to
            it and all its children. */
        void attach (juce::Component& control, const juce::String& parameterName);

        /** The learn path a right press on `component` opens the menu for; empty when the
            press lands on no mapped control, no owner is found, or the hook gives none. */
        juce::String learnPathFor (juce::Component* component) const;

        void mouseDown (const juce::MouseEvent&) override;

        /** Control -> parameter name. */
        std::map<const juce::Component*, juce::String> names;
    };

    /** Opens the learn menu of a learn path at the mouse, through menuAtMouseHook; nothing
        for an empty path or while no hook is installed. */
    void showMenuAtMouse (const juce::String& learnPath);

    /** The learn menu at the mouse (installed by the mixer window). */
    std::function<void (const juce::String& learnPath)>& menuAtMouseHook();
} // namespace FaderMidi

} // namespace ondrel
