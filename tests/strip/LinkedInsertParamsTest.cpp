#include "InsertTestSupport.h"

#include "AllocationCounter.h"
#include "effects/framework/EffectRegistry.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

constexpr int compressorId = 4;
constexpr int equaliserId = 3;

/** An effect with a threshold (range set per object), a key source and a ratio; the wide
    kind reports 2000 parameters. */
class LinkedFake : public InsertEffect
{
public:
    LinkedFake (int type, float thresholdMin, int count = 3)
        : type (type), count (count)
    {
        threshold = { "Threshold", thresholdMin, 0.0f, -20.0f, "dB" };
        initParamValues();
    }

    int typeId() const override { return type; }
    juce::String name() const override { return "Linked"; }
    int numParams() const override { return count; }
    const ParamDef* paramDef (int i) const override
    {
        static const ParamDef key { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "@key" };
        static const ParamDef ratio { "Ratio", 1.0f, 20.0f, 4.0f };
        return i == 0 ? &threshold : i == 1 ? &key : &ratio;
    }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    int keyParamIndex() const override { return 1; }

    int type, count;
    ParamDef threshold;
};

/** Strips whose slots are filled through the registry with LinkedFakes. */
struct LinkedRig
{
    LinkedRig()
    {
        registerEffectCreator (compressorId, [this] { return make (compressorId); });
        registerEffectCreator (equaliserId, [this] { return make (equaliserId); });
    }

    ~LinkedRig()
    {
        registerEffectCreator (compressorId, {});
        registerEffectCreator (equaliserId, {});
    }

    std::unique_ptr<InsertEffect> make (int type)
    {
        return std::make_unique<LinkedFake> (type, nextThresholdMin, type == compressorId ? nextCount : 3);
    }

    ChannelStrip& strip (int index, int slot0Type)
    {
        auto& s = area.add (Type::audio, index);
        InsertRig::choose (s, 0, slot0Type);
        return s;
    }

    /** One interface tick for every strip. */
    void tick()
    {
        for (auto& s : area.strips)
            s->pushToEngine();
    }

    static LinkedFake& fx (ChannelStrip& s, int slot = 0) { return static_cast<LinkedFake&> (*s.insertEffects[(size_t) slot]); }

    StripArea area;
    InsertUiRecorder ui;
    float nextThresholdMin = -60.0f;
    int nextCount = 3;
};

//==============================================================================
TEST (LinkedInsertParams, AChangeReachesTheSameEffectOfTheOtherSelectedStripsClamped)
{
    LinkedRig rig;
    auto& a = rig.strip (1, compressorId);
    rig.nextThresholdMin = -30.0f;
    auto& b = rig.strip (2, compressorId);
    auto& c = rig.strip (3, equaliserId);
    for (auto* s : { &a, &b, &c })
        s->setSelected (true);
    rig.tick();   // records the values

    LinkedRig::fx (a).setParam (0, -50.0f);
    LinkedRig::fx (a).setParam (2, 8.0f);
    LinkedRig::fx (a).setParam (1, 3.0f);   // the key source stays this strip's own
    a.pushToEngine();

    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (0), -30.0f);   // clamped to its own range
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (2), 8.0f);
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (1), 0.0f);
    EXPECT_FLOAT_EQ (LinkedRig::fx (c).param (0), -20.0f);   // another kind of effect
    EXPECT_FLOAT_EQ (LinkedRig::fx (c).param (2), 4.0f);

    // The target does not hand the change back, nor over a tick of every strip.
    rig.tick();
    EXPECT_FLOAT_EQ (LinkedRig::fx (a).param (0), -50.0f);
    EXPECT_FLOAT_EQ (LinkedRig::fx (a).param (1), 3.0f);

    // The other way round, in one tick.
    LinkedRig::fx (b).setParam (0, -10.0f);
    rig.tick();
    EXPECT_FLOAT_EQ (LinkedRig::fx (a).param (0), -10.0f);
}

TEST (LinkedInsertParams, GroupMembersLinkAndALoneStripHandsNothingOn)
{
    LinkedRig rig;
    auto& a = rig.strip (1, compressorId);
    auto& b = rig.strip (2, compressorId);
    auto& c = rig.strip (3, compressorId);
    a.groupNumber = 2;
    c.groupNumber = 2;
    rig.tick();

    LinkedRig::fx (a).setParam (0, -40.0f);
    LinkedRig::fx (b).setParam (0, -45.0f);   // neither selected nor grouped
    rig.tick();
    EXPECT_FLOAT_EQ (LinkedRig::fx (c).param (0), -40.0f);
    EXPECT_FLOAT_EQ (LinkedRig::fx (a).param (0), -40.0f);
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (0), -45.0f);

    // A single selected strip has no edit targets either.
    b.setSelected (true);
    LinkedRig::fx (b).setParam (0, -5.0f);
    rig.tick();
    EXPECT_FLOAT_EQ (LinkedRig::fx (a).param (0), -40.0f);
}

TEST (LinkedInsertParams, AReplacedEffectHandsNothingOn)
{
    LinkedRig rig;
    auto& a = rig.strip (1, compressorId);
    auto& b = rig.strip (2, compressorId);
    a.setSelected (true);
    b.setSelected (true);
    rig.tick();

    // A new compressor whose values differ from the old one's: recorded, not copied.
    auto fresh = std::make_unique<LinkedFake> (compressorId, -60.0f);
    fresh->setParam (0, -55.0f);
    a.setSlotEffect (0, std::move (fresh));
    rig.tick();
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (0), -20.0f);

    // Another kind at the very address the seen effect had is a new effect too.
    std::unique_ptr<InsertEffect> other = std::make_unique<LinkedFake> (equaliserId, -60.0f);
    other->setParam (2, 12.0f);
    a.seenInsertEffects[0] = other.get();
    a.insertEffects[0].swap (other);
    a.syncLinkedInsertParams();
    EXPECT_EQ (a.seenInsertTypeIds[0], equaliserId);
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (2), 4.0f);
    a.insertEffects[0].swap (other);
    a.syncLinkedInsertParams();

    // After a change of the recorded values the link works again.
    LinkedRig::fx (a).setParam (2, 2.0f);
    a.pushToEngine();
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (2), 2.0f);
}

TEST (LinkedInsertParams, AnEffectWithMoreValuesThanTheStripKeepsIsReadOnlyThatFar)
{
    LinkedRig rig;
    rig.nextCount = 2000;
    auto& a = rig.strip (1, compressorId);
    auto& b = rig.strip (2, compressorId);
    a.setSelected (true);
    b.setSelected (true);
    rig.tick();
    EXPECT_EQ (a.seenInsertParamCounts[0], InsertEffect::maxParams);

    LinkedRig::fx (a).setParam (InsertEffect::maxParams - 1, 9.0f);
    a.pushToEngine();
    EXPECT_FLOAT_EQ (LinkedRig::fx (b).param (InsertEffect::maxParams - 1), 9.0f);
}

TEST (LinkedInsertParams, AnIdlePollAllocatesNothing)
{
    LinkedRig rig;
    auto& a = rig.strip (1, compressorId);
    auto& b = rig.strip (2, compressorId);
    a.setSelected (true);
    b.setSelected (true);
    rig.tick();

    AllocationCounter::ScopedArm arm;
    for (int i = 0; i < 3; ++i)
        a.syncLinkedInsertParams();
    EXPECT_EQ (arm.allocations(), 0u);
}

} // namespace
} // namespace ondrel::test
