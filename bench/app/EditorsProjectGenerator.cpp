// Writes the project of the editors' CPU measurement (cpu-editors.sh beside this file): two
// Audio strips without an input, each playing pink noise at -12 dB from a Test Tone in its
// first slot, the first with a Spectrum, a Meter and a VU Meter in its other slots, the
// second with a Channel Strip in its second slot; both into Master 1, and Master 1 on
// output pair 1. One scene; no device part, so the program keeps the device it opened.
//
//   ondrel_editors_project <project file>

#include "ProjectEntries.h"

#include "effects/framework/EffectRegistryTable.h"
#include "engine/RoutingIds.h"

#include <juce_core/juce_core.h>

#include <cstdio>

namespace
{
    using namespace ondrel;
    using namespace ondrel::bench;

    StripSettings toneStrip (std::array<std::int32_t, StripSettings::numInserts> inserts)
    {
        StripSettings s;
        s.inputId = RoutingId::noInputSource;
        s.outputId = destinationIdForMaster (1);
        s.insertId = inserts;
        s.insertParams[0] = pinkNoiseAtMinus12;
        s.insertNp[0] = (std::int32_t) pinkNoiseAtMinus12.size();
        return s;
    }

    juce::var editorsScene()
    {
        juce::Array<juce::var> strips;
        strips.add (stripEntry (audioStrip, 1, "Analysers", toneStrip ({ EffectTypeId::testTone, EffectTypeId::spectrum, EffectTypeId::meter, EffectTypeId::vuMeter })));
        strips.add (stripEntry (audioStrip, 2, "Voice",
                                  toneStrip ({ EffectTypeId::testTone, EffectTypeId::channelStrip, StripSettings::emptyInsert, StripSettings::emptyInsert })));

        strips.add (masterOnOutputPairOne());
        return sceneWith (strips);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <project file>\n", argv[0]);
        return 2;
    }

    return writeProjectOfOneScene (argv[1], "Editors", editorsScene());
}
