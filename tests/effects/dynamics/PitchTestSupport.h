#pragma once

#include "ToneTestSupport.h"

#include "effects/framework/PitchTracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ondrel::test
{

/** A voice-like tone on both channels: eight harmonics of freqHz falling by 1/k, its peak
    near `amplitude`. */
inline Stereo harmonicTone (int frames, double freqHz, float amplitude, double rate = 48000.0)
{
    Stereo s (frames);

    for (int i = 0; i < frames; ++i)
    {
        double v = 0.0;

        for (int k = 1; k <= 8; ++k)
            v += std::sin (2.0 * 3.141592653589793 * freqHz * k * i / rate) / k;

        s.left[(size_t) i] = s.right[(size_t) i] = (float) (amplitude / 2.7 * v);
    }

    return s;
}

/** The frequency of MIDI note n. */
inline double noteHz (double n)
{
    return 440.0 * std::pow (2.0, (n - 69.0) / 12.0);
}

/** The median pitch (MIDI note) of the confidently voiced frames of x from `from` on, as a
    fresh tracker hears it; 0 when none is voiced. */
inline double medianVoicedNote (const std::vector<float>& x, int from, double rate = 48000.0)
{
    struct Recorder : PitchFrameHandler
    {
        std::vector<float> notes;
        void handlePitchFrame (PitchFrame& f) noexcept override
        {
            if (f.voiced && f.confidence > 0.5f)
                notes.push_back (f.note);
        }
    };

    PitchTracker tracker;
    tracker.prepare (rate);
    Recorder recorder;
    std::vector<float> out (256);

    for (size_t i = (size_t) from; i + 256 <= x.size(); i += 256)
        tracker.analyseForPitchCorrector (x.data() + i, 256, out.data(), {}, recorder);

    if (recorder.notes.empty())
        return 0.0;

    std::sort (recorder.notes.begin(), recorder.notes.end());
    return recorder.notes[recorder.notes.size() / 2];
}

} // namespace ondrel::test
