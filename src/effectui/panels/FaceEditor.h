#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/panels/FaceButton.h"
#include "effectui/panels/FaceKnob.h"
#include "effectui/panels/FaceNeedleMeter.h"
#include "ui/LearnClickers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The base of the editors drawn as the front panel of a studio unit: a metal plate
    1000 px wide with a streaked finish and four screws, metal knobs (Face::Knob) with
    printed scale marks, a caption and a live value readout under each, push buttons
    (Face::Button) and an optional needle meter (Face::NeedleMeter), plus the lettering
    that the subclass paints over the plate.

    A subclass only passes the plate's height and colours, declares its controls as
    KnobSpec and ButtonSpec records, optionally adds the meter and sets paintOverlay,
    then calls start, last in its constructor. Every control is placed once and bound to
    one parameter: a turned knob or a clicked button writes its value at once, clamped;
    a 16 ms timer steps the meter once a tick and brings every control back in line with
    the effect every 15th tick, without notification. Toggle buttons get right-click learn
    through the clicker; knobs have their own. Button changes are announced while a
    screen reader runs.

    With the environment variable ONDRELVU_SNAP non-empty, the needle is brought to rest
    at the current level (200 steps) before the timer starts; otherwise it starts at the
    right end and swings there. The streak texture is made once per plate size (the same
    pattern on every run) and only blitted afterwards. Message thread; the effect
    outlives the editor.
*/
class FaceEditor : public juce::Component,
                   public juce::Timer
{
public:
    /** One printed mark of a knob's scale. */
    struct ScaleMark
    {
        float value = 0.0f;   ///< the parameter value it marks, placed through the knob's own mapping
        juce::String label;   ///< the text printed there; empty prints nothing
    };

    /** One knob on the plate. */
    struct KnobSpec
    {
        int paramIndex = 0;
        float centreX = 0.0f, centreY = 0.0f;  ///< the knob's centre on the plate
        float size = 0.0f;                     ///< side of the knob's square (2 r + 6 for radius r)
        float markRadius = 0.0f;               ///< the scale's radius; 0 or less draws no scale
        int style = 2;                         ///< the spun-metal knob
        std::vector<ScaleMark> marks;
        juce::String caption;                  ///< printed below the knob
        float captionY = 0.0f;                 ///< the caption's vertical centre
        float markFontSize = 11.0f;
    };

    /** One button on the plate. */
    struct ButtonSpec
    {
        int paramIndex = 0;
        int onValue = -1;                ///< below 0: toggles 0/1; else sets this value (radio)
        juce::Rectangle<int> bounds;
        juce::String text;               ///< drawn by style 1
        juce::String name;               ///< component name, accessible title, start of the announcement
        juce::String helpText;           ///< accessible description
        int style = 1;                   ///< 1 push button with text, 3 round bezel with a lever
    };

    /** The plate's width. */
    static constexpr int faceWidth = 1000;

    /** Ticks of the 16 ms timer between two full syncs. */
    static constexpr int ticksPerSync = 15;

    /** Steps the needle is given before the timer starts when ONDRELVU_SNAP is set. */
    static constexpr int snapSteps = 200;

    /** The timer's interval in milliseconds. */
    static constexpr int tickMillis = 16;

    /** A plate of 1000 x `height` over `effect` (not started; the subclass calls start). */
    FaceEditor (InsertEffect& effect, int height, juce::Colour faceTop, juce::Colour faceBottom, juce::Colour ink);
    ~FaceEditor() override;

    //==============================================================================
    /** The subclass's lettering, painted last; empty by default. */
    std::function<void (juce::Graphics&)> paintOverlay;

    /** Adds one knob with its readout at ((int) centreX - 46, (int) captionY + 9, 92, 14). */
    void addKnob (const KnobSpec& spec);

    /** Adds one button; a toggle also gets right-click learn for its parameter. */
    void addButton (const ButtonSpec& spec);

    /** Shows the needle meter in `bounds`, its face chosen by `face` (asked on every sync)
        and stepped toward `level` (dB) on every tick. */
    void addNeedleMeter (juce::Rectangle<int> bounds, std::function<Face::NeedleMeter::Face()> face,
                         std::function<float()> level);

    /** Syncs, snaps the needle when ONDRELVU_SNAP asks for it, and starts the 16 ms timer. */
    void start();

    /** Brings every knob, readout, button and the meter's face in line with the effect. */
    void syncFromEffect();

    /** Rewrites the readouts of every knob of `paramIndex`. */
    void updateValueLabel (int paramIndex);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** The plate's streak texture for a size: transparent, with faint white and black
        streaks from juce::Random seeded 7, the same on every call. */
    static juce::Image makeStreakTexture (int width, int height);

    /** The scale marks of a 0..10 knob: nine marks 1.25 apart, labelled at 0, 5 and 10. */
    static std::vector<ScaleMark> faceStepMarks();

    /** One mark per text at the values 0, 1, 2 ..., for a choice parameter. */
    static std::vector<ScaleMark> labelMarks (const juce::StringArray& texts);

    /** Marks at -x, 0 and x labelled "-x", "0" and "+x" (x printed as an integer). */
    static std::vector<ScaleMark> symmetricMarks (float x);

    /** A style-2 knob record from its values. */
    static KnobSpec knobSpec (int paramIndex, float centreX, float centreY, float size, float markRadius,
                              std::vector<ScaleMark> marks, const juce::String& caption, float captionY,
                              float markFontSize);

    /** Draws `text` in the default typeface at `height` with `styleFlags` (juce::Font
        styles) and the extra kerning factor `kerning`, placed in `box` by `justification`:
        the lettering of the plates. */
    static void drawLettering (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, float height,
                               int styleFlags, float kerning, juce::Justification justification);

    /** The box (plate coordinates) of a mark's label: around the knob at markRadius + 15,
        moved outwards on the sides so longer labels clear the scale. */
    juce::Rectangle<int> markLabelBox (int knob, const ScaleMark& mark) const;

    //==============================================================================
    /** Readers for tests and subclasses. */
    InsertEffect& getEffect() const noexcept { return effect; }
    int getFaceHeight() const noexcept { return faceHeight; }
    juce::Colour getInk() const noexcept { return ink; }
    const juce::OwnedArray<Face::Knob>& getKnobs() const noexcept { return knobs; }
    const juce::OwnedArray<juce::Label>& getValueLabels() const noexcept { return valueLabels; }
    const juce::OwnedArray<Face::Button>& getButtons() const noexcept { return buttons; }
    const std::vector<KnobSpec>& getKnobSpecs() const noexcept { return knobSpecs; }
    const std::vector<ButtonSpec>& getButtonSpecs() const noexcept { return buttonSpecs; }
    Face::NeedleMeter& getMeter() noexcept { return meter; }
    bool hasMeterLevel() const noexcept { return (bool) meterLevel; }
    FaderMidi::ParamClicker& getClicker() noexcept { return clicker; }
    int getTickCount() const noexcept { return tickCount; }
    /** The texture the last paint used (null before the first paint). */
    const juce::Image& getTexture() const noexcept { return textureCache; }

    /** What a click on button `index` does (also its onClick). */
    void clickButton (int index);

    /** The colour of the readouts. */
    static constexpr juce::uint32 readoutColour = 0xffe9e9ec;

protected:
    /** The plate's gradient, texture, edges and screws (paint's first steps). */
    void paintPlate (juce::Graphics& g);

    /** Every knob's scale labels and caption in the ink colour. */
    void paintKnobLettering (juce::Graphics& g);

private:
    void updateMeterFace();

    InsertEffect& effect;
    int faceHeight;
    juce::Colour faceTop, faceBottom, ink;
    juce::OwnedArray<Face::Knob> knobs;
    juce::OwnedArray<juce::Label> valueLabels;
    juce::OwnedArray<Face::Button> buttons;
    std::vector<KnobSpec> knobSpecs;
    std::vector<ButtonSpec> buttonSpecs;
    Face::NeedleMeter meter;
    std::function<Face::NeedleMeter::Face()> meterFace;
    std::function<float()> meterLevel;
    FaderMidi::ParamClicker clicker;
    int tickCount = 0;
    juce::Image textureCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceEditor)
};

} // namespace ondrel
