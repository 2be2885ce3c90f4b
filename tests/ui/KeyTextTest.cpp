/*
 * Checks how key presses are written for the user, which presses close a window, and how Mac key
 * names are turned into Ctrl and Alt names. Each test is a table of inputs and expected results.
 */
#include "ui/KeyText.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (KeyText, KeysReadWithTheirModifiersInOneOrder)
{
    const auto all = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                         | juce::ModifierKeys::shiftModifier);
    struct Row
    {
        juce::KeyPress key;
        const char* text;
    };
    // Modifiers come out as Ctrl, Alt, Shift whatever the key. A letter is shown as a capital for
    // either key code, with no Shift added for 'Q', and a press without a key code gives an empty
    // text.
    const Row rows[] = { { juce::KeyPress (juce::KeyPress::F5Key, all, 0), "Ctrl+Alt+Shift+F5" },
                         { juce::KeyPress ('/'), "/" },
                         { juce::KeyPress ('q'), "Q" },
                         { juce::KeyPress ('Q'), "Q" },
                         { juce::KeyPress (juce::KeyPress::escapeKey), "Esc" },
                         { juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0), "Ctrl+Space" },
                         { juce::KeyPress (juce::KeyPress::pageDownKey), "PgDn" },
                         { juce::KeyPress (juce::KeyPress::F12Key), "F12" },
                         { juce::KeyPress (0), "" } };
    for (const auto& row : rows)
        EXPECT_EQ (keyPressText (row.key), row.text) << row.text;
}

TEST (KeyText, CtrlWAndEscapeCloseAWindow)
{
    using M = juce::ModifierKeys;
    struct Row
    {
        juce::KeyPress key;
        bool closes;
    };
    // Ctrl+W closes with either letter case and also with Shift held, but Alt rules it out. Escape
    // is stricter: with Shift, Ctrl or Alt it is not a close key, and W without Ctrl is just a
    // letter.
    const Row rows[] = { { juce::KeyPress ('w', M::ctrlModifier, 0), true },
                         { juce::KeyPress ('W', M::ctrlModifier, 0), true },
                         { juce::KeyPress ('W', M (M::ctrlModifier | M::shiftModifier), 0), true },
                         { juce::KeyPress ('w', M (M::ctrlModifier | M::altModifier), 0), false },
                         { juce::KeyPress ('w'), false },
                         { juce::KeyPress (juce::KeyPress::escapeKey), true },
                         { juce::KeyPress (juce::KeyPress::escapeKey, M::shiftModifier, 0), false },
                         { juce::KeyPress (juce::KeyPress::escapeKey, M::ctrlModifier, 0), false },
                         { juce::KeyPress (juce::KeyPress::escapeKey, M::altModifier, 0), false },
                         { juce::KeyPress ('q', M::ctrlModifier, 0), false } };
    for (const auto& row : rows)
        EXPECT_EQ (isCloseWindowKey (row.key), row.closes) << row.key.getTextDescription();
}

TEST (KeyText, MacKeyNamesBecomeThisPlatformsNames)
{
    // The names are put in order as well as replaced: Cmd becomes Ctrl and moves in front of
    // Shift.
    EXPECT_EQ (toWindowsKeyNames ("Shift+Cmd+Z"), "Ctrl+Shift+Z");
    EXPECT_EQ (toWindowsKeyNames ("Cmd"), "Ctrl");
    EXPECT_EQ (toWindowsKeyNames ("Option"), "Alt");
}

} // namespace
