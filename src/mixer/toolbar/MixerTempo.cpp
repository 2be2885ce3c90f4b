// The toolbar's tempo, key and clock controls: tap tempo, the link between the key
// display and the Transposer effects, the sync menu and the sample-rate menu.

#include "mixer/MainComponent.h"
#include "mixer/toolbar/TempoMenus.h"

#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/WindowPlacement.h"

#include <cstdio>
#include <optional>

namespace ondrel
{
namespace
{
// In milliseconds. A longer pause than this starts a new series of taps, so no averaged gap
// exceeds two seconds and the slowest tempo taps can ask for is 30 BPM.
constexpr double tapSeriesGapMs = 2000.0;
// Eight taps make seven gaps, so the averaged tempo follows the latest playing and forgets older
// taps.
constexpr size_t maxTaps = 8;

// Item ids start at 1 because a menu that is dismissed reports 0. Inputs add their index to the
// two "first" ids, which leaves 3 to 499 for MIDI Clock inputs before the MTC ids begin.
constexpr int syncInternalId = 1, syncClockAllId = 2, syncClockFirstId = 3, syncMtcAllId = 500, syncMtcFirstId = 501;

// An effect takes part in the key link only if it is a Transposer and its toolbar parameter reads
// on (0.5 or more). The index is checked before it is used, since a negative one means there is
// nothing to read.
bool isLinkedTransposer (const InsertEffect& effect)
{
    if (effect.typeId() != EffectTypeId::transposer)
        return false;

    const int toolbar = effect.findToolbarParam();
    return toolbar >= 0 && effect.param (toolbar) >= 0.5f;
}

// Limits a value to the range of parameter 0, the one that holds the transposition. Without a
// definition for it the value passes unchanged.
float clampToParam0 (const InsertEffect& effect, float value)
{
    if (const auto* def = effect.paramDef (0))
        return juce::jlimit (def->minValue, def->maxValue, value);
    return value;
}

juce::PopupMenu::Options menuOptionsAt (juce::Rectangle<int> screenArea)
{
    return juce::PopupMenu::Options().withTargetScreenArea (screenArea).withStandardItemHeight (beginBigMenu());
}
} // namespace

//==============================================================================
juce::PopupMenu buildSyncMenu (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::String& port)
{
    // The port text alone decides the tick: empty is the internal clock, "*" is MIDI Clock from
    // all ports, a bare identifier is one input, and the prefix "mtc:" turns either of the last
    // two into time code.
    juce::PopupMenu menu;
    menu.addItem (syncInternalId, translate ("Internal clock (no sync)"), true, port.isEmpty());
    menu.addSeparator();
    menu.addItem (syncClockAllId, translate ("MIDI Clock: all ports"), true, port == "*");
    for (int i = 0; i < inputs.size(); ++i)
        menu.addItem (syncClockFirstId + i, translate ("MIDI Clock: {1}", inputs[i].name), true, port == inputs[i].identifier);
    menu.addSeparator();
    menu.addItem (syncMtcAllId, translate ("MTC: all ports"), true, port == "mtc:*");
    for (int i = 0; i < inputs.size(); ++i)
        menu.addItem (syncMtcFirstId + i, translate ("MTC: {1}", inputs[i].name), true, port == "mtc:" + inputs[i].identifier);
    return menu;
}

juce::String sampleRateKhzText (double hz)
{
    const double khz = hz / 1000.0;
    // From 100 kHz one decimal is kept even when it is zero: 176400 reads "176.4" and 192000 reads
    // "192.0".
    if (hz >= 100000.0)
        return juce::String (khz, 1);

    // The %g format drops trailing zeros, so 88200 gives "88.2", 96000 gives "96" and 11025 keeps
    // all its digits as "11.025".
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", khz);
    return text;
}

juce::PopupMenu buildSampleRateMenu (const juce::Array<double>& rates, double current)
{
    juce::PopupMenu menu;
    // The half hertz of tolerance still ticks the right item when the device reports its rate with
    // a small rounding difference.
    for (int i = 0; i < rates.size(); ++i)
        menu.addItem (i + 1, translate ("{1} kHz", sampleRateKhzText (rates[i])), true, std::abs (rates[i] - current) <= 0.5);
    return menu;
}

//==============================================================================
void MainComponent::tapTempo()
{
    auto& external = engine.externalClock;
    const double now = clock.millisecondCounterHiRes();

    // A fresh MIDI beat clock sets the tempo itself; time code carries no tempo.
    if (external.enabled.load() && ! external.timeCode.load() && external.isFresh (now))
        return;

    // This must run before the new tap is stored, as it compares the new time with the last tap of
    // the old series.
    if (! tapTimes.empty() && now - tapTimes.back() > tapSeriesGapMs)
        tapTimes.clear();

    // Even the first tap of a series asks for a beat resync, though it cannot set a tempo yet.
    tapTimes.push_back (now);
    beatClock::beatResync().store (true);

    while (tapTimes.size() > maxTaps)
        tapTimes.erase (tapTimes.begin());

    if (tapTimes.size() < 2)
        return;

    // The mean gap is the whole span over the number of gaps. Taps at 0, 490, 1010 and 1500 ms
    // give 1500 / 3 = 500 ms, so 120 BPM. Two taps with the same time would give 0 and are kept
    // out of the division.
    const double interval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
    if (interval > 0.0)
        setTempo (60000.0 / interval, true);
}

// Calls the visitor for each linked Transposer with its present value and a function that sets it.
// That function refers to the effect without owning it, so it should be used during the visit and
// not kept.
void MainComponent::forEachLinkedTransposer (const std::function<void (InsertEffect&, float, const std::function<void (float)>&)>& visit)
{
    for (auto* strip : strips)
        for (auto& slot : strip->insertEffects)
        {
            auto* effect = slot.get();
            if (effect == nullptr)
                continue;

            if (isLinkedTransposer (*effect))
                visit (*effect, effect->param (0), [effect] (float v) { effect->setParamClamped (0, v); });

            // Inner effects are searched whether or not the slot's own effect is a linked
            // Transposer, so one nested in another kind of effect is found too. The value is
            // clamped here before it goes to the inner setter.
            effect->forEachInnerEffect ([&visit] (InsertEffect& inner, const InsertEffect::InnerParamSetter& set)
            {
                if (isLinkedTransposer (inner))
                    visit (inner, inner.param (0), [&inner, set] (float v) { set (0, clampToParam0 (inner, v)); });
            });
        }
}

// Keeps the key display and the linked Transposers equal in both directions. The set from the
// previous call tells the cases apart: an effect not in it is new and takes the current key, while
// a known one with another value was turned and gives its value to the key. With key 2, a known
// effect at 5 and a new one at 0, the first pass sets the new one to 2, then the second pass sets
// it to 5.
void MainComponent::syncTransposeLink()
{
    std::set<const InsertEffect*> found;
    std::optional<int> turnedTo;

    forEachLinkedTransposer ([&] (InsertEffect& effect, float value, const std::function<void (float)>& set)
    {
        found.insert (&effect);
        const int rounded = juce::roundToInt (value);

        if (linkedTransposers.count (&effect) == 0)
        {
            if (rounded != currentKey)
                set ((float) currentKey);
        }
        else if (! turnedTo.has_value() && rounded != currentKey)
        {
            // The first turned effect in strip order wins; later ones are overwritten by the
            // second pass.
            turnedTo = rounded;
        }
    });

    // Replaced before the early return, so new effects count as known next time. One that was
    // unlinked drops out and takes the key again when it is linked once more.
    linkedTransposers = std::move (found);

    if (! turnedTo.has_value())
        return;

    // The key stays within an octave either way. An effect turned to 15 makes the key 12, and the
    // pass below writes 12 back to that effect as well.
    currentKey = juce::jlimit (-12, 12, *turnedTo);
    forEachLinkedTransposer ([key = currentKey] (InsertEffect&, float value, const std::function<void (float)>& set)
    {
        if (juce::roundToInt (value) != key)
            set ((float) key);
    });
    updateKeyDisplay();
}

//==============================================================================
void MainComponent::showSyncMenu()
{
    // The callback keeps this same list, so the chosen id still points at the input that was shown
    // even if devices come or go while the menu is open.
    const auto inputs = midiPorts.availableInputs();
    buildSyncMenu (inputs, engine.externalClock.port)
        .showMenuAsync (menuOptionsAt (syncIndicator.getScreenBounds()),
                        [safe = juce::Component::SafePointer<MainComponent> (this), inputs] (int result)
                        {
                            if (safe != nullptr)
                                safe->runSyncMenuResult (result, inputs);
                        });
}

// Id 502 selects time code from inputs[1] and id 4 selects MIDI Clock from inputs[1]. A dismissed
// menu gives 0, which matches no branch and leaves the port alone.
void MainComponent::runSyncMenuResult (int result, const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    if (result == syncInternalId)
        setClockPort ({}, true);
    else if (result == syncClockAllId)
        setClockPort ("*", true);
    else if (result == syncMtcAllId)
        setClockPort ("mtc:*", true);
    else if (result >= syncMtcFirstId && result - syncMtcFirstId < inputs.size())
        setClockPort ("mtc:" + inputs[result - syncMtcFirstId].identifier, true);
    else if (result >= syncClockFirstId && result < syncMtcAllId && result - syncClockFirstId < inputs.size())
        setClockPort (inputs[result - syncClockFirstId].identifier, true);
}

void MainComponent::showSampleRateMenu()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    const auto rates = device->getAvailableSampleRates();
    buildSampleRateMenu (rates, device->getCurrentSampleRate())
        .showMenuAsync (menuOptionsAt (sampleRateIndicator.getScreenBounds()),
                        [safe = juce::Component::SafePointer<MainComponent> (this), rates] (int result)
                        {
                            if (safe != nullptr)
                                safe->runSampleRateMenuResult (result, rates);
                        });
}

void MainComponent::runSampleRateMenuResult (int result, const juce::Array<double>& rates)
{
    // Zero means the menu was dismissed. The device is looked up again because it may have gone
    // while the menu was open.
    if (result < 1 || result > rates.size() || deviceManager.getCurrentAudioDevice() == nullptr)
        return;

    // Starts from the present setup so that only the rate changes. The error text is empty on
    // success.
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.sampleRate = rates[result - 1];
    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
        return;

    showAlertAtPointer (juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::WarningIcon)
                            .withTitle (translate ("Sample rate"))
                            .withMessage (translate ("Could not change the sample rate: {1}", error))
                            .withButton ("OK")
                            .withAssociatedComponent (this),
                        nullptr);
}

} // namespace ondrel
