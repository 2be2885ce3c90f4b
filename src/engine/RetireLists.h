#pragma once

#include "engine/EngineBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/** An owned object of any type waiting for deletion; deleting it runs the object's destructor. */
class RetiredObject
{
public:
    RetiredObject() noexcept = default;

    template <typename T>
    explicit RetiredObject (std::unique_ptr<T> owned) noexcept
        : object (owned.release()), destroy ([] (void* p) { delete static_cast<T*> (p); })
    {
    }

    RetiredObject (RetiredObject&& other) noexcept { swap (other); }
    RetiredObject& operator= (RetiredObject&& other) noexcept { RetiredObject moved (std::move (other)); swap (moved); return *this; }
    ~RetiredObject() { if (object != nullptr) destroy (object); }

    bool isEmpty() const noexcept { return object == nullptr; }

private:
    void swap (RetiredObject& other) noexcept { std::swap (object, other.object); std::swap (destroy, other.destroy); }

    void* object = nullptr;
    void (*destroy) (void*) = nullptr;
};

//==============================================================================
/**
    The engine's retirement of objects that the audio thread may still be using.

    An object handed to `retire` is deleted on the message thread once at least 501 ms
    and 8 device callbacks have passed. An effect handed to `retireSoon` first goes on
    sounding: the audio thread feeds it silence and adds its dying tail to the device
    outputs (left on even, right on odd channels) until it stays below 0.0005 for more
    than half a second, 20 s have passed, or it produces a non-finite sample (which is
    zeroed and ends the tail at once); then it is retired like any other object. A tail
    that would have to process a longer block than its effect was prepared for ends
    silently instead.

    The soon and done lists are shared with the audio thread under a spin lock that the
    audio thread only ever tries once; the tail list belongs to the audio thread. The
    audio thread allocates nothing here (the lists have their room reserved).
*/
class RetireLists
{
public:
    static constexpr int maxSoon = 32;
    static constexpr int maxTails = 16;
    static constexpr int maxDone = 32;
    static constexpr std::uint32_t minAgeMs = 501;
    static constexpr std::uint64_t minCallbacks = 8;
    static constexpr std::uint64_t soonCallbacks = 3;
    static constexpr float silenceThreshold = 0.0005f;

    RetireLists();
    ~RetireLists();

    //==============================================================================
    /** Queues an object for deletion, stamped with the millisecond counter and the callback
        count. An empty object does nothing. Message thread. */
    void retire (RetiredObject object, std::uint32_t nowMs, std::uint64_t callbackCount);

    /** Queues an effect whose tail is to be heard at a linear gain; with 32 already waiting
        it is retired at once without a tail. `preparedBlock` is the largest block the effect
        was last prepared for: its tail is never rendered in longer blocks (a later device
        start with a longer block ends it silently). Null does nothing. Message thread. */
    void retireSoon (std::unique_ptr<InsertEffect> effect, float gain, std::uint32_t nowMs,
                     std::uint64_t callbackCount, int preparedBlock);

    /** The end-of-block step: starts the tails that are due and renders every tail into
        the outputs; `scratch` is grown (two channels) only when a longer block than ever
        arrives. Audio thread, under the engine lock. */
    void processBlock (EngineBuffer& scratch, float* const* outputs, int numOutputs, int numSamples,
                       double sampleRate, std::uint64_t callbackCount) noexcept;

    /** Moves finished tails, and every waiting effect beyond 16, to the retire list. Message thread. */
    void collect (std::uint32_t nowMs, std::uint64_t callbackCount);

    /** Deletes the retired objects that are due; returns how many. Message thread. */
    int deleteDue (std::uint32_t nowMs, std::uint64_t callbackCount);

    //==============================================================================
    /** Objects waiting for deletion. Message thread. */
    int numRetired() const noexcept { return (int) retireList.size(); }
    /** Effects waiting for their tail to start. Message thread. */
    int numWaiting();
    /** Tails being rendered. Only meaningful while no block runs. */
    int numTails() const noexcept { return (int) tailList.size(); }
    /** Finished tails not yet collected. Message thread. */
    int numDone();

private:
    struct RetireEntry
    {
        RetiredObject object;
        std::uint32_t time = 0;
        std::uint64_t generation = 0;
    };

    struct TailEntry
    {
        std::unique_ptr<InsertEffect> effect;
        float gain = 0.0f;
        std::int32_t blocks = 0;
        std::int32_t silentBlocks = 0;
        std::int32_t preparedBlock = 0;   ///< longest block the effect may process
        bool ended = false;   ///< produced a non-finite sample, or the blocks outgrew it: silent from then on
    };

    void lockForWriting() noexcept;
    bool tryLock() noexcept;
    void unlock() noexcept;

    std::vector<RetireEntry> retireList;             // message thread only
    std::atomic<std::int32_t> retireLock { 0 };      // guards the soon and done lists
    std::vector<std::unique_ptr<InsertEffect>> soonEffects;
    std::vector<float> soonGains;
    std::vector<std::uint64_t> soonGenerations;
    std::vector<std::int32_t> soonBlocks;
    std::vector<TailEntry> tailList;                 // audio thread only
    std::vector<std::unique_ptr<InsertEffect>> doneList;
};

} // namespace ondrel
