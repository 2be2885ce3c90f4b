/*
 * Links a right press on an editor control to the learn menu: the press climbs the parents to a
 * mapped control, then on to its FxOwner, and the two hooks turn effect and name into a path and a
 * menu.
 */
#include "ui/LearnClickers.h"

#include "ui/ServiceHooks.h"

namespace ondrel::FaderMidi
{

FxOwner* findFxOwner (juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* owner = dynamic_cast<FxOwner*> (c))
            return owner;

    return nullptr;
}

void ParamClicker::attach (juce::Component& control, const juce::String& parameterName)
{
    names[&control] = parameterName;
    // The control keeps a plain pointer to this listener, so the clicker must outlive it or be
    // removed from it first.
    control.addMouseListener (this, true);
}

juce::String ParamClicker::learnPathFor (juce::Component* component) const
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        const auto entry = names.find (c);
        if (entry == names.end())
            continue;

        // The nearest mapped control decides; without an owner or hook the search ends here and
        // tries no outer entry.
        auto* owner = findFxOwner (c);
        if (owner == nullptr || ! paramLearnHook())
            return {};

        return paramLearnHook() (owner->ownedEffect(), entry->second);
    }

    return {};
}

void ParamClicker::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    const auto path = learnPathFor (e.eventComponent);
    if (path.isNotEmpty())
        showMenuAtMouse (path);
}

void showMenuAtMouse (const juce::String& learnPath)
{
    if (learnPath.isNotEmpty() && menuAtMouseHook())
        menuAtMouseHook() (learnPath);
}

std::function<void (const juce::String&)>& menuAtMouseHook()
{
    static std::function<void (const juce::String&)> hook;
    return hook;
}

} // namespace ondrel::FaderMidi
