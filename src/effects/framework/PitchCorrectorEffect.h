#pragma once

#include "effects/framework/InsertEffect.h"

namespace ondrel
{

//==============================================================================
/** What the Pitch Corrector's editor shows beside its four meter values. */
struct PitchCorrectorStatus
{
    int chordRoot = -1;            ///< held chord of the key input, 0..11; -1 none
    int chordType = 0;             ///< its type, an index of chordPitchClasses (0..6)
    int keyInUse = -1;             ///< key the notes snap to, 0..11; -1 while the scale is chromatic
    bool minor = false;            ///< the key in use is minor
    bool automaticKey = false;     ///< the key in use was detected
    bool keyInputPresent = false;  ///< the last block had a key input
};

//==============================================================================
/**
    The face of the Pitch Corrector that its editor casts an InsertEffect to. The four meter
    values are the detected note, the target note (both MIDI note numbers, 69 = 440 Hz), the
    deviation in cents and 1 while voiced (0: "no pitch").

    The audio thread writes every reading as a relaxed atomic, so status() may be called on
    the message thread at any time; fields of two analysis frames may meet in one copy.
*/
class PitchCorrectorEffect : public InsertEffect
{
public:
    /** A copy of the published readings. Any thread. */
    virtual PitchCorrectorStatus status() const = 0;
};

} // namespace ondrel
