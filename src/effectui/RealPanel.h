#pragma once

#include "effectui/FxModel.h"
#include "effectui/PanelBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The panel that hosts the real editor of an FX Chain module (the editor the effect has
    in a window of its own), scaled to the slot's width, and carries every edit made in it
    into the chain's own parameters, key sources and toolbar flags on the view's tick.
    Message thread.
*/
class RealPanel : public PanelBase
{
public:
    /** Makes the editor of a module; the editor factory's createCustomEditor by default. */
    using EditorMaker = std::function<std::unique_ptr<juce::Component> (InsertEffect&)>;

    RealPanel (EffectStrip::Model& model, int catalogueIndex, EditorMaker maker = {});
    ~RealPanel() override;

    /** Makes the editor again for the current module (after the EQ mode changed). */
    void rebuildEditor();
    /** Copies the module's values that changed since the last look into the chain. */
    void syncToChain();
    /** For the EQ entry: rebuilds when the EQ mode differs from the built one; true then. */
    bool refreshEqMode();

    void tick() override;
    int preferredHeight (int width) override;
    void resized() override;

    juce::Component* getEditor() const noexcept { return editor.get(); }
    float editorScale() const noexcept;
    int getNaturalWidth() const noexcept  { return naturalWidth; }
    int getNaturalHeight() const noexcept { return naturalHeight; }

private:
    EffectStrip::Model* model;
    EditorMaker editorMaker;
    std::unique_ptr<juce::Component> editor;
    std::vector<float> lastValues;
    int naturalWidth = 0, naturalHeight = 0;
    bool builtDynamic = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealPanel)
};

} // namespace ondrel
