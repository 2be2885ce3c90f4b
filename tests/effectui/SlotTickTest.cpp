/*
 * Checks that idle ticks cost nothing: no writes to the chain, no rebuilt editors and no
 * allocations. A counting model wraps the real one and passes calls on to the same chain, so
 * panels behave as usual while their writes are tallied. Each test first ticks an unchanged chain;
 * the first one then also makes a single edit and expects exactly one write.
 */
#include "FxChainTestSupport.h"

#include "AllocationCounter.h"

#include "effectui/RealPanel.h"
#include "effectui/StripContent.h"

namespace ondrel::test
{
namespace
{

/** The chain's model with every write counted. */
class WriteCountingModel final : public EffectStrip::Model
{
public:
    // Builds its own model over the chain the fixture owns. The chain must outlive it.
    explicit WriteCountingModel (EffectStrip::Effect* chain) : inner (chain) {}

    int slotCount() const override                          { return inner.slotCount(); }
    int slotEffect (int s) const override                   { return inner.slotEffect (s); }
    int slotOf (int c) const override                       { return inner.slotOf (c); }
    // Setters count the attempt before passing it on, so a write the inner model refuses, or one
    // that changes nothing, still shows up.
    bool setSlotEffect (int s, int c) override              { ++writes; return inner.setSlotEffect (s, c); }
    bool swapSlots (int a, int b) override                  { ++writes; return inner.swapSlots (a, b); }
    bool isBypassed (int c) const override                  { return inner.isBypassed (c); }
    void setBypassed (int c, bool on) override              { ++writes; inner.setBypassed (c, on); }
    bool isDynamicEq() const override                       { return inner.isDynamicEq(); }
    bool setDynamicEq (bool on) override                    { ++writes; return inner.setDynamicEq (on); }
    bool hasMirror (int c, int p) const override            { return inner.hasMirror (c, p); }
    float innerValue (int c, int p) const override          { return inner.innerValue (c, p); }
    void setInnerValue (int c, int p, float v) override     { ++writes; inner.setInnerValue (c, p, v); }
    float dynEqBandValue (int i) const override             { return inner.dynEqBandValue (i); }
    void setDynEqBandValue (int i, float v) override        { ++writes; inner.setDynEqBandValue (i, v); }
    bool isModuleCreated (int c) const override             { return inner.isModuleCreated (c); }
    InsertEffect* moduleEffect (int c) const override       { return inner.moduleEffect (c); }
    InsertEffect* dynamicEqEffect() const override          { return inner.dynamicEqEffect(); }
    bool isLive() const override                            { return inner.isLive(); }
    void setLive (bool on) override                         { ++writes; inner.setLive (on); }
    float inTrimDb() const override                         { return inner.inTrimDb(); }
    void setInTrimDb (float db) override                    { ++writes; inner.setInTrimDb (db); }
    float outTrimDb() const override                        { return inner.outTrimDb(); }
    void setOutTrimDb (float db) override                   { ++writes; inner.setOutTrimDb (db); }
    float inputLevelDb() const override                     { return inner.inputLevelDb(); }
    float outputLevelDb() const override                    { return inner.outputLevelDb(); }
    int latencySamples() const override                     { return inner.latencySamples(); }
    double sampleRate() const override                      { return inner.sampleRate(); }
    std::unique_ptr<KeySourceBox> createKeySourceBox() override { return inner.createKeySourceBox(); }
    void setModuleKeySource (int c, int id) override        { ++writes; inner.setModuleKeySource (c, id); }
    void setModuleToolbarFlag (int c, bool on) override     { ++writes; inner.setModuleToolbarFlag (c, on); }
    // Passed on without counting, like the creation of the key box.
    void wireInnerKey (InsertEffect* m) override            { inner.wireInnerKey (m); }

    // Read directly by the tests, and counted from construction on.
    int writes = 0;

private:
    EffectStrip::FxModel inner;
};

using IdleTicks = FxChainFixture;

TEST_F (IdleTicks, AHostedEditorWritesOnlyWhatChanged)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    WriteCountingModel counting (chain.get());
    RealPanel panel (counting, FxEntry::compressor);
    auto* m = counting.moduleEffect (FxEntry::compressor);

    // The first tick matters most here: a panel that has just been built must not copy its values
    // to the chain.
    for (int i = 0; i < 5; ++i)
        panel.tick();
    EXPECT_EQ (counting.writes, 0);

    // The edit goes to the module and not through the counting model, so it adds no write itself.
    // The first tick passes it on as the one write, and the second finds nothing left to do.
    m->setParamClamped (m->findParam ("Threshold"), -12.0f);
    panel.tick();
    panel.tick();
    EXPECT_EQ (counting.writes, 1);
}

TEST_F (IdleTicks, AnUnchangedChainRebuildsNothingAndAllocatesNothing)
{
    setSlots ({ FxEntry::gate, FxEntry::compressor, FxEntry::delay });
    makeModules();
    auto owned = std::make_unique<WriteCountingModel> (chain.get());
    // Kept because ownership moves into the view on the next line. It stays valid as long as the
    // view lives.
    auto* counting = owned.get();
    StripContent view (std::move (owned));
    // The first tick runs before counting starts, so any one-time work it does is not held against
    // the idle ticks.
    view.timerCallback();

    // Remembered to compare by address later: a rebuilt editor would be a different object.
    const auto* editor = view.modulePanels[FxEntry::compressor] != nullptr ? view.modulePanels[FxEntry::compressor]->getEditor() : nullptr;
    ASSERT_NE (editor, nullptr);
    const auto record = view.lastRecord;

    {
        // Counts only inside this block, which keeps the comparisons further down out of the
        // measurement.
        AllocationCounter::ScopedArm arm;

        for (int i = 0; i < 6; ++i)   // ticks 2 to 7: the key box's own refresh comes on the 8th
            view.timerCallback();

        // The count is checked only where the counter sees every form of allocation; elsewhere a
        // zero could simply mean that some were missed.
        if (AllocationCounter::seesEveryForm())
        {
            EXPECT_EQ (arm.allocations(), 0u);
        }
    }

    // Covers the view's construction and its first tick as well as the six idle ones.
    EXPECT_EQ (counting->writes, 0);
    EXPECT_EQ (view.modulePanels[FxEntry::compressor]->getEditor(), editor);
    EXPECT_EQ (view.lastRecord, record);
}

} // namespace
} // namespace ondrel::test
