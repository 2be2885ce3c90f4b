/*
 * Reads a live strip into a record, as the counterpart of the apply. The strip's fields and
 * controls are copied first, then each insert slot and each send. Insert values are laid out in
 * the order in which the apply reads them. A shared switch decides whether plug-in states go in as
 * full text or in the form the state pool returns.
 */
#include "strip/StripCapture.h"

#include "effects/framework/EffectRegistry.h"
#include "strip/ChannelStrip.h"
#include "strip/InsertPluginHost.h"
#include "plugins/PluginStatePool.h"

#include <algorithm>

namespace ondrel
{
namespace
{
// Copies as many entries as both containers hold, so their sizes may differ; the rest of the
// target keeps what it had.
template <typename To, typename From>
void copyLeading (To& to, const From& from)
{
    const auto n = std::min (to.size(), from.size());
    std::copy_n (from.begin(), n, to.begin());
}

/** A state text in the form the capture asks for. */
juce::String stateInCaptureForm (const juce::String& text)
{
    return keepPluginStateInline() ? text : storePluginState (text);
}

void captureInsert (ChannelStrip& strip, int slot, StripSettings& out)
{
    const auto s = (size_t) slot;
    // The id comes from the chooser and not from the effect, so a slot that is loading or has
    // failed still records what was chosen.
    const int id = strip.insertBoxes[s].getSelectedId();
    auto* effect = strip.insertEffects[s].get();

    out.insertId[s] = id;
    // A bypass forced on for a plug-in kept off the slot must not end up in the record as the
    // user's choice.
    out.insertBypassed[s] = strip.bypassButtons[s].isBypassedByUser();
    out.insertPresetName[s] = effect != nullptr ? effect->presetName : juce::String();

    if (id >= EffectTypeId::firstPlugin)
    {
        if (effect != nullptr && insertPluginHost().isHostedPlugin (*effect))
        {
            out.insertPluginName[s] = effect->name();
            out.insertPluginState[s] = stateInCaptureForm (strip.insertPluginStateForSave (slot));
        }
        else
        {
            // Loading or failed: what the slot keeps, and no values.
            out.insertPluginName[s] = strip.keptPluginName[s];
            out.insertPluginState[s] = stateInCaptureForm (strip.keptPluginState[s]);
            return;
        }
    }

    // Values only of the effect the chooser names: one of another kind waits to be replaced.
    if (effect == nullptr || effect->typeId() != id)
        return;

    const int count = juce::jlimit (0, InsertEffect::maxParams, effect->numParams());
    const int extras = std::max (0, effect->numExtraValues());
    auto& values = out.insertParams[s];

    // The count lets the apply find the tail even if the effect has more or fewer parameters by
    // then. With 10 parameters and 3 extra values, insertNp is 10 and the extra values sit at 10
    // to 12.
    out.insertNp[s] = count;
    values.reserve ((size_t) (count + extras + InsertEffect::numExtraKeySources));

    for (int i = 0; i < count; ++i)
        values.push_back ((double) effect->param (i));

    for (int i = 0; i < extras; ++i)
        values.push_back (effect->extraValue (i));

    // Key sources take the place of extra values, so they are written only when there are none. If
    // no source is set they are left out, and the apply reads the missing entries as -1.
    if (extras == 0 && effect->keyParamIndex() >= 0
        && std::any_of (std::begin (effect->extraKeySources), std::end (effect->extraKeySources),
                        [] (int source) { return source >= 0; }))
        for (auto source : effect->extraKeySources)
            values.push_back ((double) source);
}
} // namespace

bool& keepPluginStateInline() noexcept
{
    // One switch serves all captures, so whoever turns it off has to set it back, or later
    // captures store the pooled form too.
    static bool inlineState = true;
    return inlineState;
}

StripSettings captureStripSettings (ChannelStrip& strip)
{
    StripSettings out;

    out.inputId = strip.inputBox.getSelectedId();
    copyLeading (out.extraAppHashes, strip.extraAppHashes);
    copyLeading (out.extraInputIds, strip.extraInputIds);
    out.appMono = strip.appMono;
    out.inputGain = (double) strip.gainKnob.getValue();
    out.midiPort = strip.midiPortName;
    // Id 1 is channel 0. With nothing selected the box reports 0, and the -1 that gives is raised
    // to 0.
    out.midiChannel = std::max (0, strip.midiChannelBox.getSelectedId() - 1);
    out.phase = strip.phaseButton.getToggleState();
    out.hpf = strip.hpfKnob.getValue();
    out.lpf = strip.lpfKnob.getValue();
    out.hpfSc = strip.filterSc[0];
    out.lpfSc = strip.filterSc[1];
    out.outputId = strip.outputBox.getSelectedId();
    copyLeading (out.outputExtra, strip.outputExtra);
    out.panValue = (double) strip.panKnob.getPan();
    out.panWidth = (double) strip.panKnob.getStereoWidth();
    out.panMode = strip.panKnob.getMode() == PanKnob::stereoPan ? 1 : 0;
    out.fader = strip.fader.getValue();
    out.meterSrc = strip.meterSource;

    for (int n = 0; n < ChannelStrip::numInsertSlots; ++n)
        captureInsert (strip, n, out);

    for (size_t n = 0; n < (size_t) ChannelStrip::numSendSlots; ++n)
    {
        out.sendId[n] = std::max (StripSettings::noSend, strip.sendBoxes[n].getSelectedId());
        out.sendLevel[n] = (double) strip.sendKnobs[n].getValue();
        out.sendPre[n] = strip.prePostButtons[n].getToggleState();
        out.sendMuted[n] = strip.sendKnobs[n].isMuted();
    }

    return out;
}

StripSettings ChannelStrip::currentStripSettings()
{
    return captureStripSettings (*this);
}

} // namespace ondrel
