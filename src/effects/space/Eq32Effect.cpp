/*
 * Runs stereo audio through a chain of peaking filters, one per active band, and computes the
 * matching response curve for drawing. Each block checks the common Q, then runChannel redesigns
 * the bands whose gain changed, gathers the active ones and filters the channel in place; output
 * gain and the analysis push follow. The drawing functions work on their own Eq32Response, which
 * must be filled by computeEq32BandCoefficients before eq32ResponseDb reads it. Both paths use the
 * same activity test and the same design function.
 */
#include "effects/space/Eq32Effect.h"

#include "effects/framework/Biquad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace ondrel
{

namespace
{
    // Must stay in the order of eq32BandFrequencies, since one index selects both the name and the
    // frequency.
    const char* const bandNames[eq32NumBands] = {
        "20 Hz",   "25 Hz",   "31.5 Hz",  "40 Hz",   "50 Hz",    "63 Hz",    "80 Hz",    "100 Hz",
        "125 Hz",  "160 Hz",  "200 Hz",   "250 Hz",  "315 Hz",   "400 Hz",   "500 Hz",   "630 Hz",
        "800 Hz",  "1 kHz",   "1.25 kHz", "1.6 kHz", "2 kHz",    "2.5 kHz",  "3.15 kHz", "4 kHz",
        "5 kHz",   "6.3 kHz", "8 kHz",    "10 kHz",  "12.5 kHz", "16 kHz",   "18 kHz",   "20 kHz"
    };

    // The right channel's names ("R 20 Hz" ..) are made from the band names, so the table is
    // built once, on first use; a function-local static is thread-safe to build.
    struct Eq32Table
    {
        std::array<std::string, eq32NumBands> rightNames;
        std::array<ParamDef, Eq32Effect::numEq32Params> defs;

        Eq32Table()
        {
            // Builds all the right-channel names before the later loop takes c_str() pointers to
            // them.
            for (int b = 0; b < eq32NumBands; ++b)
            {
                rightNames[(size_t) b] = std::string ("R ") + bandNames[b];
                defs[(size_t) (Eq32Effect::firstBand + b)] = { bandNames[b], -18.0f, 18.0f, 0.0f, "dB", 0.0f, 1, "BANDS", 0.0f };
            }

            defs[Eq32Effect::range] = { "Range", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "EQ 32", 1.0f, "+-6 dB|+-12 dB|+-18 dB" };
            defs[Eq32Effect::q] = { "Q", 0.5f, 10.0f, 4.3f, "", 2.0f, 2, "EQ 32", 0.0f };
            defs[Eq32Effect::outGain] = { "Out Gain", -12.0f, 12.0f, 0.0f, "dB", 0.0f, 1, "EQ 32", 0.0f };
            defs[Eq32Effect::mode] = { "Mode", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "EQ 32", 1.0f, "Single Stereo|Dual Mono" };

            for (int b = 0; b < eq32NumBands; ++b)
                defs[(size_t) (Eq32Effect::firstRightBand + b)] = { rightNames[(size_t) b].c_str(), -18.0f, 18.0f, 0.0f, "dB", 0.0f, 1, "BANDS R", 0.0f };

            defs[Eq32Effect::rta] = { "RTA", 0.0f, 1.0f, 1.0f, "", 0.0f, 0, "EQ 32", 1.0f };
        }
    };

    const Eq32Table& eq32Table()
    {
        static const Eq32Table table;
        return table;
    }

    // The gain below which a band is left out, in the effect and in the curve alike.
    constexpr float inactiveBelowDb = 0.01f;

    inline bool bandIsActive (float gainDb, int band, double rate) noexcept
    {
        // A gain of exactly the limit counts as active. The sign does not matter, so cuts and
        // boosts are treated alike.
        return std::abs (gainDb) >= inactiveBelowDb && eq32BandFitsRate (band, rate);
    }
}

bool eq32BandFitsRate (int band, double sampleRate) noexcept
{
    // The limit is strict. At 44.1 kHz it is 21609 Hz and all bands fit; at 32 kHz it is 15680 Hz,
    // so the 16, 18 and 20 kHz bands drop out.
    return band >= 0 && band < eq32NumBands
        && (double) eq32BandFrequencies[band] < maxDesignFrequencyRatio * sampleRate;
}

//==============================================================================
Eq32Effect::Eq32Effect()
    : BuiltInInsertEffect (eq32Table().defs.data(), numEq32Params)
{
    eq32Table();
    reset();
    initParamValues();
}

void Eq32Effect::prepare (double newRate, int)
{
    sampleRate = newRate;

    // The ring is allocated here only if its size is wrong, so a repeated prepare keeps its
    // contents.
    if (analysisRing.size() != (size_t) analysisRingSize)
        analysisRing.assign ((size_t) analysisRingSize, 0.0f);

    // No Q setting is negative, so the next block sees a changed Q and stores the real one before
    // any design is made.
    designedQ = -1.0f;
    reset();
}

void Eq32Effect::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int b = 0; b < eq32NumBands; ++b)
        {
            sections[ch][b].z1 = sections[ch][b].z2 = 0.0f;
            // The old coefficients stay in place, but the marker makes runChannel replace them
            // before the band is used again.
            designedGains[ch][b] = notDesigned;
        }
    }
}

void Eq32Effect::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const float newQ = param (q);

    // Q is common to all bands, so a change makes every design on both channels stale. The marker
    // lies far outside the +-18 dB gain range and therefore never equals a real gain.
    if (newQ != designedQ)
    {
        designedQ = newQ;

        for (auto& channel : designedGains)
            for (auto& g : channel)
                g = notDesigned;
    }

    const bool dualMono = param (mode) > 0.5f;
    runChannel (0, left, numSamples, firstBand);
    // The left channel uses the first set in both modes; only the right channel switches sets.
    runChannel (1, right, numSamples, dualMono ? firstRightBand : firstBand);

    const float g = std::pow (10.0f, param (outGain) / 20.0f);

    // 0 dB gives a factor of exactly 1, so the default setting skips this loop.
    if (g != 1.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
    }

    // Pushed last, so the analyser shows the signal after the bands and the output gain.
    pushAnalysisBlock (left, right, numSamples);
}

void Eq32Effect::runChannel (int ch, float* x, int numSamples, int firstParam) noexcept
{
    int active[eq32NumBands];
    int numActive = 0;

    for (int b = 0; b < eq32NumBands; ++b)
    {
        const float gain = param (firstParam + b);

        // Clearing the state lets a band that becomes active again start from rest instead of from
        // old samples.
        if (! bandIsActive (gain, b, sampleRate))
        {
            sections[ch][b].z1 = sections[ch][b].z2 = 0.0f;
            designedGains[ch][b] = notDesigned;
            continue;
        }

        // Only the coefficients are replaced. z1 and z2 carry on, so the filter keeps its history
        // while a gain is being moved.
        if (gain != designedGains[ch][b])
        {
            designedGains[ch][b] = gain;
            const auto d = designPeakingBiquad (eq32BandFrequencies[b], gain, designedQ, sampleRate);
            auto& c = sections[ch][b];
            c.b0 = (float) d.b0;
            c.b1 = (float) d.b1;
            c.b2 = (float) d.b2;
            c.a1 = (float) d.a1;
            c.a2 = (float) d.a2;
        }

        // Packs the active bands together in ascending order, so the passes below never test a
        // band again.
        active[numActive++] = b;
    }

    // Two bands to a pass over the block: the second takes the first's output sample by
    // sample, which gives the bits of one band after the other in half the loads and stores.
    int k = 0;

    // With five active bands this makes two passes, for entries 0 and 1, then 2 and 3; the last
    // entry is left to the single pass at the end.
    for (; k + 1 < numActive; k += 2)
    {
        auto& first = sections[ch][active[k]];
        auto& second = sections[ch][active[k + 1]];
        const float b0 = first.b0, b1 = first.b1, b2 = first.b2, a1 = first.a1, a2 = first.a2;
        const float d0 = second.b0, d1 = second.b1, d2 = second.b2, e1 = second.a1, e2 = second.a2;
        // The state lives in locals during the loop and must be written back after it, or the next
        // block would continue from old values.
        float z1 = first.z1, z2 = first.z2, w1 = second.z1, w2 = second.z2;

        for (int i = 0; i < numSamples; ++i)
        {
            const float in = x[i];
            const float y = b0 * in + z1;
            // The order matters: y needs the old z1, and the new z1 needs the old z2, so z2 is
            // updated last. The second band below follows the same pattern with y as its input.
            z1 = b1 * in - a1 * y + z2;
            z2 = b2 * in - a2 * y;
            const float v = d0 * y + w1;
            w1 = d1 * y - e1 * v + w2;
            w2 = d2 * y - e2 * v;
            x[i] = v;
        }

        first.z1 = z1;
        first.z2 = z2;
        second.z1 = w1;
        second.z2 = w2;
    }

    // An odd count leaves one band, which the section's own process handles.
    if (k < numActive)
        sections[ch][active[k]].process (x, numSamples);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeEq32Effect()
{
    return std::make_unique<Eq32Effect>();
}

//==============================================================================
void computeEq32BandCoefficients (Eq32Response& response, const float* gains, float q, double sampleRate) noexcept
{
    // Kept with the coefficients because they are valid only at this rate, and eq32ResponseDb
    // needs it to turn Hz into an angle.
    response.sampleRate = sampleRate;

    for (int b = 0; b < eq32NumBands; ++b)
    {
        // Null gains make every band inactive, which gives a flat curve at 0 dB.
        response.active[b] = gains != nullptr && bandIsActive (gains[b], b, sampleRate);

        if (! response.active[b])
            continue;

        const auto d = designPeakingBiquad (eq32BandFrequencies[b], gains[b], q, sampleRate);
        auto* c = response.coefficients[b];
        c[0] = d.b0;
        c[1] = d.b1;
        c[2] = d.b2;
        c[3] = d.a1;
        c[4] = d.a2;
    }
}

double eq32ResponseDb (const Eq32Response& response, double frequencyHz) noexcept
{
    // The angle is negative because a delay of one sample is e^(-jw). At a quarter of the rate w =
    // -pi/2, so c1 = 0, s1 = -1, c2 = -1 and s2 = 0.
    const double w = -2.0 * juce::MathConstants<double>::pi * frequencyHz / response.sampleRate;
    const double c1 = std::cos (w), s1 = std::sin (w);
    const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    double sum = 0.0;

    for (int b = 0; b < eq32NumBands; ++b)
    {
        if (! response.active[b])
            continue;

        const auto* c = response.coefficients[b];
        const double nRe = c[0] + c[1] * c1 + c[2] * c2;
        const double nIm = c[1] * s1 + c[2] * s2;
        // The denominator's leading coefficient is 1 and is not stored, so it is written out here.
        const double dRe = 1.0 + c[3] * c1 + c[4] * c2;
        const double dIm = c[3] * s1 + c[4] * s2;
        // Bands in series multiply their magnitudes, so their dB values add: +3 dB and +2 dB at
        // one frequency give +5 dB. The floors keep both the division and the logarithm away from
        // zero.
        sum += 20.0 * std::log10 (std::max (1.0e-9, std::hypot (nRe, nIm)) / std::max (1.0e-9, std::hypot (dRe, dIm)));
    }

    return sum;
}

} // namespace ondrel
