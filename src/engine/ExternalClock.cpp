/*
 * Follows MIDI beat clock or MIDI time code and keeps tempo, tick count and position in atomics
 * for other threads to read. setPort picks the mode and resets the run state, after which
 * handleMessage sends each message to the decoder of that mode. Beat clock start, continue and
 * stop also drive the shared transport flag through setRunning. isLocked combines the mode, the
 * run state and the age of the last timing message.
 */
#include "engine/ExternalClock.h"

#include "engine/BeatClock.h"

namespace ondrel
{

namespace
{
    constexpr double beatClockFreshMs = 500.0;
    constexpr double timeCodeFreshMs = 250.0;

    double frameRateOf (int code) noexcept
    {
        switch (code & 3)
        {
            case 0:  return 24.0;
            case 1:  return 25.0;
            case 2:  return 29.97;
            default: return 30.0;
        }
    }
}

void ExternalClock::setPort (const juce::String& name)
{
    chosenName = name;
    // "mtc:abc" gives time code on port "abc". A bare "mtc:" leaves the port empty, and so the
    // external clock disabled.
    const bool mtc = name.startsWith ("mtc:");
    timeCode.store (mtc);
    port = mtc ? name.fromFirstOccurrenceOf ("mtc:", false, false) : name;
    enabled.store (port.isNotEmpty());
    running.store (false);
    // An external clock starts stopped (time code until it locks); the internal one runs.
    beatClock::transportRunning().store (! enabled.load());
    ticks.store (0);
    lastMessageTime.store (0.0);
    // Reset together with writePosition: the tempo sum reads entries 0 to count - 1, which are the
    // filled ones only if writing restarts at 0.
    count.store (0);
    writePosition.store (0);
}

void ExternalClock::handleMessage (const juce::MidiMessage& message, double nowMs) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size < 1)
        return;

    if (timeCode.load (std::memory_order_relaxed))
        handleTimeCode (data, size, nowMs);
    else
        handleBeatClock (data, size, nowMs);
}

void ExternalClock::handleBeatClock (const juce::uint8* data, int size, double nowMs) noexcept
{
    switch (data[0])
    {
        case 0xF8:
        {
            const auto last = lastMessageTime.load (std::memory_order_relaxed);

            // The first tick after setPort has no predecessor, so it only records its time.
            if (last > 0.0)
            {
                const auto d = nowMs - last;

                // Intervals of 4 ms or less, or of 500 ms or more, are not measured.
                if (d > 4.0 && d < 500.0)
                {
                    auto w = writePosition.load (std::memory_order_relaxed);
                    intervals[(size_t) w] = d;
                    writePosition.store ((w + 1) % numIntervals, std::memory_order_relaxed);
                    const auto c = std::min (count.load (std::memory_order_relaxed) + 1, numIntervals);
                    count.store (c, std::memory_order_relaxed);

                    // No tempo is published before 12 intervals are in, which takes at least 13
                    // ticks. The mean then covers up to the last 48.
                    if (c >= intervalsForTempo)
                    {
                        double sum = 0.0;

                        for (int i = 0; i < c; ++i)
                            sum += intervals[(size_t) i];

                        // 24 ticks make a quarter note: a mean interval of 20.833 ms gives 500 ms
                        // per beat, or 120 BPM.
                        clockTempo.store ((float) (60000.0 / (24.0 * (sum / c))), std::memory_order_relaxed);
                    }
                }
            }

            // Stored even when the interval was rejected, so after a gap the next interval is
            // measured from this tick and not across the gap.
            lastMessageTime.store (nowMs, std::memory_order_release);

            // Ticks that arrive while stopped still feed the tempo but do not move the position.
            if (running.load (std::memory_order_relaxed))
                ticks.fetch_add (1, std::memory_order_relaxed);

            break;
        }

        case 0xFA:
            // Start counts from zero, while Continue below keeps the count where Stop or a song
            // position left it.
            ticks.store (0, std::memory_order_relaxed);
            setRunning (true);
            break;

        case 0xFB:
            setRunning (true);
            break;

        case 0xFC:
            setRunning (false);
            break;

        case 0xF2:
            // The position is a 14-bit number, low seven bits first, in units of six clocks. Data
            // bytes 16 and 0 give 96 ticks, which is four quarter notes.
            if (size >= 3)
                ticks.store ((std::int64_t) (data[1] + 128 * data[2]) * 6, std::memory_order_relaxed);
            break;

        default:
            break;
    }
}

void ExternalClock::handleTimeCode (const juce::uint8* data, int size, double nowMs) noexcept
{
    if (data[0] == 0xF1 && size >= 2)
    {
        const int d = data[1];
        // The high nibble names the piece and the low nibble carries its value: 0x35 stores 5 as
        // piece 3, the upper part of the seconds.
        const int type = (d >> 4) & 7;
        quarterFrames[(size_t) type] = d & 0x0F;
        lastMessageTime.store (nowMs, std::memory_order_release);

        // A position is put together only when piece 7 arrives. It uses whatever the other seven
        // entries hold at that moment.
        if (type == 7)
        {
            const auto& q = quarterFrames;
            const int frames = q[1] * 16 + q[0];
            const int seconds = q[3] * 16 + q[2];
            const int minutes = q[5] * 16 + q[4];
            // Piece 7 shares its bits: bit 0 is the top bit of the hours and bits 1 and 2 are the
            // rate code. A value of 3 adds 16 hours and selects 25 frames per second.
            const int hours = (q[7] & 1) * 16 + q[6];
            const double rate = frameRateOf ((q[7] >> 1) & 3);
            // The position completes two frames after its first quarter frame arrived.
            position.store (hours * 3600.0 + minutes * 60.0 + seconds + (frames + 2) / rate);
            positionTime.store (nowMs);
        }

        return;
    }

    // Full frame: F0 7F <device> 01 01 hr mn sc fr F7.
    if (data[0] == 0xF0 && size >= 10 && data[1] == 0x7F && data[3] == 0x01 && data[4] == 0x01)
    {
        const int hr = data[5], mn = data[6], sc = data[7], fr = data[8];
        // The hour byte carries the rate above its five hour bits: 0x21 is hour 1 at 25 frames per
        // second. lastMessageTime is left alone, so a full frame moves the position without making
        // the clock fresh.
        const double rate = frameRateOf (hr >> 5);
        position.store ((hr & 0x1F) * 3600.0 + mn * 60.0 + sc + fr / rate);
        positionTime.store (nowMs);
    }
}

void ExternalClock::setRunning (bool isRunning) noexcept
{
    running.store (isRunning, std::memory_order_relaxed);

    // The transport follows at once, not only at the next block's advance.
    if (enabled.load (std::memory_order_relaxed))
        beatClock::transportRunning().store (isRunning, std::memory_order_relaxed);
}

bool ExternalClock::isFresh (double nowMs) const noexcept
{
    const auto last = lastMessageTime.load (std::memory_order_acquire);
    const auto window = timeCode.load (std::memory_order_relaxed) ? timeCodeFreshMs : beatClockFreshMs;
    // Zero means that no timing message has come yet, which must not count as fresh even when
    // nowMs itself is small.
    return last > 0.0 && nowMs - last < window;
}

bool ExternalClock::isLocked (double nowMs) const noexcept
{
    return enabled.load (std::memory_order_relaxed)
        && (timeCode.load (std::memory_order_relaxed) || running.load (std::memory_order_relaxed))
        && isFresh (nowMs);
}

} // namespace ondrel
