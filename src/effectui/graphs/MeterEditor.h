#pragma once

#include "effects/space/MeterEffect.h"
#include "effectui/DeviceLayer.h"
#include "effectui/panels/KnobBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** The colour of the integrated loudness against the target: grey for no reading, green
    within 1 LU, red more than 3 LU above, amber more than 1 LU above, white more than
    1 LU below. */
juce::Colour integratedLoudnessColour (float integrated, float target) noexcept;

/** The colour of the true peak readout: red above -1 dBTP, amber above -3, else light. */
juce::Colour truePeakColour (float truePeakDb) noexcept;

/** "-inf" at -99 or below, else the value with one decimal and " dBTP". */
juce::String truePeakText (float truePeakDb);

/** "--" for a range of 0 or less, else the range with one decimal and " LU". */
juce::String loudnessRangeText (float range);

/** Where a sample pair lands in the goniometer picture of `size` pixels at `zoomDb`:
    mid up, side across, each coordinate clamped to the picture. */
juce::Point<float> goniometerPoint (float left, float right, float zoomDb, int size = 200) noexcept;

/** The meter's accessible description: integrated, momentary, short-term and true peak. */
juce::String meterDescription (float integrated, float momentary, float shortTerm, float truePeakDb);

//==============================================================================
/**
    The editor of the loudness meter (819 x 278): the LOUDNESS panel (integrated value
    against the Target, five readouts and a two-minute history), the LEVEL panel (falling
    peak bars with hold lines, RMS bars, maxima), the PHASE SCOPE panel (a persistent
    goniometer picture and a smoothed correlation bar) and the CONTROL panel (Target and
    Zoom knobs, RESET). The effect measures; the editor owns the display ballistics.
    A 33 ms timer drives it; each tick repaints only what changed: the readouts, the
    history, a bar's moved span, the numbers under the bars, the scope while its picture
    still changes and the correlation bar. The background with the panels and the scope's
    grid are layers drawn once at the display's resolution (again when the scale changes)
    and copied where a repaint reaches them. Message thread only.
*/
class MeterEditor : public juce::Component,
                    public juce::Timer
{
public:
    static constexpr int historyLength = 480;
    static constexpr int scopeSize = 200;
    static constexpr int maxScopeSamples = 2048;

    explicit MeterEditor (MeterEffect& effect);
    ~MeterEditor() override;

    void paint (juce::Graphics&) override;

    /** One timer tick without the repaint: ballistics, histories, description, scope. */
    void tick();

    /** Asks for a repaint of what the last tick changed, and remembers it as shown. */
    void repaintChanged();

    /** What a RESET click does. */
    void resetClicked();

    /** Reads the newest samples of the rings into the scope picture. */
    void updateScope();

    /** The part of scopeArea (editor coordinates) that the fades of the ticks since the
        traces of the last 64 ticks still change; empty once the picture has settled. */
    juce::Rectangle<int> scopeChangingArea() const noexcept;

    /** The picture's pixels (its own coordinates) that the traces of the last 64 ticks
        covered, and that the fades still move. */
    juce::Rectangle<int> scopeTraceBox() const noexcept;

    /** The knob entry k (0 Target, 1 Zoom). */
    KnobBank::Item& getKnob (int k) const noexcept { return *knobs.getItems()[k]; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    const juce::Image& getScopeImage() const noexcept { return scopeImage; }

    const juce::Rectangle<int> loudnessArea { 4, 4, 262, 270 }, levelArea { 269, 4, 150, 270 },
        phaseArea { 422, 4, 250, 270 }, controlArea { 675, 4, 140, 270 };
    const juce::Rectangle<int> scopeArea { 447, 22, 200, 200 }, correlationArea { 447, 240, 200, 12 };
    const juce::Rectangle<int> historyArea { 12, 153, 246, 119 };

    float peakDisplay[2] { -100.0f, -100.0f };
    float peakHold[2] { -100.0f, -100.0f };
    float peakMax[2] { -100.0f, -100.0f };
    int holdTicks[2] { 0, 0 };
    float correlationDisplay = 0.0f;
    int tickCount = 0;
    std::uint32_t scopeReadCount = 0;
    std::vector<float> momentaryHistory, shortTermHistory;

    /** The bar geometry of channel k in the level panel. */
    juce::Rectangle<int> barArea (int k) const noexcept;

    /** Where the LOUDNESS panel shows its numbers, and where the correlation bar with its
        caption, its scale and its marker (a pixel past the bar's ends at -1 and +1) is. */
    juce::Rectangle<int> readoutArea() const noexcept { return { historyArea.getX(), loudnessArea.getY() + 18, historyArea.getWidth(), historyArea.getY() - loudnessArea.getY() - 18 }; }
    juce::Rectangle<int> correlationPanel() const noexcept { return correlationArea.withTrimmedTop (-12).withTrimmedBottom (-12).expanded (1, 0); }

private:
    /** The effect's values as the last tick read them; the paint shows these. */
    struct Readings
    {
        float integrated = -100.0f, momentary = -100.0f, shortTerm = -100.0f, range = 0.0f, maxMomentary = -100.0f,
              maxShortTerm = -100.0f, truePeak = -100.0f, rms[2] { -100.0f, -100.0f };
    };

    void readEffect() noexcept;

    /** The texts of the readouts that change: the integrated value, the target, the five
        rows' values, and under each bar its maximum and its RMS level. */
    enum Readout { integratedText, targetText, momentaryText, shortTermText, rangeText, maximaText, truePeakText_,
                   maxLeftText, maxRightText, rmsLeftText, rmsRightText, numReadouts };

    /** Where readout r is drawn, and what it reads now (text and colour). */
    juce::Rectangle<int> readoutBox (int r) const noexcept;
    juce::String readoutText (int r) const;
    juce::Colour readoutColour (int r) const noexcept;

    /** What the last repaint showed, to repaint only what a tick changed. */
    struct Shown
    {
        float readouts[9] {};
        juce::String texts[numReadouts];
        juce::uint32 colours[numReadouts] {};
        int peakTop[2] { -1, -1 }, rmsTop[2] { -1, -1 }, holdY[2] { -1, -1 };
        bool holdRed[2] {};
        float peakMax[2] {}, rms[2] {};
        float correlation = 0.0f;
        int historyTick = -1;
        float target = 0.0f;
        bool valid = false;
    };

    void timerCallback() override;
    void repaintReadout (int r, bool all);
    void paintBack (juce::Graphics&);
    void paintPanels (juce::Graphics&) const;
    void paintLoudness (juce::Graphics&);
    void paintReadouts (juce::Graphics&, float target);
    void paintHistory (juce::Graphics&, float target);
    void paintLevel (juce::Graphics&);
    void paintLevelCaption (juce::Graphics&);
    void paintPhase (juce::Graphics&);
    void paintScope (juce::Graphics&, juce::Rectangle<float> scope, juce::Point<float> centre, float half);
    void paintScopeGrid (juce::Graphics&, juce::Rectangle<float> scope, juce::Point<float> centre, float half) const;
    void paintCorrelation (juce::Graphics&);

    MeterEffect& effect;
    KnobBank knobs { effect, *this };
    juce::TextButton resetButton;
    juce::Image scopeImage;

    // What never changes, drawn once at the display's resolution: the background with the
    // panels, and the scope's rings, axes, frame and letters over its picture.
    DeviceLayer backLayer { juce::Image::RGB }, scopeGridLayer;
    std::vector<float> scratchLeft, scratchRight;
    juce::Path momentaryPath, shortTermPath;
    Readings readings;
    Shown shown;
    int historyPushes = 0;

    // What the traces of the last ticks covered in the scope picture (one box a tick, in
    // the picture's pixels): only there can a fade still change it.
    static constexpr int scopeBoxTicks = 65;
    juce::Rectangle<int> scopeBoxes[scopeBoxTicks];
    int scopeBoxTick = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterEditor)
};

} // namespace ondrel
