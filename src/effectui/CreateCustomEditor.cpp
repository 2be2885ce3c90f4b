/*
 * Chooses the component that shows an effect, by its type id first and by its class second.
 * createCustomEditor() hands the built-in table to createEditorFromRows(), which runs the maker of
 * the first matching row. Several makers check the effect's class or parameter count and fall back
 * to the generic editor by themselves. An effect that gets no editor from a row is offered to the
 * plug-in seam, and the generic editor is the last resort, so the caller always gets a component.
 * The editors are built on a reference to the effect, which stays owned elsewhere.
 */
#include "effectui/CreateCustomEditor.h"

#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/TempoDetect.h"
#include "effects/framework/BusCompEffect.h"
#include "effects/framework/InsertEffect.h"
#include "effects/framework/StripGEffect.h"
#include "effects/framework/VuMeterEffect.h"
#include "effects/space/EnvShaper.h"
#include "effects/space/Eq32Effect.h"
#include "effects/space/HarmonizerEffect.h"
#include "effects/space/MeterEffect.h"
#include "effects/space/SpectrumEffect.h"
#include "effects/space/TapeStopEffect.h"
#include "effectui/PluginSeam.h"
#include "effectui/StripContent.h"
#include "effectui/graphs/CableOutEditor.h"
#include "effectui/graphs/EnvShaperEditor.h"
#include "effectui/graphs/Eq32Editor.h"
#include "effectui/graphs/EqEditor.h"
#include "effectui/graphs/HarmonizerEditor.h"
#include "effectui/graphs/MeterEditor.h"
#include "effectui/graphs/SpectrumEditor.h"
#include "effectui/graphs/TempoDetectEditor.h"
#include "effectui/panels/BassContourEditor.h"
#include "effectui/panels/BusCompEditor.h"
#include "effectui/panels/ConsoleEqEditor.h"
#include "effectui/panels/MultibandCompEditor.h"
#include "effectui/panels/PassiveEqEditor.h"
#include "effectui/panels/PlateReverbEditor.h"
#include "effectui/panels/StripGEditor.h"
#include "effectui/panels/SubBoosterEditor.h"
#include "effectui/panels/TapeStopEditor.h"
#include "effectui/panels/VinylNoiseEditor.h"
#include "effectui/panels/VuMeterEditor.h"
#include "hardware/CableOutSink.h"

namespace ondrel
{

namespace
{
/** The Output Router's maker: Editor (effect, the same object as CableOut::Sink), else
    the generic editor. */
template <typename Editor>
std::unique_ptr<juce::Component> makeEditorWithSink (InsertEffect& effect)
{
    // The cast looks at the object's real class, so the sink is a second view of the same effect
    // and not a new object. The editor gets both views, and both end with the effect.
    if (auto* sink = dynamic_cast<CableOut::Sink*> (&effect))
        return std::make_unique<Editor> (effect, *sink);

    return std::make_unique<GenericEffectEditor> (effect);
}

/** The FX Chain's view over a new model of the chain (the generic editor for any other
    effect that would carry its type id). */
std::unique_ptr<juce::Component> makeFxChainEditor (InsertEffect& effect)
{
    // The view takes ownership of the model, while the model gets only a plain pointer to the
    // chain. Each call makes a new model, so the chain has to outlive the view.
    if (auto* chain = dynamic_cast<EffectStrip::Effect*> (&effect))
        return std::make_unique<StripContent> (std::make_unique<EffectStrip::FxModel> (chain));

    return std::make_unique<GenericEffectEditor> (effect);
}

/* One row per type id, tested in this order. */
const EditorRow editorTable[] = {
    { EffectTypeId::eq,                  &makeEditorAs<EqEffect, EqEditor>,                 "EqEditor" },
    { EffectTypeId::tempoDetector,       &makeEditorAs<TempoDetect, TempoDetectEditor>,     "TempoDetectEditor" },
    { EffectTypeId::meter,               &makeEditorAs<MeterEffect, MeterEditor>,           "MeterEditor" },
    { EffectTypeId::spectrum,            &makeEditorAs<SpectrumEffect, SpectrumEditor>,     "SpectrumEditor" },
    { EffectTypeId::harmonizer,          &makeEditorAs<HarmonizerEffect, HarmonizerEditor>, "HarmonizerEditor" },
    { EffectTypeId::eq32,                &makeEditorAs<Eq32Effect, Eq32Editor>,             "Eq32Editor" },
    { EffectTypeId::outputRouter,        &makeEditorWithSink<CableOutEditor>,               "CableOutEditor" },
    { EffectTypeId::envShaper,           &makeEditorAs<EnvShaperEffect, EnvShaperEditor>,   "EnvShaperEditor" },
    { EffectTypeId::fxChain,             &makeFxChainEditor,                                "StripContent" },
    { EffectTypeId::channelStrip,        &makeEditorAs<StripGEffect, StripGEditor>,         "StripGEditor" },
    { EffectTypeId::vuMeter,             &makeEditorAs<VuMeterEffect, VuMeterEditor>,       "VuMeterEditor" },
    { EffectTypeId::subBooster,          &makeEditorWithParams<14, SubBoosterEditor>,       "SubBoosterEditor" },
    { EffectTypeId::passiveEq,           &makeEditor<PassiveEqEditor>,                      "PassiveEqEditor" },
    { EffectTypeId::consoleEq,           &makeEditor<ConsoleEqEditor>,                      "ConsoleEqEditor" },
    { EffectTypeId::plateReverb,         &makeEditor<PlateReverbEditor>,                    "PlateReverbEditor" },
    { EffectTypeId::bassContour,         &makeEditor<BassContourEditor>,                    "BassContourEditor" },
    { EffectTypeId::masterBusY,          &makeEditorAs<BusCompEffect, BusCompEditor>,       "BusCompEditor" },
    { EffectTypeId::vinylNoise,          &makeEditor<VinylNoiseEditor>,                     "VinylNoiseEditor" },
    { EffectTypeId::tapeStop,            &makeEditorAs<TapeStopEffect, TapeStopEditor>,     "TapeStopEditor" },
    { EffectTypeId::multibandCompressor, &makeEditor<MultibandCompEditor>,                  "MultibandCompEditor" },
};
} // namespace

//==============================================================================
EditorRows editorRows() noexcept
{
    // Points into the static table, so the result stays valid for the whole run. The count comes
    // from the array itself, and a new row needs no other change here.
    return { editorTable, std::size (editorTable) };
}

// The first match wins, so a later row with the same type id would not be reached. The result
// points into the caller's table and is valid only as long as that table.
const EditorRow* findEditorRow (EditorRows rows, int typeId) noexcept
{
    for (const auto& row : rows)
        if (row.typeId == typeId)
            return &row;

    return nullptr;
}

std::unique_ptr<juce::Component> createEditorFromRows (EditorRows rows, InsertEffect& effect)
{
    // A row settles the matter only if it yields an editor. A missing row, a row without a maker
    // and a maker that returns null all go on to the steps below. A row that does yield one wins
    // even for a hosted plug-in with that type id.
    if (const auto* row = findEditorRow (rows, effect.typeId()); row != nullptr && row->make != nullptr)
        if (auto editor = row->make (effect))
            return editor;

    auto& seam = EffectUi::pluginSeam();

    // A hosted plug-in is known by its class, not by its type id.
    if (seam.isHostedPlugin (effect))
        if (auto holder = seam.createPluginEditorHolder (effect))
            return holder;

    // Reached by effects without a usable row that are not hosted plug-ins, and by plug-ins for
    // which the seam returned no holder.
    return std::make_unique<GenericEffectEditor> (effect);
}

std::unique_ptr<juce::Component> createCustomEditor (InsertEffect& effect)
{
    // Passing the rows in as an argument keeps the choice itself independent of the built-in
    // table, so another set of rows goes through the same steps.
    return createEditorFromRows (editorRows(), effect);
}

} // namespace ondrel
