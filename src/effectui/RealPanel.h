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

    The scale never goes below the one at which the editor's smallest text is 9 px (or
    below 1 when its text is that small already): a narrower slot is laid out wider
    instead (minimumWidth), so no module shrinks its labels past reading. Message thread.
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
    int minimumWidth() override;
    void resized() override;

    /** The smallest text height, in pixels, a module's editor is drawn at. */
    static constexpr float legibleTextHeight = 9.0f;

    juce::Component* getEditor() const noexcept { return editor.get(); }
    /** The scale the editor is drawn at: the panel's width over the editor's, but at
        least minimumScale. */
    float editorScale() const noexcept;
    /** The smallest scale that keeps the editor's text legible (0: it draws none). */
    float minimumScale() const noexcept { return minScale; }
    int getNaturalWidth() const noexcept  { return naturalWidth; }
    int getNaturalHeight() const noexcept { return naturalHeight; }

private:
    EffectStrip::Model* model;
    EditorMaker editorMaker;
    std::unique_ptr<juce::Component> editor;
    std::vector<float> lastValues;
    int naturalWidth = 0, naturalHeight = 0;
    float minScale = 0.0f;
    bool builtDynamic = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealPanel)
};

} // namespace ondrel
