/*
 * Builds a mixer channel strip, wires its controls and takes it out of the shared state again when
 * it is destroyed. The constructor registers the channel with the engine and then runs the build
 * steps section by section; buildOutputAndFader comes last because it also completes the input,
 * filter and send controls made earlier. The control callbacks forward to member functions, with
 * the slot index k where a section repeats. Lasso, learn, selection, slot painting and insert
 * dragging keep state outside the strip, and the destructor clears what still points to it.
 */
#include "strip/ChannelStrip.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/RoutingIds.h"
#include "strip/widgets/PresetPopup.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripDragStates.h"
#include "strip/StripPicture.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"

#include <cmath>

namespace ondrel
{

namespace
{
using Type = ChannelStrip::ChannelType;

// The constructor passes the strip's own initial colour as the fallback, so a master strip keeps
// that colour.
juce::Colour colourFor (Type type, juce::Colour fallback)
{
    switch (type)
    {
        case Type::audio:      return juce::Colour (0xff4a6488);
        case Type::instrument: return juce::Colour (0xff7a56b0);
        case Type::aux:        return juce::Colour (0xff5a8a3c);
        case Type::group:      return juce::Colour (0xffb27430);
        case Type::master:
        default:               return fallback;
    }
}

int iconFor (Type type)
{
    switch (type)
    {
        case Type::master:     return 8;
        case Type::group:      return 11;
        case Type::aux:        return 12;
        case Type::instrument: return 4;
        case Type::audio:
        default:               return 0;
    }
}

/** An overlay button the keyboard, screen readers and learned controls reach, but that is
    never drawn and never takes a click. */
void hideOverlay (juce::Component& c)
{
    // Zero alpha instead of setVisible (false): a component that is not visible could not take the
    // keyboard focus.
    c.setAlpha (0.0f);
    c.setInterceptsMouseClicks (false, false);
}

void setUpFilterKnob (FilterKnob& knob, double hz)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    // 1000 Hz at mid travel.
    const auto skew = std::log (0.5) / std::log ((1000.0 - 20.0) / (20000.0 - 20.0));
    knob.setNormalisableRange ({ 20.0, 20000.0, 0.0, skew, false });
    // The range must be set first: a slider holds its value within its range, and the default
    // range would cut 20000 Hz down.
    knob.setValue (hz, juce::dontSendNotification);
    // Angles run clockwise from twelve o'clock: 225 degrees is the lower left, 495 degrees the
    // lower right, a sweep of 270 degrees. The last argument stops a drag at the ends instead of
    // wrapping round.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // A double-click, or a click with Alt held, brings back the value the knob was built with.
    knob.setDoubleClickReturnValue (true, hz, juce::ModifierKeys::altModifier);
}

void setUpViewport (SmoothViewport& viewport, juce::Component& content)
{
    // False leaves the content with the strip; the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    // No scroll bars are shown, yet vertical scrolling still works without one; horizontal
    // scrolling does not.
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.horizontalWheelToParent = true;
    // Clicks on the bare content pass through it, while the slots inside still get theirs.
    content.setInterceptsMouseClicks (false, true);
}

void styleCaptionLabel (juce::Label& label, juce::Colour colour, bool bold)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (9.0f, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

//==============================================================================
juce::String defaultStripName (ChannelStrip::ChannelType type, int index)
{
    // The master has no number, so its index is ignored. A type without a case of its own ends at
    // the general name below.
    switch (type)
    {
        case Type::audio:      return "Audio " + juce::String (index);
        case Type::instrument: return "Inst " + juce::String (index);
        case Type::aux:        return "Aux " + juce::String (index);
        case Type::group:      return "Group " + juce::String (index);
        case Type::master:     return "Master";
        default:               break;
    }

    return translate ("Channel");
}

//==============================================================================
ChannelStrip::ChannelStrip (ChannelType type, int index)
    : channelType (type), channelIndex (index)
{
    extraAppHashes.fill (-1);

    channelName = defaultStripName (type, index);
    setOpaque (true);
    // The component owns the picture from here on and deletes it.
    setCachedComponentImage (new StripPicture (*this));
    colour = colourFor (type, colour);

    buildAccessibilityProxies();
    // True extends the listening to nested children, so a press on a control inside the strip is
    // heard as well. The destructor removes the listener.
    addMouseListener (&childClickSelect, true);
    getProperties().set ("channelStrip", true);
    refreshHelpTips();
    registerWithEngine();

    buildPresetRow();
    buildRoutingCandidates (*this, noInput, 1, false);
    icon = iconFor (type);
    buildInputSection();
    buildFilterSection();

    setUpViewport (insertViewport, insertContent);
    addAndMakeVisible (insertViewport);

    for (int k = 0; k < numInsertSlots; ++k)
        buildInsertSlot (k);

    setUpViewport (sendViewport, sendContent);
    addAndMakeVisible (sendViewport);

    for (int k = 0; k < numSendSlots; ++k)
        buildSendSlot (k);

    // The entries are written out one by one. With a larger numSendSlots the rest would be 0 and
    // not emptySlotId.
    const std::array<int, numSendSlots> noSends { emptySlotId, emptySlotId, emptySlotId, emptySlotId };
    rebuildSendBoxes (*this, &noSends, false);
    buildOutputAndFader();
}

// Runs before the visible controls are added, so the proxies lie behind them. The menu and name
// actions go through postDeferred and run once the press handler has returned.
void ChannelStrip::buildAccessibilityProxies()
{
    A11y::ProxyActions nameActions;
    nameActions.onPress = [this] { postDeferred ([] (ChannelStrip& s) { s.showNameEditor(); }); };
    nameA11y = std::make_unique<A11y::Proxy> (translate ("Channel name"), translate ("Press to rename this channel."),
                                              std::move (nameActions));
    addAndMakeVisible (*nameA11y);

    makeAccessibleAction (iconA11y, [] (ChannelStrip& s) { s.showIconPicker(); });
    makeAccessibleAction (peakResetA11y, [] (ChannelStrip& s) { s.resetPeakHold(); });
    makeAccessibleAction (inputWidthA11y, [] (ChannelStrip& s) { s.toggleInputWidth(); });

    for (int i = 0; i < numSections; ++i)
    {
        // Pressing and asking for a menu do the same. The index is captured by value because the
        // action runs after this loop has ended.
        const auto openMenu = [this, i] { postDeferred ([i] (ChannelStrip& s) { s.showSectionMenu (i); }); };
        A11y::ProxyActions actions;
        actions.onPress = openMenu;
        actions.onShowMenu = openMenu;

        auto& proxy = sectionA11y[(size_t) i];
        proxy = std::make_unique<A11y::Proxy> (juce::String(), juce::String(), std::move (actions));
        addAndMakeVisible (*proxy);
        proxy->setWantsKeyboardFocus (true);
        proxy->setMouseClickGrabsKeyboardFocus (false);
    }

    // Comes after the makeAccessibleAction calls, as the pointers must be set by now. They can be
    // reached by keyboard, but a mouse click does not move the focus to them.
    for (auto* proxy : { nameA11y.get(), iconA11y.get(), inputWidthA11y.get() })
    {
        proxy->setWantsKeyboardFocus (true);
        proxy->setMouseClickGrabsKeyboardFocus (false);
    }

    refreshAccessibleTitles();
}

// Type, index and input are stored before addChannel, so the engine meets a channel that already
// has them. With no current engine the strip is built without being registered.
void ChannelStrip::registerWithEngine()
{
    engineChannel.type.store ((std::int32_t) channelType);
    engineChannel.index.store (channelIndex);
    engineChannel.inputId.store (noInput);

    if (auto* engine = AudioEngine::current())
        engine->addChannel (engineChannel);
}

void ChannelStrip::buildPresetRow()
{
    // Filled while onChange is still empty, so this first fill cannot run onPresetBoxChange.
    refreshPresetList ({});

    presetBox.isDeletable = [this] (const juce::String& name) { return isPresetDeletable (name); };
    presetBox.onDelete = [this] (const juce::String& name) { deletePreset (name); };
    presetBox.onSave = [this] { showSavePresetDialog(); };
    presetBox.onShowFolder = [this] { showPresetFolder(); };
    presetBox.onRename = [this] (const juce::String& name) { renamePreset (name); };
    presetBox.onShowPopup = [this] { return PresetPopup::show (presetBox); };
    presetBox.onChange = [this] { onPresetBoxChange(); };

    presetPrevButton.onClick = [this] { stepPreset (-1); };
    presetNextButton.onClick = [this] { stepPreset (1); };
    copyButton.onClick = [this] { showCopyChannelDialog(); };
    pasteButton.onClick = [this] { onPastePressed(); };
    savePresetButton.onClick = [this] { showSavePresetDialog(); };
    resetButton.onClick = [this] { onResetPressed(); };

    addAndMakeVisible (presetBox);

    for (auto* b : { &presetPrevButton, &presetNextButton, &copyButton, &pasteButton, &savePresetButton, &resetButton })
        addAndMakeVisible (*b);
}

void ChannelStrip::buildInputSection()
{
    inputBox.onChange = [this] { onInputBoxChange(); };
    addAndMakeVisible (inputBox);

    appCaptureButton.setTooltip (translate ("App Capture: pick an application as this channel's input, or add more to sum them together."));
    appCaptureButton.onClick = [this] { showAppCaptureMenu(); };
    addAndMakeVisible (appCaptureButton);
    refreshInputExtras (*this);

    // A combo box takes no item with an empty text, which a translation might give.
    if (const auto all = translate ("All"); all.isNotEmpty())
        midiChannelBox.addItem (all, 1);

    // Item ids are one above the channel, as id 1 is "All": channel 1 has id 2 and channel 16 has
    // id 17.
    for (int channel = 1; channel <= 16; ++channel)
        midiChannelBox.addItem (juce::String (channel), channel + 1);

    // Selected silently and before onChange is set, so building the strip does not count as a
    // choice by the user.
    midiChannelBox.setSelectedId (1, juce::dontSendNotification);
    midiChannelBox.setTooltip (helpText ("h.s.midiChannel"));
    midiChannelBox.onChange = [this] { onMidiChannelBoxChange(); };
    addAndMakeVisible (midiChannelBox);

    midiPortBox.onChange = [this] { onMidiPortBoxChange(); };
    addAndMakeVisible (midiPortBox);
    refreshMidiInputBox();

    addAndMakeVisible (gainKnob);
    gainKnob.onInteraction = [this] { repaint(); };
    gainKnob.onResetToDefault = [this] { resetGainOfTargets(); };
    gainKnob.onValueNudged = [this] (float delta) { nudgeGainOfTargets (delta); };

    // The button flips its own state on a click; its onClick is set later, in buildOutputAndFader.
    phaseButton.setClickingTogglesState (true);
    phaseButton.getProperties().set ("tinyText", true);
    phaseButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
    phaseButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe04040));
    addAndMakeVisible (phaseButton);
}

void ChannelStrip::buildFilterSection()
{
    // Each filter starts at the open end of its range, 20 Hz for the high-pass and 20000 Hz for
    // the low-pass, which is also its reset value.
    setUpFilterKnob (hpfKnob, 20.0);
    setUpFilterKnob (lpfKnob, 20000.0);
    lpfKnob.getProperties().set ("arcFromEnd", true);

    styleCaptionLabel (hpfLabel, juce::Colour (0xff909098), false);
    styleCaptionLabel (lpfLabel, juce::Colour (0xff909098), false);

    hpfKnob.onValueChange = [this] { onHpfKnobChange(); };
    lpfKnob.onValueChange = [this] { onLpfKnobChange(); };

    // Both labels read "off" from the start; a new strip does not pop its labels up.
    filterLabelPin = true;
    // setUpFilterKnob set the values without notification, so both handlers are run once by hand
    // to bring what depends on them into line.
    onHpfKnobChange();
    onLpfKnobChange();
    filterLabelPin = false;

    panKnob.onPanNudged = [this] (float delta) { nudgePanOfTargets (delta); };
    panKnob.onWidthNudged = [this] (float delta) { nudgeWidthOfTargets (delta); };
    panKnob.onCentred = [this] (bool widthToo) { centrePanOfTargets (widthToo); };

    addAndMakeVisible (hpfKnob);
    addAndMakeVisible (lpfKnob);

    // Index 0 is the high-pass and 1 the low-pass, in scChips, filterSc and filterHover alike.
    for (int k = 0; k < 2; ++k)
    {
        const auto name = translate (k == 0 ? "HPF" : "LPF");
        auto& chip = scChips[(size_t) k];
        chip.isLit = [this, k] { return filterSc[(size_t) k].src > 0; };
        chip.setTitle (translate ("{1} sidechain", name));
        chip.setDescription (translate ("Opens the {1} sidechain panel: the cutoff follows the level of another channel",
                                        name));
        chip.setTooltip (translate ("{1} sidechain: the cutoff follows the level of another channel (orange = on). Right-click the knob for the menu.",
                                    name));
        chip.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        chip.onClick = [this, k] { showFilterScPanel (k); };
        addAndMakeVisible (chip);
    }

    // Shown only while hovered, dragged or just changed (refreshFilterLabels).
    addChildComponent (hpfLabel);
    addChildComponent (lpfLabel);
}

// Fills and selects the box before setting onChange, so the initial "- Empty -" does not run
// onInsertBoxChange. The bypass button lies over the box as a hidden overlay.
void ChannelStrip::buildInsertSlot (int k)
{
    auto& box = insertBoxes[(size_t) k];
    auto& bypass = bypassButtons[(size_t) k];

    box.getProperties().set ("bigMenu", true);

    if (const auto empty = translate ("- Empty -"); empty.isNotEmpty())
        box.addItem (empty, emptySlotId);

    box.onBeforePopup = [this, k] { onInsertListOpening (k); };
    box.setSelectedId (emptySlotId, juce::dontSendNotification);
    box.onChange = [this, k] { onInsertBoxChange (k); };
    box.onBodyClick = [this, k] { return openInsertEditor (k); };
    box.onSameChoice = [this, k] { retryPluginLoad (k); };
    box.onRightClick = [this, k] (const juce::MouseEvent&)
    {
        // An id up to emptySlotId means that nothing is loaded, so there is no slot menu to show
        // and the handler returns false.
        if (insertBoxes[(size_t) k].getSelectedId() <= emptySlotId)
            return false;

        showInsertSlotMenu (k);
        return true;
    };
    box.onShiftClick = [this, k] { toggleSlotSelection (false, k); };
    box.onClickRelease = [this] { clearSlotSelection(); };
    // The three drag handlers belong together: only the start names the slot, and the later two go
    // on from what beginInsertDrag set up.
    box.onDragStart = [this, k] (const juce::MouseEvent& e) { beginInsertDrag (k, e); };
    box.onDragMove = [this] (const juce::MouseEvent& e) { updateInsertDragTarget (e); };
    box.onDrop = [this] (const juce::MouseEvent& e) { finishInsertDrag (e); };
    insertContent.addAndMakeVisible (box);

    // A Ctrl drag paints a toggle across slots. Its state is shared by all strips, which is why
    // the destructor resets it when this strip takes part.
    box.onCtrlClick = [this, k] (const juce::MouseEvent& e) { beginSlotTogglePaint (false, k, e); };
    box.onCtrlDrag = [this] (const juce::MouseEvent& e) { continueSlotTogglePaint (e); };
    box.onCtrlUp = [this] (const juce::MouseEvent&) { endSlotTogglePaint(); };
    // The captured reference names an element of bypassButtons, not a local object, so it lasts as
    // long as the strip.
    box.onHover = [&bypass] (const juce::MouseEvent&) { hideOverlay (bypass); };

    bypass.setButtonText ("B");
    bypass.setClickingTogglesState (true);
    bypass.onClick = [this, k] { onBypassClicked (k); };
    bypassHoverRelays[(size_t) k].onHover = [&bypass] { hideOverlay (bypass); };
    // The button keeps a plain pointer to its listener, so the relay is an array member and not a
    // local.
    bypass.addMouseListener (&bypassHoverRelays[(size_t) k], false);
    bypass.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
    bypass.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe0c040));
    hideOverlay (bypass);
    insertContent.addAndMakeVisible (bypass);
    // The number counts from 0: the first slot is "bypass0". Changing this scheme would change the
    // id each control is known by.
    setLearnId (bypass, "bypass" + juce::String (k));
}

// Sets up the box, knob and buttons of one send. The box gets its list from rebuildSendBoxes, and
// its popup and right-click handlers from buildOutputAndFader, so neither is complete when this
// returns.
void ChannelStrip::buildSendSlot (int k)
{
    auto& box = sendBoxes[(size_t) k];
    auto& knob = sendKnobs[(size_t) k];
    auto& mute = sendMuteButtons[(size_t) k];

    box.setSelectedId (emptySlotId, juce::dontSendNotification);
    box.onChange = [this, k] { onSendBoxChange (k); };
    sendContent.addAndMakeVisible (box);
    sendContent.addAndMakeVisible (knob);

    box.onCtrlClick = [this, k] (const juce::MouseEvent& e) { beginSlotTogglePaint (true, k, e); };
    box.onCtrlDrag = [this] (const juce::MouseEvent& e) { continueSlotTogglePaint (e); };
    box.onCtrlUp = [this] (const juce::MouseEvent&) { endSlotTogglePaint(); };
    box.onHover = [&mute] (const juce::MouseEvent&) { hideOverlay (mute); };
    box.onShiftClick = [this, k] { toggleSlotSelection (true, k); };
    box.onClickRelease = [this] { clearSlotSelection(); };
    box.onDragStart = [this, k] (const juce::MouseEvent& e) { beginSendDrag (k, e); };
    box.onDrop = [this] (const juce::MouseEvent& e) { dropSends (e); };

    sendMuteHoverRelays[(size_t) k].onHover = [&mute] { hideOverlay (mute); };

    knob.onInteraction = [this] { repaint(); };
    knob.onResetToDefault = [this, k] { resetSendOfTargets (k); };
    knob.onCtrlClick = [this, k] { toggleSendMuteOfTargets (k); };
    knob.onValueNudged = [this, k] (float delta) { nudgeSendOfTargets (k, delta); };
    knob.ctrlClickEnabled = true;
    knob.wheelNeedsAlt = false;

    prePostButtons[(size_t) k].setClickingTogglesState (false);

    mute.muteStyle = true;
    // Unlike the bypass button, this one does not flip by itself on a click; onSendMuteClicked has
    // to bring about the new state.
    mute.setClickingTogglesState (false);
    mute.setTooltip (helpText ("h.s.sendMute"));
    mute.onClick = [this, k] { onSendMuteClicked (k); };
    mute.addMouseListener (&sendMuteHoverRelays[(size_t) k], false);
    hideOverlay (mute);
    sendContent.addAndMakeVisible (mute);
    setLearnId (mute, "sendmute" + juce::String (k));

    knob.onRightClick = [this, k] { showSendKnobMenu (k); };
    sendContent.addAndMakeVisible (prePostButtons[(size_t) k]);
}

// Must follow the other build steps, since it adds handlers to the input box, the send boxes, the
// filter knobs, the gain knob and the phase button.
void ChannelStrip::buildOutputAndFader()
{
    outputBox.onChange = [this] { onOutputBoxChange(); };
    outputBox.onShowPopup = [this] { showOutputMenu(); return true; };
    inputBox.onShowPopup = [this] { showInputMenu(); return true; };
    addAndMakeVisible (outputBox);
    // The flag tells the two boxes apart: false is the input, true the output.
    inputBox.onRightClick = [this] (const juce::MouseEvent& e) { return renamePortOf (false, e); };
    outputBox.onRightClick = [this] (const juce::MouseEvent& e) { return renamePortOf (true, e); };

    for (int k = 0; k < numSendSlots; ++k)
    {
        auto& box = sendBoxes[(size_t) k];
        box.onShowPopup = [this, k] { showSendMenu (k); return true; };
        box.onRightClick = [this, k] (const juce::MouseEvent&)
        {
            if (sendBoxes[(size_t) k].getSelectedId() <= emptySlotId)
                return false;

            showSendSlotMenu (k);
            return true;
        };
    }

    addAndMakeVisible (panKnob);

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Runs from -60 to 6 in steps of 0.1. Range and value are set before onValueChange, so
    // building the strip does not run onFaderValueChange.
    fader.setRange (-60.0, 6.0, 0.1);
    fader.setValue (0.0, juce::dontSendNotification);
    fader.onRightClick = [this] { showFaderMenu(); };
    fader.onValueChange = [this] { onFaderValueChange(); };
    fader.onDoubleClick = [this] { resetFadersToZero(); };
    addAndMakeVisible (fader);
    addAndMakeVisible (faderValueBox);

    peakLabel.setText ("-1.2", juce::dontSendNotification);
    peakLabel.setJustificationType (juce::Justification::centred);
    peakLabel.setFont (juce::Font (9.0f, juce::Font::bold));
    peakLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd0d0d0));
    addAndMakeVisible (peakLabel);

    for (auto* toggle : { &muteToggle, &soloToggle, &safeToggle })
    {
        addAndMakeVisible (*toggle);
        // The pointer is copied into the lambda. It names a member, so it stays valid after the
        // loop variable is gone.
        toggle->onClick = [this, toggle] { copyToggleToTargets (*toggle); };
        toggle->onDragAcross = [this, toggle] (const juce::MouseEvent& e, bool state) { paintToggleAcross (*toggle, e, state); };
    }

    setLearnId (muteToggle, "mute");
    setLearnId (soloToggle, "solo");
    setLearnId (safeToggle, "safe");
    setLearnId (phaseButton, "inv");

    // One listener per knob, so that setFilterHover learns from its index which of the two was
    // entered or left.
    filterHover[0].onHoverChange = [this] (bool hovered) { setFilterHover (0, hovered); };
    filterHover[1].onHoverChange = [this] (bool hovered) { setFilterHover (1, hovered); };
    hpfKnob.addMouseListener (&filterHover[0], false);
    lpfKnob.addMouseListener (&filterHover[1], false);

    setLearnId (hpfKnob, "hpf");
    setLearnId (lpfKnob, "lpf");

    panKnob.addMenuItems = [this] (juce::PopupMenu& menu) { addPanLearnItems (menu); };
    panKnob.onMenuItem = [this] (int itemId) { onPanMenuResult (itemId); };

    setLearnId (gainKnob, "gain");
    phaseButton.onClick = [this] { onPhaseClicked(); };

    latencyLabel.setText ("0.0 ms", juce::dontSendNotification);
    styleCaptionLabel (latencyLabel, juce::Colour (0xff909098), false);
    // Lets clicks on the label go through to the strip.
    latencyLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (latencyLabel);
}

//==============================================================================
ChannelStrip::~ChannelStrip()
{
    removeMouseListener (&childClickSelect);

    // Without this the shared pointer could still lead to the strip while the rest of it is being
    // torn down. The selection anchor below is cleared for the same reason.
    if (lassoStrip().getComponent() == this)
        lassoStrip() = nullptr;

    auto& learn = stripLearnHooks();

    // Both hooks may be unset, so they are tested before use. The slash marks the end of the
    // strip's id: a strip whose id merely begins with the same text keeps its pending learn.
    if (learn.pendingLearnTarget && learn.cancelLearn && learn.pendingLearnTarget().startsWith (idText() + "/"))
        learn.cancelLearn (true);

    // The editor windows go before detachFromEngine, while the insert pointers are still set.
    for (auto& editor : insertEditors)
    {
        // The member is cleared before the window goes, so nothing finds a dying window.
        auto window = std::move (editor);
        window.reset();
    }

    detachFromEngine();
    nameEditor.reset();   // closed without its text
    unregisterStrip (*this);

    if (selectionAnchor().getComponent() == this)
        selectionAnchor() = nullptr;

    // Either role is enough to end the gesture, as it cannot go on with its source or its current
    // strip gone.
    auto& paint = slotTogglePaint();

    if (paint.sourceStrip.getComponent() == this || paint.currentStrip.getComponent() == this)
        paint.reset();

    auto& drag = insertDragState();

    if (drag.sourceStrip.getComponent() == this || drag.targetStrip.getComponent() == this)
        drag.reset();
}

// The counterpart of registerWithEngine. The insert pointers are cleared even when there is no
// engine; the effects themselves are not deleted here.
void ChannelStrip::detachFromEngine()
{
    // The audio thread reads the insert pointers every block: the channel leaves the
    // engine (under its lock) before they are cleared and the effects can go.
    if (auto* engine = AudioEngine::current())
        engine->removeChannel (engineChannel);

    for (auto& insert : engineChannel.inserts)
        insert.store (nullptr);
}

//==============================================================================
juce::String ChannelStrip::idText() const
{
    // Worked out from type and index on each call, so the text follows a change of either.
    return stripIdText ((int) channelType, channelIndex);
}

// Runs the action later, from the message loop. If the strip is deleted in the meantime the action
// is dropped. It gets the strip as an argument, so callers need not capture a pointer that might
// dangle by then.
void ChannelStrip::postDeferred (std::function<void (ChannelStrip&)> action)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ChannelStrip> (this), action = std::move (action)]
    {
        if (auto* strip = safe.getComponent())
            action (*strip);
    });
}

} // namespace ondrel
