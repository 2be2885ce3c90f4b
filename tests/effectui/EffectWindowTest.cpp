/*
 * Pins down how effect windows choose, keep and report their size, and how they share keys and the
 * on-top state. Most tests replace the display areas with fixed rectangles, build a window around
 * an editor of known design size and compare its bounds with hand-worked numbers. Built-in editors
 * scale with the window at a fixed aspect below a 66 px strip, while a plug-in's editor follows
 * its own limits. The hooks, the on-top flag and the window list are shared by all windows, so
 * tests that set hooks restore them afterwards.
 */
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/FrameConstrainers.h"
#include "ui/ServiceHooks.h"

#include "EffectWindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

/** A built-in effect's window around an editor designed at w x h, not on any desktop. */
std::unique_ptr<EffectWindow> builtInWindow (InsertEffect& effect, int w, int h, bool* bypass = nullptr)
{
    // The callbacks keep the bypass pointer itself, so the bool has to outlive the window. With
    // null the effect reads as not bypassed and switching it is ignored.
    return std::make_unique<EffectWindow> (
        "Audio 1 - " + effect.name(), std::make_unique<DesignedEditor> (w, h), nullptr,
        [bypass] { return bypass != nullptr && *bypass; },
        [bypass] (bool on)
        {
            if (bypass != nullptr)
                *bypass = on;
        },
        nullptr, &effect);
}

/** Puts the shared window hooks and the on-top state back after a test. */
struct WindowHooksRestorer
{
    // The hooks hold lambdas that capture a test's locals by reference; left in place, they would
    // refer to dead objects in the next test. The flag is written directly, so nobody is notified.
    ~WindowHooksRestorer()
    {
        undoRedoHook() = nullptr;
        windowKeyHook() = nullptr;
        fxWindowsOnTopChangedHook() = nullptr;
        fxWindowsOnTop() = true;
    }
};

//==============================================================================
TEST (EffectWindowPlacement, ABuiltInEditorOpensScaledToFitTheMainDisplay)
{
    struct Row
    {
        juce::Rectangle<int> area;
        juce::Rectangle<int> expected;
    };

    // Each scale is the smallest of the width ratio, the height ratio after 66 px of frame and a
    // 40 px margin, and 1.28. In the third row 600 x 0.985 = 591 and 66 + 394 = 460; centring
    // gives y = 50 + (500 - 460) / 2 = 70.
    const Row rows[] = {
        // min (1920 / 600, (1040 - 66 - 40) / 400, 1.28) = 1.28: 768 x (66 + 512), centred.
        { { 0, 0, 1920, 1040 }, { 576, 231, 768, 578 } },
        // (300 - 66 - 40) / 400 is below 0.6: 360 x 306, cut to the area's 300.
        { { 0, 0, 800, 300 }, { 220, 0, 360, 300 } },
        // A main display away from the origin: (500 - 66 - 40) / 400 = 0.985 decides.
        { { 100, 50, 700, 500 }, { 155, 70, 591, 460 } },
    };

    for (const auto& row : rows)
    {
        // Set before the window is built, because the constructor already picks the size and
        // position from these areas.
        ScopedDisplayAreas areas ({ row.area });
        KeyedTableEffect effect ("Compressor", 4);
        auto window = builtInWindow (effect, 600, 400);
        EXPECT_EQ (window->getBounds(), row.expected) << row.area.toString();
        EXPECT_EQ (window->getDefaultWidth(), row.expected.getWidth());
        EXPECT_EQ (window->getDefaultHeight(), row.expected.getHeight());
        ASSERT_NE (window->getFrame(), nullptr);
        // The frame is as high as the window even in the second row, where the display cuts 306
        // down to 300.
        EXPECT_EQ (window->getFrame()->getHeight(), row.expected.getHeight());
        EXPECT_NE (dynamic_cast<ScaledFrameConstrainer*> (window->getFrameConstrainer()), nullptr);
        EXPECT_TRUE (window->isResizable());
        EXPECT_EQ (window->getName(), "Audio 1 - Compressor");
    }
}

TEST (EffectWindowSizing, AnEditorThatChangesItsSizeAndBackGetsTheWindowsSizeBack)
{
    // The FX Chain's two layouts on a 1920 x 1080 display: side by side the window opens
    // at 1.28; one column (780 x 900) fits only at (1080 - 66) / 900; side by side again,
    // the window is as big as it first was, not kept at the column's scale.
    ScopedDisplayAreas areas ({ { 0, 0, 1920, 1080 } });
    KeyedTableEffect effect ("FX Chain", 4);
    auto window = builtInWindow (effect, 1240, 640);
    // Bottom right less position is the size as a point, which leaves out where the window sits.
    // Here 1240 x 1.28 = 1587.2 and 640 x 1.28 = 819.2, both rounded down.
    const auto first = window->getBounds().getBottomRight() - window->getPosition();
    EXPECT_EQ (first, juce::Point<int> (1587, 66 + 819));

    auto* editor = window->getFrame()->getEditor();
    editor->setSize (780, 900);
    // At 1.28 the column would need 66 + 1152 px, more than the display has, so the height is
    // filled and the scale drops to 1014 / 900, about 1.127. The width becomes 879.
    EXPECT_EQ (window->getHeight(), 1080);
    EXPECT_EQ (window->getWidth(), (int) std::lround (780 * (1080.0 - 66.0) / 900.0));

    editor->setSize (1240, 640);
    EXPECT_EQ (window->getBounds().getBottomRight() - window->getPosition(), first);
    EXPECT_EQ (window->getDefaultWidth(), first.x);

    // A size the user gives the window is the one it comes back to.
    window->setSize (930, 66 + 480);
    // 930 / 1240 is a scale of 0.75. The column fits at that scale, 66 + 675 = 741 px high, so its
    // width is 780 x 0.75 = 585 and going back gives 930 again.
    editor->setSize (780, 900);
    EXPECT_EQ (window->getWidth(), 585);
    editor->setSize (1240, 640);
    EXPECT_EQ (window->getWidth(), 930);
    EXPECT_EQ (window->getHeight(), 66 + 480);
}

TEST (EffectWindowPlacement, AWindowWithoutAFrameKeepsItsContentsSizeAndIsNotResizable)
{
    ScopedDisplayAreas areas ({ { 0, 0, 1920, 1040 } });
    // With no effect and no callbacks the window gets no frame, and so neither scaling nor a
    // constrainer: 300 x 200 is simply centred, at (1920 - 300) / 2 = 810 and (1040 - 200) / 2 =
    // 420.
    auto window = std::make_unique<EffectWindow> ("plain", std::make_unique<DesignedEditor> (300, 200), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    EXPECT_EQ (window->getFrame(), nullptr);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (810, 420, 300, 200));
    EXPECT_EQ (window->getFrameConstrainer(), nullptr);
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff38383c));
}

TEST (EffectWindowPlacement, TheWindowListHoldsEveryWindowInOrderOfCreation)
{
    // Counted relative to what is already listed, so the test doesn't depend on the list being
    // empty at the start.
    const auto before = effectWindowList().size();
    KeyedTableEffect effect ("Compressor", 4);
    auto first = builtInWindow (effect, 200, 100);
    auto second = builtInWindow (effect, 200, 100);
    ASSERT_EQ (effectWindowList().size(), before + 2);
    EXPECT_EQ (effectWindowList()[before], first.get());
    EXPECT_EQ (effectWindowList()[before + 1], second.get());
    // Destroying a window takes it out of the list, and the later one moves up into its place.
    first.reset();
    ASSERT_EQ (effectWindowList().size(), before + 1);
    EXPECT_EQ (effectWindowList()[before], second.get());
}

//==============================================================================
TEST (EffectWindowSizing, ARememberedSizeBelowEightyFivePercentOfTheReferenceIsIgnored)
{
    ScopedDisplayAreas areas ({ { 0, 0, 1920, 1040 } });

    // Without a frame the reference is the first size, 600 x 500: 510 x 425 at least.
    {
        auto window = std::make_unique<EffectWindow> ("plain", std::make_unique<DesignedEditor> (600, 500), nullptr,
                                                      nullptr, nullptr, nullptr, nullptr);
        const auto centre = window->getBounds().getCentre();

        // Each pair fails on at least one side: 509 is one short of 510 and 424 one short of 425,
        // though the other side is large enough. A zero or negative side is refused however large
        // the other is.
        for (const auto& ignored : { juce::Point<int> (100, 100), juce::Point<int> (509, 430), juce::Point<int> (520, 424),
                                     juce::Point<int> (0, 700), juce::Point<int> (700, -1) })
        {
            window->fitToContent (ignored.x, ignored.y);
            EXPECT_EQ (window->getWidth(), 600) << ignored.toString();
            EXPECT_EQ (window->getHeight(), 500) << ignored.toString();
        }

        // Both sides reach the minimum, so the size is taken as given, without any aspect, and the
        // window shrinks around its centre.
        window->fitToContent (520, 430);
        EXPECT_EQ (window->getWidth(), 520);
        EXPECT_EQ (window->getHeight(), 430);
        EXPECT_EQ (window->getBounds().getCentre(), centre);

        // Larger than the display: cut to it.
        window->fitToContent (3000, 500);
        // Comparing y with the window's own y leaves it open; what counts is that the width is cut
        // to 1920 and x becomes 0.
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (0, window->getY(), 1920, 500));
    }

    // A built-in frame designed at 600 x 434 has the reference 600 x 500 too, and keeps its aspect.
    {
        KeyedTableEffect effect ("Compressor", 4);
        auto window = builtInWindow (effect, 600, 434);
        window->fitToContent (100, 100);
        EXPECT_EQ (window->getWidth(), window->getDefaultWidth());

        // Only the remembered width counts here. 520 / 600 scales 434 to 376, so the height is 442
        // rather than the 430 asked for.
        window->fitToContent (520, 430);
        EXPECT_EQ (window->getWidth(), 520);
        EXPECT_EQ (window->getHeight(), 66 + juce::roundToInt (434 * 520 / 600.0));
    }
}

TEST (EffectWindowSizing, ResetWindowFitsTheDefaultSizeAndTellsTheOwnerToForget)
{
    ScopedDisplayAreas areas ({ { 0, 0, 1920, 1040 } });
    KeyedTableEffect effect ("Compressor", 4);
    auto window = builtInWindow (effect, 600, 400);
    std::vector<juce::Point<int>> reports;
    window->onResized = [&reports] (int w, int h) { reports.push_back ({ w, h }); };

    // A direct setBounds doesn't pass through the constrainer, so the size stays 900 x 700
    // although the aspect would give 900 x 666. It also moves the centre to (550, 450), which the
    // reset has to keep.
    window->setBounds (100, 100, 900, 700);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports.back(), juce::Point<int> (900, 700));

    // No 40 px margin here: min (3.2, (1040 - 66) / 400, 1.28) = 1.28 again.
    window->resetWindowSize();
    EXPECT_EQ (window->getWidth(), 768);
    EXPECT_EQ (window->getHeight(), 578);
    EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (550, 450));
    // Exactly one more report arrives, and it is 0 x 0: the resize done by the reset isn't
    // reported as a size to remember.
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports.back(), juce::Point<int> (0, 0));
    EXPECT_FALSE (frameSizing());

    // On a low display the scale without the margin is bigger than the first placement's.
    ScopedDisplayAreas low ({ { 0, 0, 1920, 500 } });
    // 434 / 400 = 1.085 decides here. With the 40 px margin it would be 394 / 400 = 0.985 and a
    // width of 591.
    window->resetWindowSize();
    EXPECT_EQ (window->getWidth(), 651);    // 600 x (500 - 66) / 400
    EXPECT_EQ (window->getHeight(), 500);
}

TEST (EffectWindowSizing, ResetWindowBeforeTheDefaultSizeIsKnownDoesNothing)
{
    // A 0 x 0 editor leaves the window without a default size. The reset then has to return early,
    // without even the 0 x 0 report that would make the owner forget its stored size.
    auto window = std::make_unique<EffectWindow> ("empty", std::make_unique<DesignedEditor> (0, 0), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
    int reports = 0;
    window->onResized = [&reports] (int, int) { ++reports; };
    window->resetWindowSize();
    EXPECT_EQ (reports, 0);
}

TEST (EffectWindowSizing, TheDraggedEdgeDecidesTheScaleAndTheAspectIsKept)
{
    KeyedTableEffect effect ("Compressor", 4);
    auto window = builtInWindow (effect, 600, 400);
    window->setBounds (100, 100, 768, 578);
    auto* constrainer = window->getFrameConstrainer();
    ASSERT_NE (constrainer, nullptr);

    // The four flags name the edges being dragged, in the order checkBounds takes them.
    struct Row
    {
        const char* what;
        juce::Rectangle<int> proposed;
        bool top, left, bottom, right;
        juce::Rectangle<int> expected;
    };

    // Once the deciding side gives the scale, the edges opposite the dragged ones stay put. Bottom
    // edge: 634 / 400 = 1.585, so the width is 951. Top-left corner: 868 / 600 scales 400 to 579,
    // the height is 645, and with the bottom held at 678 the top lands at 33. The limits give 360
    // x (66 + 240) and 1440 x (66 + 960).
    const Row rows[] = {
        // Only the bottom edge: the height decides (700 - 66) / 400, the width follows.
        { "bottom edge", { 100, 100, 768, 700 }, false, false, true, false, { 100, 100, 951, 700 } },
        { "top edge", { 100, 0, 768, 678 }, true, false, false, false, { 100, 0, 918, 678 } },
        // A corner or a side: the width decides.
        { "corner", { 100, 100, 900, 700 }, false, false, true, true, { 100, 100, 900, 666 } },
        { "right edge", { 100, 100, 900, 578 }, false, false, false, true, { 100, 100, 900, 666 } },
        { "left edge", { 0, 100, 868, 578 }, false, true, false, false, { 0, 100, 868, 645 } },
        { "top-left corner", { 0, 0, 868, 678 }, true, true, false, false, { 0, 33, 868, 645 } },
        // Between 0.6 and 2.4 times the design.
        { "too small", { 100, 100, 100, 100 }, false, false, true, true, { 100, 100, 360, 306 } },
        { "too large", { 100, 100, 5000, 5000 }, false, false, true, true, { 100, 100, 1440, 1026 } },
        // A plain move and size (fitToContent): the width decides.
        { "no edge", { 50, 60, 600, 900 }, false, false, false, false, { 50, 60, 600, 466 } },
    };

    for (const auto& row : rows)
    {
        // checkBounds changes the rectangle in place, so each row works on a copy. The 10000 px
        // limits keep the display from affecting the result.
        auto bounds = row.proposed;
        constrainer->checkBounds (bounds, window->getBounds(), { 0, 0, 10000, 10000 }, row.top, row.left, row.bottom,
                                  row.right);
        EXPECT_EQ (bounds, row.expected) << row.what;
    }

    // While a frame moves the window itself, every size passes.
    {
        // The flag goes back to its old value at the end of the block. Without it, 30 x 40 would
        // be raised to the 0.6 minimum of 360 x 306.
        const juce::ScopedValueSetter<bool> moving (frameSizing(), true);
        auto bounds = juce::Rectangle<int> (1, 2, 30, 40);
        constrainer->checkBounds (bounds, window->getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_EQ (bounds, juce::Rectangle<int> (1, 2, 30, 40));
    }
}

//==============================================================================
TEST (EffectWindowKeys, UndoRedoCloseAndTheMixersKeys)
{
    // Declared first so that it is destroyed last, after the window.
    WindowHooksRestorer restore;
    KeyedTableEffect effect ("Compressor", 4);
    auto window = builtInWindow (effect, 300, 200);

    std::vector<bool> undoRedo;
    std::vector<juce::KeyPress> passed;
    int closes = 0;
    window->onClose = [&closes] { ++closes; };
    // Records each key that reaches it but consumes only 'a', so the rows can tell a key that was
    // passed on from one that was handled.
    windowKeyHook() = [&passed] (const juce::KeyPress& key)
    {
        passed.push_back (key);
        return key.getKeyCode() == 'a';
    };

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    // Ctrl+Z without the mixer's undo goes to the key hook.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('z', ctrl, 0)));
    ASSERT_EQ (passed.size(), 1u);

    undoRedoHook() = [&undoRedo] (bool redo) { undoRedo.push_back (redo); };

    // The lists and counts are running totals over all rows, so the order of the rows matters.
    // passedCount starts at 1 because of the Ctrl+Z sent above.
    struct Row
    {
        juce::KeyPress key;
        bool consumed;
        std::vector<bool> undoRedo;
        size_t passedCount;
        int closes;
    };

    // In the undo list false is undo and true is redo. Adding Alt makes Ctrl+Z an ordinary key,
    // which goes to the hook and comes back unconsumed. Both forms of Ctrl+W close the window
    // before the hook sees them; onClose only counts here, so the window survives for the next
    // row.
    const Row rows[] = {
        { juce::KeyPress ('z', ctrl, 0), true, { false }, 1, 0 },
        { juce::KeyPress ('Z', ctrl | shift, 0), true, { false, true }, 1, 0 },
        { juce::KeyPress ('z', ctrl | alt, 0), false, { false, true }, 2, 0 },
        { juce::KeyPress ('a', 0, 'a'), true, { false, true }, 3, 0 },
        { juce::KeyPress ('w', ctrl, 0), true, { false, true }, 3, 1 },
        { juce::KeyPress ('W', ctrl | shift, 0), true, { false, true }, 3, 2 },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (window->keyPressed (row.key), row.consumed) << row.key.getTextDescription();
        EXPECT_EQ (undoRedo, row.undoRedo) << row.key.getTextDescription();
        EXPECT_EQ (passed.size(), row.passedCount) << row.key.getTextDescription();
        EXPECT_EQ (closes, row.closes) << row.key.getTextDescription();
    }

    // Without the key hook nothing else is consumed.
    windowKeyHook() = nullptr;
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('a', 0, 'a')));
}

TEST (EffectWindowOnTop, TurningItOffInOneWindowTurnsItOffEverywhereAndStoresIt)
{
    WindowHooksRestorer restore;
    std::vector<bool> stored;
    fxWindowsOnTopChangedHook() = [&stored] (bool onTop) { stored.push_back (onTop); };

    KeyedTableEffect effect ("Compressor", 4);
    auto first = builtInWindow (effect, 300, 200);
    auto second = builtInWindow (effect, 300, 200);
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_TRUE (second->getFrame()->onTopButton.getToggleState());

    auto& button = first->getFrame()->onTopButton;
    // The button takes its new state before the handler is called, as after a click. Sending no
    // notification keeps the handler from running a second time, which would add another stored
    // value.
    button.setToggleState (false, juce::dontSendNotification);
    first->getFrame()->toggleWindowsOnTop();

    EXPECT_FALSE (fxWindowsOnTop());
    // One change is stored once, however many windows follow it.
    EXPECT_EQ (stored, std::vector<bool> { false });

    for (auto* window : { first.get(), second.get() })
    {
        EXPECT_FALSE (window->isAlwaysOnTop());
        EXPECT_FALSE (window->getFrame()->onTopButton.getToggleState());
    }

    // A window built later has to start from the shared state, not from a default of its own.
    auto later = builtInWindow (effect, 300, 200);
    EXPECT_FALSE (later->isAlwaysOnTop());
    EXPECT_FALSE (later->getFrame()->onTopButton.getToggleState());

    // Called without any button, it still has to update the windows, their buttons and the stored
    // value.
    setEffectWindowsOnTop (true);
    EXPECT_TRUE (later->isAlwaysOnTop());
    EXPECT_TRUE (first->getFrame()->onTopButton.getToggleState());
    EXPECT_EQ (stored, (std::vector<bool> { false, true }));
}

//==============================================================================
/** A processor whose editor a test sizes and constrains. */
struct ConstrainedProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Constrained"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // The test builds the editor itself and hands it to the effect, so nothing is created here
    // although hasEditor says true.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Starts at 400 x 250, the same size as the DesignedEditor put into the windows, so the frame's
// extra height can be read off by subtraction.
struct ConstrainedEditor : juce::AudioProcessorEditor
{
    explicit ConstrainedEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (400, 250); }
};

TEST (EffectWindowPlugins, AResizablePluginEditorsOwnConstrainerDecidesTheWindowsSize)
{
    ProgramLook look;
    StandInSeam seam;
    // Declared before the editor, which keeps a reference to it and so has to be destroyed first.
    ConstrainedProcessor processor;
    ConstrainedEditor editor (processor);
    HostedStandIn effect;
    effect.editor = &editor;

    // Not resizable by its host: the window is not resizable either.
    {
        auto window = std::make_unique<EffectWindow> ("p", std::make_unique<DesignedEditor> (400, 250), nullptr,
                                                      [] { return false; }, [] (bool) {}, nullptr, &effect);
        EXPECT_EQ (window->getFrameConstrainer(), nullptr);
        EXPECT_FALSE (window->isResizable());
        ASSERT_NE (window->getFrame(), nullptr);
        EXPECT_FALSE (window->getFrame()->isBuiltIn());
    }

    // Set before the second window is built; the one built without it got no constrainer.
    editor.setResizable (true, false);
    editor.setResizeLimits (300, 200, 800, 600);
    auto window = std::make_unique<EffectWindow> ("p", std::make_unique<DesignedEditor> (400, 250), nullptr,
                                                  [] { return false; }, [] (bool) {}, nullptr, &effect);
    auto* constrainer = dynamic_cast<PluginFrameConstrainer*> (window->getFrameConstrainer());
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (window->isResizable());
    window->setBounds (0, 0, 400, 316);

    // The window adds 66 px above the editor: the editor's limits are the window's less that.
    const auto bw = window->getWidth() - editor.getWidth();
    const auto bh = window->getHeight() - editor.getHeight();
    EXPECT_EQ (bw, 0);
    EXPECT_EQ (bh, 66);

    struct Row
    {
        juce::Rectangle<int> proposed;
        bool top, left;
        juce::Rectangle<int> expected;
    };

    // The frame is never narrower than its header needs (460 px here): an editor the
    // plug-in lets shrink below that is centred in it.
    auto* frame = window->getFrame();
    ASSERT_EQ (frame->minimumWidth(), 460);

    // Each row pairs the window's expected bounds with the editor size inside them. In the first,
    // 100 x 34 is left for the editor and its limits raise that to 300 x 200; the window is then
    // 266 high but 460 wide for the header. In the last, the right edge stays at 400, so x = 400 -
    // 460 = -60.
    const std::pair<Row, juce::Point<int>> rows[] = {
        { { { 0, 0, 100, 100 }, false, false, { 0, 0, 460, 266 } }, { 300, 200 } },
        { { { 0, 0, 500, 400 }, false, false, { 0, 0, 500, 400 } }, { 500, 334 } },
        { { { 0, 0, 2000, 2000 }, false, false, { 0, 0, 800, 666 } }, { 800, 600 } },
        // Dragging the left edge keeps the right one where it was.
        { { { 300, 0, 100, 316 }, false, true, { -60, 0, 460, 316 } }, { 300, 250 } },
    };

    for (const auto& [row, editorSize] : rows)
    {
        auto bounds = row.proposed;
        // Bottom and right count as dragged whenever top and left don't, so a row with neither
        // flag acts as a drag of the bottom-right corner.
        constrainer->checkBounds (bounds, window->getBounds(), { 0, 0, 10000, 10000 }, row.top, row.left, ! row.top,
                                  ! row.left);
        EXPECT_EQ (bounds, row.expected) << row.proposed.toString();
        // checkBounds also leaves the settled editor size in the frame, since the window's bounds
        // alone can't tell a 300 px editor from a 460 px one.
        EXPECT_EQ (frame->hostedEditorSize(), editorSize) << row.proposed.toString();
    }

    // The window takes the size: the editor gets what the constrainer settled on, centred.
    auto bounds = juce::Rectangle<int> (0, 0, 100, 100);
    // Needed again before setBounds, because the last row left 300 x 250 in the frame. The 300 px
    // editor then sits at x = (460 - 300) / 2 = 80.
    constrainer->checkBounds (bounds, window->getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
    window->setBounds (bounds);
    EXPECT_EQ (frame->getEditor()->getBounds(), juce::Rectangle<int> (80, 66, 300, 200));
}

} // namespace
} // namespace ondrel::test
