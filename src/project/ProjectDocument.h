#pragma once

#include "project/DialogPresenter.h"
#include "project/MixerDocument.h"
#include "project/MixerHost.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    What the project commands need of the mixer beyond its live state: one-shot delays,
    the settings, the engine's scene fade and the toolbar's Store caption. The mixer
    window implements it; tests fire the delays by hand. Message thread.
*/
class ProjectHost
{
public:
    virtual ~ProjectHost() = default;

    /** Runs `call` once after `delayMs` on the message thread. */
    virtual void callAfter (int delayMs, std::function<void()> call) = 0;
    /** Writes the recent projects (full paths joined with "\n") to the settings and saves them. */
    virtual void storeRecentFiles (const juce::String& joinedPaths) = 0;
    /** The user's documents folder; empty when there is none. */
    virtual juce::File documentsFolder() = 0;

    /** The engine's current sample rate (0 or below when no device reported one). */
    virtual double engineSampleRate() = 0;
    /** Stores the engine's fade step, then its target, as the audio thread reads them. */
    virtual void setSceneFade (float step, float target) = 0;
    /** Blocks the message thread for a while (the fade-out's fixed wait). */
    virtual void sleepMs (int ms) = 0;

    /** The caption of the toolbar's Store button. */
    virtual void setStoreCaption (const juce::String& caption) = 0;
    /** An announcement for screen readers. */
    virtual void announce (const juce::String& text) = 0;

    /** Nothing of the document is unsaved any more, or what was has been given up: it
        was saved, another was opened or begun, or the user chose "Don't Save". */
    virtual void unsavedChangesSettled() {}
};

//==============================================================================
/** A project file as read: the scenes that could be read, the active one, the pad bank. */
struct ProjectFileContents
{
    enum class Status
    {
        ok,
        unreadable,     ///< missing, a folder, or not readable at all
        notProject,     ///< not a property list dictionary with a non-empty "scenes" array
        noUsableScene   ///< "scenes" holds no element that is a scene
    };

    Status status = Status::unreadable;
    std::vector<MixerDocument::Scene> scenes;
    int activeScene = 0;
    juce::var samplePads;   ///< void when the file has none
};

/** Why a file of that status could not be used, in English: "The file could not be
    read.", "It is not a project file." or "None of its scenes could be read.". */
const char* projectFileProblem (ProjectFileContents::Status status) noexcept;

/** Reads a project file by the rules every reader of projects keeps. */
ProjectFileContents readProjectFile (const juce::File& file);

/** The project in a property list's root dictionary, by the same rules (void: not a
    project). */
ProjectFileContents projectFileContentsOf (const juce::var& root);

/** The document of a project: keys "app", "version", "activeScene", "scenes" (each
    "name" then "state") and "samplePads", in that order. */
juce::var projectDocumentOf (const std::vector<MixerDocument::Scene>& scenes, int activeScene, const juce::var& samplePads);

/** The file a project saved under that name is written to: withDocumentExtension with the
    project extension ("Stream 26.12" gives "Stream 26.12.ondquen"). */
juce::File withProjectExtension (const juce::File& file);

//==============================================================================
/**
    The open project: new, open, save and save as, the recent files, the unsaved-changes
    prompt, and the scene list's operations (recall with the scene fade, store, rename,
    duplicate, move, delete). It works on the document's scenes and undo history and on
    the live mixer through the hosts; boxes and choosers go through the presenter and
    delays through the project host, and every continuation holds a weak reference to
    this object, so one that arrives after the mixer closed does nothing.

    Message thread.
*/
class ProjectDocument
{
public:
    ProjectDocument (MixerDocument& document, MixerHost& mixer, ProjectHost& host, DialogPresenter& dialogs,
                     juce::File& currentFile, juce::RecentlyOpenedFilesList& recentFiles);
    ~ProjectDocument();

    static constexpr const char* fileExtension = ".ondquen";
    static constexpr const char* filePattern = "*.ondquen";
    static constexpr int maxRecentFiles = 10;

    //==============================================================================
    // Project files

    /** Asks about unsaved changes, then makes a new untitled project. */
    void newFile();
    /** A new untitled project: default channels and pads, one scene "Init Scene". */
    void startNewDocument();
    /** Asks about unsaved changes, then shows the open chooser. */
    void openFileDialog();
    /** Reads a project file and makes it the open project; a file that is not one
        changes nothing and says so. True when it was opened. */
    bool openSession (const juce::File& file);
    /** The same in steps, each a stretch of the message thread of its own, with a frame
        of the window drawn between them: the file is read (a file that is not one changes
        nothing and says so), then the mixer takes it, each step openStepDelayMs after the
        one before at the earliest (a timer that the framework calls early, in the stretch
        of the step before, is set again). */
    void openSessionInSteps (const juce::File& file);
    static constexpr int openStepDelayMs = 20;
    /** Saves to the current file, or asks for one when there is none (and `saved` is
        never called). The document goes to the file writer; when the file holds it the
        title loses its " *" (unless the document changed meanwhile), a failure says so,
        and then `saved` is told whether nothing is unsaved any more. */
    void saveFile (std::function<void (bool saved)> saved = {});
    /** Asks for a file and saves to it. */
    void saveFileAs();
    /** Saves to a file the save chooser gave (the project extension is made sure of, and
        a file of that name, when it is not the one chosen, is replaced only when the user
        says so); it becomes the current file once it holds the document. */
    void saveAsChosen (const juce::File& chosen);
    /** Stores the live mixer into the active scene and hands every scene to the file
        writer; `written` is told on the message thread whether the file holds them (and
        the system's error number when not). False
        (and `written` never called) when there was nothing to write. */
    bool writeSessionDocument (const juce::File& file, std::function<void (bool written, int error)> written);
    /** writeSessionDocument that waits for the writer: true when the file holds the
        document. For callers that read the file at once (tests); the commands never wait. */
    bool buildSessionDocument (const juce::File& file);
    /** Runs `then` when nothing is unsaved, else asks whether to save first. */
    void confirmUnsaved (std::function<void()> then);

    /** A save handed to the file writer and not yet told its result. */
    struct SaveOnItsWay
    {
        juce::File file;
        /** Set on the writer's thread: -1 while on its way, 1 written, 0 failed. */
        std::shared_ptr<const std::atomic<int>> outcome;
    };
    /** The save of the document as it is now that is on its way to the current file, if
        one is (a change the undo check has not committed yet counts as new); else none
        (an empty file). */
    SaveOnItsWay saveOfCurrentContent();

    /** The file's place at the front of the recent list, which is then stored. */
    void addRecentFile (const juce::File& file);

    //==============================================================================
    // Scenes

    void recallScene (int index);
    /** Starts the fade to silence and waits for it; returns the fade's generation. */
    int beginSceneFade();
    /** Fades back in 75 ms from now, unless a newer fade began by then. */
    void endSceneFade (int generation);
    void runWithSceneFade (const std::function<void()>& change);

    void storeSceneAt (int index);
    void confirmAndStoreScene (const juce::String& name);
    /** Stores into scene `index`, or into a new scene `name` appended at the end (-1). */
    void storeConfirmedScene (int index, const juce::String& name);
    void showStoreSceneDialog();
    void showRenameSceneDialog (int index);
    void applySceneRenameResult (int index, int result, const juce::String& text);
    void confirmDeleteScene (int index);
    void deleteConfirmedScene (int index, int result, const juce::String& keptName);
    void duplicateActiveScene();
    void moveScene (int from, int to);

    /** The number of scene fades begun. */
    int sceneFadeGeneration = 0;

private:
    /** The save of saveAsChosen to the file it writes. */
    void saveAsTo (const juce::File& file);

    double fadeRate();
    /** "Save Failed" for the file, with the reason of the system's error (0: none known). */
    void showSaveFailed (const juce::File& file, int error = 0);
    /** What every committed change, undo, scene edit or open alters: a save clears the
        " *" only when it is the same as when the save began. */
    std::uint64_t contentSignature() const;
    /** Stores the live mixer into the active scene and makes the document (its text is
        made by the writer), with the file's folder; void when the file cannot take it,
        with the reason in folderError. */
    juce::var sessionDocument (const juce::File& file);
    void showOpenFailed (const juce::File& file, ProjectFileContents::Status status);
    void documentChanged();

    /** The last save handed to the writer, its signature and number (0: none on its way). */
    SaveOnItsWay lastSave;
    std::uint64_t lastSaveSignature = 0, lastSaveNumber = 0, savesHanded = 0;
    /** The outcome of the write writeSessionDocument handed over last. */
    std::shared_ptr<const std::atomic<int>> lastHandedOutcome;
    /** Why the last sessionDocument could not be made (errno), 0 when it was. */
    int folderError = 0;

    MixerDocument& doc;
    MixerHost& mixerHost;
    ProjectHost& projectHost;
    DialogPresenter& presenter;
    juce::File& documentFile;
    juce::RecentlyOpenedFilesList& recent;

    /** The second step of an open: the mixer takes the file's contents. */
    void takeOpenedProject (const juce::File& file, ProjectFileContents contents);
    /** Runs a step of an open once openStepDelayMs have passed since sinceMs (on the
        high-resolution millisecond counter). */
    void afterOpenStep (double sinceMs, std::function<void()> step);

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectDocument)
};

} // namespace ondrel
