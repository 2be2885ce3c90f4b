/*
 * Draws one sample pad and turns presses, drags, file drops, menu choices and accessibility
 * actions into callbacks for the owner. The marks and the level are set from outside, while name,
 * colour and key are read from the bank's pad afresh at paint time, so a repaint is enough to
 * bring them up to date. The knob holds its own copy of the gain and needs syncGain. Menu results
 * pass through runMenuItem to the shared pad actions, whose hand-off callbacks the constructor
 * ties to the cell's own and whose refresh ends in onEdited.
 */
#include "pads/views/PadCell.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "ui/KeyText.h"
#include "ui/LearnClickers.h"
#include "ui/OndrelLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{
namespace
{
constexpr juce::uint32 cellGreyText = 0xff909098;

/** Each of red, green and blue moved toward 255 so that (255 - c) keeps `keep` of itself (truncated). */
juce::Colour cellColourLiftedBy (juce::Colour c, float keep)
{
    // With keep 0.8 a component of 55 becomes 255 - 200 * 0.8 = 95 and 0 becomes 51, while 255
    // stays 255, so the result cannot overflow for keep between 0 and 1.
    const auto lift = [keep] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (float) (255 - (int) v) * keep); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

//==============================================================================
PadCell::PadCell (SamplePads& b, int p) : actions (b, *this), bank (b), pad (p)
{
    // A click leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);

    knob.setTitle (translate ("Pad {1} volume", juce::String (pad + 1)));
    knob.setTooltip (helpText ("h.pad.gain"));
    knob.onValueChange = [this] (float value)
    {
        // A value callback that arrives while syncGain sets the knob must not write to the bank;
        // it then just repaints.
        if (! updatingKnob)
            bank.setPadGain (pad, value);
        repaint();
    };
    knob.onValueNudged = [this] (float delta)
    {
        if (delta != 0.0f && onGainDelta)
            onGainDelta (pad, delta);
    };
    knob.onResetToDefault = [this]
    {
        if (onGainReset)
            onGainReset (pad);
    };
    knob.onRightClick = [this] { FaderMidi::showMenuAtMouse (gainLearnPath()); };
    addAndMakeVisible (knob);
    syncGain();

    // The cell's menu ends after "Color"; learning, renaming and loading go to the owner.
    actions.withEditorItem = false;
    // These lambdas look up the cell's callbacks when called, so the owner may set them after
    // construction. Because the hand-offs are set here, an item whose cell callback is empty does
    // nothing instead of starting the built-in flow.
    actions.onRename = [this] (int which) { if (onRename) onRename (which); };
    actions.onMidiLearn = [this] (int which) { if (onMidiLearn) onMidiLearn (which); };
    actions.onKeyLearn = [this] (int which) { if (onKeyLearn) onKeyLearn (which); };
    actions.onFilesChosen = [this] (int which, const juce::Array<juce::File>& files)
    {
        if (onFilesDropped)
            onFilesDropped (which, files);
    };
    actions.onRefresh = [this]
    {
        // The knob and the accessible texts are brought up to date first, so the owner finds the
        // cell current when onEdited arrives.
        syncGain();
        updateAccessibleText();
        if (onEdited)
            onEdited (pad);
    };

    updateAccessibleText();
}

PadCell::~PadCell() = default;

//==============================================================================
void PadCell::syncGain()
{
    {
        // The inner block ends the guard before the repaint, and the setter restores the flag on
        // leaving it.
        const juce::ScopedValueSetter<bool> guard (updatingKnob, true);
        knob.setValue (bank.pads[(size_t) pad].gainDb);
    }
    repaint();
}

void PadCell::syncGainIfMoved()
{
    // The tolerance avoids a repaint for tiny differences: a knob at -6.0 stays for a gain of
    // -6.04 and moves for -6.1.
    if (std::abs (knob.getValue() - bank.pads[(size_t) pad].gainDb) > 0.05f)
        syncGain();
}

juce::String PadCell::gainLearnPath() const
{
    // The index is zero-based, so the pad titled "Pad 1" has the path "pads/gain0".
    return "pads/gain" + juce::String (pad);
}

void PadCell::playPad()
{
    auto& p = bank.pads[(size_t) pad];
    // An empty pad's trigger stays untouched. A second press before the trigger is read leaves the
    // same 1.0, so presses do not add up.
    if (p.isLoaded())
        p.trigger.exchange (1.0f);
}

juce::Colour PadCell::baseColour() const
{
    return PadActions::displayColourOf (pad, bank.pads[(size_t) pad].colour);
}

//==============================================================================
void PadCell::showMenu (juce::Point<int> screenPoint)
{
    // The empty rectangle at the point grows by 1 on each side: a click at (100, 50) gives a 2 by
    // 2 target starting at (99, 49).
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (juce::Rectangle<int> (screenPoint, screenPoint).expanded (1))
                             .withStandardItemHeight (beginBigMenu());
    actions.buildMenu (pad).showMenuAsync (options, [safe = juce::Component::SafePointer<PadCell> (this)] (int result)
    {
        // The menu is asynchronous, so the cell may be deleted while it is open; the safe pointer
        // is then null. Result 0 means the menu was closed without a choice.
        if (safe != nullptr && result > 0)
            safe->runMenuItem (result);
    });
}

void PadCell::runMenuItem (int itemId)
{
    // With a callback set, the owner clears the key and the return keeps the shared actions from
    // handling the item too, so onEdited is not called on this path. Without one, the item falls
    // through to the shared actions.
    if (itemId == PadActions::clearKeyItem && onClearKey)
    {
        onClearKey (pad);
        repaint();
        return;
    }

    actions.runMenuItem (pad, itemId);

    // Selects the pad as a press without modifiers would, after the item has been carried out.
    if (itemId == PadActions::autoTrimItem && onSelect)
        onSelect (pad, {});
}

//==============================================================================
juce::String PadCell::titleText() const
{
    const auto& p = bank.pads[(size_t) pad];
    return p.isLoaded() ? translate ("Pad {1}, {2}", juce::String (pad + 1), p.name) : translate ("Pad {1}, empty", juce::String (pad + 1));
}

juce::String PadCell::descriptionText() const
{
    const auto& p = bank.pads[(size_t) pad];
    // Each value is loaded once, so the test and the text below agree even if it changes in
    // between.
    const auto note = p.midiNote.load(), cc = p.cc.load(), choke = p.choke.load();

    juce::String text;
    // A negative note means none. Octaves count middle C as C3, so note 60 reads "C3" and note 36
    // "C1".
    if (note < 0)
        text << translate ("No MIDI note");
    else
        text << translate ("MIDI note {1} {2}", juce::String (note), juce::MidiMessage::getMidiNoteName (note, true, true, 3));
    // Controller 0 is a valid assignment, hence >= 0 here, whereas choke group 0 means no group
    // and is left out below.
    if (cc >= 0)
        text << ", CC " << cc;
    if (p.key != 0)
        text << ", " << translate ("key {1}", keyPressText (juce::KeyPress (p.key)));
    if (choke > 0)
        text << ", " << translate ("choke group {1}", juce::String (choke));
    if (selected)
        text << translate (", selected");
    return text;
}

void PadCell::updateAccessibleText()
{
    const auto title = titleText(), description = descriptionText();
    if (title != getTitle())
        setTitle (title);
    if (description != getDescription())
        setDescription (description);
}

juce::String PadCell::getTooltip()
{
    return helpText ("h.pad.cell");
}

//==============================================================================
void PadCell::paintLoadedBody (juce::Graphics& g, float w, float h)
{
    // While playing, the body sits 1.5 pixels lower and loses its shadow, which makes it look
    // pressed. Its height stays the same: in a cell 90 high it spans 1.5 to 88.5 at rest and 3 to
    // 90 when playing.
    const auto inset = playing ? 3.0f : 1.5f;
    const auto c = playing ? cellColourLiftedBy (baseColour(), 0.8f) : baseColour();
    const auto iw = std::max (w - 3.0f, 0.0f), ih = std::max (h - 3.0f, 0.0f);
    const juce::Rectangle<float> body (1.5f, inset, iw, ih);

    // The layers build up from the back: the rim fills the whole cell, then come the shadow, the
    // body and its light effects, so their order matters.
    g.setColour (juce::Colour (rim));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    if (! playing)
    {
        // The cast selects the withAlpha overload that takes 0..255; the float overload expects
        // 0..1. 0x73 is 115 of 255, about 45 percent.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.fillRoundedRectangle (body.translated (0.0f, 2.0f), 9.0f);
    }

    g.setGradientFill (juce::ColourGradient (c.interpolatedWith (juce::Colours::white, 0.06f), 0.0f, inset,
                                             c.interpolatedWith (juce::Colours::black, 0.3f), 0.0f, inset + ih, false));
    g.fillRoundedRectangle (body, 9.0f);

    const auto cx = iw / 2.0f + 1.5f;
    // A radial highlight: the second point sets the radius, 0.95 - 0.28 = 0.67 of the body height,
    // where the white has faded out.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (playing ? 0.16f : 0.22f), cx, inset + ih * 0.28f,
                                             juce::Colours::white.withAlpha (0.0f), cx, inset + ih * 0.95f, true));
    g.fillRoundedRectangle (body, 9.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x47));
    // The line covers just the straight part of the top edge: the body starts at 1.5 and ends at
    // iw + 1.5, and the corner radius of 9 taken off both ends gives 10.5 and iw - 7.5.
    g.drawLine (10.5f, inset + 1.0f, iw - 7.5f, inset + 1.0f, 1.0f);

    // Above its start point the gradient stays transparent, so filling the whole body darkens just
    // its lowest 9 pixels and keeps the rounded corners.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, inset + ih - 9.0f,
                                             juce::Colours::black.withAlpha (playing ? 0.2f : 0.35f), 0.0f, inset + ih, false));
    g.fillRoundedRectangle (body, 9.0f);
}

void PadCell::paint (juce::Graphics& g)
{
    // Refreshing the texts here means that a repaint after the owner changes the selection also
    // updates what a screen reader gets.
    updateAccessibleText();

    const auto w = (float) getWidth(), h = (float) std::max (getHeight(), 0);
    const auto iwidth = getWidth(), iheight = std::max (getHeight(), 0);
    const auto& p = bank.pads[(size_t) pad];
    const bool loaded = p.isLoaded();

    if (loaded)
    {
        paintLoadedBody (g, w, h);
    }
    else
    {
        g.setColour (juce::Colour (emptyBody));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);
    }

    const juce::Rectangle<float> outline (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    if (selected)
    {
        // The current mark shows only on a selected pad, as a stronger and thicker outline than
        // the other selected pads have.
        g.setColour (current ? juce::Colour (selectionColour) : juce::Colour (selectionColour).withAlpha ((juce::uint8) 0xa6));
        g.drawRoundedRectangle (outline, loaded ? 10.0f : 7.0f, current ? 1.8f : 1.4f);
    }
    else if (! loaded)
    {
        juce::Path rounded, dashed;
        rounded.addRoundedRectangle (outline, 7.0f);
        const float dashes[] = { 4.0f, 4.0f };
        // The dashed stroke comes back as an outline shape, so it is filled below rather than
        // stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, rounded, dashes, 2);
        g.setColour (juce::Colour (0xff3d3d46));
        g.fillPath (dashed);
    }

    const juce::Rectangle<int> numberArea (14, 7, std::max (iwidth - 28, 0), std::max (iheight - 14, 0));
    g.setFont (juce::Font (13.0f, loaded ? juce::Font::bold : juce::Font::plain));
    g.setColour (loaded ? juce::Colours::white.withAlpha ((juce::uint8) 0xeb) : juce::Colour (cellGreyText).withAlpha ((juce::uint8) 0xcc));
    g.drawText (juce::String (pad + 1), numberArea, juce::Justification::topLeft, false);

    if (p.key != 0)
    {
        const auto text = keyPressText (juce::KeyPress (p.key));
        const juce::Font font (12.0f);
        // Text 7.3 wide gives 8 + 10 = 18, raised to the minimum of 22; text 30.2 wide gives 41.
        // The badge grows leftward, as its right edge stays 9 pixels from the cell's.
        const auto bw = std::max ((int) std::ceil (font.getStringWidthFloat (text)) + 10, 22);
        const auto bx = iwidth - 9 - bw;
        g.setColour (loaded ? juce::Colours::white.withAlpha ((juce::uint8) 0x73) : juce::Colour (0xff4a4a54));
        g.drawRoundedRectangle ((float) bx + 0.5f, 8.5f, (float) bw - 1.0f, 18.0f, 4.0f, 1.0f);
        g.setFont (font);
        g.setColour (loaded ? juce::Colours::white.withAlpha ((juce::uint8) 0xd9) : juce::Colour (cellGreyText));
        g.drawText (text, juce::Rectangle<int> (bx, 8, bw, 19), juce::Justification::centred, false);
    }

    if (loaded)
    {
        // The name ends 40 pixels before the right edge, which leaves a gap of 10 to the knob
        // placed by resized.
        const juce::Rectangle<int> nameArea (14, iheight - 48, iwidth - 54, 38);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        // The dark copy one pixel lower must come first, as it is the shadow of the white text.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
        g.drawFittedText (p.name, nameArea.translated (0, 1), juce::Justification::bottomLeft, 2, 0.9f);
        g.setColour (juce::Colours::white);
        g.drawFittedText (p.name, nameArea, juce::Justification::bottomLeft, 2, 0.9f);
    }
    else
    {
        g.setFont (juce::Font (13.0f));
        g.setColour (juce::Colour (cellGreyText).withAlpha ((juce::uint8) 0xcc));
        g.drawText (translate ("Drop sample"), getLocalBounds(), juce::Justification::centred, false);
    }

    if (level > 0.002f)
    {
        g.setColour (loaded ? juce::Colours::white.withAlpha ((juce::uint8) 0xd9) : cellColourLiftedBy (baseColour(), 5.0f / 7.0f));
        // In a cell 120 wide a level of 0.5 gives a bar of 50 pixels; levels above 1 stop at the
        // full 100.
        g.fillRect (juce::Rectangle<float> (10.0f, h - 5.0f, (w - 20.0f) * std::min (std::max (level, 0.0f), 1.0f), 2.0f));
    }
}

void PadCell::paintOverChildren (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) std::max (getHeight(), 0);
    // Drawn over the children so that the knob does not cover the marks. The owner sets dropTarget
    // for pad drags, the cell sets fileDragOver itself.
    if (dropTarget)
    {
        g.setColour (juce::Colour (selectionColour));
        g.drawRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 6.0f, 3.0f);
    }

    if (fileDragOver)
    {
        g.setColour (juce::Colour (0x5970a0e0));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    }
}

void PadCell::resized()
{
    knob.setBounds (getWidth() - 30, getHeight() - 30, 22, 22);
}

//==============================================================================
void PadCell::mouseDown (const juce::MouseEvent& e)
{
    // Selecting comes first, for either button, so the owner already knows the pad when its menu
    // opens or it plays.
    if (onSelect)
        onSelect (pad, e.mods);

    if (e.mods.isRightButtonDown())
    {
        showMenu (e.getScreenPosition());
        return;
    }

    dragging = false;
    // The pad sounds on the press, not the release, so a press that turns into a drag has played
    // it too.
    playPad();
}

void PadCell::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // Once started, a drag goes on even if the mouse returns to within the threshold.
    if (! dragging && e.getDistanceFromDragStart() > dragThreshold)
    {
        dragging = true;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    // The pressed cell keeps receiving the drag while the mouse is over another one, so the owner
    // needs the screen position to find the cell beneath.
    if (dragging && onDragMove)
        onDragMove (pad, e.getScreenPosition());
}

void PadCell::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // The drag state is reset before the callback, so isDragging is already false while the owner
    // handles the release.
    dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (onDragEnd)
        onDragEnd (pad, e.getScreenPosition());
}

std::unique_ptr<juce::AccessibilityHandler> PadCell::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press,
                        [this]
                        {
                            if (onSelect)
                                onSelect (pad, {});
                            playPad();
                        })
            .addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu (getScreenBounds().getCentre()); }));
}

//==============================================================================
bool PadCell::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the drag; filesDropped leaves out the others.
    for (const auto& path : files)
        if (PadActions::acceptsSampleFile (bank, path))
            return true;
    return false;
}

void PadCell::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void PadCell::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void PadCell::filesDropped (const juce::StringArray& files, int, int)
{
    const auto accepted = PadActions::acceptedSampleFiles (bank, files);
    // The owner is called even when no path was accepted, and then gets an empty array.
    if (onFilesDropped)
        onFilesDropped (pad, accepted);
    // The drop ends the drag, so the tint is removed here as fileDragExit does when the files
    // leave.
    fileDragOver = false;
    repaint();
}

} // namespace ondrel
