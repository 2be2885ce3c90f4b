#include "ui/UserInputWatch.h"

namespace ondrel
{

UserInputWatch::UserInputWatch (const Clock& c) : clock (c)
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
    startTimer (100);
}

UserInputWatch::~UserInputWatch()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);

    for (auto& w : attached)
        if (auto* window = w.getComponent())
            window->removeKeyListener (this);
}

void UserInputWatch::watchKeysOf (juce::Component& window)
{
    for (auto& w : attached)
        if (w.getComponent() == &window)
            return;

    // Windows that went leave empty pointers behind: dropped as new ones come.
    attached.removeIf ([] (const auto& w) { return w.getComponent() == nullptr; });
    window.addKeyListener (this);
    attached.add (&window);
}

void UserInputWatch::noteUserInput()
{
    lastInput = std::max (lastInput, clock.currentTimeMillis());
}

void UserInputWatch::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr)
        return;

    // A window's listeners hear only the keys that none of its components took; those of
    // the component with the focus hear each key before it does (a text field's, a menu's,
    // a dialog's button's).
    watchKeysOf (*focused);

    if (auto* top = focused->getTopLevelComponent())
        watchKeysOf (*top);
}

void UserInputWatch::timerCallback()
{
    // A modal component takes the keys of every window it blocks, before their focused
    // components do.
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* c = modal.getModalComponent (i))
            watchKeysOf (*c);
}

bool UserInputWatch::keyPressed (const juce::KeyPress&, juce::Component*)
{
    noteUserInput();
    return false;
}

bool UserInputWatch::keyStateChanged (bool isKeyDown, juce::Component*)
{
    // A key a control of the window took for itself reaches the window's listeners only
    // as its change of state.
    if (isKeyDown)
        noteUserInput();

    return false;
}

} // namespace ondrel
