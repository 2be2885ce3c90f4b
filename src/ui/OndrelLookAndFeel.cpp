/*
 * Draws the program's buttons, menus, combo boxes, labels, table headers and progress bars, and
 * speaks highlighted menu items to a screen reader. Colours come partly from one table loaded into
 * the look and feel and partly from constants in the drawing methods, while named properties on a
 * component select variants of its look. Menus have a normal and a large state: startBigMenu turns
 * the large one on before a menu opens, the font and size methods read it, and a timer turns it
 * off once no modal component is left. The free functions at the end act on the default look and
 * feel when it is of this class.
 */
#include "ui/OndrelLookAndFeel.h"

#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
int storedMenuStyle = 2;

constexpr int bigMenuTickMs = 100;
constexpr int bigMenuItemHeight = 30;
constexpr float bigMenuFontHeight = 14.0f;
constexpr float menuFontHeight = 11.0f;

// Menu items already spoken are not repeated while the pointer rests on them.
constexpr juce::uint32 repeatAnnouncementMs = 2500;
// Shared by all instances of the look and feel, so the repeat check also spans menus drawn by
// different ones.
juce::String lastAnnouncedItem;
juce::uint32 lastAnnouncedAt = 0;

bool boolProperty (const juce::Component& c, const char* name)
{
    // A component without the property reads as false and gets the standard look.
    return (bool) c.getProperties().getWithDefault (name, false);
}

int intProperty (const juce::Component& c, const char* name, int fallback)
{
    return (int) c.getProperties().getWithDefault (name, fallback);
}

juce::Rectangle<float> insetBox (int width, int height)
{
    // The half-pixel offset centres a one-pixel outline on whole pixels: for 100 x 20 the box runs
    // from 0.5 to 99.5 and from 0.5 to 19.5, and its stroke stays inside the component.
    return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
}

OndrelLookAndFeel* defaultOndrelLookAndFeel()
{
    // Null when the application's default is a look and feel of another class, so callers must
    // test the result.
    return dynamic_cast<OndrelLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}
} // namespace

//==============================================================================
OndrelLookAndFeel::OndrelLookAndFeel()
    : OndrelLookAndFeel (Clock::system())
{
}

// The clock times both the repeat check for spoken items and the moving progress bar, so a
// supplied clock controls both.
OndrelLookAndFeel::OndrelLookAndFeel (const Clock& c)
    : clock (c)
{
    setColourScheme();
}

OndrelLookAndFeel::~OndrelLookAndFeel()
{
    // The timer's callback writes to this object through its lookAndFeel reference, so it must not
    // tick during destruction.
    bigMenuTimer.stopTimer();
}

const std::vector<OndrelLookAndFeel::ColourEntry>& OndrelLookAndFeel::colourTable()
{
    using namespace juce;

    // Built once, on the first call. The top byte of each value is the alpha: 0x00 leaves label
    // backgrounds clear, and 0x59 (89 of 255) makes the text highlight about 35 % opaque.
    static const std::vector<ColourEntry> table {
        { ResizableWindow::backgroundColourId,            0xff38383c },
        { DocumentWindow::textColourId,                   0xffd8d8dc },
        { Label::textColourId,                            0xffd8d8dc },
        { Label::backgroundColourId,                      0x00000000 },
        { TextButton::buttonColourId,                     0xff4a4a50 },
        { TextButton::buttonOnColourId,                   0xff60606a },
        { TextButton::textColourOffId,                    0xffd8d8dc },
        { TextButton::textColourOnId,                     0xffffffff },
        { ComboBox::backgroundColourId,                   0xff4a4a50 },
        { ComboBox::textColourId,                         0xffd8d8dc },
        { ComboBox::outlineColourId,                      0xff151517 },
        { ComboBox::arrowColourId,                        0xffd8d8dc },
        { TooltipWindow::backgroundColourId,              0xff2a2a2e },
        { TooltipWindow::textColourId,                    0xffffffff },
        { TooltipWindow::outlineColourId,                 0xff151517 },
        { PopupMenu::backgroundColourId,                  0xff2a2a2e },
        { PopupMenu::textColourId,                        0xffd8d8dc },
        { PopupMenu::highlightedBackgroundColourId,       0xff5a5a62 },
        { PopupMenu::highlightedTextColourId,             0xffffffff },
        { ScrollBar::backgroundColourId,                  0xff2a2a2e },
        { ScrollBar::thumbColourId,                       0xff4a4a50 },
        { AlertWindow::backgroundColourId,                0xff38383c },
        { AlertWindow::textColourId,                      0xffd8d8dc },
        { AlertWindow::outlineColourId,                   0xff151517 },
        { ListBox::backgroundColourId,                    0xff333338 },
        { ListBox::textColourId,                          0xffd8d8dc },
        { ListBox::outlineColourId,                       0xff151517 },
        { TableHeaderComponent::backgroundColourId,       0xff2a2a2e },
        { TableHeaderComponent::textColourId,             0xffd8d8dc },
        { TableHeaderComponent::outlineColourId,          0xff151517 },
        { TableHeaderComponent::highlightColourId,        0xff5a5a62 },
        { TextEditor::backgroundColourId,                 0xff2a2a2e },
        { TextEditor::textColourId,                       0xffffffff },
        { TextEditor::outlineColourId,                    0xff151517 },
        { TextEditor::focusedOutlineColourId,             0xff70a0e0 },
        { TextEditor::highlightColourId,                  0x5970a0e0 },
        { PropertyComponent::backgroundColourId,          0xff333338 },
        { PropertyComponent::labelTextColourId,           0xffd8d8dc },
        { BooleanPropertyComponent::backgroundColourId,   0xff2a2a2e },
        { BooleanPropertyComponent::outlineColourId,      0xff151517 },
        { ProgressBar::backgroundColourId,                0xff333338 },
        { ProgressBar::foregroundColourId,                0xff70a0e0 },
        { Slider::textBoxTextColourId,                    0xffd8d8dc },
        { Slider::textBoxBackgroundColourId,              0x00000000 },
        { Slider::textBoxOutlineColourId,                 0x00000000 },
    };

    return table;
}

void OndrelLookAndFeel::setColourScheme()
{
    // Sets the colours on the look and feel only; a colour set on a component itself still wins in
    // findColour.
    for (const auto& entry : colourTable())
        setColour (entry.colourId, juce::Colour (entry.argb));
}

// Must run before the menu is measured, because the font and item height are read from bigMenu
// then. The menu has one tick of 100 ms to become modal; if none is up by the first tick, the
// large state ends. Calling it again restarts that wait.
void OndrelLookAndFeel::startBigMenu()
{
    bigMenu = true;
    bigMenuTimer.startTimer (bigMenuTickMs);
}

// Any modal component counts, not just a menu, so a dialog that is open at the tick also prolongs
// the large state.
void OndrelLookAndFeel::BigMenuTimer::timerCallback()
{
    // An open popup menu is a modal component: the large state lasts while one is up.
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        if (modal->getNumModalComponents() > 0)
            return;

    lookAndFeel.bigMenu = false;
    stopTimer();
}

// The first matching property wins, so a button with both pillFont and tinyText gets the bold 10
// point face. Drawing and getTextButtonFont both come here, which keeps measured and painted text
// in the same font.
juce::Font OndrelLookAndFeel::buttonFont (const juce::Component& button)
{
    if (boolProperty (button, "pillFont"))
        return boldFont (10.0f);

    if (boolProperty (button, "tinyText"))
        return semiboldFont (8.0f);

    if (boolProperty (button, "menuFont"))
        return semiboldFont (14.0f);

    return semiboldFont (11.0f);
}

juce::Font OndrelLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    return buttonFont (button);
}

//==============================================================================
void OndrelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto w = (float) juce::jmax (button.getWidth() - 1, 0);
    const auto h = (float) juce::jmax (button.getHeight() - 1, 0);

    // A button one pixel wide or high leaves a box of size 0, so nothing is painted.
    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Colour base;

    // The on state ignores hover and press, but takes its colour through findColour, so a single
    // button can have its own. The off state uses fixed greys: setting buttonColourId does not
    // change this fill.
    if (button.getToggleState())
        base = button.findColour (juce::TextButton::buttonOnColourId);
    else
        base = juce::Colour (down ? 0xff60606a : (highlighted ? 0xff5a5a62 : 0xff4a4a50));

    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.06f), 0.0f, base.darker (0.08f), h + 0.5f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (OndrelColours::outline));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    // Passing true also counts focus held by a child. The ring lies one pixel inside the outline:
    // on a button 100 wide the outline runs from 0.5 to 99.5 and the ring from 1.5 to 98.5.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (juce::Colour (OndrelColours::focusRing));
        g.drawRoundedRectangle ({ 1.5f, 1.5f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, 3.0f, 1.8f);
    }
}

void OndrelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (buttonFont (button));

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    // Comes after the on/off choice so that a disabled button looks the same in either state.
    if (! button.isEnabled())
        colour = juce::Colour (OndrelColours::textDisabled);

    g.setColour (colour);

    // Tiny buttons use their full width for text; others keep 4 pixels free on each side.
    const auto area = boolProperty (button, "tinyText")
                        ? button.getLocalBounds()
                        : juce::Rectangle<int> (4, 0, juce::jmax (button.getWidth() - 8, 0), button.getHeight());

    // A missing property gives an empty string, so ordinary buttons take the plain centred path
    // below.
    const auto arrow = button.getProperties()[buttonArrowProperty].toString();

    if (arrow != "down" && arrow != "up")
    {
        g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
        return;
    }

    // The text and the arrow after it, centred together; the arrow is a path, so it shows
    // whatever glyphs the interface's face has.
    constexpr float arrowW = 7.0f, arrowH = 4.0f, arrowGap = 4.0f;
    const auto text = button.getButtonText();
    const auto room = juce::jmax (0.0f, (float) area.getWidth() - arrowW - arrowGap);
    // Text is capped at the room left beside the arrow, so a long caption is squeezed rather than
    // pushing the arrow out. On a button 100 wide the area is 92 and the room 81; text of 40 then
    // starts at 24.5 and the arrow at 68.5, centred together on 50.
    const auto textW = juce::jmin (room, std::ceil (g.getCurrentFont().getStringWidthFloat (text)));
    const auto left = (float) area.getCentreX() - (textW + arrowGap + arrowW) / 2.0f;

    // The extra pixel of width gives some slack when the rectangle is rounded to whole pixels.
    g.drawFittedText (text, juce::Rectangle<float> (left, (float) area.getY(), textW + 1.0f, (float) area.getHeight()).toNearestInt(),
                      juce::Justification::centred, 1);

    const auto x = left + textW + arrowGap;
    const auto top = (float) area.getCentreY() - arrowH / 2.0f;
    juce::Path triangle;

    // Both triangles fill the same 7 x 4 box; only the side holding the point differs.
    if (arrow == "down")
        triangle.addTriangle (x, top, x + arrowW, top, x + arrowW / 2.0f, top + arrowH);
    else
        triangle.addTriangle (x, top + arrowH, x + arrowW, top + arrowH, x + arrowW / 2.0f, top);

    g.fillPath (triangle);
}

//==============================================================================
void OndrelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void OndrelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The framework paints the item; the rest of this method only decides whether to speak it.
    // Speech therefore follows repaints: an item is announced when it is drawn highlighted.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                             text, shortcutKeyText, icon, textColour);

    if (! isHighlighted || isSeparator || text.isEmpty() || ! isScreenReaderActive())
        return;

    const auto now = clock.millisecondCounter();

    // Another text is spoken at once, while the same text waits for 2500 ms to pass since it was
    // last spoken: after speech at 1000, a repaint at 3499 is silent and one at 3500 speaks again.
    if (text == lastAnnouncedItem && now - lastAnnouncedAt < repeatAnnouncementMs)
        return;

    // States are added in a fixed order after the name, for example "Mute, Ctrl+M, checked,
    // unavailable".
    auto spoken = text;

    if (shortcutKeyText.isNotEmpty())
        spoken << ", " << shortcutKeyText;

    if (isTicked)
        spoken << ", checked";

    if (hasSubMenu)
        spoken << ", submenu";

    if (! isActive)
        spoken << ", unavailable";

    // Keeps the bare item text, not the spoken string, because the check above compares against
    // text.
    lastAnnouncedItem = text;
    lastAnnouncedAt = now;
    announce (spoken);
}

juce::Font OndrelLookAndFeel::getPopupMenuFont()
{
    return semiboldFont (bigMenu ? bigMenuFontHeight : menuFontHeight);
}

void OndrelLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator takes a tenth of the item height, so 3 pixels in a menu with items of 30.
        idealHeight = standardHeight > 0 ? standardHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardHeight > 0)
    {
        // The font may fill at most 1/1.3 of the row. A row of 30 allows about 23, so a font of 14
        // stays; a row of 15 allows about 11.5 and shrinks it. The reduced font is used here only
        // to measure the width.
        if (font.getHeight() > (float) standardHeight / 1.3f)
            font.setHeight ((float) standardHeight / 1.3f);

        idealHeight = standardHeight;
    }
    else
    {
        // With no standard height the row follows the font: a height of 11 gives 14.3, rounded to
        // 14.
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // Raises rows in the large state to at least 30, even if the caller asked for a smaller
    // standard height.
    if (bigMenu)
        idealHeight = juce::jmax (idealHeight, bigMenuItemHeight);

    // Adds one row height on each side of the text, so the width depends on the final height: text
    // of 80 in a row of 30 asks for 140. This must stay after the large-state adjustment.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void OndrelLookAndFeel::preparePopupMenuWindow (juce::Component&) {}

int OndrelLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

//==============================================================================
void OndrelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    if (width < 1 || height < 1)
        return;

    // The layers below are painted in order, each over the last: body, open state, arrow,
    // selection, dimming, then the count. Moving one changes what it covers.
    const auto rect = insetBox (width, height);
    const auto fh = (float) height;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff545459), 0.0f, juce::Colour (0xff44444a), fh));
    g.fillRoundedRectangle (rect, 3.0f);

    // The open state adds a translucent tint over the grey body, from about 55 % opacity at the
    // top to 30 % at the bottom, and swaps the dark outline for a thicker light one.
    if (boolProperty (box, "fxOpen"))
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x8c70a0e0), 0.0f, juce::Colour (0x4c70a0e0), fh));
        g.fillRoundedRectangle (rect, 3.0f);
        g.setColour (juce::Colour (0xff87afe5));
        g.drawRoundedRectangle (rect, 3.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colour (OndrelColours::outline));
        g.drawRoundedRectangle (rect, 3.0f, 1.0f);
    }

    const auto fw = (float) width;
    const auto midY = fh / 2.0f;
    juce::Path arrow;
    // For a box of 100 x 20 the corners are (88, 8.2), (94, 8.2) and (91, 11.8): a downward arrow
    // centred on the middle line.
    arrow.addTriangle (fw - 12.0f, midY - 1.8f, fw - 6.0f, midY - 1.8f, fw - 9.0f, midY + 1.8f);
    g.setColour (juce::Colour (box.isEnabled() ? 0xffd8d8dc : OndrelColours::textDisabled));
    g.fillPath (arrow);

    // Painted after the arrow, so the tint covers it too, and a selected box that is also open
    // shows both tints.
    if (boolProperty (box, "slotSel"))
    {
        g.setColour (juce::Colour (0x7370a0e0));
        g.fillRoundedRectangle (rect, 3.0f);
        g.setColour (juce::Colour (0xff98bbe8));
        g.drawRoundedRectangle (rect, 3.0f, 1.6f);
    }

    // Read as a number, so a value of 0 or less, like a missing property, leaves the box undimmed.
    if (intProperty (box, "slotOff", 0) > 0)
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (rect, 3.0f);
    }

    // Drawn last, so the dimming does not darken it. Its right edge is width - 34 + 22, which is
    // width - 12, exactly where the arrow begins.
    if (const auto extra = intProperty (box, "extraCount", 0); extra > 0)
    {
        g.setColour (juce::Colour (0xff9fbfea));
        g.setFont (boldFont (10.0f));
        g.drawText ("+" + juce::String (extra), juce::Rectangle<int> (width - 34, 0, 22, height),
                    juce::Justification::centredRight, false);
    }
}

juce::Font OndrelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return semiboldFont (11.0f);
}

void OndrelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (4, 1, box.getWidth() - 14, box.getHeight() - 2);
    // The font has to be set on the label because getLabelFont takes the text height from there
    // when drawing.
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options OndrelLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Switches to the large state before the options are built, so the menu font and the standard
    // height of 30 belong together when the items are measured.
    startBigMenu();
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withStandardItemHeight (bigMenuItemHeight)
        .withMinimumWidth (box.getWidth());
}

//==============================================================================
void OndrelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is edited its text editor shows the text; drawing it here as well would put
    // a second copy behind the editor.
    if (label.isBeingEdited())
        return;

    auto colour = label.findColour (juce::Label::textColourId);

    if (! label.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.setFont (getLabelFont (label));
    g.drawFittedText (label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                      label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}

juce::Font OndrelLookAndFeel::getLabelFont (juce::Label& label)
{
    // Keeps only the height of the label's own font; its typeface and style give way to the
    // interface's semibold face.
    return semiboldFont (label.getFont().getHeight());
}

juce::Label* OndrelLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // drawLabel picks this height up through getLabelFont, so the value box is written at 10. The
    // slider that asked for the box takes ownership of it.
    box->setFont (semiboldFont (10.0f));
    box->setJustificationType (juce::Justification::centred);
    return box;
}

//==============================================================================
juce::Rectangle<int> OndrelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> pointer,
                                                          juce::Rectangle<int> parentArea)
{
    // Laid out as the framework lays out tooltip text.
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // Font and maximum width have to match what is used to paint the tip, or the text will not fit
    // its box. The colour has no effect, as this layout is only measured.
    s.append (tipText, juce::Font (13.0f, juce::Font::bold), juce::Colours::black);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);

    // The padding is 14 across and 6 down. Capping the size to the parent keeps the upper limits
    // below from falling under the lower ones.
    const auto w = juce::jmin (parentArea.getWidth(), (int) (layout.getWidth() + 14.0f));
    const auto h = juce::jmin (parentArea.getHeight(), (int) (layout.getHeight() + 6.0f));
    // Centres the tip on the pointer and puts it 14 pixels above: for a 100 x 20 tip and a pointer
    // at (500, 300) the corner is (450, 266). Near an edge the limits push it back inside the
    // parent, where it may cover the pointer.
    const auto x = juce::jlimit (parentArea.getX(), parentArea.getRight() - w, pointer.x - w / 2);
    const auto y = juce::jlimit (parentArea.getY(), parentArea.getBottom() - h, pointer.y - h - 14);
    return { x, y, w, h };
}

void OndrelLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto w = header.getWidth();
    const auto h = header.getHeight();

    g.setColour (juce::Colour (OndrelColours::panel));
    g.fillRect (header.getLocalBounds());

    g.setColour (juce::Colour (OndrelColours::outline));
    // A header of height 0 gets a line of height 0, so nothing is drawn above its top edge.
    const auto lineH = juce::jmin (1, h);
    g.fillRect (0, h - lineH, w, lineH);

    int x = 0;

    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        // Both calls count visible columns only, so index and id agree when columns are hidden. x
        // is the running right edge: widths of 80 and 60 put the dividers at 79 and 139.
        x += header.getColumnWidth (header.getColumnIdOfIndex (i, true));
        g.fillRect (x - 1, 3, 1, h - 6);
    }
}

void OndrelLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                         double progress, const juce::String& text)
{
    const auto w = (float) juce::jmax (width - 1, 0);
    const auto h = (float) juce::jmax (height - 1, 0);
    // Low bars get a radius of half their height, so the ends become round: a height of 5 gives 2,
    // a height of 20 gives the full 4.
    const auto corner = juce::jmin (h / 2.0f, 4.0f);
    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);

    g.setColour (juce::Colour (OndrelColours::list));
    g.fillRoundedRectangle (box, corner);

    const auto barH = juce::jmax (h - 4.0f, 0.0f);
    const auto inner = juce::jmax (w - 4.0f, 0.0f);
    juce::Rectangle<float> bar;

    // A progress outside 0 to 1 means the amount is unknown and selects the moving bar; a NaN
    // fails both comparisons and ends up there too.
    if (progress >= 0.0 && progress <= 1.0)
    {
        // The bar is never narrower than it is high, so a progress of 0 still shows a small
        // rounded piece.
        bar = { 2.5f, 2.5f, juce::jmax ((w - 4.0f) * (float) progress, barH), barH };
    }
    else
    {
        // The phase runs from 0 to 1 in about 1667 ms and then jumps back. With an inner width of
        // 196 the piece is 49 wide and travels 147, so it stops at the inner right edge. It moves
        // only as often as the bar is repainted.
        const auto phase = std::fmod ((double) clock.millisecondCounter() * 0.0006, 1.0);
        bar = { 2.5f + (float) phase * inner * 0.75f, 2.5f, inner * 0.25f, barH };
    }

    g.setColour (juce::Colour (0xd970a0e0));
    g.fillRoundedRectangle (bar, juce::jmax (corner - 2.0f, 1.0f));

    g.setColour (juce::Colour (0xff55555c));
    // Painted after the bar so that the outline stays on top.
    g.drawRoundedRectangle (box, corner, 1.0f);

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        // The text takes 70 % of the height, up to 13: a bar 10 high gets 7, and from about 19 the
        // limit applies.
        g.setFont (semiboldFont (juce::jmin (0.7f * (float) height, 13.0f)));
        g.drawText (text, juce::Rectangle<int> (0, 0, juce::roundToInt (w), juce::roundToInt (h)),
                    juce::Justification::centred, true);
    }
}

//==============================================================================
void applyMenuStyle (int style)
{
    // The style is a plain int without a lock, so it has to be written on the message thread.
    JUCE_ASSERT_MESSAGE_THREAD
    storedMenuStyle = style;

    // Under a default look and feel of another class only the number is stored, and its colours
    // stay as they are.
    if (auto* lf = defaultOndrelLookAndFeel())
        lf->setColourScheme();
}

int menuStyle() noexcept
{
    return storedMenuStyle;
}

// Call this just before showing a menu and use the result as its standard item height. The same
// height comes back when the default look and feel is of another class, though the font then does
// not grow.
int beginBigMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* lf = defaultOndrelLookAndFeel())
        lf->startBigMenu();

    return bigMenuItemHeight;
}

} // namespace ondrel
