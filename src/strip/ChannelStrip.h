#pragma once

#include "effects/framework/InsertEffect.h"
#include "engine/EngineChannel.h"
#include "strip/widgets/FaderSlider.h"
#include "strip/widgets/FaderValueBox.h"
#include "strip/widgets/FilterKnob.h"
#include "strip/state/FilterScSettings.h"
#include "strip/InsertEditorMaker.h"
#include "strip/widgets/InsertBypassButton.h"
#include "strip/widgets/InsertSlotBox.h"
#include "strip/widgets/MeterOverlay.h"
#include "strip/widgets/PanKnob.h"
#include "strip/widgets/PencilButton.h"
#include "strip/widgets/PrePostButton.h"
#include "strip/widgets/RoundToggle.h"
#include "strip/widgets/ScChip.h"
#include "strip/widgets/SendLevelKnob.h"
#include "strip/StripListeners.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/A11yProxy.h"
#include "ui/ArrowSafeComboBox.h"
#include "ui/SelectedIdCache.h"
#include "ui/SmoothViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace ondrel
{

class FilterScPanel;

//==============================================================================
/**
    The component of one mixer channel: preset row, input, filters, four insert slots,
    four sends, output, pan, fader with meter, mute / solo / safe, name. It embeds its
    engine record (`engineChannel`), registered with the running engine while the strip
    lives, and copies its state into it on the mixer's interface tick.

    The members are public and are named as the rest of the program names them; they
    are declared in construction order, and the destructor detaches the strip from
    every process-wide state that could still reach it (learn, lasso, selection, slot
    painting, insert drag, the engine) before any member is destroyed.

    The operations live in files by area: construction and teardown (ChannelStrip.cpp),
    level and tone controls (ChannelStripLevel.cpp), the strip-wide input paths and
    learn names (ChannelStripInput.cpp), the Copy Channel dialog
    (ChannelStripCopyDialog.cpp), accessibility (ChannelStripAccessibility.cpp), the
    engine push (ChannelStripPush.cpp), layout (ChannelStripLayout.cpp), painting
    (ChannelStripPaint.cpp), and the callbacks of the routing, insert, preset, menu and editor areas
    (ChannelStripRouting.cpp, ChannelStripInserts.cpp, ChannelStripPresets.cpp,
    ChannelStripMenus.cpp, ChannelStripNameEditor.cpp).

    Message thread only; the engine reads `engineChannel` on the audio thread.
*/
class ChannelStrip : public juce::Component,
                     public juce::TooltipClient,
                     public StripSettingsSource
{
public:
    /** The channel type; the numbers are stored in projects and learn ids. */
    enum class ChannelType : int
    {
        audio = 0,
        instrument = 1,
        aux = 2,
        group = 3,
        master = 4
    };

    using FilterScSettings = ondrel::FilterScSettings;
    using FaderSlider = StripWidgets::FaderSlider;
    using FaderValueBox = StripWidgets::FaderValueBox;
    using InsertSlotBox = StripWidgets::InsertSlotBox;
    using ScChip = StripWidgets::ScChip;
    using PrePostButton = StripWidgets::PrePostButton;
    using RoundToggle = StripWidgets::RoundToggle;
    using LearnClicker = StripWidgets::LearnClicker;
    using ChildClickSelect = StripWidgets::ChildClickSelect;
    using HoverRelay = StripWidgets::HoverRelay;
    using FilterHoverListener = StripWidgets::FilterHoverListener;
    using IoRenameListener = StripWidgets::IoRenameListener;
    using MeterOverlay = StripWidgets::MeterOverlay;

    static constexpr int numInsertSlots = 4;

    /** True for a slot index 0 .. numInsertSlots - 1. */
    static constexpr bool isInsertSlot (int slot) noexcept { return slot >= 0 && slot < numInsertSlots; }
    static constexpr int numSendSlots = 4;
    static constexpr int numSections = 7;       ///< Fader, Pan, Output, Sends, Insert, Input, Filter
    static constexpr int noInput = 17;          ///< the input id of "None"
    static constexpr int emptySlotId = 1;       ///< the id of "- Empty -" and "- None -"
    static constexpr double hpfOffHz = 20.5;    ///< a high-pass at or below this is off
    static constexpr double lpfOffHz = 19950.0; ///< a low-pass at or above this is off
    static constexpr int filterLabelHoldMs = 1500;

    //==============================================================================
    /** Builds every child of a strip of `type` with `index` and registers its engine
        record with the running engine (when one exists). No child's change callback runs,
        except the two filter knobs' (which give both labels their first text). */
    ChannelStrip (ChannelType type, int index);

    /** Detaches the strip from learn, lasso, selection, slot painting, insert drag and
        the engine, closes its editors and name editor, then destroys the members. */
    ~ChannelStrip() override;

    ChannelType getType() const noexcept { return channelType; }
    int getIndex() const noexcept { return channelIndex; }

    /** The strip's id text: type number, ":" and index ("0:3" for Audio 3). */
    juce::String idText() const;

    /** Runs `action` on this strip one message-loop turn later, unless the strip is gone by then. */
    void postDeferred (std::function<void (ChannelStrip&)> action);

    //==============================================================================
    // Selection (StripSelection.cpp)

    /** Adds the strip to the end of the selection or takes it out; sets its flag,
        repaints and tells selectionChangedHook. Selecting the first strip of an empty
        selection announces its name and place ("Mic, channel 4 of 9, selected") once the
        layout has counted the strips. Nothing when the flag already has that value. */
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    // Preset mode (ChannelStripPresetMode.cpp)

    /** The one strip whose preset row the Left and Right keys step, or none. Message thread. */
    static juce::Component::SafePointer<ChannelStrip>& presetModeStrip();
    /** Makes this strip the preset-mode strip: the previous one and this one repaint, and
        a running screen reader hears the name with ": preset mode, left and right change
        the preset". Nothing when it already is. */
    void enterPresetMode();
    /** The top 14 pixels of the preset section, strip coordinates: presses there keep
        preset mode. */
    juce::Rectangle<int> presetCaptionLine() const;
    /** Selects every strip from `anchor` to `other` in left-to-right order, both included
        (visible siblings and the two strips themselves). Nothing unless both share a parent. */
    static void extendSelectionTo (ChannelStrip& anchor, ChannelStrip& other);

    //==============================================================================
    // Level and tone controls (ChannelStripLevel.cpp)

    /** The fader's change: the edit targets move by the same change in dB (clamped), unless
        a reset is running. */
    void onFaderValueChange();
    /** The fader's double-click: every edit target and then this strip to 0 dB, none of
        them moving the others. */
    void resetFadersToZero();
    /** A mute, solo or safe click: the same toggle of every edit target takes its state. */
    void copyToggleToTargets (RoundToggle& toggle);
    /** A paint drag of a toggle: the same toggle of the showing strip under the pointer
        takes `state` (quietly) and runs its click. */
    void paintToggleAcross (RoundToggle& toggle, const juce::MouseEvent& e, bool state);
    /** The phase button's click: Audio and Aux edit targets take its state. */
    void onPhaseClicked();
    /** Input gain nudged by the user: Audio and Aux edit targets move by `delta` dB. */
    void nudgeGainOfTargets (float delta);
    /** Input gain Alt-clicked: Audio and Aux edit targets return to 0 dB. */
    void resetGainOfTargets();
    /** Pan and width nudges and resets, repeated on every edit target. */
    void nudgePanOfTargets (float delta);
    void nudgeWidthOfTargets (float delta);
    void centrePanOfTargets (bool widthToo);
    /** The learn items of "pan" in the pan knob's menu, and their results. */
    void addPanLearnItems (juce::PopupMenu& menu);
    void onPanMenuResult (int itemId);
    /** The filter knobs' changes: user changes spread, labels, the 1500 ms display and
        the push of the other knob so the two never cross. */
    void onHpfKnobChange();
    void onLpfKnobChange();
    /** Pointer entry (true) or exit (false) of filter 0 (high-pass) or 1 (low-pass). */
    void setFilterHover (int filter, bool hovered);
    /** Shows each cutoff label while its knob is hovered, pressed or focused, or its
        show-until time lies ahead; hides it otherwise (only when it has a size). */
    void refreshFilterLabels();
    /** The cutoff label texts: "off" at or below 20.5 Hz (high-pass), at or above 19950 Hz
        (low-pass), else the frequency text. */
    static juce::String hpfLabelText (double hz);
    static juce::String lpfLabelText (double hz);

    //==============================================================================
    // Strip-wide input paths and learn names (ChannelStripInput.cpp)

    /** The help text of the painted area under the mouse (mono/stereo badge, icon, name,
        meter); empty elsewhere. */
    juce::String getTooltip() override;
    /** The help text of the painted area at a point in strip coordinates. */
    juce::String tooltipAt (juce::Point<int> position) const;
    /** The wheel over the insert or send rows scrolls them; elsewhere it goes up. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Registers `control` under a learn name and gives it the learn clicker. */
    void setLearnId (juce::Component& control, const juce::String& learnName);
    /** The MIDI port box tooltip: the chosen port, a line break and the help text. */
    void refreshMidiPortTip();
    /** Lays the sibling strips out again and brings the next free send row into view. */
    void refreshSendRowCount();

    //==============================================================================
    // Copy Channel dialog (ChannelStripCopyDialog.cpp)

    /** Opens the Copy Channel dialog (asynchronous). */
    void showCopyChannelDialog();
    /** The dialog's completion: for result 1 while the strip exists, remembers `mask` and,
        when it is not 0, copies those parts to the channel clipboard. True when it copied. */
    static bool finishCopyChannelDialog (juce::Component::SafePointer<ChannelStrip> strip, int result, int mask);

    /** Reads the channel clipboard's entry onto this strip, keeping its own name, group and
        stack fields (ChannelClipboard.cpp). Nothing while the clipboard holds no entry. */
    void pasteChannel();

    //==============================================================================
    // Engine push and readouts (ChannelStripPush.cpp)

    /** Copies the strip's state into its engine record, one atomic store per field, and
        refreshes what depends on the engine: meters and peak hold, the latency label and
        its tooltip, the fader value box, the dimmed look of bypassed inserts and muted
        sends, and the row scroll marks. Texts and properties are set only when they
        change, so an idle strip repaints nothing and allocates nothing. Message thread,
        on the mixer's interface tick. */
    void pushToEngine();

    /** The insert slots' reconciliation with their choosers, the linked insert parameters,
        the filter followers' settings and the filter knobs' texts, each run by the push
        (their bodies belong to the insert and side-chain areas). */
    void syncInsertSlots();
    void syncLinkedInsertParams();
    void pushFilterScToEngine();
    void filterKnobHelpText();

    //==============================================================================
    // Layout (ChannelStripLayout.cpp)

    /** The layout pass: the section stack, every child's bounds and visibility, the fader
        handle size, the insert and send rows, the proxies and the meter overlay. */
    void resized() override;
    void layoutPresetSection();
    void layoutInputSection();
    void layoutFilterSection();
    void layoutInsertSection();
    void layoutSendSection();
    void updateInsertRows();
    void updateSendRows();
    /** Insert and send rows shown: clamp (highest used slot + 2, 1, 4). */
    int insertRowCount() const;
    int sendRowCount() const;
    /** Keeps the meter overlay, a child of the strip's parent, over the meter column. */
    void placeMeterOverlay();
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void moved() override;

    //==============================================================================
    // Painting (ChannelStripPaint.cpp)

    /** The strip face: background, section panels and captions, icon box, type pill,
        badges, filter captions, fader scale and meter well, name row. */
    void paint (juce::Graphics&) override;
    /** Value bubbles over hovered or dragged level knobs and the insert drag marks. */
    void paintOverChildren (juce::Graphics&) override;

    //==============================================================================
    // Accessibility (ChannelStripAccessibility.cpp)

    /** Makes a button proxy with empty texts whose press runs `action` one message-loop
        turn later while the strip exists; it replaces what `holder` held and is shown. */
    void makeAccessibleAction (std::unique_ptr<A11y::Proxy>& holder, std::function<void (ChannelStrip&)> action);
    /** The accessible titles of the proxies and children from name, type and position. */
    void refreshAccessibleTitles();
    /** The tooltips of the children from their help ids. */
    void refreshHelpTips();
    /** The strip for the screen reader: a selectable group (ChannelStripAccessibleTitles.cpp). */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    //==============================================================================
    // Callbacks of the routing, insert, preset, menu and editor areas, which the
    // constructor wires (ChannelStripRouting.cpp, ChannelStripInserts.cpp,
    // ChannelStripPresets.cpp, ChannelStripMenus.cpp, ChannelStripNameEditor.cpp).

    void onInputBoxChange();
    void onOutputBoxChange();
    void onSendBoxChange (int send);
    void onMidiChannelBoxChange();
    void onMidiPortBoxChange();
    /** A right-click on the input (false) or output (true) box: the rename menu of the
        chosen port; false (not handled, nothing opens) when it has no name of its own. */
    bool renamePortOf (bool output, const juce::MouseEvent& e);
    void showInputMenu();
    void showOutputMenu();
    void showSendMenu (int send);
    void showAppCaptureMenu();
    void refreshMidiInputBox();
    void toggleInputWidth();
    void setChannelName (const juce::String& newName);

    // What the mixer sets on a strip it adds, arranges or removes (ChannelStripChannels.cpp).

    /** Sets the input through the routing lists, keeping the output. */
    void setInputId (int sourceId);
    /** Sets the output through the routing lists, keeping the input. */
    void setOutputId (int destinationId);
    /** Takes Group `group` out of the main and extra outputs: the first remaining one
        becomes the main output (the Master when none remains), the rest the extra outputs.
        Nothing when the strip does not output to that group. */
    void dropOutputDestination (int group);
    /** Stores the strip's place among the visible strips (from 1) and their count; the
        accessible titles follow when either changed. */
    void setStripPosition (int position, int count);
    void beginSendDrag (int send, const juce::MouseEvent& e);
    /** The release of a send drag: the dragged (or selected) sends go to the send rows of
        the strip under the pointer, copied with Ctrl or Alt, else moved. */
    void dropSends (const juce::MouseEvent& e);
    void nudgeSendOfTargets (int send, float delta);
    void resetSendOfTargets (int send);
    void toggleSendMuteOfTargets (int send);
    void onSendMuteClicked (int send);
    void showSendKnobMenu (int send);

    // Routing controls (ChannelStripRoutingControls.cpp).

    /** The deferred part of an output change: each edit target takes the output (with
        `spread` only the strips to the right, each the next channel) where its type takes
        that kind and it would not loop; skipped targets use up no channel. */
    void applyOutputToTargets (bool spread);
    /** The send knob's position menu: "Pre Fader" (1), "Post Fader" (2), the learn items
        from sendMenuLearnBase; and its result, Pre / Post for this strip and its targets. */
    juce::PopupMenu buildSendKnobMenu (int send);
    void onSendKnobMenuResult (int send, int result);
    static constexpr int sendMenuLearnBase = 10;

    void onInsertBoxChange (int slot);
    void onInsertListOpening (int slot);
    bool openInsertEditor (int slot);
    void onBypassClicked (int slot);
    void beginInsertDrag (int slot, const juce::MouseEvent& e);
    void updateInsertDragTarget (const juce::MouseEvent& e);
    void finishInsertDrag (const juce::MouseEvent& e);

    void refreshPresetList (const juce::String& nameToSelect);
    void onPresetBoxChange();
    bool isPresetDeletable (const juce::String& name);
    void deletePreset (const juce::String& name);
    void renamePreset (const juce::String& name);
    void showSavePresetDialog();
    void showPresetFolder();
    void stepPreset (int delta);
    void onPastePressed();
    void onResetPressed();

    // Channel presets (ChannelStripPresets.cpp, ChannelPresets.cpp).

    /** "InstrumentPresets" for an Instrument strip, else "Presets", in the documents folder. */
    juce::File presetFolder() const;
    /** The preset box's tooltip: the text it shows, a line break and its help text. */
    void refreshPresetTip();
    /** Applies the preset of that name (the factory defaults for "Default" without a
        file); nothing for a missing file or one that holds no settings object. */
    void loadPresetFile (const juce::String& name);
    /** The factory defaults: input 1 on an Audio strip, None on the other types. */
    StripSettings defaultPresetSettings() const;
    /** Applies the factory defaults; the box shows the built-in "Default" when there is one. */
    void applyDefaultSettings();
    /** Writes the preset, first asking before it replaces a file of that name. */
    void confirmAndSavePreset (const juce::String& name);
    /** Asks before the preset's file goes to the trash. */
    void confirmAndDeletePreset (const juce::String& name);

    void showFaderMenu();
    void showLearnMenu (const juce::String& learnName);
    void showSectionMenu (int section);
    void showInsertSlotMenu (int slot);
    void showSendSlotMenu (int slot);
    void resetPeakHold();
    void beginSlotTogglePaint (bool sends, int slot, const juce::MouseEvent& e);
    void continueSlotTogglePaint (const juce::MouseEvent& e);
    void endSlotTogglePaint();
    void toggleSlotSelection (bool sends, int slot);
    void clearSlotSelection();

    // Bulk slot operations (ChannelStripSlotToggles.cpp). Slots are 0..3; others do nothing.

    /** Sets the slot's bypass quietly, and the same slot of every edit target holding the
        same effect type. */
    void setInsertBypassLinked (int slot, bool bypassed);
    /** Bypasses an insert slot that holds an effect (linked), or mutes a send that has a
        destination (through its mute toggle, which spreads); nothing when already so. */
    void setSlotToggle (bool sends, int slot, bool state);
    /** setSlotToggle on all four slots of the kind, then the announcement. */
    void setAllSlotToggles (bool sends, bool state);
    /** Gives each slot chooser's "slotSel" property its selection flag. */
    void refreshSlotSelection();

    // Fader, section, learn, slot and meter menus (ChannelStripMenus.cpp,
    // ChannelStripSections.cpp): each built by one function and answered by another.

    /** Sets the fader with its change callback run but the guard up: nothing spreads. */
    void setFaderAlone (double db);
    juce::PopupMenu buildFaderMenu();
    /** 1 reset to 0 dB, 2 copy the value, 3 paste it (this strip alone); else learn. */
    void onFaderMenuResult (int result);
    /** The section whose caption row holds the point (strip coordinates), -1 when none. */
    int sectionAtPoint (juce::Point<int> point) const;
    juce::PopupMenu buildSectionMenu (int section);
    void onSectionMenuResult (int section, int result);
    /** Copies the section's keys of the captured settings to the section clipboard. */
    void copySection (int section);
    /** Lays the clipboard's keys over the selection (or this strip alone) and applies them. */
    void pasteSection (int section);
    /** As pasteSection, with the keys of default settings (the pan mode stays). */
    void resetSection (int section);
    /** The learn menu of a control other than the filter knobs. */
    juce::PopupMenu buildLearnItemsMenu (const juce::String& learnName);
    juce::PopupMenu buildInsertSlotMenu (int slot);
    void onInsertSlotMenuResult (int slot, int result);
    juce::PopupMenu buildSendSlotMenu (int send);
    void onSendSlotMenuResult (int send, int result);
    /** The meter source menu; Alt held at the opening makes it act on every strip. */
    void showMeterMenu();
    juce::PopupMenu buildMeterMenu (bool all, bool selected);
    void onMeterMenuResult (bool all, bool selected, int result);
    /** Stores the meter source (0..2) and repaints the strip and its meter overlay. */
    void setMeterSource (int source);
    /** The release of a section drag: the dragged inserts or sends go to the strip under
        the pointer (copied with Ctrl or Alt). */
    void dropSection (const juce::MouseEvent& e);
    static constexpr int slotMenuLearnBase = 20;
    static constexpr int faderMenuLearnBase = 10;

    void showFilterScPanel (int filter);
    void showIconPicker();

    // Strip menu, name editor and colour picker (ChannelStripStripMenu.cpp,
    // ChannelStripNameEditor.cpp, ChannelStripColour.cpp).

    /** The strip's own menu at the popup anchor; an unselected strip becomes the selection. */
    void showStripMenu();
    /** Add Channel 1, Delete 2, Duplicate 7, Copy 3, Paste 4 (only while a channel was
        copied), Rename 5, Color 6. */
    juce::PopupMenu buildStripMenu();
    void onStripMenuResult (int result);
    /** Opens the in-place name editor on the name row; nothing while one is open. */
    void showNameEditor();
    /** Closes the name editor; with `commit` its trimmed text, unless blank, becomes the
        name (a renamed stack head, Aux or Master refreshes the routing signature). */
    void finishNameEdit (bool commit);
    /** The colour selector in a call-out box under the strip, applied live. */
    void showColourPicker();
    /** A picked colour, made opaque, on the selection when this strip is part of it,
        else on this strip alone. */
    void applyPickedColour (juce::Colour picked);

    // Mouse handling and the stack frame (ChannelStripMouse.cpp).

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    /** The frame that ties the strips of a stack together, and a head's fold chevron. */
    void paintStackFrame (juce::Graphics& g);
    /** Where a press folds a stack head: the right half of the latency row, 5 px taller
        above and below. */
    juce::Rectangle<int> stackFoldZone() const;

    //==============================================================================
    // Routing picks, list rebuilds and port renaming (ChannelStripPicks.cpp,
    // ListRebuildQueue.cpp, PortRenaming.cpp; the pickers in RoutingPickers.cpp and
    // AppCapturePicker.cpp).

    /** Runs the strip's waiting list rebuild now; nothing when none waits. */
    void rebuildListsIfDirty();
    /** Toggles one destination in the output list: additive or exclusive by its kind. */
    void toggleOutput (int destinationId);
    /** Toggles the Sample Pads (0x0FFFFFF1) or the Player (0x0FFFFFF2) as an input. */
    void toggleInputSource (int marker);
    /** Applies a pick of a non-application input from the input picker. */
    void pickInputSource (int sourceId);
    /** The rename menu of port (type, index): Rename "name" and Reset name; `done` (may be
        empty) runs when a rename or reset has finished, never when the menu is dismissed. */
    void showIoRenameMenu (int portType, int index, std::function<void()> done);
    /** The rename menu of the port behind a routing id (nothing for ids without a port). */
    void showRenameForPickerId (bool isOutput, int routingId, std::function<void()> done);

    bool listRebuildQueued = false;   ///< the strip waits in the list rebuild queue
    bool listRebuildFull = false;     ///< the waiting rebuild also refills the send lists

    /** The strip's settings captured from its controls now. */
    StripSettings currentStripSettings() override;

    //==============================================================================
    // Insert slots and plug-in loading (ChannelStripInsertSlots.cpp, ChannelStripInsertMoves.cpp,
    // ChannelStripInsertList.cpp). Slots are 0..3; any other slot number does nothing.

    /** Puts `effect` (or none) into the slot: closes its editor, swaps the engine's pointer,
        then retires the previous effect. */
    void setSlotEffect (int slot, std::unique_ptr<InsertEffect> effect);
    /** Retires a removed effect: an unbypassed reverb or delay rings out at the fader gain
        (silent when muted), any other goes to the engine's retire list (deleted at once
        without an engine). */
    void retireRemovedEffect (std::unique_ptr<InsertEffect> effect, bool wasBypassed);
    /** Starts loading a hosted plug-in into the slot; `params` are restored on completion. */
    void startPluginLoad (int slot, int pluginId, const juce::String& name, const juce::String& state,
                          std::vector<double> params, bool openEditor);
    /** What a plug-in load carries to its completion. */
    struct PluginLoadTicket
    {
        juce::Component::SafePointer<ChannelStrip> strip;
        int slot = -1;
        int pluginId = 0;
        int generation = 0;
        bool openEditor = false;
    };
    /** A load's completion: stale results are deleted without a message. */
    static void onPluginLoaded (const PluginLoadTicket& ticket, std::unique_ptr<InsertEffect> effect,
                                const juce::String& error);
    void closeInsertEditor (int slot);
    /** Sets all four slots: chooser ids, bypass switches and effects. */
    void installInsertSlots (const std::array<int, numInsertSlots>& ids, const std::array<bool, numInsertSlots>& bypass,
                             std::array<std::unique_ptr<InsertEffect>, numInsertSlots> effects);
    void removeInsertSlot (int slot);
    /** Copies the source's slot into this strip; returns the slot it landed in (-1: none). */
    int copyInsertFrom (ChannelStrip& source, int sourceSlot, int targetSlot, bool exactSlot);
    void moveInsertWithinStrip (int from, int to);
    /** The strip and slot under a point of the top-level component (null when none). */
    ChannelStrip* findInsertDropTarget (juce::Point<int> windowPosition, int& slot);
    /** Repeats a user's choice in a slot on the edit targets. */
    void propagateSlotChange (int slot, int id);
    void refreshInsertRowCount();
    void refreshInsertSlotBox (int slot);
    /** Gives the item of a slot's plug-in the text its effect calls for: its name while it
        runs or loads, "<name> (off)" while it is kept off after it stopped the program
        (its file there), "<name> (missing)" once the slot has given up on it otherwise (not
        known, file gone, not made). */
    void refreshPluginItemText (int slot);
    /** Whether the slot holds a plug-in id whose plug-in is not running and not loading. */
    bool isPluginMissing (int slot) const;
    /** The same for plug-in `id` in the slot, chosen or about to be. */
    bool isPluginMissing (int slot, int id) const;
    /** Tries the slot's missing plug-in again with its kept settings (it was chosen again). */
    void retryPluginLoad (int slot);
    /** Loads the slot's plug-in again when it was missing from the host's list or its file
        was gone and the host can make it now (a scan brought it back). */
    void reloadWaitingPlugin (int slot);
    void fillInsertEffectList (InsertSlotBox& box, int slot, int currentId);
    void addInsertSlotItem (int slot, int id, const juce::String& name);
    /** Index of the last slot whose id is above 1, -1 when none. */
    int highestUsedInsertSlot() const;
    /** The state text a save stores for the slot's plug-in (empty for other slots). */
    juce::String insertPluginStateForSave (int slot);

    //==============================================================================
    // Filter side-chain followers (ChannelStripFilterSc.cpp).

    /** Stores a filter's (0 high-pass, 1 low-pass) follower settings, clamped; pushes them
        when `push` is set; refreshes the knob texts. */
    void setFilterScSettings (int filter, const FilterScSettings& settings, bool push);
    /** The right-click menu of a filter knob: its learn items (opened asynchronously). */
    void showFilterScMenu (int filter);
    juce::PopupMenu buildFilterScMenu (int filter);
    void onFilterScMenuResult (int filter, int result);
    /** The panel's name of a side-chain source: its name, "(not here)", or "None". */
    juce::String filterScSourceName (int sourceId);
    /** The side-chain panel of a filter, wired to this strip (showFilterScPanel shows it). */
    std::unique_ptr<FilterScPanel> makeFilterScPanel (int filter);
    /** The menu of knob 0..4 of a filter's panel, and its result. */
    juce::PopupMenu buildScKnobMenu (int filter, int knob);
    void onScKnobMenuResult (FilterScPanel* panel, int filter, int knob, int result);

    /** Per slot: a saved plug-in state the plug-in rejected, and the plug-in's own state
        just after it did; the saved text is kept until the plug-in's state moves on. */
    std::array<juce::String, numInsertSlots> rejectedPluginState;
    std::array<juce::String, numInsertSlots> rejectedPluginBaseline;
    /** Per slot: a built-in id that made no effect, not tried again while it stays chosen. */
    std::array<std::int32_t, numInsertSlots> failedBuiltInId {};
    /** Per slot: the chooser's selected id as the tick's reconciliation last read it. */
    std::array<SelectedIdCache, numInsertSlots> insertIdCache;
    /** Per filter: the live cutoff the knob marks (Hz, 0 none) and the caption tag. */
    std::array<float, 2> shownLiveCutoff {};
    std::array<juce::String, 2> filterScTags;
    /** Per filter: source, amount and live cutoff (rounded) and the source strip's name
        that the knob text was made from. */
    std::array<std::array<int, 3>, 2> filterHelpKeys { { { -1, 0, 0 }, { -1, 0, 0 } } };
    std::array<juce::String, 2> filterHelpNames;

    //==============================================================================
    // Members, in construction order.

    /** The last size of each insert slot's editor window; 0 = none. */
    struct EditorSize
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    std::array<EditorSize, numInsertSlots> editorSizes {};

    // Stacking: the bus a Channel Sum stack feeds, its head, the pads flag, the member's
    // output before it joined, the head's folded state; the position marker is not stored
    // (1 first, 2 middle, 3 last, 4 only member, 0 none).
    std::int32_t stackOf = 0;
    bool stackHead = false;
    bool padsChannel = false;
    std::int32_t stackPrevOut = 0;
    bool stackCollapsed = false;
    std::int32_t stackPosition = 0;

    // Hooks to the mixer, set after construction.
    std::function<void()> onSumSelected;
    std::function<void()> onRemoveStack;
    std::function<void()> onToggleStackCollapsed;
    std::function<void (int bus)> onBusNeeded;
    std::function<void (int group)> onGroupNeeded;
    std::function<void()> onAddChannel;
    std::function<void()> onDeleteSelected;
    std::function<void()> onDuplicateSelected;

    IoRenameListener inputRenameListener;
    IoRenameListener outputRenameListener;
    std::array<IoRenameListener, 8> portRenameListeners;

    std::function<void (ChannelStrip&)> onStripDragStart;
    std::function<void (ChannelStrip&, juce::Point<int> screenPoint)> onStripDragMove;
    std::function<void (ChannelStrip&, juce::Point<int> screenPoint)> onStripDragEnd;

    /** The rectangles of the layout pass, strip coordinates. */
    struct SectionAreas
    {
        juce::Rectangle<int> preset, input, filter, insert, sends, output, pan, icon, fader, mute,
                             latency, name, badge, hpfCaption, lpfCaption, hpfKnob, lpfKnob;
    };
    SectionAreas areas;
    std::int32_t groupNumber = 0;
    juce::Rectangle<int> inputControlsArea;

    PresetComboBox presetBox;
    juce::TextButton presetPrevButton { "<" };
    juce::TextButton presetNextButton { ">" };
    juce::TextButton copyButton { "C" };
    juce::TextButton pasteButton { "P" };
    juce::TextButton savePresetButton { "S" };
    juce::TextButton resetButton { "R" };

    ArrowSafeComboBox inputBox;
    SendLevelKnob gainKnob { -24.0f, 6.0f, 0.0f };
    juce::TextButton phaseButton { "INV" };
    PencilButton appCaptureButton;
    std::array<std::int32_t, EngineChannel::numExtraSources> extraAppHashes;   ///< -1 empty
    std::array<std::int32_t, EngineChannel::numExtraInputs> extraInputIds {};  ///< 0 empty
    std::array<std::int32_t, EngineChannel::numExtraOutputs> outputExtra {};   ///< further outputs; 0 empty
    bool appMono = false;

    ArrowSafeComboBox midiPortBox;
    ArrowSafeComboBox midiChannelBox;
    juce::StringArray midiPortNames;
    juce::String midiPortName;

    std::array<FilterHoverListener, 2> filterHover;
    FilterKnob hpfKnob;
    FilterKnob lpfKnob;
    juce::Label hpfLabel;
    juce::Label lpfLabel;
    std::array<ScChip, 2> scChips;
    std::array<FilterScSettings, 2> filterSc {};

    // Cutoff labels: hover, shown, show-until (millisecond counter, 0 none) per filter,
    // and the pin that keeps applied settings from starting the display.
    std::array<bool, 2> filterHovered {};
    std::array<bool, 2> filterLabelShown {};
    std::array<std::uint32_t, 2> filterShowUntil {};
    bool filterLabelPin = false;

    std::array<InsertSlotBox, numInsertSlots> insertBoxes;
    std::array<InsertBypassButton, numInsertSlots> bypassButtons;
    std::array<HoverRelay, numInsertSlots> bypassHoverRelays;
    std::array<HoverRelay, numSendSlots> sendMuteHoverRelays;

    std::array<bool, numInsertSlots> insertSlotSelected {};
    std::array<bool, numSendSlots> sendSlotSelected {};

    std::array<std::unique_ptr<InsertEffect>, numInsertSlots> insertEffects;
    std::array<std::unique_ptr<EffectWindow>, numInsertSlots> insertEditors;

    juce::Component insertContent;
    SmoothViewport insertViewport;
    juce::Component sendContent;
    SmoothViewport sendViewport;

    // Linked insert parameters: the effect (address, type id and parameter count) and the
    // values each slot had at the last push (ChannelStripLinkedParams.cpp).
    std::array<const InsertEffect*, numInsertSlots> seenInsertEffects {};
    std::array<std::int32_t, numInsertSlots> seenInsertTypeIds {};
    std::array<std::int32_t, numInsertSlots> seenInsertParamCounts {};
    std::array<std::array<float, InsertEffect::maxParams>, numInsertSlots> seenParamValues {};

    // Per insert slot: linked change pending, user pick, list built and for which id, the
    // last insert id, the plug-in id being loaded and the load generation.
    std::array<bool, numInsertSlots> suppressEditorOpen {};
    std::array<bool, numInsertSlots> userPicked {};
    std::array<bool, numInsertSlots> listBuilt {};
    std::array<std::int32_t, numInsertSlots> listBuiltForId {};
    std::array<std::int32_t, numInsertSlots> lastInsertId {};
    std::array<std::int32_t, numInsertSlots> pendingPluginId {};
    std::array<std::int32_t, numInsertSlots> loadGeneration {};

    // Hosted plug-ins of the slots: a failed id (and whether it is one kept off), the values
    // and state to restore when a load completes, and the state and name kept while a
    // plug-in is loading, missing or kept off.
    std::array<std::int32_t, numInsertSlots> failedPluginId {};
    std::array<bool, numInsertSlots> keptOffSlot {};
    std::array<bool, numInsertSlots> waitingForPlugin {};   // failed as not known or its file gone
    std::array<std::vector<double>, numInsertSlots> pendingPluginParams;
    std::array<juce::String, numInsertSlots> pendingPluginState;
    std::array<juce::String, numInsertSlots> keptPluginState;
    std::array<juce::String, numInsertSlots> keptPluginName;

    // Row scrolling.
    bool suppressAutoScroll = false;
    std::int32_t lastHighestUsedSlot = -1;
    std::int32_t lastHighestUsedSend = -1;
    std::int32_t insertMoreRowsDrawn = -1;
    std::int32_t sendMoreRowsDrawn = -1;

    std::array<juce::Rectangle<int>, numInsertSlots> insertSlotRects;

    std::array<InsertSlotBox, numSendSlots> sendBoxes;
    std::array<SendLevelKnob, numSendSlots> sendKnobs { { { -60.0f, 12.0f, -60.0f }, { -60.0f, 12.0f, -60.0f },
                                                         { -60.0f, 12.0f, -60.0f }, { -60.0f, 12.0f, -60.0f } } };
    std::array<PrePostButton, numSendSlots> prePostButtons;
    std::array<PrePostButton, numSendSlots> sendMuteButtons;

    ArrowSafeComboBox outputBox;
    PanKnob panKnob;
    FaderSlider fader;
    FaderValueBox faderValueBox { fader };
    LearnClicker learnClicker { *this };
    juce::Label peakLabel;
    RoundToggle muteToggle { "M", juce::Colour (0xffe04040) };
    RoundToggle soloToggle { "S", juce::Colour (0xffe0c040) };
    RoundToggle safeToggle { "SAFE", juce::Colour (0xff4080e0) };
    juce::Label latencyLabel;

    ChannelType channelType;
    std::int32_t channelIndex;
    bool selected = false;
    std::int32_t ownWidth = 0;    ///< pixels; 0 or less = the configured width
    bool hidden = false;
    juce::String channelName;
    juce::Colour colour { 0xff4a4a50 };
    int icon = 0;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::int32_t stripPosition = 0;   ///< among the visible strips, from 1
    std::int32_t stripCount = 0;      ///< number of visible strips

    std::unique_ptr<A11y::Proxy> nameA11y;
    std::array<std::unique_ptr<A11y::Proxy>, numSections> sectionA11y;
    std::unique_ptr<A11y::Proxy> iconA11y;
    std::unique_ptr<A11y::Proxy> inputWidthA11y;
    std::unique_ptr<A11y::Proxy> peakResetA11y;

    bool sectionDragging = false;
    std::int32_t sectionDragKind = 0;   ///< the section dragged by its caption: 0 none, 1 inserts, 2 sends
    bool lassoActive = false;
    int lassoStartX = 0;          ///< the lasso's press position, parent coordinates
    bool stripDragging = false;
    juce::Point<int> pressPosition;   ///< the last press on the body, strip coordinates
    bool lassoArmed = false;
    bool pendingToggle = false;       ///< a click on a selected strip, decided on release
    bool pressedOutsideName = true;
    juce::Rectangle<int> foldChevronBox;   ///< a stack head's fold chevron, as last painted

    ChildClickSelect childClickSelect { *this };
    EngineChannel engineChannel;
    double lastFaderValue = 0.0;
    bool faderFanOutGuard = false;

    // Meter: the two shown levels (dB), the peak and meter click areas, the held peak
    // (dB) and its hold count, and the area of the meter overlay.
    float meterLevelL = -100.0f;
    float meterLevelR = -100.0f;
    juce::Rectangle<int> peakArea;
    juce::Rectangle<int> meterArea;
    float heldPeak = -100.0f;
    std::int32_t peakHoldTicks = 0;
    juce::Rectangle<int> meterOverlayArea;
    int meterSource = 2;           ///< 0 Input, 1 Pre Fader, 2 Post Fader
    juce::String faderValueText;   ///< the fader value box's text at the last push

    /** What the push's texts were last made from, so an idle push makes no text. */
    struct PushedReadouts
    {
        std::int32_t latency = -1, pdcDelay = -1;
        double sampleRate = 0.0;
        float heldPeak = std::numeric_limits<float>::quiet_NaN();
        double faderValue = std::numeric_limits<double>::quiet_NaN();
        bool faderLearning = false;
    };
    PushedReadouts pushedReadouts;
    MeterOverlay meterOverlay { *this };
    int presetPartsToSave = 63;    ///< bit mask of the preset parts
    int currentPresetId = 1;
    int presetCount = 0;           ///< entries in the preset box

private:
    void buildPresetRow();
    void buildInputSection();
    void buildFilterSection();
    void buildInsertSlot (int slot);
    void buildSendSlot (int slot);
    void buildOutputAndFader();
    void buildAccessibilityProxies();
    void registerWithEngine();
    void detachFromEngine();
    void setFilterLabel (int filter, double hz);
    void filterChanged (int filter);
    RoundToggle& sameToggleOf (ChannelStrip& other, const RoundToggle& mine);

    /** Hides a cutoff label once its show-until time has passed. */
    class FilterLabelTimer : public juce::Timer
    {
    public:
        explicit FilterLabelTimer (ChannelStrip& owner) : strip (owner) {}
        void timerCallback() override;

    private:
        ChannelStrip& strip;
    };

    bool inWheelRouting = false;
    FilterLabelTimer filterLabelTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};

//==============================================================================
/** The default name of a strip: "Audio ", "Inst ", "Aux ", "Group " and the index,
    "Master", or the translated "Channel" for any other type. */
juce::String defaultStripName (ChannelStrip::ChannelType type, int index);

/** The name a new strip gets: defaultStripName of its type and index. */
juce::String defaultChannelName (const ChannelStrip& strip);

/** Whether the strip's main input is mono: a hardware mono channel, or a captured
    application with the mono flag set. */
bool isMonoInput (const ChannelStrip& strip);

/** The selected id of a box that the user cannot type into, as getSelectedId gives it (0
    when the id names no item, whose text would then be empty), without walking the item
    list, which allocates. */
int selectedIdOf (juce::ComboBox& box);

/** The width classes of a strip: narrow below 58 px, medium 58..71, wide from 72. */
enum class StripWidthClass { narrow, medium, wide };
StripWidthClass stripWidthClass (int width) noexcept;

/** The learn target id of a strip control: the strip's id text, "/" and the learn name. */
juce::String learnTargetId (const ChannelStrip& strip, const juce::String& learnName);

/** Whether the strip is a Group or a Master strip. */
bool isGroupOrMaster (const ChannelStrip& strip);

/** Whether the strip has an input gain and a phase switch (Audio and Aux strips). */
bool hasInputTrim (const ChannelStrip& strip);

/** The search scope of an insert list's search entry: 0x3fffff00 → 0, 0x3fffff04 → 1,
    0x3fffff05 → 2, 0x3fffff06 → 3; -1 for any other id. */
int insertMenuChoiceIndex (int itemId) noexcept;

/** True for the strip types that take an input source: Audio, Instrument and Aux. */
inline bool isAudioInstrumentOrAux (const ChannelStrip& s) noexcept
{
    const auto t = s.getType();
    return t == ChannelStrip::ChannelType::audio || t == ChannelStrip::ChannelType::instrument
        || t == ChannelStrip::ChannelType::aux;
}

} // namespace ondrel
