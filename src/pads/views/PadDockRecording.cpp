// The dock's timer and its recording into a pad: the Rec switch, the record-source menu,
// the running time and the collection of a finished take.

#include "pads/views/PadDock.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{
namespace
{
/** The disabled item of a source menu without sources. */
constexpr int noRecordSourceItem = -1;

using PadTap = SamplePads::RecordingTap;
} // namespace

//==============================================================================
void PadDock::timerCallback()
{
    tick();
}

void PadDock::tick()
{
    for (auto& row : rows)
    {
        const bool playing = bank.pads[(size_t) row->getPad()].playing.load (std::memory_order_relaxed);
        // A change of playing state rebuilds the row's texts; otherwise the row gets just its
        // cheaper level tick.
        if (playing != row->playing)
        {
            row->playing = playing;
            row->updateTexts();
        }
        else
        {
            row->levelTick();
        }
    }

    auto& tap = bank.recordingTap;
    // Read once, so all the branches below judge the same state even if it changes meanwhile.
    const auto state = tap.state.load (std::memory_order_acquire);
    if (state == PadTap::recording || state == PadTap::stopAsked)
    {
        // Frames written divided by the rate: 96000 at 48000 gives "2.0 s". A rate of 0 shows 0.0
        // instead of dividing by it.
        const auto seconds = tap.rate > 0.0 ? tap.writePosition.load (std::memory_order_relaxed) / tap.rate : 0.0;
        timeLabel.setText (translate ("{1} s", juce::String (seconds, 1)), juce::dontSendNotification);
    }
    else if (state == PadTap::finished)
    {
        recButton.setToggleState (false, juce::dontSendNotification);
        timeLabel.setText ({}, juce::dontSendNotification);

        // Gives the pad that received the take, or a negative number when there is none, which
        // leads to the error message.
        const auto pad = bank.finishRecording();
        if (pad >= 0)
        {
            refresh();
            selectPad (pad);
            announce (translate ("Recorded into pad {1}", juce::String (pad + 1)));
        }
        else
        {
            actions.tellRecordingError();
        }
    }
    else if (recButton.getToggleState())
    {
        // No take is running or waiting, yet Rec is still lit, so the button and the time are
        // reset to match.
        recButton.setToggleState (false, juce::dontSendNotification);
        timeLabel.setText ({}, juce::dontSendNotification);
    }

    // Eight ticks of 66 ms make a full refresh about every 528 ms.
    if (++tickCount >= ticksPerRefresh)
    {
        tickCount = 0;
        refresh();
    }
}

//==============================================================================
void PadDock::recClicked()
{
    // The click has already flipped the switch, so on means a request to start.
    if (recButton.getToggleState())
    {
        if (bank.recordSourceChoice > 0)
        {
            startRecordingIntoPad();
        }
        else
        {
            // Nothing records while the menu is open, so Rec goes off. Choosing a source starts
            // the take and lights it again; dismissing the menu leaves it off.
            recButton.setToggleState (false, juce::dontSendNotification);
            showSourceMenu (true);
        }
        return;
    }

    // Off while recording asks the audio side to end the take; the timer collects it.
    bank.stopRecording();
}

void PadDock::startRecordingIntoPad()
{
    int pad = selectedPad;
    if (pad < 0)
    {
        // Stays 0 when every pad is loaded, so pad 1 is used. With only pads 1 and 2 loaded, the
        // loop stops at index 2, which is pad 3.
        pad = 0;
        for (int i = 0; i < SamplePads::numPads; ++i)
            if (! bank.pads[(size_t) i].isLoaded())
            {
                pad = i;
                break;
            }
    }

    // The choice is stored as source code + 1, with 0 for none, so a choice of 5 records source
    // code 4.
    if (! bank.startRecording (pad, bank.recordSourceChoice - 1))
    {
        recButton.setToggleState (false, juce::dontSendNotification);
        return;
    }

    // Needed when the start comes from the source menu, since recClicked() had switched Rec off.
    recButton.setToggleState (true, juce::dontSendNotification);
    announce (translate ("Recording into pad {1}", juce::String (pad + 1)));
}

//==============================================================================
juce::PopupMenu PadDock::buildSourceMenu() const
{
    juce::PopupMenu menu;
    // An unset provider is treated like one that returns no sources.
    const auto sources = bank.recordSourceProvider ? bank.recordSourceProvider() : std::vector<RecordSource>();
    if (sources.empty())
    {
        menu.addItem (noRecordSourceItem, translate ("(no channel or bus to record)"), false);
        return menu;
    }

    // The + 1 keeps source code 0 apart from the result 0 of a dismissed menu.
    for (const auto& source : sources)
        menu.addItem (source.code + 1, source.name, source.enabled, bank.recordSourceChoice == source.code + 1);
    return menu;
}

void PadDock::showSourceMenu (bool startAfter)
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (&sourceButton).withStandardItemHeight (beginBigMenu());
    buildSourceMenu().showMenuAsync (options, [weak = juce::WeakReference<PadDock> (this), startAfter] (int result)
    {
        if (weak != nullptr && result > 0)
            weak->chooseSource (result, startAfter);
    });
}

void PadDock::chooseSource (int itemId, bool startAfter)
{
    if (itemId <= 0)
        return;

    bank.recordSourceChoice = itemId;
    announce (translate ("Record source chosen"));
    if (startAfter)
        startRecordingIntoPad();
}

} // namespace ondrel
