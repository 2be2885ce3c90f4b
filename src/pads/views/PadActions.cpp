/*
 * Carries out what a user asks of a sample pad or a kit: menu choices, files to load, renaming,
 * learning a key or MIDI control, saving and loading kits. Changes go to the bank held by
 * reference, and refresh() then lets the owner redraw. Dialogs answer later through callbacks, so
 * work that needs an answer is finished inside those lambdas. Where the owner has set a callback
 * such as onRename or onFilesChosen, it replaces the built-in step. Key learning spans two calls:
 * startKeyLearn() sets keyLearnPad, and the next keyPressed() uses it up.
 */
#include "pads/views/PadActions.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "platform/FileEntries.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{
namespace
{
struct PadColourRow
{
    const char* name;
    juce::uint32 argb;
};

// A pad's `colour` holds an index into this table, and the menu ids follow the same order, so
// moving an entry recolours the pads that use it.
constexpr PadColourRow padColourTable[PadActions::numColours] = {
    { "Red", 0xffc0392b },   { "Orange", 0xffe67e22 }, { "Yellow", 0xffd4ac0d }, { "Green", 0xff27ae60 },
    { "Teal", 0xff16a085 },  { "Blue", 0xff2980b9 },   { "Purple", 0xff8e44ad }, { "Pink", 0xffc2185b } };

/** The default colour index of each position: the table's order, then every second colour. */
constexpr int padPositionColours[SamplePads::numPads] = { 0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 4, 6, 1, 3, 5, 7 };

bool isPadNumber (int pad)
{
    // Pads count from 0, so the last valid number is numPads - 1.
    return juce::isPositiveAndBelow (pad, SamplePads::numPads);
}

juce::String padText (int pad)
{
    // Shown to the user counted from 1: pad 0 reads "Pad 1".
    return translate ("Pad {1}", juce::String (pad + 1));
}
} // namespace

//==============================================================================
PadActions::PadActions (SamplePads& b, juce::Component& v)
    : bank (b), view (v), sampleSet (PadDialogs::create (v)), kitSet (PadDialogs::create (v))
{
}

PadActions::~PadActions() = default;

//==============================================================================
juce::Colour PadActions::colourOf (int index)
{
    // An index outside the table gives the first entry, red. For a pad without a colour of its
    // own, displayColourOf() picks the default instead.
    return juce::Colour (padColourTable[juce::isPositiveAndBelow (index, numColours) ? index : 0].argb);
}

juce::String PadActions::colourName (int index)
{
    return padColourTable[juce::isPositiveAndBelow (index, numColours) ? index : 0].name;
}

int PadActions::defaultColourIndex (int pad)
{
    // The remainder of a negative number is negative in C++, hence the added numPads and the
    // second remainder: pad -1 wraps to the last position. Pad 9 gives index 2, yellow.
    return padPositionColours[((pad % SamplePads::numPads) + SamplePads::numPads) % SamplePads::numPads];
}

juce::Colour PadActions::displayColourOf (int pad, int colourIndex)
{
    // Any index outside the palette, such as -1, means the default of the pad's position.
    return colourOf (juce::isPositiveAndBelow (colourIndex, numColours) ? colourIndex : defaultColourIndex (pad));
}

//==============================================================================
juce::PopupMenu PadActions::buildMenu (int pad) const
{
    juce::PopupMenu menu;
    if (! isPadNumber (pad))
        return menu;

    const auto& p = bank.pads[(size_t) pad];
    // The items that work on a sample are greyed out while the pad has none.
    const bool loaded = p.isLoaded();

    menu.addItem (loadSampleItem, translate ("Load sample"));
    menu.addItem (clearPadItem, translate ("Clear pad"), loaded);
    menu.addItem (autoTrimItem, translate ("Auto trim start / end"), loaded);
    menu.addItem (renameItem, translate ("Rename sample file"), loaded);
    menu.addSeparator();
    menu.addItem (midiLearnItem, translate ("MIDI Learn..."));
    menu.addItem (keyLearnItem, translate ("Key Learn..."));
    // A negative note or controller number means none is assigned; for the key it is 0.
    menu.addItem (removeNoteItem, translate ("Remove note"), p.midiNote.load() >= 0);
    menu.addItem (removeCcItem, translate ("Remove CC"), p.cc.load() >= 0);
    menu.addItem (clearKeyItem, translate ("Clear Key Shortcut"), p.key != 0);
    menu.addSeparator();

    juce::PopupMenu colours;
    // Ticked for any negative colour, the mark of a pad that follows its position's default.
    colours.addItem (defaultColourItem, translate ("Default"), true, p.colour < 0);
    // The ids run on from firstColourItem in table order; runMenuItem() subtracts it again to get
    // the index.
    for (int i = 0; i < numColours; ++i)
        colours.addColouredItem (firstColourItem + i, colourName (i), colourOf (i), true, p.colour == i);
    menu.addSubMenu (translate ("Color"), colours);

    if (withEditorItem)
    {
        menu.addSeparator();
        menu.addItem (openEditorItem, translate ("Open the pad editor..."));
    }
    return menu;
}

void PadActions::showMenu (int pad)
{
    if (! isPadNumber (pad))
        return;

    const auto options = juce::PopupMenu::Options().withMousePosition().withStandardItemHeight (beginBigMenu());
    // The choice comes after this method has returned, so the weak reference covers a PadActions
    // destroyed while the menu is open. A result of 0 means the menu was dismissed.
    buildMenu (pad).showMenuAsync (options, [weak = juce::WeakReference<PadActions> (this), pad] (int result)
    {
        if (weak != nullptr && result > 0)
            weak->runMenuItem (pad, result);
    });
}

void PadActions::runMenuItem (int pad, int itemId)
{
    if (! isPadNumber (pad))
        return;

    auto& p = bank.pads[(size_t) pad];
    // For the cases that write the pad's fields directly, without a function of the bank in
    // between.
    const auto changed = [this]
    {
        if (bank.onChange)
            bank.onChange();
    };

    switch (itemId)
    {
        case loadSampleItem: chooseSampleFor (pad); break;
        case clearPadItem:   bank.clearPad (pad); break;
        case autoTrimItem:   bank.autoTrim (pad); break;
        case renameItem:
            if (onRename)
                onRename (pad);
            else
                renameSample (pad);
            break;
        case midiLearnItem:
            if (onMidiLearn)
                onMidiLearn (pad);
            else
                startMidiLearn (pad);
            break;
        case keyLearnItem:
            if (onKeyLearn)
                onKeyLearn (pad);
            else
                startKeyLearn (pad);
            break;
        // -1 is the "none" that buildMenu() tests for.
        case removeNoteItem: p.midiNote.store (-1); changed(); break;
        case removeCcItem:   p.cc.store (-1); changed(); break;
        case clearKeyItem:   bank.setPadKey (pad, 0); break;
        case openEditorItem:
            if (onOpenEditor)
                onOpenEditor();
            break;
        default:
            // One range holds the default item and the palette. The subtraction relies on the
            // default item's id lying below firstColourItem: it then gives a negative colour,
            // which displayColourOf() reads as the default.
            if (itemId >= defaultColourItem && itemId < firstColourItem + numColours)
            {
                p.colour = itemId - firstColourItem;
                changed();
            }
            break;
    }

    // Runs for items that only open a dialog too; loadFilesIntoPads() and renameSample() refresh
    // again once the answer has been carried out.
    refresh();
}

//==============================================================================
void PadActions::loadFilesIntoPads (int pad, const juce::Array<juce::File>& files)
{
    if (files.isEmpty() || ! isPadNumber (pad))
        return;

    // The first file goes to the asked pad even when that is loaded; only the further files look
    // for empty ones.
    bank.loadSample (pad, files.getFirst());

    // Further files fill the empty pads above the previous target; the rest are ignored.
    int target = pad;
    for (int i = 1; i < files.size(); ++i)
    {
        // The search goes upwards only and never wraps. Three files on pad 2, with pad 3 loaded
        // and 4 and 5 empty, land on pads 2, 4 and 5.
        int next = target + 1;
        while (next < SamplePads::numPads && bank.pads[(size_t) next].isLoaded())
            ++next;
        if (next >= SamplePads::numPads)
            break;

        bank.loadSample (next, files.getReference (i));
        target = next;
    }

    refresh();
}

void PadActions::chooseSampleFor (int pad)
{
    sampleSet->chooseSampleFile ({}, [this, pad] (const juce::File& chosen)
    {
        // An empty File means that nothing was chosen.
        if (chosen == juce::File())
            return;

        const juce::Array<juce::File> files { chosen };
        if (onFilesChosen)
            onFilesChosen (pad, files);
        else
            loadFilesIntoPads (pad, files);
    });
}

void PadActions::renameSample (int pad)
{
    if (! isPadNumber (pad))
        return;

    const auto path = bank.pads[(size_t) pad].path;
    // The path is tested as text first, because juce::File expects an absolute path. A pad whose
    // file is no longer on disk gets no dialog.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    const juce::File file (path);
    PadDialogs::TextRequest request;
    request.title = translate ("Rename sample");
    request.message = translate ("The file will be renamed on disk:\n") + file.getFullPathName();
    // The name is offered without its extension, which the label shows as staying.
    request.text = file.getFileNameWithoutExtension();
    request.label = translate ("New name (extension stays {1})", file.getFileExtension());
    request.confirmButton = translate ("Rename");
    request.cancelButton = translate ("Cancel");

    sampleSet->askText (request, [this, pad] (bool confirmed, const juce::String& text)
    {
        if (! confirmed)
            return;

        // Filled by the bank when the renaming fails, and shown to the user as it is.
        juce::String error;
        if (bank.renameSampleFile (pad, text, error))
            refresh();
        else
            sampleSet->showMessage (PadDialogs::Icon::warning, translate ("Rename sample"), error);
    });
}

void PadActions::saveKit()
{
    kitSet->chooseKitToSave (samplePadsFolder().getChildFile ("Kit.ondrelkit"), [this] (const juce::File& chosen)
    {
        if (chosen == juce::File())
            return;

        // The chooser asked about the name as typed; a kit the save really replaces is asked
        // about here.
        const auto kit = withDocumentExtension (chosen, ".ondrelkit");
        // An unchanged name was already asked about by the chooser. If "Live" was typed and became
        // "Live.ondrelkit", the chooser looked only for "Live", so an existing "Live.ondrelkit"
        // needs its own question.
        if (kit == chosen || ! kit.exists())
        {
            askAboutSamplesAndSave (kit);
            return;
        }

        PadDialogs::Box replace;
        replace.icon = PadDialogs::Icon::question;
        replace.title = translate ("Replace File");
        replace.message = translate ("A file named \"{1}\" already exists.\nDo you want to replace it?", kit.getFileName());
        replace.buttons = { translate ("Replace"), translate ("Cancel") };
        replace.overWindow = true;
        kitSet->showBox (replace, [self = juce::WeakReference<PadActions> (this), kit] (int button)
        {
            // Button 0 is Replace, by the order of the list above; any other answer leaves the
            // existing kit alone.
            if (self != nullptr && button == 0)
                self->askAboutSamplesAndSave (kit);
        });
    });
}

void PadActions::askAboutSamplesAndSave (const juce::File& kit)
{
    PadDialogs::Box question;
    question.icon = PadDialogs::Icon::question;
    question.title = translate ("Save kit");
    question.message = translate ("Also save the sample files (WAV / AIFF)?\n\nA folder \"{1} Samples\" is made next to the kit and the samples are copied into it, so the kit works wherever the two are kept together.",
                                  kit.getFileNameWithoutExtension());
    // The order matters, since the answer is an index: 0 saves kit and samples, 1 the kit only,
    // and anything else saves nothing.
    question.buttons = { translate ("Kit and samples"), translate ("Kit only"), translate ("Cancel") };
    kitSet->showBox (question, [this, kit] (int button)
    {
        if (button != 0 && button != 1)
            return;

        // A write that fails on the disk says so when it has.
        juce::String error;
        // Failures arrive in two ways: `error` holds one known when exportKit returns, while this
        // callback brings one found later, possibly after this object is gone, hence the weak
        // reference.
        const auto written = [self = juce::WeakReference<PadActions> (this)] (const juce::String& failure)
        {
            if (self != nullptr && failure.isNotEmpty())
                self->kitSet->showWriteFailure (translate ("Save kit"), failure);
        };
        if (! bank.exportKit (kit, button == 0, error, written))
            kitSet->showWriteFailure (translate ("Save kit"), error);
    });
}

void PadActions::loadKit()
{
    kitSet->chooseKitToLoad (translate ("Load sample pad kit"), samplePadsFolder(), [this] (const juce::File& chosen)
    {
        if (chosen == juce::File())
            return;

        juce::String error;
        // On failure the view is not refreshed and the reason is shown.
        if (! bank.importKit (chosen, error))
        {
            kitSet->showMessage (PadDialogs::Icon::warning, translate ("Load kit"), error);
            return;
        }

        // Redrawn before the notice, so the new pads are already on view when the message appears.
        refresh();
        // The pads hold what was found; the user learns which samples were not.
        const auto notice = bank.kitImportNotice();
        if (notice.isNotEmpty())
            kitSet->showMessage (PadDialogs::Icon::info, translate ("Load kit"), notice);
    });
}

//==============================================================================
void PadActions::startMidiLearn (int pad)
{
    if (! isPadNumber (pad))
        return;

    // Only the pad's number is left in the bank here; this class does not wait for the MIDI event
    // itself.
    bank.learnPad.store (pad);
    announce (padText (pad) + translate (": play a MIDI note or move a controller"));
}

void PadActions::startKeyLearn (int pad)
{
    if (! isPadNumber (pad))
        return;

    keyLearnPad = pad;
    setWaiting (pad, true);
    // The view needs the keyboard focus for the next key to reach it, and a component can take it
    // only while it is showing.
    if (view.isShowing())
        view.grabKeyboardFocus();
    announce (padText (pad) + translate (": press a computer key, Backspace clears, Escape cancels"));
}

bool PadActions::keyPressed (const juce::KeyPress& key)
{
    // With no learning under way the key is passed on for others to handle.
    if (keyLearnPad < 0)
        return false;

    const int pad = keyLearnPad;
    // Learning ends before the key is judged, so one key press is all it takes, even a refused
    // one; another try needs a new startKeyLearn(). The pad's number is copied first because this
    // resets it.
    endKeyLearn();
    applyLearnedKey (pad, key);
    refresh();
    // The key is consumed whatever became of it, Escape included.
    return true;
}

void PadActions::applyLearnedKey (int pad, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Escape, Backspace and Delete have their special meaning only when pressed without Shift,
    // Ctrl or Alt.
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    // Lower-case letters are shifted to upper case below: 'g' (103) becomes 'G' (71), so both
    // forms store the same key.
    int code = key.getKeyCode();

    // Cancelling, or a key without a code, leaves the pad's present key as it was.
    if (code == 0 || (plain && code == juce::KeyPress::escapeKey))
        return;

    if (plain && (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey))
    {
        bank.setPadKey (pad, 0);
        return;
    }

    // Only the key is kept: modifiers are dropped and letters stored upper case.
    if (code >= 'a' && code <= 'z')
        code += 'A' - 'a';

    // On a conflict the check has already told the user, and the pad keeps its old key.
    if (! padKeyConflictCheck (code))
        bank.setPadKey (pad, code);
}

bool PadActions::padKeyConflictCheck (int keyCode)
{
    // Without the hook no command can be looked up, and the key counts as free.
    const auto id = commandForKeyHook() ? commandForKeyHook() (juce::KeyPress (keyCode)) : juce::String();
    // Ids that begin with "pad." do not block: a key that belongs to such a command may still be
    // given to a pad.
    if (id.isEmpty() || id.startsWith ("pad."))
        return false;

    const auto name = commandNameHook() ? commandNameHook() (id) : juce::String();
    announce (translate ("Shortcut already used by {1}. Choose another key.",
                         (name.isNotEmpty() ? name : translate ("a command"))),
              true);
    kitSet->showMessage (PadDialogs::Icon::warning, translate ("Shortcut already used"),
                         translate ("This key is used by the command \"{1}\" (Setup > Key Commands).\nChoose another key.",
                                    (name.isNotEmpty() ? name : juce::String ("?"))));
    return true;
}

void PadActions::tellRecordingError()
{
    // The text is only read here, not cleared, so a second call shows the same error again.
    if (bank.recordingError.isEmpty())
        return;

    // A take that could not be written is told, not dropped silently.
    announce (bank.recordingError);
    kitSet->showMessage (PadDialogs::Icon::warning, translate ("Record into the selected pad"), bank.recordingError);
}

//==============================================================================
bool PadActions::acceptsSampleFile (const SamplePads& bank, const juce::String& path)
{
    // Comes before the File is made, which expects an absolute path.
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    const auto extension = file.getFileExtension();
    if (extension.isEmpty() || ! file.existsAsFile())
        return false;

    // Goes by the name alone, without opening the file. Case is ignored, so ".WAV" matches ".wav".
    for (int i = 0; i < bank.formats.getNumKnownFormats(); ++i)
        if (bank.formats.getKnownFormat (i)->getFileExtensions().contains (extension, true))
            return true;
    return false;
}

juce::Array<juce::File> PadActions::acceptedSampleFiles (const SamplePads& bank, const juce::StringArray& paths)
{
    // Keeps the order of the paths. It matters when the list goes to loadFilesIntoPads(), where
    // the first file takes the asked pad.
    juce::Array<juce::File> accepted;
    for (const auto& path : paths)
        if (acceptsSampleFile (bank, path))
            accepted.add (juce::File (path));
    return accepted;
}

//==============================================================================
void PadActions::refresh()
{
    if (onRefresh)
        onRefresh();
}

void PadActions::endKeyLearn()
{
    keyLearnPad = -1;
    // Clears the mark of all pads, not just of the one that was learning, so none is left waiting.
    waitingForKey.fill (false);
    if (onWaitingChanged)
        onWaitingChanged();
}

void PadActions::setWaiting (int pad, bool waiting)
{
    // The index is not checked here; startKeyLearn() has tested the pad number before it calls.
    waitingForKey[(size_t) pad] = waiting;
    if (onWaitingChanged)
        onWaitingChanged();
}

} // namespace ondrel
