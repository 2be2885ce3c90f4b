/*
 * Draws a loudness meter window: LUFS readouts with a history graph, two level bars, a goniometer
 * with a correlation bar, and two knobs with a reset button. A 33 ms timer drives it: tick copies
 * the effect's atomics into readings, ages the peaks and history and draws new samples into
 * scopeImage. Then repaintChanged compares the result with what was last shown and invalidates
 * just the boxes that differ. The paint methods draw from that copied state and test the clip
 * before most pieces of work, so the boxes used for invalidating and for painting must agree.
 * Panels and scope grid come from cached layers.
 */
#include "effectui/graphs/MeterEditor.h"

#include "core/Translation.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
// Indexes into the effect's parameters, used for reading, for the reset and for binding the knobs,
// so they must follow the effect's own parameter order.
constexpr int meterResetParam = 0, meterTargetParam = 1, meterZoomParam = 2;

// The RGB of meterField is repeated in the fade colour of updateScope, and the green, amber and
// red in meterBarGradient. Change them together: with another fade colour the scope's old traces
// would settle on a shade that differs from its background.
const juce::Colour meterBack (0xff3f3f44), meterField (0xff0d0d10), meterGrey (0xff909098),
    meterLight (0xffd8d8dc), meterFrame (0xff151517), meterGreen (0xff40c040), meterAmber (0xffe0c040),
    meterRed (0xffe04040);

/** Takes `h` pixels (at most what is left) off the top of `area`. */
juce::Rectangle<int> meterRow (juce::Rectangle<int>& area, int h)
{
    return area.removeFromTop (std::min (h, area.getHeight()));
}

/** The level bars' gradient over the whole bar at `alpha`. */
juce::ColourGradient meterBarGradient (juce::Rectangle<int> bar, float alpha)
{
    // Stops are fractions from the top of a 60 dB bar, so red at 0 dB turns to amber at 0.1 (-6
    // dB) and to green at 0.25 (-15 dB), which then holds to the bottom.
    juce::ColourGradient gradient (juce::Colour (0xffe04040).withAlpha (alpha), 0.0f, (float) bar.getY(),
                                   juce::Colour (0xff40c040).withAlpha (alpha), 0.0f, (float) bar.getBottom(), false);
    gradient.addColour (0.1, juce::Colour (0xffe0c040).withAlpha (alpha));
    gradient.addColour (0.25, juce::Colour (0xff40c040).withAlpha (alpha));
    return gradient;
}

// Maps -60..0 dB linearly to 0..barHeight pixels, rounded down and clamped at both ends: with a
// height of 120, -15 dB gives 90 and the -100 used for silence gives 0.
int meterBarHeight (int barHeight, float db) noexcept
{
    return (int) ((float) barHeight * juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f));
}

/** The y of the hold line of a bar. */
int meterHoldY (juce::Rectangle<int> bar, float holdDb) noexcept
{
    // The 2 px line may start no lower than the bar's last row, so at the bottom it covers one row
    // under the bar. The clip tests and repaints of the bars allow for that extra row.
    return juce::jlimit (bar.getY(), bar.getBottom() - 1, bar.getBottom() - meterBarHeight (bar.getHeight(), holdDb));
}

/** Widens the span lo..hi (empty while lo > hi) to a..b. */
void meterSpan (int& lo, int& hi, int a, int b) noexcept
{
    // a and b may come in either order, so callers can pass an old and a new position without
    // sorting them.
    lo = juce::jmin (lo, a, b);
    hi = juce::jmax (hi, a, b);
}

/** A 1-px straight line from `from` to `to` (inclusive ends) blended into the picture:
    one pixel per step along the longer axis, the position carried in whole and sixteenths
    of a thousand of a pixel (16.16). Far cheaper than stroking 2047 short paths. */
void blendScopeLine (juce::Image::BitmapData& pixels, juce::Point<float> from, juce::Point<float> to, juce::PixelARGB colour)
{
    const auto dx = to.x - from.x, dy = to.y - from.y;
    // At least one step, since two equal points would otherwise divide by zero below. From (0, 0)
    // to (3, 1) takes 3 steps and blends 4 pixels.
    const auto steps = std::max (1, (int) std::ceil (std::max (std::abs (dx), std::abs (dy))));
    const auto limitX = pixels.width - 1, limitY = pixels.height - 1;
    auto* const data = pixels.data;
    const auto lineStride = pixels.lineStride;
    constexpr float unit = 65536.0f;
    auto x = (std::int64_t) (from.x * unit), y = (std::int64_t) (from.y * unit);
    const auto stepX = (std::int64_t) (dx * unit / (float) steps), stepY = (std::int64_t) (dy * unit / (float) steps);

    for (int i = 0; i <= steps; ++i, x += stepX, y += stepY)
    {
        // Needed because goniometerPointAt lets a coordinate reach 2c, the full width of the
        // picture, which is one past the last pixel.
        const auto px = juce::jlimit (0, limitX, (int) (x >> 16));
        const auto py = juce::jlimit (0, limitY, (int) (y >> 16));
        // The cast holds only for an ARGB image, the format scopeImage is created with. lineStride
        // counts bytes, so the row is found before the cast and the column after it.
        reinterpret_cast<juce::PixelARGB*> (data + py * lineStride)[px].blend (colour);
    }
}

} // namespace

//==============================================================================
juce::Colour integratedLoudnessColour (float integrated, float target) noexcept
{
    // Readings at or below -99 count as "no value yet" here, in the true peak texts and in the
    // history.
    if (integrated <= -99.0f)
        return meterGrey;

    const auto above = integrated - target;

    // The order of the tests matters: the band of 1 LU on either side of the target goes first, so
    // what reaches the last line lies below it. For a target of -23, -22.4 is green, -21 amber,
    // -19 red and -25 white.
    if (std::abs (above) <= 1.0f)
        return meterGreen;
    if (above > 3.0f)
        return meterRed;
    if (above > 1.0f)
        return meterAmber;
    return juce::Colours::white;
}

juce::Colour truePeakColour (float truePeakDb) noexcept
{
    // Both limits are exclusive: exactly -1.0 is still amber and exactly -3.0 still the light
    // grey.
    return truePeakDb > -1.0f ? meterRed : truePeakDb > -3.0f ? meterAmber : meterLight;
}

juce::String truePeakText (float truePeakDb)
{
    // The short form for the readout; meterDescription spells the same case out in words, since it
    // is meant to be read as a sentence.
    return truePeakDb <= -99.0f ? juce::String ("-inf") : translate ("{1} dBTP", juce::String (truePeakDb, 1));
}

juce::String loudnessRangeText (float range)
{
    // A range of zero or less is shown as dashes, not as 0.0.
    return range > 0.0f ? juce::String (range, 1) + " LU" : juce::String ("--");
}

namespace
{
/** The goniometer's point of a sample pair with the factor k of its zoom taken once. */
inline juce::Point<float> goniometerPointAt (float left, float right, float c, float k) noexcept
{
    // Turns the left/right plane by 45 degrees: equal channels move along the vertical axis,
    // opposite ones along the horizontal, and a positive left sample alone goes up and to the
    // left. With c = 100 and k = 65, left 1 and right 0 lands at (35, 35). Points outside the
    // square are held at its edge.
    return { juce::jlimit (0.0f, 2.0f * c, c + (right - left) * k),
             juce::jlimit (0.0f, 2.0f * c, c - (left + right) * k) };
}

inline float goniometerFactor (float zoomDb, float c) noexcept
{
    // Decibels become a gain (6 dB is about a doubling). The 0.7071 undoes the square root of 2
    // that goniometerPointAt adds for a single channel, so at 0 dB one channel at full scale ends
    // 0.92 c from the centre.
    return std::pow (10.0f, zoomDb / 20.0f) * c * 0.92f * 0.70710677f;
}
}

// The same mapping for one lone pair. updateScope calls the two helpers itself, so that the power
// is computed once per tick and not per sample.
juce::Point<float> goniometerPoint (float left, float right, float zoomDb, int size) noexcept
{
    const auto c = (float) size * 0.5f;
    return goniometerPointAt (left, right, c, goniometerFactor (zoomDb, c));
}

// Builds the sentence that tick sets as the component's description. Integrated, momentary and
// short term go through the same meterValueText as the readouts.
juce::String meterDescription (float integrated, float momentary, float shortTerm, float truePeakDb)
{
    const auto peak = truePeakDb <= -99.0f ? translate ("minus infinity") : translate ("{1} dBTP", juce::String (truePeakDb, 1));
    return translate ("Integrated {1} LUFS, momentary {2}, short term {3}, true peak {4}", meterValueText (integrated),
                      meterValueText (momentary), meterValueText (shortTerm), peak);
}

//==============================================================================
MeterEditor::MeterEditor (MeterEffect& e)
    : effect (e),
      scopeImage (juce::Image::ARGB, scopeSize, scopeSize, true)
{
    setSize (controlArea.getRight() + 4, 278);
    // Promises that paint covers the whole component; paintBack keeps it by filling the back layer
    // with meterBack, so that fill must stay opaque and complete.
    setOpaque (true);
    // Taken before the first paint, so that it shows the effect's present values instead of
    // waiting for the first tick.
    readEffect();
    scopeImage.clear (scopeImage.getBounds(), meterField);
    scopeBoxes[0] = scopeImage.getBounds();   // the first fades move the whole picture
    // Room for the largest batch updateScope accepts, so its resize calls need no allocation while
    // the timer runs.
    scratchLeft.reserve ((size_t) maxScopeSamples);
    scratchRight.reserve ((size_t) maxScopeSamples);
    // One more than the limit, because tick appends the new value before it erases the oldest.
    momentaryHistory.reserve ((size_t) historyLength + 1);
    shortTermHistory.reserve ((size_t) historyLength + 1);

    // Target and Zoom in 62 x 71 cells from controlArea.x + 7, 22 below its top.
    knobs.onChange = [this] (int) { repaint(); };
    knobs.add (meterTargetParam, { controlArea.getX() + 7, controlArea.getY() + 22, KnobBank::cellWidth, KnobBank::cellHeight });
    knobs.add (meterZoomParam, { controlArea.getX() + 7 + 62, controlArea.getY() + 22, KnobBank::cellWidth, KnobBank::cellHeight });

    resetButton.setButtonText (translate ("RESET"));
    resetButton.setTooltip (translate ("Reset Integrated / LRA / max values / true peak"));
    // A button 22 px high, starting 30 above the panel's bottom, which leaves 8 px below it.
    resetButton.setBounds (controlArea.reduced (10, 0).withTop (controlArea.getBottom() - 30).withHeight (22));
    resetButton.onClick = [this] { resetClicked(); };
    addAndMakeVisible (resetButton);

    // About 30 ticks a second. The decay, hold and history rates in tick are counted in ticks, so
    // another interval would change their speed.
    startTimer (33);
}

MeterEditor::~MeterEditor()
{
    // The knob bank deletes its entries last to first once the timer is stopped.
    stopTimer();
}

juce::Rectangle<int> MeterEditor::barArea (int k) const noexcept
{
    // The 42 px taken off are 30 on the left for the scale's numbers, 6 between the bars and 6 on
    // the right. A level area 122 wide gives two bars of 40, at offsets 30 and 76.
    const int width = (levelArea.getWidth() - 12 - 24 - 6) / 2;
    return { levelArea.getX() + 30 + k * (width + 6), levelArea.getY() + 22, width, levelArea.getHeight() - 84 };
}

void MeterEditor::resetClicked()
{
    // The effect's own measurements are reset through its parameter; what follows clears the peaks
    // and histories that this editor alone keeps.
    effect.setParamClamped (meterResetParam, 1.0f);

    for (int c = 0; c < 2; ++c)
    {
        // holdTicks can stay as it is: the next tick's peak is at least -100, so it passes the
        // hold test and restarts the count. peakDisplay is not cleared and falls at its usual
        // rate.
        peakHold[c] = -100.0f;
        peakMax[c] = -100.0f;
    }

    momentaryHistory.clear();
    shortTermHistory.clear();
    // Marks the history as changed, since repaintChanged looks at this counter and not at the
    // contents.
    ++historyPushes;
    repaint();
}

void MeterEditor::readEffect() noexcept
{
    // Relaxed loads make each value whole but do not tie the values to one another. Reading them
    // once per tick into readings gives the texts, colours and bars of that tick the same numbers.
    readings.integrated = effect.integratedLufs.load (std::memory_order_relaxed);
    readings.momentary = effect.momentaryLufs.load (std::memory_order_relaxed);
    readings.shortTerm = effect.shortTermLufs.load (std::memory_order_relaxed);
    readings.range = effect.loudnessRange.load (std::memory_order_relaxed);
    readings.maxMomentary = effect.maxMomentaryLufs.load (std::memory_order_relaxed);
    readings.maxShortTerm = effect.maxShortTermLufs.load (std::memory_order_relaxed);
    readings.truePeak = effect.truePeakMaxDb.load (std::memory_order_relaxed);

    for (int k = 0; k < 2; ++k)
        readings.rms[k] = effect.rmsDb[k].load (std::memory_order_relaxed);
}

void MeterEditor::tick()
{
    // Has to come first: the description and the history below use the fresh readings.
    readEffect();

    for (int c = 0; c < 2; ++c)
    {
        const auto peak = effect.takeSamplePeak (c);
        // The floor of 0.00001 is -100 dB and keeps a zero peak away from the logarithm. A peak of
        // 0.5 gives about -6 dB.
        const auto b = peak > 0.00001f ? 20.0f * std::log10 (peak) : -100.0f;
        // The bar rises at once and falls by 1 dB per tick, about 30 dB a second.
        peakDisplay[c] = std::max (peakDisplay[c] - 1.0f, b);
        peakMax[c] = std::max (peakMax[c], b);

        // An equal peak also restarts the hold, so a steady tone keeps its line in place. 60 ticks
        // are about two seconds.
        if (b >= peakHold[c])
        {
            peakHold[c] = b;
            holdTicks[c] = 60;
        }
        else if (holdTicks[c] > 0)
        {
            --holdTicks[c];
        }
        else
        {
            // Once the hold has run out, the line sinks 1 dB per tick but not below the top of the
            // falling bar.
            peakHold[c] = std::max (peakHold[c] - 1.0f, peakDisplay[c]);
        }
    }

    // Moves a quarter of the remaining distance per tick: from 0 towards 1 it goes 0.25, 0.44,
    // 0.58 and so on.
    correlationDisplay += (effect.correlation.load (std::memory_order_relaxed) - correlationDisplay) * 0.25f;

    // A history point about every 264 ms. The description test sits inside because 32 is a
    // multiple of 8, which makes it roughly once a second.
    if (++tickCount % 8 == 0)
    {
        if (tickCount % 32 == 0)
        {
            const auto text = meterDescription (readings.integrated, readings.momentary, readings.shortTerm, readings.truePeak);

            // Leaves title and description alone while the sentence would come out the same.
            if (text != getDescription())
            {
                setTitle (translate ("Loudness meter"));
                setDescription (text);
            }
        }

        const auto push = [] (std::vector<float>& history, float value)
        {
            // Appended at the end and trimmed at the front, so the newest value is last;
            // paintHistory relies on that order.
            history.push_back (value);

            if ((int) history.size() > historyLength)
                history.erase (history.begin());
        };
        push (momentaryHistory, readings.momentary);
        push (shortTermHistory, readings.shortTerm);
        // A count is needed because the size stops growing once the history is full, although its
        // contents still scroll.
        ++historyPushes;
    }

    updateScope();
}

void MeterEditor::updateScope()
{
    // The acquire load keeps the relaxed sample reads below from being moved ahead of it. The
    // counter marks the position after the newest sample.
    const auto counter = effect.scopeWritePos.load (std::memory_order_acquire);
    // The unsigned difference stays right when the counter wraps: 5 minus 4294967290 is 11. When
    // more samples are waiting than the limit, the newest are taken and the older ones dropped.
    const auto n = (int) std::min<std::uint32_t> (counter - scopeReadCount, (std::uint32_t) maxScopeSamples);
    const bool traced = n >= 2 && (int) effect.scopeLeft.size() == MeterEffect::scopeSize
                     && (int) effect.scopeRight.size() == MeterEffect::scopeSize;

    // A fade takes 56/256 of each pixel's distance to the fixed point, in whole steps: 64
    // fades after its last trace a pixel has arrived and no fade changes it any more. Once
    // that holds for the whole picture the fade is left out.
    scopeBoxTick = (scopeBoxTick + 1) % scopeBoxTicks;
    // The slot being reused holds the oldest box, which leaves the fading area here. It stays
    // empty unless this tick draws lines.
    scopeBoxes[scopeBoxTick] = {};

    if (const auto fading = scopeTraceBox(); ! fading.isEmpty())
    {
        // Only where the last traces went: everywhere else the fade would change nothing.
        juce::Graphics g (scopeImage);
        // Alpha 0x38 is the 56 of the note above, over the RGB of meterField, so the traces sink
        // into the background. The fade runs before the new lines are drawn, which leaves those at
        // full strength.
        g.setColour (juce::Colour (0x380d0d10));
        g.fillRect (fading);
    }

    if (n < 2)
    {
        // One sample makes no line, so it is counted as read and the next batch starts after it.
        scopeReadCount = counter;
        return;
    }

    if (! traced)
        return;

    scratchLeft.resize ((size_t) n);
    scratchRight.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        // Oldest first: with a counter of 10 and n = 4 the positions are 6, 7, 8 and 9, then the
        // mask folds them into the ring.
        const auto index = (counter - (std::uint32_t) (n - i)) & MeterEffect::scopeMask;
        scratchLeft[(size_t) i] = effect.scopeLeft[index].load (std::memory_order_relaxed);
        scratchRight[(size_t) i] = effect.scopeRight[index].load (std::memory_order_relaxed);
    }

    scopeReadCount = counter;

    const auto c = (float) scopeSize * 0.5f;
    // The zoom is applied while drawing, so traces already in the picture keep their old scale
    // until they have faded.
    const auto k = goniometerFactor (effect.param (meterZoomParam), c);
    const auto colour = juce::Colour (0x8c50ff90).getPixelARGB();   // premultiplied
    // Opened after the fade's Graphics has gone out of scope, so the image is not drawn to in two
    // ways at once.
    juce::Image::BitmapData pixels (scopeImage, juce::Image::BitmapData::readWrite);
    auto from = goniometerPointAt (scratchLeft[0], scratchRight[0], c, k);
    // The first point has no line of its own but belongs in the box, hence the start values; the
    // loop then adds the end of each line.
    auto low = from, high = from;

    for (int i = 1; i < n; ++i)
    {
        const auto to = goniometerPointAt (scratchLeft[(size_t) i], scratchRight[(size_t) i], c, k);
        blendScopeLine (pixels, from, to, colour);
        low = { juce::jmin (low.x, to.x), juce::jmin (low.y, to.y) };
        high = { juce::jmax (high.x, to.x), juce::jmax (high.y, to.y) };
        from = to;
    }

    // The lines' pixels lie between their ends, in whole pixels.
    scopeBoxes[scopeBoxTick] = juce::Rectangle<int>::leftTopRightBottom ((int) low.x, (int) low.y, (int) high.x + 1, (int) high.y + 1);
}

// The union of the boxes still in the ring, in the picture's own coordinates; empty when no trace
// is left to fade. updateScope fades this area and scopeChangingArea repaints it.
juce::Rectangle<int> MeterEditor::scopeTraceBox() const noexcept
{
    juce::Rectangle<int> area;

    for (const auto& box : scopeBoxes)
        if (! box.isEmpty())
            area = area.isEmpty() ? box : area.getUnion (box);

    return area.getIntersection (scopeImage.getBounds());
}

// Called after updateScope, so it covers both the faded traces and the lines just drawn, moved
// from the picture's to the component's coordinates.
juce::Rectangle<int> MeterEditor::scopeChangingArea() const noexcept
{
    const auto area = scopeTraceBox();

    // The picture is drawn scaled and smoothed: a changed pixel reaches a little further.
    return area.isEmpty() ? area : (area + scopeArea.getPosition()).expanded (2).getIntersection (scopeArea);
}

void MeterEditor::timerCallback()
{
    // The state must be brought up to date first, because repaintChanged compares it with what was
    // last shown.
    tick();
    repaintChanged();
}

void MeterEditor::repaintChanged()
{
    const auto target = effect.param (meterTargetParam);
    // The order is that of the indexes passed to changed below. The assertion checks the length
    // alone, so a reordering here would go unnoticed. The last entry is a constant and never
    // differs.
    const float values[] = { readings.integrated, target, readings.momentary, readings.shortTerm, readings.range,
                             readings.maxMomentary, readings.maxShortTerm, readings.truePeak, 0.0f };
    static_assert (std::size (values) == std::size (decltype (Shown::readouts) {}));

    // The first pass has nothing to compare with and invalidates everything; later passes go by
    // the differences.
    const bool all = ! shown.valid;
    shown.valid = true;

    // A readout repaints its own box when what it shows changed; its texts are made only when
    // a value it reads changed.
    if (all || ! std::equal (std::begin (values), std::end (values), std::begin (shown.readouts)))
    {
        const auto changed = [&] (int i) { return all || values[i] != shown.readouts[i]; };
        // In the order of the readout indexes, as r is used for both. Integrated also depends on
        // the target, through its colour, and the maxima line on two readings.
        const bool byReading[] = { changed (0) || changed (1), changed (1), changed (2), changed (3), changed (4),
                                   changed (5) || changed (6), changed (7) };
        static_assert (std::size (byReading) == maxLeftText);
        // Must follow byReading, whose entries compare against the old values.
        std::copy (std::begin (values), std::end (values), std::begin (shown.readouts));

        for (int r = 0; r < maxLeftText; ++r)
            if (byReading[r])
                repaintReadout (r, all);
    }

    // The target counts too, because paintHistory draws a line at its level.
    if (all || historyPushes != shown.historyTick || target != shown.target)
    {
        shown.historyTick = historyPushes;
        shown.target = target;
        repaint (historyArea);
    }

    for (int k = 0; k < 2; ++k)
    {
        // The bar is compared in whole pixels, not decibels: at a height of 120 a pixel is half a
        // decibel, and a smaller move often needs no repaint.
        const auto bar = barArea (k);
        const auto h = meterBarHeight (bar.getHeight(), peakDisplay[k]);
        const auto peakTop = bar.getBottom() - (h >= 1 ? h : 0);
        const auto rmsTop = bar.getBottom() - juce::jmax (0, meterBarHeight (bar.getHeight(), readings.rms[k]));
        const auto holdY = meterHoldY (bar, peakHold[k]);
        const auto holdRed = peakHold[k] > -1.0f;
        // Starts as an empty span, so lo stays above hi in value when nothing moved and no repaint
        // follows. A fill that rises from y 80 to 75 gives 75..80, repainted with one row more on
        // either side.
        int lo = bar.getBottom(), hi = bar.getY();

        if (all)
        {
            meterSpan (lo, hi, bar.getY(), bar.getBottom());
        }
        else
        {
            // A fill changes between its old and its new top; a hold line at both places.
            if (peakTop != shown.peakTop[k])
                meterSpan (lo, hi, shown.peakTop[k], peakTop);

            if (rmsTop != shown.rmsTop[k])
                meterSpan (lo, hi, shown.rmsTop[k], rmsTop);

            if (holdY != shown.holdY[k] || holdRed != shown.holdRed[k])
            {
                // The line is 2 px thick, and both places are needed: the old one to be erased and
                // the new one to be drawn.
                meterSpan (lo, hi, shown.holdY[k], shown.holdY[k] + 2);
                meterSpan (lo, hi, holdY, holdY + 2);
            }
        }

        // A hold line at the bottom of its bar reaches the row under the bar.
        if (lo <= hi)
            repaint (juce::Rectangle<int>::leftTopRightBottom (bar.getX(), lo - 1, bar.getRight(), hi + 1)
                         .getIntersection (bar.withHeight (bar.getHeight() + 1)));

        shown.peakTop[k] = peakTop;
        shown.rmsTop[k] = rmsTop;
        shown.holdY[k] = holdY;
        shown.holdRed[k] = holdRed;

        if (all || peakMax[k] != shown.peakMax[k])
        {
            shown.peakMax[k] = peakMax[k];
            repaintReadout (maxLeftText + k, all);
        }

        if (all || readings.rms[k] != shown.rms[k])
        {
            shown.rms[k] = readings.rms[k];
            repaintReadout (rmsLeftText + k, all);
        }
    }

    if (all)
        repaint (scopeArea);
    else if (const auto changing = scopeChangingArea(); ! changing.isEmpty())
        repaint (changing);

    // Compared exactly, so the repaints go on until the smoothing no longer changes the value,
    // even if the two decimals shown stay the same.
    if (all || correlationDisplay != shown.correlation)
    {
        shown.correlation = correlationDisplay;
        repaint (correlationPanel());
    }
}

void MeterEditor::repaintReadout (int r, bool all)
{
    // The second filter after the value test: a true peak going from -3.24 to -3.21 still reads
    // -3.2 and costs no repaint. The colour is compared as well, since -1.04 and -0.96 both read
    // -1.0 but one is amber and the other red.
    auto text = readoutText (r);
    const auto colour = readoutColour (r).getARGB();

    if (all || text != shown.texts[r] || colour != shown.colours[r])
    {
        shown.texts[r] = std::move (text);
        shown.colours[r] = colour;
        // A right-aligned text's last pixels reach a little past its box.
        repaint (r < maxLeftText ? readoutBox (r).expanded (1, 0) : readoutBox (r));
    }
}

juce::Rectangle<int> MeterEditor::readoutBox (int r) const noexcept
{
    // The rows of the LOUDNESS panel (see paintReadouts), and the lines under the bars.
    const auto content = loudnessArea.withTrimmedLeft (8).withTrimmedRight (8).withTrimmedTop (18);
    // These offsets repeat the layout of paintReadouts: 12 for the caption, then 40 for the large
    // value, whose 150 and the unit's 40 make the 190 below. Change both places together, or a
    // changed text is left partly unpainted.
    const auto big = content.withTrimmedTop (12).withHeight (40);
    // 52 is the 12 and 40 above the first row, and 90 the label's width. Row 3, the maxima, starts
    // 97 below the content's top.
    const auto row = [content] (int i) { return content.withTrimmedTop (52 + 15 * i).withHeight (15).withTrimmedLeft (90); };

    switch (r)
    {
        case integratedText: return big.withWidth (150);
        case targetText:     return big.withTrimmedLeft (190);
        case maxLeftText:
        case maxRightText:   return { barArea (r - maxLeftText).getX() - 3, barArea (0).getBottom() + 14, 60, 13 };
        case rmsLeftText:
        case rmsRightText:   return { barArea (r - rmsLeftText).getX() - 3, barArea (0).getBottom() + 27, 60, 12 };
        // Relies on the indexes from momentaryText to truePeakText_ being consecutive and in the
        // order of the rows.
        default:             return row (r - momentaryText);
    }
}

// What a readout shows, used to detect a change and to paint the five rows. The large value, the
// target and the texts under the bars are built again where they are painted; those expressions
// must stay the same as here, or a change could be missed.
juce::String MeterEditor::readoutText (int r) const
{
    switch (r)
    {
        case integratedText: return meterValueText (readings.integrated);
        case targetText:     return translate ("target {1}", juce::String (juce::roundToInt (effect.param (meterTargetParam))));
        case momentaryText:  return meterValueText (readings.momentary);
        case shortTermText:  return meterValueText (readings.shortTerm);
        case rangeText:      return loudnessRangeText (readings.range);
        case maximaText:     return meterValueText (readings.maxMomentary) + " / " + meterValueText (readings.maxShortTerm);
        case truePeakText_:  return truePeakText (readings.truePeak);
        case maxLeftText:
        case maxRightText:   return meterValueText (peakMax[r - maxLeftText]);
        case rmsLeftText:
        case rmsRightText:   return meterValueText (readings.rms[r - rmsLeftText]);
        default:             return {};
    }
}

// The colour half of the same test. The integrated colour uses the exact target, although its text
// is rounded to a whole number.
juce::Colour MeterEditor::readoutColour (int r) const noexcept
{
    switch (r)
    {
        case integratedText: return integratedLoudnessColour (readings.integrated, effect.param (meterTargetParam));
        case targetText:     return meterGrey;
        case truePeakText_:  return truePeakColour (readings.truePeak);
        case rmsLeftText:
        case rmsRightText:   return meterGrey;
        default:             return meterLight;
    }
}

//==============================================================================
void MeterEditor::paint (juce::Graphics& g)
{
    // First, because the back layer covers whatever lies under the clip.
    paintBack (g);
    paintLoudness (g);
    paintLevel (g);
    paintPhase (g);
}

void MeterEditor::paintBack (juce::Graphics& g)
{
    // The background and the panels never change: a layer drawn once at the display's
    // resolution, copied under what a repaint reaches band by band of rows, so that each
    // copy meets only the rectangles of the clip in its rows.
    backLayer.update (g, *this, getLocalBounds(), [this] (juce::Graphics& lg) { paintPanels (lg); });
    constexpr int bandRows = 16;
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());

    // Starts at the multiple of 16 at or above the clip: rows 37 to 70 are handled by the bands at
    // 32, 48 and 64.
    for (auto y0 = clip.getY() / bandRows * bandRows; y0 < clip.getBottom(); y0 += bandRows)
    {
        const juce::Rectangle<int> rows (0, y0, getWidth(), bandRows);

        if (! g.clipRegionIntersects (rows))
            continue;

        // Restores the clip after each band. Without it the first band's clip would stay in force
        // and the following bands would have nothing left to draw in.
        juce::Graphics::ScopedSaveState state (g);

        if (g.reduceClipRegion (rows))
            backLayer.inPixels (g, [this] (juce::Graphics& pg, juce::Rectangle<int> pixels) { backLayer.drawPixels (pg, pixels); });
    }
}

// Drawn into the cached layer and not on each repaint, so nothing that depends on the readings or
// the parameters belongs here.
void MeterEditor::paintPanels (juce::Graphics& g) const
{
    g.fillAll (meterBack);
    drawSectionPanel (g, loudnessArea, translate ("LOUDNESS (LUFS)"), false);
    drawSectionPanel (g, levelArea, translate ("LEVEL (dBFS)"), false);
    drawSectionPanel (g, phaseArea, translate ("PHASE SCOPE"), false);
    drawSectionPanel (g, controlArea, translate ("CONTROL"), false);
}

void MeterEditor::paintLoudness (juce::Graphics& g)
{
    const auto target = effect.param (meterTargetParam);

    // The readouts take the rows above the history (readoutArea), the history the rest.
    if (g.clipRegionIntersects (readoutArea().expanded (1, 0)))
        paintReadouts (g, target);

    if (g.clipRegionIntersects (historyArea))
        paintHistory (g, target);
}

void MeterEditor::paintReadouts (juce::Graphics& g, float target)
{
    // Each text only where the clip reaches its box: a tick repaints the boxes of the texts
    // that changed.
    auto content = loudnessArea.withTrimmedLeft (8).withTrimmedRight (8).withTrimmedTop (18).withTrimmedBottom (2);
    // One pixel wider on each side, matching the repaint of repaintReadout for text that runs
    // slightly past its box.
    const auto reaches = [&g] (juce::Rectangle<int> box) { return g.clipRegionIntersects (box.expanded (1, 0)); };
    const auto integrated = readings.integrated;

    // The row is cut off in the initialiser, so it is taken even when its text is skipped;
    // otherwise the rows below would move up with the clip.
    if (const auto caption = meterRow (content, 12); reaches (caption))
    {
        g.setColour (meterGrey);
        g.setFont (boldFont (9.0f));
        g.drawText (translate ("INTEGRATED"), caption, juce::Justification::centredLeft);
    }

    auto big = meterRow (content, 40);

    if (const auto value = big.removeFromLeft (150); reaches (value))
    {
        g.setColour (integratedLoudnessColour (integrated, target));
        g.setFont (boldFont (36.0f));
        g.drawText (meterValueText (integrated), value, juce::Justification::centredLeft);
    }

    if (const auto unit = big.removeFromLeft (40); reaches (unit))
    {
        g.setColour (meterGrey);
        g.setFont (boldFont (11.0f));
        g.drawText (translate ("LUFS"), unit, juce::Justification::bottomLeft);
    }

    if (reaches (big))
    {
        g.setColour (meterGrey);
        g.setFont (juce::Font (9.0f));
        g.drawText (translate ("target {1}", juce::String (juce::roundToInt (target))), big, juce::Justification::bottomRight);
    }

    // In the order of the readouts from momentaryText on, as the loop adds i to that index. A new
    // label needs its readout at the same position.
    static constexpr const char* labels[] = { "MOMENTARY", "SHORT-TERM", "LRA", "MAX M / S", "TRUE PEAK" };

    for (int i = 0; i < (int) std::size (labels); ++i)
    {
        auto line = meterRow (content, 15);

        if (const auto label = line.removeFromLeft (90); reaches (label))
        {
            g.setColour (meterGrey);
            g.setFont (boldFont (9.5f));
            g.drawText (translate (labels[i]), label, juce::Justification::centredLeft);
        }

        if (reaches (line))
        {
            g.setColour (readoutColour (momentaryText + i));
            g.setFont (boldFont (12.0f));
            g.drawText (readoutText (momentaryText + i), line, juce::Justification::centredRight);
        }
    }
}

void MeterEditor::paintHistory (juce::Graphics& g, float target)
{
    const auto graph = historyArea;
    g.setColour (meterField);
    g.fillRect (graph);

    // Maps -50..0 LUFS to the graph's bottom and top, with values outside held at the edges. In a
    // graph 100 high, -23 lies 46 below the top.
    const auto yOf = [graph] (float v)
    {
        return (float) graph.getBottom() - (float) graph.getHeight() * juce::jlimit (0.0f, 1.0f, (v + 50.0f) / 50.0f);
    };

    g.setFont (juce::Font (8.0f));

    for (int v = 0; v >= -40; v -= 10)
    {
        const auto y = (int) yOf ((float) v);
        g.setColour (juce::Colour (0xff434345));
        g.fillRect (graph.getX(), y, graph.getWidth(), 1);
        g.setColour (meterGrey);
        g.drawText (juce::String (v), graph.getX() + 2, y + 1, 22, 9, juce::Justification::centredLeft);
    }

    // Drawn before the curves, so they pass over the target line.
    g.setColour (juce::Colour (0xcc70a0e0));
    g.fillRect (graph.getX(), (int) yOf (target), graph.getWidth(), 1);

    // The curves are stroked with a width and could reach past the graph; the saved state lifts
    // the clip again on return.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (graph);

    // The paths keep their room from paint to paint.
    const auto drawHistory = [&] (const std::vector<float>& history, juce::Path& path, juce::Colour colour, float thickness)
    {
        const auto m = (int) history.size();

        if (m < 2)
            return;

        path.clear();

        for (int i = 0; i < m; ++i)
        {
            const auto v = history[(size_t) i] <= -99.0f ? -50.0f : history[(size_t) i];
            // The newest point sits on the right edge and older ones step left by 1/479 of the
            // width, so 480 points fill the graph, about two minutes at the rate of tick.
            const auto x = (float) graph.getRight() - (float) (m - 1 - i) * (float) graph.getWidth() / 479.0f;
            if (i == 0)
                path.startNewSubPath (x, yOf (v));
            else
                path.lineTo (x, yOf (v));
        }

        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness));
    };
    // Momentary goes first, so the thicker short-term curve stays on top.
    drawHistory (momentaryHistory, momentaryPath, meterGrey, 1.0f);
    drawHistory (shortTermHistory, shortTermPath, meterGreen, 1.6f);
}

void MeterEditor::paintLevel (juce::Graphics& g)
{
    const auto barTop = barArea (0);

    for (int k = 0; k < 2; ++k)
    {
        const auto bar = barArea (k);

        // The bar (and the row under it that its hold line reaches) and its three lines of
        // text below it.
        if (! g.clipRegionIntersects ({ bar.getX() - 3, bar.getY(), 60, bar.getHeight() + 39 }))
            continue;

        const auto rms = readings.rms[k];

        if (g.clipRegionIntersects (bar.withHeight (bar.getHeight() + 1)))
        {
            g.setColour (juce::Colour (0xff101014));
            g.fillRect (bar);

            // The peak fill is faint and as wide as the bar, the RMS fill opaque and half as wide
            // in its middle, so both remain visible. Their gradients span the whole bar: a colour
            // stands for a level, however high the fill is.
            if (const auto h = meterBarHeight (bar.getHeight(), peakDisplay[k]); h >= 1)
            {
                g.setGradientFill (meterBarGradient (bar, 0.4f));
                g.fillRect (bar.withTop (bar.getBottom() - h));
            }

            if (const auto h = meterBarHeight (bar.getHeight(), rms); h > 0)
            {
                g.setGradientFill (meterBarGradient (bar, 1.0f));
                g.fillRect (bar.getX() + bar.getWidth() / 4, bar.getBottom() - h, bar.getWidth() / 2, h);
            }

            const auto holdY = meterHoldY (bar, peakHold[k]);
            // The same limit as holdRed in repaintChanged, which has to repaint when the line
            // changes colour without moving.
            g.setColour (peakHold[k] > -1.0f ? meterRed : juce::Colours::white);
            g.fillRect (bar.getX(), holdY, bar.getWidth(), 2);
            g.setColour (meterFrame);
            g.drawRect (bar, 1);
        }

        const int column = bar.getX() - 3, top = bar.getBottom() + 2;

        if (g.clipRegionIntersects ({ column - 1, top, 62, 12 }))
        {
            g.setColour (meterGrey);
            g.setFont (boldFont (9.0f));
            g.drawText (k == 0 ? "L" : "R", column, top, 60, 12, juce::Justification::centred);
        }

        if (g.clipRegionIntersects (readoutBox (maxLeftText + k)))
        {
            g.setColour (meterLight);
            g.setFont (semiboldFont (10.0f));
            g.drawText (meterValueText (peakMax[k]), readoutBox (maxLeftText + k), juce::Justification::centred);
        }

        if (g.clipRegionIntersects (readoutBox (rmsLeftText + k)))
        {
            g.setColour (meterGrey);
            g.setFont (juce::Font (9.0f));
            g.drawText (meterValueText (rms), readoutBox (rmsLeftText + k), juce::Justification::centred);
        }
    }

    // The scale's numbers, each 10 px high around its line, left of the bars.
    if (g.clipRegionIntersects ({ levelArea.getX() + 6, barTop.getY() - 6, 21, barTop.getHeight() + 12 }))
    {
        g.setColour (meterGrey);
        g.setFont (juce::Font (8.5f));

        for (int v : { 0, -6, -12, -18, -24, -36, -48, -60 })
        {
            // The same -60..0 scale as meterBarHeight, so a number stands level with the fill it
            // names: -6 lies a tenth of the height below the top.
            const auto y = (int) ((float) barTop.getBottom() - (float) barTop.getHeight() * (float) (v + 60) / 60.0f);
            g.drawText (juce::String (v), levelArea.getX() + 6, y - 5, 21, 10, juce::Justification::centredRight);
        }
    }

    paintLevelCaption (g);
}

void MeterEditor::paintLevelCaption (juce::Graphics& g)
{
    const juce::Rectangle<int> caption (levelArea.getX() + 2, levelArea.getBottom() - 12, levelArea.getWidth() - 4, 10);

    if (! g.clipRegionIntersects (caption))
        return;

    g.setColour (meterGrey);
    g.setFont (juce::Font (8.0f));
    g.drawText (translate ("PEAK max / RMS"), caption, juce::Justification::centred);
}

void MeterEditor::paintPhase (juce::Graphics& g)
{
    const auto s = scopeArea.toFloat();
    const auto centre = s.getCentre();
    const auto half = s.getWidth() * 0.5f;

    if (g.clipRegionIntersects (scopeArea))
        paintScope (g, s, centre, half);

    if (g.clipRegionIntersects (correlationPanel()))
        paintCorrelation (g);
}

void MeterEditor::paintScope (juce::Graphics& g, juce::Rectangle<float> s, juce::Point<float> centre, float half)
{
    // An image is drawn at the opacity of the colour the panels before it left.
    g.setOpacity (1.0f);
    // The picture goes first, and the see-through grid is laid over it.
    g.drawImageAt (scopeImage, scopeArea.getX(), scopeArea.getY());

    // The rings, axes, frame and letters over the picture never change: a see-through
    // layer (the diagonals' ends reach a little past the picture's corners).
    scopeGridLayer.update (g, *this, scopeArea.expanded (2),
                           [this, s, centre, half] (juce::Graphics& lg) { paintScopeGrid (lg, s, centre, half); });

    juce::Graphics::ScopedSaveState state (g);
    scopeGridLayer.inPixels (g, [this] (juce::Graphics& pg, juce::Rectangle<int> pixels) { scopeGridLayer.drawPixels (pg, pixels); });
}

void MeterEditor::paintScopeGrid (juce::Graphics& g, juce::Rectangle<float> s, juce::Point<float> centre, float half) const
{
    // The rings' radii differ by a factor of two, so the inner one marks a signal about 6 dB lower
    // than the outer one.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
    for (auto r : { 0.95f, 0.475f })
        g.drawEllipse (centre.x - half * r, centre.y - half * r, 2.0f * half * r, 2.0f * half * r, 1.0f);
    g.drawLine (centre.x, s.getY(), centre.x, s.getBottom(), 1.0f);
    g.drawLine (s.getX(), centre.y, s.getRight(), centre.y, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    // The diagonals are the directions of a single channel in goniometerPointAt, left towards the
    // upper left and right towards the upper right, which is where the letters stand.
    g.drawLine (s.getX(), s.getY(), s.getRight(), s.getBottom(), 1.0f);
    g.drawLine (s.getRight(), s.getY(), s.getX(), s.getBottom(), 1.0f);
    g.setColour (meterFrame);
    g.drawRect (scopeArea, 1);

    const int x = scopeArea.getX(), y = scopeArea.getY(), cx = scopeArea.getCentreX(), cy = scopeArea.getCentreY();
    g.setColour (meterGrey);
    g.setFont (boldFont (9.0f));
    g.drawText ("L", x + 3, y + 2, 12, 11, juce::Justification::centredLeft);
    g.drawText ("R", scopeArea.getRight() - 15, y + 2, 12, 11, juce::Justification::centredRight);
    g.drawText ("M", cx + 3, y + 2, 12, 11, juce::Justification::centredLeft);
    g.drawText ("S", scopeArea.getRight() - 12, cy + 2, 10, 11, juce::Justification::centredLeft);
}

void MeterEditor::paintCorrelation (juce::Graphics& g)
{
    const auto bar = correlationArea;
    const auto k = correlationDisplay;
    g.setColour (meterField);
    g.fillRect (bar);
    // Exactly 0 is amber and exactly 0.3 already green.
    g.setColour ((k < 0.0f ? meterRed : k < 0.3f ? meterAmber : meterGreen).withAlpha ((juce::uint8) 0xd9));
    // Maps -1..1 to the bar's width, with q at its middle. For a bar 200 wide, a correlation of
    // 0.5 gives p = 150 and q = 100, filled from 100 to 150; negative values fill to the left,
    // hence the minimum and the absolute width.
    const auto p = (float) bar.getX() + (k * 0.5f + 0.5f) * (float) bar.getWidth();
    const auto q = (float) bar.getX() + (float) bar.getWidth() / 2.0f;
    g.fillRect (std::min (p, q), (float) bar.getY() + 2.0f, std::abs (p - q), (float) bar.getHeight() - 4.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (p - 1.0f, (float) bar.getY(), 2.0f, (float) bar.getHeight());
    g.setColour (meterFrame);
    g.drawRect (bar.toFloat().reduced (0.5f), 1.0f);
    // The zero mark comes last, so neither the fill nor the white marker hides it.
    g.fillRect (q, (float) bar.getY(), 1.0f, (float) bar.getHeight());

    g.setColour (meterGrey);
    g.setFont (boldFont (9.0f));
    g.drawText ("-1", bar.getX(), bar.getBottom() + 1, 20, 10, juce::Justification::centredLeft);
    g.drawText ("0", bar.getX() + bar.getWidth() / 2 - 10, bar.getBottom() + 1, 20, 10, juce::Justification::centred);
    g.drawText ("+1", bar.getRight() - 20, bar.getBottom() + 1, 20, 10, juce::Justification::centredRight);
    g.drawText (translate ("CORRELATION  {1}", juce::String (k, 2)), bar.getX(), bar.getY() - 12, bar.getWidth(), 11,
                juce::Justification::centred);
}

} // namespace ondrel
