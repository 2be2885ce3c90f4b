/*
 * Adds synthesised record noise to a stereo signal and wears the programme itself. Each block
 * turns the parameters into targets and coefficients; each sample then builds a tick, rumble and
 * hum shared by both channels, and adds crackle and hiss drawn per channel. The programme passes
 * through a delay line read at a slowly swinging distance, then through the optional high-pass and
 * low-pass filters. The running state is copied into locals for the block and written back after
 * it, so a new state variable needs both steps. prepare sizes the delay lines, and without them
 * process returns with the audio untouched.
 */
#include "effects/space/VinylNoise.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace ondrel
{

namespace
{
    const ParamDef* vinylTable()
    {
        // Built once, on first use (a function-local static is thread-safe to build).
        static const ParamDef table[] = {
            { "Crackle", 0.0f, 100.0f, 35.0f, "%", 0.0f, 0, "CRACKLE & POP", 0.0f },
            { "Density", 0.0f, 100.0f, 40.0f, "%", 0.0f, 0, "CRACKLE & POP", 0.0f },
            { "Pop", 0.0f, 100.0f, 12.0f, "%", 0.0f, 0, "CRACKLE & POP", 0.0f },
            { "Size", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "CRACKLE & POP", 0.0f },
            { "Tick", -80.0f, 0.0f, -30.0f, "dB", 0.0f, 1, "CRACKLE & POP", 0.0f },
            { "Tone", 500.0f, 12000.0f, 4200.0f, "Hz", 3000.0f, 0, "CRACKLE & POP", 0.0f },
            { "Hiss", -80.0f, -20.0f, -42.0f, "dB", 0.0f, 1, "SURFACE", 0.0f },
            { "Colour", -100.0f, 100.0f, 0.0f, "", 0.0f, 0, "SURFACE", 0.0f },
            { "Rumble", -80.0f, -20.0f, -48.0f, "dB", 0.0f, 1, "SURFACE", 0.0f },
            { "Hum Freq", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "HUM", 1.0f, "50 Hz|60 Hz" },
            { "Hum", -80.0f, -20.0f, -54.0f, "dB", 0.0f, 1, "HUM", 0.0f },
            { "Harmonics", 0.0f, 100.0f, 30.0f, "%", 0.0f, 0, "HUM", 0.0f },
            { "Speed", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "RECORD", 1.0f, "33|45|78" },
            { "Age LP", 2000.0f, 20000.0f, 9500.0f, "Hz", 8000.0f, 0, "WORN", 0.0f },
            { "Age HP", 20.0f, 200.0f, 35.0f, "Hz", 60.0f, 0, "WORN", 0.0f },
            { "Warp", 0.0f, 1.0f, 0.2f, "%", 0.0f, 1, "WORN", 0.0f },
            { "Warp Rate", 0.1f, 2.0f, 0.5f, "Hz", 0.0f, 1, "WORN", 0.0f },
            { "Noise", -80.0f, 12.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT", 0.0f },
            { "Mix", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "OUTPUT", 0.0f },
            { "Out", -24.0f, 12.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT", 0.0f },
            { "Noise only", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "OUTPUT", 1.0f, "Off|On" },
        };
        static_assert (std::size (table) == VinylNoise::numVinylParams);
        return table;
    }

    // Revolutions a minute of "33|45|78".
    constexpr float speedRpm[] = { 33.333332f, 45.0f, 78.0f };

    // Each instance takes its own number, from which its seeds follow, so several instances do not
    // play the same noise. Only the uniqueness of the number matters, hence the relaxed order.
    std::atomic<std::uint32_t> nextInstance { 1 };

    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr float flushBelow = 1.0e-9f;
    constexpr float ageQ = 0.7071f;

    // A state of 0 would stay 0 for good, so every seed has to be nonzero.
    inline std::uint32_t xorshift (std::uint32_t& x) noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

    // The top 24 bits fit a float exactly, so the result runs from 0 up to just below 1 and never
    // rounds up to 1.
    inline float uniform (std::uint32_t& x) noexcept   { return (float) (xorshift (x) >> 8) * (1.0f / 16777216.0f); }
    inline float bipolar (std::uint32_t& x) noexcept   { return uniform (x) * 2.0f - 1.0f; }
    // Ends a decaying tail before it sinks into denormal numbers, which many processors handle
    // slowly.
    inline float flushed (float v) noexcept            { return std::abs (v) < flushBelow ? 0.0f : v; }

    // A level in dB as a gain; -79.5 dB and below is silence.
    inline float levelGain (float db) noexcept
    {
        return db <= -79.5f ? 0.0f : std::pow (10.0f, db * 0.05f);
    }

    // A phase 0..1 brought back into 0..1 after a step forward of any size.
    inline double wrappedPhase (double phase) noexcept { return phase - std::floor (phase); }

    // A delay of (1 + sin) x depth changes by at most 2 pi x rateHz x depth per second, so
    // dividing by 2 pi x rateHz makes warpShare the largest deviation of the read speed. At 0.2 %,
    // 0.5 Hz and 48 kHz the depth is about 30.6 samples and the delay swings between 0 and 61. The
    // added 1 keeps the delay from going negative, and the limit keeps the read inside the line.
    inline float delayFromSine (double sine, float warpShare, float rateHz, double rate, int lineLength) noexcept
    {
        if (rateHz <= 0.0f || warpShare == 0.0f)
            return 0.0f;

        const double depth = (double) warpShare / (twoPi * (double) rateHz) * rate;
        return (float) std::min ((sine + 1.0) * depth, (double) (lineLength - 4));
    }

    // sin and cos of 2 pi x a phase that moves on by a fixed step a sample, by rotation.
    struct Phasor
    {
        Phasor (double phase, double step) noexcept
            : re (std::cos (twoPi * phase)), im (std::sin (twoPi * phase)),
              stepRe (std::cos (twoPi * step)), stepIm (std::sin (twoPi * step)) {}

        // One complex multiplication by the step. The new re waits in r because im still needs the
        // old one. Rounding makes the length drift slightly, which stays small because process
        // builds new phasors for each block.
        void advance() noexcept
        {
            const double r = re * stepRe - im * stepIm;
            im = re * stepIm + im * stepRe;
            re = r;
        }

        double sine() const noexcept   { return im; }
        double cosine() const noexcept { return re; }

        double re, im, stepRe, stepIm;
    };

    // One channel's share of a block: its audio, line, generator, crackle and hiss states
    // and worn filters, copied in and out around the block.
    struct Channel
    {
        float* io;
        float* line;
        std::uint32_t gen;
        float impulse, tone, colour;
        Biquad lowPass, highPass;
    };
}

//==============================================================================
VinylNoise::Seeds VinylNoise::seedsFor (std::uint32_t k) noexcept
{
    constexpr std::uint32_t fallback = 0x9E3779B9u;
    Seeds s;
    // An even product plus an odd constant is always odd, so this seed cannot be 0 and needs no
    // fallback.
    s.left = k * 0x4A8BE922u + 0x2545F491u;
    s.right = (k + 1u) * 0x4A8BE922u;
    s.rumble = (k + 7u) * 0x6C078965u;

    // The products wrap at 32 bits and can reach 0: k = 0xFFFFFFFF makes k + 1 zero, for instance.
    if (s.right == 0)
        s.right = fallback;

    if (s.rumble == 0)
        s.rumble = fallback;

    return s;
}

// Takes the sine directly for a single phase; process feeds the same formula from a rotating
// phasor.
float VinylNoise::warpDelaySamples (double phase, float warpShare, float rateHz, double rate, int lineLength) noexcept
{
    return delayFromSine (std::sin (twoPi * phase), warpShare, rateHz, rate, lineLength);
}

VinylNoise::VinylNoise()
    : BuiltInInsertEffect (vinylTable(), numVinylParams),
      instance (nextInstance.fetch_add (1, std::memory_order_relaxed))
{
    // Seeding happens here and not in reset, so after a reset the noise sequences run on instead
    // of repeating.
    const auto seeds = seedsFor (instance);
    stateLeft = seeds.left;
    stateRight = seeds.right;
    stateRumble = seeds.rumble;
    initParamValues();
}

void VinylNoise::prepare (double newRate, int)
{
    sampleRate = newRate;
    // Room for 60 ms. The deepest warp in the parameter ranges, 1 % at 0.1 Hz, needs about 32 ms.
    // The assignments below may allocate, unlike reset.
    lineLen = (int) std::ceil (0.06 * newRate) + 8;
    lineLeft.assign ((size_t) lineLen, 0.0f);
    lineRight.assign ((size_t) lineLen, 0.0f);
    reset();
}

void VinylNoise::reset() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writePos = 0;
    warpPhase = humPhase = rotationPhase = 0.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        impulse[ch] = toneState[ch] = colourState[ch] = 0.0f;
        ageLowPass[ch].reset();
        ageHighPass[ch].reset();
    }

    tickEnvelope = tickState = 0.0f;
    rumble1 = rumble2 = 0.0f;
    smoothedWarp = 0.0f;
    // A negative gain cannot occur in use, so -1 tells process that there is nothing to glide from
    // yet.
    smoothedNoise = smoothedMix = smoothedOut = -1.0f;
}

void VinylNoise::process (float* left, float* right, int numSamples) noexcept
{
    if (lineLen <= 0 || (int) lineLeft.size() != lineLen || numSamples <= 0)
        return;

    const float r = (float) sampleRate;
    const float twoPiF = (float) twoPi;

    // Crackle and pops.
    const float crackleAmp = std::pow (param (crackle) * 0.01f, 1.5f) * 0.5f;
    // Events per second and channel, spread over the samples: Density 0 gives 0.5, the default 40
    // about 4.9, and 100 gives 150.
    const float eventChance = std::pow (300.0f, param (density) * 0.01f) * 0.5f / r;
    // The share of events that become pops: 12 % gives 0.024, and the full setting one in five.
    const float popChance = param (pop) * 0.01f * 0.2f;
    // The time constant runs from 0.08 ms at Size 0 to 1.2 ms at 100; a Size of 50 gives 0.64 ms.
    const float crackleDecay = std::exp (-1.0f / ((param (size) * 0.00112f * 0.01f + 0.00008f) * r));
    const float crackleTone = 1.0f - std::exp (-twoPiF * param (tone) / r);

    // Levels.
    const float tickLevel = levelGain (param (tick));
    // Uniform noise in -1..1 has an RMS of 1 / sqrt (3), so this factor makes the dB value an RMS
    // level for uncoloured hiss. The sqrt (2) on the hum does the same for its fundamental sine.
    const float hissLevel = levelGain (param (hiss)) * 1.73205078f;
    const float rumbleLevel = levelGain (param (rumble)) * 1.73205078f;
    const float humLevel = levelGain (param (hum)) * 1.41421366f;
    const float noiseTarget = levelGain (param (noise));
    const float mixTarget = param (mix) * 0.01f;
    const float outDb = param (out);
    const float outTarget = outDb <= -100.0f ? 0.0f : std::pow (10.0f, outDb * 0.05f);
    const float warpTarget = param (warp) * 0.01f;
    const float c = param (colour) * 0.01f;
    const double h = param (harmonics) * 0.01;
    const bool noiseAlone = param (noiseOnly) > 0.5f;
    double harmonicWeight[9] {};

    // The fundamental keeps a weight of 1 and is summed separately, so entries 0 and 1 stay
    // unused. At 30 % the second harmonic gets 0.15 and the eighth 0.0375.
    for (int j = 2; j <= 8; ++j)
        harmonicWeight[j] = h / j;

    const double humStep = (param (humFreq) > 0.5f ? 60.0 : 50.0) / sampleRate;
    const int speedIndex = std::clamp ((int) std::lround (param (speed)), 0, 2);
    // 33.33 turns a minute are 0.556 a second, which is one tick every 1.8 seconds.
    const double rotationStep = (double) speedRpm[speedIndex] / 60.0 / sampleRate;

    // The first block after a reset starts at its targets; gliding up from -1 would play inverted
    // audio at first.
    if (smoothedNoise < 0.0f)
    {
        smoothedNoise = noiseTarget;
        smoothedMix = mixTarget;
        smoothedOut = outTarget;
        smoothedWarp = warpTarget;
    }

    // The worn response; out of their ranges' ends the filters are bypassed.
    const float lpCutoff = param (ageLp), hpCutoff = param (ageHp);
    const bool lowPassOn = lpCutoff < 19999.0f;
    const bool highPassOn = hpCutoff > 20.5f;

    for (int ch = 0; ch < 2; ++ch)
    {
        // A bypassed filter has its memory cleared, so no stale samples come out when its cutoff
        // returns into range. This has to happen before the filters are copied into the channels
        // below.
        if (lowPassOn)
            ageLowPass[ch].setLowOrHighPass (false, lpCutoff, sampleRate, ageQ);
        else
            ageLowPass[ch].z1 = ageLowPass[ch].z2 = 0.0f;

        if (highPassOn)
            ageHighPass[ch].setLowOrHighPass (true, hpCutoff, sampleRate, ageQ);
        else
            ageHighPass[ch].z1 = ageHighPass[ch].z2 = 0.0f;
    }

    // Rumble: two one-poles at 38 Hz, normalised to unit variance for uniform noise.
    const double ra = 1.0 - std::exp (-twoPi * 38.0 / sampleRate);
    const double rg = (1.0 - ra) * (1.0 - ra);
    const float rumbleA = (float) ra;
    // With a pole p = 1 - ra, two one-poles in a row turn white noise of variance 1 into variance
    // ra^4 (1 + p^2) / (1 - p^2)^3, where rg is p^2. The reciprocal root undoes that; the 1.732 in
    // rumbleLevel accounts for uniform noise having a variance of only 1/3.
    const float rumbleNorm = (float) (1.0 / std::sqrt (ra * ra * ra * ra * (1.0 + rg) / ((1.0 - rg) * (1.0 - rg) * (1.0 - rg))));
    const float tickFilter = 1.0f - std::exp (-twoPiF * 900.0f / r);
    const float tickDecay = std::exp (-1.0f / (0.004f * r));
    // The one-pole with coefficient 0.18 leaves 0.18 / 1.82 of the variance of white noise, and
    // 1.82 / 0.18 is 10.11. This gain brings the darkened hiss back to the loudness of the plain
    // one.
    const float colourGain = std::sqrt (10.1111107f);
    const float warpRateHz = param (warpRate);
    const double warpStep = warpRateHz / sampleRate;

    // The block works on local copies, so that writing the audio cannot alias the state.
    // The three slow sines run as rotating phasors started from their phases: the same
    // values as sin (2 pi phase) to within rounding, without a sine a sample.
    Phasor rotation (rotationPhase, rotationStep), hum (humPhase, humStep), warpSine (warpPhase, warpStep);
    // The phasor gives only sine and cosine, so the phase is counted beside it to notice the end
    // of a turn.
    double rotPhase = rotationPhase;
    const bool humOn = humLevel > 0.0f;
    float noiseGain = smoothedNoise, mixGain = smoothedMix, outGain = smoothedOut, warpShare = smoothedWarp;
    float tickEnv = tickEnvelope, tickSig = tickState, r1 = rumble1, r2 = rumble2;
    std::uint32_t rumbleGen = stateRumble;
    int pos = writePos;
    const int length = lineLen;

    Channel channels[2] = { { left, lineLeft.data(), stateLeft, impulse[0], toneState[0], colourState[0], ageLowPass[0], ageHighPass[0] },
                            { right, lineRight.data(), stateRight, impulse[1], toneState[1], colourState[1], ageLowPass[1], ageHighPass[1] } };

    for (int i = 0; i < numSamples; ++i)
    {
        // A factor of 0.002 is a time constant of about 500 samples, roughly 10 ms at 48 kHz. The
        // warp glides four times slower, since a quick change of delay is heard as a change of
        // pitch.
        noiseGain += (noiseTarget - noiseGain) * 0.002f;
        mixGain += (mixTarget - mixGain) * 0.002f;
        outGain += (outTarget - outGain) * 0.002f;
        warpShare += (warpTarget - warpShare) * 0.0005f;

        rotPhase += rotationStep;
        rotation.advance();

        // The step is far below one turn, so a single subtraction is enough. The envelope restarts
        // at full level, whatever is left of the last tick.
        if (rotPhase >= 1.0)
        {
            rotPhase -= 1.0;
            tickEnv = tickLevel;
        }

        // The filter takes the envelope before it decays, so a new tick enters at its full level.
        tickSig = flushed (tickSig + (tickEnv - tickSig) * tickFilter);
        tickEnv = flushed (tickEnv * tickDecay);

        // The rumble generator runs even while silent, so its sequence does not depend on
        // the level.
        const float u = bipolar (rumbleGen);
        r1 += (u - r1) * rumbleA;
        r2 += (r1 - r2) * rumbleA;
        // The rumble swells and fades once per revolution, between 0.6 and 1.4 times its level.
        const float rumbleSig = rumbleLevel > 0.0f ? r2 * rumbleNorm * rumbleLevel * (1.0f + 0.4f * (float) rotation.sine())
                                                   : 0.0f;

        float humSig = 0.0f;

        if (humOn)
        {
            hum.advance();
            const double s1 = hum.sine();
            double sum = s1;

            if (h > 0.0)
            {
                // sin (j x) by the recurrence sin (j x) = 2 cos x sin ((j - 1) x) - sin ((j - 2) x).
                const double twoCos = 2.0 * hum.cosine();
                // These are sin (0) and sin (x), so the first pass yields 2 cos x sin x = sin
                // (2x).
                double previous = 0.0, current = s1;

                for (int j = 2; j <= 8; ++j)
                {
                    const double next = twoCos * current - previous;
                    previous = current;
                    current = next;
                    sum += current * harmonicWeight[j];
                }
            }

            humSig = humLevel * (float) sum;
        }

        warpSine.advance();
        const float delay = delayFromSine (warpSine.sine(), warpShare, warpRateHz, sampleRate, length);
        const float shared = tickSig + rumbleSig + humSig;

        // The read position of the warped programme, the same in both channels.
        double readAt = (double) pos - (double) delay;

        // The delay is at most length - 4, so adding the length once is enough: position 10 with a
        // delay of 30 in a line of 2888 reads at 2868.
        if (readAt < 0.0)
            readAt += length;

        int i0 = (int) readAt;
        const float frac = (float) (readAt - i0);

        // A tiny negative position plus the length can round to the length itself, which would
        // index one past the end.
        if (i0 >= length)
            i0 -= length;

        // With a delay of 0 this neighbour is the oldest sample in the line, but frac is then 0
        // and it adds nothing.
        const int i1 = i0 + 1 < length ? i0 + 1 : 0;

        for (auto& ch : channels)
        {
            // With Crackle at 0 the test stops before drawing, so the generator then advances for
            // the hiss alone.
            if (crackleAmp > 0.0f && uniform (ch.gen) < eventChance)
            {
                // Squaring favours quiet crackles: a draw of 0.5 gives a quarter of the full
                // amplitude.
                const float u2 = uniform (ch.gen);
                float amp = crackleAmp * u2 * u2;

                // A pop is 1 to 2.5 times the crackle amplitude plus 0.05, capped at 0.9. At the
                // default Crackle of 35 that is about 0.15 to 0.31.
                if (uniform (ch.gen) < popChance)
                    amp = std::min ((uniform (ch.gen) * 1.5f + 1.0f) * crackleAmp + 0.05f, 0.9f);

                if (uniform (ch.gen) < 0.5f)
                    amp = -amp;

                // A new event replaces the rest of the previous one instead of adding to it, so
                // dense events cannot build up beyond the cap.
                ch.impulse = amp;
            }

            ch.tone = flushed (ch.tone + (ch.impulse - ch.tone) * crackleTone);
            ch.impulse = flushed (ch.impulse * crackleDecay);

            const float w = bipolar (ch.gen);
            // Runs at a Colour of 0 too, so moving the control picks up a settled filter state.
            ch.colour += (w - ch.colour) * 0.18f;
            float hissSig = w;

            // Negative values fade from white towards the low-passed noise with its make-up gain;
            // c = -0.25 gives 0.75 w plus 0.25 of it. Positive values reduce to w - c x colour,
            // taking the lows away.
            if (c < 0.0f)
                hissSig = (c + 1.0f) * w - ch.colour * colourGain * c;
            else if (c > 0.0f)
                hissSig = (w - ch.colour) * c + (1.0f - c) * w;

            const float noiseSig = (hissSig * hissLevel + ch.tone + shared) * noiseGain;
            const float x = ch.io[i];
            // Written before the read below, since a delay under one sample uses this entry as i1.
            // It is also written in noise-only mode, so the line holds recent audio when that is
            // switched off.
            ch.line[pos] = x;
            float y = noiseSig;

            if (! noiseAlone)
            {
                float worn = ch.line[i0] + (ch.line[i1] - ch.line[i0]) * frac;

                if (highPassOn)
                    worn = ch.highPass.processSample (worn);

                if (lowPassOn)
                    worn = ch.lowPass.processSample (worn);

                // A mixGain of 0 leaves x, and 1 gives the worn programme plus the noise.
                // Noise-only output bypasses this mix but still gets the output gain.
                y = x + (worn + noiseSig - x) * mixGain;
            }

            ch.io[i] = y * outGain;
        }

        if (++pos >= length)
            pos = 0;
    }

    writePos = pos;
    rotationPhase = rotPhase;
    // The phasors are rebuilt from the stored phases, so each phase moves on by the whole block at
    // once: 512 samples of 50 Hz at 48 kHz are 0.533 of a cycle. The hum phase stands still while
    // the hum is off, just as its phasor does.
    humPhase = humOn ? wrappedPhase (humPhase + humStep * numSamples) : humPhase;
    warpPhase = wrappedPhase (warpPhase + warpStep * numSamples);
    smoothedNoise = noiseGain;
    smoothedMix = mixGain;
    smoothedOut = outGain;
    smoothedWarp = warpShare;
    tickEnvelope = tickEnv;
    tickState = tickSig;
    rumble1 = r1;
    rumble2 = r2;
    stateRumble = rumbleGen;
    stateLeft = channels[0].gen;
    stateRight = channels[1].gen;

    for (int k = 0; k < 2; ++k)
    {
        impulse[k] = channels[k].impulse;
        toneState[k] = channels[k].tone;
        colourState[k] = channels[k].colour;
        // The filters go back whole, so their memory continues into the next block; otherwise each
        // block would start from outdated memory and could click.
        ageLowPass[k] = channels[k].lowPass;
        ageHighPass[k] = channels[k].highPass;
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeVinylNoise()
{
    return std::make_unique<VinylNoise>();
}

} // namespace ondrel
