/*
 * Captures strip settings into StripSettings records, applies records to strips and compares the
 * outcome. Each test builds a CaptureRig, fills or captures a record, applies it, then reads the
 * strip's controls, the counters of the host and the UI, or a second capture. The rig has to exist
 * before a record is applied, because it registers the creators for the two built-in ids that the
 * records name and keeps captured plug-in state inline. Insert slots get the closest look:
 * built-ins, loaded plug-ins, plug-ins still loading, kept off or unable to load are covered as
 * separate cases.
 */
#include "InsertTestSupport.h"

#include "effects/framework/EffectRegistry.h"
#include "engine/RoutingIds.h"
#include "plugins/PluginStatePool.h"
#include "strip/StripCapture.h"
#include "strip/state/StripSettingsVar.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

constexpr int keyedId = 20;    ///< a built-in with a key parameter and no extra values
constexpr int extrasId = 21;   ///< a built-in with two extra values

/** A built-in of six parameters (the first its key source) that may keep extra values. */
class StoredFx : public FakeInsert
{
public:
    // The extras start at 0.0, which is also what the "extras, short" row expects for the extra
    // value its record does not reach.
    StoredFx (int type, int extraCount) : FakeInsert (type, "Stored", 6), extras ((size_t) extraCount, 0.0) {}

    int numExtraValues() const override { return (int) extras.size(); }
    // The index is not checked here, so a caller has to stay below numExtraValues().
    double extraValue (int i) const override { return extras[(size_t) i]; }
    void setExtraValue (int i, double v) override
    {
        // Writes past the end are dropped, so the type without extras ignores every write.
        if (juce::isPositiveAndBelow (i, (int) extras.size()))
            extras[(size_t) i] = v;
    }

    // Its size is the count that numExtraValues() reports, so it must not be resized while an
    // effect is in use.
    std::vector<double> extras;
};

struct CaptureRig : InsertRig
{
    CaptureRig()
    {
        // A capture takes a plug-in's name from the host when the record gave none: later tests
        // leave insertPluginName empty and still expect "Plug A" or "Plug B".
        host.names = { { pluginA, "Plug A" }, { pluginB, "Plug B" } };
        registerEffectCreator (keyedId, [] { return std::unique_ptr<InsertEffect> (std::make_unique<StoredFx> (keyedId, 0)); });
        registerEffectCreator (extrasId, [] { return std::unique_ptr<InsertEffect> (std::make_unique<StoredFx> (extrasId, 2)); });
    }

    ~CaptureRig()
    {
        // The registry is reached through a free function and is not part of the rig, so the ids
        // are given empty creators here; otherwise the StoredFx creators would stay in place for
        // later tests.
        registerEffectCreator (keyedId, {});
        registerEffectCreator (extrasId, {});
    }

    // Lives as long as the rig, so captures hold the state text itself. A nested form can switch
    // to pool handles for a while, and this one applies again afterwards.
    ScopedPluginStateForm form { true };
};

std::vector<int> sourcesOf (const InsertEffect& fx)
{
    // Turned into a vector so that EXPECT_EQ can compare all seven ids at once and print them on
    // failure.
    return { std::begin (fx.extraKeySources), std::end (fx.extraKeySources) };
}

//==============================================================================
TEST (StripCapture, AFreshStripAppliedToItselfChangesAndLoadsNothing)
{
    for (auto type : { Type::audio, Type::instrument, Type::aux, Type::group, Type::master })
    {
        CaptureRig rig;
        auto& s = rig.area.add (type, 1);
        const auto before = captureStripSettings (s);
        // Compared with its value before the apply rather than with zero, so that deletions during
        // set-up do not count.
        const auto deletions = *rig.creators.deletions;

        applyStripSettings (s, before);

        EXPECT_EQ (captureStripSettings (s), before) << (int) type;
        // An empty slot reports type 0 here, whereas its box shows id 1.
        EXPECT_EQ (InsertRig::types (s), (std::vector<int> { 0, 0, 0, 0 }));
        EXPECT_TRUE (rig.host.requested.empty());
        EXPECT_EQ (*rig.creators.deletions, deletions);
        EXPECT_EQ (rig.ui.windowsMade, 0);
        EXPECT_EQ (s.filterShowUntil, (std::array<std::uint32_t, 2> {}));   // labels stay dark
    }
}

TEST (StripCapture, ApplyFollowsTheStripTypeAndClampsWhatIsOutOfRange)
{
    CaptureRig rig;
    auto& master = rig.area.add (Type::master, 1);
    auto& group = rig.area.add (Type::group, 1);
    auto& inst = rig.area.add (Type::instrument, 1);
    auto& audio = rig.area.add (Type::audio, 1);

    // The same record goes to three strip types. The master keeps no input, a gain of 0 and no
    // extra input, the group ignores the phase, and the audio strip takes phase, gain and extra
    // input.
    StripSettings in;
    in.inputId = 5;
    in.inputGain = 4.0;
    in.phase = true;
    in.extraInputIds[0] = 3;
    applyStripSettings (master, in);
    EXPECT_EQ (master.inputBox.getSelectedId(), ChannelStrip::noInput);
    EXPECT_EQ (master.gainKnob.getValue(), 0.0f);
    EXPECT_EQ (master.extraInputIds[0], 0);
    applyStripSettings (group, in);
    EXPECT_FALSE (group.phaseButton.getToggleState());
    applyStripSettings (audio, in);
    EXPECT_TRUE (audio.phaseButton.getToggleState());
    EXPECT_EQ (audio.gainKnob.getValue(), 4.0f);
    EXPECT_EQ (audio.extraInputIds[0], 3);

    // The box id is the channel plus one after the channel is limited to 0..16: 20 becomes 16 and
    // shows id 17, -3 becomes 0 and shows id 1, and 5 shows id 6.
    for (auto [channel, id] : { std::pair { 20, 17 }, { -3, 1 }, { 5, 6 } })
    {
        in.midiChannel = channel;
        applyStripSettings (inst, in);
        EXPECT_EQ (inst.midiChannelBox.getSelectedId(), id) << channel;
    }

    // Stereo Pan is entered (width 100) before the record's width is set.
    in.panMode = 1;
    in.panWidth = 40.0;
    in.panValue = -30.0;
    // The strip has to start in balance mode, or the apply would not go through the mode change
    // whose width of 100 must not replace the record's 40.
    ASSERT_EQ (audio.panKnob.getMode(), PanKnob::balance);
    applyStripSettings (audio, in);
    EXPECT_EQ (audio.panKnob.getMode(), PanKnob::stereoPan);
    EXPECT_EQ (audio.panKnob.getStereoWidth(), 40.0f);
    EXPECT_EQ (audio.panKnob.getPan(), -30.0f);

    // These values lie outside their controls' ranges and end at the nearest limit: the fader at
    // 6, the high-pass at 20, the low-pass at 20000 and the meter source at 2.
    in.fader = 20.0;
    in.hpf = 5.0;
    in.lpf = 50000.0;
    in.meterSrc = 7;
    applyStripSettings (audio, in);
    EXPECT_EQ (audio.fader.getValue(), 6.0);
    // The remembered value has to match the limited fader, not the 20.0 in the record.
    EXPECT_EQ (audio.lastFaderValue, 6.0);
    EXPECT_EQ (audio.hpfKnob.getValue(), 20.0);
    EXPECT_EQ (audio.lpfKnob.getValue(), 20000.0);
    EXPECT_EQ (audio.meterSource, 2);
    // The other end of the meter source range: a negative value becomes 0.
    in.meterSrc = -4;
    applyStripSettings (audio, in);
    EXPECT_EQ (audio.meterSource, 0);
}

TEST (StripCapture, AppliedValuesDoNotSpreadToSelectedStrips)
{
    CaptureRig rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    // Both strips are selected, the state in which a change to one could reach the other.
    a.setSelected (true);
    b.setSelected (true);

    StripSettings in;
    in.fader = -12.0;
    in.hpf = 300.0;
    in.insertId[0] = keyedId;
    in.insertParams[0] = { 5.0, 0.5 };
    applyStripSettings (a, in);
    // Called straight after the apply so that a spread made by this step would show on b as well.
    a.syncLinkedInsertParams();

    EXPECT_EQ (b.fader.getValue(), 0.0);
    EXPECT_EQ (b.hpfKnob.getValue(), 20.0);
    EXPECT_EQ (InsertRig::types (b), (std::vector<int> { 0, 0, 0, 0 }));
}

//==============================================================================
struct TailCase
{
    const char* name;
    int type;
    // The number of leading entries in values that are parameters; the tail starts right after
    // them. It is 0 for a record that carries no such count.
    int np;
    // Parameters first, then the tail: extra values for the type that has them, side-chain ids for
    // the other.
    std::vector<double> values;
    std::vector<float> params;     ///< the six parameters afterwards
    std::vector<int> sources;      ///< the seven side-chain ids afterwards
    std::vector<double> extras;    ///< the extra values afterwards (extras type)
};

TEST (StripCapture, TheStoredTailOfABuiltInSlot)
{
    // Seven times -1 means that no side-chain source is set, which is also what a record without a
    // tail gives.
    const std::vector<int> none (7, -1);
    // In the first row np is 0, so 13 values are read as 6 parameters and 7 ids. The ids -2, 7000
    // and 2.9 become -1, 6000 and 2: limited to -1..6000, with the fraction dropped. In the "np 6,
    // 8 values" row the second parameter's 2 is limited to 1. In the "np 8" row the two 0.9
    // entries belong to the longer effect and are skipped, so the tail starts at index 8 with the
    // 5.
    const std::vector<TailCase> cases {
        // Older records: count + 7 values restore the side-chain ids.
        { "np 0, count + 7", keyedId, 0, { 3, 0.5, -0.5, 0.25, 0, 1, 4, -2, 7000, 2.9, 0, 1, 6 },
          { 3, 0.5f, -0.5f, 0.25f, 0, 1 }, { 4, -1, 6000, 2, 0, 1, 6 }, {} },
        { "np 0, parameters only", keyedId, 0, { 3, 0.5 }, { 3, 0.5f, 0, 0, 0, 0 }, none, {} },
        // A record of six leading values and only two of the tail: the rest are -1.
        { "np 6, 8 values", keyedId, 6, { 1, 2, 0.1, 0.2, 0.3, 0.4, 9, 10 },
          { 1, 1, 0.1f, 0.2f, 0.3f, 0.4f }, { 9, 10, -1, -1, -1, -1, -1 }, {} },
        { "np 6, no tail", keyedId, 6, { 1, 0.5, 0, 0, 0 }, { 1, 0.5f, 0, 0, 0, 0 }, none, {} },
        // A record of a longer effect: its own count of leading values, the tail after them.
        { "np 8", keyedId, 8, { 1, 0, 0, 0, 0, 0, 0.9, 0.9, 5 }, { 1, 0, 0, 0, 0, 0 }, { 5, -1, -1, -1, -1, -1, -1 }, {} },
        { "extras", extrasId, 6, { 1, 0, 0, 0, 0, 0, 12.5, -3 }, { 1, 0, 0, 0, 0, 0 }, none, { 12.5, -3 } },
        { "extras, short", extrasId, 6, { 1, 0, 0, 0, 0, 0, 12.5 }, { 1, 0, 0, 0, 0, 0 }, none, { 12.5, 0 } },
    };

    for (const auto& c : cases)
    {
        // A new rig for each row, so that no effect from the row before can be reused in the slot.
        CaptureRig rig;
        auto& s = rig.area.add (Type::audio, 1);
        StripSettings in;
        in.insertId[0] = c.type;
        in.insertNp[0] = c.np;
        in.insertParams[0] = c.values;
        in.insertPresetName[0] = "Warm";
        applyStripSettings (s, in);

        auto* fx = dynamic_cast<StoredFx*> (s.insertEffects[0].get());
        ASSERT_NE (fx, nullptr) << c.name;
        std::vector<float> params;

        for (int i = 0; i < 6; ++i)
            params.push_back (fx->param (i));

        EXPECT_EQ (params, c.params) << c.name;
        EXPECT_EQ (sourcesOf (*fx), c.sources) << c.name;
        // An empty extras column means that zeros are expected, one for each extra value the
        // effect has; for the type without extras that is an empty vector.
        EXPECT_EQ (fx->extras, c.extras.empty() ? std::vector<double> (fx->extras.size(), 0.0) : c.extras) << c.name;
        EXPECT_EQ (fx->presetName, "Warm");
        EXPECT_EQ (rig.ui.windowsMade, 0);

        // The next tick keeps the effect; the capture holds values, extras, then ids.
        auto* held = s.insertEffects[0].get();
        // The slot's box and its effect must agree after an apply, or this tick would replace the
        // effect and lose the restored values.
        s.syncInsertSlots();
        EXPECT_EQ (s.insertEffects[0].get(), held);
        const auto out = captureStripSettings (s);
        // The capture writes the effect's own count, even if the record came with 0 or 8.
        EXPECT_EQ (out.insertNp[0], 6);
        // The seven ids are written only when at least one is set. The first row gives 6 + 0 + 7 =
        // 13 values and the "extras" row 6 + 2 + 0 = 8.
        const bool anySource = c.sources != none;
        EXPECT_EQ (out.insertParams[0].size(), (size_t) (6 + fx->extras.size() + (anySource ? 7 : 0))) << c.name;
    }
}

TEST (StripCapture, AnExistingEffectOfTheSameKindIsOverwrittenInPlace)
{
    CaptureRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    StripSettings in;
    in.insertId[1] = keyedId;
    in.insertBypassed[1] = true;
    applyStripSettings (s, in);
    // The slot owns the effect; this plain pointer serves to show that the second apply keeps the
    // same object.
    auto* first = s.insertEffects[1].get();

    // The second apply has the same id but now brings values, so they have to be written into the
    // effect that is already there.
    in.insertParams[1] = { 0, 0.75 };
    applyStripSettings (s, in);
    EXPECT_EQ (s.insertEffects[1].get(), first);
    EXPECT_EQ (first->param (1), 0.75f);
    EXPECT_TRUE (s.bypassButtons[1].getToggleState());

    // Id 1 is the empty choice. It takes the effect out of the slot, so first must not be used
    // from here on.
    in.insertId[1] = 1;
    applyStripSettings (s, in);
    EXPECT_EQ (s.insertEffects[1], nullptr);
    EXPECT_EQ (s.insertBoxes[1].getSelectedId(), 1);
}

//==============================================================================
TEST (StripCapture, APlugInThatCannotLoadIsTriedOnceAndKept)
{
    CaptureRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    StripSettings in;
    in.insertId[2] = unknownPlugin;
    in.insertPluginName[2] = "Gone Verb";
    in.insertPluginState[2] = "8.ABCDEFGHIJK";
    in.insertParams[2] = { 1, 2 };

    applyStripSettings (s, in);
    // The box needs an item for the missing plug-in, or it could not show the id as selected.
    EXPECT_GE (s.insertBoxes[2].indexOfItemId (unknownPlugin), 0);
    EXPECT_EQ (s.insertBoxes[2].getSelectedId(), unknownPlugin);
    EXPECT_EQ (rig.host.requested, (std::vector<int> { unknownPlugin }));
    EXPECT_EQ (rig.ui.alertTitles.size(), 1);

    // Neither a second apply of the same record nor a tick may ask the host again or raise another
    // alert, so both counts stay at 1.
    applyStripSettings (s, in);
    s.syncInsertSlots();
    EXPECT_EQ (rig.host.requested.size(), 1u);
    EXPECT_EQ (rig.ui.alertTitles.size(), 1);

    // No plug-in is there to ask, so the name and the state come back as the record gave them; the
    // two parameter values do not.
    const auto out = captureStripSettings (s);
    EXPECT_EQ (out.insertPluginName[2], "Gone Verb");
    EXPECT_EQ (out.insertPluginState[2], "8.ABCDEFGHIJK");
    EXPECT_TRUE (out.insertParams[2].empty());
}

TEST (StripCapture, AKeptOffSlotShowsBypassedButKeepsTheUsersBypassForTheSaveAndForTheLoad)
{
    // The record's bypass, the clicks on the switch while the plug-in is kept off, and the
    // bypass the user has chosen at the end.
    struct Row { bool stored; int clicks; bool chosen; };
    // The clicks start from the shown state, which is bypassed, and not from the stored one. In
    // the last row the stored value is false, the first click switches the bypass off and the
    // second on again, so the user's choice ends as true. Without a click the stored value stands.
    const Row rows[] = { { false, 0, false }, { true, 0, true }, { true, 1, false }, { false, 2, true } };

    for (const auto& row : rows)
    {
        CaptureRig rig;
        rig.host.keptOff.insert (pluginB);
        auto& s = rig.area.add (Type::audio, 1);
        StripSettings in;
        in.insertId[1] = pluginB;
        in.insertBypassed[1] = row.stored;
        in.insertPluginName[1] = "Plug B";
        in.insertPluginState[1] = "kept-settings";

        applyStripSettings (s, in);
        EXPECT_EQ (s.insertEffects[1], nullptr) << row.stored << row.clicks;
        EXPECT_TRUE (s.bypassButtons[1].getToggleState()) << "shown bypassed while kept off";

        // Each click sends its notification at once, so the strip has noted the choice before the
        // capture below reads it.
        for (int i = 0; i < row.clicks; ++i)
            s.bypassButtons[1].setToggleState (! s.bypassButtons[1].getToggleState(), juce::sendNotificationSync);

        // A save keeps the user's bypass; so does applying that save again.
        const auto saved = captureStripSettings (s);
        EXPECT_EQ (saved.insertBypassed[1], row.chosen) << row.stored << row.clicks;
        // The slot shows bypassed again after this apply, so a capture that read the button would
        // turn every row to true.
        applyStripSettings (s, saved);
        EXPECT_EQ (captureStripSettings (s).insertBypassed[1], row.chosen) << row.stored << row.clicks;

        // Answered "Load" at the next start: the saved slot loads as the user left it.
        auto& next = rig.area.add (Type::audio, 2);
        // From here on the host lets the plug-in load. The new strip gets it through the apply,
        // the old one only at its next tick.
        rig.host.keptOff.clear();
        applyStripSettings (next, saved);
        ASSERT_NE (next.insertEffects[1], nullptr) << row.stored << row.clicks;
        EXPECT_EQ (next.bypassButtons[1].getToggleState(), row.chosen) << row.stored << row.clicks;

        // Switched on in the manager: the next tick loads it as the user left it.
        s.syncInsertSlots();
        ASSERT_NE (s.insertEffects[1], nullptr) << row.stored << row.clicks;
        EXPECT_EQ (static_cast<FakeInsert&> (*s.insertEffects[1]).state, "kept-settings");
        EXPECT_EQ (s.bypassButtons[1].getToggleState(), row.chosen) << row.stored << row.clicks;
        // The engine has its own copy of the bypass, so it is checked besides the button.
        EXPECT_EQ (s.engineChannel.insertBypass[1].load(), row.chosen) << row.stored << row.clicks;
        EXPECT_EQ (captureStripSettings (s).insertBypassed[1], row.chosen) << row.stored << row.clicks;
    }
}

TEST (StripCapture, PlugInStateInlineOrAsAPoolHandle)
{
    CaptureRig rig;
    rig.host.pluginParams = 1;   // a keyed plug-in
    auto& s = rig.area.add (Type::audio, 1);
    StripSettings in;
    in.insertId[0] = pluginA;
    in.insertPluginState[0] = "state one";
    // The plug-in has one parameter, so 12 belongs to it and 3 and 4 are the first two side-chain
    // ids; the other five become -1.
    in.insertParams[0] = { 12, 3, 4 };
    applyStripSettings (s, in);

    auto* fx = dynamic_cast<FakeInsert*> (s.insertEffects[0].get());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->state, "state one");
    EXPECT_EQ (fx->param (0), 12.0f);
    EXPECT_EQ (sourcesOf (*fx), (std::vector<int> { 3, 4, -1, -1, -1, -1, -1 }));
    EXPECT_EQ (rig.ui.windowsMade, 0);

    auto inlineCapture = captureStripSettings (s);
    EXPECT_EQ (inlineCapture.insertPluginState[0], "state one");
    EXPECT_EQ (inlineCapture.insertPluginName[0], "Plug A");
    // One parameter and all seven ids, eight values in all, although the record gave only three.
    EXPECT_EQ (inlineCapture.insertParams[0], (std::vector<double> { 12, 3, 4, -1, -1, -1, -1, -1 }));

    juce::String handle;
    {
        // Within this block a capture holds a handle into the pool instead of the state text.
        ScopedPluginStateForm pooled (false);
        handle = captureStripSettings (s).insertPluginState[0];
        EXPECT_TRUE (handle.startsWith ("#ps:"));
        // The same state gives the same handle again, while the changed state below must give
        // another, so handles can be compared in place of the text.
        EXPECT_EQ (captureStripSettings (s).insertPluginState[0], handle);
        EXPECT_EQ (pooledPluginState (handle), "state one");

        fx->state = "state two";
        EXPECT_NE (captureStripSettings (s).insertPluginState[0], handle);
    }
    // The inner form has ended, so the rig's inline form is in force again.
    EXPECT_TRUE (keepPluginStateInline());

    // A handle is resolved through the pool; the loaded plug-in is set in place.
    in.insertPluginState[0] = handle;
    // The plug-in holds "state two" at this point, so finding "state one" afterwards proves that
    // the handle was resolved and written.
    applyStripSettings (s, in);
    EXPECT_EQ (s.insertEffects[0].get(), fx);
    EXPECT_EQ (fx->state, "state one");
    EXPECT_EQ (rig.host.requested.size(), 1u);

    // An unknown handle: the plug-in keeps its own state.
    in.insertPluginState[0] = "#ps:123";
    applyStripSettings (s, in);
    EXPECT_EQ (fx->state, "state one");
}

TEST (StripCapture, ALoadingPlugInTakesTheNewestRecord)
{
    CaptureRig rig;
    // The host now holds back each load until completeNext() is called, which leaves the slot
    // waiting.
    rig.host.immediate = false;
    auto& s = rig.area.add (Type::audio, 1);
    StripSettings in;
    in.insertId[0] = pluginB;
    in.insertPluginState[0] = "first";
    applyStripSettings (s, in);
    // The second record arrives while the first load is still pending. It replaces what is waiting
    // and starts no second request.
    in.insertPluginState[0] = "second";
    applyStripSettings (s, in);
    EXPECT_EQ (rig.host.requested.size(), 1u);

    // A save during the wait must not lose the state, so it comes from the newest waiting record.
    const auto pending = captureStripSettings (s);
    EXPECT_EQ (pending.insertPluginName[0], "Plug B");
    EXPECT_EQ (pending.insertPluginState[0], "second");

    rig.host.completeNext();
    auto* fx = dynamic_cast<FakeInsert*> (s.insertEffects[0].get());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->state, "second");
}

//==============================================================================
TEST (StripCapture, AStripSurvivesTheStoredFormOntoAnotherStrip)
{
    struct Case
    {
        const char* name;
        Type type;
        // Edits a fresh capture of the strip, so fields a case does not mention keep the values of
        // a new strip.
        std::function<void (StripSettings&)> set;
    };

    const std::vector<Case> cases {
        { "built-ins", Type::audio, [] (StripSettings& in)
          {
              in.insertId = { 4, keyedId, extrasId, 1 };
              in.insertBypassed = { true, false, true, false };
              // Six parameters followed by seven side-chain ids, 13 values; the other effect below
              // has six parameters and its two extra values.
              in.insertParams[1] = { 7, 0.5, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7 };
              in.insertNp[1] = 6;
              in.insertParams[2] = { 1, 0, 0, 0, 0, 0, 2.5, 3.5 };
              in.insertNp[2] = 6;
              in.insertPresetName[1] = "Tight";
          } },
        { "plug-in", Type::aux, [] (StripSettings& in)
          {
              in.insertId[3] = pluginA;
              in.insertPluginState[3] = "12.ABCDEFGHIJKLMNOP";
              in.inputId = sourceIdForBus (2);
          } },
        { "sends", Type::audio, [] (StripSettings& in)
          {
              // An id of 1 is a send without a destination.
              in.sendId = { sendIdForBus (1), 1, sendIdForBus (3), 1 };
              in.sendLevel = { -6.0, -60.0, 3.0, -60.0 };
              in.sendPre = { true, false, false, true };
              in.sendMuted = { false, false, true, false };
          } },
        { "followers and levels", Type::audio, [] (StripSettings& in)
          {
              in.hpf = 120.0;
              in.lpf = 9000.0;
              in.hpfSc.amount = 40.0;
              in.hpfSc.range = 2.0;
              in.lpfSc.amount = -25.0;
              in.lpfSc.release = 900.0;
              in.fader = -7.5;
              in.inputGain = -3.0;
              in.phase = true;
              in.panValue = 25.0;
              in.meterSrc = 1;
          } },
        { "extra inputs", Type::audio, [] (StripSettings& in)
          {
              in.extraInputIds[0] = sourceIdForInputChannel (2);
              in.extraAppHashes[0] = StripSettings::playerAppMarker;
              in.appMono = true;
          } },
        { "instrument", Type::instrument, [] (StripSettings& in) { in.midiChannel = 9; } },
    };

    for (const auto& c : cases)
    {
        CaptureRig rig;
        auto& a = rig.area.add (c.type, 1);
        auto& b = rig.area.add (c.type, 2);
        // Aux strips of their own indices, so no Aux index is listed twice.
        rig.area.add (Type::aux, 7);
        rig.area.add (Type::aux, 8);

        auto in = captureStripSettings (a);
        c.set (in);
        applyStripSettings (a, in);
        // The comparison uses this capture and not the edited record, so values that the strip
        // itself adjusts while applying do not count as differences.
        const auto first = captureStripSettings (a);

        // The record goes through its stored form and JSON text and back, so a field missing from
        // either conversion would show up as a difference on strip b.
        const auto stored = stripSettingsToVar (first);
        const auto text = juce::JSON::toString (stored);
        applyStripSettings (b, stripSettingsFromVar (juce::JSON::parse (text)));
        EXPECT_EQ (captureStripSettings (b), first) << c.name;
    }
}

} // namespace
} // namespace ondrel::test
