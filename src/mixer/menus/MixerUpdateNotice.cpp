// The update check: when it asks, how the answer is judged against the running version,
// the toolbar notice with its menu, and the download page.

#include "mixer/MainComponent.h"

#include "core/HelpTexts.h"
#include "core/UpdateCheck.h"
#include "mixer/MixerAlerts.h"
#include "platform/ShellOpen.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{
namespace
{
// Decides when to ask for a newer version, judges the answer and drives the toolbar notice.
// checkForUpdates sends the request through updateFetcher when one is set, otherwise through
// UpdateCheck, and the answer comes back to judgeUpdateAnswer. That method stores a valid result,
// shows or hides the notice, and after a manual check also presents a box. updateNoticeVersion
// links the notice to its menu: showing fills it, skipping writes it to the settings, hiding
// empties it.
constexpr juce::int64 oneDayMs = 86400000;
} // namespace

void MainComponent::checkForUpdates (bool manual)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto s = settings();

    if (! manual && s.isAvailable())
    {
        // An absent key counts as switched on. Without settings this whole block is passed over,
        // so the check goes ahead unthrottled.
        if (! s.readBool ("updateAuto", true))
            return;

        const auto last = s.readText ("updateLastCheck", "0").getLargeIntValue();
        // A missing time reads as 0 and a time in the future means the clock was set back; both
        // let the check run. With last = 1000 the check stays quiet up to now = 86400999 and asks
        // again from 86401000.
        if (last > 0 && last <= now && now - last < oneDayMs)
        {
            // Within the quiet day the stored find still brings up the notice. It is compared
            // again because the running program may have been updated since it was stored.
            const auto found = s.readText ("updateFound");
            if (found.isNotEmpty() && compareVersions (found, UpdateCheck::currentVersion) > 0)
                showUpdateNotice (found);
            return;
        }
    }

    // The component may be gone when the answer arrives, hence the safe pointer. The captured time
    // makes the stored check time that of the request, not of the answer.
    auto answer = [safe = juce::Component::SafePointer<MainComponent> (this), manual, now] (bool reached,
                                                                                          const UpdateCheck::Manifest& manifest)
    {
        if (safe != nullptr)
            safe->judgeUpdateAnswer (manual, now, reached, manifest);
    };

    // A set fetcher replaces the rest of the method, including the lookup of the server in the
    // settings.
    if (updateFetcher)
    {
        updateFetcher (std::move (answer));
        return;
    }

    auto* file = settingsFile();
    auto source = file != nullptr ? UpdateCheck::sourceFromSettings (*file) : UpdateCheck::sourceFor (UpdateCheck::defaultServer);

    // The placeholder server (a reserved name that never resolves) is not asked at all.
    if (juce::URL (source.endpoint).getDomain().endsWithIgnoreCase (".invalid"))
    {
        // Posted rather than called directly, so the caller has returned before the answer is
        // judged.
        juce::MessageManager::callAsync ([answer] { answer (false, {}); });
        return;
    }

    UpdateCheck::fetchAsync (std::move (answer), std::move (source));
}

void MainComponent::judgeUpdateAnswer (bool manual, juce::int64 requestTime, bool reached,
                                       const UpdateCheck::Manifest& manifest)
{
    const auto s = settings();
    const bool valid = reached && manifest.ok;
    const auto running = juce::String (UpdateCheck::currentVersion);

    // Only a valid answer is stored. After a failure the old time stays, so the next automatic
    // check is not held back by the failed one.
    if (valid && s.isAvailable())
    {
        s.write ("updateLastCheck", juce::String (requestTime));
        s.write ("updateFound", manifest.version);
    }

    const bool newer = valid && compareVersions (manifest.version, running) > 0;
    if (newer)
    {
        // Asking by hand takes back an earlier skip of this same version. It has to happen before
        // showUpdateNotice, which would otherwise return without showing anything.
        if (manual && s.isAvailable() && s.readText ("updateSkipped") == manifest.version)
            if (auto* file = settingsFile())
            {
                file->removeValue ("updateSkipped");
                saveSettingsIfNeeded (*file);
            }
        showUpdateNotice (manifest.version);
    }
    else
    {
        // Reached for an equal or older version and for a failed check alike.
        hideUpdateNotice();
    }

    if (! manual)
        return;

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (helpText ("update.title"))
                       .withAssociatedComponent (this);

    if (newer)
    {
        auto message = helpTextWithVersions ("update.found", manifest.version, running);
        if (manifest.notes.isNotEmpty())
            message << "\n\n" << manifest.notes;
        options = options.withMessage (message).withButton (helpText ("update.download")).withButton (helpText ("update.later"));
        presentAlert (*this, options, [safe = juce::Component::SafePointer<MainComponent> (this)] (int result)
        {
            if (safe != nullptr && result == 1)
                safe->openDownloadPage();
        });
        return;
    }

    // Three outcomes share this box: a valid answer that is not newer, a server that replied
    // without a usable manifest, and no reply.
    const auto message = valid ? helpTextWithVersions ("update.latest", {}, running)
                               : helpText (reached ? "update.nomanifest" : "update.failed");
    presentAlert (*this, options.withMessage (message).withButton ("OK"), nullptr);
}

void MainComponent::showUpdateNotice (const juce::String& version)
{
    const auto s = settings();
    // The skip holds for one exact version text: after skipping 1.2, a find of 1.3 is shown.
    if (s.isAvailable() && s.readText ("updateSkipped") == version)
        return;

    updateNoticeVersion = version;
    updateNoticeLabel.setText (helpTextWithVersions ("update.available", version, {}), juce::dontSendNotification);
    updateNoticeLabel.setVisible (true);
}

void MainComponent::hideUpdateNotice()
{
    updateNoticeLabel.setVisible (false);
    updateNoticeVersion = {};
}

void MainComponent::showUpdateNoticeMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, helpText ("update.download"));
    menu.addItem (2, helpText ("update.skip"));

    const auto options = juce::PopupMenu::Options().withTargetComponent (&updateNoticeLabel).withStandardItemHeight (beginBigMenu());
    // A dismissed menu reports 0, which runUpdateNoticeChoice ignores.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->runUpdateNoticeChoice (result);
                        });
}

void MainComponent::runUpdateNoticeChoice (int itemId)
{
    if (itemId == 1)
    {
        openDownloadPage();
    }
    else if (itemId == 2)
    {
        // Written before hiding, because hideUpdateNotice empties updateNoticeVersion.
        settings().write ("updateSkipped", updateNoticeVersion);
        hideUpdateNotice();
    }
}

void MainComponent::openDownloadPage()
{
    // Always the page of the settings (an https address), never anything from the answer.
    if (auto* file = settingsFile())
        openUrl (UpdateCheck::downloadPage (*file));
    else
        openUrl (juce::URL (UpdateCheck::defaultDownloadPage));
}

} // namespace ondrel
