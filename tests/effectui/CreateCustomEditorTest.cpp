#include "effectui/CreateCustomEditor.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/space/Delay.h"
#include "effects/space/ReverbEffect.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/PluginSeam.h"

#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace ondrel::test
{
namespace
{

/** An editor a test row makes, sized as a hand-drawn editor sizes itself. */
struct TestEditor : juce::Component
{
    explicit TestEditor (InsertEffect& e) : effect (e) { setSize (321, 123); }
    InsertEffect& effect;
};

/** A stand-in effect interface class and an editor that takes an effect through it. */
struct TestFace
{
    virtual ~TestFace() = default;
    virtual int faceValue() const { return 7; }
};

struct FacedEffect : TableEffect, TestFace
{
    FacedEffect() : TableEffect ({ { "Gain" } }, "Meter", 13) {}
};

struct FaceEditor : juce::Component
{
    explicit FaceEditor (TestFace& f) : face (f) {}
    TestFace& face;
};

/** A hosted plug-in as the seam below recognises it: by its class. */
struct FakeHosted : TableEffect
{
    FakeHosted() : TableEffect ({ { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "@key" } }, "Alpha",
                                EffectTypeId::firstPlugin + 5) {}
};

struct Holder : juce::Component
{
    explicit Holder (InsertEffect& e) : effect (e) { setSize (120, 60); }
    InsertEffect& effect;
};

struct FakeSeam : EffectUi::PluginSeam
{
    bool isHostedPlugin (const InsertEffect& e) const override { return dynamic_cast<const FakeHosted*> (&e) != nullptr; }

    std::unique_ptr<juce::Component> createPluginEditorHolder (InsertEffect& e) override
    {
        ++holdersMade;
        return makesHolders ? std::make_unique<Holder> (e) : nullptr;
    }

    bool makesHolders = true;
    mutable int holdersMade = 0;
};

struct InstalledSeam
{
    explicit InstalledSeam (EffectUi::PluginSeam& seam) { EffectUi::setPluginSeam (&seam); }
    ~InstalledSeam() { EffectUi::setPluginSeam (nullptr); }
};

bool isGeneric (const std::unique_ptr<juce::Component>& c)
{
    return dynamic_cast<GenericEffectEditor*> (c.get()) != nullptr;
}

//==============================================================================
TEST (EditorFactory, ReverbDelayAndCompressorOpenInTheGenericEditor)
{
    ReverbEffect reverb;
    Delay delay;
    auto compressor = makeCompressor();

    for (InsertEffect* fx : { (InsertEffect*) &reverb, (InsertEffect*) &delay, compressor.get() })
    {
        auto editor = createCustomEditor (*fx);
        ASSERT_NE (editor, nullptr) << fx->name();
        auto* generic = dynamic_cast<GenericEffectEditor*> (editor.get());
        ASSERT_NE (generic, nullptr) << fx->name();
        EXPECT_EQ (&generic->getEffect(), fx);
        EXPECT_GE (editor->getWidth(), 560) << "it has sized itself";
        EXPECT_FALSE (editor->isOnDesktop());
        EXPECT_EQ (editor->getParentComponent(), nullptr);
    }
}

TEST (EditorFactory, TheRowsStandInTheirOrderWithAMakerEach)
{
    const std::vector<int> order { 3, 12, 13, 14, 17, 33, 31, 20, 37, 42, 43, 68, 57, 72, 73, 74, 44, 45, 46, 28 };
    std::vector<int> ids;

    for (const auto& row : editorRows())
    {
        ids.push_back (row.typeId);
        EXPECT_NE (row.make, nullptr) << row.typeId;
        EXPECT_GT (std::strlen (row.editorName), 0u) << row.typeId;
    }

    EXPECT_EQ (ids, order);
    EXPECT_STREQ (findEditorRow (editorRows(), 37)->editorName, "StripContent");
    EXPECT_EQ (findEditorRow (editorRows(), 5), nullptr);
    EXPECT_EQ (findEditorRow (editorRows(), EffectTypeId::firstPlugin), nullptr);
}

TEST (EditorFactory, AnEffectOfARowsTypeButNotItsClassStillGetsAnEditor)
{
    // These rows make their hand-drawn editor for any effect of their type; the others need
    // their effect's own class and give such an effect the generic editor.
    const std::set<int> built { 28, 45, 57, 72, 73, 74 };

    for (const auto& row : editorRows())
    {
        TableEffect fx ({ { "Gain" } }, "Effect", row.typeId);
        auto editor = createCustomEditor (fx);
        ASSERT_NE (editor, nullptr) << row.typeId;
        EXPECT_EQ (isGeneric (editor), built.count (row.typeId) == 0) << row.typeId;
    }
}

TEST (EditorFactory, AnInterfaceRowFallsBackToTheGenericEditorWithoutTheInterface)
{
    const EditorRow rows[] = { { 13, &makeEditorAs<TestFace, FaceEditor>, "FaceEditor" } };
    const EditorRows table { rows, 1 };

    TableEffect plain ({ { "Gain" } }, "Meter", 13);
    EXPECT_TRUE (isGeneric (createEditorFromRows (table, plain)));

    FacedEffect faced;
    auto editor = createEditorFromRows (table, faced);
    auto* made = dynamic_cast<FaceEditor*> (editor.get());
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (&made->face, static_cast<TestFace*> (&faced)) << "handed the same object seen through the interface";
}

TEST (EditorFactory, TheSubBoosterRowWantsExactly14Parameters)
{
    const EditorRow rows[] = { { 68, &makeEditorWithParams<14, TestEditor>, "TestEditor" } };
    const EditorRows table { rows, 1 };

    for (const auto count : { 13, 14, 15, 0 })
    {
        TableEffect fx (std::vector<ParamDef> ((size_t) count, ParamDef { "Gain" }), "Sub Booster", 68);
        auto editor = createEditorFromRows (table, fx);
        EXPECT_EQ (dynamic_cast<TestEditor*> (editor.get()) != nullptr, count == 14) << count;
        EXPECT_EQ (isGeneric (editor), count != 14) << count;
    }
}

TEST (EditorFactory, ARegisteredRowMakesItsEditorAndTheFirstRowDecides)
{
    const EditorRow rows[] = { { 3, &makeEditor<TestEditor>, "TestEditor" },
                               { 3, &makeEditorAs<TestFace, FaceEditor>, "FaceEditor" } };
    const EditorRows table { rows, 2 };

    TableEffect eq ({ { "Gain" } }, "EQ", 3);
    auto editor = createEditorFromRows (table, eq);
    auto* made = dynamic_cast<TestEditor*> (editor.get());
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (&made->effect, &eq);
    EXPECT_EQ (editor->getWidth(), 321);

    TableEffect other ({ { "Gain" } }, "Chorus", 7);
    EXPECT_TRUE (isGeneric (createEditorFromRows (table, other)));
}

TEST (EditorFactory, AHostedPluginOpensInTheSeamsHolder)
{
    FakeHosted plugin;
    EXPECT_TRUE (isGeneric (createCustomEditor (plugin))) << "without the seam no effect counts as hosted";

    FakeSeam seam;
    InstalledSeam installed (seam);
    auto editor = createCustomEditor (plugin);
    auto* holder = dynamic_cast<Holder*> (editor.get());
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (&holder->effect, &plugin);

    // A built-in effect is asked about too, and stays generic.
    Delay delay;
    EXPECT_TRUE (isGeneric (createCustomEditor (delay)));

    // A plug-in whose holder cannot be made still gets an editor.
    seam.makesHolders = false;
    EXPECT_TRUE (isGeneric (createCustomEditor (plugin)));
    EXPECT_EQ (seam.holdersMade, 2);
}

TEST (EditorFactory, EveryBuiltInEffectGetsAnEditor)
{
    registerDynamicsEffects();
    registerSpaceEffects();
    auto made = 0;

    for (int id = 2; id <= EffectTypeId::maxBuiltIn; ++id)
    {
        auto fx = createEffect (id);

        if (fx == nullptr)
            continue;

        auto editor = createCustomEditor (*fx);
        ASSERT_NE (editor, nullptr) << id;
        EXPECT_GT (editor->getWidth(), 0) << id;
        EXPECT_GT (editor->getHeight(), 0) << id;
        ++made;
    }

    EXPECT_GT (made, 40);
}

} // namespace
} // namespace ondrel::test
