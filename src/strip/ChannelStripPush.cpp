#include "strip/ChannelStrip.h"

#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "strip/StripPainting.h"
#include "strip/StripReadouts.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{

namespace
{
const juce::Identifier slotOffProperty { "slotOff" };

/** Sets a slot box's "slotOff" veil, repainting it, only when the value changes. */
void setSlotOff (juce::Component& box, int value)
{
    if ((int) box.getProperties().getWithDefault (slotOffProperty, 0) == value)
        return;

    box.getProperties().set (slotOffProperty, value);
    box.repaint();
}

/** A hardware mono channel, or a captured application flagged as mono. */
bool isMonoSource (int inputId, bool appMono) noexcept
{
    int number = 0;
    const auto kind = decodeSourceId (inputId, number);
    return kind == SourceKind::inputChannel || (kind == SourceKind::application && appMono);
}

void storeMatrix (std::array<std::atomic<float>, 4>& field, const PanMatrix& m) noexcept
{
    for (size_t i = 0; i < 4; ++i)
        field[i].store (m[i]);
}
} // namespace

//==============================================================================
int selectedIdOf (juce::ComboBox& box)
{
    const int id = box.getSelectedIdAsValue().getValue();
    return id != 0 && box.getText().isNotEmpty() ? id : 0;
}

bool isMonoInput (const ChannelStrip& strip)
{
    return isMonoSource (strip.inputBox.getSelectedId(), strip.appMono);
}

//==============================================================================
void ChannelStrip::pushToEngine()
{
    auto& record = engineChannel;

    // 1. The insert slots, then the effects' message-thread work.
    syncInsertSlots();
    syncLinkedInsertParams();

    for (auto& effect : insertEffects)
        if (effect != nullptr)
            effect->updateOffAudioThread();

    // 2. Whether the strip makes sound of its own (a hosted instrument is a generator).
    bool generates = false;

    for (int k = 0; k < numInsertSlots && ! generates; ++k)
        if (auto& effect = insertEffects[(size_t) k])
            generates = effect->isGenerator() && ! bypassButtons[(size_t) k].getToggleState();

    record.hasGenerator.store (generates);

    // 3. Scroll marks: only the caption band of a section whose marks changed repaints.
    const auto refreshMarks = [this] (const SmoothViewport& viewport, std::int32_t& stored, juce::Rectangle<int> section)
    {
        if (const auto marks = rowsScrollMarks (viewport); marks != stored)
        {
            stored = marks;
            repaint (section.withHeight (juce::jmin (section.getHeight(), 14)));
        }
    };

    refreshMarks (insertViewport, insertMoreRowsDrawn, areas.insert);
    refreshMarks (sendViewport, sendMoreRowsDrawn, areas.sends);

    // 4. The latency label, while an engine runs at a known rate.
    if (auto* engine = AudioEngine::current())
    {
        const auto rate = engine->publishedRate.load (std::memory_order_relaxed);
        const auto latency = record.latency.load();
        const auto pdc = record.inputDelay.load();
        auto& made = pushedReadouts;

        if (rate > 0.0 && (latency != made.latency || pdc != made.pdcDelay || rate != made.sampleRate))
        {
            made.latency = latency;
            made.pdcDelay = pdc;
            made.sampleRate = rate;

            if (const auto text = latencyLabelText (latency, pdc, rate); text != latencyLabel.getText())
            {
                latencyLabel.setText (text, juce::dontSendNotification);
                latencyLabel.setTooltip (latencyTooltip (latency, pdc, rate));
            }
        }
    }

    // 5. Identity and routing.
    record.type.store ((std::int32_t) channelType);
    record.index.store (channelIndex);
    const auto inputId = selectedIdOf (inputBox);
    record.inputId.store (inputId);
    record.outputId.store (selectedIdOf (outputBox));

    for (size_t i = 0; i < extraAppHashes.size(); ++i)
        record.extraSources[i].store (extraAppHashes[i], std::memory_order_relaxed);

    for (size_t i = 0; i < extraInputIds.size(); ++i)
        record.extraInputs[i].store (extraInputIds[i], std::memory_order_relaxed);

    record.appMono.store (appMono, std::memory_order_relaxed);

    for (size_t i = 0; i < outputExtra.size(); ++i)
        record.extraOutputs[i].store (outputExtra[i], std::memory_order_relaxed);

    // 6. The switches; the engine decides what mute, solo and safe do together.
    record.phase.store (phaseButton.getToggleState());
    record.mute.store (muteToggle.getToggleState());
    record.solo.store (soloToggle.getToggleState());
    record.safe.store (safeToggle.getToggleState());

    // 7. Sends.
    for (size_t n = 0; n < (size_t) numSendSlots; ++n)
    {
        const auto id = selectedIdOf (sendBoxes[n]);
        const auto muted = sendKnobs[n].isMuted();

        record.sendIds[n].store (id);
        record.sendGains[n].store (levelGain (sendKnobs[n].getValue()));
        record.sendPre[n].store (prePostButtons[n].getToggleState());
        record.sendOff[n].store (muted);

        if (sendMuteButtons[n].getToggleState() != muted)
            sendMuteButtons[n].setToggleState (muted, juce::dontSendNotification);

        setSlotOff (sendBoxes[n], muted && id > emptySlotId ? 2 : 0);
    }

    // 8. Bypassed inserts are veiled.
    for (size_t n = 0; n < (size_t) numInsertSlots; ++n)
        setSlotOff (insertBoxes[n], bypassButtons[n].getToggleState() && selectedIdOf (insertBoxes[n]) > emptySlotId ? 1 : 0);

    // 9, 10. Input gain, filters and their followers.
    record.inputGain.store (trimGain (gainKnob.getValue()));
    record.hpfHz.store ((float) hpfKnob.getValue());
    record.lpfHz.store ((float) lpfKnob.getValue());
    pushFilterScToEngine();
    filterKnobHelpText();

    // 11. Fader.
    record.fader.store (levelGain (fader.getValue()));

    // 12. Pan: the matrix of a stereo source always, and the one the engine uses
    // without inserts, which follows the source's width.
    const auto law = beatClock::panLawDb().load (std::memory_order_relaxed);
    const auto stereo = stereoPanMatrix (panKnob.getPan(), panKnob.getStereoWidth(), panKnob.getMode(), law);
    const bool monoSource = (channelType == ChannelType::audio || channelType == ChannelType::instrument
                             || channelType == ChannelType::aux)
                            && isMonoSource (inputId, appMono);

    storeMatrix (record.panWet, stereo);
    storeMatrix (record.panDry, monoSource ? monoPanMatrix (panKnob.getPan(), law) : stereo);

    // 13. Meters and peak hold.
    std::array<std::array<std::atomic<float>*, 2>, 3> peaks { { { &record.inPeakL, &record.inPeakR },
                                                                { &record.postPeakL, &record.postPeakR },
                                                                { &record.outPeakL, &record.outPeakR } } };
    const size_t source = meterSource == 0 ? 0 : (meterSource == 1 ? 1 : 2);
    bool meterChanged = false;
    std::array<float*, 2> shown { &meterLevelL, &meterLevelR };
    float loudest = meterFloorDb;

    for (size_t c = 0; c < 2; ++c)
    {
        const auto level = meterLevelDb (peaks[source][c]->exchange (0.0f));
        const auto before = *shown[c];
        *shown[c] = fallenMeterLevel (before, level);
        meterChanged = meterChanged || std::abs (*shown[c] - before) > 0.01f;
        loudest = juce::jmax (loudest, level);
    }

    // A source switched to later starts fresh.
    for (size_t m = 0; m < peaks.size(); ++m)
        if (m != source)
            for (auto* peak : peaks[m])
                peak->exchange (0.0f);

    PeakHold hold { heldPeak, peakHoldTicks };
    hold.push (loudest, peakHoldSeconds().load (std::memory_order_relaxed));
    heldPeak = hold.heldDb;
    peakHoldTicks = hold.counter;

    if (heldPeak != pushedReadouts.heldPeak)   // NaN before the first push
    {
        pushedReadouts.heldPeak = heldPeak;

        if (const auto text = peakLabelText (heldPeak); text != peakLabel.getText())
        {
            peakLabel.setText (text, juce::dontSendNotification);
            meterChanged = true;
        }
    }

    // 14. The fader value box.
    const auto faderDb = fader.getValue();
    const auto learning = faderValueBox.isLearning();

    if (faderDb != pushedReadouts.faderValue || learning != pushedReadouts.faderLearning)
    {
        pushedReadouts.faderValue = faderDb;
        pushedReadouts.faderLearning = learning;

        if (auto text = faderValueBox.shownText(); text != faderValueText)
        {
            faderValueText = std::move (text);
            faderValueBox.repaint();
        }
    }

    // 15, 16.
    if (meterChanged)
        meterOverlay.repaint();

    record.active.store (true, std::memory_order_relaxed);
}

} // namespace ondrel
