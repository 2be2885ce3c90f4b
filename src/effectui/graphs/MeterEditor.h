#pragma once

#include "effects/space/MeterEffect.h"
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
    A 33 ms timer drives it; message thread only.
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

    /** What a RESET click does. */
    void resetClicked();

    /** Reads the newest samples of the rings into the scope picture. */
    void updateScope();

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

private:
    void timerCallback() override;
    void paintLoudness (juce::Graphics&);
    void paintLevel (juce::Graphics&);
    void paintPhase (juce::Graphics&);

    MeterEffect& effect;
    KnobBank knobs { effect, *this };
    juce::TextButton resetButton;
    juce::Image scopeImage;
    std::vector<float> scratchLeft, scratchRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterEditor)
};

} // namespace ondrel
