#pragma once

#include "effectui/DeviceLayer.h"
#include "effectui/graphs/AnalyserCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

class SpectrumEffect;

//==============================================================================
/**
    The Spectrum's editor, 866 x 358 and fixed. Every 33 ms it analyses the newest 4096,
    8192 or 16384 samples of the effect's rings (Res), smooths the levels (attack 0.65,
    release 0.3, 0.12 or 0.05 by Decay), tilts them by the Slope about 1 kHz and shows
    them as a curve of one value per pixel column or as 31 third-octave bars, with a
    peak-hold trace (still while Hold is on, else falling 0.48 dB a tick and not drawn),
    a dB and frequency grid over the Range and a readout of the frequency, note and level
    under the mouse. Six choice buttons step the view parameters (a right click steps
    back), HOLD switches the hold and CLEAR empties it. Before the effect is prepared it
    neither analyses nor repaints.

    The FFT and the buffers are made only when N changes; a tick allocates nothing. A tick
    repaints only where the traces moved: strips of a few columns around each change of a
    trace's height (its line and the fill between the old and the new height), and the
    readout while the mouse is over the field. In smooth mode the field is a layer of its
    own at the display's resolution (its fill and grid, drawn once), and the traces are
    written straight into a copy of its pixels, a display column at a time, where a paint
    reaches: the fill's cover of each pixel exactly, the lines by their distance from
    the pixel (round joins). Message thread; the effect outlives the editor.
*/
class SpectrumEditor : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr int editorWidth = 866;
    static constexpr int editorHeight = 358;
    static constexpr int numBands = 31;

    /** The third-octave band centres, 20 Hz .. 20 kHz. */
    static const float bandCentres[numBands];

    //==============================================================================
    /** A button that steps one choice parameter and reads "NAME: Choice" (not translated). */
    class ChoiceButton : public juce::TextButton
    {
    public:
        ChoiceButton (SpectrumEffect& effect, int paramIndex, std::function<void()> onChange);

        /** Stores the next choice (or the previous one for a right click), wrapping round;
            refreshes the text and calls the change callback. */
        void clicked (const juce::ModifierKeys&) override;

        /** "NAME: Choice" from the parameter's current value. */
        void refreshText();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        const int paramIndex;

    private:
        SpectrumEffect& effect;
        juce::StringArray choices;
        std::function<void()> onChange;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButton)
    };

    //==============================================================================
    explicit SpectrumEditor (SpectrumEffect& effect);
    ~SpectrumEditor() override;

    /** One analysis step; false (nothing analysed, nothing repainted) while the effect
        cannot hand over its samples. */
    bool analyse();

    /** Back to -200 dB (spectrum, bands and band holds; the column hold stays), and the
        view mode from "Mode". */
    void resetAnalysis();

    /** The FFT size the current Res asks for: 4096, 8192 or 16384. */
    int wantedFftSize() const;

    /** The release factor of the current Decay: 0.3, 0.12 or 0.05. */
    float releaseFactor() const;

    /** The slope in dB an octave of the current Slope: 0, 3 or 4.5. */
    float slopeDb() const;

    /** The display range R in dB: 60, 90 or 120. */
    float rangeDb() const;

    bool holdOn() const;
    bool isBandsMode() const noexcept { return bandsMode; }

    /** The level grid's values from 0 dB down, without -R: every 10 dB (20 at 120). */
    std::vector<int> gridLevels() const;

    /** x of a frequency and the y of a level over graphArea (y clamped to it). */
    float xForFrequency (double hertz) const noexcept;
    float yForLevel (float db) const noexcept;

    /** yForLevel at the range `range` (rangeDb()), for loops that read the range once. */
    float yForLevelAt (float db, float range) const noexcept;

    /** The readout's text for the mouse at hoverX, and its box; both for hoverX >= 0. */
    juce::String readoutText() const;

    /** The readout of a frequency and level: "1.00 kHz" (two decimals from 1 kHz) or
        "440.0 Hz", the note ("A4 +0c"), and the level with one decimal or "-inf" at
        -150 dB and below, then " dB"; three spaces between. */
    static juce::String readoutTextFor (double hertz, float levelDb);
    juce::Rectangle<int> readoutBox() const;

    /** The band (index) nearest to `hertz` by the ratio of frequencies; lower on a tie. */
    static int nearestBand (double hertz) noexcept;

    const juce::Rectangle<int> graphArea { 42, 6, 820, 300 };

    int getHoverX() const noexcept { return hoverX; }
    int getFftSize() const noexcept { return fftSize; }
    const AnalyserCore& getCore() const noexcept { return core; }
    const std::vector<float>& getCurve() const noexcept { return curve; }
    const std::vector<float>& getHold() const noexcept { return hold; }
    const float* getBands() const noexcept { return bands; }
    const float* getBandHold() const noexcept { return bandHold; }
    ChoiceButton& getChoiceButton (int paramIndex) { return *choiceButtons[(size_t) paramIndex]; }

    juce::TextButton holdButton, clearButton;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    /** Where a band reads the spectrum: its bins, or one bin when it is narrower than one. */
    struct BandSpan
    {
        int first = 1, end = 1, single = 1;
        bool narrow = false;
        float octaves = 0.0f;
    };

    /** The field is painted, and a tick asks for it, in strips of this many columns. */
    static constexpr int stripColumns = 32;

    void choiceChanged();
    void planColumns (double rate);
    void repaintMovedTraces();
    void repaintMovedColumns();
    void repaintMovedBands();
    void paintGridLines (juce::Graphics& g) const;
    void paintGridLabels (juce::Graphics& g) const;
    void paintBands (juce::Graphics& g) const;
    void paintSmoothField (juce::Graphics& g);
    void prepareTracePixels();
    void writeTracePixels (juce::Rectangle<int> pixels);
    void paintReadout (juce::Graphics& g) const;

    SpectrumEffect& effect;
    std::vector<std::unique_ptr<ChoiceButton>> choiceButtons;
    int hoverX = -1;
    bool bandsMode = false;
    int fftSize = 0;
    AnalyserCore core;
    std::vector<float> curve, hold;
    float bands[numBands], bandHold[numBands];

    std::vector<AnalyserColumn> columns;
    BandSpan bandSpans[numBands];
    double plannedRate = 0.0;
    int plannedSize = 0;

    // The traces' heights as last asked to be painted, to repaint only what moved.
    std::vector<float> shownCurveY, shownHoldY, nextCurveY, nextHoldY;
    float shownBandY[numBands] {}, shownBandHoldY[numBands] {};
    bool shownValid = false, shownHolding = false, shownBandsMode = false;

    // Smooth mode's field: its fill and grid as a layer, the same under the traces' fill,
    // and the traces written over a copy of their pixels; the gradients' colours and the
    // traces' heights in the image's pixels.
    DeviceLayer fieldLayer { juce::Image::RGB }, filledLayer { juce::Image::RGB }, traceLayer { juce::Image::RGB };
    float fieldLayerRange = 0.0f;
    std::vector<juce::PixelARGB> fillColours;
    std::vector<juce::uint8> lineShades;

    /** A piece of a trace between two of its points, in the image's pixels, with what
        the walks down the display's columns need of it. */
    struct TraceSegment
    {
        float ax, ay, dy, slope, inverseLength2, inverseLength;
    };

    static juce::Range<int> lineCoverOfColumn (float cx, const TraceSegment* segments, int numSegments, float x0, float step,
                                                float half, juce::Range<int> rows, float* cover) noexcept;

    void updateHoldCovers (bool everything);

    std::vector<float> curvePixelY, holdPixelY, lineCovers, holdCovers;
    std::vector<TraceSegment> curveSegments, holdSegments;

    // The hold's line changes seldom: its cover of every pixel (0..255, a display column
    // after another), the rows it reaches in each column, and the heights it was made for.
    std::vector<juce::uint8> holdCoverPixels;
    std::vector<juce::Range<int>> holdCoverRows;
    std::vector<float> holdCoverY;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumEditor)
};

} // namespace ondrel
