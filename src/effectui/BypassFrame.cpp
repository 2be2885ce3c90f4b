/*
 * Surrounds an effect's editor with a header of buttons, a preset row and, for some plug-ins, a
 * key source area. Built-in editors keep their design size and are scaled to the frame, whereas a
 * hosted plug-in's editor keeps its own size and the frame follows it. Size changes therefore run
 * both ways: resized places the editor, and childBoundsChanged reacts when the editor changes
 * itself, with the adopting and placingEditor flags separating the two. A timer polls the bypass
 * state and the clipboard, which can change outside the frame. Paste and reset on a built-in
 * effect replace the whole editor.
 */
#include "effectui/BypassFrame.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/EffectCategories.h"
#include "effectui/EffectClipboard.h"
#include "effectui/EffectWindow.h"
#include "effectui/PluginSeam.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 frameBackground = 0xff38383c;
constexpr juce::uint32 frameButtonRowFill = 0xff2a2a2e;
constexpr juce::uint32 framePresetRowFill = 0xff212124;
constexpr juce::uint32 frameRuleColour = 0xff151517;
constexpr juce::uint32 frameToggleOnFill = 0xff1a1a1e;
constexpr juce::uint32 frameBypassOnText = 0xffe0c040;
constexpr juce::uint32 frameSidechainText = 0xff909098;
constexpr int frameTimerMs = 100;
constexpr int keyRefreshEvery = 5;   // ticks of 100 ms: the key box refreshes every 500 ms

// The button row, from the right edge inwards: designed widths and the gaps before each.
constexpr int resetWindowWidth = 92, onTopWidth = 64, bypassWidth = 74, editWidth = 46, undoWidth = 42;
constexpr int sidechainLabelWidth = 64, keyBoxWidth = 240, keyBoxMinimumWidth = 160;
constexpr int keyMarginWidth = 30, keyMinimumMargin = 8, frameMargin = 10;

/** The button's designed width, or more when its text needs it in the font it is drawn in. */
int fittedWidth (juce::TextButton& button, int designed)
{
    // The constructor can measure buttons that have no bounds yet, so the height passed on is at
    // least 1.
    const auto font = button.getLookAndFeel().getTextButtonFont (button, juce::jmax (1, button.getHeight()));
    // The look-and-feels draw a button's text inside a 4 px inset on each side.
    return juce::jmax (designed, (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + 10);
}

int fittedWidth (juce::Label& label, int designed)
{
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto border = label.getBorderSize().getLeftAndRight();
    return juce::jmax (designed, (int) std::ceil (font.getStringWidthFloat (label.getText())) + border + 2);
}
} // namespace

//==============================================================================
BypassFrame::BypassFrame (std::unique_ptr<juce::Component> editorToShow, InsertEffect* effectShown,
                          std::function<bool()> bypassReader, std::function<void (bool)> bypassWriter)
    : editor (std::move (editorToShow)),
      effect (effectShown),
      isBypassed (std::move (bypassReader)),
      setBypassed (std::move (bypassWriter))
{
    dialogs = EffectDialogs::create (*this);

    // The frame fills all of itself, so the window under it is never painted.
    setOpaque (true);

    // An empty component stands in for a missing editor, so the code below can use the pointer.
    // Its design size of 0 makes layoutEditor fill the area instead of scaling.
    if (editor == nullptr)
        editor = std::make_unique<juce::Component>();

    addAndMakeVisible (*editor);
    const auto hosted = isHostedPlugin();

    // Bypass: the strip's own button is the truth; this one shows it and writes it.
    bypassButton.setButtonText (translate ("Bypass"));
    // The button flips its own state before onClick runs, so toggleBypass reads the new state and
    // must not invert it.
    bypassButton.setClickingTogglesState (true);
    bypassButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (frameToggleOnFill));
    bypassButton.setColour (juce::TextButton::textColourOnId, juce::Colour (frameBypassOnText));
    // Set without notification, because a notification would run onClick and write the state
    // straight back through setBypassed.
    bypassButton.setToggleState (isBypassed && isBypassed(), juce::dontSendNotification);
    bypassButton.setTitle (effect != nullptr ? translate ("Bypass") + " " + effect->name() : translate ("Bypass"));
    bypassButton.setDescription (translate ("Bypass this effect: it passes the sound unchanged. Press to switch."));
    bypassButton.onClick = [this] { toggleBypass(); };
    addAndMakeVisible (bypassButton);
    learnClicker.attach (bypassButton, "__bypass");

    undoButton.setButtonText (translate ("Undo"));
    redoButton.setButtonText (translate ("Redo"));
    resetWindowButton.setButtonText (translate ("Reset Window"));
    undoButton.onClick = []
    {
        // The hook may be empty, in which case the click does nothing. Its argument is false for
        // undo and true for redo.
        if (auto& hook = undoRedoHook())
            hook (false);
    };
    redoButton.onClick = []
    {
        if (auto& hook = undoRedoHook())
            hook (true);
    };
    resetWindowButton.onClick = [this]
    {
        // The window is looked up at the click, since the frame has no parent yet while it is
        // being constructed.
        if (auto* window = findParentComponentOfClass<EffectWindow>())
            window->resetWindowSize();
    };
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    addAndMakeVisible (resetWindowButton);

    onTopButton.setButtonText (translate ("On top"));
    onTopButton.setClickingTogglesState (true);
    onTopButton.setToggleState (fxWindowsOnTop(), juce::dontSendNotification);
    onTopButton.setTitle (translate ("Always on top"));
    onTopButton.setDescription (translate ("On: plug-in windows stay above the mixer. Off: they behave like normal windows. "
                                           "Applies to every plug-in window."));
    onTopButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (frameToggleOnFill));
    onTopButton.onClick = [this] { toggleWindowsOnTop(); };
    addAndMakeVisible (onTopButton);

    if (hasEditButtons())
    {
        copyButton.setButtonText (translate ("Copy"));
        pasteButton.setButtonText (translate ("Paste"));
        resetButton.setButtonText (translate ("Reset"));
        copyButton.onClick = [this] { copySettings(); };
        pasteButton.onClick = [this] { pasteSettings(); };
        resetButton.onClick = [this] { resetToDefaults(); };
        addAndMakeVisible (copyButton);
        addAndMakeVisible (pasteButton);

        // A hosted plug-in gets no Reset button. The layout in resized tests the same condition,
        // so the two must change together, or an empty gap appears in the row.
        if (! hosted)
            addAndMakeVisible (resetButton);

        updatePasteEnabled();
        setupPresetBar();
    }

    // hosted is true only with a non-null effect, so the dereferences in both branches rely on it
    // being tested first.
    if (hosted && EffectUi::pluginSeam().hasSidechain (*effect) && effect->keyParamIndex() >= 0)
    {
        sidechainLabel.setText (translate ("SIDECHAIN"), juce::dontSendNotification);
        sidechainLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::bold));
        sidechainLabel.setColour (juce::Label::textColourId, juce::Colour (frameSidechainText));
        addAndMakeVisible (sidechainLabel);
        keySourceBox = std::make_unique<KeySourceBox> (*effect, effect->keyParamIndex());
        addAndMakeVisible (*keySourceBox);
    }
    else if (hosted && EffectUi::pluginSeam().hasUnusableSidechain (*effect))
    {
        // A side-chain input the plug-in offers only in a form the mixer cannot feed: said
        // where the sources would be, so that no one looks for them.
        sidechainLabel.setText (translate ("SIDECHAIN"), juce::dontSendNotification);
        sidechainLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::bold));
        sidechainLabel.setColour (juce::Label::textColourId, juce::Colour (frameSidechainText));
        addAndMakeVisible (sidechainLabel);
        noKeyLabel.setText (translate ("No key input: this plug-in's side-chain takes no layout that can be fed"),
                            juce::dontSendNotification);
        // The label may squeeze its text to 70 % width and still cut it off, so the tooltip
        // carries the full sentence.
        noKeyLabel.setTooltip (noKeyLabel.getText());
        noKeyLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 11.0f, juce::Font::plain));
        noKeyLabel.setColour (juce::Label::textColourId, juce::Colour (frameSidechainText));
        noKeyLabel.setMinimumHorizontalScale (0.7f);
        // Being visible is also the sign by which minimumWidth and resized know that this label
        // takes the key box's place.
        addAndMakeVisible (noKeyLabel);
    }

    helpTextsChanged();

    // These members have to be set before setSize, which calls resized at once: that reads builtIn
    // and the design size to scale the editor, or editorSize to place a plug-in's. The first size
    // of a built-in frame equals the design width, so chosenScale starts at 1.
    builtIn = ! hosted;
    designWidth = editor->getWidth();
    designHeight = editor->getHeight();
    editorSize = { editor->getWidth(), editor->getHeight() };

    if (builtIn)
        setSize (editor->getWidth(), editor->getHeight() + headerHeight);
    else
        setSize (hostedFrameSize().x, hostedFrameSize().y);

    startTimer (frameTimerMs);
}

BypassFrame::~BypassFrame()
{
    stopTimer();
}

bool BypassFrame::isHostedPlugin() const
{
    return effect != nullptr && EffectUi::pluginSeam().isHostedPlugin (*effect);
}

bool BypassFrame::hasEditButtons() const
{
    // A plug-in without parameters still gets Copy and Paste, because its settings travel as one
    // state text and not as parameter values.
    return effect != nullptr && (effect->numParams() > 0 || isHostedPlugin());
}

//==============================================================================
void BypassFrame::helpTextsChanged()
{
    // The constructor calls this for the first texts; a later call replaces every tooltip from the
    // same keys.
    bypassButton.setTooltip (helpText ("h.fx.bypass"));
    undoButton.setTooltip (helpText ("h.fx.undo"));
    redoButton.setTooltip (helpText ("h.fx.redo"));
    resetWindowButton.setTooltip (helpText ("h.fx.size"));
    onTopButton.setTooltip (helpText ("h.fx.top"));
    copyButton.setTooltip (helpText ("h.fx.copy"));
    pasteButton.setTooltip (helpText ("h.fx.paste"));
    resetButton.setTooltip (helpText ("h.fx.reset"));
}

juce::Colour BypassFrame::accentColour() const
{
    if (effect == nullptr)
        return juce::Colour (EffectUi::defaultAccent);

    return juce::Colour (categoryAccentColour (effect->name()));
}

//==============================================================================
void BypassFrame::paint (juce::Graphics& g)
{
    // An editor that fills its area paints every pixel there itself: the frame leaves the
    // whole pixels inside that area alone (the editor is placed with a scale), so an
    // editor's own repaint costs the frame nothing.
    if (editor != nullptr && editor->isVisible() && editor->isOpaque())
    {
        // The edges are rounded inwards, so pixels the editor covers only in part are still
        // painted here. An editor from x = 10.4 to 99.6 excludes 11 to 99.
        const auto covered = editor->getBounds().toFloat().transformedBy (editor->getTransform());
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                       (int) std::floor (covered.getRight()),
                                                                       (int) std::floor (covered.getBottom())));

        // A repaint that lies wholly within the editor ends here.
        if (g.isClipEmpty())
            return;
    }

    const auto w = getWidth();
    const auto row = juce::jmin (getHeight(), buttonRowHeight);

    g.fillAll (juce::Colour (frameBackground));

    g.setColour (juce::Colour (frameButtonRowFill));
    g.fillRect (0, 0, w, row);
    g.setColour (juce::Colour (frameRuleColour));
    // The half-pixel offset centres the 1 px line on the last pixel row of the button strip.
    g.drawLine (0.0f, (float) row - 0.5f, (float) w, (float) row - 0.5f, 1.0f);

    g.setColour (juce::Colour (framePresetRowFill));
    g.fillRect (0, row, w, presetRowHeight);
    g.setColour (juce::Colour (frameRuleColour));
    g.drawLine (0.0f, (float) row + 29.5f, (float) w, (float) row + 29.5f, 1.0f);

    if (effect != nullptr)
    {
        g.setColour (accentColour());
        g.fillRoundedRectangle (10.0f, (float) row / 2.0f - 9.0f, 3.0f, 18.0f, 1.5f);
    }
}

// The narrowest width at which a plug-in's header shows all its buttons; a built-in frame has no
// such limit and lets them shrink. Where the designed widths suffice, the window, top and bypass
// buttons with margins need 262, Copy and Paste bring it to 365, Undo and Redo to 460, and a key
// area to 692. The sum repeats the gaps used in resized, so a change to one needs the same change
// in the other.
int BypassFrame::minimumWidth() const
{
    if (builtIn)
        return 0;

    // The cast is there because fittedWidth takes non-const references; it only measures the
    // controls.
    auto& self = const_cast<BypassFrame&> (*this);
    auto width = 2 * frameMargin + fittedWidth (self.resetWindowButton, resetWindowWidth) + 6
                 + fittedWidth (self.onTopButton, onTopWidth) + 6 + fittedWidth (self.bypassButton, bypassWidth);

    if (hasEditButtons())
        width += 8 + fittedWidth (self.pasteButton, editWidth) + 3 + fittedWidth (self.copyButton, editWidth);

    width += 8 + fittedWidth (self.redoButton, undoWidth) + 3 + fittedWidth (self.undoButton, undoWidth);

    if (keySourceBox != nullptr || noKeyLabel.isVisible())
        width += keyMinimumMargin + fittedWidth (self.sidechainLabel, sidechainLabelWidth) + keyBoxMinimumWidth;

    return width;
}

// The header can be wider than the editor: a 300 px editor under a header that needs 692 gives a
// 692 px frame.
juce::Point<int> BypassFrame::hostedFrameSize() const
{
    return { juce::jmax (editorSize.x, minimumWidth()), editorSize.y + headerHeight };
}

void BypassFrame::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Remembers the scale the frame was given, for example 1.5 at 1200 px with a design width of
    // 800. While adoptDesignSize runs this is skipped, so a scale reduced to fit the screen does
    // not replace the chosen one.
    if (! adopting && builtIn && designWidth > 0 && w > 0)
        chosenScale = w / (double) designWidth;
    const auto row = juce::jmin (h, buttonRowHeight);
    const auto buttonY = 6;
    const auto buttonH = juce::jmax (0, row - 12);

    // From the right edge inwards: each control takes what is left of the free width, up
    // to its designed width (a plug-in's frame: or the width its text needs, which its
    // minimum width leaves it).
    auto free = juce::jmax (0, w - 2 * frameMargin);
    const auto place = [&] (juce::TextButton& control, int width)
    {
        // In a built-in frame 300 px wide, free starts at 280. The first three buttons and their
        // gaps leave 30 after the gap before Reset, which gets those 30 instead of 46, and the
        // controls after it get a width of 0.
        const auto taken = juce::jmin (free, builtIn ? width : fittedWidth (control, width));
        free -= taken;
        control.setBounds (frameMargin + free, buttonY, taken, buttonH);
    };
    const auto gap = [&] (int width) { free -= juce::jmin (width, free); };

    place (resetWindowButton, resetWindowWidth);
    gap (6);
    place (onTopButton, onTopWidth);
    gap (6);
    place (bypassButton, bypassWidth);

    if (hasEditButtons())
    {
        gap (8);

        if (! isHostedPlugin())
        {
            place (resetButton, editWidth);
            gap (3);
        }

        place (pasteButton, editWidth);
        gap (3);
        place (copyButton, editWidth);
    }

    // Undo and Redo come last and so are the first buttons to lose their width in a narrow frame.
    gap (8);
    place (redoButton, undoWidth);
    gap (3);
    place (undoButton, undoWidth);

    layoutPresetBar ({ frameMargin, row + 3, juce::jmax (0, w - 2 * frameMargin),
                       juce::jmax (0, juce::jmin (h - row, presetRowHeight) - 6) });

    juce::Component* keyArea = keySourceBox.get();

    if (keyArea == nullptr && noKeyLabel.isVisible())
        keyArea = &noKeyLabel;

    if (keyArea != nullptr)
    {
        // The margin before the label gives way first, then the box, down to nothing.
        const auto labelW = juce::jmin (free, fittedWidth (sidechainLabel, sidechainLabelWidth));
        // With a 64 px label and 260 px free, the margin is 30 and the box 166. With 240 free the
        // margin drops to 16 and the box is 160; with 200 free the margin stays at its minimum of
        // 8 and the box shrinks to 128.
        const auto margin = juce::jlimit (juce::jmin (free - labelW, keyMinimumMargin), keyMarginWidth,
                                          free - labelW - keyBoxMinimumWidth);
        const auto boxW = juce::jlimit (0, keyBoxWidth, free - margin - labelW);
        sidechainLabel.setBounds (frameMargin + margin, buttonY, labelW, buttonH);
        keyArea->setBounds (frameMargin + margin + labelW, buttonY, boxW, buttonH);
    }

    const auto editorTop = row + juce::jmin (h - row, presetRowHeight);
    layoutEditor ({ 0, editorTop, w, juce::jmax (0, h - editorTop) });
}

void BypassFrame::layoutEditor (juce::Rectangle<int> area)
{
    if (editor == nullptr)
        return;

    if (builtIn && designWidth > 0 && designHeight > 0)
    {
        const auto W = (double) designWidth, H = (double) designHeight;
        // One scale serves both directions, so the proportions hold. A design of 800 x 400 in an
        // area of 1200 x 500 takes the smaller of 1.5 and 1.25, becomes 1000 px wide and is
        // centred with 100 px on either side.
        const auto s = juce::jmin (area.getHeight() / H, area.getWidth() / W);
        // The bounds stay at the design size and only the transform scales, so the editor lays
        // itself out in design coordinates and childBoundsChanged sees no new size.
        editor->setBounds (0, 0, designWidth, designHeight);
        editor->setTransform (juce::AffineTransform::scale ((float) s)
                                  .translated ((float) (area.getX() + (area.getWidth() - W * s) / 2.0),
                                               (float) (area.getY() + (area.getHeight() - H * s) / 2.0)));
        return;
    }

    if (builtIn)
    {
        editor->setTransform ({});
        editor->setBounds (area);
        return;
    }

    // A plug-in's editor keeps the size it has or was given; a frame wider than the
    // editor (its header needs the room) centres it.
    const juce::ScopedValueSetter<bool> placing (placingEditor, true);
    const auto width = juce::jmin (area.getWidth(), editorSize.x);
    const auto height = juce::jmin (area.getHeight(), editorSize.y);
    editor->setTransform ({});
    // This may cut the editor down to a small area. placingEditor is set meanwhile, so
    // childBoundsChanged does not take the cut size for the plug-in's own wish and editorSize
    // keeps the full one.
    editor->setBounds (area.getX() + (area.getWidth() - width) / 2, area.getY(), width, height);
}

// Reacts to the editor resizing itself: a built-in one brings a new design size, a plug-in's one a
// new frame size. Changes that merely repeat the known size are ignored, which stops the layout
// from triggering itself.
void BypassFrame::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != editor.get())
        return;

    if (builtIn)
    {
        if (designWidth > 0 && (editor->getWidth() != designWidth || editor->getHeight() != designHeight))
            adoptDesignSize (editor->getWidth(), editor->getHeight());

        return;
    }

    // The plug-in's editor made itself another size: the frame follows it.
    if (placingEditor || (editor->getWidth() == editorSize.x && editor->getHeight() == editorSize.y))
        return;

    // Stored before the frame is resized, because both hostedFrameSize and layoutEditor work from
    // it.
    editorSize = { editor->getWidth(), editor->getHeight() };
    const auto size = hostedFrameSize();

    // If the header already dictates the width, a wider editor can leave the frame size unchanged.
    // setSize would then do nothing, so resized is called directly to centre the editor again.
    if (size.x != getWidth() || size.y != getHeight())
        setSize (size.x, size.y);
    else
        resized();
}

void BypassFrame::adoptDesignSize (int width, int height)
{
    // Worked out before designWidth is overwritten, since the fallback divides the current width
    // by the old design width.
    const auto scale = chosenScale > 0.0 ? chosenScale
                     : getWidth() > 0 && designWidth > 0 ? getWidth() / (double) designWidth : 1.0;
    designWidth = width;
    designHeight = height;
    const juce::ScopedValueSetter<bool> own (adopting, true);

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        // What the window adds around the frame, such as its title bar and borders. It is taken
        // off the usable area and added back to the wanted size.
        const auto bw = window->getWidth() - getWidth();
        const auto bh = window->getHeight() - getHeight();
        const auto area = EffectWindow::usableAreaFor (*window);
        auto s = scale;

        // With a scale of 1.5, a new design width of 1000 and 1200 px usable, the width limits the
        // scale to 1.2; the height may limit it further.
        if (! area.isEmpty())
            s = juce::jmin (s, (area.getWidth() - bw) / (double) juce::jmax (width, 1),
                            (area.getHeight() - headerHeight - bh) / (double) juce::jmax (height, 1));

        // The lower limit is applied after the screen limit and wins over it, so the wanted size
        // can still exceed the usable area when it reaches keptInside.
        s = juce::jmax (s, 0.6);

        const juce::ScopedValueSetter<bool> moving (frameSizing(), true);
        const juce::Rectangle<int> wanted (window->getX(), window->getY(),
                                           juce::jmax (0, bw + (int) std::lround (width * s)),
                                           juce::jmax (0, bh + headerHeight + (int) std::lround (height * s)));
        const auto placed = EffectWindow::keptInside (wanted, area);
        window->setBounds (placed);

        // The default is the size actually placed, not the wanted one.
        if (auto* effectWindow = dynamic_cast<EffectWindow*> (window))
            effectWindow->setDefaultSize (placed.getWidth(), placed.getHeight());
    }

    // Needed even after setBounds: a window that keeps its size, or a frame outside a window,
    // brings no resize, yet the editor needs a transform for its new design size.
    resized();
}

void BypassFrame::showOnTop (bool onTop)
{
    // Only shows the state; with a notification the click handler would set all windows again.
    onTopButton.setToggleState (onTop, juce::dontSendNotification);
}

//==============================================================================
void BypassFrame::timerCallback()
{
    if (isBypassed)
    {
        const auto bypassed = isBypassed();

        if (bypassed != bypassButton.getToggleState())
            bypassButton.setToggleState (bypassed, juce::dontSendNotification);
    }

    // The clipboard is shared, so a copy made in another frame changes what can be pasted here.
    updatePasteEnabled();

    if (keySourceBox != nullptr && ++keyRefreshTicks >= keyRefreshEvery)
    {
        keyRefreshTicks = 0;
        keySourceBox->refresh (false);
    }
}

void BypassFrame::toggleBypass()
{
    const auto on = bypassButton.getToggleState();

    if (setBypassed)
        setBypassed (on);

    if (isScreenReaderActive())
        announce (translate (on ? "{1} on" : "{1} off", bypassButton.getTitle()));
}

void BypassFrame::toggleWindowsOnTop()
{
    const auto on = onTopButton.getToggleState();
    setEffectWindowsOnTop (on);

    if (isScreenReaderActive())
        announce (on ? translate ("Plug-in windows stay on top") : translate ("Plug-in windows are normal windows"));
}

//==============================================================================
void BypassFrame::updatePasteEnabled()
{
    if (effect == nullptr)
        return;

    const auto& clip = effectClipboard();
    // Settings fit only an effect of the same type, and a hosted plug-in also needs a non-empty
    // state text.
    auto enabled = clip.typeId == effect->typeId();

    if (isHostedPlugin())
        enabled = enabled && clip.pluginState.isNotEmpty();

    pasteButton.setEnabled (enabled);
}

void BypassFrame::copySettings()
{
    if (effect == nullptr)
        return;

    if (isHostedPlugin())
    {
        auto& clip = effectClipboard();
        clip.typeId = effect->typeId();
        // Values left from an earlier copy would otherwise sit beside the state text under the new
        // type id.
        clip.values.clear();
        clip.pluginState = EffectUi::pluginSeam().pluginState (*effect);
    }
    else
    {
        copyEffectToClipboard (*effect);
    }

    // Updates this frame at once instead of at the next timer tick.
    updatePasteEnabled();
}

void BypassFrame::pasteSettings()
{
    if (effect == nullptr)
        return;

    const auto& clip = effectClipboard();

    // Checked again here because the button's enabled state can lag behind the clipboard by one
    // timer interval.
    if (clip.typeId != effect->typeId())
        return;

    if (isHostedPlugin())
    {
        if (clip.pluginState.isEmpty())
            return;

        // The plug-in updates its own editor; one that refuses the text keeps its settings.
        if (! EffectUi::pluginSeam().setPluginState (*effect, clip.pluginState))
            dialogs->showWarning (translate ("Paste"),
                                  translate ("The plug-in did not accept the copied settings; it keeps the settings it had."));

        return;
    }

    // The editor is replaced after the values are stored, and only when the call returns true.
    if (storeValuesButKey (*effect, clip.values))
        rebuildEditor();
}

void BypassFrame::resetToDefaults()
{
    if (effect == nullptr)
        return;

    // The preset is cleared first, since the defaults set below no longer stand for it. Parameters
    // without a definition keep their value, and each extra key source is set to -1 before the
    // editor is rebuilt.
    setCurrentPreset ({});
    updatePresetButton();

    for (int i = 0; i < effect->numParams(); ++i)
        if (const auto* def = effect->paramDef (i))
            effect->setParamClamped (i, def->defaultValue);

    for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
        effect->setExtraKeySource (j, -1);

    rebuildEditor();
}

void BypassFrame::rebuildEditor()
{
    if (effect == nullptr)
        return;

    // The new editor is made while the old one still exists; the old one leaves the frame before
    // the assignment below destroys it.
    auto fresh = createCustomEditor (*effect);

    if (editor != nullptr)
        removeChildComponent (editor.get());

    // The designed size is taken first, so that placing the new editor is no resize of its own.
    designWidth = fresh->getWidth();
    designHeight = fresh->getHeight();
    editor = std::move (fresh);
    addAndMakeVisible (*editor);
    // The frame keeps its size and the new editor is scaled into it. A 1200 px frame with a new
    // design width of 1000 records a chosenScale of 1.2.
    resized();
}

} // namespace ondrel
