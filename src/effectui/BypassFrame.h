#pragma once

#include "core/HelpTexts.h"
#include "effectui/AccentSource.h"
#include "effectui/EffectDialogs.h"
#include "effectui/KeySourceBox.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    The effect frame: the content of every effect window with bypass callbacks. Above the
    editor it has a 66 px header: a 36 px row of buttons (Undo, Redo, Copy, Paste, Reset,
    Bypass, On top, Reset Window, and for a hosted plug-in with a side-chain input its
    SIDECHAIN source box) and a 30 px preset bar ("<", the preset button, ">", Save).

    A built-in effect's editor keeps its designed size and is scaled uniformly into the
    space below the header; a hosted plug-in's editor is followed instead: the frame takes
    its height and its width, but never less than minimumWidth(), at which every header
    control is at least as wide as its text, and a narrower editor is centred. The strip's bypass state is the truth: the frame writes it through its
    callback and shows it again within 100 ms when it changed elsewhere.

    Plug-ins are reached only through EffectUi::pluginSeam(). Presets are the effect
    preset files under the documents folder. Message thread.
*/
class BypassFrame : public juce::Component,
                    public FaderMidi::FxOwner,
                    public EffectUi::AccentSource,
                    public OndrelHelp::Listener,
                    public juce::Timer
{
public:
    static constexpr int buttonRowHeight = 36;
    static constexpr int presetRowHeight = 30;
    static constexpr int headerHeight = buttonRowHeight + presetRowHeight;

    /** A frame around `editor` (owned) for `effect` (may be null), sized to the editor
        plus the header; its timer starts at 100 ms. */
    BypassFrame (std::unique_ptr<juce::Component> editor, InsertEffect* effect, std::function<bool()> isBypassed,
                 std::function<void (bool)> setBypassed);
    ~BypassFrame() override;

    //==============================================================================
    /** Replaces the editor by a new one from the editor factory for the same effect; the
        frame keeps its size. After Paste, Reset and preset loads. */
    void rebuildEditor();

    /** Paste is enabled while the clipboard holds settings of this effect's type. */
    void updatePasteEnabled();

    /** Resizes the window around a built-in editor that changed its own size to w x h, at
        the scale the window was last given a size at, where the display allows. */
    void adoptDesignSize (int width, int height);

    /** Places the editor in `area`: scaled and centred at its designed size for a built-in
        effect, else at its own size (hostedEditorSize), centred across the top of the area. */
    void layoutEditor (juce::Rectangle<int> area);

    /** The narrowest frame of a hosted plug-in at which every control of the header is at
        least its designed width and as wide as its text in its look-and-feel's font (the
        side-chain label and a source box of 160 px included); 0 for a built-in effect,
        whose window keeps the editor's proportions instead. */
    int minimumWidth() const;

    /** A hosted plug-in's editor size: what the editor last made itself, or what the
        window's constrainer settled on while the user resized it. */
    juce::Point<int> hostedEditorSize() const noexcept { return editorSize; }

    /** Sets that size (the window's constrainer, before the window takes its new size). */
    void setHostedEditorSize (juce::Point<int> size) noexcept { editorSize = size; }

    /** Sets the On top switch without notification (setEffectWindowsOnTop). */
    void showOnTop (bool onTop);

    //==============================================================================
    // The button actions.
    void toggleBypass();
    void toggleWindowsOnTop();
    void copySettings();
    void pasteSettings();
    void resetToDefaults();

    //==============================================================================
    // The preset bar.

    void setupPresetBar();
    void layoutPresetBar (juce::Rectangle<int> area);
    /** The preset button's text: the current preset (or "Default", "Preset" for a plug-in),
        drawn with the look-and-feel's down arrow after it. */
    void updatePresetButton();
    /** Keeps the name here and in the effect, so a reopened window shows it. */
    void setCurrentPreset (const juce::String& name);
    /** Loads the next (+1) or previous (-1) entry of the stepping list, wrapping around. */
    void stepPreset (int direction);
    /** Loads a preset by name; the empty name is the default settings. A preset that cannot
        be applied changes nothing and says so. */
    void loadPreset (const juce::String& name);
    /** The default of every parameter but the key source (built-in effects). */
    void loadDefaultPreset();
    /** FX Chain: the defaults with every slot emptied; the preset becomes "Empty". */
    void loadEmptyChain();
    void showPresetMenu();
    /** The Save Preset dialog; asks again before an existing preset is replaced. */
    void askPresetName();
    /** Saves the current settings (or the plug-in's state) under the name. */
    void savePreset (const juce::String& name);
    void renamePreset (const juce::String& oldName);
    void deletePreset (const juce::String& name);

    /** The preset menu for the preset list `names` (as showPresetMenu builds it). */
    juce::PopupMenu buildPresetMenu (const juce::StringArray& names);
    /** Acts on a result of the preset menu built from `names`. */
    void presetMenuChosen (int result, const juce::StringArray& names);
    /** The stepping list: the default (empty name) first for a built-in effect, then the presets. */
    juce::StringArray presetSteppingList() const;

    //==============================================================================
    InsertEffect* ownedEffect() const override { return effect; }
    juce::Colour accentColour() const override;
    void helpTextsChanged() override;

    bool isBuiltIn() const noexcept { return builtIn; }
    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }
    juce::Component* getEditor() const noexcept { return editor.get(); }
    KeySourceBox* getKeySourceBox() const noexcept { return keySourceBox.get(); }
    /** What shows in the key sources' place for a plug-in whose side-chain cannot be fed
        (visible only then). */
    const juce::Label& getNoKeyLabel() const noexcept { return noKeyLabel; }
    const juce::String& getCurrentPreset() const noexcept { return currentPreset; }
    bool isPresetBarShown() const noexcept { return presetBarShown; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void timerCallback() override;

    //==============================================================================
    // The controls, in their order of creation.
    FaderMidi::ParamClicker learnClicker;
    juce::TextButton undoButton, redoButton, resetWindowButton, onTopButton;
    juce::Label sidechainLabel, noKeyLabel;
    juce::TextButton bypassButton, copyButton, pasteButton, resetButton;
    juce::TextButton prevPresetButton, presetButton, nextPresetButton, savePresetButton;

private:
    bool hasEditButtons() const;
    bool isHostedPlugin() const;
    void savePresetAfterCheck (const juce::String& name);
    /** The effect's name for the preset files, with the preset base at the documents folder. */
    juce::String presetFolderName() const;

    /** The frame's size around a hosted editor of editorSize. */
    juce::Point<int> hostedFrameSize() const;

    bool builtIn = true;
    int designWidth = 0, designHeight = 0;
    // The scale the window was last given a size at (its first fit, the user, Reset
    // Window); an editor that changes its size returns to it where the display allows, so
    // a size that did not fit for a while does not shrink the window for good.
    double chosenScale = 0.0;
    bool adopting = false;
    juce::Point<int> editorSize;
    bool placingEditor = false;
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<KeySourceBox> keySourceBox;
    int keyRefreshTicks = 0;
    InsertEffect* effect = nullptr;
    std::function<bool()> isBypassed;
    std::function<void (bool)> setBypassed;
    juce::String currentPreset;
    bool presetBarShown = false;
    std::unique_ptr<EffectDialogs> dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassFrame)
};

} // namespace ondrel
