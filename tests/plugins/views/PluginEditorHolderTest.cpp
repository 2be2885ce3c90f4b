/*
 * Checks the component that holds a plug-in's editor, using a fake plug-in whose editor size each
 * test chooses. Size travels both ways: an editor that resizes itself resizes the holder, and a
 * resized holder stretches the editor, with a least size that must not set off an endless
 * exchange. The other tests cover when the generic editor steps in and when the hook before a
 * risky call runs.
 */
#include "plugins/views/PluginEditorHolder.h"

#include "FakePluginInstance.h"
#include "plugins/BeforeWatchedCall.h"
#include "plugins/HostedPluginEffect.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
std::unique_ptr<HostedPluginEffect> hostedEffect (int editorWidth, int editorHeight)
{
    // A size of 0 x 0 stands for a plug-in without an editor of its own.
    auto effect = std::make_unique<HostedPluginEffect> (FakePluginInstance::stereoEffectWithEditor (editorWidth, editorHeight),
                                                        0x40000123, false);
    EXPECT_TRUE (effect->layoutOk());
    return effect;
}

struct SizeRow
{
    int editorW, editorH;
    int holderW, holderH;
};

TEST (PluginEditorHolder, TheHolderTakesTheEditorsSizeButAtLeast120By60AndTheEditorFillsIt)
{
    // Each side is raised to its least value separately: 100 x 200 becomes 120 x 200, and 600 x 20
    // becomes 600 x 60.
    for (const auto& row : { SizeRow { 400, 300, 400, 300 }, SizeRow { 80, 40, 120, 60 }, SizeRow { 100, 200, 120, 200 },
                             SizeRow { 600, 20, 600, 60 } })
    {
        auto effect = hostedEffect (row.editorW, row.editorH);
        PluginEditorHolder holder (*effect);
        EXPECT_FALSE (holder.isGenericEditor());
        EXPECT_EQ (holder.getWidth(), row.holderW) << row.editorW << "x" << row.editorH;
        EXPECT_EQ (holder.getHeight(), row.holderH) << row.editorW << "x" << row.editorH;
        EXPECT_EQ (holder.getEditor().getBounds(), holder.getLocalBounds());
        EXPECT_TRUE (holder.getEditor().isVisible());
        EXPECT_EQ (holder.getEditor().getParentComponent(), &holder);
        EXPECT_EQ (effect->plugin().getActiveEditor(), &holder.getEditor());
    }
}

TEST (PluginEditorHolder, AnEditorThatGrowsGrowsTheHolderAndTheHolderKeepsItsPlace)
{
    auto effect = hostedEffect (400, 300);
    PluginEditorHolder holder (*effect);
    holder.setTopLeftPosition (30, 40);

    holder.getEditor().setSize (600, 300);
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (30, 40, 600, 300));
    EXPECT_EQ (holder.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 600, 300));

    // Shrunk below the least size: the holder stops at 120 x 60 and does not keep resizing.
    holder.getEditor().setSize (80, 40);
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (30, 40, 120, 60));

    // A move of the editor alone changes nothing.
    holder.getEditor().setTopLeftPosition (5, 5);
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (30, 40, 120, 60));

    // The window resizing the holder stretches the editor.
    holder.setSize (700, 500);
    EXPECT_EQ (holder.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 700, 500));
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (30, 40, 700, 500));
}

TEST (PluginEditorHolder, ASecondWindowOrAPlugInWithoutEditorGetsTheGenericEditor)
{
    auto effect = hostedEffect (400, 300);
    {
        PluginEditorHolder first (*effect);
        // A plug-in has one active editor at a time and the first holder has it, so the second
        // must not ask for another.
        PluginEditorHolder second (*effect);
        EXPECT_FALSE (first.isGenericEditor());
        EXPECT_TRUE (second.isGenericEditor());
        EXPECT_EQ (effect->plugin().getActiveEditor(), &first.getEditor());
    }

    // The own editor's slot is free again once its holder has gone.
    EXPECT_EQ (effect->plugin().getActiveEditor(), nullptr);
    EXPECT_FALSE (PluginEditorHolder (*effect).isGenericEditor());

    auto plain = hostedEffect (0, 0);
    PluginEditorHolder holder (*plain);
    EXPECT_TRUE (holder.isGenericEditor());
    EXPECT_GE (holder.getWidth(), 120);
    EXPECT_GE (holder.getHeight(), 60);
    EXPECT_EQ (plain->plugin().getActiveEditor(), nullptr);
}

TEST (PluginEditorHolder, TheHookBeforeACallThatMayHangRunsBeforeTheEditorIsMade)
{
    auto effect = hostedEffect (400, 300);
    int hooks = 0;
    // Starts as true, so the check at the end also fails if the hook never ran.
    bool editorThen = true;
    beforeWatchedPluginCall() = [&]
    {
        ++hooks;
        editorThen = effect->plugin().getActiveEditor() != nullptr;
    };
    PluginEditorHolder holder (*effect);
    // The hook is shared by the whole program and refers to local variables, so it has to be
    // cleared before they go.
    beforeWatchedPluginCall() = nullptr;

    EXPECT_EQ (hooks, 1);
    EXPECT_FALSE (editorThen);
}

} // namespace
} // namespace ondrel::test
