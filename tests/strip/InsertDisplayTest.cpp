/*
 * Checks real windows on the desktop: the filter side-chain panel in its call-out box, a plain
 * effect's editor window, and the generic editor of a delay. Each test builds a strip in a fresh
 * area, opens the window through the strip, then runs the message loop so that timers, focus
 * changes and delayed closing can happen. The editor tests register a creator for one effect id
 * first and clear it once the strips are gone.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/space/Delay.h"
#include "effectui/BypassFrame.h"
#include "effectui/GenericEffectEditor.h"
#include "effectui/visuals/DelayVisual.h"
#include "strip/widgets/FilterScPanel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

// Searches the desktop's top-level components, as a call-out is not a child of the strip that
// opened it. Returns the first one found, or null when none is open.
juce::CallOutBox* openCallOut()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

// Depth-first search that tests a child before that child's own descendants. The root itself is
// not tested, and null means no component of the type lies below it.
template <typename T>
T* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;

        if (auto* deeper = findChild<T> (*child))
            return deeper;
    }

    return nullptr;
}

TEST (FilterScPanelDisplay, OpensScaledInACallOutAtTheKnob)
{
    StripArea area;
    area.parent.addToDesktop (0);
    area.parent.setVisible (true);
    auto& s = area.add (Type::audio, 1);
    s.resized();
    s.showFilterScPanel (1);
    runMessageLoopFor (50);

    auto* box = openCallOut();
    ASSERT_NE (box, nullptr);
    auto* panel = findChild<FilterScPanel> (*box);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getTitle(), "LPF SIDECHAIN - Audio 1");
    ASSERT_NE (panel->getParentComponent(), nullptr);
    EXPECT_EQ (panel->getParentComponent()->getWidth(), 290);
    EXPECT_EQ (panel->getParentComponent()->getHeight(), 335);
    const auto before = panel->writePosition;
    runMessageLoopFor (200);
    EXPECT_NE (panel->writePosition, before);   // the live view ticks

    // The box is deleted some time after it is dismissed, so the raw pointer must not be used from
    // here on. The safe pointer turns null when that happens, which is what the wait looks for.
    juce::Component::SafePointer<juce::CallOutBox> watch (box);
    box->dismiss();
    EXPECT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    area.parent.removeFromDesktop();
}

TEST (InsertEditorDisplay, TheOwnWindowOpensAndClosesFromItsButton)
{
    // Stands in for effect 4 with no parameters and no processing, so the test depends on nothing
    // but the strip and its window.
    registerEffectCreator (4, []
    {
        struct Plain : InsertEffect
        {
            Plain() { initParamValues(); }
            int typeId() const override { return 4; }
            juce::String name() const override { return "Compressor"; }
            int numParams() const override { return 0; }
            const ParamDef* paramDef (int) const override { return nullptr; }
            void prepare (double, int) override {}
            void reset() noexcept override {}
            void process (float*, float*, int) noexcept override {}
        };
        return std::unique_ptr<InsertEffect> (std::make_unique<Plain>());
    });

    {
        // The inner scope destroys the strip and its effect before the creator is cleared below.
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        s.addInsertSlotItem (0, 4, {});
        // The choice is made without a notification, so the explicit sync is what creates the
        // effect and opens its window.
        s.insertBoxes[0].setSelectedId (4, juce::dontSendNotification);
        s.syncInsertSlots();
        ASSERT_NE (s.insertEditors[0], nullptr);
        EXPECT_TRUE (s.insertEditors[0]->isOnDesktop());
        EXPECT_EQ (s.insertEditors[0]->getName(), "Audio 1 - Compressor");

        s.insertEditors[0]->closeButtonPressed();
        // Closing does not clear the slot's editor at once; the message loop has to run before the
        // pointer becomes null.
        EXPECT_TRUE (runMessageLoopUntil ([&s] { return s.insertEditors[0] == nullptr; }, 3000));
        EXPECT_FALSE ((bool) s.insertBoxes[0].getProperties()["fxOpen"]);
    }

    registerEffectCreator (4, {});
}

TEST (InsertEditorDisplay, ADelayOpensInTheGenericEditorWhoseKnobsTurnTheStripsEffect)
{
    // Skips before the creator is registered, so there is nothing to undo.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    registerEffectCreator (6, [] { return makeDelay(); });

    {
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        s.addInsertSlotItem (0, 6, {});
        s.insertBoxes[0].setSelectedId (6, juce::dontSendNotification);
        s.syncInsertSlots();
        ASSERT_NE (s.insertEditors[0], nullptr);
        ASSERT_NE (s.insertEffects[0], nullptr);
        auto& window = *s.insertEditors[0];
        EXPECT_TRUE (window.isOnDesktop());

        ASSERT_NE (window.getFrame(), nullptr);
        auto* editor = dynamic_cast<GenericEffectEditor*> (window.getFrame()->getEditor());
        ASSERT_NE (editor, nullptr);
        // The editor must work on the strip's own effect object, because the key press below is
        // checked by reading the parameter back through the strip.
        EXPECT_EQ (&editor->getEffect(), s.insertEffects[0].get());
        EXPECT_EQ (editor->getControls().size(), 9);
        ASSERT_NE (dynamic_cast<DelayVisual*> (editor->getVisual()), nullptr);
        EXPECT_EQ (editor->getVisual()->getCaption(), "Taps");
        EXPECT_TRUE (editor->getVisual()->isShowing());
        EXPECT_GE (editor->getWidth(), 560);

        // The Feedback knob takes the focus from the keyboard; Up turns it one step.
        auto& feedback = editor->getControls()[Delay::feedback]->knob;
        EXPECT_EQ (feedback.getTitle(), "Feedback");
        runMessageLoopFor (100);
        feedback.grabKeyboardFocus();
        // Focus may arrive later than the request, and a key sent before that would not reach the
        // knob.
        ASSERT_TRUE (runMessageLoopUntil ([&feedback] { return feedback.hasKeyboardFocus (false); }, 2000));
        ASSERT_NE (window.getPeer(), nullptr);
        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
        EXPECT_FLOAT_EQ (s.insertEffects[0]->param (Delay::feedback), 36.0f);

        // The editor's tick follows a change made elsewhere.
        s.insertEffects[0]->setParamClamped (Delay::feedback, 60.0f);
        EXPECT_TRUE (runMessageLoopUntil ([&feedback] { return feedback.getValue() == 60.0; }, 2000));

        s.insertEditors[0]->closeButtonPressed();
        EXPECT_TRUE (runMessageLoopUntil ([&s] { return s.insertEditors[0] == nullptr; }, 3000));
    }

    registerEffectCreator (6, {});
}

} // namespace
} // namespace ondrel::test
