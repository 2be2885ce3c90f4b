#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/EffectKnob.h"
#include "effectui/Visual.h"
#include "ui/ArrowSafeComboBox.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The editor of every effect without a hand-drawn one: one control per parameter, built
    from the effect's ParamDef table, grouped into captioned sections, with the effect
    family's visual (createVisual) on top or at the left, gain-reduction meters and an
    output meter in a column on the right.

    Controls by parameter: a choice list "Off|On" over 0..1 is a switch; a list of two to
    four choices that fills the range is a choice button that steps through them; a list
    of up to eight choices of a pill-style parameter (pillStyleOf) is a row of pills (picture
    pills for the Non-Lin Reverb's "Shape"); "@key" is a key-source row (combo box and "+"
    button for extra sources); everything else is an EffectKnob whose text shows the value
    (or the option name).

    Every 33 ms it lets the effect do its message-thread work (updateOffAudioThread),
    brings the controls to the effect's values, refreshes the key rows every 15th tick,
    lets the gain-reduction bars fall back 1.5 dB a tick and takes the output peaks (one
    atomic exchange each). A tick allocates nothing while values stay unchanged, apart from
    the key-row refresh. Controls whose enabled-if condition does not hold are disabled at
    alpha 0.35. Writes go through setParamClamped. Message thread; the effect outlives the
    editor.
*/
class GenericEffectEditor : public juce::Component,
                            public juce::Timer
{
public:
    /** Control kinds. */
    enum Kind
    {
        knobKind = 0,
        switchKind = 1,
        choiceKind = 2,
        keyRowKind = 3,
        pillRowKind = 4
    };

    /** The key-source chooser: calls beforeList just before it shows its list. */
    class LazyCombo : public ArrowSafeComboBox
    {
    public:
        std::function<void()> beforeList;
        void showPopup() override;
    };

    /** The controls of one parameter; which of them are used depends on `kind`. */
    struct ParamKnob
    {
        explicit ParamKnob (const ParamDef& def);

        EffectKnob knob;
        juce::TextButton toggle;
        LazyCombo combo;
        std::vector<KeyOption> keyEntries;   ///< the last full list the combo showed
        juce::TextButton extraButton;
        juce::OwnedArray<juce::Button> pills;
        bool picture = false;
        juce::Label valueLabel;
        juce::Label nameLabel;
        int kind = knobKind;
        juce::String keySignature;           ///< the content last put into the combo

        float shownValue = 0.0f;             ///< the value a choice button's text was made from
    };

    /** One captioned group of consecutive parameters. */
    struct Section
    {
        juce::String caption;
        int first = 0;
        int count = 0;
        juce::Rectangle<int> bounds;
        int total = 0;   ///< the sum of the controls' weights, and 8
    };

    /** How the sections are packed into rows for a width. */
    struct RowPlan
    {
        std::vector<int> rowOf;      ///< per section
        std::vector<int> offsetOf;   ///< per section, within its row
        int rows = 1;
        int usable = 0;              ///< the width available for sections
        int visualWidth = 0;         ///< the visual at the left; 0 when none or on top
        bool visualOnTop = false;
    };

    //==============================================================================
    /** The editor of `effect`, sized for it (at least 560 wide), its timer started. */
    explicit GenericEffectEditor (InsertEffect& effect);
    ~GenericEffectEditor() override;

    /** The pill style of a choice parameter: 0 none, 1 text pills, 2 picture pills. */
    static int pillStyleOf (int typeId, const juce::String& paramName);

    /** The kind of control the editor makes for parameter `def` of an effect of `typeId`. */
    static int kindOf (int typeId, const ParamDef& def);

    /** The width a control of parameter `def` takes: 124 for a key row, (76 or 58) per
        pill + 8 for a pill row, else 62. */
    static int controlWeight (int typeId, const ParamDef& def);

    //==============================================================================
    /** Brings every control to the effect's current values; runs updateEnablement when a
        knob, switch or choice text changed. */
    void syncFromEffect();

    /** Enables each control with an enabled-if parameter while that parameter's value,
        rounded, equals its enabled-if value; disabled controls are drawn at alpha 0.35. */
    void updateEnablement();

    //==============================================================================
    /** Fills the key row's combo: with `full` the effect's whole key-source list (kept in
        keyEntries), else "Internal" and the current source only. Rebuilt only when its
        content changed; a current source that is not in the list is shown as
        "(not available)" after a separator. */
    void fillKeyCombo (ParamKnob& row, int paramIndex, bool full);

    /** The "+" button's text ("+", "+2") and colour from the extra sources in use. */
    void updateExtraButton (ParamKnob& row);

    /** The menu of extra key sources for the key row of `paramIndex`. */
    juce::PopupMenu buildExtraKeysMenu (int paramIndex);

    /** Opens buildExtraKeysMenu asynchronously at the row's "+" button. */
    void showExtraKeysMenu (ParamKnob& row, int paramIndex);

    /** Carries out a result of the extra key-source menu (0 nothing, 1 clear, 10 + id
        toggles that source), then refreshes the button and opens the menu again while
        the button is showing. */
    void applyExtraKeyChoice (int paramIndex, int result);

    //==============================================================================
    /** The row plan for width `width`. */
    RowPlan planRows (int width) const;

    /** The editor's height for width `width`. */
    int heightForWidth (int width) const;

    /** The smallest width at which every section fits. */
    int minimumWidth() const;

    /** The width of the gain-reduction column: 0, 59 or 79. */
    int meterColumnWidth() const noexcept;

    /** Places the visual, the sections and the meters for the current size. */
    void arrangeSections();

    /** Places the controls inside their sections. */
    void layoutSections();

    //==============================================================================
    InsertEffect& getEffect() const noexcept { return effect; }
    Visual* getVisual() const noexcept { return visual.get(); }
    const juce::OwnedArray<ParamKnob>& getControls() const noexcept { return knobs; }
    const std::vector<Section>& getSections() const noexcept { return sections; }
    int getNumGrMeters() const noexcept { return numGrMeters; }
    juce::Rectangle<int> getGrArea() const noexcept { return grArea; }
    juce::Rectangle<int> getMeterArea() const noexcept { return meterArea; }
    float grShownLevel (int i) const noexcept { return grShown[i & 1]; }
    float outShownLevel (int channel) const noexcept { return outShown[channel & 1]; }
    float peakHoldLevel() const noexcept { return peakHold; }
    const juce::String& getPeakText() const noexcept { return peakText; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    void buildControl (ParamKnob& row, int index);
    void buildToggle (ParamKnob& row, int index, const ParamDef& def);
    void buildPills (ParamKnob& row, int index, const ParamDef& def);
    void buildKeyRow (ParamKnob& row, int index);
    void refreshToggle (ParamKnob& row, int index);
    void buildSections();
    void tickMeters();
    int largestSectionTotal() const noexcept;
    void paintGrMeters (juce::Graphics& g) const;

    InsertEffect& effect;
    std::unique_ptr<Visual> visual;
    FaderMidi::ParamClicker clicker;
    juce::OwnedArray<ParamKnob> knobs;
    std::vector<Section> sections;
    bool hasGrMeter = false;
    int numGrMeters = 0;
    juce::Rectangle<int> grArea;
    float grShown[2] = { 0.0f, 0.0f };
    juce::Rectangle<int> meterArea;
    float outShown[2] = { -100.0f, -100.0f };
    float peakHold = -100.0f;
    juce::String peakText { "-inf" };
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericEffectEditor)
};

} // namespace ondrel
