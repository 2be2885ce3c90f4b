// Writes the project of the editors' CPU measurement (cpu-editors.sh beside this file): two
// Audio strips without an input, each playing pink noise at -12 dB from a Test Tone in its
// first slot, the first with a Spectrum, a Meter and a VU Meter in its other slots, the
// second with a Channel Strip in its second slot; both into Master 1, and Master 1 on
// output pair 1. One scene; no device part, so the program keeps the device it opened.
//
//   ondrel_editors_project <project file>

#include "ProjectEntries.h"

#include "core/PropertyList.h"
#include "effects/framework/EffectRegistryTable.h"
#include "engine/RoutingIds.h"
#include "project/ProjectDocument.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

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

        StripSettings master;
        master.inputId = RoutingId::noInputSource;
        master.outputId = destinationIdForOutputPair (1);
        strips.add (stripEntry (masterStrip, 1, "Master", master));

        auto* state = new juce::DynamicObject();
        juce::var result (state);
        state->setProperty ("strips", strips);
        state->setProperty ("trackGroups", juce::Array<juce::var>());
        state->setProperty ("tempo", 120.0);
        return result;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <project file>\n", argv[0]);
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const std::vector<MixerDocument::Scene> scenes { { "Editors", editorsScene() } };

    if (! writePlistFile (file, projectDocumentOf (scenes, 0, {})))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
