#pragma once

#include "effects/space/EnvShaper.h"
#include "effectui/KeySourceBox.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/graphs/CurveView.h"
#include "effectui/panels/KnobBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The Env Shaper's editor, 780 x 520 and fixed: the CURVE section (the curve view with
    its five tool buttons, the snap button, seven preset curves, the edit menu and the
    zoom buttons), TIMING (Tempo or Key trigger, Note, Depth, Smooth, Offset and Mix),
    KEY (Thr, Hold, Key LP and the key source) and the output meter. The knobs that the
    trigger leaves unused are dimmed and disabled.

    Every 33 ms it hands the effect's cycle position to the curve view as its playhead;
    every tenth tick it resynchronises the knobs, the key source list and the curve.
    Message thread; the effect outlives the editor.
*/
class EnvShaperEditor : public juce::Component,
                        public juce::Timer
{
public:
    static constexpr int editorWidth = 780;
    static constexpr int editorHeight = 520;
    static constexpr int toolRadioGroup = 8801;

    using KnobCell = KnobBank::Item;

    /** Edit-menu item ids. */
    enum EditItem
    {
        sineItem = 10, triangleItem, sawItem, squareItem, expItem,
        invertItem = 20, reverseItem, smoothItem,
        stepsItemBase = 100
    };

    static const juce::Rectangle<int> curveArea, timingArea, keyArea, meterArea;

    explicit EnvShaperEditor (EnvShaperEffect& effect);
    ~EnvShaperEditor() override;

    /** Trigger := Tempo (0) or Key (1), announced, then resynchronised. */
    void setTrigger (int index);

    /** The snap button's text from the snap table. */
    void updateSnapButton();

    /** Knobs, trigger buttons, dimming, the key source box and the curve from the effect. */
    void syncFromEffect();

    /** Opens the edit menu below the edit button. */
    void showEditMenu();

    /** The edit menu as showEditMenu opens it. */
    juce::PopupMenu buildEditMenu() const;

    /** Applies an edit-menu result (0: nothing). */
    void applyEditChoice (int result);

    /** The 64 samples of shape item 10 .. 14 (Sine, Triangle, Saw, Square, Exp). */
    static CurveView::Samples shapeSamples (int item);

    /** Snap divisions of snap index 0 .. 4: 0, 4, 8, 16, 32. */
    static int snapDivisionsOf (int snapIndex) noexcept;

    //==============================================================================
    CurveView& getCurve() noexcept { return curve; }
    KeySourceBox& getKeySource() noexcept { return keySource; }
    OutLevelMeter& getOutputMeter() noexcept { return outputMeter; }
    KnobCell* findKnobCell (int paramIndex) const noexcept;
    int getSnapIndex() const noexcept { return snapIndex; }

    std::array<juce::TextButton, 2> triggerButtons;
    std::array<juce::TextButton, 5> toolButtons;
    juce::TextButton snapButton, editButton, zoomOutButton { "-" }, zoomInButton { "+" };
    std::vector<std::unique_ptr<juce::TextButton>> presetButtons;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    KnobCell& addKnob (int paramIndex, juce::Rectangle<int> area);
    void say (const juce::String& text);

    EnvShaperEffect& effect;
    CurveView curve;
    OutLevelMeter outputMeter;
    KeySourceBox keySource;
    KnobBank knobBank;
    int snapIndex = 3;
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvShaperEditor)
};

} // namespace ondrel
