/*
 * Adds generated bass to a stereo signal, sample by sample, while the dry signal stays in the
 * path. process() redesigns the filters if a setting has changed, can fold the lows to mono, and
 * then gets the part to add from octave() or boost(). That part alone passes the infrasonic
 * high-pass before it joins the dry signal, and output gain and the soft clip follow. Each
 * channel's filters, envelope and saturator keep their state from block to block until reset(),
 * which also discards the current design.
 */
#include "effects/dynamics/SubBooster.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr const char* offOn = "Off|On";

    // The index order is stored in projects and presets: append only.
    const ParamDef subBoosterParams[] = {
        { "Mode",             0.0f,   1.0f,   0.0f, "",     0.0f, 0, "SUB",            1.0f, "Octave|Boost" },
        { "Source Freq",     60.0f, 250.0f, 120.0f, "Hz", 120.0f, 0, "SUB",            0.0f, nullptr, 0, 0 },
        { "Sub Freq",        30.0f,  80.0f,  50.0f, "Hz",  50.0f, 0, "SUB",            0.0f, nullptr, 0, 0 },
        { "Boost Freq",      30.0f,  90.0f,  55.0f, "Hz",  55.0f, 0, "SUB",            0.0f, nullptr, 0, 1 },
        { "Boost Q",          0.5f,   3.0f,   1.0f, "",     1.0f, 1, "SUB",            0.0f, nullptr, 0, 1 },
        { "Amount",           0.0f, 100.0f,  50.0f, "%",    0.0f, 0, "SUB",            0.0f },
        { "Tight",            5.0f, 200.0f,  60.0f, "ms",  60.0f, 0, "SUB",            0.0f, nullptr, 0, 0 },
        { "Mono Sub",         0.0f,   1.0f,   1.0f, "",     0.0f, 0, "SUB",            1.0f, offOn, 0, 0 },
        { "Harmonics",        0.0f, 100.0f,  25.0f, "%",    0.0f, 0, "PHONE SPEAKERS", 0.0f },
        { "Infrasonic Cut",  20.0f,  40.0f,  28.0f, "Hz",  28.0f, 0, "SAFETY",         0.0f },
        { "Output",         -12.0f,   6.0f,   0.0f, "dB",   0.0f, 1, "OUTPUT",         0.0f },
        { "Safe",             0.0f,   1.0f,   1.0f, "",     0.0f, 0, "OUTPUT",         1.0f, offOn },
        { "Mono Below",       0.0f,   1.0f,   0.0f, "",     0.0f, 0, "BASS MONO",      1.0f, offOn },
        { "Mono Freq",       40.0f, 250.0f, 120.0f, "Hz", 120.0f, 0, "BASS MONO",      0.0f, nullptr, 12, 1 },
    };

    static_assert (std::size (subBoosterParams) == SubBooster::numParameters);

    constexpr double harmonicLowPassHz = 300.0;
    constexpr float bellActiveAboveDb = 0.005f;
    // Knee and span add up to 1, the level that safeClip() approaches, so the two must be changed
    // together.
    constexpr float safeKnee = 0.89f;
    constexpr float safeSpan = 0.11f;
    // Floor of the trigger level, 100 dB below full scale. Without it the trigger would sink to
    // zero with the envelope, and the faintest residue could turn the polarity.
    constexpr float lowestTrigger = 0.00001f;
}

/** What one block reads of the parameters. */
struct SubBooster::Coefficients
{
    float attack = 0.0f;      // 2 ms envelope attack
    float tightness = 0.0f;   // the envelope's fall per sample
    float harmonics = 0.0f;   // "Harmonics" share
    float amount = 0.0f;      // "Amount" share
};

bool SubBooster::Design::operator== (const Design& o) const noexcept
{
    // The comparison is exact, so the smallest parameter change leads to a redesign. A new setting
    // that enters the filter design must be added here too, or changing it alone would have no
    // effect.
    return mode == o.mode && sourceFreq == o.sourceFreq && subFreq == o.subFreq && boostFreq == o.boostFreq
           && boostQ == o.boostQ && bellGain == o.bellGain && infrasonicCut == o.infrasonicCut
           && monoFreq == o.monoFreq;
}

//==============================================================================
SubBooster::SubBooster() noexcept
    : BuiltInInsertEffect (subBoosterParams)
{
    initParamValues();
}

SubBooster::~SubBooster() = default;

void SubBooster::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void SubBooster::reset() noexcept
{
    for (auto& b : blocks)
    {
        for (auto& s : b.s)
            s.clear();

        b.envelope = 0.0f;
        b.polarity = b.armed = false;
        b.saturator.reset();
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        outputHighPass[ch].clear();

        for (int j = 0; j < 2; ++j)
        {
            crossLow[ch][j].clear();
            crossHigh[ch][j].clear();
        }
    }

    // The sample rate is not part of Design, so this is how a new rate from prepare() reaches the
    // filters: -1 equals neither mode, and the next process() designs everything again.
    design.mode = -1;
}

float SubBooster::safeClip (float y) noexcept
{
    const float a = std::abs (y);

    // Written as a negation so that NaN takes this branch too and is returned unchanged.
    if (! (a > safeKnee))
        return y;

    // The curve leaves the knee with slope 1, so there is no kink. An input of 1.0 gives 0.89 +
    // 0.11 * tanh (1), about 0.974, and -1.0 gives the same with a minus sign.
    return std::copysign (safeKnee + safeSpan * std::tanh ((a - safeKnee) / safeSpan), y);
}

//==============================================================================
void SubBooster::designIfNeeded (int currentMode) noexcept
{
    Design next;
    next.mode = currentMode;
    next.sourceFreq = param (sourceFreq);
    next.subFreq = param (subFreq);
    next.boostFreq = param (boostFreq);
    next.boostQ = param (boostQ);
    // An amount of 100 % is a 12 dB bell; the default 50 % is 6 dB.
    next.bellGain = param (amount) * 0.12f;
    next.infrasonicCut = param (infrasonicCut);
    next.monoFreq = param (monoFreq);

    if (next == design)
        return;

    design = next;
    const double rate = sampleRate;
    BiquadCoeffs c[numBlockSections];
    c[source1] = c[source2] = butterworthSection (false, next.sourceFreq, rate);
    c[sub1] = c[sub2] = butterworthSection (false, next.subFreq, rate);
    c[harmonicLowPass] = butterworthSection (false, harmonicLowPassHz, rate);
    // Both cutoffs follow the boost frequency. At 55 Hz the saturator gets the band below 165 Hz
    // and its output is cut below 82.5 Hz, which weakens the fundamental and keeps the third
    // harmonic at 165 Hz.
    c[boostBand1] = c[boostBand2] = butterworthSection (false, 3.0 * next.boostFreq, rate);
    c[boostHighPass] = butterworthSection (true, 1.5 * next.boostFreq, rate);

    // Below this gain the bell would be practically flat, so the section keeps its default
    // coefficients. An amount of 0.04 % gives 0.0048 dB and falls under the limit.
    if (std::abs (next.bellGain) > bellActiveAboveDb)
        c[boostBell] = designPeakingBiquad (next.boostFreq, next.bellGain, next.boostQ, rate);

    const auto cut = butterworthSection (true, next.infrasonicCut, rate);
    // Used twice in a row, each of these forms one half of a fourth-order Linkwitz-Riley
    // crossover. Its two halves add up to a flat magnitude, provided that both use the same
    // frequency.
    const auto monoLow = butterworthSection (false, next.monoFreq, rate);
    const auto monoHigh = butterworthSection (true, next.monoFreq, rate);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int j = 0; j < numBlockSections; ++j)
            blocks[ch].s[j].set (c[j]);

        outputHighPass[ch].set (cut);

        for (int j = 0; j < 2; ++j)
        {
            crossLow[ch][j].set (monoLow);
            crossHigh[ch][j].set (monoHigh);
        }
    }
}

float SubBooster::octave (Block& b, float x, const Coefficients& k) noexcept
{
    const float t = b.s[source2].process (b.s[source1].process (x));
    const float level = std::abs (t);

    // The envelope rises smoothly but never falls below the current level on the way down. A
    // longer "Tight" time lets the sub ring on after the source.
    if (level > b.envelope)
        b.envelope = (1.0f - k.attack) * level + k.attack * b.envelope;
    else
        b.envelope = std::max (k.tightness * b.envelope, level);

    // The polarity turns once per cycle of the source: a square at half its frequency.
    const float trigger = std::max (lowestTrigger, 0.1f * b.envelope);

    // The source must first drop below -trigger and then rise above +trigger before the polarity
    // turns. With an envelope of 0.5 the limits are -0.05 and 0.05, so small ripples around zero
    // do not count as cycles.
    if (! b.armed && t < -trigger)
        b.armed = true;
    else if (b.armed && t > trigger)
    {
        b.armed = false;
        b.polarity = ! b.polarity;
    }

    const float q = b.polarity ? b.envelope : -b.envelope;
    const float sub = b.s[sub2].process (b.s[sub1].process (q));
    // q - sub is what the sub low-pass took out of the square, mainly its upper harmonics. At the
    // default 25 % it comes back with a factor of 0.125, limited to the range below 300 Hz.
    return sub + k.harmonics * 0.5f * b.s[harmonicLowPass].process (q - sub);
}

float SubBooster::boost (Block& b, float x, const Coefficients& k) noexcept
{
    const float bell = b.s[boostBell].process (x);
    // The gain of 4 drives the saturator and the 0.25 below undoes it, so quiet bass passes at
    // about its own level. A steady 0.5 becomes tanh (2) / 4, about 0.24.
    const float u = 4.0f * b.s[boostBand2].process (b.s[boostBand1].process (x));
    const double v = b.saturator.process (u);
    const float harmonic = b.s[boostHighPass].process (0.25 * v);
    // Returns only the change made by the bell, since process() adds the dry signal itself.
    return harmonic * k.harmonics * 0.6f * k.amount + (bell - x);
}

void SubBooster::process (float* left, float* right, int numSamples) noexcept
{
    const int currentMode = tone::steppedIndex (param (mode), 0, 1);
    designIfNeeded (currentMode);

    const float g = tone::gainOfDb (param (output));
    const bool safeOn = tone::isOn (param (safe));
    const bool monoLow = tone::isOn (param (monoBelow));
    const bool oneSub = tone::isOn (param (monoSub));
    // Scale of the octave path alone, 0.75 at the default 50 %. boost() already has the amount in
    // its bell gain and in k.amount.
    const float d = param (amount) * 0.01f * 1.5f;
    const bool boosting = currentMode == 1;

    Coefficients k;
    k.attack = dynamics::timeCoefficient (2.0f, sampleRate);
    k.tightness = dynamics::timeCoefficient (param (tight), sampleRate);
    k.harmonics = param (harmonics) * 0.01f;
    k.amount = param (amount) * 0.01f;

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i], r = right[i];

        if (monoLow)
        {
            // The mono low band needs both untouched inputs, so it must be computed before l and r
            // are replaced by their high bands.
            const float low = (crossLow[0][1].process (crossLow[0][0].process (l))
                               + crossLow[1][1].process (crossLow[1][0].process (r))) * 0.5f;
            l = crossHigh[0][1].process (crossHigh[0][0].process (l)) + low;
            r = crossHigh[1][1].process (crossHigh[1][0].process (r)) + low;
        }

        float addL, addR;

        if (boosting)
        {
            addL = boost (blocks[0], l, k);
            addR = boost (blocks[1], r, k);
        }
        else if (oneSub)
        {
            // One generator fed with the mid signal serves both channels; blocks[1] stands still
            // in the meantime.
            addL = addR = d * octave (blocks[0], (l + r) * 0.5f, k);
        }
        else
        {
            addL = d * octave (blocks[0], l, k);
            addR = d * octave (blocks[1], r, k);
        }

        // The high-pass covers just the added part, so infrasonic content of the dry signal is not
        // removed here. The gain comes before the clip, so a raised "Output" is still held by
        // "Safe".
        float yl = (outputHighPass[0].process (addL) + l) * g;
        float yr = (outputHighPass[1].process (addR) + r) * g;

        if (safeOn)
        {
            yl = safeClip (yl);
            yr = safeClip (yr);
        }

        left[i] = yl;
        right[i] = yr;
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeSubBooster()
{
    return std::make_unique<SubBooster>();
}

} // namespace ondrel
