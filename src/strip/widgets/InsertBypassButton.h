#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    An insert slot's bypass switch "B", which can be lit without that being the user's
    choice: a slot whose plug-in is kept off after it stopped the program shows as
    bypassed, while a save keeps what the user had chosen. forceOn lights the switch and
    keeps the user's own flag apart; any change of the switch by whatever road (a click,
    a key, a menu, a linked strip) is the user's and ends the force, as do releaseForced
    and setUserBypassed. Message thread.
*/
class InsertBypassButton final : public juce::TextButton
{
public:
    /** Lights the switch; the user's flag stays what it was. */
    void forceOn()
    {
        userFlag = isBypassedByUser();
        forced = true;
        setToggleState (true, juce::dontSendNotification);
    }

    /** Ends a force: the switch shows the user's flag again. */
    void releaseForced()
    {
        if (! forced)
            return;

        forced = false;
        setToggleState (userFlag, juce::dontSendNotification);
    }

    /** Shows and keeps the user's flag (a stored record, a reinstall), ending any force. */
    void setUserBypassed (bool bypassed)
    {
        forced = false;
        setToggleState (bypassed, juce::dontSendNotification);
    }

    /** The user's own flag: what a capture keeps. */
    bool isBypassedByUser() const noexcept { return forced ? userFlag : getToggleState(); }

    /** Whether the switch is lit by force. */
    bool isForcedOn() const noexcept { return forced; }

private:
    void buttonStateChanged() override
    {
        juce::TextButton::buttonStateChanged();

        // A forced switch is lit: turned off by anything, it is the user's again.
        if (forced && ! getToggleState())
            forced = false;
    }

    bool forced = false;
    bool userFlag = false;
};

} // namespace ondrel
