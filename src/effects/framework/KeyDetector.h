#pragma once

namespace ondrel
{

//==============================================================================
/**
    Keeps decaying pitch-class evidence and picks the best of the 24 major and minor
    keys by correlation with the Krumhansl-Kessler profiles. A new key is adopted only
    after it has won by at least 0.06 over the current key in six calls in a row.
*/
class KeyDetector
{
public:
    KeyDetector() noexcept { reset(); }

    /** Forgets the key, the candidate and the evidence. Audio thread. */
    void reset() noexcept;

    /** evidence[i] = weight x chroma[i] + decay x evidence[i], for 12 chroma values. Audio thread. */
    void accumulate (const float* chroma, float weight, float decay) noexcept;

    /** Decays all evidence by `decay`, then adds `weight` to pitch class p (wrapped into 0..11). Audio thread. */
    void addNote (int pitchClass, float weight, float decay) noexcept;

    /** Scores the 24 keys against the evidence; returns true when the key changed. Audio thread. */
    bool detectKey() noexcept;

    //==============================================================================
    /** Tonic of the key (0..11), or -1 while no key is known. */
    int key() const noexcept                { return tonic; }

    /** True when the key is minor. */
    bool isMinor() const noexcept           { return minor; }

    /** How far the best key led the second best at the last detection, 0..1. */
    float confidence() const noexcept       { return keyConfidence; }

    /** The evidence of the 12 pitch classes. */
    const float* evidence() const noexcept  { return evidenceValues; }

    /** Correlation of the evidence with the key on `tonic`, major or minor (-1..1; 0 when flat). */
    float keyScore (int tonic, bool minor) const noexcept;

private:
    int tonic = -1;
    bool minor = false;
    float keyConfidence = 0.0f;
    float evidenceValues[12] {};
    int candidateKey = -1;
    int candidateCount = 0;
    bool candidateMinor = false;
};

} // namespace ondrel
