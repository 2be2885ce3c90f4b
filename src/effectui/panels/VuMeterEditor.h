#pragma once

#include "effects/framework/VuMeterEffect.h"
#include "effectui/DeviceLayer.h"
#include "effectui/EffectKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ondrel
{

/** The needle angle of a VU reading on the VU meter's faces, in degrees (0 up, clockwise):
    -55.12 at -20 VU, 25.44 at 0, 48.76 at +3, and a little further outside that range. */
float needleAngleForVu (float vu) noexcept;

//==============================================================================
/**
    The VU Meter (type 43), 870 x 424: two analogue needle faces (left and right) with a
    peak lamp each, and under them the calibration, mode and backlight buttons and the
    peak-hold knob. A 16 ms timer steps both needles by 1/60 s and reads the settings back
    every 30 ticks, so a preset or an undo shows within half a second. With ONDRELVU_SNAP
    set (not empty) the needles open at rest. Message thread; the effect outlives the editor.
*/
class VuMeterEditor final : public juce::Component,
                            private juce::Timer
{
public:
    static constexpr int editorWidth = 870;
    static constexpr int editorHeight = 424;

    //==============================================================================
    /**
        One needle face: a spring of 5 Hz damped to 0.82 of critical that follows the
        channel's reading (clamped to -24..+4 VU; a reading that is not finite counts as
        -24), the peak lamp and the calibration line. A step repaints only the needle's
        old and new place (bands of rows along both, not the box around them), and the lamp
        when it changed. The face as it looks without a needle, and as it looks under a
        needle and under a shadow that cover it (dial under them, hub, glass and backlight
        over them), are layers drawn once at the display's resolution (again when the
        backlight, the calibration, the size or the scale change). A repaint writes the
        pixels it reaches straight from them: the face, blended towards the shadow's and the
        needle's layer by how much of each pixel the shadow's and the needle's straight
        quads cover.
    */
    class Face final : public juce::Component
    {
    public:
        Face (VuMeterEffect& effect, int channel);
        ~Face() override;

        /** One step of 1/60 s, whatever the time between calls. */
        void tick();

        /** Shows the backlight and calibration, repainting only when they changed. */
        void setLook (bool backlightOn, int calibration);

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The dial without needle, glass, screws or lamp: bezel, face, scale and lettering. */
        void paintDial (juce::Graphics& g) const;

        /** What moves or lights over the dial: needle, hub, glass, screws and peak lamp. */
        void paintLive (juce::Graphics& g) const;

        /** What lies over the needle inside the face and never moves: hub, glass and backlight. */
        void paintGlass (juce::Graphics& g) const;

        /** The needle and its shadow, inside the face. */
        void paintNeedle (juce::Graphics& g) const;

        /** The screws, the peak lamp and its word, where the clip reaches them. */
        void paintFittings (juce::Graphics& g) const;

        /** The area the needle at `degrees` covers, shadow included. */
        juce::Rectangle<int> needleArea (float degrees) const noexcept;

        /** The pixels the needle covers at either of two angles, shadow included: one
            rectangle for each band of 16 rows it crosses, inside the boxes of needleArea(). */
        struct NeedleBands
        {
            static constexpr int capacity = 24;
            juce::Rectangle<int> areas[capacity];
            int count = 0;
        };

        NeedleBands needleBands (float degreesA, float degreesB) const noexcept;

        bool backlight = true;
        int calibrationIndex = 1;
        const int channel;
        float needleDeg;
        float needleVelocity = 0.0f;
        bool lampOn = false;
        int lastSpokenVu = -99;

        static constexpr float stiffness = 986.9605f;
        static constexpr float damping = 51.52212f;
        static constexpr float scaleRadius = 216.72f;
        static constexpr float tipRadius = 236.88f;

    private:
        juce::Point<float> pivot() const noexcept;
        const juce::Path& faceClip() const;
        void drawNeedle (juce::Graphics& g) const;
        void writeLivePixels (juce::Rectangle<int> pixels);
        void repaintNeedleMove (float fromDegrees, float toDegrees);
        void invalidateLayers() noexcept;

        VuMeterEffect& effect;
        int tickCount = 0;
        float shownDeg;
        DeviceLayer faceLayer { juce::Image::RGB }, shadowLayer { juce::Image::RGB }, needleLayer { juce::Image::RGB };
        DeviceLayer liveLayer { juce::Image::RGB };
        mutable juce::Path clipPath, hubPath;

        // The needle's and the shadow's quads in the layers' pixels, made again when the
        // needle or the layers moved.
        struct NeedleQuads;
        std::unique_ptr<NeedleQuads> needleQuads;
        mutable juce::Point<int> pathsSize { -1, -1 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Face)
    };

    explicit VuMeterEditor (VuMeterEffect& effect);
    ~VuMeterEditor() override;

    void paint (juce::Graphics&) override;

    /** One timer tick: both needles step, and every 30th tick the settings are read back. */
    void timerCallback() override;

    /** The calibration level in dBFS of a calibration index (0..3). */
    static int calibrationDb (int index) noexcept;

    Face leftFace, rightFace;
    juce::OwnedArray<juce::TextButton> calibrationButtons;
    juce::OwnedArray<juce::TextButton> modeButtons;
    juce::TextButton backlightButton;
    EffectKnob peakHoldKnob;
    juce::Label peakHoldLabel;

    const juce::Rectangle<int> calibrationArea { 10, 282, 410, 132 };
    const juce::Rectangle<int> modeArea { 428, 282, 200, 132 };
    const juce::Rectangle<int> peakHoldArea { 636, 282, 224, 132 };

private:
    void syncFromEffect();
    void store (int paramIndex, float value);

    VuMeterEffect& effect;
    int tickCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeterEditor)
};

} // namespace ondrel
