#pragma once

#include "effects/framework/Biquad.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    Side-chain modulation of one strip filter's cutoff: the key's level above the
    threshold moves the cutoff by up to `depth` octaves in `direction`.
    The strip writes the settings; the engine writes the three outputs.
*/
struct FilterFollower
{
    std::atomic<std::int32_t> keySource { 0 };  ///< side-chain source number; <= 0 none
    std::atomic<float> depth { 3.0f };           ///< octaves (the follower's range)
    std::atomic<float> direction { 0.0f };       ///< multiplies the depth (the amount, -1..1)
    std::atomic<float> threshold { -34.0f };     ///< dB
    std::atomic<float> attack { 15.0f };         ///< ms
    std::atomic<float> release { 400.0f };       ///< ms

    std::atomic<float> cutoff { 0.0f };          ///< resulting cutoff in Hz, 0 when idle
    std::atomic<float> level { -120.0f };        ///< key level in dB
    std::atomic<float> envelope { 0.0f };        ///< 0..1

    /** A key source above 0 and an amount (direction) other than 0. */
    bool isActive() const noexcept
    {
        return keySource.load (std::memory_order_relaxed) > 0 && direction.load (std::memory_order_relaxed) != 0.0f;
    }
};

//==============================================================================
/**
    The engine-side record of one mixer channel. The strip embeds it, registers it with
    the engine and fills the strip fields with atomic stores on every interface tick;
    the audio thread reads them once per block and owns the engine fields.
*/
class EngineChannel
{
public:
    EngineChannel() noexcept;

    enum Type : std::int32_t { audio = 0, instrument = 1, aux = 2, group = 3, master = 4 };

    static constexpr int numExtraOutputs = 7;
    static constexpr int numExtraSources = 7;
    static constexpr int numExtraInputs = 15;
    static constexpr int numSends = 8;
    static constexpr int numInserts = 8;
    static constexpr int delayLineLength = 32768;
    static constexpr int sendDelaySegment = 4096;
    static constexpr int outputDelayLength = 8192;
    static constexpr std::int32_t extraSourcePads = 0x0FFFFFF1;
    static constexpr std::int32_t extraSourcePlayer = 0x0FFFFFF2;

    /** The two cascaded sections of one fourth-order filter side. */
    struct FilterSections
    {
        Biquad first, second;
        void reset() noexcept { first.reset(); second.reset(); }
    };

    //==============================================================================
    // Identity and routing (strip).
    std::atomic<std::int32_t> type { audio };
    std::atomic<std::int32_t> index { 1 };
    std::atomic<std::int32_t> inputId { 0 };
    std::atomic<std::int32_t> outputId { 1 };
    std::array<std::atomic<std::int32_t>, numExtraOutputs> extraOutputs;   ///< <= 0 unused
    std::array<std::atomic<std::int32_t>, numExtraSources> extraSources;   ///< -1 unused
    std::array<std::atomic<std::int32_t>, numExtraInputs> extraInputs;     ///< 0 unused
    std::atomic<bool> appMono { false };
    std::atomic<bool> active { false };

    // Costs (engine).
    float smoothedCost = 0.0f;   ///< stage-A time, µs, one-pole 0.25
    float lastCost = 0.0f;       ///< last stage-A time, µs
    std::atomic<std::int32_t> loopId { 0 };  ///< side-chain loop this channel belongs to; 0 none (written by the order update)
    std::vector<float> prevTapL, prevTapR;  ///< previous block's output tap (loop members)
    std::int32_t workerBin = -1;

    // Switches (strip, mixer).
    std::atomic<bool> phase { false };
    std::atomic<bool> mute { false };
    std::atomic<bool> solo { false };
    std::atomic<bool> safe { false };
    std::atomic<bool> removed { false };
    std::atomic<std::int32_t> generation { 0 };

    // Gain and filters (strip).
    std::atomic<float> inputGain { 1.0f };  ///< linear; 0 at or below -100 dB
    std::atomic<float> hpfHz { 20.0f };
    std::atomic<float> lpfHz { 20000.0f };
    FilterFollower hpfFollower, lpfFollower;

    // Sends (strip).
    std::array<std::atomic<std::int32_t>, numSends> sendIds;   ///< send target ids; < 2 none
    std::array<std::atomic<float>, numSends> sendGains;        ///< linear
    std::array<std::atomic<bool>, numSends> sendPre;
    std::array<std::atomic<bool>, numSends> sendOff;

    // Fader and pan (strip).
    std::atomic<float> fader { 1.0f };                          ///< linear
    std::array<std::atomic<float>, 4> panDry;                   ///< pan matrix without inserts
    std::array<std::atomic<float>, 4> panWet;                   ///< pan matrix with inserts in play

    // Inserts (strip, atomic exchange).
    std::array<std::atomic<InsertEffect*>, numInserts> inserts;
    std::atomic<bool> hasGenerator { false };
    std::array<std::atomic<bool>, numInserts> insertBypass;

    // Meters (engine raises, strip reads and resets).
    std::atomic<float> inPeakL { 0.0f }, inPeakR { 0.0f };
    std::atomic<float> postPeakL { 0.0f }, postPeakR { 0.0f };
    std::atomic<float> outPeakL { 0.0f }, outPeakR { 0.0f };

    //==============================================================================
    // Engine state.
    std::vector<float> tapL, tapR;   ///< processed signal before the fader; zero when muted
    std::vector<float> auxL, auxR;   ///< an Aux channel's post-fader output
    std::uint64_t auxStamp = 0;      ///< block counter of the block that wrote auxL
    std::vector<float> workL, workR; ///< the processed signal handed to stage B
    bool noInput = true;
    bool insertsInPlay = false;
    bool hasLeft = false, hasRight = false, monoOut = false;
    std::array<float, 4> panState { 1.0f, 0.0f, 0.0f, 1.0f };
    float gainState = 0.0f;
    bool panStateValid = false;
    std::array<FilterSections, 4> filterState;  ///< high-pass L, R, low-pass L, R
    float lastInputGain = 1.0f;
    std::array<float, numSends> sendGainState {};
    std::array<std::int32_t, numSends> sendLastIds {};
    std::array<InsertEffect*, numInserts> activeInserts {};
    std::int32_t lastInputId = -1;

    // Delay compensation.
    std::atomic<std::int32_t> latency { 0 };
    std::atomic<std::int32_t> inputDelay { 0 };
    std::vector<float> delayL, delayR;
    std::int32_t delayPos = 0;
    bool delayPrimed = false;
    std::array<std::atomic<std::int32_t>, numSends> sendDelays;
    std::vector<float> sendDelayL, sendDelayR;   ///< 8 × 4096 each
    std::array<std::int32_t, numSends> sendDelayPos {};
    std::atomic<std::int32_t> outputDelay { 0 };
    std::vector<float> outDelayL, outDelayR;
    std::int32_t outDelayPos = 0;

    bool hpfWasOn = false, lpfWasOn = false;
    float lastHpfHz = 0.0f, lastLpfHz = 0.0f;

    //==============================================================================
    /** Sizes the delay lines (32768, 8 × 4096 and 8192 per side, zeroed). Message thread. */
    void sizeDelayLines();

    /** Sizes the tap, Aux and work vectors to n samples, zeroed. Message thread. */
    void sizeBlockBuffers (int n);

    /** Clears the four filter states and forgets their cutoffs. */
    void resetFilters() noexcept;
};

} // namespace ondrel
