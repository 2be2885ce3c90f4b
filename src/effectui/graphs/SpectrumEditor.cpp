/*
 * Runs a live spectrum display with its row of buttons. On each timer tick the newest samples go
 * from the effect into the analyser core, whose levels are reduced to either a curve of pixel
 * columns or a set of third-octave bands, each with a hold trace beside it. The new heights are
 * then compared with those of the last repaint request, and only the areas that moved are asked
 * for again. Buttons write their choice to the effect's parameters, which the next tick reads
 * back. The column and band plan depends on the sample rate and FFT size and has to be remade when
 * either changes.
 */
#include "effectui/graphs/SpectrumEditor.h"

#include "core/Translation.h"
#include "effects/space/Spectrum.h"
#include "effectui/RepaintMerger.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

// Nominal third-octave centres in Hz. Neighbours lie about 2^(1/3) apart, so each band reaches
// 2^(1/6) to either side: the 1000 Hz band runs from about 891 to 1122 Hz.
const float SpectrumEditor::bandCentres[numBands] = {
    20.0f,   25.0f,   31.5f,   40.0f,   50.0f,   63.0f,   80.0f,    100.0f,   125.0f,   160.0f,   200.0f,
    250.0f,  315.0f,  400.0f,  500.0f,  630.0f,  800.0f,  1000.0f,  1250.0f,  1600.0f,  2000.0f,  2500.0f,
    3150.0f, 4000.0f, 5000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f, 20000.0f
};

namespace
{
    constexpr float spectrumSilenceDb = -200.0f;
    // Taken off the hold traces once per analysed tick while HOLD is off; at 33 ms a tick that is
    // about 14.5 dB a second.
    constexpr float spectrumHoldFallDb = 0.48f;

    // A moved trace repaints strips of columns, each as high as what moved in it and in the
    // columns beside it; the margin covers the line's half width and its antialiasing.
    constexpr int spectrumTraceMargin = 2;

    // Neighbouring strips are asked for as one box while that costs at most this many more
    // pixels (of the editor) than they hold.
    constexpr int spectrumRepaintSlack = 2000;

    /** A choice parameter's value as an index: rounded and kept within 0..count - 1. */
    int spectrumChoiceIndex (float value, int count) noexcept
    {
        // The inner max keeps the upper bound from dropping below the lower one when there are no
        // choices, which std::clamp does not allow. With 3 choices, 1.5 gives 2 and 7 gives 2 as
        // well.
        return std::clamp ((int) std::lround (value), 0, std::max (count - 1, 0));
    }

    AnalyserCore::Shape spectrumShapeFor (int fftSize)
    {
        AnalyserCore::Shape shape;
        // The order is the power of two of the FFT size: 2^14 is 16384, 2^13 is 8192, and smaller
        // requests get 2^12, 4096.
        shape.order = fftSize >= 16384 ? 14 : fftSize >= 8192 ? 13 : 12;
        shape.window = AnalyserCore::Window::symmetric;
        shape.floor = 1.0e-9f;
        shape.attack = 0.65f;
        shape.startDb = spectrumSilenceDb;
        return shape;
    }
}

//==============================================================================
SpectrumEditor::ChoiceButton::ChoiceButton (SpectrumEffect& e, int index, std::function<void()> changed)
    : paramIndex (index), effect (e), onChange (std::move (changed))
{
    // A parameter without a choice list leaves choices empty; the text then ends after the colon
    // and clicks do nothing.
    if (const auto* def = effect.paramDef (paramIndex); def != nullptr && def->choices != nullptr)
        choices = juce::StringArray::fromTokens (def->choices, "|", "");

    refreshText();
}

void SpectrumEditor::ChoiceButton::refreshText()
{
    const auto* def = effect.paramDef (paramIndex);
    const auto name = juce::String (def != nullptr ? def->name : "").toUpperCase();
    const auto choice = choices.isEmpty() ? juce::String() : choices[spectrumChoiceIndex (effect.param (paramIndex), choices.size())];
    setButtonText (name + ": " + choice);
}

void SpectrumEditor::ChoiceButton::clicked (const juce::ModifierKeys& mods)
{
    const int n = choices.size();

    if (n == 0)
        return;

    const int a = spectrumChoiceIndex (effect.param (paramIndex), n);
    // Adding n before stepping back keeps the remainder from going negative: with 3 choices, a
    // right click at 0 gives (0 + 3 - 1) % 3 = 2, and a left click at 2 wraps to 0.
    const int next = mods.isRightButtonDown() ? (a + n - 1) % n : (a + 1) % n;
    effect.setParamClamped (paramIndex, (float) next);
    refreshText();

    // Comes after the parameter is written, because the editor's handler reads the parameters
    // again.
    if (onChange)
        onChange();
}

void SpectrumEditor::ChoiceButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press steps back at once; the button's own handling would wait for the release.
    if (e.mods.isRightButtonDown())
    {
        clicked (e.mods);
        return;
    }

    juce::TextButton::mouseDown (e);
}

void SpectrumEditor::ChoiceButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseDrag (e);
}

void SpectrumEditor::ChoiceButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class never saw the right press, so it must not see the release either; mouseDrag
    // holds back the same events.
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseUp (e);
}

//==============================================================================
SpectrumEditor::SpectrumEditor (SpectrumEffect& e)
    : effect (e)
{
    struct Place { int param, x, width; };
    // Left edge and width in pixels. Each button starts 4 pixels after the one before (42 + 110 +
    // 4 = 156), and HOLD and CLEAR continue the row at 724 and 784, so a new width shifts
    // everything to its right.
    static constexpr Place places[] = {
        { Spectrum::source, 42, 110 }, { Spectrum::resolution, 156, 106 }, { Spectrum::mode, 266, 118 },
        { Spectrum::decay, 388, 106 }, { Spectrum::slope, 498, 112 }, { Spectrum::range, 614, 106 },
    };

    for (const auto& place : places)
    {
        auto button = std::make_unique<ChoiceButton> (effect, place.param, [this] { choiceChanged(); });
        button->setBounds (place.x, 328, place.width, 24);
        addAndMakeVisible (*button);
        choiceButtons.push_back (std::move (button));
    }

    holdButton.setButtonText (translate ("HOLD"));
    holdButton.setClickingTogglesState (true);
    holdButton.setToggleState (holdOn(), juce::dontSendNotification);
    holdButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
    holdButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    holdButton.setBounds (724, 328, 56, 24);
    // The toggle has already flipped when this runs. No repaint is needed here: the next analysed
    // tick finds holdOn() different from shownHolding and repaints the whole graph.
    holdButton.onClick = [this] { effect.setParamClamped (Spectrum::hold, holdButton.getToggleState() ? 1.0f : 0.0f); };
    addAndMakeVisible (holdButton);

    clearButton.setButtonText (translate ("CLEAR"));
    clearButton.setBounds (784, 328, 56, 24);
    clearButton.onClick = [this]
    {
        // The next analysed tick lifts the holds of the mode in use back to the current level,
        // since a hold is never left below its trace.
        std::fill (hold.begin(), hold.end(), spectrumSilenceDb);
        std::fill (std::begin (bandHold), std::end (bandHold), spectrumSilenceDb);
        repaint (graphArea);
    };
    addAndMakeVisible (clearButton);

    resetAnalysis();
    setOpaque (true);

    // The buffers for the current resolution now, so that no tick has to make them.
    core.setShape (spectrumShapeFor (wantedFftSize()));
    core.fillLevels (spectrumSilenceDb);
    // Must follow setShape, because the plan is worked out from the core's size and bin count.
    planColumns (effect.analysedRate());

    setSize (editorWidth, editorHeight);
    startTimer (33);
}

SpectrumEditor::~SpectrumEditor()
{
    // Ends the ticks before the members that timerCallback works on are destroyed.
    stopTimer();
}

//==============================================================================
int SpectrumEditor::wantedFftSize() const
{
    // Gives 4096, 8192 or 16384, the three sizes spectrumShapeFor tells apart.
    return 4096 << spectrumChoiceIndex (effect.param (Spectrum::resolution), 3);
}

float SpectrumEditor::releaseFactor() const
{
    const auto decay = std::lround (effect.param (Spectrum::decay));
    return decay <= 0 ? 0.3f : decay == 1 ? 0.12f : 0.05f;
}

// The tilt in dB per octave, pivoting at 1 kHz: at 4.5, a band at 4 kHz is raised by 9 dB and one
// at 250 Hz lowered by 9.
float SpectrumEditor::slopeDb() const
{
    const auto slope = std::lround (effect.param (Spectrum::slope));
    return slope <= 0 ? 0.0f : slope == 1 ? 3.0f : 4.5f;
}

float SpectrumEditor::rangeDb() const
{
    // Steps 0, 1 and 2 give 60, 90 and 120 dB.
    return 60.0f + 30.0f * (float) std::lround (effect.param (Spectrum::range));
}

bool SpectrumEditor::holdOn() const
{
    return effect.param (Spectrum::hold) > 0.5f;
}

void SpectrumEditor::choiceChanged()
{
    resetAnalysis();
    repaint();
}

void SpectrumEditor::resetAnalysis()
{
    bandsMode = effect.param (Spectrum::mode) > 0.5f;
    curve.resize ((size_t) graphArea.getWidth() + 1, spectrumSilenceDb);
    hold.resize ((size_t) graphArea.getWidth() + 1, spectrumSilenceDb);
    std::fill (std::begin (bands), std::end (bands), spectrumSilenceDb);
    std::fill (std::begin (bandHold), std::end (bandHold), spectrumSilenceDb);
    core.fillLevels (spectrumSilenceDb);

    // The next tick takes the shape again; the FFT is only made anew for another size.
    fftSize = 0;

    const auto columnsShown = (size_t) graphArea.getWidth() + 1;
    shownCurveY.resize (columnsShown);
    shownHoldY.resize (columnsShown);
    nextCurveY.resize (columnsShown);
    nextHoldY.resize (columnsShown);
    // Makes the next repaintMovedTraces take its full path, as the remembered heights no longer
    // describe the picture.
    shownValid = false;
}

void SpectrumEditor::planColumns (double rate)
{
    // analyse() compares these two with the current rate and core size to decide whether the plan
    // still holds.
    plannedRate = rate;
    plannedSize = core.size();

    const double n = (double) core.size();
    const double binsPerHz = n / rate;
    const int numBins = core.numBins();
    const int last = numBins - 1;
    const double w = (double) graphArea.getWidth();
    columns.resize ((size_t) graphArea.getWidth() + 1);

    for (size_t j = 0; j < columns.size(); ++j)
    {
        // Column j is centred on 20 * 1000^(j / w) Hz and reaches half a column to either side.
        // The axis is logarithmic: j = 0 is 20 Hz, the middle about 632 Hz and j = w 20 kHz, which
        // is why there is one column more than the width.
        const double lo = 20.0 * std::pow (1000.0, ((double) j - 0.5) / w);
        const double hi = 20.0 * std::pow (1000.0, ((double) j + 0.5) / w);
        columns[j] = planAnalyserColumn (lo, hi, binsPerHz, numBins);
    }

    const double edge = std::pow (2.0, 1.0 / 6.0);

    for (int i = 0; i < numBands; ++i)
    {
        const double f = bandCentres[i];
        const double lo = f / edge * binsPerHz, hi = f * edge * binsPerHz;
        auto& span = bandSpans[i];
        // Takes the whole bins inside the band, both ends included. At 48 kHz and 4096 points the
        // 1000 Hz band covers bins 76.02 to 95.78, hence 77 to 95. Bin 0 is kept out, and first
        // has to be settled before end, whose lower bound it is, so that at least one bin remains.
        span.first = (int) std::ceil (lo);
        span.first = span.first <= 0 ? 1 : std::min (span.first, last);
        span.end = std::clamp ((int) std::floor (hi), span.first, last);
        // A band less than one bin wide may contain no whole bin, so the nearest one stands for
        // it. At 48 kHz and 4096 points this applies up to the 50 Hz band; the 20 Hz band, at bin
        // 1.71, reads bin 2.
        span.narrow = hi - lo < 1.0;
        span.single = std::clamp ((int) std::lround (f * binsPerHz), 1, last);
        span.octaves = (float) std::log2 (f / 1000.0);
    }
}

bool SpectrumEditor::analyse()
{
    // 1. The FFT for the resolution (made anew only for another size).
    if (const int n = wantedFftSize(); n != fftSize)
    {
        fftSize = n;
        // Has to come before copyRecent, which is handed the core's input buffer together with the
        // new length.
        core.setShape (spectrumShapeFor (n));
    }

    // 2. The newest N samples; none before the effect is prepared.
    if (! effect.copyRecent ((int) std::lround (effect.param (Spectrum::source)), core.input(), fftSize))
        return false;

    // 3 and 4.
    core.analyse (releaseFactor());

    // 5. Columns or bands.
    bandsMode = effect.param (Spectrum::mode) > 0.5f;
    const double rate = effect.analysedRate();

    // Planning divides by the rate, so while there is none the old plan stays.
    if (rate > 0.0 && (rate != plannedRate || core.size() != plannedSize))
        planColumns (rate);

    const float s = slopeDb();
    // Hold traces are kept up to date even with HOLD off, when they sink slowly: one 10 dB above a
    // steady level meets it after 21 ticks.
    const float fall = holdOn() ? 0.0f : spectrumHoldFallDb;
    const auto* levels = core.levels();

    if (bandsMode)
    {
        for (int i = 0; i < numBands; ++i)
        {
            const auto& span = bandSpans[i];
            double power = 0.0;

            if (span.narrow)
                power = std::pow (10.0, levels[span.single] / 10.0);
            else
                for (int k = span.first; k <= span.end; ++k)
                    power += std::exp (levels[k] * 0.23025850929940457);   // 10^(dB / 10)

            // Bin powers add up, so two bins at -20 dB make about -17. The tiny offset keeps the
            // logarithm finite: zero power gives -200 dB, the same as spectrumSilenceDb, before
            // the tilt.
            bands[i] = 10.0f * (float) std::log10 (power + 1.0e-20) + span.octaves * s;
            bandHold[i] = std::max (bandHold[i] - fall, bands[i]);
        }
    }
    else
    {
        if (curve.size() != columns.size())
            curve.resize (columns.size(), spectrumSilenceDb);

        if (hold.size() != columns.size())
            hold.resize (columns.size(), spectrumSilenceDb);

        for (size_t j = 0; j < columns.size(); ++j)
        {
            curve[j] = analyserColumnLevel (columns[j], levels) + columns[j].octaves * s;
            hold[j] = std::max (hold[j] - fall, curve[j]);
        }
    }

    // 6. What moved in the field.
    repaintMovedTraces();
    return true;
}

void SpectrumEditor::repaintMovedTraces()
{
    const bool holding = holdOn();

    if (! shownValid || holding != shownHolding || bandsMode != shownBandsMode || curve.size() != shownCurveY.size())
    {
        // Everything the field shows may have changed: all of it, and the heights from now on.
        shownValid = true;
        shownHolding = holding;
        shownBandsMode = bandsMode;
        shownCurveY.resize (curve.size());
        shownHoldY.resize (curve.size());
        nextCurveY.resize (curve.size());
        nextHoldY.resize (curve.size());

        for (size_t j = 0; j < curve.size(); ++j)
        {
            shownCurveY[j] = yForLevel (curve[j]);
            // The hold list may be shorter than the curve here, hence the check on its size.
            shownHoldY[j] = j < hold.size() ? yForLevel (hold[j]) : 0.0f;
        }

        for (int i = 0; i < numBands; ++i)
        {
            shownBandY[i] = yForLevel (bands[i]);
            shownBandHoldY[i] = yForLevel (bandHold[i]);
        }

        repaint (graphArea);
        return;
    }

    if (bandsMode)
        repaintMovedBands();
    else
        repaintMovedColumns();

    // The readout tells the level under the mouse, which moves with the analysis.
    if (hoverX >= 0)
        repaint (readoutBox());
}

void SpectrumEditor::repaintMovedColumns()
{
    const auto n = (int) curve.size();
    const bool holding = shownHolding && hold.size() == curve.size();
    const auto range = rangeDb();

    for (int j = 0; j < n; ++j)
    {
        nextCurveY[(size_t) j] = yForLevelAt (curve[(size_t) j], range);
        // With HOLD off the old height is carried over, so the comparison below finds no movement
        // in the hold trace.
        nextHoldY[(size_t) j] = holding ? yForLevelAt (hold[(size_t) j], range) : shownHoldY[(size_t) j];
    }

    RepaintMerger merger (*this, spectrumRepaintSlack);

    for (int first = 0; first < n; first += stripColumns)
    {
        // Looks two columns past either edge of the strip, as a stroke there can reach into it.
        const int from = juce::jmax (0, first - spectrumTraceMargin);
        const int to = juce::jmin (n, first + stripColumns + spectrumTraceMargin);
        bool moved = false;
        // Starts inverted, top at the field's bottom and bottom at its top, so that the first
        // moved column sets both.
        float top = (float) graphArea.getBottom(), bottom = (float) graphArea.getY();

        // A trace's stroke at a column changes when the column or a neighbour moved (the
        // segments on either side): such columns give the strip its height.
        const auto curveMoved = [this, n] (int k) { return k >= 0 && k < n && shownCurveY[(size_t) k] != nextCurveY[(size_t) k]; };
        const auto holdMoved = [this, n] (int k) { return k >= 0 && k < n && shownHoldY[(size_t) k] != nextHoldY[(size_t) k]; };

        for (int k = from; k < to; ++k)
        {
            if (curveMoved (k - 1) || curveMoved (k) || curveMoved (k + 1))
            {
                moved = true;
                // Old and new heights both count: the old stroke has to be wiped and the new one
                // drawn.
                top = juce::jmin (top, shownCurveY[(size_t) k], nextCurveY[(size_t) k]);
                bottom = juce::jmax (bottom, shownCurveY[(size_t) k], nextCurveY[(size_t) k]);
            }

            if (holding && (holdMoved (k - 1) || holdMoved (k) || holdMoved (k + 1)))
            {
                moved = true;
                top = juce::jmin (top, shownHoldY[(size_t) k], nextHoldY[(size_t) k]);
                bottom = juce::jmax (bottom, shownHoldY[(size_t) k], nextHoldY[(size_t) k]);
            }
        }

        if (! moved)
            continue;

        // Rounds outwards before adding the margin: heights from 100.4 to 120.2 give rows 98 to
        // 123.
        const int y0 = (int) std::floor (top) - spectrumTraceMargin;
        const int y1 = (int) std::ceil (bottom) + spectrumTraceMargin;
        const auto strip = juce::Rectangle<int>::leftTopRightBottom (graphArea.getX() + first, y0,
                                                                     graphArea.getX() + juce::jmin (n, first + stripColumns), y1);
        merger.add (strip.getIntersection (graphArea));
    }

    merger.flush();
    // Swapped only now, since the strips above compare both lists. The old heights become scratch
    // space that the next pass overwrites in full.
    std::swap (shownCurveY, nextCurveY);
    std::swap (shownHoldY, nextHoldY);
}

void SpectrumEditor::repaintMovedBands()
{
    const double edge = std::pow (2.0, 1.0 / 6.0);

    for (int i = 0; i < numBands; ++i)
    {
        const auto y = yForLevel (bands[i]);
        const auto held = shownHolding ? yForLevel (bandHold[i]) : shownBandHoldY[i];

        if (y == shownBandY[i] && held == shownBandHoldY[i])
            continue;

        const auto left = xForFrequency (bandCentres[i] / edge) + 1.0f;
        // The box leaves a pixel free at each band edge but stays at least one pixel wide, even
        // where a band is very narrow.
        const auto right = juce::jmax (xForFrequency (bandCentres[i] * edge) - 1.0f, left + 1.0f);
        // Spans old and new positions of bar and hold line, the line counted as 1.5 pixels high. A
        // bar rising from 100 to 90 under a hold at 80 gives 80 to 100, or 79 to 101 once
        // expanded.
        const auto top = juce::jmin (y, shownBandY[i], held, shownBandHoldY[i]);
        const auto bottom = juce::jmax (y, shownBandY[i], held + 1.5f, shownBandHoldY[i] + 1.5f);
        shownBandY[i] = y;
        shownBandHoldY[i] = held;
        repaint (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).getSmallestIntegerContainer().expanded (1)
                     .getIntersection (graphArea));
    }
}

void SpectrumEditor::timerCallback()
{
    // The result can be ignored: analyse() asks for its own repaints, and a tick without samples
    // leaves the picture as it is.
    analyse();
}

//==============================================================================
void SpectrumEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // An x in editor coordinates, or -1 for no position; repaintMovedTraces refreshes the readout
    // only while it is 0 or more.
    hoverX = graphArea.contains (p) ? p.x : -1;
    repaint (graphArea);
}

void SpectrumEditor::mouseExit (const juce::MouseEvent&)
{
    // Without this the readout would go on being refreshed for a mouse that has left.
    hoverX = -1;
    repaint (graphArea);
}

} // namespace ondrel
