// The takes list of the recorder window: the takes of the recording folder, newest
// first; loading one into the player and the waveform, playing, renaming, revealing
// and moving takes to the trash.

#include "pads/views/RecorderUi.h"

#include "core/Translation.h"
#include "pads/RetroTakes.h"
#include "pads/SafeAudioFile.h"
#include "platform/FileEntries.h"
#include "platform/FileReading.h"
#include "platform/RecycleBin.h"
#include "platform/ShellOpen.h"
#include "ui/OndrelLookAndFeel.h"

#include <algorithm>
#include <utility>

namespace ondrel
{
namespace
{
// Values start at 1 because a popup menu that is dismissed reports 0, which runTakeMenuChoice lets
// fall into its default case.
enum TakeMenuItem
{
    takeMenuPlay = 1,
    takeMenuRename,
    takeMenuReveal,
    takeMenuTrash,
    takeMenuSelectAll
};

/** What a row that loads shows in place of its date: "Loading... 42%". */
juce::String loadingText (double progress)
{
    // The cast drops the fraction, so a progress of 0.429 shows 42%, and 100% appears only when
    // the progress reaches 1.0. The clamp keeps a value outside 0 to 1 from showing as a negative
    // number or as more than 100%.
    return translate ("Loading... {1}%", juce::String ((int) (juce::jlimit (0.0, 1.0, progress) * 100.0)));
}

bool isTakeFileName (const juce::File& file)
{
    // The extension is compared without regard to case: "x.WAV" is a take too.
    return file.hasFileExtension ("wav;aif;aiff");
}
} // namespace

//==============================================================================
void RecorderUi::Content::refreshTakes (const juce::File& toSelect)
{
    // The selection is held as row numbers, so it goes before the rows change. Dropping it runs
    // selectedRowsChanged, which cancels a load in progress; cancelLoad can still find its row
    // because the old entries are cleared only afterwards.
    takeList.deselectAllRows();
    takeEntries.clear();

    // Without a folder function, or with a folder that does not exist, the list simply ends up
    // empty.
    const auto folder = host.recordingFolder ? host.recordingFolder() : juce::File();
    if (folder != juce::File() && folder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (! isTakeFileName (file))
                continue;

            TakeEntry take;
            take.file = file;
            take.modified = file.getLastModificationTime().toMilliseconds();
            // The length is read once per listing and kept in the entry, so painting and naming a
            // row need no file access.
            take.seconds = readTakeFileInfo (formats, file).seconds();
            takeEntries.push_back (take);
        }
    }

    // Files with the same modification time are ordered by name, backwards: "b.wav" comes before
    // "a.wav". Both comparisons are strict, as a sort requires, so two equal entries never both
    // claim to come first.
    std::stable_sort (takeEntries.begin(), takeEntries.end(), [] (const TakeEntry& a, const TakeEntry& b)
                      {
                          if (a.modified != b.modified)
                              return a.modified > b.modified;
                          return a.file.getFileName() > b.file.getFileName();
                      });

    // The list box has to learn the new row count before selectRow below, which ignores rows
    // beyond the count it knows. The repaint covers a listing with the same number of rows but
    // other contents, as after a rename.
    takeList.updateContent();
    takeList.repaint();

    // Selecting the row runs selectedRowsChanged, so the take is also loaded, unless a recording
    // is running. A file that is not in the list selects nothing.
    if (toSelect != juce::File())
        for (size_t i = 0; i < takeEntries.size(); ++i)
            if (takeEntries[i].file == toSelect)
                takeList.selectRow ((int) i);
}

// Returns files and not row numbers, so the result stays usable after a refresh has reordered the
// list. They come in row order, which makes the first one the newest of the selection.
juce::Array<juce::File> RecorderUi::Content::selectedTakeFiles() const
{
    juce::Array<juce::File> files;
    for (size_t i = 0; i < takeEntries.size(); ++i)
        if (takeList.isRowSelected ((int) i))
            files.add (takeEntries[i].file);
    return files;
}

//==============================================================================
void RecorderUi::Content::makeLoader (TakeLoader::Read read)
{
    // The read function is fixed when the loader is built, so another one needs a new loader.
    // Whatever the loader delivers comes back through takeLoaded.
    loader = std::make_unique<TakeLoader> ([this] (TakeLoader::Result result) { takeLoaded (std::move (result)); },
                                           std::move (read));
}

void RecorderUi::Content::replaceTakeReader (TakeLoader::Read read)
{
    // The load is cancelled while the old loader still exists, which also clears the pending file,
    // so the new loader does not inherit a request meant for the old one.
    cancelLoad();
    makeLoader (std::move (read));
}

void RecorderUi::Content::repaintRowOf (const juce::File& file)
{
    // An empty file or one that is no longer listed gives row -1 and repaints nothing, so callers
    // can pass loadingTakeFile() without checking whether a load is running.
    const auto row = rowOfFile (file);
    if (row >= 0)
        takeList.repaintRow (row);
}

int RecorderUi::Content::rowOfFile (const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    for (size_t i = 0; i < takeEntries.size(); ++i)
        if (takeEntries[i].file == file)
            return (int) i;
    return -1;
}

// Loading takes up to three steps: the take in the player is unloaded, the file is noted as
// pending, and startPendingLoad hands it to the loader, at once or on a later tick. The result
// arrives in takeLoaded.
void RecorderUi::Content::loadTake (const juce::File& file)
{
    if (host.player == nullptr)
        return;

    // Asked for while loadingTakeFile() still names the old row. By the time the row is painted
    // the load has moved on, so it shows its date again.
    repaintRowOf (loadingTakeFile());
    // Only the running read is stopped here; a file still waiting in pendingLoad is overwritten
    // below.
    if (loader->isLoading())
        loader->cancel();

    // Two takes never share the memory, whatever their sizes: the one in the player goes
    // first, and the read starts once no block of the player can read it any more. A file
    // that cannot be read at all leaves it where it is.
    const auto memory = memoryMegabytes ? memoryMegabytes() : juce::SystemStats::getMemorySizeInMegabytes();
    bool unloaded = false;
    if ((loaded != nullptr || host.player->take != nullptr) && readTakeFileInfo (formats, file).frames > 0)
    {
        unloadTake();
        unloaded = true;
    }

    pendingLoad = file;
    pendingLoadMemory = memory;
    // With nothing to unload the read can start within this call. Otherwise startPendingLoad first
    // checks whether the player has let go of its old take.
    pendingLoadWaits = unloaded;
    startPendingLoad();
    shownLoadPercent = 0;
    // Cleared for each new load. finishTake therefore sets it only after its refresh has started
    // the load of the new take.
    keepMessageOnLoad = false;
    repaintRowOf (file);
}

void RecorderUi::Content::startPendingLoad()
{
    if (pendingLoad == juce::File() || host.player == nullptr)
        return;

    if (pendingLoadWaits)
    {
        // Gives the player the chance to drop the takes it has retired. While one is left the file
        // simply stays pending, and isLoadingTake() is expected to cover that wait too.
        host.player->releaseOldTakes();
        if (host.player->retiredTakeCount() > 0)
            return;   // the next tick looks again
    }

    // The pending file is emptied as it is handed over, so the next tick returns at the first
    // check and does not start the same read twice.
    loader->load (std::exchange (pendingLoad, juce::File()), pendingLoadMemory);
}

// The player lets go first, then this object's own share of the take, then the waveform that draws
// it. Clearing loadedFile matters as well: listBoxItemClicked compares against it, and a stale
// name would keep a click from loading that take again.
void RecorderUi::Content::unloadTake()
{
    if (host.player != nullptr)
        host.player->load (nullptr);
    loaded.reset();
    loadedFile = juce::File();
    if (waveformView != nullptr)
        removeChildComponent (waveformView.get());
    waveformView.reset();
}

void RecorderUi::Content::cancelLoad()
{
    // Without a load there is nothing to undo, so this can be called at any time.
    if (! isLoadingTake())
        return;

    // The row has to be looked up before the next lines make loadingTakeFile() forget it.
    repaintRowOf (loadingTakeFile());
    // A load may be waiting for the player or already being read. Emptying pendingLoad ends the
    // first case, cancelling the loader the second.
    pendingLoad = juce::File();
    loader->cancel();
    // The wish to play belonged to this load; left set, it would start the next take that happens
    // to be loaded.
    playWhenLoaded = false;
    shownLoadPercent = -1;
}

void RecorderUi::Content::takeLoaded (TakeLoader::Result result)
{
    repaintRowOf (result.file);
    shownLoadPercent = -1;
    // Both flags are taken and cleared before the early returns, so a failed load cannot pass them
    // on to the next one.
    const bool play = std::exchange (playWhenLoaded, false);
    const bool keepMessage = std::exchange (keepMessageOnLoad, false);
    const auto show = [this, keepMessage] (const juce::String& text)
    {
        if (! keepMessage)
            setMessage (text);
    };

    auto* player = host.player;
    if (player == nullptr)
        return;

    const auto& file = result.file;
    if (result.take == nullptr)
    {
        // Unreadable, empty or too big for the memory: the loaded take stays.
        show (unreadableAudioFileText (file.getFileName(), result.whyNot));
        return;
    }

    // The player, this object and the waveform share one read-only take, so none of them needs a
    // copy of the samples.
    std::shared_ptr<const RetroRecorder::Take> shared = std::move (result.take);
    player->load (shared);
    loaded = shared;
    loadedFile = file;

    if (waveformView != nullptr)
        removeChildComponent (waveformView.get());
    waveformView = std::make_unique<RetroUi::Waveform> (loaded, player, std::move (result.overview));
    waveformView->onSeek = [player] (double seconds) { player->seek (seconds); };
    addAndMakeVisible (*waveformView);
    // Adding a child does not lay out its parent, so the new view is placed in the remembered area
    // by hand.
    waveformView->setBounds (waveArea);

    // These are the frames really loaded, not those in the file. For example, 28800000 frames at
    // 48000 Hz are 600 seconds, shown as 10 minutes; the cast drops a started minute.
    const auto frames = loaded->buffer.getNumSamples();
    if (result.truncated)
        show (truncatedAudioFileText (file.getFileName()));
    else if (result.frameLimit < result.fileFrames)
        show (translate ("Only the first {1} minutes of this long take are played here (the file holds all of it).",
                         juce::String ((juce::int64) (frames / loaded->sampleRate / 60.0))));
    else
        show (translate ("Output: choose \"Player\" in a channel's INPUT (or tick it on top of the input)."));
    repaint();

    // A recording may have begun while the take was being read, since startTake does not cancel a
    // load. The take is then loaded but stays silent.
    if (play && ! takeRecording)
    {
        player->play();
        wasPlaying = true;
    }
}

void RecorderUi::Content::playSelection()
{
    auto* player = host.player;
    if (takeRecording || player == nullptr)
        return;

    // A take still being read plays once it is read.
    if (isLoadingTake())
    {
        playWhenLoaded = true;
        return;
    }

    // The selection matters only while the player is empty: its topmost take is loaded and plays
    // when it is ready. A take that is already loaded plays even when several rows are selected.
    if (loaded == nullptr || player->take == nullptr)
    {
        const auto files = selectedTakeFiles();
        if (! files.isEmpty())
        {
            loadTake (files[0]);
            playWhenLoaded = true;
            return;
        }
    }

    player->play();
    wasPlaying = true;
}

void RecorderUi::Content::moveToTrash (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        // A take that is still being read or waiting to be read is given up before its file goes.
        if (file == loadingTakeFile())
            cancelLoad();

        const auto row = takeList.getLastRowSelected();
        if (loaded != nullptr && juce::isPositiveAndBelow (row, (int) takeEntries.size()) && takeEntries[(size_t) row].file == file)
            unloadTake();

        // A failure does not end the loop, so the remaining files are still tried; with several
        // failures the message names the last one.
        if (! moveToRecycleBin (file))
            setMessage (translate ("Cannot move \"{1}\" to the Trash.", file.getFileName()));
    }

    // Listed once, after the last file, because each listing renumbers the rows and drops the
    // selection.
    refreshTakes();
    repaint();
}

//==============================================================================
void RecorderUi::Content::askRename (const juce::File& file)
{
    PadDialogs::TextRequest request;
    request.title = translate ("Rename take");
    request.message = translate ("Take name:");
    // The extension is left out of the text field, and renameTake puts the original one back.
    request.text = file.getFileNameWithoutExtension();
    request.label = "Name:";
    request.confirmButton = translate ("Rename");
    request.cancelButton = translate ("Cancel");

    // The answer comes later, when the window may be gone or the list reordered. The weak
    // reference turns a late answer into nothing, and the file is captured itself, not its row.
    dialogs->askText (request, [safe = juce::WeakReference<Content> (this), file] (bool confirmed, const juce::String& text)
                      {
                          if (auto* self = safe.get())
                              self->renameTake (confirmed, text, file);
                      });
}

void RecorderUi::Content::renameTake (bool confirmed, const juce::String& typedName, const juce::File& file)
{
    if (! confirmed)
        return;

    // Trimmed twice because removing forbidden characters can leave a space at the end: "a :"
    // becomes "a " and then "a". A name made only of such characters ends up empty and changes
    // nothing.
    const auto name = juce::File::createLegalFileName (typedName.trim()).trim();
    if (name.isEmpty() || name == file.getFileNameWithoutExtension())
        return;

    // The new name stays in the take's folder whatever it holds, and never replaces a file.
    const auto target = childEntry (file.getParentDirectory(), name + file.getFileExtension());
    if (target.exists() || ! renameWithoutReplacing (file, target))
    {
        setMessage (translate ("Cannot rename: \"{1}\" exists or the file is in use.", name));
        return;
    }

    // Listing with the new file selects it, which also loads the take under its new name.
    refreshTakes (target);
}

//==============================================================================
juce::PopupMenu RecorderUi::Content::takeMenu (int n)
{
    // n is the number of selected takes. The entries that act on a single take are greyed out for
    // any other count, while the trash entry handles several.
    juce::PopupMenu menu;
    menu.addItem (takeMenuPlay, translate ("Play"), n == 1);
    menu.addItem (takeMenuRename, "Rename...", n == 1);
    menu.addItem (takeMenuReveal, translate ("Show in Explorer"), n == 1);
    menu.addSeparator();
    menu.addItem (takeMenuTrash, n == 1 ? juce::String ("Move to Trash")
                                        : translate ("Move {1} takes to Trash", juce::String (n)));
    menu.addItem (takeMenuSelectAll, translate ("Select All"));
    return menu;
}

void RecorderUi::Content::runTakeMenuChoice (int result, const juce::Array<juce::File>& files, const juce::File& clicked)
{
    // Renaming and revealing use the clicked take and the trash uses the files noted when the menu
    // opened, whereas playing goes by the state at the time of the choice.
    switch (result)
    {
        case takeMenuPlay:      playSelection(); break;
        case takeMenuRename:    askRename (clicked); break;
        case takeMenuReveal:    openInFileManager (clicked); break;
        case takeMenuTrash:     moveToTrash (files); break;
        // The range includes both ends, so 3 takes give rows 0 to 2. With more than one row
        // selected no take is loaded, and a load in progress is cancelled.
        case takeMenuSelectAll: takeList.selectRangeOfRows (0, (int) takeEntries.size() - 1); break;
        default: break;
    }
}

void RecorderUi::Content::showTakeMenu (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) takeEntries.size()))
        return;

    // A right click outside the selection selects that row alone; inside it the selection stays,
    // so the menu can act on all of its takes.
    if (! takeList.isRowSelected (row))
        takeList.selectRow (row);

    const auto files = selectedTakeFiles();
    const auto clicked = takeEntries[(size_t) row].file;
    const auto options = juce::PopupMenu::Options().withStandardItemHeight (beginBigMenu()).withMousePosition();
    takeMenu (files.size()).showMenuAsync (options, [safe = juce::WeakReference<Content> (this), files, clicked] (int result)
                                           {
                                               if (auto* self = safe.get())
                                                   self->runTakeMenuChoice (result, files, clicked);
                                           });
}

//==============================================================================
void RecorderUi::Content::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) takeEntries.size()))
        return;

    const auto& take = takeEntries[(size_t) row];
    if (selected)
        g.fillAll (juce::Colour (0xff5a5a62));

    g.setColour (juce::Colour (0xffd8d8dc));
    g.setFont (juce::Font (13.0f));
    // The columns are measured from the right edge, and the name gets what is left. In a row 600
    // wide the name spans 12 to 212, the length 270 to 340 and the date 350 to 550.
    g.drawText (take.file.getFileNameWithoutExtension(), 12, 0, width - 400, height, juce::Justification::centredLeft, true);
    g.drawText (formatMinutesSeconds (take.seconds), width - 330, 0, 70, height, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xff909098));
    const auto date = take.file == loadingTakeFile() ? loadingText (loader->progress())
                                                     : juce::Time (take.modified).formatted ("%d %b %Y  %H:%M");
    g.drawText (date, width - 250, 0, 200, height, juce::Justification::centredLeft);
}

// Screen readers get this text for the row: name and length, plus the progress during a load, but
// not the date.
juce::String RecorderUi::Content::getNameForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) takeEntries.size()))
        return {};

    const auto& take = takeEntries[(size_t) row];
    const auto name = take.file.getFileNameWithoutExtension() + ", " + formatMinutesSeconds (take.seconds);
    return take.file == loadingTakeFile() ? name + ", " + loadingText (loader->progress()) : name;
}

void RecorderUi::Content::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The list box selects a row before it reports the click. Without this flag, the click that
    // started a load through selectedRowsChanged would find its row loading and stop it at once.
    // It is cleared here whatever the click turns out to be.
    const bool startedByThisClick = std::exchange (loadStartedByThisClick, false);
    if (e.mods.isPopupMenu())
    {
        showTakeMenu (row);
        return;
    }

    // The second press of a double click has a count of 2 and must not stop the load. Clicks with
    // a modifier key only change the selection.
    if (startedByThisClick || e.getNumberOfClicks() != 1 || e.mods.isAnyModifierKeyDown()
        || ! juce::isPositiveAndBelow (row, (int) takeEntries.size()))
        return;

    // A second click on the row that loads stops the load (a double click plays instead);
    // a click on the one selected row whose take is not in the player (its load was
    // stopped, or it could not be read) loads it.
    const auto& file = takeEntries[(size_t) row].file;
    if (file == loadingTakeFile())
        cancelLoad();
    else if (! takeRecording && file != loadedFile && takeList.getNumSelectedRows() == 1 && takeList.isRowSelected (row))
        loadTake (file);
}

void RecorderUi::Content::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (row, (int) takeEntries.size()))
        return;

    // The first click of the pair has often started the load already, and then playSelection only
    // notes that the take should play. If that click stopped a load and the player is empty,
    // playSelection starts it again.
    takeList.selectRow (row);
    playSelection();
}

void RecorderUi::Content::selectedRowsChanged (int)
{
    // The row passed in is ignored, because only the list box can tell whether exactly one row is
    // selected. None or several count as no file.
    const auto row = takeList.getNumSelectedRows() == 1 ? takeList.getSelectedRow (0) : -1;
    const auto file = juce::isPositiveAndBelow (row, (int) takeEntries.size()) ? takeEntries[(size_t) row].file : juce::File();

    // Another row, or none, or several: the take being read is no longer wanted.
    if (isLoadingTake() && file != loadingTakeFile())
        cancelLoad();

    // The take that is already being read just carries on, and no take is loaded during a
    // recording.
    if (takeRecording || file == juce::File() || file == loadingTakeFile())
        return;

    loadTake (file);

    // The click that made this selection comes next, in the same event.
    loadStartedByThisClick = true;
    // A selection made by keyboard or by refreshTakes has no click behind it. The flag is
    // therefore dropped once the current event is over, or it would swallow the next real click.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<Content> (this)]
                                     {
                                         if (auto* self = safe.get())
                                             self->loadStartedByThisClick = false;
                                     });
}

void RecorderUi::Content::deleteKeyPressed (int)
{
    // With nothing selected no file is moved, and the folder is only listed again.
    moveToTrash (selectedTakeFiles());
}

void RecorderUi::Content::returnKeyPressed (int)
{
    playSelection();
}

} // namespace ondrel
