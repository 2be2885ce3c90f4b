/*
 * Adds up to four pitch-shifted voices to a delayed copy of the input. processWithKey silences
 * non-finite samples, reads the parameters and works in chunks: the mono sum, or the key if there
 * is one, goes to chroma analysis, the tracker renders voices from the mono sum, and mixChunk adds
 * them to the dry signal. handlePitchFrame chooses the notes and hands the shifts back in the
 * frame. prepare allocates the buffers, so it has to come before any processing. Values for
 * display go into atomics, which getStatus reads.
 */
#include "effects/space/Harmonizer.h"

#include "effects/framework/PitchClassSets.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    constexpr const char* muteChoices = "Off|Muted";
    constexpr const char* soloChoices = "Off|Solo";

    // Index arithmetic depends on this order as well as the enum: Interval, Level and Pan repeat
    // every three rows, so voice v is found at v1Interval + 3 * v, while the Mute and Solo rows
    // are reached with + v.
    const ParamDef harmonizerParams[] = {
        { "Range", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "INPUT", 1.0f, "Low|Mid|High" },
        { "Gate", -70.0f, -20.0f, -50.0f, "dB", 0.0f, 0, "INPUT" },
        { "Key Mode", 0.0f, 1.0f, 1.0f, "", 0.0f, 0, "HARMONY", 1.0f, "Manual|Auto" },
        { "Key", 0.0f, 11.0f, 0.0f, "", 0.0f, 0, "HARMONY", 1.0f, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B" },
        { "Scale", 0.0f, 9.0f, 0.0f, "", 0.0f, 0, "HARMONY", 1.0f,
          "Major|Minor|Dorian|Mixolydian|Lydian|Phrygian|Harm Minor|Pent Major|Pent Minor|Blues" },
        { "Mode", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "HARMONY", 1.0f, "Scale|Chord|Fixed" },
        { "Chord Resp", 80.0f, 800.0f, 250.0f, "ms", 250.0f, 1, "HARMONY", 0.1f },
        { "Voices", 1.0f, 4.0f, 2.0f, "", 0.0f, 0, "VOICES", 1.0f },
        { "V1 Interval", -24.0f, 24.0f, 2.0f, "", 0.0f, 0, "VOICES", 1.0f },
        { "V1 Level", -60.0f, 6.0f, -4.0f, "dB", 0.0f, 1, "VOICES" },
        { "V1 Pan", -100.0f, 100.0f, -35.0f, "%", 0.0f, 0, "VOICES" },
        { "V2 Interval", -24.0f, 24.0f, 4.0f, "", 0.0f, 0, "VOICES", 1.0f },
        { "V2 Level", -60.0f, 6.0f, -4.0f, "dB", 0.0f, 1, "VOICES" },
        { "V2 Pan", -100.0f, 100.0f, 35.0f, "%", 0.0f, 0, "VOICES" },
        { "V3 Interval", -24.0f, 24.0f, -3.0f, "", 0.0f, 0, "VOICES", 1.0f },
        { "V3 Level", -60.0f, 6.0f, -6.0f, "dB", 0.0f, 1, "VOICES" },
        { "V3 Pan", -100.0f, 100.0f, -70.0f, "%", 0.0f, 0, "VOICES" },
        { "V4 Interval", -24.0f, 24.0f, 7.0f, "", 0.0f, 0, "VOICES", 1.0f },
        { "V4 Level", -60.0f, 6.0f, -9.0f, "dB", 0.0f, 1, "VOICES" },
        { "V4 Pan", -100.0f, 100.0f, 70.0f, "%", 0.0f, 0, "VOICES" },
        { "Pitch Lock", 0.0f, 100.0f, 30.0f, "%", 0.0f, 0, "TONE" },
        { "Glide", 0.0f, 200.0f, 30.0f, "ms", 30.0f, 1, "TONE", 0.1f },
        { "Humanize", 0.0f, 100.0f, 35.0f, "%", 0.0f, 0, "TONE" },
        { "Formant", -6.0f, 6.0f, 0.0f, "st", 0.0f, 1, "TONE" },
        { "Consonants", 0.0f, 100.0f, 60.0f, "%", 0.0f, 0, "TONE" },
        { "Dry", -60.0f, 6.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT" },
        { "Harmony", -60.0f, 6.0f, 0.0f, "dB", 0.0f, 1, "OUTPUT" },
        { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" },
        { "V1 Mute", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, muteChoices },
        { "V2 Mute", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, muteChoices },
        { "V3 Mute", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, muteChoices },
        { "V4 Mute", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, muteChoices },
        { "V1 Solo", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, soloChoices },
        { "V2 Solo", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, soloChoices },
        { "V3 Solo", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, soloChoices },
        { "V4 Solo", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VOICES", 1.0f, soloChoices },
    };
    static_assert (std::size (harmonizerParams) == Harmonizer::numHarmonizerParams);

    constexpr float lowestPitchHz[3] = { 65.0f, 90.0f, 140.0f };   // Low, Mid, High
    constexpr double initialPhases[Harmonizer::numVoices] = { 0.0, 0.21, 0.47, 0.72 };
    constexpr float silentFrameLevel = 0.0002f;
    constexpr float wobbleSemitones = 0.62f;
    constexpr int releaseAfterUnvoicedHops = 10;
    constexpr int maxNoteSteps = 400;

    int wrap12 (int note) noexcept
    {
        // The % operator keeps the sign of a negative note, so -1 needs the extra 12 to become 11.
        return ((note % 12) + 12) % 12;
    }

    int rounded (float v, int lo, int hi) noexcept
    {
        return std::clamp ((int) std::lround (v), lo, hi);
    }

    int powerOfTwoFrom (int start, int atLeast) noexcept
    {
        // start has to be a power of two above zero, because callers subtract 1 from the result to
        // make a mask.
        int n = start;
        while (n < atLeast)
            n *= 2;
        return n;
    }

    /** A level in dB as a gain; -59.9 dB and below are silence. */
    float levelGain (float db) noexcept
    {
        return db <= -59.9f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }

    int latencyFor (double rate, int rangeIndex) noexcept
    {
        // Covers 2.8 periods of the range's lowest pitch, plus 32 samples. Mid at 48 kHz: 48000 /
        // 90 rounds up to 534, times 2.8 rounds up to 1496, and the result is 1528.
        const int perLowest = (int) std::ceil (rate / lowestPitchHz[std::clamp (rangeIndex, 0, 2)]);
        return (int) std::ceil (perLowest * 2.8) + 32;
    }

    /** The note `count` members of `set` away from `start`, stepping a semitone at a time
        in the sign's direction; `start` itself for a count of 0. */
    int stepThrough (int start, int count, const PitchClassSet& set) noexcept
    {
        // In C major, 60 with a count of 2 passes 62 and lands on 64; a count of -3 lands on 55.
        // maxNoteSteps ends the loop for an empty set and is ample otherwise: 24 members of a
        // one-note set take 288 steps.
        const int direction = count < 0 ? -1 : 1;
        const int wanted = std::abs (count);
        int note = start;

        for (int passed = 0, steps = 0; passed < wanted && steps < maxNoteSteps; ++steps)
        {
            note += direction;
            if (set[(size_t) wrap12 (note)])
                ++passed;
        }

        return note;
    }

    bool isEmpty (const PitchClassSet& set) noexcept
    {
        return std::none_of (set.begin(), set.end(), [] (bool b) { return b; });
    }
}

//==============================================================================
Harmonizer::Harmonizer()
    : BuiltInInsertEffect (harmonizerParams)
{
    for (auto& n : voiceNotes)
        n.store (-1, std::memory_order_relaxed);
    for (auto& c : chromaValues)
        c.store (0.0f, std::memory_order_relaxed);

    // readDerivedValues goes through param, so the defaults must be in place first.
    initParamValues();
    readDerivedValues();
    latencyInUse.store (latencyFor (sampleRate, rangeIndex), std::memory_order_relaxed);
}

void Harmonizer::prepare (double newRate, int)
{
    sampleRate = newRate;
    tracker.prepare (newRate);
    chroma.prepare (newRate, 0.17, 0.043);

    // Sized for the lowest range whatever the setting, so a range change in processWithKey needs
    // no allocation. At 48 kHz: 739 samples per period, 2070 after the factor, 2630 with the
    // margin, hence 4096 slots.
    const int dryLength = powerOfTwoFrom (1024, (int) std::ceil (std::ceil (newRate / 65.0) * 2.8) + 560);
    dryLeft.assign ((size_t) dryLength, 0.0f);
    dryRight.assign ((size_t) dryLength, 0.0f);
    dryMask = (std::uint64_t) dryLength - 1;

    // The longest humanize delay is 24 ms, for the fourth voice at 100 %, well within these 50 ms.
    const int voiceLength = powerOfTwoFrom (256, (int) std::ceil (newRate * 0.05) + 512);
    for (auto& ring : voiceRings)
        ring.assign ((size_t) voiceLength, 0.0f);
    voiceMask = (std::uint64_t) voiceLength - 1;

    monoWork.assign (chunkSize, 0.0f);
    keyWork.assign (chunkSize, 0.0f);
    for (auto& work : voiceWork)
        work.assign (chunkSize, 0.0f);

    readDerivedValues();
    rangeIndex = rounded (param (range), 0, 2);
    tracker.setRange (rangeIndex);
    latencyInUse.store (tracker.latencySamples(), std::memory_order_relaxed);
    reset();
}

// Only the contents go; the write positions stay. After a range change this keeps audio stored
// under the previous latency from coming back out at the new one.
void Harmonizer::clearRings() noexcept
{
    std::fill (dryLeft.begin(), dryLeft.end(), 0.0f);
    std::fill (dryRight.begin(), dryRight.end(), 0.0f);
    for (auto& ring : voiceRings)
        std::fill (ring.begin(), ring.end(), 0.0f);
}

void Harmonizer::reset() noexcept
{
    tracker.reset();
    chroma.reset();
    chords.reset();
    keys.reset();

    clearRings();
    dryWrite = 0;
    voiceWrite = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voiceState[v];
        // Different starting points keep the voices' pitch drifts from moving together.
        voice.phase = initialPhases[v];
        voice.smoothedGain = 0.0f;
        voice.smoothedDelay = 0.0f;
        voiceNotes[v].store (-1, std::memory_order_relaxed);
    }

    heldNote = candidateNote = -1;
    candidateCount = unvoicedHops = 0;
    keyFrameCounter = 0;

    lastVoiced.store (false, std::memory_order_relaxed);
    shownNote.store (-1, std::memory_order_relaxed);
    keyInUse.store (-1, std::memory_order_relaxed);
    chordRoot.store (-1, std::memory_order_relaxed);
    for (auto& c : chromaValues)
        c.store (0.0f, std::memory_order_relaxed);
}

int Harmonizer::latencySamples() const
{
    // Worked out from the parameter's current value, so a changed range counts before the next
    // block has passed it to the tracker. mixChunk delays the dry signal by the tracker's own
    // figure, so latencyFor has to match it.
    return latencyFor (sampleRate, rounded (param (range), 0, 2));
}

//==============================================================================
void Harmonizer::readDerivedValues() noexcept
{
    voiceCount = rounded (param (voices), 1, numVoices);
    harmonyMode = rounded (param (mode), 0, 2);
    keyAuto = param (keyMode) > 0.5f;
    manualKey = rounded (param (key), 0, 11);
    manualScale = rounded (param (scale), 0, numScales - 1);
    // Turns milliseconds into a count of chroma frames: 250 / 43 = 5.8, rounded to 6.
    confirmationFrames = std::clamp ((int) std::lround (param (chordResp) / 43.0f), 1, 20);

    for (int v = 0; v < numVoices; ++v)
        intervals[v] = (int) std::lround (param (v1Interval + 3 * v));

    pitchLockAmount = param (pitchLock) * 0.01f;
    humanizeAmount = param (humanize) * 0.01f;
}

void Harmonizer::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Harmonizer::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                 int numSamples) noexcept
{
    if (dryLeft.empty())
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
    }

    // The key is const and cannot be altered like the input, so one non-finite sample drops it for
    // the whole block and the input takes its place in the chroma analysis. A missing right side
    // is allowed.
    keyUsed = keyLeft != nullptr && numSamples > 0;
    for (int i = 0; keyUsed && i < numSamples; ++i)
        if (! std::isfinite (keyLeft[i]) || (keyRight != nullptr && ! std::isfinite (keyRight[i])))
            keyUsed = false;

    readDerivedValues();
    const int newRange = rounded (param (range), 0, 2);
    if (newRange != rangeIndex)
    {
        rangeIndex = newRange;
        tracker.setRange (rangeIndex);
        clearRings();
        latencyInUse.store (tracker.latencySamples(), std::memory_order_relaxed);
    }

    const PitchVoiceParams voiceParams { param (gate), param (formant), param (glide), param (consonants) * 0.01f, false };

    const float dryGain = levelGain (param (dry));
    const float harmonyGain = levelGain (param (harmony));

    // Looks only at voices in use: a solo left on a voice above the count does not silence the
    // rest.
    bool soloActive = false;
    for (int v = 0; v < voiceCount; ++v)
        soloActive = soloActive || param (v1Solo + v) > 0.5f;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voiceState[v];
        const bool muted = param (v1Mute + v) > 0.5f;
        const bool heard = ! muted && (! soloActive || param (v1Solo + v) > 0.5f);
        voice.targetGain = heard ? harmonyGain * levelGain (param (v1Level + 3 * v)) : 0.0f;

        // Maps the pan to 0..pi/2 so that the squares of the two weights add up to 1: -100 is left
        // only, and 0 gives 0.707 on each side.
        const float angle = (param (v1Pan + 3 * v) / 100.0f + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        voice.leftWeight = std::cos (angle);
        voice.rightWeight = std::sin (angle);
        // At full humanize each voice lags 6 ms more than the one before; at 35 % the first lags
        // 2.1 ms and the fourth 8.4 ms.
        voice.targetDelay = (float) ((6.0 + 6.0 * v) * humanizeAmount * sampleRate / 1000.0);
    }

    float* voiceOuts[numVoices] = { voiceWork[0].data(), voiceWork[1].data(), voiceWork[2].data(), voiceWork[3].data() };

    for (int done = 0; done < numSamples;)
    {
        // The work buffers hold chunkSize samples, so a longer block is cut up.
        const int n = std::min (chunkSize, numSamples - done);
        float* l = left + done;
        float* r = right + done;

        for (int i = 0; i < n; ++i)
            monoWork[(size_t) i] = (l[i] + r[i]) * 0.5f;

        const float* chromaInput = monoWork.data();
        if (keyUsed)
        {
            const float* kl = keyLeft + done;
            const float* kr = keyRight != nullptr ? keyRight + done : nullptr;
            for (int i = 0; i < n; ++i)
                keyWork[(size_t) i] = kr != nullptr ? (kl[i] + kr[i]) * 0.5f : kl[i];
            chromaInput = keyWork.data();
        }

        // Chroma runs ahead of the tracker so that chord and key are up to date when
        // handlePitchFrame picks notes for the same chunk.
        for (int i = 0; i < n; ++i)
            if (chroma.pushSample (chromaInput[i]))
                analyseChromaFrame();

        tracker.analyseForHarmonizer (monoWork.data(), n, voiceOuts, voiceCount, voiceParams, *this);
        mixChunk (l, r, n, dryGain);

        done += n;
    }
}

void Harmonizer::analyseChromaFrame() noexcept
{
    const bool silent = chroma.level() < silentFrameLevel;

    if (chords.update (chroma, silent, confirmationFrames, 0.5f))
    {
        chordRoot.store (chords.root(), std::memory_order_relaxed);
        chordType.store (chords.type(), std::memory_order_relaxed);
    }

    for (int c = 0; c < 12; ++c)
        chromaValues[c].store (chroma.chroma()[c], std::memory_order_relaxed);

    // Chroma reaches the key finder only from a side-chain key. Without one, the finder has just
    // the held notes that handlePitchFrame adds.
    if (keyUsed && ! silent)
        keys.accumulate (chroma.chroma(), 0.7f, std::exp (-0.0035833335f));

    if (++keyFrameCounter > 5)
    {
        keyFrameCounter = 0;
        keys.detectKey();
    }
}

void Harmonizer::mixChunk (float* left, float* right, int n, float dryGain) noexcept
{
    const auto latency = (std::uint64_t) tracker.latencySamples();

    for (int i = 0; i < n; ++i)
    {
        const auto w = dryWrite & dryMask;
        dryLeft[w] = left[i];
        dryRight[w] = right[i];
        // The unsigned subtraction may wrap, and the mask still finds the right slot: position 0
        // with a latency of 1528 in 4096 slots reads slot 2568, which is zero after a reset.
        const auto d = (dryWrite - latency) & dryMask;
        float outL = dryGain * dryLeft[d];
        float outR = dryGain * dryRight[d];
        ++dryWrite;

        const auto vw = voiceWrite & voiceMask;
        for (int k = 0; k < voiceCount; ++k)
        {
            auto& voice = voiceState[k];
            auto& ring = voiceRings[k];
            ring[vw] = voiceWork[k][(size_t) i];

            // Delay and gain glide towards their targets, with time constants of about 2000 and
            // 500 samples, so parameter changes bring no sudden steps.
            voice.smoothedDelay += 0.0005f * (voice.targetDelay - voice.smoothedDelay);
            voice.smoothedGain += 0.002f * (voice.targetGain - voice.smoothedGain);

            const float whole = std::floor (voice.smoothedDelay);
            const float frac = voice.smoothedDelay - whole;
            const auto at = voiceWrite - (std::uint64_t) whole;
            // Linear interpolation: a delay of 2.25 takes 75 % of the sample two back and 25 % of
            // the one three back. The current sample is already in the ring, so a delay of 0
            // returns it.
            const float sample = frac * ring[(at - 1) & voiceMask] + (1.0f - frac) * ring[at & voiceMask];

            outL += sample * voice.smoothedGain * voice.leftWeight;
            outR += sample * voice.smoothedGain * voice.rightWeight;
        }
        ++voiceWrite;

        left[i] = outL;
        right[i] = outR;
    }

    // Voices that are off start from silence when they come back.
    for (int k = voiceCount; k < numVoices; ++k)
    {
        voiceState[k].smoothedGain = 0.0f;
        voiceNotes[k].store (-1, std::memory_order_relaxed);
        auto& ring = voiceRings[k];
        // voiceWrite already stands one past the chunk, so going back 1 to n covers exactly its
        // slots.
        for (int i = 1; i <= n; ++i)
            ring[(voiceWrite - (std::uint64_t) i) & voiceMask] = 0.0f;
    }
}

//==============================================================================
void Harmonizer::handlePitchFrame (PitchFrame& frame) noexcept
{
    lastVoiced.store (frame.voiced, std::memory_order_relaxed);

    if (! frame.voiced)
    {
        // A short gap keeps the held note; the eleventh unvoiced frame in a row lets it go, and
        // the next voiced frame is then taken at once. The voices' shown notes clear on the first
        // unvoiced frame.
        if (++unvoicedHops > releaseAfterUnvoicedHops)
        {
            heldNote = candidateNote = -1;
            candidateCount = 0;
            shownNote.store (-1, std::memory_order_relaxed);
        }

        for (auto& n : voiceNotes)
            n.store (-1, std::memory_order_relaxed);
        return;
    }

    unvoicedHops = 0;
    const float pitch = frame.note;
    lastPitch.store (pitch, std::memory_order_relaxed);
    const int nearest = (int) std::lround (pitch);

    // Hysteresis: a wobble keeps the note; a new note needs three hops in a row.
    if (heldNote < 0)
    {
        heldNote = nearest;
    }
    else if (std::abs (pitch - (float) heldNote) <= wobbleSemitones)
    {
        candidateCount = 0;
    }
    else if (nearest == candidateNote)
    {
        // With 60 held, 60.55 is still a wobble although it rounds to 61. A pitch of 61.1 becomes
        // the candidate with a count of 1 and takes over on its third frame.
        if (++candidateCount > 2)
        {
            heldNote = nearest;
            candidateCount = 0;
        }
    }
    else
    {
        candidateNote = nearest;
        candidateCount = 1;
    }
    shownNote.store (heldNote, std::memory_order_relaxed);

    if (frame.confidence > 0.6f)
        keys.addNote (wrap12 (heldNote), 0.063f, std::exp (-0.000225f));

    // The key in use: the detected one, or the one set by hand.
    PitchClassSet scaleSet;
    // Until a key has been detected, auto mode falls back on the manual key and scale. The 1 and 0
    // are the Minor and Major entries of the Scale choices.
    if (keyAuto && keys.key() >= 0)
    {
        scaleSet = scalePitchClasses (keys.key(), keys.isMinor() ? 1 : 0);
        keyInUse.store (keys.key(), std::memory_order_relaxed);
        keyIsMinor.store (keys.isMinor(), std::memory_order_relaxed);
        keyFromDetection.store (true, std::memory_order_relaxed);
    }
    else
    {
        scaleSet = scalePitchClasses (manualKey, manualScale);
        keyInUse.store (manualKey, std::memory_order_relaxed);
        keyIsMinor.store (manualScale == 1 || manualScale == 6 || manualScale == 8, std::memory_order_relaxed);
        keyFromDetection.store (false, std::memory_order_relaxed);
    }
    keyConfidence.store (keys.confidence(), std::memory_order_relaxed);

    // Chord mode without a known chord root is handled as scale mode.
    const bool followChord = harmonyMode == chordMode && chords.root() >= 0;
    const auto chordSet = followChord ? chordPitchClasses (chords.root(), chords.type()) : PitchClassSet {};

    // The scale note nearest the held note; a tie goes down.
    int base = heldNote;
    // Six semitones either way reach all twelve pitch classes. In C major a held 61 finds 60
    // before 62, because the lower note is tested first.
    for (int distance = 0; distance <= 6; ++distance)
    {
        if (scaleSet[(size_t) wrap12 (heldNote - distance)])
        {
            base = heldNote - distance;
            break;
        }
        if (scaleSet[(size_t) wrap12 (heldNote + distance)])
        {
            base = heldNote + distance;
            break;
        }
    }

    for (int v = 0; v < voiceCount; ++v)
    {
        const int interval = intervals[v];
        int target;

        // The interval counts semitones here, chord notes or scale notes below. With 60 held, +2
        // gives 62 here, 67 over the notes C, E and G, and 64 in C major.
        if (harmonyMode == fixedMode)
            target = heldNote + interval;
        else if (followChord)
            target = interval == 0 ? heldNote
                   : isEmpty (chordSet) ? heldNote + interval
                                        : stepThrough (heldNote, interval, chordSet);
        else
            target = stepThrough (base, interval, scaleSet);

        // A lock of 0 keeps the singer's deviation from the held note; a lock of 1 lands on the
        // target. Pitch 60.4, held 60, target 64: the shifts are 4.0 and 3.6, and 3.88 at 30 %.
        float shift = (float) (target - heldNote) * (1.0f - pitchLockAmount) + ((float) target - pitch) * pitchLockAmount;

        if (humanizeAmount > 0.0f)
        {
            auto& phase = voiceState[v].phase;
            // Advances by one hop, so the drift keeps its rate of 0.27 to 0.42 cycles per second
            // only if this method runs once per hop. Its depth is at most 0.1 semitone either way.
            phase += (0.27 + 0.05 * v) * tracker.hopSize() / sampleRate;
            if (phase >= 1.0)
                phase -= std::floor (phase);
            shift += (float) std::sin (2.0 * juce::MathConstants<double>::pi * phase) * humanizeAmount * 0.1f;
        }

        // Scale steps can reach beyond two octaves: 24 steps up from 60 in C major are 41
        // semitones, held to 24 here.
        frame.voiceShift[v] = std::clamp (shift, -24.0f, 24.0f);
        voiceNotes[v].store (target, std::memory_order_relaxed);
    }
}

//==============================================================================
HarmonizerStatus Harmonizer::getStatus() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // Each atomic is loaded by itself, so one snapshot can mix values from different frames.
    HarmonizerStatus s;
    s.voiced = lastVoiced.load (relaxed);
    s.detectedNote = lastPitch.load (relaxed);
    s.heldNote = shownNote.load (relaxed);
    s.key = keyInUse.load (relaxed);
    s.keyMinor = keyIsMinor.load (relaxed);
    s.keyAuto = keyFromDetection.load (relaxed);
    s.keyConfidence = keyConfidence.load (relaxed);
    s.chordRoot = chordRoot.load (relaxed);
    s.chordType = chordType.load (relaxed);
    for (int v = 0; v < numVoices; ++v)
        s.voiceNotes[v] = voiceNotes[v].load (relaxed);
    for (int c = 0; c < 12; ++c)
        s.chroma[c] = chromaValues[c].load (relaxed);
    s.sampleRate = sampleRate;
    s.latency = latencyInUse.load (relaxed);
    return s;
}

std::unique_ptr<InsertEffect> makeHarmonizer()
{
    return std::make_unique<Harmonizer>();
}

} // namespace ondrel
