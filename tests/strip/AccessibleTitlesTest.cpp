/*
 * Checks what a channel strip tells a screen reader: the titles of the strip and its controls,
 * their descriptions, and the strip's own role and state. Titles are rebuilt when the name or
 * position changes, and refreshHelpTips() copies help texts into both tooltip and description. The
 * accessibility handler is asked for its state again after each change, since selection and modal
 * dialogs alter the answer.
 */
#include "StripTestSupport.h"

#include "core/HelpTexts.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

juce::String tipOf (juce::SettableTooltipClient& c) { return c.getTooltip(); }

TEST (AccessibleTitles, TheStripAndItsChildrenCarryTheNameAndPlace)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // Position 0 of 0 stands for no known place, so the title ends after the name; 3 of 9 adds ",
    // 3 of 9".
    s.setStripPosition (0, 0);
    s.setChannelName ("Mic");
    EXPECT_EQ (s.getTitle(), "Channel Mic");

    s.setStripPosition (3, 9);
    EXPECT_EQ (s.getTitle(), "Channel Mic, 3 of 9");

    // Slots are indexed from 0 but spoken from 1, so insertBoxes[1] is "insert 2" and
    // bypassButtons[3] is "insert 4". The place "3 of 9" set above belongs to the strip's title
    // and must not show up in these.
    const std::vector<std::pair<juce::Component*, juce::String>> table {
        { &s.fader, "Mic fader" },
        { &s.panKnob, "Mic pan" },
        { &s.muteToggle, "Mute Mic" },
        { &s.safeToggle, "Solo Safe Mic" },
        { &s.presetNextButton, "Next preset Mic" },
        { &s.pasteButton, "Paste onto channel Mic" },
        { &s.gainKnob, "Mic input gain" },
        { &s.midiChannelBox, "Mic MIDI channel" },
        { &s.lpfKnob, "Mic low-pass filter" },
        { &s.insertBoxes[1], "Mic insert 2" },
        { &s.bypassButtons[3], "Bypass insert 4 Mic" },
        { &s.sendBoxes[0], "Mic send 1 destination" },
        { &s.sendKnobs[2], "Mic send 3 level" },
        { &s.sendMuteButtons[1], "Mute send 2 Mic" },
        { &s.outputBox, "Mic output" },
        { &s.latencyLabel, "Mic latency" },
        { s.sectionA11y[2].get(), "Output menu, Mic" },
        { s.sectionA11y[6].get(), "Filter menu, Mic" },
        { s.nameA11y.get(), "Mic channel name" },
        { s.peakResetA11y.get(), "Mic reset peak" },
    };

    for (const auto& [child, title] : table)
        EXPECT_EQ (child->getTitle(), title);

    EXPECT_EQ (s.iconA11y->getDescription(), "Press to choose another icon for this channel.");
    EXPECT_TRUE (s.sectionA11y[0]->getDescription().startsWith ("Press to open the menu"));
    // Takes the text from the last space on, the space included, so the number's format is left
    // open and the unit is pinned.
    EXPECT_EQ (s.fader.getTextFromValue (-6.0).fromLastOccurrenceOf (" ", true, false), " dB");
    EXPECT_TRUE (s.hpfKnob.getWantsKeyboardFocus());
    EXPECT_FALSE (s.hpfKnob.getMouseClickGrabsKeyboardFocus());

    // A strip without some proxies skips them.
    s.iconA11y.reset();
    s.sectionA11y[4].reset();
    s.setChannelName ("Vox");
    EXPECT_EQ (s.muteToggle.getTitle(), "Mute Vox");
}

TEST (AccessibleTitles, HelpTipsAreTheDescriptionsAndAFilledSlotKeepsItsTip)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // A leftover tip on an empty slot: the refresh must replace it with the general help for
    // inserts.
    s.insertBoxes[0].setTooltip ("Compressor");
    s.insertEffects[0] = nullptr;
    s.refreshHelpTips();

    EXPECT_EQ (tipOf (s.copyButton), helpText ("h.s.copy"));
    EXPECT_EQ (s.copyButton.getDescription(), helpText ("h.s.copy"));
    EXPECT_EQ (tipOf (s.insertBoxes[0]), helpText ("h.s.insert"));
    EXPECT_EQ (tipOf (s.scChips[1]), helpText ("h.s.lpf"));
    EXPECT_EQ (s.sendMuteButtons[3].getDescription(), helpText ("h.s.sendMute"));
    EXPECT_EQ (s.faderValueBox.getDescription(), helpText ("h.s.faderValue"));

    struct Held : InsertEffect
    {
        // Called here, virtual functions already reach Held's overrides; from the InsertEffect
        // constructor they would not.
        Held() { initParamValues(); }
        int typeId() const override { return 4; }
        juce::String name() const override { return "Held"; }
        int numParams() const override { return 0; }
        const ParamDef* paramDef (int) const override { return nullptr; }
        void prepare (double, int) override {}
        void reset() noexcept override {}
        void process (float*, float*, int) noexcept override {}
    };
    s.insertEffects[0] = std::make_unique<Held>();
    s.insertBoxes[0].setTooltip ("Compressor");
    s.refreshHelpTips();
    // The tip stays exactly as it was set; it is not rebuilt from the effect's name, which is
    // "Held".
    EXPECT_EQ (tipOf (s.insertBoxes[0]), "Compressor");
    EXPECT_EQ (s.insertBoxes[0].getDescription(), "Compressor");
    s.insertEffects[0] = nullptr;
}

TEST (AccessibleTitles, TheStripIsASelectableGroup)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    const auto handler = s.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::group);

    // A copy of the state at this moment, so it has to be fetched again after a change. The
    // handler itself can be kept.
    auto state = handler->getCurrentState();
    EXPECT_TRUE (state.isFocusable());
    EXPECT_TRUE (state.isSelectable());
    EXPECT_FALSE (state.isMultiSelectable());
    EXPECT_FALSE (state.isSelected());

    s.setSelected (true);
    EXPECT_TRUE (handler->getCurrentState().isSelected());

    // A visible modal dialog blocks the strip: selectable (and selected) only.
    juce::Component dialog;
    // Entering the modal state also makes the dialog visible, which is what blocks the strip here;
    // hiding it further down lifts the block although it is still modal.
    dialog.enterModalState (false);
    state = handler->getCurrentState();
    EXPECT_FALSE (state.isFocusable());
    EXPECT_TRUE (state.isSelectable());
    EXPECT_TRUE (state.isSelected());

    // An invisible one does not.
    dialog.setVisible (false);
    EXPECT_TRUE (handler->getCurrentState().isFocusable());
    dialog.exitModalState (0);
    s.setSelected (false);
    EXPECT_FALSE (handler->getCurrentState().isSelected());
}

} // namespace
} // namespace ondrel::test
