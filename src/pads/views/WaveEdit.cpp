/*
 * Shows a pad's sample as one low/high pair per pixel column and lets two trim points be dragged
 * or set in seconds. The points live in the bank as fractions of the sample, so mouse and slider
 * edits both end in bank.setStartEnd(), followed by a repaint and onChange. The peaks are cached
 * by sample id and width; paint() asks for them and so picks up a new sample or size whenever it
 * runs. Without a sample, edits are ignored and a hint is drawn.
 */
#include "pads/views/WaveEdit.h"

#include "core/Translation.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{
namespace
{
/** A column reads every frame up to this many times its step; wider columns are sampled. */
constexpr std::int64_t peakFramesPerStep = 64;

/** The range of the screen-reader sliders, in seconds (setStartEnd holds the result to the sample). */
constexpr double longestTrimSeconds = 3600.0, trimSecondsStep = 0.01;

/** A trim point can come no nearer to the other than this fraction. */
constexpr float smallestTrimGap = 0.001f;

juce::String trimSecondsText (double seconds)
{
    return translate ("{1} seconds", juce::String (seconds, 3));
}
} // namespace

//==============================================================================
void PeakCache::build (const PadSample* s, int wantedColumns)
{
    // The same id at the same width keeps the peaks. The pointer is still replaced, so the cache
    // does not hold on to an earlier object with that id.
    if (s != nullptr && s->id == sampleId && wantedColumns == columns)
    {
        sample = s;
        return;
    }

    sample = s;
    sampleId = s != nullptr ? s->id : -1;
    columns = wantedColumns;
    peaks.assign ((size_t) std::max (wantedColumns, 0), { 0.0f, 0.0f });
    mostFramesInAColumn = 0;

    if (s == nullptr || wantedColumns <= 0 || s->length <= 0)
        return;

    // The shortest of the stated length and both channels, so the loop cannot read past either
    // one.
    const auto n = (std::int64_t) std::min ({ (size_t) s->length, s->left.size(), s->right.size() });
    const auto c = (std::int64_t) wantedColumns;
    const float* const left = s->left.data();
    const float* const right = s->right.data();

    for (std::int64_t b = 0; b < c; ++b)
    {
        const auto s0 = b * n / c;
        // Gives a column at least one frame when there are fewer frames than columns: with n = 2
        // and c = 4, column 0 would otherwise be 0 to 0 and stay empty.
        const auto s1 = std::max ((b + 1) * n / c, s0 + 1);
        // A column of 1000 frames gets step 15 and 67 reads; one of under 128 frames gets step 1
        // and is read in full.
        const auto step = std::max ((s1 - s0) / peakFramesPerStep, (std::int64_t) 1);
        const auto stop = std::min (s1, n);

        // The extremes of left + right, halved once at the end.
        float lowest = 0.0f, highest = 0.0f;
        // Both extremes start at 0, so a column reaches the centre line even where the signal
        // stays on one side of it.
        for (auto i = s0; i < stop; i += step)
        {
            const auto v = left[i] + right[i];
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }

        peaks[(size_t) b] = { lowest * 0.5f, highest * 0.5f };
        // Rounded up to count the last, partial step: (1000 + 14) / 15 = 67.
        if (stop > s0)
            mostFramesInAColumn = std::max (mostFramesInAColumn, (int) ((stop - s0 + step - 1) / step));
    }
}

//==============================================================================
WaveEdit::WaveEdit (SamplePads& b)
    : startProxy (translate ("Sample start"), translate ("Where playback starts, in seconds"),
                  { [this] { return bank.pads[(size_t) pad].start.load() * durationSeconds(); },
                    [this] { return trimSecondsText (bank.pads[(size_t) pad].start.load() * durationSeconds()); },
                    [this] (double v) { setTrimSeconds (false, v); }, 0.0, longestTrimSeconds, trimSecondsStep }),
      endProxy (translate ("Sample end"), translate ("Where playback stops, in seconds"),
                { [this] { return bank.pads[(size_t) pad].end.load() * durationSeconds(); },
                  [this] { return trimSecondsText (bank.pads[(size_t) pad].end.load() * durationSeconds()); },
                  [this] (double v) { setTrimSeconds (true, v); }, 0.0, longestTrimSeconds, trimSecondsStep }),
      bank (b)
{
    addAndMakeVisible (startProxy);
    addAndMakeVisible (endProxy);
    setTitle (translate ("Sample waveform"));
}

WaveEdit::~WaveEdit() = default;

//==============================================================================
void WaveEdit::setPad (int newPad)
{
    // Held to the valid range because the other methods index bank.pads with it unchecked.
    pad = juce::jlimit (0, SamplePads::numPads - 1, newPad);
    cache.invalidate();
    repaint();
}

float WaveEdit::fractionAt (int x, int width) noexcept
{
    // Takes off the 2 pixel margin on each side that paint() leaves. At width 204, x = 2 gives 0,
    // x = 102 gives 0.5 and x = 202 gives 1.
    return juce::jlimit (0.0f, 1.0f, (float) (x - 2) / (float) std::max (width - 4, 1));
}

const PadSample* WaveEdit::loadedSample() const noexcept
{
    // Acquire order makes the data written before a release store of this pointer visible to the
    // reader.
    return bank.pads[(size_t) pad].sample.load (std::memory_order_acquire);
}

double WaveEdit::durationSeconds() const
{
    const auto* s = loadedSample();
    return s != nullptr && s->sampleRate > 0.0 ? s->length / s->sampleRate : 0.0;
}

WaveEdit::HandleText WaveEdit::startTimeText() const
{
    if (loadedSample() == nullptr)
        return {};

    const auto W = std::max (getWidth() - 4, 0);
    const auto xs = (int) (bank.pads[(size_t) pad].start.load() * (float) W);
    return { translate ("{1} s", juce::String (bank.pads[(size_t) pad].start.load() * durationSeconds(), 3)),
             { xs + 5, getHeight() - 15, 70, 13 } };
}

WaveEdit::HandleText WaveEdit::endTimeText() const
{
    if (loadedSample() == nullptr)
        return {};

    const auto W = std::max (getWidth() - 4, 0);
    // Same scale as in paint(). At width 204 an end of 0.75 gives xe = 150 and a box from 79 to
    // 149, just left of the handle.
    const auto xe = (int) (bank.pads[(size_t) pad].end.load() * (float) W);
    return { translate ("{1} s", juce::String (bank.pads[(size_t) pad].end.load() * durationSeconds(), 3)),
             { xe - 71, getHeight() - 15, 70, 13 } };
}

//==============================================================================
void WaveEdit::mouseDown (const juce::MouseEvent& e)
{
    if (loadedSample() == nullptr)
        return;

    const auto f = fractionAt (e.x, getWidth());
    const auto& p = bank.pads[(size_t) pad];
    // The nearer handle is picked at the press and kept for the whole drag, so the two never swap
    // when one is pulled past the other. A tie goes to the start: with points 0.25 and 0.75, a
    // press at 0.5 moves the start.
    draggingEnd = std::abs (f - p.end.load()) < std::abs (f - p.start.load());
    moveHandleTo (f);
}

void WaveEdit::mouseDrag (const juce::MouseEvent& e)
{
    if (loadedSample() == nullptr)
        return;

    moveHandleTo (fractionAt (e.x, getWidth()));
}

void WaveEdit::moveHandleTo (float f)
{
    const auto& p = bank.pads[(size_t) pad];
    auto start = p.start.load(), end = p.end.load();
    // Only the grabbed point gives way: with the start at 0.25, an end dragged to 0.1 stops at
    // 0.251.
    if (draggingEnd)
        end = std::max (start + smallestTrimGap, f);
    else
        start = std::min (end - smallestTrimGap, f);

    bank.setStartEnd (pad, start, end);
    trimChanged();
}

void WaveEdit::setTrimSeconds (bool end, double seconds)
{
    const auto d = durationSeconds();
    // A zero duration, as with no sample rate, would make the division below meaningless.
    if (loadedSample() == nullptr || d <= 0.0)
        return;

    const auto& p = bank.pads[(size_t) pad];
    auto s = p.start.load(), e = p.end.load();
    // In a 2 s sample, 0.5 s becomes 0.25. The sliders reach beyond most samples, so 5 s becomes
    // 2.5 and is passed on to setStartEnd() like that.
    if (end)
        e = std::max (s + smallestTrimGap, (float) (seconds / d));
    else
        s = std::min (e - smallestTrimGap, (float) (seconds / d));

    bank.setStartEnd (pad, s, e);
    trimChanged();
}

void WaveEdit::trimChanged()
{
    repaint();
    if (onChange)
        onChange();
}

//==============================================================================
void WaveEdit::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (background));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);

    const auto* s = loadedSample();
    if (s == nullptr)
    {
        g.setColour (juce::Colour (0xff909098));
        g.setFont (juce::Font (13.0f));
        g.drawText (translate ("Drop a .wav / .aif / .mp3 file on this pad"), getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const auto W = std::max (w - 4, 0), H = std::max (h - 8, 0);
    // One cached column for each pixel between the side margins, so peak b is drawn at x = b + 2.
    cache.build (s, W);

    g.setColour (juce::Colour (waveColour));
    const auto y0 = (float) (4 + H / 2);
    const auto half = (float) H * 0.5f;
    for (int b = 0; b < (int) cache.peaks.size(); ++b)
    {
        // y grows downwards, so the high value gives the top. At height 100, y0 is 50 and half is
        // 46: peaks of 0.5 and -0.5 run from 27 to 74. The added pixel keeps silence visible as a
        // line.
        const auto top = y0 - half * cache.peaks[(size_t) b].second;
        const auto bottom = y0 - half * cache.peaks[(size_t) b].first + 1.0f;
        if (bottom > top)
            g.fillRect (juce::Rectangle<float> ((float) (b + 2), top, 1.0f, bottom - top));
    }

    const auto& p = bank.pads[(size_t) pad];
    const auto xs = (int) (p.start.load() * (float) W), xe = (int) (p.end.load() * (float) W);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xa0));
    // Painted over the peaks so that the trimmed parts show through darker. With W = 200 and
    // points 0.25 and 0.75, it covers 2 to 52 and 152 to 202.
    g.fillRect (2, 0, xs, h);
    g.fillRect (xe + 2, 0, W - xe, h);

    g.setColour (juce::Colour (handleColour));
    g.fillRect (xs + 1, 0, 2, h);
    g.fillRect (xe + 1, 0, 2, h);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("S", juce::Rectangle<int> (xs + 5, 1, 12, 12), juce::Justification::centredLeft, false);
    g.drawText ("E", juce::Rectangle<int> (xe - 13, 1, 12, 12), juce::Justification::centredRight, false);

    g.setColour (juce::Colour (0xffd8d8dc));
    g.setFont (juce::Font (11.0f));
    const auto startText = startTimeText(), endText = endTimeText();
    g.drawText (startText.text, startText.area, juce::Justification::centredLeft, false);
    g.drawText (endText.text, endText.area, juce::Justification::centredRight, false);
}

void WaveEdit::resized()
{
    // Both proxies take the whole view and not the place of their handle, so a moved trim point
    // needs no new bounds.
    startProxy.setBounds (getLocalBounds());
    endProxy.setBounds (getLocalBounds());
}

} // namespace ondrel
