// The start's question about plug-ins that stopped the program: a crash guard record that
// a run which no longer runs left behind names a plug-in whose step never returned. One
// question asks about all of them: the plug-ins that stopped the program, those that
// stopped answering, and those that were only in use when it stopped, with none of them
// known to be the cause; the answer loads them all or keeps them all off.
#include "core/Translation.h"
#include "mixer/MainComponent.h"
#include "mixer/MixerAlerts.h"
#include "plugins/PluginHangRestart.h"
#include "plugins/PluginHost.h"

namespace ondrel
{
namespace
{
/** Names shown in the question at most; a longer list ends with how many more there are. */
constexpr int shownNames = 12;

juce::String namesOf (const juce::StringArray& names)
{
    if (names.size() <= shownNames)
        return names.joinIntoString (", ");

    juce::StringArray first;

    for (int i = 0; i < shownNames; ++i)
        first.add (names[i]);

    return translate ("{1} and {2} more", first.joinIntoString (", "), juce::String (names.size() - shownNames));
}

/** The question about the records a stopped run left (named ones first, then uncertain). */
juce::String stoppedQuestion (const std::vector<PluginCrashGuard::Record>& records)
{
    juce::StringArray crashed, hung, uncertain;

    for (const auto& record : records)
        (record.uncertain ? uncertain : record.hung ? hung : crashed).add (record.name);

    if (records.size() == 1 && crashed.size() == 1)
        return translate ("The plug-in {1} stopped Ondrel Quen the last time it was used. Load it again?", crashed[0]);

    if (records.size() == 1 && hung.size() == 1)
        return translate ("The plug-in {1} stopped answering the last time it was used. Load it again?", hung[0]);

    if (crashed.isEmpty() && hung.isEmpty())
        return translate ("Ondrel Quen stopped the last time while these plug-ins were in use: {1}. It is not known which "
                          "one caused it. Load them again?",
                          namesOf (uncertain));

    juce::StringArray parts;

    if (crashed.size() == 1)
        parts.add (translate ("The plug-in {1} stopped Ondrel Quen the last time it was used.", crashed[0]));
    else if (crashed.size() > 1)
        parts.add (translate ("These plug-ins stopped Ondrel Quen the last time they were used: {1}.", namesOf (crashed)));

    if (hung.size() == 1)
        parts.add (translate ("The plug-in {1} stopped answering the last time it was used.", hung[0]));
    else if (hung.size() > 1)
        parts.add (translate ("These plug-ins stopped answering the last time they were used: {1}.", namesOf (hung)));

    if (! uncertain.isEmpty())
        parts.add (translate ("Ondrel Quen also stopped while these plug-ins were in use: {1}. It is not known whether "
                              "one of them caused it.",
                              namesOf (uncertain)));

    parts.add (translate ("Load them all again?"));
    return parts.joinIntoString ("\n\n");
}

/** How long a box of the start waits for the mixer window to show (a window minimised from
    the start never does): then it shows anyway. */
constexpr int longestWindowWaitMs = 20000;
constexpr int windowWaitStepMs = 50;

/** Shows a box of the start once the mixer window is on the screen, centred on it (through
    the mixer's `showAlert` at once where that is set); nothing once the mixer is gone. */
void showOnceOnScreen (juce::Component::SafePointer<MainComponent> safe, juce::MessageBoxOptions options,
                       std::function<void (int)> onResult, int waitedMs = 0)
{
    auto* mixer = safe.getComponent();

    if (mixer == nullptr)
        return;

    if (mixer->showAlert)
    {
        mixer->showAlert (options, std::move (onResult), false);
        return;
    }

    if (! mixer->isShowing() && waitedMs < longestWindowWaitMs)
    {
        mixer->callAfterDelay (windowWaitStepMs, [safe, options, onResult, waitedMs]() mutable
                               { showOnceOnScreen (safe, std::move (options), std::move (onResult), waitedMs + windowWaitStepMs); });
        return;
    }

    showAlertOverWindow (options, std::move (onResult));
}
} // namespace

void MainComponent::openFirstDocumentAfterStoppedPlugins()
{
    // The program started itself again after a plug-in stopped answering: that one is kept
    // off without a question (its records are the only ones its run left), and the window
    // says so once, in one box with the unsaved changes the restart kept.
    if (const auto hung = pluginHangRestart::takeHungPlugin(); hung.identifier.isNotEmpty())
    {
        PluginHost::instance().keepOff (hung.identifier);
        PluginHost::instance().crashGuard().forgetLeftBehind();
        restartedAfterHangOf = hung.name;
        openFirstDocument();
        restartedAfterHangOf = {};

        const auto message = recoveredAtStart
                                 ? translate ("The plug-in {1} stopped answering, so Ondrel Quen started again with the "
                                              "unsaved changes kept and keeps the plug-in off. Switch it on in Setup > "
                                              "Plug-Ins to load it again.", hung.name)
                                 : translate ("The plug-in {1} stopped answering, so Ondrel Quen started again with "
                                              "the project and keeps the plug-in off. Switch it on in Setup > "
                                              "Plug-Ins to load it again.", hung.name);
        const auto notice = juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (translate ("Plug-In"))
                                .withMessage (message)
                                .withButton (translate ("OK"))
                                .withAssociatedComponent (this);
        const juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe, notice] { showOnceOnScreen (safe, notice, nullptr); });
        return;
    }

    const auto records = PluginHost::instance().crashGuard().leftBehind();

    if (records.empty())
    {
        openFirstDocument();
        return;
    }

    juce::StringArray identifiers;

    for (const auto& record : records)
        identifiers.add (record.identifier);

    // The unsaved changes that the document brings back are said in the same box.
    auto question = stoppedQuestion (records);
    recoverySaidAtStart = recoveryCopyWillOpen();

    if (recoverySaidAtStart)
        question << "\n\n" << translate ("Unsaved changes from the last session were recovered.");

    // Asked once the mixer is made, before any document loads the plug-ins again.
    const juce::Component::SafePointer<MainComponent> safe (this);
    juce::MessageManager::callAsync ([safe, question = std::move (question), identifiers]() mutable
    {
        if (auto* mixer = safe.getComponent())
            mixer->askAboutStoppedPlugins (std::move (question), std::move (identifiers));
    });
}

void MainComponent::askAboutStoppedPlugins (juce::String question, juce::StringArray identifiers)
{
    const bool one = identifiers.size() == 1;
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (translate ("Plug-In"))
                             .withMessage (question)
                             .withButton (translate (one ? "Load" : "Load all"))
                             .withButton (translate (one ? "Keep it off" : "Keep them off"))
                             .withAssociatedComponent (this);

    const juce::Component::SafePointer<MainComponent> safe (this);
    showOnceOnScreen (safe, options, [safe, identifiers] (int result)
    {
        // "Load" is the first button; the other (and a closed box) keep them off.
        if (result != 1)
            for (const auto& identifier : identifiers)
                PluginHost::instance().keepOff (identifier);

        if (auto* mixer = safe.getComponent())
        {
            PluginHost::instance().crashGuard().forgetLeftBehind();
            mixer->openFirstDocument();
            mixer->recoverySaidAtStart = false;
        }
    });
}

} // namespace ondrel
