// Every effect that an effect library registers, checked the same way: its identity and
// table, the frozen table text, silence, stored values, rates and block sizes, real-time
// safety and recovery after a non-finite block.

#include "AllocationCounter.h"
#include "EffectHarness.h"
#include "EffectLibraries.h"

#include "effects/framework/EffectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

namespace ondrel::test
{
namespace
{

struct GoldenTable
{
    int typeId;
    const char* text;
};

// The closing row keeps the array valid even when the included list is empty. Its null text marks
// it as no real table, so loops that use the text must skip it.
const GoldenTable goldenTables[] = {
#include "GoldenTables.inc"
    { -1, nullptr }
};

// GoogleTest needs the list of types before it runs any test or suite set-up, so registration
// happens here, on first use, and not in a fixture. The static keeps the list alive and makes
// later calls return the same one.
const std::vector<int>& registeredTypes()
{
    static const auto types = []
    {
        registerEveryEffectLibrary();
        std::vector<int> ids;

        // Ids are probed in ascending order up to and including maxBuiltIn. An id without a
        // creator is left out, so it gets no test cases in this suite.
        for (int id = 0; id <= EffectTypeId::maxBuiltIn; ++id)
            if (hasEffectCreator (id))
                ids.push_back (id);

        return ids;
    }();

    return types;
}

const char* goldenTextOf (int typeId)
{
    for (const auto& g : goldenTables)
        if (g.typeId == typeId)
            return g.text;

    return nullptr;
}

/** The shortest text that reads back as the same float. */
std::string number (float v)
{
    char text[40] = {};

    // Nine significant digits are enough to restore any finite float, so the loop ends with an
    // exact text at the latest there. 0.1f already survives six digits as "0.1", while one third
    // needs eight, "0.33333334". Stopping early keeps the golden tables readable.
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) v);

        if (std::strtof (text, nullptr) == v)
            break;
    }

    return text;
}

// A null pointer prints as null without quotes, so the frozen text tells it apart from an empty
// string, which prints as "".
std::string quoted (const char* s)
{
    return s == nullptr ? std::string ("null") : "\"" + std::string (s) + "\"";
}

/** The frozen text of an effect: its identity and every table row by index. */
std::string describe (InsertEffect& fx)
{
    // Latency can depend on the sample rate, so the effect is prepared at the 48 kHz that the text
    // names before anything is read.
    fx.prepare (48000.0, 512);
    std::string t;
    t += "type " + std::to_string (fx.typeId()) + " " + quoted (fx.name().toRawUTF8()) + "\n";
    t += "params " + std::to_string (fx.numParams()) + ", key param " + std::to_string (fx.keyParamIndex())
         + ", latency at 48 kHz " + std::to_string (fx.latencySamples())
         + ", extra key sources " + std::to_string (fx.extraKeySourceCount())
         + ", extra values " + std::to_string (fx.numExtraValues())
         + ", gain-reduction meters " + std::to_string (fx.numGrMeters())
         + " of " + number (fx.grMeterRangeDb()) + " dB"
         + ", generator " + (fx.isGenerator() ? "yes" : "no") + "\n";
    // These headings follow the order of the fields appended in the loop below. Changing the
    // order, the spacing or the number format alters the text of each effect and so invalidates
    // all golden tables at once.
    t += "# index name min max default unit skew-centre decimals section step choices enabled-if value\n";

    for (int i = 0; i < fx.numParams(); ++i)
    {
        const auto* d = fx.paramDef (i);

        // A gap in the table is written out under its index, so the description can still be
        // produced and the rows after it keep their numbers.
        if (d == nullptr)
        {
            t += std::to_string (i) + " missing\n";
            continue;
        }

        t += std::to_string (i) + " " + quoted (d->name) + " " + number (d->minValue) + " " + number (d->maxValue)
             + " " + number (d->defaultValue) + " " + quoted (d->unit) + " " + number (d->skewCentre) + " "
             + std::to_string (d->decimals) + " " + quoted (d->section) + " " + number (d->step) + " "
             + quoted (d->choices) + " " + std::to_string (d->enabledIfParam) + " "
             + std::to_string (d->enabledIfValue) + "\n";
    }

    return t;
}

// Joins the type id, padded to three digits, to the name without spaces and punctuation: type 7
// called "Big Room" gives "007-BigRoom.txt". The padding makes the files sort by id.
std::string fileNameOf (InsertEffect& fx)
{
    std::string name;

    for (auto c : fx.name())
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            name += (char) c;

    char id[8];
    std::snprintf (id, sizeof (id), "%03d", fx.typeId());
    return std::string (id) + "-" + name + ".txt";
}

//==============================================================================
class RegisteredEffect : public ::testing::TestWithParam<int>
{
protected:
    std::unique_ptr<InsertEffect> make() const
    {
        auto fx = createEffect (GetParam());
        // The ASSERT macros return from the function without a value, so they cannot be used in
        // one that returns a pointer. This records the failure, and callers that dereference the
        // result check it again with ASSERT_NE.
        EXPECT_NE (fx, nullptr);
        return fx;
    }
};

TEST_P (RegisteredEffect, NameTypeAndParameterTable)
{
    auto fx = make();
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->typeId(), GetParam());
    EXPECT_EQ (fx->name(), effectTypeLabel (GetParam()));

    const int n = fx->numParams();
    ASSERT_GE (n, 0);
    ASSERT_LE (n, InsertEffect::maxParams);
    // The indices just outside both ends must give null. This catches a table with more rows than
    // numParams admits, as well as a lookup that forgets the lower bound.
    EXPECT_EQ (fx->paramDef (-1), nullptr);
    EXPECT_EQ (fx->paramDef (n), nullptr) << "a table must end at numParams";

    std::set<std::string> names;

    for (int i = 0; i < n; ++i)
    {
        const auto* d = fx->paramDef (i);
        ASSERT_NE (d, nullptr) << "parameter " << i;
        ASSERT_NE (d->name, nullptr);
        EXPECT_STRNE (d->name, "") << "parameter " << i;
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE (names.insert (d->name).second) << "two parameters named " << d->name;
        EXPECT_NE (d->unit, nullptr);
        EXPECT_NE (d->section, nullptr);
        // Strictly less: a parameter whose range has no width fails.
        EXPECT_LT (d->minValue, d->maxValue) << d->name;
        EXPECT_GE (d->defaultValue, d->minValue) << d->name;
        EXPECT_LE (d->defaultValue, d->maxValue) << d->name;
        EXPECT_GE (d->step, 0.0f) << d->name;
        EXPECT_GE (d->decimals, 0) << d->name;
        EXPECT_LE (d->decimals, 3) << d->name;
        // Only the upper end is checked, so a negative index passes. A row that does name a
        // controlling parameter must name one inside this table.
        EXPECT_LT (d->enabledIfParam, n) << d->name;
        // The comparison is exact, because a new effect should hold the very float from its table
        // and not a value converted back and forth.
        EXPECT_EQ (fx->param (i), d->defaultValue) << d->name << " does not start at its default";
    }

    // A negative index means that the effect has no key input. Otherwise the index must lie inside
    // the table before paramDef is dereferenced.
    if (const int key = fx->keyParamIndex(); key >= 0)
    {
        ASSERT_LT (key, n);
        EXPECT_STREQ (fx->paramDef (key)->name, "Key Source");
        EXPECT_TRUE (fx->paramDef (key)->isKeySource());
    }

    EXPECT_GE (fx->extraKeySourceCount(), 0);
    EXPECT_LE (fx->extraKeySourceCount(), InsertEffect::numExtraKeySources);
    EXPECT_GE (fx->numGrMeters(), 0);
    EXPECT_LE (fx->numGrMeters(), 4);
    EXPECT_EQ (fx->hasGrMeter(), fx->numGrMeters() > 0);
    // Required even of an effect without meters, so the range can serve as a divisor for any
    // registered effect.
    EXPECT_GT (fx->grMeterRangeDb(), 0.0f);
}

TEST_P (RegisteredEffect, TableMatchesItsGoldenFile)
{
    auto fx = make();
    ASSERT_NE (fx, nullptr);
    const auto actual = describe (*fx);
    const auto* golden = goldenTextOf (GetParam());

    // ONDREL_WRITE_GOLDEN=<folder> writes the tables as they are now, for review.
    if (const char* folder = std::getenv ("ONDREL_WRITE_GOLDEN"); folder != nullptr && *folder != 0)
        juce::File (folder).getChildFile (fileNameOf (*fx)).replaceWithText (actual, false, false, "\n");

    // The message carries the complete text, so the table for a new effect can be copied from the
    // test output. It also has to stop here, since building a std::string from a null pointer is
    // undefined.
    ASSERT_NE (golden, nullptr) << "no golden table; add tests/effects/registry/golden/" << fileNameOf (*fx)
                                << " with:\n" << actual;
    EXPECT_EQ (std::string (golden), actual)
        << "stored parameter indices are a file format: rows may only be appended";
}

TEST_P (RegisteredEffect, SilenceInGivesFiniteSilenceOut)
{
    EffectHarness fx (GetParam(), 48000.0, 512);
    ASSERT_TRUE (fx.valid());

    if (fx.effect().isGenerator())
        GTEST_SKIP() << "a generator sounds without input";

    // One second of zeros in both channels. A key signal, equally silent, is passed just to
    // effects that have a key parameter.
    auto io = signals::dc (48000, 0.0f);
    const auto silentKey = signals::dc (48000, 0.0f);
    fx.process (io, Blocks::of (128), fx.effect().keyParamIndex() >= 0 ? &silentKey : nullptr);
    EXPECT_TRUE (allFinite (io));
    // 1e-7 is 140 dB below full scale: rounding residue passes, while an audible offset or
    // self-oscillation does not.
    EXPECT_LE (peak (io.left), 1e-7f);
    EXPECT_LE (peak (io.right), 1e-7f);
    EXPECT_EQ (fx.nonFiniteBlocks(), 0);
}

TEST_P (RegisteredEffect, StoredValuesRoundTrip)
{
    auto source = make();
    ASSERT_NE (source, nullptr);
    // Adding the type id to a fixed base gives each effect its own seed, so its values differ from
    // its neighbour's yet repeat from run to run.
    setSeededValues (*source, 0x5eed0000u + (std::uint32_t) GetParam());

    // Each slot gets a different number, 101, 102 and so on, so swapped slots would show. Slot 3,
    // if there is one, gets -1 to cover a negative source.
    for (int i = 0; i < InsertEffect::numExtraKeySources; ++i)
        source->setExtraKeySource (i, i == 3 ? -1 : 101 + i);

    const auto stored = source->currentParamValues();
    ASSERT_EQ ((int) stored.size(), source->numParams());

    auto fromList = make();
    ASSERT_NE (fromList, nullptr);
    const int applied = fromList->applyStoredParams (stored.data(), (int) stored.size());
    // An effect may apply fewer values than it is given, so the expected count comes from its own
    // rule and not from the size of the list.
    EXPECT_EQ (applied, fromList->storedParamApplyCount ((int) stored.size()));

    // The same values again as a juce::var array, the form in which a parsed JSON preset holds
    // them. Both overloads must apply the same number of values.
    juce::Array<juce::var> list;
    for (auto v : stored)
        list.add (v);

    auto fromVar = make();
    ASSERT_NE (fromVar, nullptr);
    EXPECT_EQ (fromVar->applyStoredParams (juce::var (list)), applied);

    // Values past the applied count are not compared. The float list must come back bit for bit,
    // while the var path is allowed a few units in the last place.
    for (int i = 0; i < applied; ++i)
    {
        EXPECT_EQ (fromList->param (i), stored[(size_t) i]) << source->paramDef (i)->name;
        EXPECT_FLOAT_EQ (fromVar->param (i), stored[(size_t) i]) << source->paramDef (i)->name;
    }

    // A copy comes prepared, and prepare may switch a momentary control off (the Tape
    // Stop's "Stop"): it must hold what the stored values give once prepared.
    auto copy = cloneEffect (*source, 48000.0, 512);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->typeId(), source->typeId());
    fromList->prepare (48000.0, 512);
    EXPECT_EQ (copy->currentParamValues(), fromList->currentParamValues());

    // Extra key sources are not among the stored parameter values, so fromList never received them
    // and the copy is compared with the source itself.
    for (int i = 0; i < InsertEffect::numExtraKeySources; ++i)
        EXPECT_EQ (copy->extraKeySources[i], source->extraKeySources[i]);

    ASSERT_EQ (copy->numExtraValues(), source->numExtraValues());

    for (int i = 0; i < source->numExtraValues(); ++i)
        EXPECT_EQ (copy->extraValue (i), source->extraValue (i));
}

TEST_P (RegisteredEffect, FiniteWithoutAllocationAtEveryRateAndBlockSize)
{
    // The largest block, 512, is also the size the harness is prepared for, so no plan exceeds it.
    // The random plan has a fixed seed, which makes a failure repeatable.
    const Blocks plans[] = { Blocks::of (32), Blocks::of (128), Blocks::of (512), Blocks::randomUpTo (512, 99) };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& plan : plans)
        {
            for (bool defaults : { true, false })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, blocks " << (plan.random ? "random up to " : "of ")
                                                 << plan.size << (defaults ? ", defaults" : ", other values"));
                // A new harness for each of the 24 combinations of rate, plan and values keeps
                // state left by one from hiding or causing a failure in another.
                EffectHarness fx (GetParam(), rate, 512);
                ASSERT_TRUE (fx.valid());

                if (! defaults)
                    setSeededValues (fx.effect(), (std::uint32_t) (rate + plan.size));

                // A quarter of a second: 11025 frames at 44.1 kHz, which none of the fixed block
                // sizes divides, and 12000 at 48 kHz.
                const int frames = (int) (rate / 4);
                auto io = signals::noiseWithTone (frames, rate, 17u);
                const auto key = signals::noiseWithTone (frames, rate, 23u);
                const Stereo* keyed = fx.effect().keyParamIndex() >= 0 ? &key : nullptr;
                float zeroL = 0.0f, zeroR = 0.0f;
                std::size_t allocations = 0;

                {
                    // Signals and harness are built before the counter is armed, so their
                    // allocations do not count. The total is read before the scope closes, and the
                    // expectations stay outside because a failure message allocates.
                    AllocationCounter::ScopedArm arm;
                    fx.process (io, plan, keyed);
                    // An empty block must be accepted as well. The pointers are valid here; the
                    // frame count is what is zero.
                    fx.processBlock (&zeroL, &zeroR, nullptr, nullptr, 0);
                    // The reset falls inside the armed scope, so it may not allocate either. The
                    // second pass takes the first pass's output as its input.
                    fx.effect().reset();
                    fx.process (io, plan, keyed);
                    allocations = arm.allocations();
                }

                EXPECT_EQ (allocations, 0u);
                EXPECT_EQ (fx.nonFiniteBlocks(), 0);
                EXPECT_TRUE (allFinite (io));
            }
        }
    }
}

TEST_P (RegisteredEffect, RecoversWithinOneBlockAfterANonFiniteBlock)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (float bad : { nan, inf, -inf })
    {
        SCOPED_TRACE (testing::Message() << "bad sample " << bad);
        EffectHarness fx (GetParam(), 48000.0, 512);
        ASSERT_TRUE (fx.valid());
        // Four ordinary blocks first, so the bad samples meet an effect with filled delay lines
        // and filters and not a fresh one.
        auto before = signals::noiseWithTone (1024, 48000.0, 5u);
        fx.process (before, Blocks::of (256));

        auto broken = signals::noiseWithTone (256, 48000.0, 6u);
        // Bad samples land at 3, 40, 77 and so on to 225 on the left, and at the mirrored places,
        // 252 down to 30, on the right. No frame is bad in both channels.
        for (int i = 3; i < 256; i += 37)
            broken.left[(size_t) i] = broken.right[(size_t) (255 - i)] = bad;

        // Eight blocks of good input. As the check covers them from the first sample, the effect
        // has no further block in which to settle.
        auto after = signals::noiseWithTone (256 * 8, 48000.0, 7u);
        std::size_t allocations = 0;

        {
            AllocationCounter::ScopedArm arm;
            fx.process (broken, Blocks::of (256));
            fx.guardNonFinite = false;   // from here on the effect's own output counts
            fx.process (after, Blocks::of (256));
            allocations = arm.allocations();
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (allFinite (broken));   // zeroed by the engine's guard, or finite already
        EXPECT_TRUE (allFinite (after));
    }
}

// The id at the end keeps the names unique even when two effects have the same label once spaces
// and punctuation are gone.
std::string typeName (const testing::TestParamInfo<int>& info)
{
    std::string name;

    for (auto c : effectTypeLabel (info.param))
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            name += (char) c;

    return name + "_" + std::to_string (info.param);
}

INSTANTIATE_TEST_SUITE_P (Registry, RegisteredEffect, testing::ValuesIn (registeredTypes()), typeName);

TEST (EffectRegistryWide, EveryGoldenTableBelongsToARegisteredEffect)
{
    const auto& types = registeredTypes();
    // With no registered types the parameterised suite would have nothing to run, so an empty list
    // is a failure in its own right.
    EXPECT_FALSE (types.empty());

    for (const auto& g : goldenTables)
    {
        // Skips the closing row, whose type -1 belongs to no effect.
        if (g.text == nullptr)
            continue;

        EXPECT_NE (std::find (types.begin(), types.end(), g.typeId), types.end())
            << "golden table of type " << g.typeId << " has no registered effect";
    }
}

} // namespace
} // namespace ondrel::test
