/*
 * Checks the frame that puts a 66 px header of buttons above an effect's editor: its layout and
 * scaling, the bypass it shares with the strip, copy, paste and reset, and the width it keeps
 * around hosted plug-ins. Most tests build a frame through frameFor, then call its button
 * handlers, clipboard methods and timerCallback directly, so no timer or real click is waited for.
 * Expected rectangles are written out in pixels, so a change to a button's width or gap shows up
 * in several tests. The clipboard, undo hook, announcement sink and interface language are shared
 * between tests, so whoever sets one puts it back, by a scoped object or by hand.
 */
#include "effectui/BypassFrame.h"
#include "effectui/EffectCategories.h"
#include "effectui/EffectClipboard.h"
#include "effectui/EffectWindow.h"
#include "effectui/GenericEffectEditor.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"
#include "core/Translation.h"

#include "EffectWindowTestSupport.h"
#include "TextFit.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel::test
{
namespace
{

/** A frame for `effect` around an editor designed at w x h; the bypass lives in `bypass`. */
std::unique_ptr<BypassFrame> frameFor (InsertEffect* effect, bool& bypass, int w = 300, int h = 200)
{
    // The frame takes ownership of the editor but gets the effect as a plain pointer and `bypass`
    // by reference through both lambdas. Both must therefore be declared before the frame in a
    // test, so that they are destroyed after it.
    return std::make_unique<BypassFrame> (std::make_unique<DesignedEditor> (w, h), effect, [&bypass] { return bypass; },
                                          [&bypass] (bool on) { bypass = on; });
}

// Every control in the button row shares y 6 and height 24, so only x and width differ between
// expectations.
juce::Rectangle<int> rowBounds (int x, int w) { return { x, 6, w, 24 }; }

/** Empties the shared clipboard before and after a test. */
struct ClearedClipboard
{
    // The clipboard outlives a single test, so a copy left by an earlier one could enable Paste
    // here. Tests declare this object first, which makes its destructor run last, after the frames
    // and effects are gone.
    ClearedClipboard() { effectClipboard() = {}; }
    ~ClearedClipboard() { effectClipboard() = {}; }
};

//==============================================================================
TEST (BypassFrameLayout, ThreeHundredPixelsKeepTheRightmostButtons)
{
    bool bypass = false;
    KeyedTableEffect effect ("Compressor", 4);
    auto frame = frameFor (&effect, bypass);
    EXPECT_EQ (frame->getWidth(), 300);
    EXPECT_EQ (frame->getHeight(), 200 + 66);

    frame->setSize (300, 266);
    // The row is filled from the right, starting 10 px inside the edge: 300 - 10 - 92 = 198, then
    // a gap of 6 and 64 px give 128, and another 6 and 74 px give 48. Reset follows after a gap of
    // 8, so it ends at 40; its 46 px would pass the left margin at 10, and it is cut to 30.
    EXPECT_EQ (frame->resetWindowButton.getBounds(), rowBounds (198, 92));
    EXPECT_EQ (frame->onTopButton.getBounds(), rowBounds (128, 64));
    EXPECT_EQ (frame->bypassButton.getBounds(), rowBounds (48, 74));
    EXPECT_EQ (frame->resetButton.getBounds(), rowBounds (10, 30));

    // Reset already reaches the left margin, so the buttons placed after it get no width at all.
    // They stay in the frame and come back when it is widened.
    for (auto* squeezed : { &frame->pasteButton, &frame->copyButton, &frame->redoButton, &frame->undoButton })
        EXPECT_EQ (squeezed->getWidth(), 0) << squeezed->getButtonText();

    // Wide enough for all: from the right edge inwards with their gaps.
    frame->setSize (700, 266);
    // The gaps are not uniform: 6 px between Reset Window, On Top and Bypass, 8 px before Reset
    // and between Copy and Redo, and 3 px inside the groups. For example Paste starts at 394 - 3 -
    // 46 = 345, and Redo at 296 - 8 - 42 = 246.
    const std::pair<juce::Button*, juce::Rectangle<int>> wide[] = {
        { &frame->resetWindowButton, rowBounds (598, 92) }, { &frame->onTopButton, rowBounds (528, 64) },
        { &frame->bypassButton, rowBounds (448, 74) },      { &frame->resetButton, rowBounds (394, 46) },
        { &frame->pasteButton, rowBounds (345, 46) },       { &frame->copyButton, rowBounds (296, 46) },
        { &frame->redoButton, rowBounds (246, 42) },        { &frame->undoButton, rowBounds (201, 42) },
    };

    for (const auto& [button, bounds] : wide)
        EXPECT_EQ (button->getBounds(), bounds) << button->getButtonText();

    // The header is 66 px: the editor sits below it, scaled into the rest.
    auto* editor = frame->getEditor();
    // getBounds gives the editor's own untransformed size, while getBoundsInParent includes the
    // scaling transform. The scale here is min (700 / 300, 200 / 200) = 1, so only the position
    // changes.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (editor->getBoundsInParent().getY(), 66);
    EXPECT_EQ (editor->getBoundsInParent().getHeight(), 200);
    EXPECT_EQ (editor->getBoundsInParent().getX(), 200);   // 300 px centred in 700
}

TEST (BypassFrameLayout, AnEffectWithoutParametersHasNoEditButtonsAndNoPresetBar)
{
    bool bypass = false;
    // The empty list means no parameters, so there is nothing to copy, paste, reset or store as a
    // preset. Undo, Redo and Bypass do not depend on parameters and remain.
    TableEffect effect ({}, "Mono", 48);
    auto frame = frameFor (&effect, bypass);
    frame->setSize (700, 266);

    EXPECT_FALSE (frame->isPresetBarShown());
    // A null parent shows that the button was not added to the frame at all, which is stricter
    // than being hidden. Its place is not kept free either: Redo moves up to 448 - 8 - 42 = 398.
    EXPECT_EQ (frame->copyButton.getParentComponent(), nullptr);
    EXPECT_EQ (frame->resetButton.getParentComponent(), nullptr);
    EXPECT_FALSE (frame->presetButton.isVisible());
    EXPECT_EQ (frame->redoButton.getBounds(), rowBounds (398, 42));   // right after Bypass's gap of 8
    EXPECT_EQ (frame->undoButton.getBounds(), rowBounds (353, 42));
}

TEST (BypassFrameLayout, TheEditorIsScaledUniformlyAndCentredBelowTheHeader)
{
    bool bypass = false;
    KeyedTableEffect effect ("Compressor", 4);
    auto frame = frameFor (&effect, bypass, 600, 400);

    struct Row
    {
        juce::Point<int> frameSize;
        juce::Rectangle<int> shown;
    };

    // The scale is the smaller of width / 600 and (height - 66) / 400, and the spare room is split
    // evenly. At 1200 x 466 that is min (2, 1) = 1, leaving (1200 - 600) / 2 = 300 on each side;
    // at 600 x 866 it leaves (800 - 400) / 2 = 200 above, hence y 266.
    const Row rows[] = {
        { { 600, 466 }, { 0, 66, 600, 400 } },
        { { 1200, 866 }, { 0, 66, 1200, 800 } },
        { { 1200, 466 }, { 300, 66, 600, 400 } },   // the height decides, centred across
        { { 600, 866 }, { 0, 266, 600, 400 } },     // the width decides, centred down
    };

    for (const auto& row : rows)
    {
        frame->setSize (row.frameSize.x, row.frameSize.y);
        EXPECT_EQ (frame->getEditor()->getBoundsInParent(), row.shown) << row.frameSize.toString();
        // The editor keeps its design size at every frame size; only the transform changes, so an
        // editor never has to lay itself out again when the window is resized.
        EXPECT_EQ (frame->getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    }
}

//==============================================================================
TEST (BypassFrameBypass, TheFrameWritesTheStripsBypassAndFollowsItOnItsTick)
{
    bool bypass = true;
    KeyedTableEffect effect ("Compressor", 4);
    auto frame = frameFor (&effect, bypass);
    EXPECT_TRUE (frame->bypassButton.getToggleState());
    EXPECT_EQ (frame->bypassButton.getTitle(), "Bypass Compressor");
    EXPECT_EQ (frame->getTimerInterval(), 100);

    juce::StringArray spoken;
    // The sink refers to the local `spoken`, so it has to be removed before the test returns. The
    // checks in between are EXPECT and not ASSERT, because an early return would leave the sink
    // pointing at a dead list.
    setAnnouncementSink ([&spoken] (const juce::String& text, bool) { spoken.add (text); });

    // The toggle state is changed without a notification, so the click handler does not run and
    // the explicit toggleBypass call is what writes the strip's bypass.
    frame->bypassButton.setToggleState (false, juce::dontSendNotification);
    frame->toggleBypass();
    EXPECT_FALSE (bypass);

    // Changed on the strip: shown on the next tick.
    bypass = true;
    frame->timerCallback();
    EXPECT_TRUE (frame->bypassButton.getToggleState());

    // No screen reader runs here: nothing is announced.
    EXPECT_TRUE (spoken.isEmpty());
    setAnnouncementSink ({});

    // The learn menu finds the frame's effect; the accent is its category's.
    EXPECT_EQ (frame->ownedEffect(), &effect);
    EXPECT_EQ (FaderMidi::findFxOwner (&frame->bypassButton), frame.get());
    EXPECT_EQ (frame->learnClicker.names.count (&frame->bypassButton), 1u);
    EXPECT_EQ (frame->accentColour(), juce::Colour (categoryAccentColour ("Compressor")));

    // A frame may exist without an effect: the accent then falls back to a fixed green and the
    // button's title carries no effect name.
    auto bare = std::make_unique<BypassFrame> (std::make_unique<DesignedEditor> (100, 100), nullptr, [] { return false; },
                                               [] (bool) {});
    EXPECT_EQ (bare->accentColour(), juce::Colour (0xff40c040));
    EXPECT_EQ (bare->bypassButton.getTitle(), "Bypass");
}

TEST (BypassFrameBypass, UndoAndRedoGoToTheMixerWhenItListens)
{
    bool bypass = false;
    KeyedTableEffect effect ("Compressor", 4);
    auto frame = frameFor (&effect, bypass);

    frame->undoButton.onClick();   // no hook: nothing
    std::vector<bool> calls;
    // The hook's argument tells the direction, false for undo and true for redo. The lambda refers
    // to the local `calls`, so the hook is set back to null before the test ends.
    undoRedoHook() = [&calls] (bool redo) { calls.push_back (redo); };
    frame->undoButton.onClick();
    frame->redoButton.onClick();
    undoRedoHook() = nullptr;
    EXPECT_EQ (calls, (std::vector<bool> { false, true }));

    // Reset Window outside a window does nothing.
    frame->resetWindowButton.onClick();
}

//==============================================================================
TEST (BypassFrameClipboard, PasteTakesEveryValueButTheKeySourceAndOnlyIntoTheSameType)
{
    ClearedClipboard cleared;
    bool bypass = false;
    // The number is the type id that paste compares, not the count of parameters: the copy below
    // reads back typeId 4. Source and target therefore match, while the gate, with id 2, must
    // refuse.
    KeyedTableEffect source ("Compressor", 4), target ("Compressor", 4), gate ("Gate", 2);
    auto from = frameFor (&source, bypass);
    auto into = frameFor (&target, bypass);
    auto other = frameFor (&gate, bypass);

    EXPECT_FALSE (into->pasteButton.isEnabled());
    source.setParamClamped (0, -30.0f);
    source.setParamClamped (1, 8.0f);
    source.setParamClamped (2, 5.0f);
    source.setParamClamped (3, 6.0f);
    // Slot 2 holds the key source. It is given a value different from the source's 5 so that the
    // paste can show it is skipped: the clipboard carries 5, yet the target keeps 9.
    target.setParamClamped (2, 9.0f);
    from->copySettings();
    EXPECT_EQ (effectClipboard().typeId, 4);
    EXPECT_EQ (effectClipboard().values, (std::vector<float> { -30.0f, 8.0f, 5.0f, 6.0f }));

    // Whether Paste is enabled is brought up to date on the tick, so each frame needs one after
    // another frame has copied.
    into->timerCallback();
    other->timerCallback();
    EXPECT_TRUE (into->pasteButton.isEnabled());
    EXPECT_FALSE (other->pasteButton.isEnabled());

    auto* oldEditor = into->getEditor();
    into->pasteSettings();
    EXPECT_EQ (target.currentParamValues(), (std::vector<float> { -30.0f, 8.0f, 9.0f, 6.0f }));
    EXPECT_NE (into->getEditor(), oldEditor);   // rebuilt by the factory
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (into->getEditor()), nullptr);

    other->pasteSettings();
    EXPECT_FLOAT_EQ (gate.param (0), -18.0f);

    // A clipboard with another count of values pastes nothing.
    effectClipboard().values.push_back (1.0f);
    target.setParamClamped (0, -1.0f);
    into->pasteSettings();
    EXPECT_FLOAT_EQ (target.param (0), -1.0f);
}

TEST (BypassFrameClipboard, TheSharedOperationsOfOtherEditorsFollowTheSameRule)
{
    ClearedClipboard cleared;
    KeyedTableEffect source ("Compressor", 4), target ("Compressor", 4), gate ("Gate", 2);
    source.setParamClamped (0, -42.0f);
    source.setParamClamped (2, 17.0f);
    copyEffectToClipboard (source);
    EXPECT_TRUE (effectClipboard().pluginState.isEmpty());

    EXPECT_TRUE (canPasteEffect (target));
    EXPECT_FALSE (canPasteEffect (gate));
    EXPECT_FALSE (pasteEffectFromClipboard (gate));
    EXPECT_TRUE (pasteEffectFromClipboard (target));
    EXPECT_FLOAT_EQ (target.param (0), -42.0f);
    // The copied key source was 17; the target keeps its own default of 0.
    EXPECT_FLOAT_EQ (target.param (2), 0.0f);

    // Out-of-range and non-finite values are clamped as every store is.
    effectClipboard().values = { 99.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, -99.0f };
    EXPECT_TRUE (pasteEffectFromClipboard (target));
    EXPECT_EQ (target.currentParamValues(), (std::vector<float> { 0.0f, 4.0f, 0.0f, -12.0f }));

    // A plug-in's state is never pasted as values.
    effectClipboard().pluginState = "abc";
    EXPECT_FALSE (canPasteEffect (target));
}

TEST (BypassFrameClipboard, ResetRestoresDefaultsClearsExtraSourcesAndThePresetName)
{
    bool bypass = false;
    KeyedTableEffect effect ("Compressor", 4);
    effect.presetName = "Warm";
    auto frame = frameFor (&effect, bypass);
    EXPECT_EQ (frame->presetButton.getButtonText(), "Warm");

    // One value serves all four slots because it differs from each default of -18, 4, 0 and 0. In
    // slot 0 it is above the range and ends up as 0, which still differs from -18.
    for (int i = 0; i < 4; ++i)
        effect.setParamClamped (i, 3.0f);

    for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
        effect.setExtraKeySource (j, 100 + j);

    frame->resetToDefaults();
    EXPECT_EQ (effect.currentParamValues(), (std::vector<float> { -18.0f, 4.0f, 0.0f, 0.0f }));

    // Extra key sources are kept apart from the parameter values, so restoring the values alone
    // would leave them set. -1 is the cleared state.
    for (int j = 0; j < InsertEffect::numExtraKeySources; ++j)
        EXPECT_EQ (effect.extraKeySources[j], -1);

    EXPECT_EQ (frame->presetButton.getButtonText(), "Default");
    EXPECT_TRUE (effect.presetName.isEmpty());
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (frame->getEditor()), nullptr);
    // Reset replaces the editor with one from the factory, which may have another size, so the
    // frame has to take its design size from the new one.
    EXPECT_EQ (frame->getDesignWidth(), frame->getEditor()->getWidth());
}

//==============================================================================
TEST (BypassFrameDesign, AnEditorThatGrowsKeepsTheScaleAndGrowsTheWindow)
{
    ScopedDisplayAreas areas ({ { 0, 0, 1920, 1040 } });
    KeyedTableEffect effect ("Compressor", 4);
    auto window = std::make_unique<EffectWindow> ("grow", std::make_unique<DesignedEditor> (600, 400), nullptr,
                                                  [] { return false; }, [] (bool) {}, nullptr, &effect);
    // The window starts at 66 + 400 x 1.28 = 578. The display would allow (1040 - 66) / 400 =
    // 2.435, so the cap of 1.28 decides.
    ASSERT_EQ (window->getHeight(), 578);   // scale 1.28
    const auto top = window->getY();

    auto* frame = window->getFrame();
    // The editor changes its own size, as one does when it unfolds a section. The frame must read
    // this as a new design size, not as a request to scale, and pass the growth on to the window.
    frame->getEditor()->setSize (600, 500);

    EXPECT_EQ (frame->getDesignHeight(), 500);
    EXPECT_EQ (window->getWidth(), 768);
    EXPECT_EQ (window->getHeight(), 578 + 128);   // 100 x 1.28
    EXPECT_EQ (window->getY(), top);
    EXPECT_EQ (window->getDefaultHeight(), 706);
    // The flag must be down again once the resize is finished.
    EXPECT_FALSE (frameSizing());
    EXPECT_EQ (frame->getEditor()->getBoundsInParent(), juce::Rectangle<int> (0, 66, 768, 640));

    // Reset Window fits the new design to the display: (1040 - 66) / 500 = 1.948, capped at 1.28.
    window->setSize (1000, 900);
    window->resetWindowSize();
    EXPECT_EQ (window->getHeight(), 706);

    // Near the bottom of a small display the window moves up and shrinks its scale.
    ScopedDisplayAreas small ({ { 0, 0, 1000, 700 } });
    // The scale to keep is read from the width, 768 / 600 = 1.28. The height would give (578 - 66)
    // / 500 = 1.024 and a final height of about 680, not 700. The window's bottom is at 878, below
    // the display's 700, so both the scale and the position have to give way.
    window->setBounds (100, 300, 768, 706 - 128);
    frame->getEditor()->setSize (600, 600);
    // min (768 / 600, 1000 / 600, (700 - 66) / 600) = 1.0567
    EXPECT_EQ (window->getHeight(), 66 + juce::roundToInt (600 * (634 / 600.0)));
    EXPECT_EQ (window->getBounds().getBottom(), 700);
}

//==============================================================================
TEST (BypassFramePlugins, AHostedPluginHasNoResetAndPassesItsStateThroughTheClipboard)
{
    ClearedClipboard cleared;
    ProgramLook look;
    StandInSeam seam;
    ScriptedDialogs dialogs;
    bool bypass = false;
    HostedStandIn source, target;
    auto from = frameFor (&source, bypass);
    auto into = frameFor (&target, bypass);

    EXPECT_FALSE (into->isBuiltIn());
    EXPECT_EQ (into->resetButton.getParentComponent(), nullptr);
    EXPECT_TRUE (into->copyButton.isVisible());
    EXPECT_EQ (into->presetButton.getButtonText(), "Preset");
    EXPECT_EQ (into->getKeySourceBox(), nullptr);
    EXPECT_FALSE (into->sidechainLabel.isVisible());

    into->setSize (700, 316);
    EXPECT_EQ (into->pasteButton.getBounds(), rowBounds (394, 46));   // no Reset before it
    EXPECT_EQ (into->copyButton.getBounds(), rowBounds (345, 46));

    // An empty state is never pasted.
    source.state = {};
    // Copy still records the type id when the plug-in returns no state. A matching id is therefore
    // not enough for Paste, which also needs a state that is not empty.
    from->copySettings();
    EXPECT_EQ (effectClipboard().typeId, HostedStandIn::standInTypeId);
    EXPECT_TRUE (effectClipboard().values.empty());
    into->timerCallback();
    EXPECT_FALSE (into->pasteButton.isEnabled());
    into->pasteSettings();
    EXPECT_EQ (seam.statesSet, 0);

    source.state = "state-B";
    from->copySettings();
    into->timerCallback();
    EXPECT_TRUE (into->pasteButton.isEnabled());
    // A built-in effect gets a new editor after a paste, but a plug-in's must survive, so the
    // pointer is kept for comparison.
    auto* holder = into->getEditor();
    into->pasteSettings();
    EXPECT_EQ (target.state, "state-B");
    EXPECT_EQ (into->getEditor(), holder);   // the plug-in updates its own editor
    EXPECT_TRUE (dialogs.script->boxes.empty());

    // A state the plug-in refuses leaves it as it was, and says so.
    target.acceptsStates = false;
    effectClipboard().pluginState = "state-C";
    into->pasteSettings();
    EXPECT_EQ (target.state, "state-B");
    EXPECT_EQ (dialogs.script->boxTitles(), juce::StringArray ({ "Paste" }));
}

TEST (BypassFramePlugins, ASidechainPluginShowsItsKeySourceBoxInTheButtonRow)
{
    ProgramLook look;
    StandInSeam seam;
    bool bypass = false;
    HostedStandIn effect (true);
    auto frame = frameFor (&effect, bypass, 400, 250);
    ASSERT_NE (frame->getKeySourceBox(), nullptr);
    EXPECT_TRUE (frame->sidechainLabel.isVisible());
    EXPECT_EQ (frame->sidechainLabel.getText(), "SIDECHAIN");
    EXPECT_EQ (frame->sidechainLabel.getFont().getHeight(), 10.0f);
    EXPECT_TRUE (frame->sidechainLabel.getFont().isBold());

    frame->setSize (900, 316);
    // The buttons end at Undo x 450; what is left from x 10 holds the margin, label and box.
    EXPECT_EQ (frame->undoButton.getX(), 450);
    EXPECT_EQ (frame->sidechainLabel.getBounds(), rowBounds (40, 64));
    EXPECT_EQ (frame->getKeySourceBox()->getBounds(), rowBounds (104, 240));

    // The frame follows the holder's size, but keeps the width its header needs.
    frame->getEditor()->setSize (500, 300);
    ASSERT_GT (frame->minimumWidth(), 500);
    // The header needs 692 px here, as the last test adds up, so the 500 px editor is centred at
    // (692 - 500) / 2 = 96. Hosted editors are placed at their own size and not scaled.
    EXPECT_EQ (frame->getWidth(), frame->minimumWidth());
    EXPECT_EQ (frame->getHeight(), 366);
    EXPECT_EQ (frame->getEditor()->getBounds(), juce::Rectangle<int> ((frame->getWidth() - 500) / 2, 66, 500, 300));
    frame->getEditor()->setSize (1000, 300);
    EXPECT_EQ (frame->getWidth(), 1000);
    EXPECT_EQ (frame->getEditor()->getBounds(), juce::Rectangle<int> (0, 66, 1000, 300));

    // The box refreshes on every fifth tick.
    effect.setParamClamped (0, 7.0f);
    effect.keySourceName = [] (int id) { return "Audio " + juce::String (id); };
    // Ticks are counted from the frame's creation, so four must leave the old text and the fifth
    // must replace it. At 100 ms each, a renamed or changed source shows within half a second.
    for (int i = 0; i < 4; ++i)
        frame->timerCallback();
    EXPECT_NE (frame->getKeySourceBox()->getComboBox().getText(), "Audio 7");
    frame->timerCallback();
    EXPECT_EQ (frame->getKeySourceBox()->getComboBox().getText(), "Audio 7");
}

TEST (BypassFramePlugins, APlugInWhoseSidechainCannotBeFedSaysSoWhereTheKeySourcesWouldBe)
{
    ProgramLook look;
    StandInSeam seam;
    bool bypass = false;
    HostedStandIn effect (false);
    effect.unusableSidechain = true;
    auto frame = frameFor (&effect, bypass, 400, 250);
    EXPECT_EQ (frame->getKeySourceBox(), nullptr);
    EXPECT_TRUE (frame->sidechainLabel.isVisible());
    ASSERT_TRUE (frame->getNoKeyLabel().isVisible());
    EXPECT_EQ (frame->getNoKeyLabel().getText(), "No key input: this plug-in's side-chain takes no layout that can be fed");

    frame->setSize (900, 316);
    EXPECT_EQ (frame->sidechainLabel.getBounds(), rowBounds (40, 64));
    // The message takes exactly the bounds the key source box has in the test before, so the two
    // cases share one layout.
    EXPECT_EQ (frame->getNoKeyLabel().getBounds(), rowBounds (104, 240));

    // A plug-in without any side-chain shows neither.
    HostedStandIn plain (false);
    auto other = frameFor (&plain, bypass, 400, 250);
    EXPECT_FALSE (other->sidechainLabel.isVisible());
    EXPECT_FALSE (other->getNoKeyLabel().isVisible());
}

//==============================================================================
/** Sets the interface language for its lifetime (texts are taken when a frame is made). */
struct ScopedLanguage
{
    // Must be alive before the frame is built, since changing the language later does not alter
    // its texts. The destructor goes back to 0 and not to the previous value, so these objects
    // should not be nested.
    explicit ScopedLanguage (int language) { uiLanguage = language; }
    ~ScopedLanguage() { uiLanguage = 0; }
};

TEST (BypassFrameNarrowPlugins, EveryFrameControlIsAtLeastAsWideAsItsTextWhateverThePlugInsWidth)
{
    ProgramLook look;
    StandInSeam seam;

    for (const auto language : { 0, 1 })
        for (const auto sidechain : { false, true })
            for (const auto editorWidth : { 160, 428, 900 })
            {
                // Declared first in each pass, so the frame is made in this language. If an ASSERT
                // below leaves the test early, the destructor still restores it for the tests that
                // follow.
                const ScopedLanguage shown (language);
                const auto what = juce::String (editorWidth) + " px" + (sidechain ? ", side-chain" : "")
                                  + (language == 1 ? ", Indonesian" : "");
                bool bypass = false;
                HostedStandIn effect (sidechain);
                auto frame = frameFor (&effect, bypass, editorWidth, 300);

                // The frame is wide enough for its header; a narrower editor sits centred
                // below it at its own size.
                const auto width = juce::jmax (editorWidth, frame->minimumWidth());
                EXPECT_EQ (frame->getWidth(), width) << what;
                EXPECT_EQ (frame->getHeight(), 366) << what;
                EXPECT_EQ (frame->getEditor()->getBounds(),
                           juce::Rectangle<int> ((width - editorWidth) / 2, 66, editorWidth, 300)) << what;

                std::vector<juce::Component*> row { &frame->undoButton, &frame->redoButton, &frame->copyButton,
                                                    &frame->pasteButton, &frame->bypassButton, &frame->onTopButton,
                                                    &frame->resetWindowButton };
                if (sidechain)
                {
                    ASSERT_NE (frame->getKeySourceBox(), nullptr) << what;
                    row.push_back (&frame->sidechainLabel);
                    row.push_back (frame->getKeySourceBox());
                    EXPECT_GE (frame->getKeySourceBox()->getWidth(), 160) << what;
                    EXPECT_GE (frame->getKeySourceBox()->getComboBox().getWidth(),
                               textWidthNeeded (frame->getKeySourceBox()->getComboBox())) << what;
                }

                const std::vector<juce::Component*> presets { &frame->prevPresetButton, &frame->presetButton,
                                                              &frame->nextPresetButton, &frame->savePresetButton };

                const std::vector<juce::Component*>* lists[] { &row, &presets };
                for (const auto* controls : lists)
                    for (size_t i = 0; i < controls->size(); ++i)
                    {
                        auto& control = *(*controls)[i];
                        const auto name = what + ": " + control.getTitle() + " " + juce::String ((int) i);
                        EXPECT_TRUE (control.isVisible()) << name;
                        EXPECT_GE (control.getWidth(), textWidthNeeded (control)) << name;
                        EXPECT_TRUE (frame->getLocalBounds().contains (control.getBounds())) << name;

                        // Each control is compared with the ones before it, so every pair within a
                        // list is checked once. The button row and the preset row are not compared
                        // with each other.
                        for (size_t j = 0; j < i; ++j)
                            EXPECT_FALSE (control.getBounds().intersects ((*controls)[j]->getBounds())) << name;
                    }
            }
}

TEST (BypassFrameNarrowPlugins, ThePlugInsFrameIsNeverNarrowerThanItsHeaderNeedsInAnyLanguage)
{
    ProgramLook look;
    StandInSeam seam;
    bool bypass = false;
    HostedStandIn plain, keyed (true);
    auto english = frameFor (&plain, bypass, 160, 100);
    auto englishKeyed = frameFor (&keyed, bypass, 160, 100);
    int indonesian = 0;
    {
        const ScopedLanguage shown (1);
        // The temporary frame lives until the end of this statement, inside the language's scope.
        // Only the number is kept.
        indonesian = frameFor (&plain, bypass, 160, 100)->minimumWidth();
    }

    // The button row's designed widths and gaps, 440 px, inside 10 px on each side; the
    // side-chain adds its label and a box of at least 160 px after an 8 px margin.
    EXPECT_EQ (english->minimumWidth(), 460);
    EXPECT_EQ (englishKeyed->minimumWidth(), 460 + 8 + 64 + 160);
    // The designed widths act as a floor: longer words may widen the row, but shorter ones do not
    // shrink it.
    EXPECT_GE (indonesian, 460);

    // A built-in effect's frame has no minimum of its own: its window keeps the editor's proportions.
    KeyedTableEffect builtIn ("Compressor", 4);
    // Zero means no limit, so a narrow built-in frame cuts its leftmost buttons instead, as the
    // 300 px layout shows.
    EXPECT_EQ (frameFor (&builtIn, bypass, 160, 100)->minimumWidth(), 0);
}

} // namespace
} // namespace ondrel::test
