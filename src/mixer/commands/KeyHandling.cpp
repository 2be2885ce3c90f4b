// The mixer's keyboard: every key that reaches the window goes through keyPressed, in a
// fixed order (About, Tab into the mixer, learn, learned keys, the menu bar keys, screen
// reader clicks, the toolbar ring, key commands and pad keys).

#include "core/Translation.h"
#include "mixer/commands/CommandCatalogue.h"
#include "mixer/MainComponent.h"
#include "ui/Announce.h"

namespace ondrel
{

namespace
{

bool noModifiers (const juce::ModifierKeys& m)
{
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}

bool isTextEditor (const juce::Component* c)
{
    return dynamic_cast<const juce::TextEditor*> (c) != nullptr;
}

} // namespace

std::array<juce::Component*, 22> MainComponent::toolbarFocusRing()
{
    return { &fileButton, &editButton, &viewButton, &setupButton, &helpButton,
             &aboutButton,
             &undoButton, &redoButton,
             &deleteChannelButton, &addChannelButton,
             &scenePrevButton, &sceneBox, &sceneNextButton,
             &storeSceneButton, &newSceneButton,
             &padsButton, &playerButton, &duckingButton,
             &keyDownButton, &keyButton, &keyUpButton,
             &helpTipsButton };
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    return keyPressed (key, this);
}

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool plain = noModifiers (mods);
    auto* focused = focusedComponent();

    // 1. Escape closes the About window and nothing else.
    if (aboutWindow != nullptr && code == juce::KeyPress::escapeKey && plain)
    {
        aboutWindow.reset();
        return true;
    }

    // 2. Tab into the mixer from the mixer itself.
    if (code == juce::KeyPress::tabKey && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown()
        && focused == this)
    {
        const auto list = juce::KeyboardFocusTraverser().getAllComponents (this);
        if (! list.empty())
        {
            (mods.isShiftDown() ? list.back() : list.front())->grabKeyboardFocus();
            return true;
        }
    }

    // 3, 4. Key learn, then the learned keys.
    if (handleLearnKeys (key))
        return true;

    // 5. F10: the menu bar.
    if (code == juce::KeyPress::F10Key && plain)
    {
        fileButton.grabKeyboardFocus();
        announce (translate ("Menu bar, File"));
        return true;
    }

    // 6. Alt + a menu's letter opens that menu.
    if (mods.isAltDown() && ! mods.isCtrlDown() && ! mods.isShiftDown())
    {
        const std::pair<juce::juce_wchar, juce::Button*> menus[] = {
            { 'E', &editButton }, { 'F', &fileButton }, { 'H', &helpButton }, { 'S', &setupButton }, { 'V', &viewButton } };
        const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
        for (const auto& [menuLetter, button] : menus)
            if (letter == menuLetter)
            {
                button->triggerClick();
                return true;
            }
    }

    // 7. Space clicks the focused button for a screen reader's user.
    if (code == juce::KeyPress::spaceKey && plain && isScreenReaderActive())
        if (auto* button = dynamic_cast<juce::Button*> (focused))
            if (button->isShowing() && button->isEnabled())
            {
                button->triggerClick();
                return true;
            }

    // 8. Left and right travel along the toolbar.
    if ((code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && plain && focused != nullptr)
        if (moveToolbarFocus (*focused, code == juce::KeyPress::rightKey ? 1 : -1))
            return true;

    // 9. Key commands and pad keys.
    loadKeyCommands();
    const auto id = KeyCommands::commandForKeyPress (key);
    if (! id.startsWith ("pad."))
        return id.isNotEmpty() && invokeCommand (id);

    if (isTextEditor (focused))
        return false;

    if (! heldPadKeys.contains (code))
    {
        const int pad = KeyCommands::padIndexOfCommand (id);
        if (pad >= 0 && pad < SamplePads::numPads)
            engine.samplePads.pads[(size_t) pad].trigger.store (1.0f);
        heldPadKeys.add (code);
    }
    return true;
}

bool MainComponent::moveToolbarFocus (juce::Component& focused, int direction)
{
    const auto ring = toolbarFocusRing();
    const int count = (int) ring.size();

    int position = -1;
    for (int i = 0; i < count; ++i)
        if (ring[(size_t) i] == &focused || ring[(size_t) i]->isParentOf (&focused))
            position = i;
    if (position < 0)
        return false;

    for (int step = 1; step < count; ++step)
    {
        auto* candidate = ring[(size_t) ((position + direction * step + count * step) % count)];
        if (candidate->isShowing() && candidate->getWantsKeyboardFocus() && candidate->isEnabled())
        {
            candidate->grabKeyboardFocus();
            return true;
        }
    }
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    for (int i = heldPadKeys.size(); --i >= 0;)
        if (! isKeyCurrentlyDown (heldPadKeys.getUnchecked (i)))
            heldPadKeys.remove (i);
    return false;
}

} // namespace ondrel
