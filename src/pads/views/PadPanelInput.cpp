// What the user does with the pads of the pad editor: selecting one or several, moving
// the gains of all selected pads, dragging a pad onto another, dropping sample files,
// playing pads with computer keys, and key capture and MIDI learn of the current pad.

#include "pads/views/PadPanel.h"

#include "core/Translation.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{
namespace
{
bool isPanelPad (int pad)
{
    return juce::isPositiveAndBelow (pad, SamplePads::numPads);
}

/** Letters are stored and matched upper case. */
int upperCaseKeyCode (int code)
{
    return code >= 'a' && code <= 'z' ? code + 'A' - 'a' : code;
}
} // namespace

//==============================================================================
void PadPanel::selectPad (int pad, juce::ModifierKeys mods)
{
    if (! isPanelPad (pad))
        return;

    if (mods.isCommandDown())
    {
        // The last selected pad cannot be removed.
        if (! isSelected (pad) || selection.size() < 2)
            selection.insert (pad);
        else
            selection.erase (pad);
    }
    else if (mods.isShiftDown() && anchorPad >= 0)
    {
        selection.clear();
        for (int i = std::min (pad, anchorPad); i <= std::max (pad, anchorPad); ++i)
            selection.insert (i);
    }
    else
    {
        selection = { pad };
    }

    if (! mods.isShiftDown())
        anchorPad = pad;

    currentPad = isSelected (pad) ? pad : *selection.begin();
    selectionChanged();
}

void PadPanel::selectAll()
{
    for (int i = 0; i < SamplePads::numPads; ++i)
        selection.insert (i);
    selectionChanged();
}

void PadPanel::selectionChanged()
{
    // A field being typed in gives its number to the pad it was shown for as it loses the
    // focus, and the panel takes the keys again.
    if (noteField.hasKeyboardFocus (true) || ccField.hasKeyboardFocus (true))
        grabKeyboardFocus();

    for (auto& cell : cells)
    {
        const auto pad = cell->getPad();
        const bool isSel = isSelected (pad), isCurrent = pad == currentPad;
        if (cell->selected != isSel || cell->current != isCurrent)
        {
            cell->selected = isSel;
            cell->current = isCurrent;
            cell->updateAccessibleText();
            cell->repaint();
        }
    }

    waveEdit.setPad (currentPad);
    takeFocus();
    if (isMidiLearnOn())
        model.learnPad.store (currentPad);
    updateTexts();
}

juce::String PadPanel::selectionHint() const
{
    if (selection.size() < 2)
        return "Drag = move pad";
    return translate ("{1} selected: knob moves all", juce::String ((int) selection.size()));
}

void PadPanel::takeFocus()
{
    if (isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void PadPanel::moveSelectedGains (int pad, float deltaDb)
{
    if (! isSelected (pad) || selection.size() < 2)
        return;

    // Each pad is held on its own: one at a limit stays there while the others move on.
    for (const auto other : selection)
        if (other != pad)
        {
            model.setPadGain (other, juce::jlimit (-60.0f, 6.0f, model.pads[(size_t) other].gainDb + deltaDb));
            cells[(size_t) other]->syncGain();
        }
}

void PadPanel::resetSelectedGains (int pad)
{
    if (! isSelected (pad))
        return;

    for (const auto each : selection)
    {
        model.setPadGain (each, 0.0f);
        cells[(size_t) each]->syncGain();
    }
}

//==============================================================================
int PadPanel::padIndexAt (juce::Point<int> screenPoint) const
{
    for (int i = 0; i < SamplePads::numPads; ++i)
        if (cells[(size_t) i]->getScreenBounds().contains (screenPoint))
            return i;
    return -1;
}

void PadPanel::setDropTarget (int pad)
{
    for (auto& cell : cells)
    {
        const bool target = cell->getPad() == pad;
        if (cell->dropTarget != target)
        {
            cell->dropTarget = target;
            cell->repaint();
        }
    }
}

void PadPanel::dropDraggedPad (int draggedPad, juce::Point<int> screenPoint)
{
    const auto target = padIndexAt (screenPoint);
    setDropTarget (-1);
    if (target < 0 || target == draggedPad)
        return;

    // Samples and settings change places; the keys stay with the positions.
    model.swapPads (draggedPad, target);
    refresh();
    selectPad (target, {});
}

//==============================================================================
void PadPanel::loadFilesIntoPads (int pad, const juce::Array<juce::File>& files)
{
    if (files.isEmpty() || ! isPanelPad (pad))
        return;

    model.loadSample (pad, files.getFirst());
    juce::Array<juce::File> others (files);
    others.remove (0);
    loadIntoEmptyPads (others, pad + 1);
    selectPad (pad, {});
    refresh();
}

void PadPanel::loadIntoEmptyPads (const juce::Array<juce::File>& files, int start)
{
    int index = std::max (start, 0);
    for (const auto& file : files)
    {
        while (index < SamplePads::numPads && model.pads[(size_t) index].isLoaded())
            ++index;
        if (index >= SamplePads::numPads)
            break;

        // A file that does not load leaves its pad empty; the next file goes on after it.
        model.loadSample (index, file);
        ++index;
    }
    refresh();
}

bool PadPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (PadActions::acceptsSampleFile (model, path))
            return true;
    return false;
}

void PadPanel::filesDropped (const juce::StringArray& files, int, int)
{
    loadIntoEmptyPads (PadActions::acceptedSampleFiles (model, files), 0);
}

//==============================================================================
bool PadPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    if (mods.isCommandDown())
    {
        if (code == 'Z' || code == 'z')
        {
            if (undoRedoHook())
                undoRedoHook() (mods.isShiftDown());
            return true;
        }
        if (code == 'A' || code == 'a')
        {
            selectAll();
            return true;
        }
        return false;
    }

    if (isKeyCaptureOn())
    {
        // Capture ends whatever the key; Escape keeps the old key, Backspace clears it.
        keyCaptureButton.setToggleState (false, juce::dontSendNotification);
        actions.applyLearnedKey (currentPad, key);
        refresh();
        return true;
    }

    return playKey (upperCaseKeyCode (code));
}

bool PadPanel::playKey (int code)
{
    // A key still held (the system's auto-repeat) plays nothing more.
    if (heldKeys.contains (code))
        return true;
    if (code == 0)
        return false;

    for (int i = 0; i < SamplePads::numPads; ++i)
        if (model.pads[(size_t) i].key == code)
        {
            heldKeys.add (code);
            model.pads[(size_t) i].trigger.store (1.0f);
            selectPad (i, {});
            return true;
        }
    return false;
}

bool PadPanel::keyStateChanged (bool)
{
    for (int i = heldKeys.size(); --i >= 0;)
        if (! isKeyDown || ! isKeyDown (heldKeys.getUnchecked (i)))
            heldKeys.remove (i);
    return false;
}

//==============================================================================
void PadPanel::startKeyLearn (int pad)
{
    if (! isPanelPad (pad))
        return;

    selectPad (pad, {});
    keyCaptureButton.setToggleState (true, juce::dontSendNotification);
    takeFocus();
    announce (translate ("Pad {1}: press a computer key, Backspace clears, Escape cancels", juce::String (pad + 1)));
    updateTexts();
}

void PadPanel::startMidiLearn (int pad)
{
    if (! isPanelPad (pad))
        return;

    selectPad (pad, {});
    learnButton.setToggleState (true, juce::dontSendNotification);
    model.learnPad.store (pad);
    announce (translate ("Pad {1}: play a MIDI note or move a controller", juce::String (pad + 1)));
    updateTexts();
}

} // namespace ondrel
