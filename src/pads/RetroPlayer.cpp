/*
 * Hands takes from the message thread to the audio thread and resamples them block by block. A
 * load publishes the pointer and raises a counter; the next block compares that counter with its
 * own, takes up the pointer and reports the count back, which tells the message thread what it may
 * free. Play state and seeks pass through atomics that a block reads near its start, while the
 * fractional read position and the fade level belong to the audio thread.
 */
#include "pads/RetroPlayer.h"

#include "pads/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // A replaced take stays alive this long, for a block that may still read it.
    constexpr std::uint32_t retiredTakeLifeMs = 3000;
    constexpr int takeReaperIntervalMs = 250;
    // Every start and stop fades over 256 output samples.
    constexpr float playerFadeStep = 1.0f / 256.0f;
}

RetroPlayer::RetroPlayer (Clock& c) : clock (c) {}

RetroPlayer::~RetroPlayer()
{
    reaper.stopTimer();
    liveTake.store (nullptr);
}

//==============================================================================
void RetroPlayer::load (std::shared_ptr<const Take> newTake)
{
    playing.store (false);
    seekRequest.store (-1);
    positionFrames.store (0);

    auto previous = std::move (take);
    take = std::move (newTake);
    // The pointer goes out before the counter, so a block that sees the new count also sees this
    // pointer. The other way round, a block could report the load as taken up while still reading
    // the old take, which would then be freed under it.
    liveTake.store (take.get(), std::memory_order_release);
    loads.fetch_add (1, std::memory_order_release);

    if (previous == nullptr)
        return;

    // Runs before the push because it stops the timer when the list comes out empty; the check
    // below then starts it for the new entry.
    releaseOldTakes();
    retired.push_back ({ std::move (previous), clock.millisecondCounter(), loads.load (std::memory_order_relaxed) });

    if (! reaper.isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        reaper.startTimer (takeReaperIntervalMs);
}

void RetroPlayer::releaseOldTakes()
{
    const auto now = clock.millisecondCounter();
    const auto rendered = renderedLoad.load (std::memory_order_acquire);
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [now, rendered] (const Retired& r)
                                   {
                                       // Both differences survive a wrap of their counters: since
                                       // 4294967290 and now 2994 give 3000, old enough. With
                                       // replacedAt 7, a rendered count of 7 or 8 frees the take,
                                       // while 6 gives -1 and keeps it.
                                       return now - r.since >= retiredTakeLifeMs || (std::int32_t) (rendered - r.replacedAt) >= 0;
                                   }),
                   retired.end());

    if (retired.empty())
        reaper.stopTimer();
}

void RetroPlayer::play()
{
    if (take == nullptr)
        return;

    // A take that ran out is parked at its last frame, so playing again starts over: with 48000
    // frames, from position 47998 on.
    if (positionFrames.load() >= take->buffer.getNumSamples() - 2)
        seek (0.0);

    playing.store (true);
}

void RetroPlayer::seek (double seconds)
{
    if (take == nullptr)
        return;

    const auto length = take->buffer.getNumSamples();
    int frame = 0;

    if (length >= 2)
    {
        const auto wanted = seconds * take->sampleRate;
        // Clamped as a double before the cast, since a value beyond int has no defined conversion;
        // NaN cannot be clamped and becomes 0.
        frame = std::isnan (wanted) ? 0 : (int) juce::jlimit (0.0, (double) (length - 1), wanted);
    }

    seekRequest.store (frame);
    positionFrames.store (frame);
}

double RetroPlayer::positionSeconds() const
{
    if (take == nullptr || ! (take->sampleRate > 0.0))
        return 0.0;

    return positionFrames.load() / take->sampleRate;
}

float RetroPlayer::gainOfDecibels (double dB) noexcept
{
    return dB > -60.0 ? (float) std::pow (10.0, dB * 0.05) : 0.0f;
}

double RetroPlayer::decibelsOfGain (float gain) noexcept
{
    if (! (gain > 0.0f))
        return -60.0;

    return juce::jlimit (-60.0, 6.0, 20.0 * std::log10 ((double) gain));
}

//==============================================================================
void RetroPlayer::render (float* left, float* right, int n, double deviceRate) noexcept
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;

    const auto loadNow = loads.load (std::memory_order_acquire);
    if (loadNow != renderLoad)
    {
        renderLoad = loadNow;
        renderTake = liveTake.load (std::memory_order_acquire);
        renderPos = 0.0;
        fade = 0.0f;
        // Blocks are rendered one after another: from here on no block reads a take
        // published before this load.
        renderedLoad.store (renderLoad, std::memory_order_release);
    }

    const int len = renderTake != nullptr ? renderTake->buffer.getNumSamples() : 0;

    // The exchange uses up the request, so a seek moves the position once. The clamp covers a
    // frame worked out for a take of another length.
    const int requested = seekRequest.exchange (-1);
    if (requested >= 0 && len > 0)
        renderPos = (double) std::min (requested, len - 1);

    const bool active = playing.load() && len > 1;

    // A stopped take still renders until its fade reaches 0. Returning here leaves renderPos
    // alone, so a seek made while paused is kept.
    if (len < 1 || (! active && fade <= 0.0f))
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        return;
    }

    const float gain = volume.load (std::memory_order_relaxed);
    const double step = renderTake->sampleRate / (deviceRate > 0.0 ? deviceRate : 48000.0);
    const float* srcL = renderTake->buffer.getReadPointer (0);
    const float* srcR = renderTake->buffer.getReadPointer (renderTake->buffer.getNumChannels() > 1 ? 1 : 0);
    const double end = (double) (len - 1);

    double pos = renderPos;
    float f = fade;
    int i = 0;

    while (i < n)
    {
        if (active && f >= 1.0f)
        {
            // Fully faded in: only the end can change what happens. The samples that
            // surely stay before it run without the end test.
            if (step > 0.0)
            {
                // With pos 90, end 99 and step 1 this gives 9 - 1 = 8 samples, at 90 to 97; the
                // loop below tests the rest. The one held back leaves room for rounding in the
                // summed position.
                const auto sure = std::min ((double) (n - i), std::floor ((end - pos) / step) - 1.0);
                for (const int stop = i + std::max (0, (int) sure); i < stop; ++i)
                {
                    const auto k = (int) pos;
                    const auto frac = (float) (pos - (double) k);
                    left[i] = interpolate (srcL[k], srcL[k + 1], frac) * gain;
                    right[i] = interpolate (srcR[k], srcR[k + 1], frac) * gain;
                    pos += step;
                }
            }

            for (; i < n && pos < end; ++i)
            {
                const auto k = (int) pos;
                const auto frac = (float) (pos - (double) k);
                left[i] = interpolate (srcL[k], srcL[k + 1], frac) * gain;
                right[i] = interpolate (srcR[k], srcR[k + 1], frac) * gain;
                pos += step;
            }

            if (i < n)
            {
                f = 0.0f;
                playing.store (false);
                pos = end;
            }
            break;
        }

        // Moves on from the present level, so a stop at 0.25 takes 64 samples. Steps of 1/256 add
        // up exactly, so f meets 1 and 0 without a remainder.
        f = active ? std::min (f + playerFadeStep, 1.0f) : std::max (f - playerFadeStep, 0.0f);

        if (pos >= end)
        {
            f = 0.0f;
            playing.store (false);
            pos = end;
            break;
        }

        const auto k = (int) pos;
        const auto frac = (float) (pos - (double) k);
        left[i] = interpolate (srcL[k], srcL[k + 1], frac) * f * gain;
        right[i] = interpolate (srcR[k], srcR[k + 1], frac) * f * gain;
        pos += step;
        ++i;

        if (f <= 0.0f && ! active)
            break;
    }

    // What was not rendered stays silent.
    std::fill (left + i, left + n, 0.0f);
    std::fill (right + i, right + n, 0.0f);

    renderPos = pos;
    fade = f;
    positionFrames.store ((int) pos);
}

} // namespace ondrel
