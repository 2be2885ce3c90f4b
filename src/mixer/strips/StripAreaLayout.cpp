// The strip area: the size of the strip container and the places of the strips in it,
// what the mixer paints itself (the bands behind the bars, the drop marker of a strip
// drag) and what a press on the mixer or on the children it listens to does.

#include "mixer/MainComponent.h"

#include "engine/RoutingIds.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{
namespace
{
// Floor for the container's height. A viewport lower than this scrolls vertically instead of
// squeezing the strips.
constexpr int minimumStripHeight = 880;
} // namespace

// An own width of 0 means the strip has none and follows the shared default, so a change of the
// default reaches it at the next layout.
int MainComponent::widthOfStrip (const ChannelStrip& strip)
{
    return strip.ownWidth > 0 ? (int) strip.ownWidth : ::ondrel::defaultStripWidth();
}

juce::Array<ChannelStrip*> MainComponent::visibleStrips() const
{
    juce::Array<ChannelStrip*> visible;
    for (auto* strip : strips)
        if (strip->isVisible())
            visible.add (strip);

    return visible;
}

// Counts the strips whose right edge lies at or before x, which is also the slot in front of the
// strip under x. With three strips of 100, x = 99 gives 0, x = 100 gives 1 and x = 350 gives 3; a
// negative x gives 0.
int MainComponent::visibleIndexAt (int x) const
{
    int passed = 0, right = 0;
    for (auto* strip : visibleStrips())
    {
        right += widthOfStrip (*strip);
        if (right > x)
            break;
        ++passed;
    }

    return passed;
}

// The reverse of visibleIndexAt: the x at which slot n begins. An n beyond the last visible strip
// gives the full width.
int MainComponent::visibleStripsWidth (int n) const
{
    int width = 0;
    const auto visible = visibleStrips();
    for (int i = 0; i < juce::jmin (n, visible.size()); ++i)
        width += widthOfStrip (*visible[i]);

    return width;
}

void MainComponent::layoutStrips()
{
    // Must run before the visible strips are gathered, because it shows or hides the members of
    // collapsed stacks.
    validateStacks();

    const auto visible = visibleStrips();
    int total = 0;
    for (auto* strip : visible)
        total += widthOfStrip (*strip);

    const int bar = viewport.getScrollBarThickness();
    const int width = viewport.getWidth(), height = viewport.getHeight();
    const bool verticalBar = height < minimumStripHeight;
    // A vertical bar takes width from the strips, so it is settled first. In a viewport 1000 wide
    // and 800 high with a bar of 10, 990 is left, and strips totalling 995 need the horizontal
    // bar.
    const int usableWidth = juce::jmax (0, verticalBar ? width - bar : width);
    const bool horizontalBar = total > usableWidth;
    const int usableHeight = juce::jmax (0, horizontalBar ? height - bar : height);

    // Never narrower than the usable width, so the container also covers the area to the right of
    // the last strip and receives the presses there.
    stripContainer.setSize (juce::jmax (total, usableWidth), juce::jmax (usableHeight, minimumStripHeight));

    int x = 0;
    for (int i = 0; i < visible.size(); ++i)
    {
        auto* strip = visible[i];
        const int w = widthOfStrip (*strip);
        strip->setBounds (x, 0, w, stripContainer.getHeight());
        // Positions count from 1 and skip hidden strips.
        strip->setStripPosition (i + 1, visible.size());
        x += w;
    }
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.fillAll (juce::Colour (0xff38383c));

    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRect (0, 0, w, juce::jmin (h, topBarHeight));
    g.setColour (juce::Colour (0xff151517));
    g.drawLine (0.0f, (float) topBarHeight, (float) w, (float) topBarHeight, 1.0f);

    g.setColour (juce::Colour (0xff3a3a3f));
    g.fillRect (0, topBarHeight, w, juce::jmax (0, juce::jmax (0, h - topBarHeight) - bottomBarHeight));

    const int b = juce::jmin (h, bottomBarHeight);
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRect (0, h - b, w, b);
    g.setColour (juce::Colour (0xff151517));
    g.drawLine (0.0f, (float) (h - b), (float) w, (float) (h - b), 1.0f);
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    if (draggedStrip == nullptr || dropSlot < 0 || movingStrips.isEmpty())
        return;

    // The slot's x is in container coordinates; converting it through the container takes the
    // scroll position into account.
    const int x = getLocalPoint (&stripContainer, juce::Point<int> (visibleStripsWidth (dropSlot), 0)).x;
    const auto area = viewport.getBounds();
    // A slot scrolled out of view puts the marker at the nearer edge of the viewport.
    const int xc = juce::jlimit (area.getX(), area.getRight(), x);

    g.setColour (juce::Colour (0xff70a0e0));
    g.fillRect (xc - 2, area.getY(), 4, area.getHeight());
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    const bool right = e.mods.isRightButtonDown();
    // Presses on children arrive here as well, so the component that was hit decides what happens,
    // not this.
    auto* source = e.eventComponent;

    if (source == &updateNoticeLabel)
    {
        if (right)
            showUpdateNoticeMenu();
        else
            openDownloadPage();
    }
    else if (source == this)
    {
        if (right && e.y < topBarHeight)
            showToolbarMenu();
    }
    else if (source == &sceneBox || sceneBox.isParentOf (source))
    {
        // A left press is left to the scene box itself.
        if (! right)
            return;

        auto menu = buildSceneMenu();
        const auto options = juce::PopupMenu::Options().withTargetComponent (&sceneBox).withStandardItemHeight (beginBigMenu());
        // The menu returns at once and answers later, when the mixer may be gone, hence the safe
        // pointer. A result of 0 means that nothing was chosen.
        menu.showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this)] (int result)
                            {
                                if (safe != nullptr && result != 0)
                                    safe->runSceneMenuItem (result);
                            });
    }
    else if (source == &statusLabel)
    {
        if (! right)
            showBufferMenu();
    }
}

} // namespace ondrel
