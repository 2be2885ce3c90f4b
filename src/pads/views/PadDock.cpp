/*
 * Builds the pad listing and keeps it in step with the bank. The constructor wires the controls,
 * creates one row per pad and then starts the timer. From then on, timer ticks and the pad actions
 * lead back to refresh(), which copies the bank's values into the controls. User changes go the
 * other way, through the click and knob handlers into the bank, so refresh() sets the switches
 * without notification and moves the knob under knobGuard. Both forms share the same controls:
 * setInWindow() sets inWindow, and the header layout reads it to choose which buttons get a slot.
 */
#include "pads/views/PadDock.h"

#include "core/Translation.h"
#include "ui/OndrelLookAndFeel.h"

#include <cmath>

namespace ondrel
{
namespace
{
enum MoreItem
{
    // Ids start at 1 because a JUCE menu reports 0 when it is dismissed without a choice.
    loadKitMoreItem = 1,
    saveKitMoreItem = 2,
    editorMoreItem = 3
};

constexpr juce::uint32 dockGreyText = 0xff909098, dockLightText = 0xffd8d8dc;

void setUpDockLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    // Clicks pass through the label to the component behind it.
    label.setInterceptsMouseClicks (false, false);
}

void setUpDockToggle (juce::TextButton& button, const juce::String& text, const juce::String& title, const juce::String& tip,
                      juce::uint32 onColour)
{
    button.setButtonText (text);
    // JUCE flips the state before onClick runs, so the click handlers read the new state, not the
    // old one.
    button.setClickingTogglesState (true);
    button.setTitle (title);
    button.setTooltip (tip);
    button.setDescription (tip);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
}
} // namespace

//==============================================================================
PadDock::PadDock (SamplePads& b, std::function<void()> unpin, std::function<void()> openEditor, std::function<void()> hide)
    : bank (b),
      actions (b, *this),
      stopButton (PadIconButton::stop, translate ("Stop all pads"), translate ("Stops every pad that is playing")),
      editorButton (PadIconButton::grid, translate ("Open the pad editor"),
                    translate ("Opens the pad window with the pads, Start and End, Choke, MIDI and the kit")),
      pinButton (PadIconButton::unpin, translate ("Unpin from the mixer"), translate ("Makes the Sample Pads a floating window again")),
      hideButton (PadIconButton::close, translate ("Hide the Sample Pads"), "Hides the listing (View > Sample Pads shows it again)"),
      moreButton (PadIconButton::more, "More", translate ("Load or save a pad kit, open the pad editor")),
      sourceButton (PadIconButton::dropDown, translate ("Record source"),
                    translate ("Chooses what is recorded: the signal of a channel or a bus")),
      onUnpin (std::move (unpin)),
      onOpenEditor (std::move (openEditor)),
      onHide (std::move (hide))
{
    // Only raises a flag in the bank; nothing is stopped within this call.
    stopButton.onClick = [this] { bank.stopAllRequest.store (true); };
    editorButton.onClick = [this] { if (onOpenEditor) onOpenEditor(); };
    // The same callback runs in both forms; setInWindow() changes only the button's icon and
    // texts.
    pinButton.onClick = [this] { if (onUnpin) onUnpin(); };
    hideButton.onClick = [this] { if (onHide) onHide(); };
    moreButton.onClick = [this] { showMoreMenu(); };
    // False means that picking a source here only stores it; the Rec button passes true to start a
    // take afterwards.
    sourceButton.onClick = [this] { showSourceMenu (false); };

    setTitle (translate ("Sample Pads"));
    setDescription (translate ("The Sample Pads as a listing, at the right of the master channel"));
    setOpaque (true);
    setWantsKeyboardFocus (false);

    setUpDockLabel (titleLabel, translate ("SAMPLE PADS"), juce::Font (13.0f, juce::Font::bold).withExtraKerningFactor (0.12f), dockGreyText);
    setUpDockLabel (timeLabel, {}, juce::Font (13.0f), dockGreyText);
    setUpDockLabel (masterCaption, translate ("MASTER"), juce::Font (13.0f).withExtraKerningFactor (0.08f), dockGreyText);
    setUpDockLabel (masterValue, {}, juce::Font (13.0f), dockLightText);
    masterValue.setJustificationType (juce::Justification::centredRight);

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &timeLabel, &masterCaption, &masterValue, &stopButton,
                                                             &editorButton, &pinButton, &hideButton, &moreButton, &sourceButton,
                                                             &velButton, &normButton, &recButton, &masterKnob, &viewport })
        addAndMakeVisible (*c);

    // Must follow the loop above, which makes every control visible, or the hidden one of the
    // editor and hide buttons would show again. The width is still 0 here, so resized() is not
    // called; it would dereference rows that are created only further down.
    setInWindow (false);

    setUpDockToggle (velButton, translate ("Vel"), translate ("Velocity sensitive"),
                     translate ("Velocity sensitive: MIDI velocity / CC value sets the pad level. Off = always full level."), 0xff5072a0);
    setUpDockToggle (normButton, translate ("Norm"), translate ("Auto normalize"),
                     translate ("Auto normalize: every sample plays at a -1 dBFS peak (pad gain still applies). Not destructive."),
                     0xff5072a0);
    setUpDockToggle (recButton, translate ("Rec"), translate ("Record into the selected pad"),
                     translate ("Records the chosen source (a channel or bus) into the selected pad. Press again to stop; the "
                                "silence at the start and end is trimmed."),
                     0xffe04040);
    velButton.setToggleState (bank.velocity.load(), juce::dontSendNotification);
    normButton.setToggleState (bank.normalize.load(), juce::dontSendNotification);
    velButton.onClick = [this]
    {
        bank.velocity.store (velButton.getToggleState());
        if (bank.onChange)
            bank.onChange();
    };
    normButton.onClick = [this]
    {
        bank.normalize.store (normButton.getToggleState());
        if (bank.onChange)
            bank.onChange();
    };
    recButton.onClick = [this] { recClicked(); };

    masterKnob.setTitle (translate ("Sample Pads master volume"));
    masterKnob.setTooltip (translate ("Master volume of the Sample Pads (all pads together). Double-click = 0 dB."));
    // Set before onValueChange is attached, so taking over the bank's gain cannot write it back to
    // the bank.
    masterKnob.setValue (bank.masterGainDb);
    masterKnob.onValueChange = [this] (float value)
    {
        // knobGuard is true while refresh() moves the knob to follow the bank; only the label is
        // updated then. A move by the user finds it false and sets the gain.
        if (! knobGuard)
            bank.setMasterGain (value);
        updateMasterLabel();
    };
    updateMasterLabel();

    // False keeps ownership here: listContent is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&listContent, false);
    viewport.setScrollBarsShown (true, false);

    for (int i = 0; i < SamplePads::numPads; ++i)
    {
        auto row = std::make_unique<PadListButton> (bank, i);
        row->onMenu = [this] (int pad) { actions.showMenu (pad); };
        row->onSelect = [this] (int pad) { selectPad (pad); };
        row->onMove = [this] (int pad, int step)
        {
            // Steps beyond either end stay on the end pad: pad 15 with step 1 gives 16, limited
            // back to 15.
            const auto next = juce::jlimit (0, SamplePads::numPads - 1, pad + step);
            // JUCE expects a component to be showing when it grabs the focus. The selection below
            // moves even when the focus cannot.
            if (rows[(size_t) next]->isShowing())
                rows[(size_t) next]->grabKeyboardFocus();
            selectPad (next);
        };
        row->onFilesDropped = [this] (int pad, const juce::Array<juce::File>& files) { actions.loadFilesIntoPads (pad, files); };
        listContent.addAndMakeVisible (*row);
        // Row i belongs to pad i; the onMove handler relies on this when it indexes rows by pad
        // number.
        rows[(size_t) i] = std::move (row);
    }

    // The actions change pads through menus, dialogs and dropped files; these callbacks bring the
    // results back to the rows.
    actions.onRefresh = [this] { refresh(); };
    actions.onOpenEditor = [this] { if (onOpenEditor) onOpenEditor(); };
    actions.onWaitingChanged = [this] { pushWaitingFlags(); };

    // Started last, as tick() dereferences every row.
    startTimer (timerMillis);
}

PadDock::~PadDock()
{
    stopTimer();
    // listContent is declared after viewport and is therefore destroyed first, so it is detached
    // here while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void PadDock::setInWindow (bool b)
{
    // Set before resized() below, since layOutHeader() reads it.
    inWindow = b;
    if (b)
    {
        pinButton.setIcon (PadIconButton::pin, translate ("Pin to the mixer"),
                           translate ("Moves the Sample Pads to the right of the master channel"));
        editorButton.setIcon (PadIconButton::grid, translate ("Show the grid"),
                              translate ("Brings the grid with the pads back into this window"));
    }
    else
    {
        pinButton.setIcon (PadIconButton::unpin, translate ("Unpin from the mixer"),
                           translate ("Makes the Sample Pads a floating window again"));
        editorButton.setIcon (PadIconButton::grid, translate ("Open the pad editor"),
                              translate ("Opens the pad window with the pads, Start and End, Choke, MIDI and the kit"));
    }
    hideButton.setTexts (translate ("Hide the Sample Pads"), "Hides the listing (View > Sample Pads shows it again)");
    stopButton.setTexts (translate ("Stop all pads"), translate ("Stops every pad that is playing"));
    moreButton.setTexts ("More", translate ("Load or save a pad kit, open the pad editor"));

    // Exactly one of the two is visible in each form, so the header needs four slots either way.
    editorButton.setVisible (b);
    hideButton.setVisible (! b);

    // Without a size there is nothing to lay out yet; the first setBounds() will call resized().
    if (getWidth() > 0)
        resized();
}

void PadDock::refresh()
{
    for (auto& row : rows)
        row->updateTexts();

    // Differences up to 0.05 dB are ignored, so a knob at -6.03 stays put for a bank gain of -6.0,
    // while one at -6.2 is moved.
    if (std::abs (masterKnob.getValue() - bank.masterGainDb) > 0.05f)
    {
        // Holds knobGuard true for this block and restores it on leaving, so a value callback from
        // setValue() does not write the gain back.
        const juce::ScopedValueSetter<bool> guard (knobGuard, true);
        masterKnob.setValue (bank.masterGainDb);
    }
    updateMasterLabel();

    // Without notification the click handlers stay silent; otherwise each refresh would store the
    // value again and call bank.onChange.
    velButton.setToggleState (bank.velocity.load(), juce::dontSendNotification);
    normButton.setToggleState (bank.normalize.load(), juce::dontSendNotification);
}

void PadDock::selectPad (int pad)
{
    // A pad of -1 matches no row, so every row is deselected. Only rows whose state changes are
    // updated: going from pad 3 to pad 4 touches two rows.
    selectedPad = pad;
    for (auto& row : rows)
    {
        const bool chosen = row->getPad() == pad;
        if (row->selected != chosen)
        {
            row->selected = chosen;
            row->updateTexts();
        }
    }
}

void PadDock::pushWaitingFlags()
{
    for (auto& row : rows)
    {
        // The actions keep one flag per pad. Each row holds a copy for painting and is repainted
        // only when that copy changes.
        const bool waiting = actions.waitingForKey[(size_t) row->getPad()];
        if (row->waitingForKey != waiting)
        {
            row->waitingForKey = waiting;
            row->repaint();
        }
    }
}

juce::String PadDock::masterGainText (float gainDb)
{
    // The lowest half dB of the knob's range, which ends at -60, reads as silence: -59.5 gives
    // "-inf", -59.4 gives "-59.4 dB".
    if (gainDb <= -59.5f)
        return "-inf";

    // A gain that rounds to zero reads 0.0 dB, never -0.0 dB.
    const auto shown = std::abs (gainDb) < 0.05f ? 0.0f : gainDb;
    // Values within 0.05 of zero are already exactly 0 here, so the plus sign appears only on real
    // boosts: 3 gives "+3.0 dB", 0.04 gives "0.0 dB" and -6 gives "-6.0 dB".
    return translate ("{1} dB", (shown > 0.04f ? "+" : "") + juce::String (shown, 1));
}

void PadDock::updateMasterLabel()
{
    masterValue.setText (masterGainText (bank.masterGainDb), juce::dontSendNotification);
}

bool PadDock::keyPressed (const juce::KeyPress& key)
{
    // The result tells JUCE whether the key was used; on false it offers the key to the parent
    // component.
    return actions.keyPressed (key);
}

//==============================================================================
juce::PopupMenu PadDock::buildMoreMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (loadKitMoreItem, translate ("Load kit..."));
    menu.addItem (saveKitMoreItem, translate ("Save kit..."));
    menu.addSeparator();
    // Both wordings share one id, because either way the item runs onOpenEditor.
    menu.addItem (editorMoreItem, inWindow ? translate ("Show the grid") : translate ("Open the pad editor..."));
    return menu;
}

void PadDock::showMoreMenu()
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (&moreButton).withStandardItemHeight (beginBigMenu());
    // The menu answers after this method has returned, when the dock may already be deleted; the
    // weak reference is then null and the choice is dropped.
    buildMoreMenu().showMenuAsync (options, [weak = juce::WeakReference<PadDock> (this)] (int result)
    {
        if (weak != nullptr && result > 0)
            weak->runMoreItem (result);
    });
}

void PadDock::runMoreItem (int itemId)
{
    switch (itemId)
    {
        case loadKitMoreItem: actions.loadKit(); break;
        case saveKitMoreItem: actions.saveKit(); break;
        case editorMoreItem:
            if (onOpenEditor)
                onOpenEditor();
            break;
        default: break;
    }
}

//==============================================================================
void PadDock::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The dock is declared opaque, so the whole area has to be filled on each paint.
    g.fillAll (juce::Colour (0xff2c2c30));
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRect (0, 0, w, headerHeight);
    g.fillRect (0, h - footerHeight, w, footerHeight);
    g.setColour (juce::Colour (0xff151517));
    // The dividing lines lie inside the bars, on the header's last pixel row and the footer's
    // first, so the list between them loses no height.
    g.fillRect (0, headerHeight - 1, w, 1);
    g.fillRect (0, h - footerHeight, w, 1);
}

void PadDock::resized()
{
    const auto w = getWidth(), h = getHeight();
    layOutHeader ({ 6, 7, juce::jmax (0, w - 12), headerHeight - 14 });
    layOutFooter ({ 0, h - footerHeight, w, footerHeight });

    viewport.setBounds (0, headerHeight, w, juce::jmax (0, h - headerHeight - footerHeight));
    // The scroll bar's width is always taken off, so rows never run beneath it. Below 100 pixels
    // the rows stop shrinking and are cut off instead.
    const auto rowWidth = juce::jmax (100, viewport.getWidth() - viewport.getScrollBarThickness());
    listContent.setSize (rowWidth, SamplePads::numPads * rowHeight);
    for (int i = 0; i < SamplePads::numPads; ++i)
        rows[(size_t) i]->setBounds (0, i * rowHeight, rowWidth, rowHeight);
}

void PadDock::layOutHeader (juce::Rectangle<int> area)
{
    // Slots are cut from the right, so this order is the screen order from right to left. A button
    // missing in the current form takes no slot and gets empty bounds.
    moreButton.setBounds (area.removeFromRight (slotWidth));
    hideButton.setBounds (inWindow ? juce::Rectangle<int>() : area.removeFromRight (slotWidth));
    pinButton.setBounds (area.removeFromRight (slotWidth));
    editorButton.setBounds (inWindow ? area.removeFromRight (slotWidth) : juce::Rectangle<int>());
    stopButton.setBounds (area.removeFromRight (slotWidth));

    // Four slots of 28 and the margins of 12 use 124 pixels, so the title shows only when the dock
    // is wider than 234.
    titleLabel.setVisible (area.getWidth() > 110);
    titleLabel.setBounds (area.withTrimmedLeft (6));
}

void PadDock::layOutFooter (juce::Rectangle<int> footer)
{
    const auto w = getWidth();
    // Between 170 and 239 neither holds: normal margins and button sizes, but without the time,
    // Vel, Norm and the caption.
    const bool narrow = w < 170, wide = w >= 240;
    auto area = footer.reduced (narrow ? 6 : 10, 6);

    auto top = area.removeFromTop (30);
    recButton.setBounds (top.removeFromLeft (narrow ? 44 : 52).reduced (0, 2));
    sourceButton.setBounds (top.removeFromLeft (26));
    for (auto* c : std::initializer_list<juce::Component*> { &timeLabel, &velButton, &normButton, &masterCaption })
        c->setVisible (wide);
    if (wide)
    {
        timeLabel.setBounds (top.removeFromLeft (52));
        normButton.setBounds (top.removeFromRight (50).reduced (0, 2));
        top.removeFromRight (4);
        velButton.setBounds (top.removeFromRight (44).reduced (0, 2));
    }

    area.removeFromTop (2);
    if (wide)
        masterCaption.setBounds (area.removeFromLeft (64));
    // The value is cut from the right and the knob from the left, so the knob follows the caption
    // when wide and moves to the left edge otherwise.
    masterValue.setBounds (area.removeFromRight (narrow ? 52 : 64));
    masterKnob.setBounds (area.removeFromLeft (28).withSizeKeepingCentre (22, 22));
}

} // namespace ondrel
