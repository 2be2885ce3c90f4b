#pragma once

#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The feedback killer (type 54): finds acoustic feedback, a narrow peak that keeps
    growing, in the channel's spectrum and puts a narrow peaking cut on it, up to twelve.
    Every 1024 samples a 2048-point spectrum of the mono sum is searched between 80 Hz
    and 10 kHz for peaks that stand out of their neighbourhood; sixteen candidates follow
    them from frame to frame, and one that grows by 6 dB over at least four frames (or, at
    High sensitivity, stands 30 dB proud for eight) gets a notch. A notch not heard again
    for "Release" seconds is released unless "Hold" or "Learn" is on; "Clear All" removes
    them all and switches itself back.

    meterValues: [0] the number of active notches, [1..3] the frequencies (Hz) of the three
    set earliest (0 when fewer). No gain-reduction meter, no latency.
*/
class FeedbackKiller final : public BuiltInInsertEffect<EffectTypeId::feedbackKiller>
{
public:
    enum Param
    {
        sensitivity, maxNotches, depth, release, width, learn, hold, clearAll,
        numParameters
    };

    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int frameHop = 1024;
    static constexpr int numCandidates = 16;
    static constexpr int numNotches = 12;

    struct Candidate
    {
        int bin = 0;
        int hits = 0;
        int growth = 0;
        float lastDb = -200.0f;
        float firstDb = -200.0f;
        bool seen = false;
    };

    struct Notch
    {
        bool active = false;
        float frequency = 0.0f;
        std::int64_t setAt = 0;
        std::int64_t heardAt = 0;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float zLeft[2] {}, zRight[2] {};
    };

    FeedbackKiller();
    ~FeedbackKiller() override;

    /** Stores the rate, then resets. */
    void prepare (double sampleRate, int maxBlockSize) override;
    /** Forgets the analysis, the candidates and every notch. Audio thread. */
    void reset() noexcept override;
    /** In place. Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;
    bool hasGrMeter() const override { return false; }

    //==============================================================================
    // Readings for tests and the visual's owner (audio thread state).

    const Notch& notch (int slot) const noexcept          { return notches[(size_t) slot]; }
    const Candidate& candidate (int i) const noexcept     { return candidates[(size_t) i]; }
    int activeNotchCount() const noexcept;
    std::int64_t frameCount() const noexcept              { return frames; }

    /** The level of bin k in the last frame, dB: the bins up to 8 above the search's end. */
    float binLevelDb (int k) const noexcept               { return levels[(size_t) k]; }

    /** The first and one past the last bin the peak search covers at rate fs. */
    static int firstSearchBin (double fs) noexcept;
    static int endSearchBin (double fs) noexcept;

private:
    void analyse() noexcept;
    void setNotch (int bin) noexcept;
    void designNotches() noexcept;
    void publishMeters() noexcept;
    void clearNotches() noexcept;
    void filter (float* left, float* right, int numSamples) noexcept;

    std::array<float, fftSize> ring {};
    int writePosition = 0;
    int samplesSinceFrame = 0;
    std::array<float, fftSize> window {};

    // The real 2048-point transform as a complex one of 1024 points (even samples real, odd
    // ones imaginary) and a split step with its twiddles: half the work of a full one.
    static constexpr int halfSize = fftSize / 2;
    juce::dsp::FFT halfFft { fftOrder - 1 };
    std::array<juce::dsp::Complex<float>, halfSize> packed {}, spectrum {}, twiddles {};
    std::array<float, fftSize / 2> levels {};
    std::int64_t frames = 0;

    std::array<Candidate, numCandidates> candidates {};
    std::array<Notch, numNotches> notches {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackKiller)
};

/** A new Feedback Killer with its parameters at their defaults. */
std::unique_ptr<InsertEffect> makeFeedbackKiller();

} // namespace ondrel
