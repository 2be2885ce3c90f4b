// Several MIDI input threads write the shared control table while the message thread
// polls it; built on its own so that it can run under ThreadSanitizer.

#include "mixer/learn/MidiControlTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using namespace ondrel;

// Four threads record 20000 events each into overlapping slots while this thread polls. Afterwards
// the total and the sum of the slot counts must both have grown by 80000, so no increment may be
// lost between threads.
TEST (MidiControlThreads, FourWritersAndAPollerSeeEveryEventAndOnlyValidValues)
{
    auto& table = midiControlState();
    MidiControlState::SlotArray last {}, lastValues {};
    table.readAll (last, lastValues);
    const auto startTotal = table.total();
    // Kept apart from last, which moves on with each poll; the final sum needs the counts from
    // before the writers started.
    const auto startCounts = last;

    constexpr int writers = 4, perWriter = 20000;
    std::atomic<int> running { writers };
    std::vector<std::thread> threads;

    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([w, &running]
        {
            for (int i = 0; i < perWriter; ++i)
            {
                // 7 shares no factor with 128, so each writer passes through all 128 numbers,
                // starting 13 apart. The velocity below runs from 1 to 127, so no note-on turns
                // into a note end.
                const int n = (i * 7 + w * 13) % 128;
                if (i % 3 == 0)
                    recordLearnMidi (juce::MidiMessage::controllerEvent (1 + w, n, i % 128));
                else if (i % 3 == 1)
                    recordLearnMidi (juce::MidiMessage::noteOn (1 + w, n, (juce::uint8) (1 + i % 127)));
                else
                    recordLearnMidi (juce::MidiMessage::noteOff (1 + w, n));
            }
            running.fetch_sub (1);
        });

    // The poller: counts never go back and every value is a MIDI value.
    int polls = 0;
    bool ordered = true, valid = true;
    // The second condition guarantees one poll even if the writers finish before the loop starts.
    while (running.load() > 0 || polls == 0)
    {
        MidiControlState::SlotArray counts {}, values {};
        table.readChanges (last, lastValues, counts, values);
        for (int i = 0; i < MidiControlState::numSlots; ++i)
        {
            ordered = ordered && counts[(size_t) i] - last[(size_t) i] >= 0;
            valid = valid && values[(size_t) i] >= 0 && values[(size_t) i] <= 127;
        }
        last = counts;
        lastValues = values;
        ++polls;
    }

    // Events may arrive after the last poll, so the totals are read afresh once the threads have
    // ended.
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE (ordered);
    EXPECT_TRUE (valid);
    EXPECT_EQ (table.total() - startTotal, writers * perWriter);

    MidiControlState::SlotArray counts {}, values {};
    table.readAll (counts, values);
    long long events = 0;
    for (int i = 0; i < MidiControlState::numSlots; ++i)
        events += counts[(size_t) i] - startCounts[(size_t) i];
    EXPECT_EQ (events, (long long) writers * perWriter);
    EXPECT_GE (table.lastSlot(), 0);
}

} // namespace
