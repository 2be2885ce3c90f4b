/*
 * Finds ringing tones in the input and cuts them with narrow peaking filters. process collects a
 * mono mix in a ring and calls analyse after every frameHop samples; analyse turns the ring into
 * levels per bin, follows prominent peaks from frame to frame as candidates and calls setNotch for
 * those that keep growing or, at High, stay loud. Notches are then released, designed and
 * published to the meters, and the block is filtered last. Candidates and notches persist between
 * blocks, with their ages counted in analysis frames.
 */
#include "effects/dynamics/FeedbackKiller.h"

#include "effects/dynamics/StereoCascade.h"
#include "effects/dynamics/ToneParams.h"
#include "effects/framework/Biquad.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef feedbackKillerParams[] = {
        { "Sensitivity", 0.0f,  2.0f,  1.0f, "",   0.0f, 0, "DETECT", 1.0f, "Low|Medium|High" },
        { "Max Notches", 1.0f, 12.0f,  8.0f, "",   0.0f, 0, "DETECT", 1.0f },
        { "Depth",       6.0f, 30.0f, 12.0f, "dB", 0.0f, 0, "NOTCH",  0.0f },
        { "Release",     2.0f, 60.0f, 20.0f, "s",  0.0f, 0, "NOTCH",  0.0f },
        { "Width",       0.0f,  2.0f,  0.0f, "",   0.0f, 0, "NOTCH",  1.0f, "Narrow|Medium|Wide" },
        { "Learn",       0.0f,  1.0f,  0.0f, "",   0.0f, 0, "MEMORY", 1.0f, "Off|On" },
        { "Hold",        0.0f,  1.0f,  0.0f, "",   0.0f, 0, "MEMORY", 1.0f, "Off|On" },
        { "Clear All",   0.0f,  1.0f,  0.0f, "",   0.0f, 0, "MEMORY", 1.0f, "-|Clear" },
    };

    static_assert (std::size (feedbackKillerParams) == FeedbackKiller::numParameters);

    // How far a peak must stand above the mean of its surroundings: one 18 dB above passes at
    // Medium and High but not at Low.
    constexpr float prominenceDb[3] = { 20.0f, 15.0f, 11.0f };   // Low, Medium, High
    constexpr double notchQ[3] = { 60.0, 30.0, 12.0 };          // Narrow, Medium, Wide
    constexpr float peakFloorDb = -62.0f;
    constexpr int neighbourhood = 8;
    constexpr float growthStepDb = 0.3f;
    constexpr float growthTotalDb = 6.0f;
    constexpr int minimumHits = 4;
    constexpr int minimumGrowth = 3;
    // The three steady limits count at High only, where a loud, isolated tone is notched without
    // having grown.
    constexpr float steadyProminenceDb = 30.0f;
    constexpr float steadyLevelDb = -25.0f;
    constexpr int steadyHits = 8;
    constexpr int refreshBins = 3;
}

//==============================================================================
FeedbackKiller::FeedbackKiller()
    : BuiltInInsertEffect (feedbackKillerParams)
{
    constexpr double pi = juce::MathConstants<double>::pi;

    for (int k = 0; k < fftSize; ++k)
        window[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * k / (fftSize - 1)));

    // The factors w^k = e^(-2 pi i k / fftSize) with which analyse joins the even and odd half
    // spectra.
    for (int k = 0; k < halfSize; ++k)
        twiddles[(size_t) k] = std::polar (1.0f, (float) (-2.0 * pi * k / fftSize));

    initParamValues();
    reset();
}

FeedbackKiller::~FeedbackKiller() = default;

void FeedbackKiller::prepare (double newRate, int)
{
    sampleRate = newRate;
    // A bin stands for another frequency at another rate, so the history and the notches start
    // afresh.
    reset();
}

void FeedbackKiller::reset() noexcept
{
    ring.fill (0.0f);
    writePosition = 0;
    samplesSinceFrame = 0;
    // Notches store frame numbers in setAt and heardAt, so the count may restart only together
    // with them.
    frames = 0;
    candidates.fill (Candidate {});
    notches.fill (Notch {});

    for (auto& m : meterValues)
        m.store (0.0f, std::memory_order_relaxed);
}

int FeedbackKiller::firstSearchBin (double fs) noexcept
{
    // At 48 kHz and 2048 points a bin is 23.4 Hz wide: 80 Hz falls in bin 3, which is raised to 4.
    const int from = (int) std::floor (80.0 / (fs / fftSize));
    return from >= 5 ? from : 4;
}

int FeedbackKiller::endSearchBin (double fs) noexcept
{
    // At 48 kHz the search ends at bin 426. The cap of 1014 leaves room for the neighbourhood
    // above the last peak at low rates.
    return std::min ((int) std::floor (10000.0 / (fs / fftSize)), 1014);
}

int FeedbackKiller::activeNotchCount() const noexcept
{
    return (int) std::count_if (notches.begin(), notches.end(), [] (const Notch& n) { return n.active; });
}

//==============================================================================
void FeedbackKiller::process (float* left, float* right, int numSamples) noexcept
{
    // Handled before the buffer checks, so a clear also works on an empty block. Setting the
    // parameter back to 0 makes it act once per press.
    if (tone::isOn (param (clearAll)))
    {
        clearNotches();
        setParam (clearAll, 0.0f);
        publishMeters();
    }

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        // The ring takes the input ahead of the notches, so a notch does not hide its own tone
        // from the analysis of this signal.
        ring[(size_t) writePosition] = (left[i] + right[i]) * 0.5f;
        writePosition = (writePosition + 1) & (fftSize - 1);

        if (++samplesSinceFrame >= frameHop)
        {
            samplesSinceFrame = 0;
            analyse();
        }
    }

    // Filtering after the loop applies a notch found in this block to the whole block, including
    // the samples before the frame that found it.
    filter (left, right, numSamples);
}

void FeedbackKiller::filter (float* left, float* right, int numSamples) noexcept
{
    CascadeStage stages[numNotches];
    int count = 0;

    for (auto& n : notches)
        if (n.active)
            stages[count++] = { n.b0, n.b1, n.b2, n.a1, n.a2, n.zLeft, n.zRight };

    if (count > 0)
        runStereoCascade (stages, count, left, right, numSamples);
}

void FeedbackKiller::clearNotches() noexcept
{
    for (auto& n : notches)
        n.active = false;
}

//==============================================================================
void FeedbackKiller::analyse() noexcept
{
    const double fs = sampleRate;
    ++frames;

    // The last 2048 samples, oldest first (the write position is the oldest), windowed and
    // packed in pairs: z[n] = x[2n] + i x[2n + 1].
    constexpr int mask = fftSize - 1;

    for (int n = 0; n < halfSize; ++n)
    {
        const int k = 2 * n;
        packed[(size_t) n] = { ring[(size_t) ((writePosition + k) & mask)] * window[(size_t) k],
                               ring[(size_t) ((writePosition + k + 1) & mask)] * window[(size_t) k + 1] };
    }

    halfFft.perform (packed.data(), spectrum.data(), false);

    // X[k] = E[k] + w^k O[k], with E and O the spectra of the even and odd samples drawn from
    // Z[k] and conj (Z[N/2 - k]). Levels only of the bins the search reads: up to its end and
    // the neighbourhood above.
    constexpr float scale = 4.0f / (float) fftSize;
    const int end = endSearchBin (fs);
    const int levelsEnd = std::min (fftSize / 2, end + neighbourhood + 1);

    for (int k = 0; k < levelsEnd; ++k)
    {
        const auto z = spectrum[(size_t) k];
        // The mask wraps the mirror of bin 0 back to bin 0.
        const auto zMirror = std::conj (spectrum[(size_t) ((halfSize - k) & (halfSize - 1))]);
        const auto even = (z + zMirror) * 0.5f;
        const auto odd = (z - zMirror) * juce::dsp::Complex<float> (0.0f, -0.5f);
        const auto x = even + twiddles[(size_t) k] * odd;
        // A sine of amplitude 1 on a bin centre peaks at about fftSize / 4 after the window, so
        // scale makes it read about 0 dB. The lower limit of 1e-9 stops silence at -180 dB.
        const float magnitude = std::sqrt (x.real() * x.real() + x.imag() * x.imag());
        levels[(size_t) k] = 20.0f * std::log10 (std::max (magnitude * scale, 1.0e-9f));
    }

    const int s = tone::steppedIndex (param (sensitivity), 0, 2);
    const float threshold = prominenceDb[s];

    for (auto& c : candidates)
        c.seen = false;

    for (int f = firstSearchBin (fs); f < end; ++f)
    {
        const float level = levels[(size_t) f];

        // The uneven comparisons let two equal neighbouring bins count as one peak, the upper one.
        if (! (level >= peakFloorDb && level >= levels[(size_t) f - 1] && level > levels[(size_t) f + 1]))
            continue;

        float sum = 0.0f;
        int count = 0;

        for (int j = f - neighbourhood; j <= f + neighbourhood; ++j)
        {
            // The peak and its two neighbours are left out because the window spreads a tone over
            // them. That leaves 14 bins, or 10 at bin 4, where the negative indices drop out.
            if (j < 0 || std::abs (j - f) <= 1)
                continue;

            sum += levels[(size_t) j];
            ++count;
        }

        const float prominence = level - sum / (float) count;

        if (prominence < threshold)
            continue;

        Candidate* c = nullptr;

        for (auto& k : candidates)
        {
            // One bin of tolerance, with bin updated on each match, lets a candidate follow a tone
            // that drifts slowly.
            if (k.hits > 0 && std::abs (k.bin - f) <= 1)
            {
                c = &k;
                break;
            }
        }

        if (c == nullptr)
        {
            for (auto& k : candidates)
            {
                if (k.hits <= 0)
                {
                    k = Candidate {};
                    c = &k;
                    break;
                }
            }
        }

        // With no free candidate the peak is ignored for this frame.
        if (c == nullptr)
            continue;

        if (c->hits == 0)
            c->firstDb = level;

        ++c->hits;
        c->growth = level > c->lastDb + growthStepDb ? c->growth + 1 : std::max (0, c->growth - 1);
        c->lastDb = level;
        c->bin = f;
        c->seen = true;

        // Levels of -40, -38, -36 and -34 dB in four successive frames reach 4 hits, at least 3
        // steps of growth and the 6 dB total, so the fourth frame sets a notch.
        const bool growing = c->growth >= minimumGrowth && level >= c->firstDb + growthTotalDb;
        const bool steady = s == 2 && prominence >= steadyProminenceDb && level > steadyLevelDb
                            && c->hits >= steadyHits;

        if (c->hits >= minimumHits && (growing || steady))
            setNotch (f);
    }

    // Misses cost twice what a hit earns: a candidate with 5 hits goes 3, 1, -1 and frees its slot
    // after three missed frames.
    for (auto& c : candidates)
        if (! c.seen && c.hits > 0)
            c.hits -= 2;

    // Hold or Learn suspends the timed release, but setNotch can still replace the oldest notch at
    // the limit.
    if (! tone::isOn (param (hold)) && ! tone::isOn (param (learn)))
    {
        const double releaseFrames = fs * (double) param (release) / (double) frameHop;

        for (auto& n : notches)
            if (n.active && (double) (frames - n.heardAt) > releaseFrames)
                n.active = false;
    }

    // Must follow the search, since a new notch has no designed coefficients until here.
    // Redesigning on each frame also brings in changes of Depth and Width.
    designNotches();
    publishMeters();
}

void FeedbackKiller::setNotch (int f) noexcept
{
    const double fs = sampleRate;
    const double binWidth = fs / fftSize;
    const float a = levels[(size_t) f - 1], b = levels[(size_t) f], d = levels[(size_t) f + 1];
    const float curvature = a - 2.0f * b + d;
    // Fits a parabola through the three levels to place the peak between bins. With -30, -20 and
    // -26 dB the offset is -2 / -16 = 0.125, so bin 100 at 48 kHz becomes about 2346.7 Hz. A
    // nearly flat top keeps the bin centre.
    const float offset = std::abs (curvature) > 1.0e-6f ? std::clamp ((a - d) * 0.5f / curvature, -0.5f, 0.5f) : 0.0f;
    const auto frequency = (float) (((double) f + (double) offset) * binWidth);

    for (auto& n : notches)
    {
        // A tone within three bins of an active notch, about 70 Hz at 48 kHz, only renews its
        // release time; the notch keeps its frequency.
        if (n.active && std::abs ((double) n.frequency - (double) frequency) <= refreshBins * binWidth)
        {
            n.heardAt = frames;
            return;
        }
    }

    const int limit = tone::steppedIndex (param (maxNotches), 1, numNotches);
    Notch* slot = nullptr;

    // At the limit the notch set longest ago gives up its slot, however recently it was heard.
    if (activeNotchCount() >= limit)
    {
        for (auto& n : notches)
            if (n.active && (slot == nullptr || n.setAt < slot->setAt))
                slot = &n;
    }
    else
    {
        for (auto& n : notches)
        {
            if (! n.active)
            {
                slot = &n;
                break;
            }
        }
    }

    if (slot == nullptr)
        return;

    *slot = Notch {};
    slot->active = true;
    slot->frequency = frequency;
    // setAt stays fixed and decides replacement and meter order, while heardAt is renewed and
    // decides the release.
    slot->setAt = slot->heardAt = frames;
}

void FeedbackKiller::designNotches() noexcept
{
    const double fs = sampleRate;
    const double depthDb = param (depth);
    const double q = notchQ[tone::steppedIndex (param (width), 0, 2)];

    for (auto& n : notches)
    {
        if (! n.active)
            continue;

        const auto c = designPeakingBiquad (n.frequency, -depthDb, q, fs);
        n.b0 = (float) c.b0;
        n.b1 = (float) c.b1;
        n.b2 = (float) c.b2;
        n.a1 = (float) c.a1;
        n.a2 = (float) c.a2;
    }
}

void FeedbackKiller::publishMeters() noexcept
{
    // The active notches in the order they were set (slot order on equal times), sorted
    // in place in a fixed array.
    const Notch* order[numNotches];
    int count = 0;

    for (const auto& n : notches)
    {
        if (! n.active)
            continue;

        int at = count++;

        // Only strictly later notches move up, which keeps equal times in slot order: times 5, 3,
        // 5 come out as slots 1, 0, 2.
        while (at > 0 && order[at - 1]->setAt > n.setAt)
        {
            order[at] = order[at - 1];
            --at;
        }

        order[at] = &n;
    }

    meterValues[0].store ((float) count, std::memory_order_relaxed);

    // The three longest-standing notches show their frequencies; unused places read 0.
    for (int i = 0; i < 3; ++i)
        meterValues[i + 1].store (i < count ? order[i]->frequency : 0.0f, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeFeedbackKiller()
{
    return std::make_unique<FeedbackKiller>();
}

} // namespace ondrel
