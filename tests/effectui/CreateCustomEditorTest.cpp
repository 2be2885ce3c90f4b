#include "effectui/CreateCustomEditor.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/ChannelStripEffect.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/space/Delay.h"
#include "effects/space/ReverbEffect.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/PluginSeam.h"

#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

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

// An effect of type 13 that also has the interface. TestFace is the second base, so its part of
// the object lies at another address than the effect: a maker has to cast properly to reach it,
// which the address check in the interface test relies on.
struct FacedEffect : TableEffect, TestFace
{
    FacedEffect() : TableEffect ({ { "Gain" } }, "Meter", 13) {}
};

// Keeps the interface reference it was given, so that a test can compare its address with the
// effect's.
struct FaceEditor : juce::Component
{
    explicit FaceEditor (TestFace& f) : face (f) {}
    TestFace& face;
};

/** A hosted plug-in as the seam below recognises it: by its class. */
struct FakeHosted : TableEffect
{
    // The id is an offset from firstPlugin, but the seam below never looks at it: only the class
    // counts.
    FakeHosted() : TableEffect ({ { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "@key" } }, "Alpha",
                                EffectTypeId::firstPlugin + 5) {}
};

// What the seam returns for a hosted plug-in. It remembers the effect, so a test can tell which
// one reached the seam.
struct Holder : juce::Component
{
    explicit Holder (InsertEffect& e) : effect (e) { setSize (120, 60); }
    InsertEffect& effect;
};

// Recognises hosted plug-ins by a cast and counts the requests for a holder. Clearing makesHolders
// plays a plug-in whose editor cannot be made.
struct FakeSeam : EffectUi::PluginSeam
{
    bool isHostedPlugin (const InsertEffect& e) const override { return dynamic_cast<const FakeHosted*> (&e) != nullptr; }

    std::unique_ptr<juce::Component> createPluginEditorHolder (InsertEffect& e) override
    {
        // Counted before the choice, so a refused request counts as well.
        ++holdersMade;
        return makesHolders ? std::make_unique<Holder> (e) : nullptr;
    }

    bool makesHolders = true;
    mutable int holdersMade = 0;
};

// Installs a seam for a scope. Only a pointer is handed over, so declare this after the seam:
// destruction runs in reverse order and clears the pointer while the seam still exists.
struct InstalledSeam
{
    explicit InstalledSeam (EffectUi::PluginSeam& seam) { EffectUi::setPluginSeam (&seam); }
    ~InstalledSeam() { EffectUi::setPluginSeam (nullptr); }
};

// False for a null pointer too, so a false result alone does not prove that an editor was made.
bool isGeneric (const std::unique_ptr<juce::Component>& c)
{
    return dynamic_cast<GenericEffectEditor*> (c.get()) != nullptr;
}

/** The creators of every built-in effect, the FX Chain's included. */
void registerEveryBuiltInEffect()
{
    // More than one test calls this, so in one run of the program the same creators are registered
    // repeatedly.
    registerDynamicsEffects();
    registerSpaceEffects();
    registerFxChainEffect();
}

//==============================================================================
TEST (EditorFactory, ReverbDelayAndCompressorOpenInTheGenericEditor)
{
    ReverbEffect reverb;
    Delay delay;
    auto compressor = makeCompressor();

    // The casts give the list's elements one common type, without which the loop could not deduce
    // what it runs over.
    for (InsertEffect* fx : { (InsertEffect*) &reverb, (InsertEffect*) &delay, compressor.get() })
    {
        auto editor = createCustomEditor (*fx);
        ASSERT_NE (editor, nullptr) << fx->name();
        auto* generic = dynamic_cast<GenericEffectEditor*> (editor.get());
        ASSERT_NE (generic, nullptr) << fx->name();
        EXPECT_EQ (&generic->getEffect(), fx);
        EXPECT_GE (editor->getWidth(), 560) << "it has sized itself";
        // Placing the editor is the caller's job: it comes back without a window and without a
        // parent.
        EXPECT_FALSE (editor->isOnDesktop());
        EXPECT_EQ (editor->getParentComponent(), nullptr);
    }
}

/** The registry's name of a type id, for messages. */
const char* registryNameOf (int typeId)
{
    const auto* row = findBuiltInEffect (typeId);
    return row != nullptr ? row->name : "an id without a registry row";
}

TEST (EditorFactory, EachRowServesOneCreatableBuiltInEffectWithAMaker)
{
    // The type ids met so far. insert() reports false in `second` for an id already present, which
    // is how a duplicate row shows up.
    std::set<int> served;

    for (const auto& row : editorRows())
    {
        const auto* effect = findBuiltInEffect (row.typeId);
        ASSERT_NE (effect, nullptr) << row.typeId << " (" << row.editorName << ") has no row in the registry's table";
        EXPECT_TRUE (effect->isCreatable()) << effect->name;
        EXPECT_TRUE (served.insert (row.typeId).second) << effect->name << " has a second row, which the first one hides";
        // Compares addresses: the lookup has to return this very row, not an equal one elsewhere.
        EXPECT_EQ (findEditorRow (editorRows(), row.typeId), &row) << effect->name;
        EXPECT_NE (row.make, nullptr) << effect->name;
        EXPECT_GT (std::strlen (row.editorName), 0u) << effect->name;
    }

    // The other direction: a built-in effect that no row serves must find nothing rather than some
    // other effect's row.
    for (const auto& effect : builtInEffects)
    {
        if (served.count (effect.typeId) == 0)
        {
            EXPECT_EQ (findEditorRow (editorRows(), effect.typeId), nullptr) << effect.name;
        }
    }

    EXPECT_STREQ (findEditorRow (editorRows(), EffectTypeId::fxChain)->editorName, "StripContent");
    EXPECT_EQ (findEditorRow (editorRows(), EffectTypeId::firstPlugin), nullptr);
}

TEST (EditorFactory, AnEffectOfARowsTypeButNotItsClassGetsTheRowsEditorOrTheGenericOne)
{
    // A row's maker may need more than the type id: the effect's interface class or its
    // number of parameters. An effect of the type without them gets the generic editor,
    // never another one; the registry's own effect of the type gets the row's editor.
    registerEveryBuiltInEffect();

    for (const auto& row : editorRows())
    {
        const auto* name = registryNameOf (row.typeId);
        auto real = createEffect (row.typeId);
        ASSERT_NE (real, nullptr) << name;
        auto own = createCustomEditor (*real);
        ASSERT_NE (own, nullptr) << name;
        EXPECT_FALSE (isGeneric (own)) << name << " opens in " << row.editorName;

        // The same type id, but with one parameter and no special interface: a maker that needs
        // more has to decline, one that needs only the type id accepts.
        TableEffect fx ({ { "Gain" } }, "Effect", row.typeId);
        auto editor = createCustomEditor (fx);
        ASSERT_NE (editor, nullptr) << name;
        // typeid on the dereferenced pointers compares the exact classes, so an editor merely
        // derived from the expected one would not pass.
        EXPECT_TRUE (isGeneric (editor) || typeid (*editor) == typeid (*own)) << name;
    }
}

TEST (EditorFactory, AnInterfaceRowFallsBackToTheGenericEditorWithoutTheInterface)
{
    // A local table with a single row keeps the outcome independent of the real one.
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

// Tries the counts on both sides of 14 and an effect with no parameters. For 14 the editor must be
// the row's and not the generic one; for 13, 15 and 0 it is the other way round. A null editor
// fails in both cases.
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

// Both rows claim type 3. The second one's maker needs TestFace, which this effect lacks, so it
// would lead to the generic editor: getting a TestEditor shows that the first row was used.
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

    // Type 7 has no row in this table, so the lookup itself comes up empty.
    TableEffect other ({ { "Gain" } }, "Chorus", 7);
    EXPECT_TRUE (isGeneric (createEditorFromRows (table, other)));
}

TEST (EditorFactory, AHostedPluginOpensInTheSeamsHolder)
{
    FakeHosted plugin;
    // Has to run before the seam is installed further down.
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
    // One request that made a holder and one that was refused; the Delay between them added none.
    EXPECT_EQ (seam.holdersMade, 2);
}

TEST (EditorFactory, EveryBuiltInEffectGetsAnEditor)
{
    registerEveryBuiltInEffect();

    for (const auto& row : builtInEffects)
    {
        // Rows the registry marks as not creatable are passed over, so a null effect below is a
        // real failure.
        if (! row.isCreatable())
            continue;

        auto fx = createEffect (row.typeId);
        ASSERT_NE (fx, nullptr) << row.name;
        auto editor = createCustomEditor (*fx);
        ASSERT_NE (editor, nullptr) << row.name;
        EXPECT_GT (editor->getWidth(), 0) << row.name;
        EXPECT_GT (editor->getHeight(), 0) << row.name;
    }
}

} // namespace
} // namespace ondrel::test
