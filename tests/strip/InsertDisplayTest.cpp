#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "effects/framework/EffectRegistry.h"
#include "strip/widgets/FilterScPanel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

juce::CallOutBox* openCallOut()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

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

    juce::Component::SafePointer<juce::CallOutBox> watch (box);
    box->dismiss();
    EXPECT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
    area.parent.removeFromDesktop();
}

TEST (InsertEditorDisplay, TheOwnWindowOpensAndClosesFromItsButton)
{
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
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        s.addInsertSlotItem (0, 4, {});
        s.insertBoxes[0].setSelectedId (4, juce::dontSendNotification);
        s.syncInsertSlots();
        ASSERT_NE (s.insertEditors[0], nullptr);
        EXPECT_TRUE (s.insertEditors[0]->isOnDesktop());
        EXPECT_EQ (s.insertEditors[0]->getName(), "Audio 1 - Compressor");

        s.insertEditors[0]->closeButtonPressed();
        EXPECT_TRUE (runMessageLoopUntil ([&s] { return s.insertEditors[0] == nullptr; }, 3000));
        EXPECT_FALSE ((bool) s.insertBoxes[0].getProperties()["fxOpen"]);
    }

    registerEffectCreator (4, {});
}

} // namespace
} // namespace ondrel::test
