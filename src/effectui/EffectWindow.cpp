/*
 * Creates, places, resizes and closes the desktop windows that hold effect editors. The
 * constructor registers the window in a shared list, picks content and constrainer, fits and
 * centres the result on a display, and finally records the default size. Later sizing goes through
 * fitToContent and resetWindowSize, which pass their result through keptInside. The sizing flag
 * marks changes the window makes itself, so that resized does not report them through onResized,
 * while the shared frameSizing flag tells the scaled constrainer to stand aside.
 */
#include "effectui/EffectWindow.h"

#include "effects/framework/InsertEffect.h"
#include "effectui/BypassFrame.h"
#include "effectui/FrameConstrainers.h"
#include "effectui/PluginSeam.h"
#include "ui/ServiceHooks.h"
#include "ui/WindowPlacement.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 effectWindowBackground = 0xff38383c;
constexpr int firstPlacementMargin = 40;   // room kept below a new built-in window
constexpr double smallestFrameScale = 0.6;
constexpr double largestFittedScale = 1.28;

bool desktopHasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::Rectangle<int> mainUserArea()
{
    const auto areas = currentDisplayAreas();

    if (areas.userAreas.isEmpty())
        return {};

    // A main index outside the list falls back to the first display.
    const auto index = juce::isPositiveAndBelow (areas.mainIndex, areas.userAreas.size()) ? areas.mainIndex : 0;
    return areas.userAreas[index];
}

juce::Point<int> centredOn (juce::Rectangle<int> reference, juce::Point<int> size)
{
    // For a 1920 x 1080 reference at the origin and a size of 800 x 600 this gives (560, 240). A
    // size larger than the reference gives a position outside it, which callers correct with
    // keptInside.
    return { reference.getX() + reference.getWidth() / 2 - size.x / 2,
             reference.getY() + reference.getHeight() / 2 - size.y / 2 };
}
} // namespace

//==============================================================================
juce::Array<EffectWindow*>& effectWindowList()
{
    // The constructor adds and the destructor removes each window, so the pointers in the list
    // stay valid.
    static juce::Array<EffectWindow*> windows;
    return windows;
}

bool& frameSizing()
{
    static bool moving = false;
    return moving;
}

void setEffectWindowsOnTop (bool onTop)
{
    // Stored before the loop because the constructor reads this state for windows opened later.
    fxWindowsOnTop() = onTop;

    for (auto* window : effectWindowList())
    {
        window->setAlwaysOnTop (onTop);

        if (auto* frame = window->getFrame())
            frame->showOnTop (onTop);
    }

    if (auto& hook = fxWindowsOnTopChangedHook())
        hook (onTop);
}

//==============================================================================
juce::Rectangle<int> EffectWindow::userAreaHolding (juce::Rectangle<int> bounds)
{
    const auto areas = currentDisplayAreas();
    auto best = -1;
    auto bestOverlap = 0LL;

    for (int i = 0; i < areas.userAreas.size(); ++i)
    {
        const auto overlap = areas.userAreas.getReference (i).getIntersection (bounds);
        // Widened before multiplying so that the area of a large overlap cannot overflow an int.
        const auto size = (long long) overlap.getWidth() * overlap.getHeight();

        // The strict comparison lets the first of two equal overlaps win, and leaves best at -1
        // when nothing overlaps.
        if (size > bestOverlap)
        {
            bestOverlap = size;
            best = i;
        }
    }

    return best >= 0 ? areas.userAreas[best] : mainUserArea();
}

juce::Rectangle<int> EffectWindow::usableAreaFor (const juce::Component& window)
{
    // Component bounds leave out the native title bar and borders, so their thickness is taken off
    // the area; otherwise a window placed at its top edge would have its title bar off the
    // display.
    auto area = userAreaHolding (window.getScreenBounds());

    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            area = frame->subtractedFrom (area);

    return area;
}

juce::Rectangle<int> EffectWindow::keptInside (juce::Rectangle<int> bounds, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return bounds;

    // The size is cut first, so that a position inside the area always exists. In an area of 1920
    // x 1040 at the origin, a 400 x 300 window at (1800, -50) moves to (1520, 0) and keeps its
    // size.
    const auto w = juce::jmin (area.getWidth(), bounds.getWidth());
    const auto h = juce::jmin (area.getHeight(), bounds.getHeight());
    const auto x = juce::jlimit (area.getX(), area.getX() + juce::jmax (0, area.getWidth() - w), bounds.getX());
    const auto y = juce::jlimit (area.getY(), area.getY() + juce::jmax (0, area.getHeight() - h), bounds.getY());
    return { x, y, w, h };
}

juce::Point<int> EffectWindow::fittedFrameSize (juce::Point<int> design, juce::Point<int> border, juce::Rectangle<int> area,
                                                int margin)
{
    const auto header = BypassFrame::headerHeight;
    auto s = largestFittedScale;

    // The tighter side sets the scale: a 1000 x 300 design without border, in an area 1100 wide
    // and amply high, gets 1.1 and becomes 1100 wide and 330 plus the header high. The design size
    // must be positive, which builtInFrame checks for the callers here.
    if (! area.isEmpty())
        s = juce::jmin ((area.getWidth() - border.x) / (double) design.x,
                        (area.getHeight() - border.y - header - margin) / (double) design.y, largestFittedScale);

    // Applied last, so the lower limit wins over the fit and the result can be larger than the
    // area; the callers then cut it with keptInside.
    s = juce::jmax (s, smallestFrameScale);
    return { border.x + (int) std::lround (design.x * s), border.y + header + (int) std::lround (design.y * s) };
}

//==============================================================================
EffectWindow::EffectWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                            std::function<void()> closeCallback, std::function<bool()> isBypassed,
                            std::function<void (bool)> setBypassed, juce::Component* placeNear, InsertEffect* effect)
    : juce::DocumentWindow (title, juce::Colour (effectWindowBackground), juce::DocumentWindow::closeButton,
                            desktopHasDisplay()),
      onClose (std::move (closeCallback))
{
    effectWindowList().add (this);
    setUsingNativeTitleBar (true);

    auto& seam = EffectUi::pluginSeam();
    // Queried once here, because it decides between the two constrainers below.
    const auto hosted = effect != nullptr && seam.isHostedPlugin (*effect);

    if (content == nullptr)
        content = std::make_unique<juce::Component>();

    // Fixed size is the starting point; the two constrainer branches below turn resizing on.
    setResizable (false, false);
    setAlwaysOnTop (fxWindowsOnTop());

    // The window fits itself to content that has a size; bare content without a size yet
    // leaves the window's default size unknown.
    const bool framed = isBypassed && setBypassed;
    const bool sized = framed || (content->getWidth() > 0 && content->getHeight() > 0);

    // framed and sized are worked out before this step because content and both callbacks are
    // moved away here. With just one of the callbacks the content goes in bare.
    if (framed)
        setContentOwned (new BypassFrame (std::move (content), effect, std::move (isBypassed), std::move (setBypassed)), true);
    else
        setContentOwned (content.release(), sized);

    if (getFrame() != nullptr && effect != nullptr && ! hosted)
    {
        // The window keeps a plain pointer to its constrainer, so the member owns it for as long
        // as it is installed.
        constrainer = std::make_unique<ScaledFrameConstrainer> (*this);
        setConstrainer (constrainer.get());
        setResizable (true, true);
    }

    if (hosted)
    {
        // A plug-in without an open editor, or with one that is not resizable, keeps the fixed
        // size set above.
        if (auto* pluginEditor = seam.activeEditor (*effect); pluginEditor != nullptr && pluginEditor->isResizable())
        {
            setConstrainer (nullptr);
            constrainer = std::make_unique<PluginFrameConstrainer> (*pluginEditor, *this);
            setConstrainer (constrainer.get());
            setResizable (true, false);
        }
    }

    // The display: the one that holds most of the strip's window, else the main one.
    juce::Rectangle<int> reference;

    if (placeNear != nullptr && placeNear->isShowing())
        if (auto* top = placeNear->getTopLevelComponent())
            reference = top->getScreenBounds();

    if (reference.getWidth() <= 0 || reference.getHeight() <= 0)
        reference = mainUserArea();

    // Empty when there is no display; fitting and placing are then skipped and the window keeps
    // its content's size.
    const auto area = reference.isEmpty() ? juce::Rectangle<int>() : userAreaHolding (reference);

    if (auto* frame = builtInFrame(); frame != nullptr && ! area.isEmpty())
    {
        const auto size = fittedFrameSize ({ frame->getDesignWidth(), frame->getDesignHeight() }, borderSize(), area,
                                           firstPlacementMargin);
        // Must come before the centring below, which reads the window's new width and height.
        setSize (size.x, size.y);
    }

    if (! area.isEmpty())
    {
        const auto at = centredOn (reference, { getWidth(), getHeight() });
        setBounds (keptInside ({ at.x, at.y, getWidth(), getHeight() }, area));
    }

    if (isOnDesktop())
    {
        setVisible (true);
        toFront (true);
    }

    // Taken after fitting and cutting, so the default is the size actually shown. Zero means
    // unknown and makes resetWindowSize do nothing until setDefaultSize supplies a size.
    defaultWidth = sized ? getWidth() : 0;
    defaultHeight = sized ? getHeight() : 0;
    // Cleared last: until here every size change came from the constructor and must not reach
    // onResized.
    sizing = false;
}

EffectWindow::~EffectWindow()
{
    effectWindowList().removeFirstMatchingValue (this);
    // Detached before it is destroyed, so the window never points at a deleted constrainer. The
    // content goes next, while this class's members still exist; the base destructor would remove
    // it only after them.
    setConstrainer (nullptr);
    constrainer.reset();
    clearContentComponent();
}

//==============================================================================
BypassFrame* EffectWindow::getFrame() const
{
    return dynamic_cast<BypassFrame*> (getContentComponent());
}

BypassFrame* EffectWindow::builtInFrame() const
{
    auto* frame = getFrame();
    return frame != nullptr && frame->isBuiltIn() && frame->getDesignWidth() > 0 && frame->getDesignHeight() > 0 ? frame
                                                                                                              : nullptr;
}

juce::Point<int> EffectWindow::borderSize() const
{
    // Outer size minus content size. The frame's header is part of the content, so callers add
    // headerHeight separately.
    if (auto* content = getContentComponent())
        return { getWidth() - content->getWidth(), getHeight() - content->getHeight() };

    return {};
}

void EffectWindow::setDefaultSize (int width, int height) noexcept
{
    defaultWidth = width;
    defaultHeight = height;
}

void EffectWindow::bringToFront()
{
    toFront (true);
}

//==============================================================================
void EffectWindow::fitToContent (int width, int height)
{
    if (width <= 0 || height <= 0)
        return;

    // The size that the 85 % test measures against: a reference width of 800 accepts 680 and
    // ignores 679. An unknown default of 0 skips the test. For a built-in frame the designed size
    // at scale 1 is used, not the fitted default.
    auto refW = defaultWidth, refH = defaultHeight;

    if (auto* frame = builtInFrame())
    {
        const auto border = borderSize();
        refW = frame->getDesignWidth() + border.x;
        refH = frame->getDesignHeight() + BypassFrame::headerHeight + border.y;
    }

    // A remembered size much smaller than the editor needs is ignored.
    if (refW > 0 && refH > 0 && (width < refW * 85 / 100 || height < refH * 85 / 100))
        return;

    // A plug-in's frame keeps the width its header needs.
    if (auto* frame = getFrame(); frame != nullptr && ! frame->isBuiltIn())
        width = juce::jmax (width, frame->minimumWidth() + borderSize().x);

    // Keeps resized from reporting a restored size back to the owner as if the user had chosen it.
    const juce::ScopedValueSetter<bool> own (sizing, true);
    const juce::Rectangle<int> target (getX() + getWidth() / 2 - width / 2, getY() + getHeight() / 2 - height / 2,
                                       width, height);

    // No edge counts as stretched, so for a built-in editor the width decides the scale and the
    // height is worked out again from it.
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (this, target, false, false, false, false);
    else
        setBounds (target);

    // Reads the bounds again because the constrainer may have changed the requested size.
    setBounds (keptInside (getBounds(), userAreaHolding (getScreenBounds())));
}

void EffectWindow::resetWindowSize()
{
    if (defaultWidth <= 0)
        return;

    const auto area = usableAreaFor (*this);
    juce::Point<int> target (defaultWidth, defaultHeight);

    // The stored default is replaced by a fresh fit, as the window may now be on a different
    // display from the one it opened on.
    if (auto* frame = builtInFrame())
        target = fittedFrameSize ({ frame->getDesignWidth(), frame->getDesignHeight() }, borderSize(), area, 0);

    {
        // sizing silences resized and frameSizing lets the exact size past the scaled constrainer.
        // The block ends before onResized, so both flags are restored by the time the owner is
        // called.
        const juce::ScopedValueSetter<bool> own (sizing, true);
        const juce::ScopedValueSetter<bool> moving (frameSizing(), true);
        const auto size = juce::Point<int> (juce::jmax (0, target.x), juce::jmax (0, target.y));
        const auto at = centredOn (getBounds(), size);
        setBounds (keptInside ({ at.x, at.y, size.x, size.y }, area));
    }

    if (onResized)
        onResized (0, 0);
}

//==============================================================================
bool EffectWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();

    // Ctrl with Alt is left out because AltGr can arrive as that pair on some keyboards.
    if (mods.isCtrlDown() && ! mods.isAltDown())
    {
        // Without an undo hook the key falls through to the window key hook below.
        if ((code == 'Z' || code == 'z') && undoRedoHook())
        {
            undoRedoHook() (mods.isShiftDown());
            return true;
        }

        if (code == 'W' || code == 'w')
        {
            // The owner may delete this window inside the call, so nothing after it may touch a
            // member.
            closeButtonPressed();
            return true;
        }
    }

    if (auto& hook = windowKeyHook())
        return hook (key);

    return false;
}

void EffectWindow::resized()
{
    // The base class lays out the content first, so the owner is told once the window is in its
    // new state.
    juce::DocumentWindow::resized();

    if (! sizing && onResized && getWidth() > 0 && getHeight() > 0)
        onResized (getWidth(), getHeight());
}

void EffectWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

} // namespace ondrel
