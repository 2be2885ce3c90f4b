/*
 * Picks and builds the visual for an effect from a constant table keyed by effect type id.
 * createVisual asks findVisualRow for the row, then createVisualFromRow takes the caption for the
 * effect's id, calls the row's maker and applies the row's title mode. Both steps rest on
 * captionFor, where a null answer, and not an empty caption, means that the row does not serve the
 * id. The table is the only shared data and never changes; an id without a row ends in a null
 * pointer that the caller must expect.
 */
#include "effectui/CreateVisual.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/visuals/ColourVisual.h"
#include "effectui/visuals/DeEsserVisual.h"
#include "effectui/visuals/DelayVisual.h"
#include "effectui/visuals/DuckingVisual.h"
#include "effectui/visuals/FeedbackVisual.h"
#include "effectui/visuals/GateReverbVisual.h"
#include "effectui/visuals/HistoryVisual.h"
#include "effectui/visuals/HumVisual.h"
#include "effectui/visuals/LipSyncVisual.h"
#include "effectui/visuals/LoudnessVisual.h"
#include "effectui/visuals/ModVisual.h"
#include "effectui/visuals/NonLinVisual.h"
#include "effectui/visuals/PitchVisual.h"
#include "effectui/visuals/ReverbVisual.h"
#include "effectui/visuals/SampleDelayVisual.h"
#include "effectui/visuals/ToneVisual.h"
#include "effectui/visuals/TransferVisual.h"
#include "effectui/visuals/VocalVerbVisual.h"
#include "effectui/visuals/VoiceVisual.h"

namespace ondrel
{

namespace
{
using T = VisualTitle;

/*
    One row per visual class, with the type ids it serves and their captions. A row whose
    class is still to come names it in a comment and makes nothing yet; building the class
    puts its maker in place of the null (makeVisual<Class>, or a one-line lambda for a class
    that takes more than the effect and caption).
*/
const VisualRow visualTable[] = {
    { { { EffectTypeId::gate, "Detector" } },             T::translated, &makeHistoryVisual<false> /* detector mode */ },
    { { { EffectTypeId::limiter, "Waveform" } },          T::translated, &makeHistoryVisual<true> /* waveform mode */ },
    { { { EffectTypeId::compressor, "Transfer" }, { EffectTypeId::compander, "Transfer" },
        { EffectTypeId::expander, "Transfer" } },         T::asGiven,    &makeVisual<TransferVisual> },
    { { { EffectTypeId::reverb, "Decay" } },              T::asGiven,    &makeVisual<ReverbVisual> },
    { { { EffectTypeId::delay, "Taps" } },                T::asGiven,    &makeVisual<DelayVisual> },
    { { { EffectTypeId::chorus, "Voices" }, { EffectTypeId::autoPan, "Position" }, { EffectTypeId::phaser, "Sweep" },
        { EffectTypeId::flanger, "Sweep" }, { EffectTypeId::tremolo, "LFO" } },
                                                          T::translated, &makeVisual<ModVisual> },
    { { { EffectTypeId::deEsser, "Band" } },              T::asGiven,    &makeVisual<DeEsserVisual> },
    { { { EffectTypeId::distortion, "Transfer" }, { EffectTypeId::saturator, "Transfer" },
        { EffectTypeId::analogWarmer, "Transfer" } },     T::asGiven,    &makeVisual<ColourVisual> },
    { { { EffectTypeId::testTone, "Wave" } },             T::asGiven,    &makeVisual<ToneVisual> },
    { { { EffectTypeId::ducking, "Key and reduction" } }, T::translated, &makeVisual<DuckingVisual> },
    { { { EffectTypeId::gateReverb, "Gate" } },           T::asGiven,    &makeVisual<GateReverbVisual> },
    { { { EffectTypeId::nonLinReverb, "Reflections" } },  T::asGiven,    &makeVisual<NonLinVisual> },
    { { { EffectTypeId::vocalReverb, "Voice and tail" } }, T::translated, &makeVisual<VocalVerbVisual> },
    { { { EffectTypeId::lipSyncDelay, "Delay" } },        T::accessible, &makeVisual<LipSyncVisual> },
    { { { EffectTypeId::humRemover, "Notch comb" } },     T::translated, &makeVisual<HumVisual> },
    { { { EffectTypeId::loudnessTarget, "Loudness" } },   T::accessible, &makeVisual<LoudnessVisual> },
    { { { EffectTypeId::feedbackKiller, "Notches" } },    T::accessible, &makeVisual<FeedbackVisual> },
    { { { EffectTypeId::voiceChanger, "Pitch / Formant pad" } }, T::translated, &makeVisual<VoiceVisual> },
    { { { EffectTypeId::pitchCorrector, "Detected note" } }, T::accessible, &makeVisual<PitchVisual> },
    { { { EffectTypeId::sampleDelay, "Delay" } },         T::accessible, &makeVisual<SampleDelayVisual> },
};
} // namespace

//==============================================================================
const char* VisualRow::captionFor (int typeId) const noexcept
{
    // An unused entry has id 0 and an empty but non-null caption. Without this test the first row,
    // which fills one of its five entries, would claim an effect of that id.
    if (typeId == EffectTypeId::none)   // the unused entries of a row
        return nullptr;

    // The scan covers all five entries and does not stop at the first unused one; should an id
    // stand twice in a row, the first caption wins.
    for (const auto& entry : entries)
        if (entry.typeId == typeId)
            return entry.caption;

    return nullptr;
}

// The pointer leads into the constant table, so it stays valid and nobody frees it. Rows are tried
// in order: for a flanger the first five answer null and the sixth answers "Sweep", which ends the
// search.
const VisualRow* findVisualRow (int typeId) noexcept
{
    for (const auto& row : visualTable)
        if (row.captionFor (typeId) != nullptr)
            return &row;

    return nullptr;
}

std::unique_ptr<Visual> createVisualFromRow (const VisualRow& row, InsertEffect& effect)
{
    // Looked up again from the effect itself, because a caller may pass a row that does not serve
    // this effect.
    const auto* text = row.captionFor (effect.typeId());

    // Both tests must come before the maker is called: a null function pointer cannot be called,
    // and a null text cannot become a string.
    if (row.make == nullptr || text == nullptr)
        return nullptr;

    const juce::String caption (juce::CharPointer_UTF8 { text });
    // Only a translated row hands the maker a translated caption: a chorus gets translate
    // ("Voices"), a compressor plain "Transfer".
    auto visual = row.make (effect, row.title == VisualTitle::translated ? translate (caption) : caption);

    // Here the visual keeps the plain caption it was made with, and only the title read by screen
    // readers is translated. The null test covers a maker that makes nothing.
    if (visual != nullptr && row.title == VisualTitle::accessible)
    {
        visual->setAccessible (true);
        visual->setTitle (translate (caption));
    }

    return visual;
}

std::unique_ptr<Visual> createVisual (InsertEffect& effect)
{
    if (const auto* row = findVisualRow (effect.typeId()))
        return createVisualFromRow (*row, effect);

    return nullptr;
}

} // namespace ondrel
