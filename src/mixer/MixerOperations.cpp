// The small operations of the mixer's areas that construction and the toolbar need in
// their working form: tempo, key and ducking displays, the clock port, help settings,
// the About box and the stand-in scene recall.

#include "mixer/MainComponent.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/MixerHooks.h"
#include "ui/ServiceHooks.h"
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace ondrel
{

//==============================================================================
// Tempo, key, ducking and clock

void MainComponent::setTempo (double bpm, bool save)
{
    // The limited value is kept, not the requested one, and setClockPort returns to it when the
    // external clock is switched off.
    mixerTempoBpm = juce::jlimit ((double) beatClock::minTempo, (double) beatClock::maxTempo, bpm);
    beatClock::globalTempo().store ((float) mixerTempoBpm);
    // Set before the display is updated, because updateTempoDisplay reads the source to choose its
    // tooltip and would otherwise describe the previous one.
    beatClock::tempoSource().store (0);
    updateTempoDisplay (mixerTempoBpm, false);

    if (save)
        settings().write ("tempoBpm", mixerTempoBpm);
}

// Changes only what is shown; the beat clock keeps its tempo. One decimal is always written, so
// 120 reads as 120.0.
void MainComponent::updateTempoDisplay (double bpm, bool automatic)
{
    shownTempo = (float) bpm;
    shownTempoAutomatic = automatic;
    bpmLabel.setText (translate ("{1} BPM", juce::String (bpm, 1)), juce::dontSendNotification);
    bpmLabel.setColour (juce::Label::textColourId, juce::Colour (automatic ? 0xff70a0e0 : 0xffd8d8dc));

    const auto source = beatClock::tempoSource().load();
    // Source 2 takes precedence over `automatic` for the tooltip, while the colour above follows
    // `automatic` alone.
    bpmLabel.setTooltip (helpText (source == 2 ? "h.tb.bpmExt" : (automatic ? "h.tb.bpmAuto" : "h.tb.bpm")));
}

// A step of 0 means back to the original key; other steps add up within -12 to 12, so key 11 with
// a step of 2 ends at 12.
void MainComponent::bumpTranspose (int step)
{
    syncTransposeLink();
    currentKey = step == 0 ? 0 : juce::jlimit (-12, 12, currentKey + step);
    // The linked transposers get the resulting key, not the step, so ones that had drifted apart
    // end on the same value.
    forEachLinkedTransposer ([key = (float) currentKey] (InsertEffect&, float, const std::function<void (float)>& set)
                             { set (key); });
    updateKeyDisplay();
}

void MainComponent::updateKeyDisplay()
{
    // Positive keys get a plus sign by hand, as the number text has none: 3 gives +3, -3 stays -3
    // and 0 stays 0.
    const auto text = translate ("Key {1}", (currentKey > 0 ? "+" : "") + juce::String (currentKey));
    if (keyButton.getButtonText() != text)
    {
        keyButton.setButtonText (text);
        keyButton.setTooltip (translate ("Current key: {1} notes", juce::String (currentKey)));
    }

    for (auto* b : { &keyDownButton, &keyButton, &keyUpButton })
        b->setEnabled (true);
}

// The button is red with white text while ducking is off, and dark with orange text while it is
// on. Both text colours are set so that the toggle state makes no difference.
void MainComponent::updateDuckingButton()
{
    const bool on = beatClock::duckingEnabled().load();
    const juce::Colour text (on ? 0xffe09040 : 0xffffffff);
    duckingButton.setColour (juce::TextButton::buttonColourId, juce::Colour (on ? 0xff4a4a50 : 0xffe04040));
    duckingButton.setColour (juce::TextButton::textColourOffId, text);
    duckingButton.setColour (juce::TextButton::textColourOnId, text);
}

void MainComponent::setClockPort (const juce::String& port, bool save)
{
    engine.externalClock.setPort (port);

    // No port means the mixer's own tempo again: the source goes back to 0 and the last tempo kept
    // in mixerTempoBpm is limited and sent out. As in setTempo, the source is set before the
    // display reads it.
    if (port.isEmpty())
    {
        beatClock::beatClockLocked().store (true);
        beatClock::tempoSource().store (0);
        const auto tempo = juce::jlimit ((double) beatClock::minTempo, (double) beatClock::maxTempo, mixerTempoBpm);
        beatClock::globalTempo().store ((float) tempo);
        updateTempoDisplay (tempo, false);
    }

    if (save)
        settings().write ("clockPort", port);
}

//==============================================================================
// Help and About

void MainComponent::loadHelpAndUpdateSettings()
{
    const auto s = settings();
    // Without a settings store, the help flag and the language keep the values they have.
    if (s.isAvailable())
    {
        helpBalloonsEnabled() = s.readBool ("helpBalloons", true);
        // Any stored text other than "id" counts as English.
        uiLanguage.store (s.readText ("helpLang", "en") == "id" ? 1 : 0);
    }

    // Not saved, since the values were only just read.
    applyHelpSettings (false);

    if (options.automaticUpdateCheck && callAfterDelay)
        callAfterDelay (10000, [safe = juce::Component::SafePointer<MainComponent> (this)]
                        {
                            if (safe != nullptr)
                                safe->checkForUpdates (false);
                        });
}

void MainComponent::applyHelpSettings (bool save)
{
    // JUCE shows tooltips only while a TooltipWindow exists, so making or dropping this one is
    // what switches the help balloons. It has no parent component and waits 500 ms before showing
    // a tip.
    if (! helpBalloonsEnabled())
        helpTooltipWindow.reset();
    else if (helpTooltipWindow == nullptr)
        helpTooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 500);

    helpTipsButton.setColour (juce::TextButton::textColourOffId,
                              juce::Colour (helpBalloonsEnabled() ? 0xff70a0e0 : 0xff909098));
    helpTipsButton.repaint();
    refreshToolbarHelp();

    // The notice is built from help text, so it is written again here to follow a change of
    // language.
    if (updateNoticeVersion.isNotEmpty())
        updateNoticeLabel.setText (helpTextWithVersions ("update.available", updateNoticeVersion, {}),
                                   juce::dontSendNotification);

    if (save)
        if (auto* file = settingsFile())
        {
            file->setValue ("helpBalloons", helpBalloonsEnabled());
            file->setValue ("helpLang", uiLanguage.load() == 1 ? "id" : "en");
            file->setValue ("langChosen", true);
            saveSettingsIfNeeded (*file);
        }
}

void MainComponent::showAbout()
{
    // One About box at a time. The factory is tested because calling an empty std::function
    // throws.
    if (aboutWindow != nullptr || ! aboutWindowFactory())
        return;

    aboutWindow = aboutWindowFactory() ([safe = juce::Component::SafePointer<MainComponent> (this)]
                                        {
                                            if (safe != nullptr)
                                                safe->aboutWindow.reset();
                                        },
                                        getTopLevelComponent());
}

// The path that may ask the user. The device state is saved first, before any question, so it is
// kept whatever the answer is. A save already holding the current content is handed to
// quitWhileSaving instead of asking.
void MainComponent::requestQuit()
{
    if (isEnding())
        return;

    saveAudioDeviceState();

    // Nothing to ask right after a save: it holds what there is.
    if (const auto save = project().saveOfCurrentContent(); save.file != juce::File())
    {
        quitWhileSaving (save);
        return;
    }

    confirmUnsaved ([this]
                    {
                        // Saved, or given up with "Don't Save": nothing is kept for the next start.
                        discardRecovery();
                        endOnceWritten();
                    });
}

// Ends without a question: unsaved changes go to the recovery copy instead of being offered for
// saving. The quitWhileSaving path is taken only with a recovery writer present; without one,
// control falls through to the steps at the end.
void MainComponent::quitWithoutAsking()
{
    if (isEnding())
        return;

    saveAudioDeviceState();

    // A save of the current content on its way: the copy says it had not finished.
    if (const auto save = project().saveOfCurrentContent(); save.file != juce::File() && recoveryWriter != nullptr)
    {
        quitWhileSaving (save);
        return;
    }

    // The unsaved changes go to the copy on its writer's thread; the end waits for it.
    keepChangesForTheEnd();
    // Must come after keepChangesForTheEnd, so that the copy is already under way when the wait
    // for it begins.
    endOnceWritten();
}

//==============================================================================
// Strips

int MainComponent::defaultStripWidth() const noexcept
{
    // The leading qualification picks the free function; the plain name would call this method
    // again without end.
    return ::ondrel::defaultStripWidth();
}

} // namespace ondrel
