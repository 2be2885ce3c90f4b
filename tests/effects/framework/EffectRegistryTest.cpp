/*
 * Pins down the effect registry and the FX Chain catalogue: which type ids have a label, a
 * catalogue position and a creator, and what creating and cloning an effect gives. FakeEffect
 * stands in for the real effects, so a test registers a creator that makes fakes, asks the
 * registry for an effect and inspects the fake it gets back. The creator table and the plug-in
 * hooks are shared by the whole process, so tests that touch them use the fixture, which empties
 * both before and after. Label, table and catalogue tests read fixed data and need no fixture.
 */
#include "FakeEffect.h"

#include "effects/framework/EffectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <string>

using namespace ondrel;
using ondrel::test::FakeEffect;

namespace
{
    // Lies a little above the first plug-in id, so that pluginId + 1 can serve as a neighbouring
    // plug-in id the host has no name for.
    constexpr int pluginId = EffectTypeId::firstPlugin + 5;

    /** Every test starts and ends with an empty creator table and no plug-in host. */
    class EffectRegistry : public ::testing::Test
    {
    protected:
        void SetUp() override    { clearAll(); }
        void TearDown() override { clearAll(); }

        // Registering an empty function removes the creator of that id. Ids that refuse creators
        // are simply passed over, since the result is ignored. Replacing the hooks with a default
        // value drops a nameForId lambda left by an earlier test.
        static void clearAll()
        {
            for (int id = 0; id <= EffectTypeId::maxBuiltIn; ++id)
                registerEffectCreator (id, {});

            pluginEffectHooks() = {};
        }

        /** Registers a fake creator for every type id that may have one. */
        static int registerFakesForAll (int extraValues = 0)
        {
            // Counts the accepted registrations, so a caller can compare the number with the
            // creatable rows of the built-in table.
            int count = 0;

            // The lambda captures id by value because it runs long after the loop has ended; each
            // creator must keep the id it was registered for, which the tests read back through
            // typeId().
            for (int id = 0; id <= EffectTypeId::maxBuiltIn; ++id)
                if (registerEffectCreator (id, [id, extraValues] { return std::make_unique<FakeEffect> (id, extraValues); }))
                    ++count;

            return count;
        }
    };

    //==============================================================================
    struct LabelRow
    {
        int typeId;
        const char* label;
    };

    // GoogleTest finds this operator through the namespace of LabelRow and prints "type 23" for a
    // failing row instead of the raw bytes of the struct.
    std::ostream& operator<< (std::ostream& os, const LabelRow& r)
    {
        return os << "type " << r.typeId;
    }

    class EffectTypeLabel : public ::testing::TestWithParam<LabelRow> {};

    TEST_P (EffectTypeLabel, GivesTheStoredLabel)
    {
        // The expected label is wrapped in a juce::String so that the text is compared, not the
        // address of a literal.
        EXPECT_EQ (effectTypeLabel (GetParam().typeId), juce::String (GetParam().label));
    }

    // The first seven rows are ids that must read as empty: gaps, a negative id, and the edges
    // just above the built-in range and just below the plug-in range. Ids 8 and 23 share the label
    // "Distortion", so a label can't be used to find an id.
    INSTANTIATE_TEST_SUITE_P (Table, EffectTypeLabel, ::testing::Values (
        LabelRow { 0, "- Empty -" },
        LabelRow { 1, "- Empty -" },
        LabelRow { -1, "- Empty -" },
        LabelRow { 15, "- Empty -" },
        LabelRow { 35, "- Empty -" },
        LabelRow { EffectTypeId::maxBuiltIn + 1, "- Empty -" },
        LabelRow { EffectTypeId::firstPlugin - 1, "- Empty -" },
        LabelRow { 2, "Gate" },
        LabelRow { 8, "Distortion" },
        LabelRow { 23, "Distortion" },
        LabelRow { 20, "Env Shaper" },
        LabelRow { 28, "Multiband Compressor" },
        LabelRow { 31, "Output Router" },
        LabelRow { 33, "EQ 32" },
        LabelRow { 37, "FX Chain" },
        LabelRow { 38, "Gate Reverb" },
        LabelRow { 39, "Non-Lin Reverb" },
        LabelRow { 42, "Channel Strip" },
        LabelRow { 44, "Master Bus-y" },
        LabelRow { 11, "De-esser" },
        LabelRow { 81, "Digital Hall" }));

    // Every built-in type id with its label and catalogue position (-1: none), as they were
    // frozen. Type ids are stored in projects and presets, so this table is a stored format:
    // its rows never change, and an effect added later takes a new id above all of them.
    struct TypeRow
    {
        int typeId;
        const char* label;
        int position;
    };

    // Rows stand in ascending order of type id, and the last one must hold the highest id, because
    // the table test takes its limit for new ids from there. Type 35 has a row although its label
    // is the empty one.
    constexpr TypeRow allBuiltInTypes[] = {
        {  2, "Gate", 1 }, {  3, "EQ", 5 }, {  4, "Compressor", 4 }, {  5, "Reverb", 23 },
        {  6, "Delay", 20 }, {  7, "Chorus", 14 }, {  8, "Distortion", -1 }, {  9, "Limiter", 8 },
        { 10, "Compander", 9 }, { 11, "De-esser", 3 }, { 12, "Tempo Detector", 28 }, { 13, "Meter", 29 },
        { 14, "Spectrum", 30 }, { 16, "Expander", 2 }, { 17, "Harmonizer", 18 }, { 18, "Auto Pan", 21 },
        { 20, "Env Shaper", 12 }, { 21, "Phaser", 15 }, { 22, "Flanger", 16 }, { 23, "Distortion", 17 },
        { 24, "Saturator", 6 }, { 25, "Analog Warmer", 7 }, { 26, "Tremolo", 22 }, { 27, "Test Tone", 31 },
        { 28, "Multiband Compressor", 10 }, { 29, "Ducking", 11 }, { 30, "Voice Denoise", 0 },
        { 31, "Output Router", -1 }, { 32, "Transposer", 19 }, { 33, "EQ 32", 13 }, { 35, "- Empty -", -1 },
        { 37, "FX Chain", -1 }, { 38, "Gate Reverb", -1 }, { 39, "Non-Lin Reverb", -1 },
        { 40, "Vocal Reverb", 26 }, { 42, "Channel Strip", -1 }, { 43, "VU Meter", 34 },
        { 44, "Master Bus-y", 33 }, { 45, "Vinyl Noise", 35 }, { 46, "Tape Stop", 36 }, { 49, "Utility", 39 },
        { 50, "Lip Sync Delay", 40 }, { 51, "Hum Remover", 41 }, { 52, "Loudness Target", 42 },
        { 54, "Feedback Killer", 44 }, { 55, "Voice Changer", 45 }, { 56, "Pitch Corrector", 46 },
        { 57, "Passive EQ", 47 }, { 60, "Sample Delay", 50 }, { 66, "Auto Wah", 56 }, { 68, "Sub Booster", 58 },
        { 69, "Megaphone", 59 }, { 72, "Console EQ", 62 }, { 73, "Plate Reverb", 63 }, { 74, "Bass Contour", 64 },
        { 79, "Sibilance Control", 69 }, { 80, "Dimension Chorus", 70 }, { 81, "Digital Hall", 71 } };

    // Gives null for an id without a row. The pointer refers to the constant table, so it stays
    // valid for the whole run.
    const TypeRow* findTypeRow (int typeId)
    {
        for (const auto& row : allBuiltInTypes)
            if (row.typeId == typeId)
                return &row;

        return nullptr;
    }

    TEST (EffectTypeTable, EveryIdHasItsLabelPositionAndCreatorSlot)
    {
        // This is 81, the id of the last row. An effect added later has to take 82 or more.
        const int lastFrozen = std::prev (std::end (allBuiltInTypes))->typeId;

        // The range starts below zero and runs past the last row, so that gaps and ids outside the
        // table are checked as well as the listed ones.
        for (int id = -5; id <= 200; ++id)
        {
            const auto* row = findTypeRow (id);
            // Names the id in each failure message, for example "Gate, type 2", or "type 15" where
            // there is no row.
            SCOPED_TRACE ((row != nullptr ? std::string (row->label) + ", type " : std::string ("type ")) + std::to_string (id));

            // An effect the registry knows but the table doesn't is accepted if its id is above
            // the last row. An id in a gap, such as 15, fails here even if the effect itself
            // works. The remaining checks are skipped because there is no row to compare with.
            if (const auto* added = findBuiltInEffect (id); row == nullptr && added != nullptr)
            {
                EXPECT_GT (id, lastFrozen) << added->name << " takes an id that was given out before or never given out: ids are stored";
                continue;
            }

            // From here on the id either has a row or is unknown to both tables; an unknown one
            // must give the empty label, position -1 and no creator slot.
            EXPECT_EQ (effectTypeLabel (id), juce::String (row != nullptr ? row->label : "- Empty -"));
            EXPECT_EQ (cataloguePositionOfType (id), row != nullptr ? row->position : -1);
            // Types 8 and 35 keep their rows for the label but can't be created.
            EXPECT_EQ (isCreatableBuiltInType (id), row != nullptr && id != 8 && id != 35);

            // Checks the way back from position to id. Rows at -1 have no position to look up.
            if (row != nullptr && row->position >= 0)
            {
                EXPECT_EQ (catalogueTypeId (row->position), id);
            }
        }
    }

    // The label of a plug-in id depends on the nameForId hook: without a hook, or when the hook
    // returns an empty string, it falls back to "Plug-In".
    TEST_F (EffectRegistry, PluginLabelsComeFromTheHost)
    {
        EXPECT_EQ (effectTypeLabel (pluginId), "Plug-In");

        pluginEffectHooks().nameForId = [] (int id) { return id == pluginId ? juce::String ("Surge XT") : juce::String(); };
        EXPECT_EQ (effectTypeLabel (pluginId), "Surge XT");
        // The hook is set but has no name for this id, so the fallback still applies.
        EXPECT_EQ (effectTypeLabel (pluginId + 1), "Plug-In");
        // The largest int still counts as a plug-in id; the range has no upper gap where the label
        // would change to the empty one.
        EXPECT_EQ (effectTypeLabel (std::numeric_limits<int>::max()), "Plug-In");
    }

    //==============================================================================
    TEST_F (EffectRegistry, NothingIsMadeWithoutCreators)
    {
        // The fixture has just emptied the table, so even ids with a row in the built-in table
        // have no creator here. A missing creator must give null, both by type id and by catalogue
        // position.
        for (int id = -1; id <= 100; ++id)
        {
            EXPECT_FALSE (hasEffectCreator (id)) << id;
            EXPECT_EQ (createEffect (id), nullptr) << id;
        }

        EXPECT_EQ (createEffect (pluginId), nullptr);

        for (int position = 0; position < catalogueSize; ++position)
            EXPECT_EQ (createCatalogueEffect (position), nullptr) << position;
    }

    TEST_F (EffectRegistry, RegisteredCreatorMakesTheEffect)
    {
        // Asserted rather than expected, since the checks below mean nothing if the registration
        // was refused.
        ASSERT_TRUE (registerEffectCreator (4, [] { return std::make_unique<FakeEffect> (4); }));
        EXPECT_TRUE (hasEffectCreator (4));

        auto fx = createEffect (4);
        ASSERT_NE (fx, nullptr);
        EXPECT_EQ (fx->typeId(), 4);
        EXPECT_EQ (fx->sampleRate, 48000.0);
        // This is the Threshold default of FakeEffect, which its constructor has already filled
        // in.
        EXPECT_EQ (fx->param (FakeEffect::threshold), -20.0f);

        EXPECT_EQ (createEffect (2), nullptr);  // still no creator of its own

        // An empty function takes the creator out again, and the id goes back to making nothing.
        registerEffectCreator (4, {});
        EXPECT_FALSE (hasEffectCreator (4));
        EXPECT_EQ (createEffect (4), nullptr);
    }

    TEST_F (EffectRegistry, IdsThatMakeNothingRefuseCreators)
    {
        // Covers id 0 and the negative side, unlisted ids, the two listed ids that can't be
        // created (8 and 35), and ids beyond the built-in range. A refusal must return false and
        // leave nothing behind that createEffect could call.
        for (int id : { -1, 0, 1, 8, 15, 19, 34, 35, 36, EffectTypeId::maxBuiltIn + 1, 1000, EffectTypeId::firstPlugin })
        {
            EXPECT_FALSE (registerEffectCreator (id, [id] { return std::make_unique<FakeEffect> (id); })) << id;
            EXPECT_EQ (createEffect (id), nullptr) << id;
        }

        // Every row's id takes a creator but the label's (8) and the one made inside the
        // cores (35).
        const auto creatable = std::count_if (std::begin (builtInEffects), std::end (builtInEffects),
                                              [] (const BuiltInEffect& row) { return row.isCreatable(); });
        // The two counts come from different sides: the rows that call themselves creatable and
        // the ids that took a creator. They would differ if two creatable rows shared an id, or if
        // a row's id lay outside 0 to maxBuiltIn.
        EXPECT_EQ (registerFakesForAll(), (int) creatable);

        // These types have no catalogue position, yet they take creators and can be made by type
        // id.
        for (int id : { 31, 37, 38, 39, 42 })
        {
            auto fx = createEffect (id);
            ASSERT_NE (fx, nullptr) << id;
            EXPECT_EQ (fx->typeId(), id);
        }

        // These ids stay empty even after registerFakesForAll has offered each of them a creator.
        EXPECT_EQ (createEffect (8), nullptr);
        EXPECT_EQ (createEffect (35), nullptr);
        EXPECT_EQ (createEffect (0), nullptr);
    }

    TEST_F (EffectRegistry, PluginIdsMakeNothingHereNotEvenACopy)
    {
        // A plug-in is made only by the plug-in host's asynchronous road, with its limits.
        pluginEffectHooks().nameForId = [] (int id) { return id == pluginId ? juce::String ("Surge XT") : juce::String(); };
        // The host knows a name for this id, but a name alone must not make createEffect return an
        // effect.
        EXPECT_EQ (createEffect (pluginId), nullptr);

        // Built directly, without the registry, to get a source that reports a plug-in id. Cloning
        // goes by that id and so gives null too.
        const FakeEffect hosted (pluginId);
        EXPECT_EQ (cloneEffect (hosted, 48000.0, 512), nullptr);
    }

    //==============================================================================
    TEST (EffectCatalogue, AssignedAndEmptyPositions)
    {
        // Stored data, like the positions' type ids: the FX Chain's parameter list follows
        // the catalogue's order and is stored by index, so an effect given an empty position
        // would move the stored index of every parameter after it. Each position stands in
        // exactly one of the two sets.
        const std::set<int> assigned { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       20, 21, 22, 23, 26, 28, 29, 30, 31, 33, 34, 35, 36, 39, 40, 41, 42,
                                       44, 45, 46, 47, 50, 56, 58, 59, 62, 63, 64, 69, 70, 71 };
        const std::set<int> empty { 24, 25, 27, 32, 37, 38, 43, 48, 49, 51, 52, 53, 54, 55, 57, 60, 61,
                                    65, 66, 67, 68 };

        // Walks the whole catalogue, so a position missing from both sets is noticed as well as
        // one listed twice.
        for (int position = 0; position < catalogueSize; ++position)
        {
            const bool isAssigned = assigned.count (position) > 0;
            // Two bools that must differ: the check fails when a position is in both sets and also
            // when it is in neither.
            EXPECT_NE (isAssigned, empty.count (position) > 0) << position;
            EXPECT_EQ (juce::String (catalogueName (position)).isNotEmpty(), isAssigned) << position;
            EXPECT_EQ (catalogueTypeId (position) != 0, isAssigned) << position;
            // The array form and the single lookup must give the same text, because both can
            // supply a choice list.
            EXPECT_STREQ (catalogueNames()[position], catalogueName (position));
        }

        // Positions run from 0 to 71, so 72 is the first one past the end. Out of range reads like
        // an empty position: an empty name and type id 0.
        for (int position : { -1, 72, 1000 })
        {
            EXPECT_STREQ (catalogueName (position), "");
            EXPECT_EQ (catalogueTypeId (position), 0);
        }
    }

    TEST (EffectCatalogue, PositionsMapToTheirEffectKinds)
    {
        // Stored in FX Chain slots: position -> type id, never moved.
        const std::pair<int, int> rows[] = {
            { 0, 30 }, { 1, 2 }, { 2, 16 }, { 3, 11 }, { 4, 4 }, { 5, 3 }, { 6, 24 }, { 7, 25 },
            { 8, 9 }, { 9, 10 }, { 10, 28 }, { 11, 29 }, { 12, 20 }, { 13, 33 }, { 14, 7 },
            { 15, 21 }, { 16, 22 }, { 17, 23 }, { 18, 17 }, { 19, 32 }, { 20, 6 }, { 21, 18 },
            { 22, 26 }, { 23, 5 }, { 26, 40 }, { 28, 12 }, { 29, 13 }, { 30, 14 }, { 31, 27 },
            { 33, 44 }, { 34, 43 }, { 35, 45 }, { 36, 46 }, { 39, 49 }, { 40, 50 }, { 41, 51 },
            { 42, 52 }, { 44, 54 }, { 45, 55 }, { 46, 56 }, { 47, 57 }, { 50, 60 }, { 56, 66 },
            { 58, 68 }, { 59, 69 }, { 62, 72 }, { 63, 73 }, { 64, 74 }, { 69, 79 }, { 70, 80 },
            { 71, 81 } };

        // Each pair is checked in both directions, so position 17 must give type 23 and type 23
        // must give position 17.
        for (auto [position, typeId] : rows)
        {
            EXPECT_EQ (catalogueTypeId (position), typeId) << position;
            EXPECT_EQ (cataloguePositionOfType (typeId), position) << typeId;
        }

        // Types without a place in the catalogue give -1, as do ids that aren't built-in effects.
        // Type 8 is among them although type 23, with the same label, has position 17.
        for (int typeId : { 8, 31, 35, 37, 38, 39, 42, 0, EffectTypeId::maxBuiltIn + 1 })
            EXPECT_EQ (cataloguePositionOfType (typeId), -1) << typeId;
    }

    TEST (EffectCatalogue, NamesAreTheLabelsExceptTwo)
    {
        // Types 28 and 20 are labelled "Multiband Compressor" and "Env Shaper", so positions 10
        // and 12 are the two that differ from their labels.
        EXPECT_STREQ (catalogueName (10), "Multiband Comp");
        EXPECT_STREQ (catalogueName (12), "Envelope Shaper");
        EXPECT_STREQ (catalogueName (26), "Vocal Reverb");

        for (int position = 0; position < catalogueSize; ++position)
        {
            // Empty positions are skipped because their name is an empty string while the label of
            // type 0 is "- Empty -".
            if (const int typeId = catalogueTypeId (position); typeId != 0 && position != 10 && position != 12)
            {
                EXPECT_EQ (juce::String (catalogueName (position)), effectTypeLabel (typeId)) << position;
            }
        }
    }

    TEST_F (EffectRegistry, CatalogueEffectsUseTheSameCreators)
    {
        registerFakesForAll();

        // With a fake behind each creatable type, a position must make an effect exactly when it
        // has a type id, and the effect must carry that id.
        for (int position = 0; position < catalogueSize; ++position)
        {
            auto fx = createCatalogueEffect (position);
            const int typeId = catalogueTypeId (position);
            ASSERT_EQ (fx != nullptr, typeId != 0) << position;

            if (fx != nullptr)
            {
                EXPECT_EQ (fx->typeId(), typeId) << position;
            }
        }

        // Position 24 lies inside the catalogue but is empty, while 72 and -1 lie outside it; each
        // gives null.
        EXPECT_EQ (createCatalogueEffect (24), nullptr);
        auto vocal = createCatalogueEffect (26);
        ASSERT_NE (vocal, nullptr);
        EXPECT_EQ (vocal->typeId(), 40);
        EXPECT_EQ (effectTypeLabel (vocal->typeId()), "Vocal Reverb");
        EXPECT_EQ (createCatalogueEffect (72), nullptr);
        EXPECT_EQ (createCatalogueEffect (-1), nullptr);
    }

    //==============================================================================
    TEST_F (EffectRegistry, CloneCopiesClampedValuesKeySourcesAndExtras)
    {
        // The creator makes as many extra values as the source has. A FakeEffect ignores writes
        // past its own count, so a smaller copy would lose values.
        registerEffectCreator (37, [] { return std::make_unique<FakeEffect> (37, 3); });

        FakeEffect source (37, 3);
        source.setParam (FakeEffect::threshold, -33.0f);
        source.setParam (FakeEffect::ratio, 100.0f);        // outside the copy's range
        source.setParam (FakeEffect::toolbar, std::numeric_limits<float>::quiet_NaN());
        // Negative infinity is still ordered, so it clamps to the minimum of Mode, 0, and not to
        // its default of 1. NaN can't be ordered and takes the default instead.
        source.setParam (FakeEffect::mode, -std::numeric_limits<float>::infinity());
        source.setParam (FakeEffect::keySource, 12.0f);
        // Extra key sources are limited to the range -1 to 6000 in the copy: 7000 becomes 6000, -9
        // becomes -1 and 105 is kept. The fourth is left alone and stays -1.
        source.extraKeySources[0] = 7000;
        source.extraKeySources[1] = -9;
        source.extraKeySources[2] = 105;
        source.extras = { 0.25, -3.0, 1018.0 };

        auto copy = cloneEffect (source, 96000.0, 256);
        ASSERT_NE (copy, nullptr);
        // A cast to a reference throws if the copy is some other class, which ends the test
        // instead of reading through a null pointer.
        auto& fx = dynamic_cast<FakeEffect&> (*copy);

        EXPECT_EQ (fx.typeId(), 37);
        EXPECT_EQ (fx.param (FakeEffect::threshold), -33.0f);
        EXPECT_EQ (fx.param (FakeEffect::ratio), 20.0f);
        EXPECT_EQ (fx.param (FakeEffect::toolbar), 0.0f);   // NaN: the default
        EXPECT_EQ (fx.param (FakeEffect::mode), 0.0f);
        EXPECT_EQ (fx.param (FakeEffect::keySource), 12.0f);
        EXPECT_EQ (fx.extraKeySources[0], 6000);
        EXPECT_EQ (fx.extraKeySources[1], -1);
        EXPECT_EQ (fx.extraKeySources[2], 105);
        EXPECT_EQ (fx.extraKeySources[3], -1);
        EXPECT_EQ (fx.extras, source.extras);

        // The copy is prepared once, with the rate and block size given to cloneEffect; the source
        // was not prepared at all.
        EXPECT_EQ (fx.prepareCalls, 1);
        EXPECT_EQ (fx.preparedRate, 96000.0);
        EXPECT_EQ (fx.preparedBlock, 256);
        EXPECT_EQ (fx.sampleRate, 96000.0);
    }

    TEST_F (EffectRegistry, CloneCopiesEveryExtraValueOfAChain)
    {
        // A chain keeps 1018 values beyond its parameters; every one reaches the copy.
        registerEffectCreator (37, [] { return std::make_unique<FakeEffect> (37, 1018); });

        FakeEffect source (37, 1018);

        // Gives each slot a different value, from -100 up to 408.5 at index 1017, so a swapped or
        // dropped value shows. Halves are exact in a double, which allows the plain comparison
        // below.
        for (size_t i = 0; i < source.extras.size(); ++i)
            source.extras[i] = (double) i * 0.5 - 100.0;

        auto copy = cloneEffect (source, 48000.0, 512);
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (copy->numExtraValues(), 1018);
        EXPECT_EQ (dynamic_cast<FakeEffect&> (*copy).extras, source.extras);
    }

    TEST_F (EffectRegistry, CloneOfATypeThatMakesNothingIsNull)
    {
        // Type 5 could be created, but no creator is registered in this test.
        FakeEffect source (5);
        EXPECT_EQ (cloneEffect (source, 48000.0, 512), nullptr);

        // Type 8 refuses creators altogether, so its clone is null for a different reason than the
        // one above.
        FakeEffect distortion (8);
        EXPECT_EQ (cloneEffect (distortion, 48000.0, 512), nullptr);
    }
}
