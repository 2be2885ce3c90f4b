/*
 * Writes key presses and shortcut texts with Windows key names, and recognises the keys that close
 * a window.
 */
#include "ui/KeyText.h"

namespace ondrel
{

juce::String toWindowsKeyNames (const juce::String& text)
{
    // The pair is replaced first so that Ctrl leads: "Shift+Cmd+S" becomes "Ctrl+Shift+S", while
    // replacing "Cmd" alone would give "Shift+Ctrl+S". The match is case-sensitive.
    return text.replace ("Shift+Cmd", "Ctrl+Shift").replace ("Cmd", "Ctrl").replace ("Option", "Alt");
}

juce::String keyPressText (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Code 0 is an invalid key press; it gives an empty text even if modifiers are set.
    if (code == 0)
        return {};

    const auto mods = key.getModifiers();
    juce::String text;
    if (mods.isCtrlDown())
        text << "Ctrl+";
    if (mods.isAltDown())
        text << "Alt+";
    if (mods.isShiftDown())
        text << "Shift+";

    const std::pair<int, const char*> named[] = {
        { juce::KeyPress::leftKey, "Left" }, { juce::KeyPress::rightKey, "Right" },
        { juce::KeyPress::upKey, "Up" }, { juce::KeyPress::downKey, "Down" },
        { juce::KeyPress::escapeKey, "Esc" }, { juce::KeyPress::deleteKey, "Del" },
        { juce::KeyPress::backspaceKey, "Backspace" }, { juce::KeyPress::returnKey, "Enter" },
        { juce::KeyPress::spaceKey, "Space" }, { juce::KeyPress::tabKey, "Tab" },
        { juce::KeyPress::homeKey, "Home" }, { juce::KeyPress::endKey, "End" },
        { juce::KeyPress::pageUpKey, "PgUp" }, { juce::KeyPress::pageDownKey, "PgDn" },
        { juce::KeyPress::insertKey, "Ins" } };
    for (const auto& [keyCode, name] : named)
        if (code == keyCode)
            return text + name;

    // The position in this table gives the number, so the order matters: index 9 is F10. Listing
    // the constants avoids assuming that their codes are consecutive.
    const int functionKeys[] = {
        juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key, juce::KeyPress::F4Key,
        juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key, juce::KeyPress::F8Key,
        juce::KeyPress::F9Key, juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key,
        juce::KeyPress::F13Key, juce::KeyPress::F14Key, juce::KeyPress::F15Key, juce::KeyPress::F16Key,
        juce::KeyPress::F17Key, juce::KeyPress::F18Key, juce::KeyPress::F19Key, juce::KeyPress::F20Key,
        juce::KeyPress::F21Key, juce::KeyPress::F22Key, juce::KeyPress::F23Key, juce::KeyPress::F24Key };
    // The bound must match the table's length.
    for (int i = 0; i < 24; ++i)
        if (code == functionKeys[i])
            return text + "F" + juce::String (i + 1);

    // Printable ASCII without the space, which the table of names has already handled. Code 97
    // with Ctrl held becomes "Ctrl+A".
    if (code >= 33 && code <= 126)
        return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();

    // The key is rebuilt without modifiers, as they are already in `text` and would appear twice.
    // Only the first letter is raised, so "numpad 5" becomes "Numpad 5".
    const auto plain = juce::KeyPress (code).getTextDescription();
    return text + plain.substring (0, 1).toUpperCase() + plain.substring (1);
}

bool isCloseWindowKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();

    // Escape counts only when unmodified.
    if (code == juce::KeyPress::escapeKey)
        return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();

    // Shift is not tested here, so Ctrl+Shift+W closes too; both letter cases are accepted as key
    // codes.
    return (code == 'W' || code == 'w') && mods.isCtrlDown() && ! mods.isAltDown();
}

} // namespace ondrel
