// The Setup menu and the preferences it switches, the language switch, the audio
// device dialog and the player's direct output destinations.

#include "mixer/MainComponent.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "mixer/MixerAlerts.h"
#include "plugins/PluginHost.h"
#include "plugins/views/PluginHostUi.h"
#include "ui/Announce.h"
#include "ui/MouseWheel.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{
namespace
{
constexpr int firstPanLawItem = 100, lastPanLawItem = 106;

// Turns the item's position into dB in steps of 0.5: item 100 is -3.0, 103 is -4.5 and 106 is
// -6.0. Menu and dispatch both use it, so they cannot disagree.
double panLawOfItem (int itemId) { return -3.0 - 0.5 * (itemId - firstPanLawItem); }

/** The audio device dialog, in a call-out box pointing at the Setup button. */
void launchAudioDeviceDialog (juce::AudioDeviceManager& manager, juce::Component& anchor)
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (manager, 0, 512, 0, 512, true, true, true, false);
    // The call-out box fits itself around its content, so the size is set before the box takes
    // ownership of it. With no parent given, the box is placed by screen coordinates, which is why
    // the anchor's screen bounds are passed.
    selector->setSize (500, 480);
    juce::CallOutBox::launchAsynchronously (std::move (selector), anchor.getScreenBounds(), nullptr);
}
} // namespace

//==============================================================================
juce::PopupMenu MainComponent::buildSetupMenu (bool maintenance)
{
    juce::PopupMenu menu;

    // The short maintenance menu replaces the normal one. Its ids go through the same
    // runSetupMenuChoice, so they must not repeat an id used below.
    if (maintenance)
    {
        menu.addItem (4, translate ("Show Audio Glitch Log (clicks / pops)"));
        menu.addItem (1950, translate ("Reset..."));
        return menu;
    }

    const auto& host = PluginHost::instance();
    menu.addItem (1, translate ("Hardware Setup"));
    menu.addItem (3, translate ("Audio Device (driver, device, sample rate, buffer)"));
    menu.addItem (2, translate ("Plug-Ins"));

    juce::PopupMenu sort;
    // Items 30 and 31 stand for menu views 0 and 1; the dispatch gets the view back by subtracting
    // 30.
    sort.addItem (31, translate ("By category (Dynamics, EQ, Reverb ...)"), true, host.menuView() == 1);
    sort.addItem (30, translate ("By manufacturer"), true, host.menuView() == 0);
    sort.addSeparator();
    sort.addItem (32, translate ("Group built-in effects by category"), true, host.groupBuiltIn());
    menu.addSubMenu (translate ("Sort plug-ins in the menu"), sort);

    juce::PopupMenu language;
    language.addItem (90, translate ("English"), true, uiLanguage.load() == 0);
    language.addItem (91, translate ("Bahasa Indonesia"), true, uiLanguage.load() == 1);
    menu.addSubMenu (translate ("Language"), language);
    menu.addSeparator();

    menu.addItem (40, translate ("Live Mode (no lookahead)"), true, beatClock::liveMode().load());
    menu.addItem (46, translate ("Reverse Mouse Wheel"), true, reverseWheelEnabled());
    menu.addItem (52, translate ("Key Commands..."));
    menu.addItem (53, translate ("Recording Setup..."));
    menu.addSeparator();

    juce::PopupMenu panLaw;
    // The law is held as a float, so the tick allows a difference of 0.01. The items lie 0.5
    // apart, so at most one is ticked, and a value between two steps ticks none.
    const auto law = (double) beatClock::panLawDb().load();
    for (int id = firstPanLawItem; id <= lastPanLawItem; ++id)
    {
        const auto value = panLawOfItem (id);
        panLaw.addItem (id, juce::String (value, 1) + " dB", true, std::abs (law - value) < 0.01);
    }
    menu.addSubMenu (translate ("Pan Law (mono pan + Stereo Pan)"), panLaw);
    menu.addSeparator();

    menu.addItem (80, helpText ("menu.checkUpdates"));
    // The default of true must match the one used when the item is toggled, or the first click on
    // an unset preference would not change what the menu shows.
    menu.addItem (81, helpText ("menu.autoUpdate"), true, settings().readBool ("updateAuto", true));
    return menu;
}

void MainComponent::showSetupMenu()
{
    announce (translate ("Setup menu"));
    // Setup opened with Alt held gives the maintenance menu. If isAltDown is not set, the normal
    // menu appears.
    showTopBarMenu (buildSetupMenu (isAltDown && isAltDown()), setupButton, &MainComponent::runSetupMenuChoice);
}

// Most preferences are changed twice, in the running state so that they apply now and in the
// settings for the next start.
void MainComponent::runSetupMenuChoice (int itemId)
{
    auto& host = PluginHost::instance();
    const auto s = settings();

    if (itemId >= firstPanLawItem && itemId <= lastPanLawItem)
    {
        const auto law = panLawOfItem (itemId);
        beatClock::panLawDb().store ((float) law);
        s.write ("panLawDb", law);
        return;
    }

    switch (itemId)
    {
        case 1: showHardwareSetup(); break;
        case 3: launchAudioDeviceDialog (deviceManager, setupButton); break;
        case 2: PluginHostUi::instance().showManager (this); break;
        case 30:
        // The id itself carries the view: 31 minus 30 selects view 1.
        case 31: host.setMenuView (itemId - 30); break;
        case 32: host.setGroupBuiltIn (! host.groupBuiltIn()); break;
        case 90:
        case 91: switchLanguage (itemId == 91 ? 1 : 0); break;
        case 40:
        {
            // The new value comes from the current state, not from the tick in the menu, which may
            // be out of date by the time the choice arrives.
            const bool on = ! beatClock::liveMode().load();
            beatClock::liveMode().store (on);
            s.write ("liveMode", on);
            break;
        }
        case 46:
        {
            const bool on = ! reverseWheelEnabled();
            setReverseWheelEnabled (on);
            s.write ("reverseWheel", on);
            break;
        }
        case 52: showKeyCommands(); break;
        case 53: showRecordingSetup(); break;
        case 80: checkForUpdates (true); break;
        case 81:
            // This preference is read straight from the settings, with no running state beside it,
            // so there is nothing to toggle while they are unavailable.
            if (s.isAvailable())
                s.write ("updateAuto", ! s.readBool ("updateAuto", true));
            break;
        case 4: showAudioGlitchLog(); break;
        case 1950: showResetWindow(); break;
        default: break;
    }
}

void MainComponent::switchLanguage (int language)
{
    // Kept for the comparison below. Choosing the current language again applies the translations
    // and help texts once more but shows no message.
    const auto previous = uiLanguage.load();
    // Stored before the calls that follow, so they and the message already run with the new
    // language. A number other than 1 becomes 0.
    uiLanguage.store (language == 1 ? 1 : 0);
    installJuceTranslations();
    applyHelpSettings (true);

    if (previous == uiLanguage.load())
        return;

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::InfoIcon)
                             .withTitle (translate ("Language changed"))
                             .withMessage (translate ("Menus, dialogs and tooltips use the new language now. "
                                                      "Close Ondrel and open it again to change the rest of the windows."))
                             .withButton (translate ("OK"))
                             .withAssociatedComponent (this);
    presentAlert (*this, options, nullptr, false);
}

//==============================================================================
int MainComponent::playerOutputDestination (int m)
{
    // Within each block the first four entries and the rest lead to separate number ranges. Items
    // 711 to 714 give 2 to 5, but 715 gives 14; 751 to 754 give 10 to 13, but 755 gives 4005; 791
    // to 794 give 6 to 9, but 795 gives 3005. Items 731 to 746 run on evenly from 7001. An unknown
    // item gives 0.
    if (m == 701) return 1;
    if (m >= 711 && m <= 726) return m <= 714 ? m - 709 : m - 701;
    if (m >= 731 && m <= 746) return m + 6270;
    if (m >= 751 && m <= 782) return m <= 754 ? m - 741 : m + 3250;
    if (m >= 791 && m <= 854) return m <= 794 ? m - 785 : m + 2210;
    return 0;
}

juce::PopupMenu MainComponent::buildPlayerOutputMenu()
{
    const auto current = engine.playerOutputIds();
    const auto holds = [&current] (int id) { return std::find (current.begin(), current.end(), id) != current.end(); };

    juce::PopupMenu menu;
    // Label and tick both come from the mapped id, so an entry shows the very destination that
    // togglePlayerOutput will switch.
    const auto add = [&] (int menuId)
    {
        const auto id = playerOutputDestination (menuId);
        menu.addItem (menuId, destinationDisplayName (id), true, holds (id));
    };

    menu.addSectionHeader (translate ("Tick one or more"));
    menu.addItem (700, translate ("Only through a channel (INPUT Player)"), true, current.empty());
    add (701);

    // The highest group index counts, not the number of groups: with groups 1 and 5 present,
    // entries 1 to 5 are listed. The cap of 16 matches the id block 711 to 726.
    int highestGroup = 0;
    for (auto* strip : strips)
        if (strip->getType() == ChannelStrip::ChannelType::group)
            highestGroup = std::max (highestGroup, strip->getIndex());
    for (int g = 1; g <= std::min (highestGroup, 16); ++g)
        add (710 + g);

    menu.addSeparator();
    for (int b = 1; b <= 16; ++b)
        add (730 + b);

    menu.addSeparator();
    // Pairs come first, then single outputs: five outputs give two pairs and five singles. The
    // caps of 32 and 64 are the sizes of the id blocks from 751 and 791.
    const auto outputs = hardwareOutputCount();
    for (int k = 1; k <= std::min (outputs / 2, 32); ++k)
        add (750 + k);
    for (int n = 1; n <= std::min (outputs, 64); ++n)
        add (790 + n);

    return menu;
}

// Works on a copy of the list and writes it back at the end, so a refused choice leaves the engine
// and the settings as they were.
void MainComponent::togglePlayerOutput (int menuId)
{
    auto list = engine.playerOutputIds();

    if (menuId == 700)
    {
        list.clear();
    }
    else
    {
        // An id of 0 must not enter the list, because 0 marks an unused slot in the engine.
        const auto id = playerOutputDestination (menuId);
        if (id == 0)
            return;

        // A held destination is removed, a new one is added while there is room, and with a full
        // list the choice is ignored.
        if (const auto it = std::find (list.begin(), list.end(), id); it != list.end())
            list.erase (it);
        else if (list.size() < (size_t) AudioEngine::numPlayerOutputs)
            list.push_back (id);
        else
            return;
    }

    juce::StringArray texts;
    // Every slot is rewritten, so removing an entry closes the gap: 1, 10, 7001 without the 10
    // becomes 1, 7001 and then zeros. The saved text for it is "1,7001", and an empty list saves
    // empty text.
    for (size_t i = 0; i < engine.playerOutIds.size(); ++i)
    {
        const auto id = i < list.size() ? list[i] : 0;
        engine.playerOutIds[i].store (id);
        if (id > 0)
            texts.add (juce::String (id));
    }

    settings().write ("playerOutIds", texts.joinIntoString (","));
}

// No destination means the player is heard through a channel alone; one is shown by name, and more
// are shown as a count.
juce::String MainComponent::playerOutputSummary()
{
    const auto list = engine.playerOutputIds();
    if (list.empty())
        return translate ("Channel only");
    if (list.size() == 1)
        return destinationDisplayName (list.front());
    return translate ("{1} outputs", juce::String ((int) list.size()));
}

} // namespace ondrel
