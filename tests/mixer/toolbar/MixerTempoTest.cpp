/*
 * Tests the toolbar's tempo, clock sync, key, ducking and sample-rate controls on a MainComponent.
 * The tempo tests type into the label or tap on a manual clock, then check the mixer's own tempo,
 * the global beat clock and the stored settings. The key tests put fake effects into the strips'
 * insert slots and see whether a change reaches each linked one, whether it starts at the toolbar
 * or at an effect. Menus are built and their results run separately, so no menu is opened. The
 * last test is the one that needs an audio device, a fake one.
 */
#include "MixerTestRig.h"

#include "effects/framework/InsertEffect.h"
#include "engine/BeatClock.h"
#include "mixer/toolbar/TempoMenus.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

/** A Transposer as the key link sees it: type 32, semitones -12..12, a "Toolbar" switch. */
class FakeTransposer final : public InsertEffect
{
public:
    // Called from this final class's constructor, where numParams() and paramDef() already resolve
    // to the overrides below. The switch is set afterwards so that it replaces the starting value.
    explicit FakeTransposer (bool linked) { initParamValues(); setParam (1, linked ? 1.0f : 0.0f); }

    // The table is static, so the pointers paramDef() hands out stay valid beyond any one effect.
    static const ParamDef* table()
    {
        static const ParamDef defs[] = { { "Semitones", -12.0f, 12.0f, 0.0f }, { "Toolbar", 0.0f, 1.0f, 1.0f } };
        return defs;
    }

    int typeId() const override { return 32; }
    juce::String name() const override { return "Transposer"; }
    int numParams() const override { return 2; }
    const ParamDef* paramDef (int i) const override { return i >= 0 && i < 2 ? table() + i : nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
};

/** A container holding one Transposer, as an FX Chain holds its chain. */
class FakeChain final : public InsertEffect
{
public:
    FakeChain() { initParamValues(); }
    int typeId() const override { return 37; }
    juce::String name() const override { return "Chain"; }
    int numParams() const override { return 0; }
    const ParamDef* paramDef (int) const override { return nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    void forEachInnerEffect (const std::function<void (InsertEffect&, const InnerParamSetter&)>& visit) override
    {
        // The visitor gets the inner effect together with a setter for it, which is how a key
        // change reaches an effect that sits in no slot of its own.
        visit (inner, [this] (int i, float v) { inner.setParam (i, v); });
    }

    FakeTransposer inner { true };
};

class MixerTempoTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        clock.setMillis (100000.0);
        mixer = makeStoppedMixer (clock);
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    // The synchronous notification runs the label's handlers before setText() returns, so a test
    // can check right away.
    void type (const juce::String& text) { mixer->bpmLabel.setText (text, juce::sendNotificationSync); }
    juce::String shown() const { return mixer->bpmLabel.getText(); }

    // The clock moves before the tap, so ms is the pause since the previous tap.
    void tapAfter (double ms)
    {
        clock.advanceMillis (ms);
        mixer->tapTempo();
    }

    FakeTransposer& insertTransposer (int strip, int slot, bool linked)
    {
        // The slot takes ownership; the returned reference is good until the slot is refilled or
        // the mixer goes.
        auto* effect = new FakeTransposer (linked);
        mixer->strips[strip]->insertEffects[(size_t) slot].reset (effect);
        return *effect;
    }

    // Lists the id and text of each menu item in order, without separators, and on request the
    // ticks in a parallel list.
    static std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu, std::vector<bool>* ticks = nullptr)
    {
        std::vector<std::pair<int, juce::String>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
            {
                items.push_back ({ it.getItem().itemID, it.getItem().text });
                if (ticks != nullptr)
                    ticks->push_back (it.getItem().isTicked);
            }
        return items;
    }

    test::ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (MixerTempoTest, TypedTempiAreCleanedClampedAndStoredAndTextWithoutDigitsIsPutBack)
{
    // A decimal comma is accepted and shown as a point.
    type ("95,5");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 95.5);
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 95.5f);
    EXPECT_EQ (shown(), "95.5 BPM");
    EXPECT_EQ (storedSettings()->getDoubleValue ("tempoBpm"), 95.5);

    type ("abc");
    EXPECT_EQ (shown(), "95.5 BPM");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 95.5);

    // Tempi are held to 30 to 300. The text "1 2" counts as a number, not as text to put back, and
    // ends at the lower limit.
    type ("500");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 300.0);
    EXPECT_EQ (shown(), "300.0 BPM");
    type ("1 2");
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 30.0);
}

TEST_F (MixerTempoTest, TapsSetTheTempoFromTheSecondTapOfASeriesOfAtMostEight)
{
    type ("100");
    // Cleared first, so the check after the tap shows that the very first tap already asks for a
    // resync, although the tempo stays at 100.
    beatClock::beatResync() = false;
    tapAfter (0.0);
    EXPECT_TRUE (beatClock::beatResync().load());
    EXPECT_EQ (shown(), "100.0 BPM");
    // 60000 / 500 ms = 120 BPM.
    tapAfter (500.0);
    EXPECT_EQ (shown(), "120.0 BPM");
    tapAfter (500.0);
    EXPECT_EQ (shown(), "120.0 BPM");
    EXPECT_EQ (storedSettings()->getDoubleValue ("tempoBpm"), 120.0);

    // A pause of more than two seconds starts a new series.
    tapAfter (2001.0);
    // The pause was 1 ms over the limit, so the series holds just the new tap, and one tap gives
    // no tempo.
    EXPECT_EQ (mixer->tapTimes.size(), 1u);
    EXPECT_EQ (shown(), "120.0 BPM");
    tapAfter (250.0);
    EXPECT_EQ (shown(), "240.0 BPM");

    // Of nine taps, the last eight count: one slow interval, then seven at 500 ms.
    tapAfter (2500.0);
    // This slow interval drops out together with the first of the nine taps. Averaged over all
    // nine, the tempo would be 60000 / 562.5, about 106.7, instead of 120.
    tapAfter (1000.0);
    for (int i = 0; i < 7; ++i)
        tapAfter (500.0);
    EXPECT_EQ (mixer->tapTimes.size(), 8u);
    EXPECT_EQ (shown(), "120.0 BPM");
}

TEST_F (MixerTempoTest, TapsWaitWhileFreshBeatClockLeadsAndTheInternalClockBringsBackTheMixerTempo)
{
    type ("100");
    mixer->setClockPort ("*", false);
    auto& external = mixer->engine.externalClock;
    // A message time of now makes the external clock count as fresh. The second tap comes 410 ms
    // later and is still ignored.
    external.lastMessageTime.store (clock.millisecondCounterHiRes());
    tapAfter (10.0);
    tapAfter (400.0);
    EXPECT_TRUE (mixer->tapTimes.empty());
    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 100.0);

    // The clock's tempo shows; choosing the internal clock returns to the mixer's.
    beatClock::globalTempo() = 140.0f;
    // Sets by hand what a running external clock would leave: its tempo and its source number. The
    // mixer's own 100 is kept apart in mixerTempoBpm, so it can come back.
    beatClock::tempoSource() = 2;
    mixer->runSyncMenuResult (1, {});
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 100.0f);
    EXPECT_EQ (beatClock::tempoSource().load(), 0);
    EXPECT_EQ (shown(), "100.0 BPM");
    EXPECT_EQ (storedSettings()->getValue ("clockPort", "unset"), "");

    // Time code carries no tempo: taps still set it.
    mixer->setClockPort ("mtc:*", false);
    // The time code is as fresh as the clock was above, so the port's kind alone makes the
    // difference.
    external.lastMessageTime.store (clock.millisecondCounterHiRes());
    tapAfter (10.0);
    tapAfter (500.0);
    EXPECT_EQ (shown(), "120.0 BPM");
}

TEST_F (MixerTempoTest, SyncMenuListsEveryInputTwiceAndChoosesItsPort)
{
    juce::Array<juce::MidiDeviceInfo> inputs;
    inputs.add ({ "Keys", "id-keys" });
    inputs.add ({ "Pads", "id-pads" });
    std::vector<bool> ticks;
    // MIDI Clock inputs are numbered from 3 and time-code inputs from 501, each after an "all
    // ports" item. The "mtc:" prefix picks the second group, so of the two Pads items only 502 is
    // ticked.
    const auto items = itemsOf (buildSyncMenu (inputs, "mtc:id-pads"), &ticks);
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> {
                          { 1, "Internal clock (no sync)" }, { 2, "MIDI Clock: all ports" }, { 3, "MIDI Clock: Keys" },
                          { 4, "MIDI Clock: Pads" }, { 500, "MTC: all ports" }, { 501, "MTC: Keys" }, { 502, "MTC: Pads" } }));
    EXPECT_EQ (ticks, (std::vector<bool> { false, false, false, false, false, false, true }));

    // Item 4 is input 4 - 3 = 1, Pads; 501 is input 0, Keys, as time code. The engine holds the
    // bare port id, while the setting keeps the "mtc:" prefix.
    mixer->runSyncMenuResult (4, inputs);
    EXPECT_EQ (mixer->engine.externalClock.port, "id-pads");
    EXPECT_FALSE (mixer->engine.externalClock.timeCode.load());
    mixer->runSyncMenuResult (501, inputs);
    EXPECT_EQ (mixer->engine.externalClock.port, "id-keys");
    EXPECT_TRUE (mixer->engine.externalClock.timeCode.load());
    EXPECT_EQ (storedSettings()->getValue ("clockPort"), "mtc:id-keys");
    mixer->runSyncMenuResult (2, inputs);
    EXPECT_EQ (storedSettings()->getValue ("clockPort"), "*");

    // With two inputs the valid items are 1 to 4 and 500 to 502. Numbers next to those ranges, and
    // 0 or below, must leave the port alone.
    for (int beyond : { 5, 503, 0, -1, 499 })
        mixer->runSyncMenuResult (beyond, inputs);
    EXPECT_EQ (storedSettings()->getValue ("clockPort"), "*");
}

//==============================================================================
TEST_F (MixerTempoTest, TheKeyStaysWithinAnOctaveAndTheDisplayResetsEveryLinkedTransposer)
{
    auto& a = insertTransposer (0, 0, true);
    auto& b = insertTransposer (2, 3, true);
    mixer->syncTransposeLink();

    // Two clicks more than the octave allows, so the key has to stop at 12.
    for (int i = 0; i < 14; ++i)
        mixer->keyUpButton.triggerClick();
    // triggerClick() posts its clicks; the loop must run before the key has moved.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (mixer->currentKey, 12);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key +12");
    EXPECT_FLOAT_EQ (a.param (0), 12.0f);

    mixer->bumpTranspose (1);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key +12");

    // Calls the handler directly, so the reset has happened when the call returns.
    mixer->keyButton.onClick();
    EXPECT_EQ (mixer->currentKey, 0);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key 0");
    EXPECT_FLOAT_EQ (a.param (0), 0.0f);
    EXPECT_FLOAT_EQ (b.param (0), 0.0f);

    mixer->bumpTranspose (-1);
    mixer->bumpTranspose (-1);
    mixer->bumpTranspose (-1);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key -3");
    EXPECT_EQ (mixer->keyButton.getTooltip(), "Current key: -3 notes");
    // The key moves relative to where it is, -3 + 5 = 2, and a positive key is shown with its
    // sign.
    mixer->bumpTranspose (5);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key +2");
}

TEST_F (MixerTempoTest, TurningOneLinkedTransposerMovesTheKeyAndTheOthersButNeverAnUnlinkedOne)
{
    auto& a = insertTransposer (0, 0, true);
    auto& b = insertTransposer (1, 1, true);
    auto& off = insertTransposer (1, 2, false);
    // A value different from the key, so that a change to the unlinked effect would show.
    off.setParam (0, 4.0f);
    auto* chain = new FakeChain();
    // The slot owns the chain; the raw pointer is kept to read the inner effect.
    mixer->strips[3]->insertEffects[0].reset (chain);

    mixer->bumpTranspose (2);
    EXPECT_FLOAT_EQ (a.param (0), 2.0f);
    EXPECT_FLOAT_EQ (chain->inner.param (0), 2.0f);

    // Turned at the effect itself, as from its own editor. The timer callback notices the
    // difference, takes -5 as the new key and passes it on, also into the chain.
    b.setParam (0, -5.0f);
    mixer->timerCallback();
    EXPECT_EQ (mixer->currentKey, -5);
    EXPECT_EQ (mixer->keyButton.getButtonText(), "Key -5");
    EXPECT_FLOAT_EQ (a.param (0), -5.0f);
    EXPECT_FLOAT_EQ (chain->inner.param (0), -5.0f);
    EXPECT_FLOAT_EQ (off.param (0), 4.0f);

    // A newly inserted linked Transposer takes the current key.
    auto& late = insertTransposer (4, 0, true);
    // The 7 is set before the timer callback has met this effect. It must be overwritten with the
    // key, not taken for a turn that would move the key to 7.
    late.setParam (0, 7.0f);
    mixer->timerCallback();
    EXPECT_FLOAT_EQ (late.param (0), -5.0f);
    EXPECT_EQ (mixer->currentKey, -5);
    EXPECT_FLOAT_EQ (off.param (0), 4.0f);
}

TEST_F (MixerTempoTest, DuckingButtonColoursFollowTheSwitch)
{
    // Reads the background and text colours together, so that each check covers the pair.
    const auto colours = [this]
    {
        return std::make_pair (mixer->duckingButton.findColour (juce::TextButton::buttonColourId).getARGB(),
                               mixer->duckingButton.findColour (juce::TextButton::textColourOffId).getARGB());
    };
    EXPECT_EQ (colours(), std::make_pair (0xff4a4a50u, 0xffe09040u));
    // The switch starts on; one click turns it off and the button goes from grey to red.
    mixer->duckingButton.onClick();
    EXPECT_FALSE (beatClock::duckingEnabled().load());
    EXPECT_EQ (colours(), std::make_pair (0xffe04040u, 0xffffffffu));
    EXPECT_EQ (mixer->duckingButton.findColour (juce::TextButton::textColourOnId).getARGB(), 0xffffffffu);
}

//==============================================================================
TEST (SampleRateMenu, RatesReadInKilohertzAndTheCurrentOneIsTicked)
{
    // 11025 keeps all three decimals, while rates from 100 kHz up have one even when whole, as in
    // 192.0.
    const std::pair<double, const char*> texts[] = {
        { 44100.0, "44.1" }, { 48000.0, "48" }, { 88200.0, "88.2" }, { 96000.0, "96" }, { 11025.0, "11.025" },
        { 176400.0, "176.4" }, { 192000.0, "192.0" } };
    for (const auto& [hz, text] : texts)
        EXPECT_EQ (sampleRateKhzText (hz), text) << hz;

    juce::StringArray items;
    juce::Array<bool> ticks;
    // The current rate is 0.3 Hz off the listed 48000 and must still tick it. Item ids are the
    // list position plus 1.
    const auto menu = buildSampleRateMenu ({ 44100.0, 48000.0, 192000.0 }, 48000.3);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        ticks.add (it.getItem().isTicked);
    }
    EXPECT_EQ (items, juce::StringArray ({ "1 44.1 kHz", "2 48 kHz", "3 192.0 kHz" }));
    EXPECT_EQ (ticks, juce::Array<bool> ({ false, true, false }));
}

TEST_F (MixerTest, TheSampleRateMenuChangesTheOpenDeviceToTheChosenRate)
{
    test::FakeAudioIODevice::Setup setup;
    // Starts away from 44100, so the choice below is a real change.
    setup.sampleRate = 192000.0;
    auto mixer = makeMixer (setup);
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const auto rates = device->getAvailableSampleRates();
    ASSERT_TRUE (rates.contains (44100.0) && rates.contains (48000.0) && rates.contains (192000.0));

    mixer->runSampleRateMenuResult (rates.indexOf (44100.0) + 1, rates);
    // The device is asked for again rather than reusing the pointer, since changing the rate may
    // reopen or replace it.
    EXPECT_DOUBLE_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);

    // 0 is what a menu returns when it is dismissed and size() + 1 is one past the last item; both
    // keep the rate.
    mixer->runSampleRateMenuResult (0, rates);
    mixer->runSampleRateMenuResult (rates.size() + 1, rates);
    EXPECT_DOUBLE_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
}

} // namespace
