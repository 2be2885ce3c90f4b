#pragma once

#include "effects/framework/InsertEffect.h"

#include <cstdint>

namespace ondrel
{

//==============================================================================
/** What the harmonizer's editor shows: a copy of the effect's readings. */
struct HarmonizerStatus
{
    bool voiced = false;              ///< the last analysis hop found a voiced pitch
    float detectedNote = 0.0f;        ///< last detected pitch, fractional MIDI note
    std::int32_t heldNote = -1;       ///< the held note, -1 none
    std::int32_t key = -1;            ///< key in use (pitch class 0..11), -1 none yet
    bool keyMinor = false;            ///< the key in use is minor
    bool keyAuto = false;             ///< the key in use came from detection
    float keyConfidence = 0.0f;       ///< the key detector's confidence
    std::int32_t chordRoot = -1;      ///< detected chord root 0..11, -1 none
    std::int32_t chordType = 0;       ///< chord type 0..6 (see chordName)
    std::int32_t voiceNotes[4] { -1, -1, -1, -1 };  ///< MIDI note each voice sings, -1 when silent
    float chroma[12] {};              ///< pitch-class values of the last chroma frame
    double sampleRate = 48000.0;      ///< current sample rate
    std::int32_t latency = 0;         ///< current latency in samples
};

//==============================================================================
/** The face of the Harmonizer that its editor casts an InsertEffect to. */
class HarmonizerEffect : public InsertEffect
{
public:
    /** A copy of the current readings; two hops may be mixed in one copy. Message thread. */
    virtual HarmonizerStatus getStatus() const = 0;
};

} // namespace ondrel
