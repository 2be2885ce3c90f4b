/*
 * Feeds made-up mouse events straight into the handlers of three strips and checks the selection,
 * its anchor, the lasso, strip and section drags, stack folding, renaming and the peak reset. The
 * rig's click is a press and a release at one point, and its drag puts a single move between them;
 * tests that must look at the state before the release send the events themselves. Selection,
 * anchor and lasso strip are read through free functions, not through a strip, so tests clear them
 * by hand where they need a fresh start. The last test paints stack frames into images and probes
 * pixels.
 */
#include "StripTestSupport.h"

#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;
using P = juce::Point<float>;

/** Three Audio strips side by side; presses go through the strip's handlers directly. */
struct MouseRig
{
    MouseRig()
    {
        for (int i = 1; i <= 3; ++i)
            strips.push_back (&area.add (Type::audio, i));
    }

    ChannelStrip& operator[] (size_t i) { return *strips[i]; }

    // Points are in the strip's own coordinates and come from its laid-out areas, so they follow a
    // change of layout.
    static P nameOf (ChannelStrip& s) { return s.areas.name.getCentre().toFloat(); }
    static P faderOf (ChannelStrip& s) { return s.areas.fader.getCentre().toFloat(); }

    void click (ChannelStrip& s, P at, juce::ModifierKeys mods = left)
    {
        s.mouseDown (mouseAt (s, at, mods));
        s.mouseUp (mouseAt (s, at, mods));
    }

    // The single move jumps straight to the end point, so crossing the drag threshold and the
    // first move fall into the same event. That is why a drag that starts here counts one start
    // and one move.
    void drag (ChannelStrip& s, P from, P to, juce::ModifierKeys mods = left)
    {
        s.mouseDown (mouseAt (s, from, mods));
        s.mouseDrag (dragFrom (s, from, to, mods));
        s.mouseUp (dragFrom (s, from, to, mods));
    }

    juce::Array<ChannelStrip*> selection() const { return selectedStrips(); }

    // The pointers below refer to strips that were added to this area, so they must not be used
    // after it is gone.
    StripArea area;
    std::vector<ChannelStrip*> strips;
};

TEST (StripMouseTest, PlainClicksSelectDeselectAndNarrowTheSelection)
{
    MouseRig rig;
    auto& a = rig[0];

    rig.click (a, MouseRig::faderOf (a));
    EXPECT_EQ (rig.selection(), juce::Array<ChannelStrip*> ({ &a }));
    EXPECT_EQ (selectionAnchor().getComponent(), &a);

    rig.click (a, MouseRig::faderOf (a));    // elsewhere on the only selected strip: stays
    EXPECT_TRUE (a.isSelected());

    rig.click (a, MouseRig::nameOf (a));     // on its name: deselected
    EXPECT_TRUE (rig.selection().isEmpty());
    EXPECT_EQ (selectionAnchor().getComponent(), nullptr);

    for (auto* s : rig.strips)
        s->setSelected (true);
    // With three strips selected, a click on a name narrows the selection to that strip. The same
    // click deselected the strip above, where it was the only one selected.
    rig.click (rig[1], MouseRig::nameOf (rig[1]));
    EXPECT_EQ (rig.selection(), juce::Array<ChannelStrip*> ({ &rig[1] }));
    EXPECT_EQ (selectionAnchor().getComponent(), &rig[1]);
}

TEST (StripMouseTest, CtrlTogglesAndShiftSelectsTheRangeFromTheAnchor)
{
    MouseRig rig;

    rig.click (rig[0], MouseRig::faderOf (rig[0]));
    // The range from the anchor at 0 to the clicked strip 2 takes in strip 1 as well, and the
    // anchor stays at 0, so a further Shift click would start from the same end.
    rig.click (rig[2], MouseRig::faderOf (rig[2]), shiftLeft);
    EXPECT_EQ (rig.selection().size(), 3);
    EXPECT_EQ (selectionAnchor().getComponent(), &rig[0]);

    // From here the selection goes from {0, 1, 2} to {0, 2}, then to {2}, then to {1, 2}. Removing
    // a strip that is not the anchor shrinks the set, removing the anchor hands it on, and adding
    // a strip by Ctrl makes that strip the anchor.
    rig.click (rig[1], MouseRig::faderOf (rig[1]), ctrlLeft);
    EXPECT_FALSE (rig[1].isSelected());
    EXPECT_EQ (rig.selection().size(), 2);

    rig.click (rig[0], MouseRig::faderOf (rig[0]), ctrlLeft);   // the anchor goes: the last selected takes over
    EXPECT_EQ (selectionAnchor().getComponent(), &rig[2]);

    rig.click (rig[1], MouseRig::faderOf (rig[1]), ctrlLeft);
    EXPECT_TRUE (rig[1].isSelected());
    EXPECT_EQ (selectionAnchor().getComponent(), &rig[1]);

    // Shift without a usable anchor: the strip alone.
    clearStripSelection();
    // The anchor is dropped by hand so that the Shift click has no start for a range, whatever
    // clearing the selection does to it.
    selectionAnchor() = nullptr;
    rig.click (rig[2], MouseRig::faderOf (rig[2]), shiftLeft);
    EXPECT_EQ (rig.selection(), juce::Array<ChannelStrip*> ({ &rig[2] }));
}

TEST (StripMouseTest, DragsBelowFivePixelsStartNothingAndReleaseAsClicks)
{
    MouseRig rig;
    int starts = 0, moves = 0, drops = 0;
    for (auto* s : rig.strips)
    {
        s->onStripDragStart = [&starts] (ChannelStrip&) { ++starts; };
        s->onStripDragMove = [&moves] (ChannelStrip&, juce::Point<int>) { ++moves; };
        s->onStripDragEnd = [&drops] (ChannelStrip&, juce::Point<int>) { ++drops; };
        s->setSelected (true);
    }

    auto& b = rig[1];
    const auto name = MouseRig::nameOf (b);
    // 4 px stays under the threshold of 5. All three strips are selected beforehand, so ending
    // with b alone proves that the release acted as a click; a press that did nothing would leave
    // three.
    rig.drag (b, name, name + P (4.0f, 0.0f));
    EXPECT_EQ (starts + moves + drops, 0);
    EXPECT_EQ (rig.selection(), juce::Array<ChannelStrip*> ({ &b }));   // acted as a click

    // A 4 px sideways drag from the fader area is no lasso either.
    for (auto* s : rig.strips)
        s->setSelected (true);
    rig.drag (b, MouseRig::faderOf (b), MouseRig::faderOf (b) + P (-4.0f, 0.0f));
    EXPECT_EQ (lassoStrip().getComponent(), nullptr);
    EXPECT_EQ (rig.selection(), juce::Array<ChannelStrip*> ({ &b }));

    // From the name row, 5 px start a strip drag; the release drops it and selects nothing new.
    for (auto* s : rig.strips)
        s->setSelected (true);
    // The distance is measured diagonally and 5 itself is enough: a move of (3, 4) gives the root
    // of 9 + 16, which is 5, though neither axis reaches 5. The counters run on from the drags
    // above, so a count of exactly 1 also shows that the fader drag started no strip drag.
    rig.drag (b, name, name + P (3.0f, 4.0f));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (moves, 1);
    EXPECT_EQ (drops, 1);
    EXPECT_EQ (rig.selection().size(), 3);
    EXPECT_FALSE (b.stripDragging);
}

TEST (StripMouseTest, ALassoFromOutsideTheNameSelectsTheStripsItSpans)
{
    MouseRig rig;
    auto& a = rig[0];
    const auto from = MouseRig::faderOf (a);

    // The events are sent one by one because the lasso strip is set just between press and
    // release. They all go to the first strip, even when the pointer has moved over its
    // neighbours, as the strip that took the press keeps getting the drag.
    a.mouseDown (mouseAt (a, from));
    a.mouseDrag (dragFrom (a, from, from + P (80.0f, 0.0f)));   // into the second strip
    EXPECT_EQ (lassoStrip().getComponent(), &a);
    EXPECT_EQ (rig.selection().size(), 2);
    a.mouseDrag (dragFrom (a, from, from + P (230.0f, 0.0f)));
    EXPECT_EQ (rig.selection().size(), 3);
    a.mouseUp (dragFrom (a, from, from + P (230.0f, 0.0f)));
    EXPECT_EQ (lassoStrip().getComponent(), nullptr);
    EXPECT_EQ (rig.selection().size(), 3);

    // Shift or Ctrl presses arm no lasso.
    clearStripSelection();
    // This is the same 230 px path that selected three strips above. With Ctrl held, the release
    // toggles the pressed strip alone, which was unselected after the clearing.
    rig.drag (a, from, from + P (230.0f, 0.0f), ctrlLeft);
    EXPECT_EQ (rig.selection(), juce::Array<ChannelStrip*> ({ &a }));
}

TEST (StripMouseTest, SectionCaptionsArmASectionDragThatCancelsThePendingClick)
{
    MouseRig rig;
    auto& a = rig[0];
    for (auto* s : rig.strips)
        s->setSelected (true);

    // The caption point lies 6 px below the top of the insert section, in the middle of its width.
    // A 3 px move from it does not start a section drag, while (3, 4), a distance of 5, does.
    const auto caption = P ((float) a.areas.insert.getCentreX(), (float) a.areas.insert.getY() + 6.0f);
    a.mouseDown (mouseAt (a, caption));
    a.mouseDrag (dragFrom (a, caption, caption + P (0.0f, 3.0f)));
    EXPECT_FALSE (a.sectionDragging);
    a.mouseDrag (dragFrom (a, caption, caption + P (3.0f, 4.0f)));
    EXPECT_TRUE (a.sectionDragging);
    EXPECT_EQ (a.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    // The pointer has not moved since the last event, so the change of cursor comes from Alt
    // alone: the modifiers are read again during the drag, not just at the press.
    a.mouseDrag (dragFrom (a, caption, caption + P (3.0f, 4.0f), altLeft));
    EXPECT_EQ (a.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CopyingCursor));
    a.mouseUp (dragFrom (a, caption, caption + P (3.0f, 4.0f)));
    EXPECT_FALSE (a.sectionDragging);
    EXPECT_EQ (a.sectionDragKind, 0);
    // A plain click on this strip would have narrowed the selection to it, so three selected
    // strips show that the drag swallowed the click.
    EXPECT_EQ (rig.selection().size(), 3);   // no click happened
}

TEST (StripMouseTest, TheFoldZoneOfAStackHeadTogglesTheStackAndTheNameDoubleClickRenames)
{
    MouseRig rig;
    auto& a = rig[0];
    int toggles = 0;
    a.onToggleStackCollapsed = [&toggles] { ++toggles; };
    ASSERT_FALSE (a.areas.latency.isEmpty());
    // The probe is 4 px in from the right edge of the latency area and 4 px above its top, so it
    // lies outside that area. An empty area would give no meaningful point, hence the assertion
    // before it.
    const auto zone = P ((float) a.areas.latency.getRight() - 4.0f, (float) a.areas.latency.getY() - 4.0f);

    rig.click (a, zone);
    EXPECT_EQ (toggles, 0);    // not a head: a plain click
    EXPECT_TRUE (a.isSelected());

    a.stackHead = true;
    // The same point now toggles the stack, because the head flag is looked at when the click is
    // handled. The selection is left as it was.
    rig.click (a, zone);
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (a.isSelected());

    a.mouseDoubleClick (mouseAt (a, MouseRig::faderOf (a), left, 2));
    EXPECT_EQ (a.nameEditor, nullptr);
    a.mouseDoubleClick (mouseAt (a, MouseRig::nameOf (a), left, 2));
    EXPECT_NE (a.nameEditor, nullptr);
    a.finishNameEdit (false);
}

TEST (StripMouseTest, APeakReadoutClickResetsThePeakHoldOfTheStripOrWithAltOfEveryStrip)
{
    MouseRig rig;
    const auto peakOf = [] (ChannelStrip& s) { return s.peakArea.getCentre().toFloat(); };
    ASSERT_FALSE (rig[1].peakArea.isEmpty());

    // The start value differs from the reset value of -100, so a strip that was not reset can be
    // told apart from one that was.
    for (auto* s : rig.strips)
        s->heldPeak = -3.0f;

    rig.click (rig[1], peakOf (rig[1]));
    EXPECT_EQ (rig[1].heldPeak, -100.0f);
    EXPECT_EQ (rig[0].heldPeak, -3.0f);
    EXPECT_FALSE (rig[1].isSelected());   // the readout is no selection click

    // Strips 0 and 2 still hold -3 at this point, so the loop passes only if the Alt click reached
    // them too.
    rig.click (rig[1], peakOf (rig[1]), altLeft);
    for (auto* s : rig.strips)
        EXPECT_EQ (s->heldPeak, -100.0f);
}

//==============================================================================
/** The stack frame of a strip painted alone on a black image. */
juce::Image frameOf (ChannelStrip& s)
{
    // The image starts opaque black, so a light pixel can only come from the frame.
    juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    s.paintStackFrame (g);
    return image;
}

bool lit (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    // The three channels are summed, so the hue does not matter. 0xffc08040 gives 192 + 128 + 64 =
    // 384, and at half alpha over black still about 192, while bare black gives 0.
    return c.getRed() + c.getGreen() + c.getBlue() > 150;
}

TEST (StackFrameTest, AHeadDrawsItsLeftEndAndItsRightEndOnlyWhenFolded)
{
    MouseRig rig;
    auto& head = rig[0];
    auto& member = rig[1];
    head.stackOf = member.stackOf = 3;
    head.stackHead = true;
    head.colour = juce::Colour (0xffc08040);
    member.stackPosition = 4;
    const int w = head.getWidth();
    // The frame runs from y 5 to 8 px below the mute toggle. The side probes use the height
    // halfway between, where the top and bottom lines cannot light them.
    const int b = head.muteToggle.getBottom() + 8;
    const int midY = (5 + b) / 2;

    auto image = frameOf (head);
    EXPECT_TRUE (lit (image, w / 2, 5));           // top and bottom lines
    EXPECT_TRUE (lit (image, w / 2, b - 1));
    EXPECT_TRUE (lit (image, 1, midY));            // left end
    EXPECT_FALSE (lit (image, w - 1, midY));       // a visible member: no right end
    // Offsets count from the point (11, 9) inside the chevron box. The two shapes are told apart
    // by one pixel that must be lit and one that must stay dark.
    const auto chevron = [&head] (const juce::Image& img, float dx, float dy)
    {
        const auto box = head.foldChevronBox;
        return lit (img, juce::roundToInt ((float) box.getX() + 11.0f + dx), juce::roundToInt ((float) box.getY() + 9.0f + dy));
    };
    EXPECT_TRUE (chevron (image, 2.0f, 0.0f));     // expanded: pointing right
    EXPECT_FALSE (chevron (image, 4.5f, 2.0f));

    head.stackCollapsed = true;
    image = frameOf (head);
    EXPECT_TRUE (lit (image, w - 2, midY));        // right end
    EXPECT_TRUE (chevron (image, 0.0f, -2.0f));    // folded: pointing up
    EXPECT_FALSE (chevron (image, -2.0f, 4.5f));
    EXPECT_EQ (head.foldChevronBox.getWidth(), 22);
    EXPECT_EQ (head.foldChevronBox.getRight(), head.areas.latency.getRight() - 4);

    // The head's own colour frames it; its member takes the head's colour opaque.
    head.colour = juce::Colour (0x80c08040);
    // The head is now half transparent. Painted as it is over black it would give a red of about
    // 96, far from the 192 expected within 60, so the member must have taken the colour at full
    // alpha.
    const auto memberImage = frameOf (member);
    EXPECT_TRUE (nearColour (memberImage.getPixelAt (w / 2, 5), juce::Colour (0xffc08040), 60));
    EXPECT_TRUE (lit (memberImage, w - 2, midY));  // the only member ends the frame
    EXPECT_FALSE (lit (memberImage, 1, midY));

    // A strip outside any stack draws nothing.
    const auto plain = frameOf (rig[2]);
    for (int y = 0; y < plain.getHeight(); y += 7)
        for (int x = 0; x < plain.getWidth(); x += 3)
            ASSERT_FALSE (lit (plain, x, y));
}

} // namespace
} // namespace ondrel::test
