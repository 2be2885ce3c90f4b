/*
 * Shows one pad of the bank as a row and turns mouse, keyboard, accessibility and file-drag input
 * into callbacks or a trigger. The bank is read afresh at each paint and text update, so the row
 * keeps no copy that could go stale. Playing goes through playPad, which only stores a value in
 * the pad's trigger. After changing one of the public flags the owner has to call updateTexts,
 * which renews the accessible texts and repaints. levelTick and paint share paintedBarWidth, the
 * width last drawn, to avoid needless repaints.
 */
#include "pads/views/PadListButton.h"

#include "core/Translation.h"
#include "pads/views/PadActions.h"
#include "ui/KeyText.h"

namespace ondrel
{
namespace
{
// A key pressed with Shift, Ctrl or Alt is left unhandled by keyPressed, so it can travel on to
// the parent components.
bool rowKeyWithoutModifiers (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}

/** Each of red, green and blue moved a sixth of the way to 255 (truncated), alpha kept. */
juce::Colour levelBarColourOf (juce::Colour c)
{
    // Integer division works on the distance to 255: 200 gives 55 * 5 / 6 = 45 and so 210, 0 gives
    // 43, and 255 stays 255.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - (int) v) * 5 / 6); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

//==============================================================================
PadListButton::PadListButton (SamplePads& b, int p) : bank (b), pad (p)
{
    setWantsKeyboardFocus (true);
    // A click plays the pad without moving the keyboard focus to the row; the focus still arrives
    // by keyboard traversal.
    setMouseClickGrabsKeyboardFocus (false);
    updateTexts();
}

PadListButton::~PadListButton() = default;

//==============================================================================
juce::String PadListButton::titleText() const
{
    const auto& p = bank.pads[(size_t) pad];
    return p.isLoaded() ? translate ("Pad {1}, {2}", juce::String (pad + 1), p.name) : translate ("Pad {1}, empty", juce::String (pad + 1));
}

juce::String PadListButton::descriptionText() const
{
    // Builds the text from optional sentences, each with a trailing space, and closes with the one
    // that is always there. A key of 0 means that no key is assigned.
    const auto& p = bank.pads[(size_t) pad];
    juce::String text;
    if (p.key != 0)
        text << translate ("Key {1}.", keyPressText (juce::KeyPress (p.key))) << " ";
    if (playing)
        text << translate ("Playing.") << " ";
    if (selected)
        text << translate ("Selected for recording.") << " ";
    text << (p.isLoaded() ? translate ("Press to play, right-click for the menu.")
                          : translate ("Drop a sample file here, or right-click to load one."));
    return text;
}

void PadListButton::updateTexts()
{
    const auto title = titleText(), description = descriptionText();
    if (title != getTitle() || description != getDescription())
    {
        setTitle (title);
        setDescription (description);
    }
    // Unconditional, because the colour and the waiting-for-key outline can change while both
    // texts stay the same.
    repaint();
}

void PadListButton::playPad()
{
    auto& p = bank.pads[(size_t) pad];
    // An empty pad is left untouched, so its trigger cannot stay raised with nothing to play.
    if (p.isLoaded())
        p.trigger.store (1.0f);
}

int PadListButton::levelBarWidth() const
{
    const auto peak = bank.pads[(size_t) pad].level.load (std::memory_order_relaxed);
    // The offset keeps a stub visible for a playing but silent pad. At width 200, level 0 gives 16
    // and level 0.5 gives 0.68 x 200 = 136; the bar is full from a level of about 0.77.
    return juce::roundToInt ((float) getWidth() * juce::jlimit (0.0f, 1.0f, peak * 1.2f + 0.08f));
}

void PadListButton::levelTick()
{
    if (! playing)
        return;

    const auto width = levelBarWidth();
    // Only the two bottom pixel rows are invalidated, and only when the rounded width differs from
    // the last one drawn.
    if (width != paintedBarWidth)
    {
        paintedBarWidth = width;
        repaint (0, getHeight() - 2, getWidth(), 2);
    }
}

//==============================================================================
void PadListButton::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto& p = bank.pads[(size_t) pad];
    const bool loaded = p.isLoaded();
    const auto colour = PadActions::displayColourOf (pad, p.colour);

    if (playing || selected || hover)
    {
        // One tint at most: playing comes before selected, and selected before hover.
        g.setColour (juce::Colours::white.withAlpha (playing ? 0.1f : selected ? 0.07f : 0.045f));
        g.fillRect (getLocalBounds());
    }

    g.setColour (loaded ? colour : juce::Colour (emptyStripe));
    g.fillRoundedRectangle (0.0f, 6.0f, 4.0f, (float) (h - 12), 1.5f);

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (13.0f));
    g.drawText (juce::String (pad + 1), juce::Rectangle<int> (12, 0, 24, h), juce::Justification::centredLeft, true);

    g.setColour (loaded ? juce::Colour (0xffd8d8dc) : juce::Colour (0xff909098).withAlpha (0.7f));
    g.setFont (juce::Font (14.0f));
    g.drawText (loaded ? p.name : juce::String ("Empty"), juce::Rectangle<int> (40, 0, w - 48, h),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (bottomLine));
    g.fillRect (0, h - 1, w, 1);

    if (playing)
    {
        // Records the drawn width for levelTick. The bar comes after the bottom line because it
        // covers that line's pixel row.
        paintedBarWidth = levelBarWidth();
        g.setColour (levelBarColourOf (colour));
        g.fillRect (0, h - 2, paintedBarWidth, 2);
    }

    if (hasKeyboardFocus (false) || waitingForKey)
    {
        g.setColour (juce::Colour (focusOutline));
        g.drawRoundedRectangle (1.0f, 1.0f, (float) (w - 2), (float) (h - 2), 2.0f, 1.0f);
    }

    // Painted last, so the tint lies over the whole row.
    if (dragOver)
        g.fillAll (juce::Colour (focusOutline).withAlpha (0.25f));
}

//==============================================================================
void PadListButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PadListButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PadListButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press opens the menu only; it neither selects nor plays.
    if (e.mods.isRightButtonDown())
    {
        if (onMenu)
            onMenu (pad);
        return;
    }

    // The handler runs before playPad uses this row's members, so it must not delete the row.
    if (onSelect)
        onSelect (pad);
    playPad();
}

bool PadListButton::keyPressed (const juce::KeyPress& key)
{
    if (! rowKeyWithoutModifiers (key))
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        if (onSelect)
            onSelect (pad);
        playPad();
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (onMove)
            onMove (pad, code == juce::KeyPress::upKey ? -1 : 1);
        // Up and Down count as handled even without an onMove handler, so they don't reach the
        // parents.
        return true;
    }

    return false;
}

void PadListButton::focusGained (FocusChangeType)
{
    repaint();
}

void PadListButton::focusLost (FocusChangeType)
{
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> PadListButton::createAccessibilityHandler()
{
    // The press action calls playPad alone and leaves the selection as it is.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, [this] { playPad(); })
            .addAction (juce::AccessibilityActionType::showMenu, [this] { if (onMenu) onMenu (pad); }));
}

//==============================================================================
bool PadListButton::acceptsFile (const juce::String& path) const
{
    return PadActions::acceptsSampleFile (bank, path);
}

bool PadListButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to take the drag; filesDropped sorts out the rest.
    for (const auto& path : files)
        if (acceptsFile (path))
            return true;
    return false;
}

void PadListButton::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void PadListButton::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void PadListButton::filesDropped (const juce::StringArray& files, int, int)
{
    const auto accepted = PadActions::acceptedSampleFiles (bank, files);
    // A drop ends the drag, so the tint is cleared here, before the owner's handler starts
    // loading.
    dragOver = false;
    if (onFilesDropped)
        onFilesDropped (pad, accepted);
    repaint();
}

} // namespace ondrel
