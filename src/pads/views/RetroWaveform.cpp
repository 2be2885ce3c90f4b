/*
 * Draws one peak per pixel column with a play head over them, and turns clicks and drags into seek
 * times. The peaks are worked out in resized() and only read in paint(), while the position is
 * asked of the player each time. A seek goes out through onSeek and changes nothing here; the
 * timer sees the moved position and repaints.
 */
#include "pads/views/RetroWaveform.h"

#include "core/Translation.h"
#include "pads/RetroTakes.h"

#include <algorithm>
#include <cmath>

namespace ondrel::RetroUi
{

Waveform::Waveform (std::shared_ptr<const RetroRecorder::Take> t, RetroPlayer* p, std::shared_ptr<const TakeOverview> o)
    : take (std::move (t)), overview (std::move (o)), player (p)
{
    setTitle (translate ("Recording waveform"));
    setOpaque (true);
    startTimer (33);
}

Waveform::~Waveform() = default;

void Waveform::computePeaks (const RetroRecorder::Take& t, int columns, std::vector<float>& out, const TakeOverview* overview)
{
    out.assign ((size_t) std::max (columns, 0), 0.0f);
    // 64 bits, as x * len outgrows an int: column 1000 of 14,400,000 frames gives 14.4 billion.
    const auto len = (juce::int64) t.buffer.getNumSamples();
    if (columns <= 0 || len <= 0 || t.buffer.getNumChannels() <= 0)
        return;

    for (int x = 0; x < columns; ++x)
    {
        const auto from = (juce::int64) x * len / columns;
        if (from >= len)
            break;

        // At least one frame per column, so a take shorter than the view repeats frames: with 3
        // frames in 8 columns, columns 0 to 2 show frame 0 and column 3 shows frame 1.
        const auto to = std::min (len, std::max ((juce::int64) (x + 1) * len / columns, from + 1));
        out[(size_t) x] = overview != nullptr ? overview->peakOf (t, from, to) : takePeakOf (t, from, to);
    }
}

double Waveform::lengthSeconds() const noexcept
{
    return take != nullptr && take->sampleRate > 0.0 ? take->buffer.getNumSamples() / take->sampleRate : 0.0;
}

double Waveform::positionSeconds() const
{
    return player != nullptr ? player->positionSeconds() : 0.0;
}

void Waveform::resized()
{
    if (take != nullptr)
        computePeaks (*take, getWidth(), peaks, overview.get());
    else
        peaks.assign ((size_t) std::max (getWidth(), 0), 0.0f);
}

void Waveform::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xff1a1a1e));

    const int mid = h / 2;
    g.setColour (juce::Colour (0xff434345));
    g.fillRect (0, mid, w, 1);

    g.setColour (juce::Colour (0xff70a0e0));
    const float reach = (float) h * 0.5f - 4.0f;
    for (int x = 0; x < w && x < (int) peaks.size(); ++x)
    {
        const float a = std::max (juce::jlimit (0.0f, 1.0f, peaks[(size_t) x]) * reach, 0.5f);
        g.fillRect ((float) x, (float) mid - a, 1.0f, 2.0f * a);
    }

    const double length = lengthSeconds();
    const double position = positionSeconds();
    // The floor of 0.001 avoids a division by zero for an empty take, and the clamp keeps the head
    // inside the view.
    const int head = juce::jlimit (0, std::max (w - 1, 0), (int) (position / std::max (length, 0.001) * w));
    g.setColour (juce::Colours::white);
    g.fillRect (head, 0, 1, h);

    g.setColour (juce::Colour (0xffd8d8dc));
    g.setFont (juce::Font (12.0f));
    g.drawText (formatMinutesSeconds (position) + " / " + formatMinutesSeconds (std::max (length, 0.001)),
                8, h - 20, 140, 16, juce::Justification::centredLeft);
}

void Waveform::seekAt (float x)
{
    // A drag past either edge is held to the start or the end of the take.
    if (getWidth() >= 1 && onSeek)
        onSeek (lengthSeconds() * juce::jlimit (0.0, 1.0, (double) x / getWidth()));
}

void Waveform::mouseDown (const juce::MouseEvent& e)
{
    seekAt (e.position.x);
}

void Waveform::mouseDrag (const juce::MouseEvent& e)
{
    seekAt (e.position.x);
}

void Waveform::timerCallback()
{
    // Cut to whole hundredths: a move from 1.231 to 1.238 s stays at 123 and paints nothing.
    const auto centis = (int) (positionSeconds() * 100.0);
    if (centis != lastCentis)
    {
        lastCentis = centis;
        repaint();
    }
}

} // namespace ondrel::RetroUi
