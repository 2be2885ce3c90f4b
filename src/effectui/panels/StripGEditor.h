#pragma once

#include "effectui/panels/CapKnob.h"
#include "effectui/panels/Curve.h"
#include "effectui/panels/HMeter.h"
#include "effectui/panels/PanelPill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace ondrel
{

class StripGEffect;

//==============================================================================
/**
    The Channel Strip effect (type 42) as one console panel, 720 x 763: a header, five
    titled sections (input and filters across the top; the four-band equaliser with its
    response curve at the left; expander/gate, compressor and limiter/output at the right)
    and a panel of three horizontal meters (expander/gate and compressor gain reduction,
    output level) at the bottom.

    Every parameter is a coloured-cap knob, a row of pills or a lamp switch, all children of
    the editor itself; a section is only a painted panel and a list of placements. A knob,
    pill or lamp writes its parameter at once, clamped to its range. The 33 ms timer first
    brings every control back in line with the effect without notification (HPF and LPF at
    their ends read "OFF"; with "Comp Auto Rel" on, Comp Release is greyed and reads
    "AUTO"), then updates the EXP, COMP and OUT meters; only what changed is repainted (the
    curve when an EQ value changed, a meter's moved part). Pills and lamps are announced to a
    screen reader only while one runs. Message thread; the effect outlives the editor.
*/
class StripGEditor : public juce::Component, public juce::Timer
{
public:
    /** One titled panel: the controls placed in it (relative to its top-left corner). */
    struct Placement
    {
        juce::Component* component = nullptr;
        juce::Rectangle<int> area;
    };

    struct Section
    {
        juce::String title;
        juce::Rectangle<int> bounds;
        std::vector<Placement> items;
        int height = 100;
        bool visible = true;
    };

    explicit StripGEditor (StripGEffect& effect);
    ~StripGEditor() override;

    static constexpr int editorWidth = 720;
    static constexpr int timerIntervalMs = 33;

    //==============================================================================
    /** What the timer does: sync from the effect, then the EXP, COMP and OUT meters. */
    void timerCallback() override;

    /** Brings every control in line with the effect without notification. */
    void syncFromEffect();

    void paint (juce::Graphics&) override;

    //==============================================================================
    const std::vector<Section>& getSections() const noexcept { return sections; }
    const juce::OwnedArray<StripGPanel::CapKnob>& getKnobs() const noexcept { return knobs; }
    const juce::OwnedArray<StripGPanel::PanelPill>& getPills() const noexcept { return pills; }
    const juce::OwnedArray<StripGPanel::LampButton>& getLamps() const noexcept { return lamps; }
    const juce::OwnedArray<juce::Label>& getLabels() const noexcept { return labels; }
    juce::Rectangle<int> getMeterPanel() const noexcept { return meterPanel; }

    /** The knob of parameter `paramIndex`, or null. */
    StripGPanel::CapKnob* findKnob (int paramIndex) const noexcept;

    /** The pills of parameter `paramIndex`, in choice order. */
    std::vector<StripGPanel::PanelPill*> findPills (int paramIndex) const;

    /** The lamp of parameter `paramIndex`, or null. */
    StripGPanel::LampButton* findLamp (int paramIndex) const noexcept;

    StripGPanel::Curve curve;
    StripGPanel::HMeter expMeter;
    StripGPanel::HMeter compMeter;
    StripGPanel::HMeter outMeter;

    /** The name label's text of a parameter name: what follows its first blank (all of it
        without one, "Out " removed from "Out Trim"), in capitals. */
    static juce::String knobNameText (const juce::String& paramName);

    /** The knob cap colour of parameter `paramIndex`. */
    static juce::uint32 capColourFor (int paramIndex) noexcept;

    static constexpr juce::uint32 backgroundColour = 0xff17171a;
    static constexpr juce::uint32 sectionColour = 0xff1d1e21;
    static constexpr juce::uint32 lampColour = 0xffe8e8e8;
    static constexpr juce::uint32 nameColour = 0xff9b9da3;
    static constexpr juce::uint32 valueColour = 0xffd9dadc;
    static constexpr float disabledAlpha = 0.4f;

private:
    void addKnob (Section& section, int paramIndex, juce::Point<int> at);
    void addPills (Section& section, int paramIndex, juce::Rectangle<int> area, const juce::StringArray& texts, bool vertical);
    void addLamp (Section* section, int paramIndex, juce::Rectangle<int> area, const juce::String& text, juce::uint32 colour);
    void buildSections();
    void layoutSections();
    void placeSection (Section& section, juce::Point<int> origin, int width);
    juce::String knobValueText (const StripGPanel::CapKnob& knob, double value, bool enabled) const;
    void storeParam (int paramIndex, float value);

    StripGEffect& effect;
    std::vector<Section> sections;
    juce::OwnedArray<StripGPanel::CapKnob> knobs;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<StripGPanel::LampButton> lamps;
    juce::OwnedArray<StripGPanel::PanelPill> pills;
    std::vector<std::pair<juce::Button*, int>> pillRefs;
    std::vector<std::pair<juce::Button*, int>> lampRefs;
    std::vector<int> pillParams;
    juce::Rectangle<int> meterPanel;

    /** What each knob's value label shows, to make its text only when that changes. */
    struct ShownKnob
    {
        double value = 0.0;
        bool enabled = true, valid = false;
    };

    std::vector<ShownKnob> shownKnobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripGEditor)
};

} // namespace ondrel
