#include "effectui/Visual.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** A visual that counts its paints; its own timer is stopped so the test ticks it. */
struct CountingVisual : Visual
{
    CountingVisual (InsertEffect& e, bool moving) : Visual (e, "Decay"), moving (moving) { stopTimer(); }

    void drawContent (juce::Graphics&, juce::Rectangle<float>) override { ++paints; }
    bool animates() const override { return moving; }

    bool moving;
    int paints = 0;
};

/** A plain component that counts its paints: the desktop repaints windows now and then
    on its own (the test display repaints every window at times), and a visual's paints
    are judged against these. */
struct CountingPanel : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** A static and an animated visual, each alone in a window on the desktop, and a plain
    control window. */
struct VisualWindow
{
    VisualWindow()
    {
        const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        place (stillWindow, still, user.getPosition() + juce::Point<int> (40, 40));
        place (movingWindow, moving, user.getPosition() + juce::Point<int> (300, 40));
        place (controlWindow, control, user.getPosition() + juce::Point<int> (560, 40));
        runMessageLoopUntil ([this] { return still.paints > 0 && moving.paints > 0; }, 3000);
        settle();
    }

    static void place (juce::Component& window, juce::Component& visual, juce::Point<int> at)
    {
        window.setBounds (at.x, at.y, 200, 160);
        window.addAndMakeVisible (visual);
        visual.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
    }

    // Lets the first paints and any late exposures pass: until no paint came for 250 ms.
    void settle()
    {
        for (int quiet = 0; quiet < 20; ++quiet)
        {
            const auto before = still.paints + moving.paints + control.paints;
            runMessageLoopFor (250);

            if (still.paints + moving.paints + control.paints == before)
                break;
        }

        still.paints = moving.paints = control.paints = 0;
    }

    void tickBoth()
    {
        still.timerCallback();
        moving.timerCallback();
        runMessageLoopFor (120);
    }

    TableEffect effect { { { "Decay", 0.1f, 10.0f, 2.0f, "s" }, { "Mix", 0.0f, 100.0f, 30.0f, "%" } }, "Reverb", 5 };
    juce::Component stillWindow, movingWindow, controlWindow;
    CountingVisual still { effect, false };
    CountingVisual moving { effect, true };
    CountingPanel control;
};

TEST (VisualOnScreen, AStaticVisualRepaintsOnlyWhenAParameterChanges)
{
    VisualWindow rig;
    ASSERT_TRUE (rig.still.isShowing());

    rig.tickBoth();   // the first tick always sees a change
    ASSERT_TRUE (runMessageLoopUntil ([&rig] { return rig.still.paints >= 1; }, 3000));
    rig.settle();

    for (int i = 0; i < 3; ++i)
    {
        rig.effect.meterValues[0] = -3.0f * (float) i;   // only the meters move
        rig.effect.outputLevelDb = -6.0f * (float) i;
        rig.tickBoth();
    }

    EXPECT_EQ (rig.still.paints, rig.control.paints) << "meters alone do not repaint a static visual";
    EXPECT_GE (rig.moving.paints, 3) << "an animated visual repaints on every tick";

    rig.settle();
    rig.effect.setParam (0, 4.0f);
    rig.tickBoth();
    EXPECT_TRUE (runMessageLoopUntil ([&rig] { return rig.still.paints >= 1; }, 3000));
}

TEST (VisualOnScreen, AnUnchangedTickOfAStaticVisualAllocatesNothingOfItsOwn)
{
    VisualWindow rig;
    rig.still.timerCallback();
    rig.settle();

    // On X11 the framework's showing test reads the window's state property through
    // Xlib, whose reply buffers come from the heap: the tick may cost that, and no more.
    std::size_t showingTest = 0, ticks = 0;
    {
        AllocationCounter::ScopedArm arm;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (rig.still.isShowing());
        showingTest = arm.allocations();
    }
    {
        AllocationCounter::ScopedArm arm;
        for (int i = 0; i < 3; ++i)
            rig.still.timerCallback();
        ticks = arm.allocations();
    }

    EXPECT_EQ (ticks, showingTest);
    runMessageLoopFor (100);
    EXPECT_EQ (rig.still.paints, rig.control.paints);
}

TEST (VisualOnScreen, AHiddenVisualCostsNoPaint)
{
    VisualWindow rig;
    rig.moving.setVisible (false);
    rig.still.setVisible (false);
    rig.settle();

    rig.effect.setParam (1, 80.0f);
    rig.tickBoth();
    rig.tickBoth();
    EXPECT_EQ (rig.still.paints, 0);
    EXPECT_EQ (rig.moving.paints, 0) << "not even when the desktop repaints the window";

    rig.still.setVisible (true);
    rig.still.timerCallback();
    EXPECT_FALSE (rig.still.takeParameterChanges()) << "once shown again its tick took the change";
}

} // namespace
} // namespace ondrel::test
