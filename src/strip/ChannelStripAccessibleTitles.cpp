/*
 * Supplies what a screen reader speaks about a channel strip and its children. One pass builds
 * titles from channelName and the strip's position; another sets tooltips from help ids and then
 * copies tooltips into descriptions, so the setting has to come before the copying. The filter
 * knobs stand apart: their description is left to filterKnobHelpText and is not taken from the
 * tooltip. The handler keeps no state of its own and asks the strip afresh at each query.
 */
#include "strip/ChannelStrip.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "strip/routing/RoutingPickers.h"

namespace ondrel
{

// The strip's accessible titles and help tips, and the strip's own accessibility handler:
// a selectable group. Every text is written afresh on each call.

namespace
{
// Leaves the description alone, so that a title refresh does not wipe the text describeByTooltip
// or setHelp put there.
void giveTitle (juce::Component& c, const juce::String& title)
{
    c.setTitle (title);
}

// For children held by smart pointer: an empty holder is skipped, so titles can be refreshed
// before the proxies exist.
void giveTitle (juce::Component* c, const juce::String& title, const juce::String& description)
{
    if (c == nullptr)
        return;

    c->setTitle (title);
    c->setDescription (description);
}

/** The tooltip of a child, where it keeps one (empty otherwise). */
juce::String tooltipOf (juce::Component& c)
{
    // The tooltip interface is separate from juce::Component, so a runtime cast has to find out
    // whether this child has it.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();

    return {};
}

/** Gives a child the help text of `id` as its tooltip (a child without a tooltip of its
    own takes it as its description). */
void setHelp (juce::Component& c, const char* id)
{
    const auto text = helpText (id);

    // The test is for a settable tooltip, which is narrower than the one in tooltipOf. A child
    // that only reports a tooltip takes the description branch here, and describeByTooltip would
    // later replace that description with its own tooltip.
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c))
        client->setTooltip (text);
    else
        c.setDescription (text);
}

/** The description follows the tooltip, so the screen reader speaks the mouse's help. */
void describeByTooltip (juce::Component& c)
{
    // Without this check a child with no tooltip would get the empty string from tooltipOf and
    // lose the description setHelp gave it.
    if (dynamic_cast<juce::TooltipClient*> (&c) != nullptr)
        c.setDescription (tooltipOf (c));
}

/** The strip for the screen reader: a group, always selectable, selected while selected. */
class H final : public juce::AccessibilityHandler
{
public:
    explicit H (ChannelStrip& s) : juce::AccessibilityHandler (s, juce::AccessibilityRole::group), strip (s) {}

    // Starts from an empty state, so only the flags added here are reported. A selected strip
    // behind a visible modal yields selectable and selected, but neither focusable nor focused.
    juce::AccessibleState getCurrentState() const override
    {
        juce::AccessibleState state;

        if (! isBlockedByVisibleModal())
        {
            state = state.withFocusable();

            // The false argument means focus inside a child, such as the fader, does not count as
            // focus on the strip itself.
            if (hasFocus (false))
                state = state.withFocused();
        }

        // Stays outside the modal test, so selection can still be read while a dialog blocks the
        // strip.
        state = state.withSelectable();

        if (strip.isSelected())
            state = state.withSelected();

        return state;
    }

private:
    // A modal component that is blocking but hidden does not count, so the strip stays focusable
    // then. Only the frontmost modal's visibility is looked at.
    bool isBlockedByVisibleModal() const
    {
        if (! strip.isCurrentlyBlockedByAnotherModalComponent())
            return false;

        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isVisible();
    }

    // A plain reference is enough, because a JUCE component owns its accessibility handler and the
    // handler does not outlive it.
    ChannelStrip& strip;
};
} // namespace

//==============================================================================
void ChannelStrip::refreshAccessibleTitles()
{
    const auto& n = channelName;

    // 1. The strip, with its place among the visible strips once the layout counted them.
    auto title = translate ("Channel {1}", n);
    // A count below 1 leaves the place out. The position is spoken as stored, with nothing added:
    // name Bass, position 2 and count 8 give "Channel Bass, 2 of 8" when the text is untranslated.
    if (stripCount >= 1)
        title << ", " << juce::String (stripPosition) << " of " << juce::String (stripCount);
    giveTitle (*this, title);

    // 2. The section menus.
    static const char* const sectionNames[numSections] = { "Fader", "Pan", "Output", "Sends", "Insert", "Input", "Filter" };
    const auto sectionHelp = translate ("Press to open the menu: Reset, Copy and Paste of this section. It acts on the selected channels.");

    // The index ties each name to its proxy, so sectionNames must keep the order of sectionA11y. A
    // section added to numSections without a name here would leave a null pointer for translate.
    // The section name is translated first, then placed in the sentence: index 0 gives "Fader
    // menu, Bass".
    for (size_t i = 0; i < (size_t) numSections; ++i)
        giveTitle (sectionA11y[i].get(), translate ("{1} menu, {2}", translate (sectionNames[i]), n), sectionHelp);

    // 3. The other children.
    giveTitle (fader, translate ("{1} fader", n));
    giveTitle (panKnob, n + " pan");
    giveTitle (muteToggle, "Mute " + n);
    giveTitle (soloToggle, "Solo " + n);
    giveTitle (safeToggle, "Solo Safe " + n);
    giveTitle (presetBox, translate ("{1} preset", n));
    giveTitle (presetPrevButton, translate ("Previous preset {1}", n));
    giveTitle (presetNextButton, translate ("Next preset {1}", n));
    giveTitle (copyButton, translate ("Copy channel {1}", n));
    giveTitle (pasteButton, translate ("Paste onto channel {1}", n));
    giveTitle (savePresetButton, translate ("Save preset {1}", n));
    giveTitle (resetButton, translate ("Reset channel {1}", n));
    giveTitle (inputBox, translate ("{1} input", n));
    giveTitle (gainKnob, translate ("{1} input gain", n));
    giveTitle (phaseButton, translate ("Invert phase {1}", n));
    giveTitle (appCaptureButton, translate ("Add application to input {1}", n));
    giveTitle (midiPortBox, translate ("{1} MIDI port", n));
    giveTitle (midiChannelBox, translate ("{1} MIDI channel", n));
    giveTitle (hpfKnob, translate ("{1} high-pass filter", n));
    giveTitle (lpfKnob, translate ("{1} low-pass filter", n));

    // 4. The filter knobs' help follows the source names.
    filterKnobHelpText();

    // 5, 6. Insert and send rows.
    for (int k = 0; k < numInsertSlots; ++k)
    {
        // Slots are counted from 0 but spoken from 1, so k = 0 reads "Bass insert 1". The bypass
        // title takes the number first and the name second, giving "Bypass insert 1 Bass"; the
        // argument order has to match each template.
        const auto number = juce::String (k + 1);
        giveTitle (insertBoxes[(size_t) k], translate ("{1} insert {2}", n, number));
        giveTitle (bypassButtons[(size_t) k], translate ("Bypass insert {1} {2}", number, n));
    }

    for (int k = 0; k < numSendSlots; ++k)
    {
        const auto number = juce::String (k + 1);
        giveTitle (sendBoxes[(size_t) k], translate ("{1} send {2} destination", n, number));
        giveTitle (sendKnobs[(size_t) k], translate ("{1} send {2} level", n, number));
        giveTitle (sendMuteButtons[(size_t) k], translate ("Mute send {1} {2}", number, n));
    }

    // 7-9. Spoken values and keyboard focus of the fader and the filter knobs.
    fader.setTextValueSuffix (" dB");
    // These functions capture nothing, so they hold no pointer to the strip, and a repeated
    // refresh merely replaces them with equal ones.
    hpfKnob.textFromValueFunction = [] (double hz) { return hpfAccessibleText (hz); };
    lpfKnob.textFromValueFunction = [] (double hz) { return lpfAccessibleText (hz); };

    // The casts give the list a single element type, which the braces need because the controls
    // may differ in class.
    for (auto* knob : { (juce::Component*) &fader, (juce::Component*) &hpfKnob, (juce::Component*) &lpfKnob })
    {
        // The keyboard can reach these controls, while a mouse click on them does not pull focus
        // away from where it was.
        knob->setWantsKeyboardFocus (true);
        knob->setMouseClickGrabsKeyboardFocus (false);
    }

    // 10, 11. Read-outs and proxies.
    giveTitle (outputBox, translate ("{1} output", n));
    giveTitle (faderValueBox, translate ("{1} fader value", n));
    giveTitle (peakLabel, translate ("{1} peak level", n));
    giveTitle (latencyLabel, translate ("{1} latency", n));

    // These proxies get their description here along with the title, since refreshHelpTips does
    // not visit them.
    giveTitle (nameA11y.get(), translate ("{1} channel name", n), translate ("Press to rename this channel."));
    giveTitle (iconA11y.get(), translate ("{1} channel icon", n), translate ("Press to choose another icon for this channel."));
    giveTitle (inputWidthA11y.get(), translate ("{1} mono or stereo", n),
              translate ("Press to switch the input of this channel between mono and stereo."));
    giveTitle (peakResetA11y.get(), translate ("{1} reset peak", n), translate ("Press to reset the peak number and the clip marker."));
}

void ChannelStrip::refreshHelpTips()
{
    // Comes before the copying below, which takes whatever tooltip midiPortBox holds by then.
    // Neither that box nor appCaptureButton is given a help id in this method.
    refreshMidiPortTip();

    setHelp (presetPrevButton, "h.s.presetPrev");
    setHelp (presetNextButton, "h.s.presetNext");
    setHelp (copyButton, "h.s.copy");
    setHelp (pasteButton, "h.s.paste");
    setHelp (savePresetButton, "h.s.save");
    setHelp (resetButton, "h.s.reset");
    setHelp (inputBox, "h.s.input");
    setHelp (gainKnob, "h.s.gain");
    setHelp (phaseButton, "h.s.inv");
    setHelp (midiChannelBox, "h.s.midiChannel");
    setHelp (hpfKnob, "h.s.hpf");
    // Each chip shares the help id of its filter knob: index 0 goes with hpfKnob, index 1 with
    // lpfKnob.
    setHelp (scChips[0], "h.s.hpf");
    setHelp (lpfKnob, "h.s.lpf");
    setHelp (scChips[1], "h.s.lpf");

    // A filled slot keeps the tooltip its effect gave it.
    for (size_t k = 0; k < (size_t) numInsertSlots; ++k)
    {
        // A null effect marks an empty slot. The bypass button gets its help either way.
        if (insertEffects[k] == nullptr)
            setHelp (insertBoxes[k], "h.s.insert");

        setHelp (bypassButtons[k], "h.s.insertBypass");
    }

    for (size_t k = 0; k < (size_t) numSendSlots; ++k)
    {
        setHelp (sendBoxes[k], "h.s.send");
        setHelp (sendKnobs[k], "h.s.sendKnob");
        setHelp (sendMuteButtons[k], "h.s.sendMute");
    }

    setHelp (outputBox, "h.s.output");
    setHelp (panKnob, "h.s.pan");
    setHelp (fader, "h.s.fader");
    setHelp (faderValueBox, "h.s.faderValue");
    setHelp (peakLabel, "h.s.meter");
    setHelp (muteToggle, "h.s.mute");
    setHelp (soloToggle, "h.s.solo");
    setHelp (safeToggle, "h.s.safe");
    setHelp (latencyLabel, "h.s.latency");

    // The filter knobs keep the description filterKnobHelpText gives them (their source
    // and amount); the preset box and the side-chain chips keep theirs too.
    for (auto* c : { (juce::Component*) &presetPrevButton, (juce::Component*) &presetNextButton, (juce::Component*) &copyButton,
                     (juce::Component*) &pasteButton, (juce::Component*) &savePresetButton, (juce::Component*) &resetButton,
                     (juce::Component*) &inputBox, (juce::Component*) &gainKnob, (juce::Component*) &phaseButton,
                     (juce::Component*) &outputBox, (juce::Component*) &panKnob, (juce::Component*) &fader,
                     (juce::Component*) &faderValueBox, (juce::Component*) &peakLabel, (juce::Component*) &muteToggle,
                     (juce::Component*) &soloToggle, (juce::Component*) &safeToggle, (juce::Component*) &latencyLabel,
                     (juce::Component*) &appCaptureButton,
                     (juce::Component*) &midiPortBox, (juce::Component*) &midiChannelBox })
        describeByTooltip (*c);

    // Runs over filled slots too, so their description follows the effect's tooltip that was kept
    // above.
    for (size_t k = 0; k < (size_t) numInsertSlots; ++k)
    {
        describeByTooltip (insertBoxes[k]);
        describeByTooltip (bypassButtons[k]);
    }

    for (size_t k = 0; k < (size_t) numSendSlots; ++k)
    {
        describeByTooltip (sendBoxes[k]);
        describeByTooltip (sendKnobs[k]);
        describeByTooltip (sendMuteButtons[k]);
    }
}

// Returns a new handler that the caller owns. JUCE may discard it and ask for another, which loses
// nothing because H stores only the reference.
std::unique_ptr<juce::AccessibilityHandler> ChannelStrip::createAccessibilityHandler()
{
    return std::make_unique<H> (*this);
}

} // namespace ondrel
