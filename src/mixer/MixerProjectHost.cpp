// The mixer as the host of its open project: delays, settings, the engine's scene fade,
// the Store caption, the dialogs of the document commands, and the objects of the
// project's commands, templates and imports, each made at first use.

#include "mixer/MainComponent.h"

#include <thread>

namespace ondrel
{
namespace
{
/** The project's view of the mixer; dialogs go to the mixer's presenter of the moment. */
class MixerProjectLink final : public ProjectHost,
                               public HardwareChangeHost
{
public:
    explicit MixerProjectLink (MainComponent& owner) : mixer (owner) {}

    void callAfter (int delayMs, std::function<void()> call) override
    {
        // With no callAfterDelay installed the call is dropped: it runs neither now nor later, so
        // a caller can't count on it.
        if (mixer.callAfterDelay)
            mixer.callAfterDelay (delayMs, std::move (call));
    }

    void storeRecentFiles (const juce::String& joinedPaths) override
    {
        mixer.settings().write ("recentFiles", joinedPaths);
    }

    juce::File documentsFolder() override { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    double engineSampleRate() override { return mixer.engine.publishedRate.load(); }

    // Hands a fade to the engine as two separate stores, not as one. The step is stored before the
    // target, so code that reads the target first and finds the new one also finds the step that
    // goes with it; between the two stores the new step stands beside the old target.
    void setSceneFade (float step, float target) override
    {
        mixer.engine.fadeStep.store (step);
        mixer.engine.fadeTarget.store (target);
    }

    // Blocks the calling thread for at least this long; called on the message thread, it holds up
    // the whole interface for that time.
    void sleepMs (int ms) override { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

    void setStoreCaption (const juce::String& caption) override { mixer.storeSceneButton.setButtonText (caption); }

    void announce (const juce::String& text) override
    {
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
    }

    // discardRecovery also clears the state that later changes are compared with, not just the
    // copy itself.
    void unsavedChangesSettled() override { mixer.discardRecovery(); }

    void applyHardwareSetup (const HardwareSetup& setup, bool remap) override { mixer.applyHardwareSetup (setup, remap); }

    juce::AudioDeviceManager::AudioDeviceSetup deviceSetup() override { return mixer.deviceManager.getAudioDeviceSetup(); }

    // The true argument tells JUCE to treat the setup as the user's own choice, which it then
    // keeps in the device state it saves.
    void applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup) override
    {
        // An error is left to the port check, which looks at the device that is open.
        mixer.deviceManager.setAudioDeviceSetup (setup, true);
    }

    void audioDeviceChanged() override { mixer.audioDeviceChanged(); }
    int hardwareInputCount() override { return mixer.hardwareInputCount(); }
    int hardwareOutputCount() override { return mixer.hardwareOutputCount(); }
    int stripCount() override { return mixer.strips.size(); }
    // The strip must lie between 0 and stripCount() - 1: the entry is used at once, with no check
    // for a missing one. The same holds for stripOutputId and setStripPort.
    int stripInputId (int strip) override { return mixer.strips[strip]->inputBox.getSelectedId(); }
    int stripOutputId (int strip) override { return mixer.strips[strip]->outputBox.getSelectedId(); }

    void setStripPort (int strip, bool output, int id) override
    {
        if (output)
            mixer.strips[strip]->setOutputId (id);
        else
            mixer.strips[strip]->setInputId (id);
    }

private:
    // A reference, not ownership: the mixer holds this link in projectHostLink, and the link must
    // not outlive it.
    MainComponent& mixer;
};

/** Hands each dialog to the presenter installed at that moment, else to the real windows. */
class MixerDialogForwarder final : public DialogPresenter
{
public:
    explicit MixerDialogForwarder (MainComponent& owner) : mixer (owner), windows (owner) {}

    void showAlert (const Alert& alert, std::function<void (int)> onResult) override
    {
        presenter().showAlert (alert, std::move (onResult));
    }

    void askName (const NameDialog& dialog, std::function<void (int, const juce::String&)> onResult) override
    {
        presenter().askName (dialog, std::move (onResult));
    }

    void chooseFile (const FileChoice& choice, std::function<void (const juce::File&)> onResult) override
    {
        presenter().chooseFile (choice, std::move (onResult));
    }

    void showComponents (const ComponentDialog& dialog, std::function<void (int)> onResult) override
    {
        presenter().showComponents (dialog, std::move (onResult));
    }

private:
    DialogPresenter& presenter()
    {
        // Looked up for each dialog and not kept, because ProjectDocument and the others are given
        // this forwarder once, when they are made. A presenter set later still gets their next
        // dialog, and setting it back to null leads them to the windows again.
        return mixer.dialogPresenter != nullptr ? *mixer.dialogPresenter : windows;
    }

    MainComponent& mixer;
    WindowDialogPresenter windows;
};

MixerProjectLink& linkOf (MainComponent& mixer)
{
    // Called for its side effect: project() fills projectHostLink, which may be null until then.
    // The cast below holds because project() puts a MixerProjectLink there.
    mixer.project();
    return static_cast<MixerProjectLink&> (*mixer.projectHostLink);
}
} // namespace

DialogPresenter& MainComponent::dialogs()
{
    if (dialogForwarder == nullptr)
        dialogForwarder = std::make_unique<MixerDialogForwarder> (*this);

    return *dialogForwarder;
}

ProjectDocument& MainComponent::project()
{
    if (projectDocument == nullptr)
    {
        // The link comes first because the document's constructor is given the object it points
        // to.
        projectHostLink = std::make_unique<MixerProjectLink> (*this);
        projectDocument = std::make_unique<ProjectDocument> (*this, *this, *projectHostLink, dialogs(), currentFile, recentFiles);
    }

    return *projectDocument;
}

SceneTemplates& MainComponent::sceneTemplates()
{
    // Needs no link, so making the templates does not make the project document.
    if (templates == nullptr)
        templates = std::make_unique<SceneTemplates> (*this, *this, dialogs());

    return *templates;
}

HardwareChange& MainComponent::hardwareChange()
{
    if (hardwareRequests == nullptr)
    {
        auto& link = linkOf (*this);
        // One link object fills both host places, as MixerProjectLink implements both interfaces.
        hardwareRequests = std::make_unique<HardwareChange> (link, link, dialogs());
    }

    return *hardwareRequests;
}

SceneImport& MainComponent::sceneImporter()
{
    if (sceneImport == nullptr)
    {
        auto& link = linkOf (*this);
        sceneImport = std::make_unique<SceneImport> (*this, *this, link, dialogs(), currentFile);
    }

    return *sceneImport;
}

FullEditionImport& MainComponent::fullEditionImporter()
{
    if (fullEditionImport == nullptr)
    {
        auto& link = linkOf (*this);
        // linkOf has already made the document, so project() just returns it here, whatever order
        // the arguments are evaluated in.
        fullEditionImport = std::make_unique<FullEditionImport> (*this, *this, project(), link, dialogs(), currentFile);
    }

    return *fullEditionImport;
}

void MainComponent::importScenes()
{
    sceneImporter().importScenes();
}

void MainComponent::importFromOndrel()
{
    fullEditionImporter().importFromOndrel();
}

void MainComponent::saveSceneAsTemplate()
{
    sceneTemplates().saveSceneAsTemplate();
}

void MainComponent::applyHardwareRequest (const NewSceneRequest& request)
{
    hardwareChange().applyHardwareRequest (request);
}

void MainComponent::reportHardwareChange()
{
    // Works before any applyHardwareRequest too: hardwareChange() makes the object if this is its
    // first use.
    hardwareChange().reportHardwareChange();
}

//==============================================================================
// The document commands

void MainComponent::newFile()
{
    project().newFile();
}

void MainComponent::openFileDialog()
{
    project().openFileDialog();
}

void MainComponent::saveFile()
{
    project().saveFile();
}

void MainComponent::saveFileAs()
{
    project().saveFileAs();
}

void MainComponent::confirmUnsaved (std::function<void()> then)
{
    project().confirmUnsaved (std::move (then));
}

void MainComponent::documentOpened (const juce::File& file)
{
    // The project opens in steps; while they are applied, recoveryTick keeps away from the
    // half-changed mixer.
    project().openSessionInSteps (file);
}

//==============================================================================
// The scene list

void MainComponent::recallScene (int index)
{
    // The index goes on as given; this side checks no range, here or in the other scene commands.
    project().recallScene (index);
}

void MainComponent::confirmDeleteScene (int index)
{
    project().confirmDeleteScene (index);
}

void MainComponent::showRenameSceneDialog (int index)
{
    project().showRenameSceneDialog (index);
}

void MainComponent::moveScene (int from, int to)
{
    project().moveScene (from, to);
}

void MainComponent::duplicateActiveScene()
{
    project().duplicateActiveScene();
}

void MainComponent::showStoreSceneDialog()
{
    project().showStoreSceneDialog();
}

} // namespace ondrel
