/*
 * Shows a module's own editor at its natural size under a scaling transform and passes changed
 * values on to the model. rebuildEditor makes the editor, measures it and takes a snapshot of the
 * module's values; syncToChain later compares against that snapshot and sends each difference to
 * the matching setter. The panel polls on tick rather than listening to the editor, and
 * refreshEqMode is a separate call that tick doesn't make.
 */
#include "effectui/RealPanel.h"

#include "effects/framework/FxChainParams.h"
#include "effectui/CreateCustomEditor.h"
#include "ui/DrawnText.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

RealPanel::RealPanel (EffectStrip::Model& m, int index, EditorMaker maker)
    : PanelBase (index), model (&m), editorMaker (std::move (maker))
{
    if (! editorMaker)
        editorMaker = [] (InsertEffect& effect) { return createCustomEditor (effect); };

    rebuildEditor();
}

RealPanel::~RealPanel()
{
    editor.reset();
}

void RealPanel::rebuildEditor()
{
    // Everything is reset first, so a module that is null leaves a consistent empty panel: scale
    // 1, minimum width 0 and preferred height 40.
    editor.reset();
    naturalWidth = naturalHeight = 0;
    minScale = 0.0f;
    lastValues.clear();

    auto* module = model->moduleEffect (catalogueIndex);
    // Recorded before the null return, so that refreshEqMode doesn't rebuild again and again for a
    // missing module.
    builtDynamic = catalogueIndex == EffectStrip::FxChainParams::eqPosition && model->isDynamicEq();

    if (module == nullptr)
        return;

    model->wireInnerKey (module);
    editor = editorMaker (*module);

    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        naturalWidth = editor->getWidth();
        naturalHeight = editor->getHeight();

        // Measured once, by painting the editor as it first opens.
        if (const auto smallest = smallestTextHeight (*editor); smallest > 0.0f)
            minScale = std::min (1.0f, legibleTextHeight / smallest);
    }

    // Taken after the editor is made, so values set while making it don't count as edits.
    lastValues = module->currentParamValues();
    resized();
}

float RealPanel::editorScale() const noexcept
{
    // With a natural width of 600 and a minScale of 0.75, a 300 px panel still gets 0.75, not 0.5,
    // and the editor is drawn 450 px wide, which is what minimumWidth returns.
    return naturalWidth > 0 ? std::max (minScale, (float) getWidth() / (float) naturalWidth) : 1.0f;
}

int RealPanel::minimumWidth()
{
    return naturalWidth > 0 ? (int) std::ceil ((float) naturalWidth * minScale) : 0;
}

void RealPanel::resized()
{
    // A panel not laid out yet (no width) leaves the editor as it is: a scale of 0 has
    // no inverse.
    if (editor == nullptr || naturalWidth <= 0 || editorScale() <= 0.0f)
        return;

    // The bounds stay at the natural size, so the editor lays itself out as in its own window and
    // only the transform shrinks or enlarges it.
    editor->setBounds (0, 0, naturalWidth, naturalHeight);
    const auto scale = editorScale();
    editor->setTransform (juce::AffineTransform::scale (scale));
}

int RealPanel::preferredHeight (int width)
{
    if (naturalWidth <= 0)
        return 40;

    const auto scale = std::max (minScale, (float) width / (float) naturalWidth);
    return (int) std::ceil ((float) naturalHeight * scale);
}

void RealPanel::tick()
{
    // Tested first, so a tick never asks for the effect of a module not yet created.
    if (model->isModuleCreated (catalogueIndex))
        syncToChain();
}

void RealPanel::syncToChain()
{
    auto* module = model->moduleEffect (catalogueIndex);

    // A snapshot of another length can't be compared index by index; nothing is sent until a
    // rebuild takes a new one.
    if (module == nullptr || (int) lastValues.size() != module->numParams())
        return;

    const int key = module->keyParamIndex();
    int toolbar = -2;   // looked up at the first change
    constexpr int firstBand = EffectStrip::FxChainParams::firstDynamicBandIndex;
    constexpr int bandCount = EffectStrip::FxChainParams::numEqBandParams;

    for (int j = 0; j < module->numParams(); ++j)
    {
        const float v = module->param (j);

        // NaN never equals itself, so it counts as a change.
        if (v == lastValues[(size_t) j])
            continue;

        lastValues[(size_t) j] = v;

        if (toolbar == -2)
            toolbar = module->findToolbarParam();

        // The first match wins, so the key and toolbar parameters never reach setInnerValue. The
        // key value is rounded, 2.6 giving 3, and one that isn't finite counts as 0.
        if (j == key)
            model->setModuleKeySource (catalogueIndex, (int) std::lround (std::isfinite (v) ? v : 0.0f));
        else if (j == toolbar)
            model->setModuleToolbarFlag (catalogueIndex, v >= 0.5f);
        else if (catalogueIndex == EffectStrip::FxChainParams::eqPosition && j >= firstBand)
        {
            if (j < firstBand + bandCount)
                model->setDynEqBandValue (j - firstBand, v);
        }
        else if (! (model->innerValue (catalogueIndex, j) == v))
            model->setInnerValue (catalogueIndex, j, v);
    }
}

bool RealPanel::refreshEqMode()
{
    if (catalogueIndex != EffectStrip::FxChainParams::eqPosition || model->isDynamicEq() == builtDynamic)
        return false;

    rebuildEditor();
    return true;
}

} // namespace ondrel
