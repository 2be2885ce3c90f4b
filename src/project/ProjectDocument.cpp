/*
 * Turns the mixer's scenes and pad bank into a property-list project file and back, and carries
 * the New, Open, Save and Save As flows around it. Reading goes through a status-carrying result
 * that is applied to the mixer only when it is ok; saving builds the document on the caller's side
 * and hands it to a writer that makes the text and reports back later. Since editing goes on
 * meanwhile, a signature taken at hand-over is compared on completion to decide whether the
 * unsaved mark may go. Steps that would discard the document first pass the unsaved-changes
 * question, and callbacks hold weak references because the object may be gone when they run.
 */
#include "project/ProjectDocument.h"

#include "core/PropertyList.h"
#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "project/SceneState.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace ondrel
{

//==============================================================================
const char* projectFileProblem (ProjectFileContents::Status status) noexcept
{
    // Meant for failed reads: any status but the first two, ok included, falls through to the last
    // text. The texts are untranslated keys; showOpenFailed translates them.
    return status == ProjectFileContents::Status::unreadable   ? "The file could not be read."
           : status == ProjectFileContents::Status::notProject ? "It is not a project file."
                                                               : "None of its scenes could be read.";
}

ProjectFileContents readProjectFile (const juce::File& file)
{
    // existsAsFile is false for a folder too, so a folder gets the same default result as a
    // missing file.
    if (! file.existsAsFile())
        return {};

    // A write's temporary is no project, whatever it holds: the start sweeps it away.
    if (isWriteTemporaryName (file.getFileName()))
    {
        ProjectFileContents contents;
        contents.status = ProjectFileContents::Status::notProject;
        return contents;
    }

    return projectFileContentsOf (readPlistFile (file));
}

// The status moves forward as checks pass: notProject until a non-empty "scenes" array is found,
// noUsableScene when none of its entries holds, ok at the end. Callers may index the scenes only
// after ok, which guarantees at least one.
ProjectFileContents projectFileContentsOf (const juce::var& root)
{
    ProjectFileContents contents;
    contents.status = ProjectFileContents::Status::notProject;

    if (root.getDynamicObject() == nullptr)
        return contents;

    // A missing "scenes" key yields a void value whose getArray is null, so absent, wrongly typed
    // and empty lists all end as notProject.
    const auto* list = root["scenes"].getArray();
    if (list == nullptr || list->isEmpty())
        return contents;

    for (const auto& element : *list)
    {
        // A broken entry is skipped rather than failing the file: of three entries with one
        // lacking its state object, two scenes are opened.
        if (element.getDynamicObject() == nullptr)
            continue;

        const auto state = element["state"];
        if (state.getDynamicObject() == nullptr)
            continue;

        const auto name = storedTextOrNumber (element["name"], "Scene");
        // Copying the value shares the state object by reference count; the scene data itself is
        // not duplicated.
        contents.scenes.push_back ({ name, state });
    }

    if (contents.scenes.empty())
    {
        contents.status = ProjectFileContents::Status::noUsableScene;
        return contents;
    }

    // Clamped against the scenes kept, because takeOpenedProject indexes with it unchecked: with
    // three scenes, a stored 7 becomes 2 and a stored -1 becomes 0.
    contents.activeScene = juce::jlimit (0, (int) contents.scenes.size() - 1, storedInteger (root.getProperty ("activeScene", 0), 0));
    // Stays void when the file has no such property, which takeOpenedProject reads as "load no pad
    // bank".
    if (root.hasProperty ("samplePads"))
        contents.samplePads = root["samplePads"];

    contents.status = ProjectFileContents::Status::ok;
    return contents;
}

// The counterpart of projectFileContentsOf: the keys "scenes", "name", "state", "activeScene" and
// "samplePads" must stay the same in both, or saved projects no longer open in full.
juce::var projectDocumentOf (const std::vector<MixerDocument::Scene>& scenes, int activeScene, const juce::var& samplePads)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("app", "Ondrel");
    root->setProperty ("version", 1);
    root->setProperty ("activeScene", activeScene);

    juce::Array<juce::var> list;
    for (const auto& scene : scenes)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", scene.name);
        entry->setProperty ("state", scene.state);
        // Wrapping the raw pointer in a var gives it its reference-counted owner; the root gets
        // the same in the return statement.
        list.add (juce::var (entry));
    }
    root->setProperty ("scenes", list);
    root->setProperty ("samplePads", samplePads);
    return juce::var (root);
}

juce::File withProjectExtension (const juce::File& file)
{
    return withDocumentExtension (file, ProjectDocument::fileExtension);
}

//==============================================================================
ProjectDocument::ProjectDocument (MixerDocument& document, MixerHost& mixer, ProjectHost& host, DialogPresenter& dialogs,
                                  juce::File& currentFile, juce::RecentlyOpenedFilesList& recentFiles)
    : doc (document), mixerHost (mixer), projectHost (host), presenter (dialogs), documentFile (currentFile), recent (recentFiles)
{
    recent.setMaxNumberOfItems (maxRecentFiles);
}

ProjectDocument::~ProjectDocument() = default;

//==============================================================================
void ProjectDocument::newFile()
{
    // The new document replaces everything, so it starts only once the old one is unchanged, saved
    // or given up.
    confirmUnsaved ([self = juce::WeakReference<ProjectDocument> (this)]
                    {
                        if (self != nullptr)
                            self->startNewDocument();
                    });
}

void ProjectDocument::startNewDocument()
{
    doc.resetMixer();
    mixerHost.resetPadBank();

    doc.scenes.clear();
    // Captured after the mixer reset, so that the first scene holds the fresh state and not that
    // of the project being left.
    doc.scenes.push_back ({ translate ("Init Scene"), captureMixerState (mixerHost, true) });
    doc.activeSceneIndex = 0;
    documentFile = juce::File();

    // Follows the scene swap, so that the history starts from the new document and no undo step
    // leads back into the old one.
    doc.resetUndoHistory();
    doc.documentDirty = false;
    doc.refreshSceneList();
    mixerHost.showDocumentTitle();
    projectHost.unsavedChangesSettled();
}

void ProjectDocument::openFileDialog()
{
    confirmUnsaved ([self = juce::WeakReference<ProjectDocument> (this)]
                    {
                        if (self == nullptr)
                            return;

                        const auto start = self->documentFile.existsAsFile() ? self->documentFile.getParentDirectory()
                                                                             : self->projectHost.documentsFolder();

                        self->presenter.chooseFile ({ "Open Ondrel Quen file", start, filePattern, false },
                                                    [self] (const juce::File& chosen)
                                                    {
                                                        // An empty File or one that is not an existing file
                                                        // ends the flow quietly, with the current project
                                                        // untouched.
                                                        if (self != nullptr && chosen != juce::File() && chosen.existsAsFile())
                                                            self->openSessionInSteps (chosen);
                                                    });
                    });
}

// The synchronous way: it reads and applies before returning, and its result tells whether the
// project was taken. A failed read changes nothing in the open document.
bool ProjectDocument::openSession (const juce::File& file)
{
    auto contents = readProjectFile (file);

    if (contents.status != ProjectFileContents::Status::ok)
    {
        showOpenFailed (file, contents.status);
        return false;
    }

    takeOpenedProject (file, std::move (contents));
    return true;
}

// Does the work of openSession in two delayed steps, so that the message loop can run between
// reading and applying. A failed read shows its alert and never reaches the second step.
void ProjectDocument::openSessionInSteps (const juce::File& file)
{
    const juce::WeakReference<ProjectDocument> self (this);

    // Read in a stretch of its own, then taken in another.
    afterOpenStep (juce::Time::getMillisecondCounterHiRes(), [self, file]
    {
        if (self == nullptr)
            return;

        // Held by shared pointer because a std::function must be copyable; the copies then share
        // one set of contents, and the next step can move it out instead of duplicating the
        // scenes.
        auto contents = std::make_shared<ProjectFileContents> (readProjectFile (file));

        if (contents->status != ProjectFileContents::Status::ok)
        {
            self->showOpenFailed (file, contents->status);
            return;
        }

        self->afterOpenStep (juce::Time::getMillisecondCounterHiRes(), [self, file, contents]
        {
            if (self != nullptr)
                self->takeOpenedProject (file, std::move (*contents));
        });
    });
}

// Runs the step no sooner than openStepDelayMs after sinceMs, and not at all if this object has
// gone by then.
void ProjectDocument::afterOpenStep (double sinceMs, std::function<void()> step)
{
    projectHost.callAfter (openStepDelayMs, [self = juce::WeakReference<ProjectDocument> (this), sinceMs, step]
    {
        if (self == nullptr)
            return;

        // The framework's timer thread may call a new timer at once when the step before
        // held the message thread for longer than the delay, in the same stretch: such a
        // call waits on.
        if (juce::Time::getMillisecondCounterHiRes() - sinceMs < openStepDelayMs)
        {
            // Passes the original start time on, so the wait is measured from the step before and
            // does not begin anew with each early call.
            self->afterOpenStep (sinceMs, step);
            return;
        }

        step();
    });
}

// Shared end of both ways to open; needs contents whose status is ok, since it indexes the scenes
// without a check. The Applying guard lives until the function returns, so it covers the undo
// reset as well as the mixer changes.
void ProjectDocument::takeOpenedProject (const juce::File& file, ProjectFileContents contents)
{
    // The document before was saved or given up: nothing of it is kept, and nothing of
    // the half-opened mixer either.
    const MixerDocument::Applying applying (doc);
    doc.scenes = std::move (contents.scenes);
    doc.activeSceneIndex = contents.activeScene;
    applyMixerState (mixerHost, doc.scenes[(size_t) doc.activeSceneIndex].state);

    if (! contents.samplePads.isVoid())
        mixerHost.loadPadBank (contents.samplePads);

    documentFile = file;
    addRecentFile (file);

    // A save that a killed program left half done leaves a hidden temporary beside it.
    removeStaleTemporaries (file);

    // Comes after the state and pads are applied, so that opening a project is not itself an
    // undoable change.
    doc.resetUndoHistory();
    doc.documentDirty = false;
    doc.refreshSceneList();
    mixerHost.showDocumentTitle();
    projectHost.unsavedChangesSettled();
}

// Returns before the file is written. `saved` receives true only if the write succeeded and the
// document is unmarked afterwards. For an untitled project the chooser takes over and `saved` is
// not called at all.
void ProjectDocument::saveFile (std::function<void (bool saved)> saved)
{
    if (documentFile == juce::File())
    {
        saveFileAs();
        return;
    }

    const auto file = documentFile;
    const auto self = juce::WeakReference<ProjectDocument> (this);
    // A shared cell, because the callback is built before the signature can be known: handing over
    // the document first commits pending edits and stores the active scene. The callback must not
    // run before it is filled below.
    const auto signature = std::make_shared<std::uint64_t> (0);
    const auto number = ++savesHanded;
    const bool handed = writeSessionDocument (file, [self, file, signature, saved, number] (bool written, int error)
    {
        if (self == nullptr)
            return;

        // Only the newest save clears the record. If save 3 finishes after save 4 was handed over,
        // the number is 4 and the record of save 4 stays.
        if (self->lastSaveNumber == number)
            self->lastSaveNumber = 0;

        if (! written)
            self->showSaveFailed (file, error);
        else if (self->contentSignature() == *signature)
        {
            // Reached only when the content is still what was handed over. After an edit during
            // the write the file is good but older than the mixer, so the mark stays and `saved`
            // gets false.
            self->doc.documentDirty = false;
            self->mixerHost.showDocumentTitle();
            self->projectHost.unsavedChangesSettled();
        }

        if (saved)
            saved (written && ! self->doc.documentDirty);
    });

    // Taken after the store into the active scene, which is part of the save.
    *signature = contentSignature();
    if (handed)
    {
        // lastHandedOutcome was set by the writeSessionDocument call above, so it belongs to this
        // very save. With file and signature it lets saveOfCurrentContent recognise the write
        // while it is under way.
        lastSave = { file, lastHandedOutcome };
        lastSaveSignature = *signature;
        lastSaveNumber = number;
    }

    // Nothing reached the writer, so the callback above will never run; the failure is reported
    // and `saved` answered here instead.
    if (! handed)
    {
        showSaveFailed (file, folderError);
        if (saved)
            saved (false);
    }
}

void ProjectDocument::saveFileAs()
{
    const auto documents = projectHost.documentsFolder();
    // Starts at the open file, else at an untitled name in the documents folder, else with no
    // suggestion if the host has no such folder.
    const auto initial = documentFile != juce::File() ? documentFile
                         : documents != juce::File()  ? documents.getChildFile ("Untitled.ondquen")
                                                      : juce::File();

    presenter.chooseFile ({ "Save Ondrel Quen file", initial, filePattern, true },
                          [self = juce::WeakReference<ProjectDocument> (this)] (const juce::File& chosen)
                          {
                              if (self != nullptr && chosen != juce::File())
                                  self->saveAsChosen (chosen);
                          });
}

void ProjectDocument::saveAsChosen (const juce::File& chosen)
{
    // A name that is a write's temporary's gets one the start never sweeps.
    const auto file = withProjectExtension (chosen);

    // The chooser asked about the name as typed; a file the save really replaces is asked
    // about here.
    if (file != chosen && file.exists())
    {
        DialogPresenter::Alert alert;
        alert.icon = juce::MessageBoxIconType::QuestionIcon;
        alert.title = translate ("Replace File");
        alert.message = translate ("A file named \"{1}\" already exists.\nDo you want to replace it?", file.getFileName());
        alert.buttons = { translate ("Replace"), translate ("Cancel") };
        alert.overWindow = true;
        presenter.showAlert (alert, [self = juce::WeakReference<ProjectDocument> (this), file] (int result)
        {
            // Results count the buttons from 1 in the order given, so 1 is Replace; any other
            // result leaves the existing file alone.
            if (self != nullptr && result == 1)
                self->saveAsTo (file);
        });
        return;
    }

    saveAsTo (file);
}

void ProjectDocument::saveAsTo (const juce::File& file)
{
    const auto self = juce::WeakReference<ProjectDocument> (this);
    const auto signature = std::make_shared<std::uint64_t> (0);
    // Kept to notice, when the write ends, that New, Open or another Save As has changed the
    // project's file in the meantime.
    const auto fileBefore = documentFile;

    const bool handed = writeSessionDocument (file, [self, file, signature, fileBefore] (bool written, int error)
    {
        if (self == nullptr)
            return;

        // Unlike a plain save, the old file and the recent list stay as they were.
        if (! written)
        {
            self->showSaveFailed (file, error);
            return;
        }

        // Another file opened or begun meanwhile is the open project now.
        if (self->documentFile != fileBefore)
            return;

        // Must be taken before documentFile changes: the path is part of the signature, so a later
        // comparison would differ even without an edit.
        const bool unchanged = self->contentSignature() == *signature;
        // The project moves to the new file even if it was edited during the write; it then only
        // keeps its unsaved mark.
        self->documentFile = file;
        self->addRecentFile (file);
        if (unchanged)
            self->doc.documentDirty = false;
        self->mixerHost.showDocumentTitle();
        if (unchanged)
            self->projectHost.unsavedChangesSettled();
    });

    *signature = contentSignature();
    if (! handed)
        showSaveFailed (file, folderError);
}

juce::var ProjectDocument::sessionDocument (const juce::File& file)
{
    // A change the undo check has not committed yet is part of the save: committed later,
    // it would count as made after it.
    doc.commitIfChanged();
    // The scene list is what gets written, so the mixer's live state has to be in the active scene
    // first.
    doc.storeIntoActiveScene();

    // The final move would remove an empty folder of that name to put the file there.
    folderError = file == juce::File() ? ENOENT : file.isDirectory() ? EISDIR : makeFolderForWrite (file.getParentDirectory());
    // The void value tells the callers that there is nothing to write, with the reason left in
    // folderError: ENOENT for no file, EISDIR for a folder of that name, or the error from making
    // the parent folder.
    if (folderError != 0)
        return {};

    // Made here, where the state lives: the scene states are never changed in place, so
    // the writer reads them while the mixer goes on.
    return projectDocumentOf (doc.scenes, doc.activeSceneIndex, mixerHost.padBankRecord());
}

// False means nothing was handed over and `written` will not be called, so the caller has to
// report folderError itself.
bool ProjectDocument::writeSessionDocument (const juce::File& file, std::function<void (bool written, int error)> written)
{
    const auto document = sessionDocument (file);
    if (document.isVoid())
        return false;

    // The text is made on the writer's thread: for a big mixer it takes longer than a frame.
    auto outcome = std::make_shared<std::atomic<int>> (-1);
    // The cell holds -1 while the write is pending, then 1 for done or 0 for failed. It is atomic
    // and shared, so whoever holds a copy can read the result without waiting for the `written`
    // callback.
    lastHandedOutcome = outcome;
    DurableWriter::shared().replaceComposedText (file, [document] { return plistDocumentText (document); }, std::move (written),
                                                 [outcome] (bool done) { outcome->store (done ? 1 : 0); });
    return true;
}

// Waits for the writer to finish, and leaves the unsaved mark, the title and the record of the
// last save alone. It too commits pending edits and stores the active scene.
bool ProjectDocument::buildSessionDocument (const juce::File& file)
{
    const auto document = sessionDocument (file);
    if (document.isVoid())
        return false;

    return DurableWriter::shared().replaceTextAndWait (file, plistDocumentText (document)) == DurableWriter::Outcome::written;
}

// A cheap fingerprint for "has anything changed since?", meaningful only within one run because it
// mixes object addresses. It compares the identity of the states, not their contents, so it relies
// on a changed state being a new object. Undoing one step moves undoPosition from, say, 5 to 4 and
// so gives another value.
std::uint64_t ProjectDocument::contentSignature() const
{
    std::uint64_t signature = 14695981039346656037ull;
    const auto mix = [&signature] (std::uint64_t value) { signature = (signature ^ value) * 1099511628211ull; };

    mix ((std::uint64_t) doc.undoPosition);
    mix ((std::uint64_t) doc.undoHistory.size());
    // With an empty history or a position outside it there is no entry to mix in; position and
    // size alone then stand for the history.
    if (doc.undoPosition >= 0 && (size_t) doc.undoPosition < doc.undoHistory.size())
        mix ((std::uint64_t) (std::uintptr_t) doc.undoHistory[(size_t) doc.undoPosition].getObject());

    mix ((std::uint64_t) doc.activeSceneIndex);
    for (const auto& scene : doc.scenes)
    {
        mix ((std::uint64_t) scene.name.hashCode64());
        mix ((std::uint64_t) (std::uintptr_t) scene.state.getObject());
    }
    mix ((std::uint64_t) documentFile.getFullPathName().hashCode64());
    return signature;
}

// Runs `then` at once for an unchanged document, otherwise after a complete save or after Don't
// Save. On Cancel, a failed save or an untitled project it never runs, so a caller must not wait
// for it.
void ProjectDocument::confirmUnsaved (std::function<void()> then)
{
    // A change the undo timer has not seen yet counts as unsaved.
    doc.commitIfChanged();

    if (! doc.documentDirty)
    {
        if (then)
            then();
        return;
    }

    DialogPresenter::Alert alert;
    alert.icon = juce::MessageBoxIconType::QuestionIcon;
    alert.title = translate ("Unsaved Changes");
    alert.message = translate ("Do you want to save the changes to this mixer?");
    alert.buttons = { translate ("Save"), translate ("Don't Save"), translate ("Cancel") };
    // Asked on quitting too, when the pointer may be anywhere on the screen.
    alert.overWindow = true;

    presenter.showAlert (alert, [self = juce::WeakReference<ProjectDocument> (this), then] (int result)
                         {
                             if (self == nullptr)
                                 return;

                             if (result == 1)
                             {
                                 // An untitled project goes to the chooser; the step that
                                 // asked does not go on, now or later.
                                 if (self->documentFile == juce::File())
                                 {
                                     self->saveFileAs();
                                     return;
                                 }

                                 // The step goes on once the file holds the document.
                                 self->saveFile ([then] (bool saved)
                                 {
                                     // False also when the document was edited while being
                                     // written: going on would lose those edits.
                                     if (saved && then)
                                         then();
                                 });
                                 return;
                             }
                             else if (result == 2)
                             {
                                 // The changes are given up, so the host is told that the question
                                 // is settled; the unsaved mark itself is left for `then` to deal
                                 // with.
                                 self->projectHost.unsavedChangesSettled();
                             }
                             else
                             {
                                 return;
                             }

                             // Only Don't Save gets here; the other answers have returned above.
                             if (then)
                                 then();
                         });
}

// Gives the save still being written if it holds exactly the present content for the present file,
// else an empty record. Pending edits are committed first, since the signature would not show
// them.
ProjectDocument::SaveOnItsWay ProjectDocument::saveOfCurrentContent()
{
    doc.commitIfChanged();
    if (lastSaveNumber == 0 || lastSave.file != documentFile || contentSignature() != lastSaveSignature)
        return {};
    return lastSave;
}

void ProjectDocument::addRecentFile (const juce::File& file)
{
    // JUCE moves a file already listed to the top instead of listing it twice, so the stored text
    // runs from newest to oldest, one path per line.
    recent.addFile (file);
    projectHost.storeRecentFiles (recent.getAllFilenames().joinIntoString ("\n"));
}

//==============================================================================
void ProjectDocument::showSaveFailed (const juce::File& file, int error)
{
    DialogPresenter::Alert alert;
    alert.title = translate ("Save Failed");
    // The error is an errno-style code, either from the writer or from folderError, and supplies
    // the reason added to the message.
    alert.message = withWriteFailureReason (translate ("Could not write \"{1}\".", file.getFileName()), error);
    alert.overWindow = true;
    presenter.showAlert (alert, nullptr);
}

void ProjectDocument::showOpenFailed (const juce::File& file, ProjectFileContents::Status status)
{
    DialogPresenter::Alert alert;
    alert.title = translate ("Open Failed");
    alert.message = translate ("\"{1}\" is not a valid Ondrel Quen file.\n{2}", file.getFileName(), translate (projectFileProblem (status)));
    presenter.showAlert (alert, nullptr);
}

void ProjectDocument::documentChanged()
{
    // Within this class the mark is cleared only by a new document, an opened project, or a save
    // whose signature still matches at its end.
    doc.documentDirty = true;
    mixerHost.showDocumentTitle();
    doc.refreshSceneList();
}

} // namespace ondrel
