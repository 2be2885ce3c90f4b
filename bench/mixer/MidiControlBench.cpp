#include "mixer/learn/MidiControlTable.h"

#include <benchmark/benchmark.h>

// What one incoming controller message costs the MIDI input thread (the learn route).
static void BM_RecordLearnMidi (benchmark::State& state)
{
    const auto message = juce::MidiMessage::controllerEvent (1, 7, 64);
    for (auto _ : state)
        ondrel::recordLearnMidi (message);
}
BENCHMARK (BM_RecordLearnMidi);

// The interface tick's poll of the table while no MIDI arrives: one pass over the counts.
static void BM_IdlePoll (benchmark::State& state)
{
    auto& table = ondrel::midiControlState();
    ondrel::MidiControlState::SlotArray lastCounts {}, lastValues {}, counts {}, values {};
    table.readAll (lastCounts, lastValues);
    for (auto _ : state)
        benchmark::DoNotOptimize (table.readChanges (lastCounts, lastValues, counts, values));
}
BENCHMARK (BM_IdlePoll);
