/*
 * Estimates how far each voiced pitch frame lies from a permitted note and supplies the shift that
 * moves it there. For each block, processWithKey reads the parameters, analyses an optional key
 * input for chords and key, then hands the audio to the shifter together with *this, whose
 * handlePitchFrame writes the shift into a frame. The key estimate is shared: the key input and
 * confidently tracked notes both feed it. Results for display go out through relaxed atomics.
 */
#include "effects/dynamics/PitchCorrector.h"

#include "effects/dynamics/FiniteInput.h"
#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    /** The parameter table, built at the first construction. The index order is stored in
        projects and presets: append only. */
    const ParamDef* initPitchCorrectorParams()
    {
        static const ParamDef table[] = {
            { "Key",          0.0f,   11.0f,   0.0f, "",   0.0f,   0, "KEY",        1.0f,
              "C|C#|D|D#|E|F|F#|G|G#|A|A#|B" },
            { "Scale",        0.0f,    2.0f,   0.0f, "",   0.0f,   0, "KEY",        1.0f, "Major|Minor|Chromatic" },
            { "Style",        0.0f,    2.0f,   0.0f, "",   0.0f,   0, "CORRECTION", 1.0f, "Natural|Hard Tune|Robot" },
            { "Retune",       0.0f,  200.0f,  25.0f, "ms", 0.0f,   0, "CORRECTION", 0.0f },
            { "Amount",       0.0f,  100.0f, 100.0f, "%",  0.0f,   0, "CORRECTION", 0.0f },
            { "Formant",     -6.0f,    6.0f,   0.0f, "st", 0.0f,   1, "CORRECTION", 0.0f },
            { "Range",        0.0f,    2.0f,   1.0f, "",   0.0f,   0, "QUALITY",    1.0f,
              "Low (65 Hz)|Mid (90 Hz)|High (140 Hz)" },
            { "Mix",          0.0f,  100.0f, 100.0f, "%",  0.0f,   0, "OUTPUT",     0.0f },
            { "Latency",      0.0f,    2.0f,   0.0f, "",   0.0f,   0, "QUALITY",    1.0f, "Quality|Low|Ultra Low" },
            { "Snap to",      0.0f,    2.0f,   2.0f, "",   0.0f,   0, "KEY",        1.0f, "Scale|Chord|Both" },
            { "Key Mode",     0.0f,    1.0f,   0.0f, "",   0.0f,   0, "KEY",        1.0f, "Manual|Auto" },
            { "Chord Resp",  80.0f,  800.0f, 250.0f, "ms", 250.0f, 1, "KEY",        0.1f },
            { "Key Source",   0.0f, 6000.0f,   0.0f, "",   0.0f,   0, "KEY",        1.0f, "@key" },
        };

        static_assert (std::size (table) == PitchCorrector::numParameters);
        return table;
    }

    constexpr int chromatic = 2;
    constexpr float silentFrameLevel = 0.0002f;
    constexpr float chordSmoothing = 0.5f;
    constexpr float chromaWeight = 0.7f;
    constexpr float noteWeight = 0.063f;
    constexpr float noteConfidence = 0.6f;
    constexpr int chunksPerKeyDecision = 6;
    constexpr float robotBaseNote = 48.0f;
    constexpr float preferredBonus = 0.7f;

    const float chromaDecay = std::exp (-0.0035833335f);
    const float noteDecay = std::exp (-0.000225f);
}

//==============================================================================
PitchCorrector::PitchCorrector()
    : BuiltInInsertEffect (initPitchCorrectorParams(), numParameters)
{
    initPitchCorrectorParams();
    initParamValues();
}

PitchCorrector::~PitchCorrector() = default;

// The Range choice counts only while Latency is at Quality. Low and Ultra Low select the indices 3
// and 4 whatever Range says.
int PitchCorrector::rangeIndexFor (float latencyValue, float rangeValue) noexcept
{
    const int choice = tone::steppedIndex (latencyValue, 0, 2);
    return choice == 1 ? 3 : choice == 2 ? 4 : tone::steppedIndex (rangeValue, 0, 2);
}

int PitchCorrector::latencySamples() const
{
    // Worked out from the parameters and not from rangeIndex, so a changed setting shows here even
    // before the next block has switched the shifter over.
    return PitchTracker::latencyFor (rate, rangeIndexFor (param (latency), param (range)));
}

void PitchCorrector::prepare (double newRate, int)
{
    rate = newRate;
    sampleRate = newRate;
    shifter.prepare (newRate);
    chroma.prepare (newRate, 0.17, 0.043);
    rangeIndex = rangeIndexFor (param (latency), param (range));
    // Set explicitly because processWithKey calls setRange only when the wanted index differs from
    // rangeIndex, which the line above has just made equal.
    shifter.setRange (rangeIndex);
    shifter.reset();
    reset();
}

void PitchCorrector::reset() noexcept
{
    shifter.reset();
    chroma.reset();
    chords.reset();
    keys.reset();
    mixStage.primed = false;
    chunkCounter = 0;
    smoothed = 0.0f;
    // A root or key of -1 means none. The key is also -1 while the chromatic scale is in use.
    publishedChordRoot.store (-1, std::memory_order_relaxed);
    publishedChordType.store (0, std::memory_order_relaxed);
    publishedKey.store (-1, std::memory_order_relaxed);

    for (auto& m : meterValues)
        m.store (0.0f, std::memory_order_relaxed);
}

PitchCorrectorStatus PitchCorrector::status() const
{
    // Each value is atomic by itself, but the set is not taken as one: a caller may get a new
    // chord root with the type published before it.
    constexpr auto relaxed = std::memory_order_relaxed;
    PitchCorrectorStatus s;
    s.chordRoot = publishedChordRoot.load (relaxed);
    s.chordType = publishedChordType.load (relaxed);
    s.keyInUse = publishedKey.load (relaxed);
    s.minor = publishedMinor.load (relaxed);
    s.automaticKey = publishedAutomatic.load (relaxed);
    s.keyInputPresent = publishedKeyInput.load (relaxed);
    return s;
}

//==============================================================================
void PitchCorrector::readBlockValues() noexcept
{
    manualKey = tone::steppedIndex (param (key), 0, 11);
    scaleIndex = tone::steppedIndex (param (scale), 0, 2);
    styleIndex = tone::steppedIndex (param (style), 0, 2);
    snapMode = tone::steppedIndex (param (snapTo), 0, 2);
    automaticKey = tone::isOn (param (keyMode));
    // Turns milliseconds into a number of chroma frames. The parameter's 80 to 800 ms give about
    // 1.9 to 18.6 before conversion to a whole step, inside the limits of 1 and 20.
    holdFrames = tone::steppedIndex (param (chordResp) / 43.0f, 1, 20);

    // Hard Tune overrides two knobs, using the full amount and no retune time. Robot still follows
    // both of them.
    const bool hard = styleIndex == hardTune;
    amountShare = hard ? 1.0f : param (amount) * 0.01f;
    const float retuneMs = hard ? 0.0f : param (retune);
    // The share of the remaining distance covered per pitch frame. At 25 ms it is 1 - exp
    // (-0.108), about 0.10; at 200 ms about 0.013. Times up to 0.5 ms jump at once, which also
    // keeps zero out of the division.
    retuneCoef = retuneMs <= 0.5f ? 1.0f : 1.0f - std::exp (-0.0027f / (retuneMs * 0.001f));

    settings.levelGateDb = -50.0f;
    settings.formantSemitones = param (formant);
    settings.glideMs = retuneMs > 0.5f ? 20.0f : 2.0f;
    settings.unvoicedGain = 0.6f;
    settings.keepInputGrain = true;
    mixStage.mix = param (mix) * 0.01f;
}

void PitchCorrector::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void PitchCorrector::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                     int numSamples) noexcept
{
    const int wanted = rangeIndexFor (param (latency), param (range));

    // Only the shifter restarts on a change of range. The chord, the key estimate and the smoothed
    // shift carry on.
    if (wanted != rangeIndex)
    {
        rangeIndex = wanted;
        shifter.setRange (rangeIndex);
        shifter.reset();
    }

    readBlockValues();
    publishedKeyInput.store (keyLeft != nullptr, std::memory_order_relaxed);

    if (numSamples <= 0)
        return;

    // Runs before the shifter so that the pitch frames of this block already snap to the chord and
    // key found in its key input.
    analyseKey (keyLeft, keyRight, numSamples);

    if (left != nullptr && right != nullptr)
    {
        // Cleans the buffers in place first, because a single NaN or infinity could otherwise
        // linger in the shifter's state.
        dynamics::zeroNonFinite (left, right, numSamples);
        shifter.processPitchCorrector (left, right, numSamples, settings, *this, mixStage);
    }
}

void PitchCorrector::analyseKey (const float* keyLeft, const float* keyRight, int numSamples) noexcept
{
    if (keyLeft == nullptr)
    {
        // Without a key input a held chord would go stale, so it is dropped and snapping falls
        // back to the scale. The root test makes this happen once, not at every block. The key
        // estimate is kept.
        if (chords.root() >= 0)
        {
            chords.reset();
            publishedChordRoot.store (-1, std::memory_order_relaxed);
        }

        return;
    }

    const auto finiteOrZero = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
    const int chunk = (int) keyChunk.size();

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int count = std::min (chunk, numSamples - done);

        for (int i = 0; i < count; ++i)
        {
            const float l = keyLeft[done + i];

            if (keyRight != nullptr)
            {
                const float r = keyRight[done + i];
                // If either side is not finite the whole sample becomes 0, so no bad value enters
                // the chroma analysis.
                keyChunk[(size_t) i] = std::isfinite (l) && std::isfinite (r) ? (l + r) * 0.5f : 0.0f;
            }
            else
            {
                keyChunk[(size_t) i] = finiteOrZero (l);
            }
        }

        bool framed = false;

        // pushSample has to stay on the left of the ||. With the operands swapped, the first
        // completed frame would short-circuit the rest and leave the chunk's remaining samples out
        // of the analysis.
        for (int i = 0; i < count; ++i)
            framed = chroma.pushSample (keyChunk[(size_t) i]) || framed;

        if (! framed)
            continue;

        // A silent frame is still passed to the chord tracker, flagged as silent, but it adds
        // nothing to the key estimate.
        const bool silent = chroma.level() < silentFrameLevel;

        if (chords.update (chroma, silent, holdFrames, chordSmoothing))
        {
            publishedChordRoot.store (chords.root(), std::memory_order_relaxed);
            publishedChordType.store (chords.type(), std::memory_order_relaxed);
        }

        if (! silent)
            keys.accumulate (chroma.chroma(), chromaWeight, chromaDecay);

        // Counts chunks that completed a frame, silent ones included. The counter lives across
        // calls, so short host blocks do not alter the spacing of key decisions.
        if (++chunkCounter >= chunksPerKeyDecision)
        {
            chunkCounter = 0;
            keys.detectKey();
        }
    }
}

//==============================================================================
float PitchCorrector::snapToAllowedNote (float x, const PitchClassSet& allowed, const PitchClassSet* preferred) noexcept
{
    // Searches at least three semitones to each side: 60.4 tries 57 to 64. For a set such as C, E,
    // G the widest gap is five semitones, so the nearest member is at most 2.5 away and always in
    // reach.
    const int from = (int) std::floor (x) - 3;
    const int to = (int) std::ceil (x) + 3;
    bool found = false;
    int best = 0;
    float bestCost = 0.0f;

    for (int note = from; note <= to; ++note)
    {
        // The second modulo handles negative notes, for which % gives a negative remainder: -1
        // becomes 11.
        const int pc = ((note % 12) + 12) % 12;

        if (! allowed[(size_t) pc])
            continue;

        float cost = std::abs ((float) note - x);

        // A preferred note wins when it is less than 0.7 semitones further away than its rival. At
        // 64.8 in C major, F costs 0.2, but with a C major chord E costs 0.8 - 0.7 = 0.1 and is
        // chosen. Notes outside the allowed set never get this far.
        if (preferred != nullptr && (*preferred)[(size_t) pc])
            cost -= preferredBonus;

        // The strict comparison lets the lower note win a tie, as the search runs upwards.
        if (! found || cost < bestCost)
        {
            found = true;
            best = note;
            bestCost = cost;
        }
    }

    // If no note in reach is allowed, as with an empty set, the result is the nearest semitone.
    return found ? (float) best : std::round (x);
}

float PitchCorrector::onPitchFrame (bool voiced, float confidence, float note) noexcept
{
    // Stays 0 for an unvoiced frame, so the smoothed shift relaxes towards zero during a pause and
    // the next voiced frame starts from what is left of it.
    float desired = 0.0f;

    if (! voiced)
    {
        meterValues[3].store (0.0f, std::memory_order_relaxed);
    }
    else
    {
        // Confident notes feed the key estimate in Manual mode too, so switching to Auto does not
        // begin with an empty history.
        if (confidence > noteConfidence)
        {
            const int pc = ((int) std::nearbyint (note) % 12 + 12) % 12;
            keys.addNote (pc, noteWeight, noteDecay);
        }

        // Auto takes effect only once a key has been found; until then the manual key and scale
        // apply. A detected key also overrides the Chromatic choice.
        const bool detected = automaticKey && keys.key() >= 0;
        PitchClassSet allowed;
        int keyInUse;
        bool minor;

        if (detected)
        {
            keyInUse = keys.key();
            minor = keys.isMinor();
            allowed = scalePitchClasses (keyInUse, minor ? 1 : 0);
        }
        else if (scaleIndex == chromatic)
        {
            keyInUse = -1;
            minor = false;
            allowed.fill (true);
        }
        else
        {
            keyInUse = manualKey;
            minor = scaleIndex == 1;
            allowed = scalePitchClasses (manualKey, scaleIndex);
        }

        publishedKey.store (keyInUse, std::memory_order_relaxed);
        publishedMinor.store (minor, std::memory_order_relaxed);
        publishedAutomatic.store (detected, std::memory_order_relaxed);

        float target;

        if (styleIndex == robotStyle)
        {
            // A constant note whatever is sung: key A, index 9, gives 57. Chromatic has no key in
            // use, so the manual key stands in for it.
            target = (float) (keyInUse >= 0 ? keyInUse : manualKey) + robotBaseNote;
        }
        else if (snapMode != snapScale && chords.root() >= 0)
        {
            const auto chordSet = chordPitchClasses (chords.root(), chords.type());
            // Chord mode ignores the scale altogether. Both mode stays within the scale and merely
            // favours its chord notes, so a chord note outside the scale is never the target.
            target = snapMode == snapChord ? snapToAllowedNote (note, chordSet)
                                           : snapToAllowedNote (note, allowed, &chordSet);
        }
        else
        {
            target = snapToAllowedNote (note, allowed);
        }

        meterValues[0].store (note, std::memory_order_relaxed);
        meterValues[1].store (target, std::memory_order_relaxed);
        // Positive cents mean the input is sharp of the target: 60.3 against 60 shows about 30.
        // The shift below has the opposite sign, -0.3 semitones at full amount.
        meterValues[2].store ((note - target) * 100.0f, std::memory_order_relaxed);
        meterValues[3].store (1.0f, std::memory_order_relaxed);
        desired = (target - note) * amountShare;
    }

    smoothed += (desired - smoothed) * retuneCoef;
    // Returns no shift for an unvoiced frame, even while the smoothed value is still on its way
    // back to zero.
    return voiced ? smoothed : 0.0f;
}

void PitchCorrector::handlePitchFrame (PitchFrame& frame) noexcept
{
    frame.voiceShift[0] = onPitchFrame (frame.voiced, frame.confidence, frame.note);
}

//==============================================================================
std::unique_ptr<InsertEffect> makePitchCorrector()
{
    return std::make_unique<PitchCorrector>();
}

} // namespace ondrel
