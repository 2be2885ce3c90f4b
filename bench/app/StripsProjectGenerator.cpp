// Writes the project of the whole-program measurement (callgrind-program.sh beside this
// file): N Audio strips (64 unless told otherwise), each on one of the device's input
// pairs in turn, with the high-pass at 80 Hz, an EQ, a Compressor and a Limiter at their
// defaults, four sends at -10 dB to buses 1-4 and its output into Master 1; the four Aux
// strips of those buses and Master 1 on output pair 1. One scene; no device part, so the
// program keeps the device it opened. With "tone", the strips take bus 5 instead of the
// device's inputs, and one more Audio strip without an input plays pink noise at -12 dB
// from a Test Tone into it, so that the dynamics have a signal to work on. With "scenes N",
// N scenes (at most 16) that differ in every Audio strip, as scenes of a show do: scene k
// (from 0) has the faders at -3k dB, the pans at 10k % alternately left and right, the
// sends at -10 - 2k dB and, in odd scenes, the Compressor bypassed and every eighth strip
// muted. With "show", the four scenes of a show that re-routes (message-thread-scenes.sh):
// scenes 0 and 1 as above (values only), scene 2 with every strip on the input pairs in
// reverse order and the faders and pans of scene 2 above, scene 3 as scene 2 with every
// insert slot empty.
//
//   ondrel_strips_project <project file> [strips] [input pairs] [tone] [scenes N | show]

#include "ProjectEntries.h"

#include "effects/framework/EffectRegistryTable.h"
#include "engine/RoutingIds.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

namespace
{
    using namespace ondrel;
    using namespace ondrel::bench;

    constexpr int toneBus = 5;

    constexpr int maxScenes = 16;

    /** What a scene of a show changes beyond its values. */
    struct Changes
    {
        bool inputsReversed = false;
        bool insertsEmpty = false;
    };

    /** Scene `scene` (from 0) of the project; scene 0 is the project of one scene. */
    juce::var benchScene (int numStrips, int numInputPairs, bool tone, int scene, Changes changes = {})
    {
        juce::Array<juce::var> strips;

        for (int i = 0; i < numStrips; ++i)
        {
            StripSettings s;
            const int pair = changes.inputsReversed ? numInputPairs - i % numInputPairs : 1 + i % numInputPairs;
            s.inputId = tone ? sourceIdForBus (toneBus) : sourceIdForInputPair (pair);
            s.outputId = destinationIdForMaster (1);
            s.hpf = 80.0;
            s.insertId = { EffectTypeId::eq, EffectTypeId::compressor, EffectTypeId::limiter, StripSettings::emptyInsert };
            if (changes.insertsEmpty)
                s.insertId.fill (StripSettings::emptyInsert);
            s.insertBypassed[1] = scene % 2 == 1;
            s.fader = -3.0 * scene;
            s.panValue = (i % 2 == 0 ? -10.0 : 10.0) * scene;

            for (int k = 0; k < StripSettings::numSends; ++k)
            {
                s.sendId[(size_t) k] = sendIdForBus (k + 1);
                s.sendLevel[(size_t) k] = -10.0 - 2.0 * scene;
            }

            auto entry = stripEntry (audioStrip, i + 1, "Strip " + juce::String (i + 1), s);
            if (scene % 2 == 1 && i % 8 == 0)
                entry.getDynamicObject()->setProperty ("mute", true);

            strips.add (entry);
        }

        if (tone)
        {
            StripSettings s;
            s.inputId = RoutingId::noInputSource;
            s.outputId = destinationIdForBus (toneBus);
            s.insertId[0] = EffectTypeId::testTone;
            s.insertParams[0] = pinkNoiseAtMinus12;
            s.insertNp[0] = (std::int32_t) pinkNoiseAtMinus12.size();
            strips.add (stripEntry (audioStrip, numStrips + 1, "Tone", s));
        }

        for (int bus = 1; bus <= StripSettings::numSends; ++bus)
        {
            StripSettings s;
            s.inputId = sourceIdForBus (bus);
            s.outputId = destinationIdForMaster (1);
            strips.add (stripEntry (auxStrip, bus, "Aux " + juce::String (bus), s));
        }

        strips.add (masterOnOutputPairOne());
        return sceneWith (strips);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <project file> [strips] [input pairs] [tone] [scenes N | show]\n", argv[0]);
        return 2;
    }

    const int numStrips = argc > 2 ? juce::jlimit (1, 256, juce::String (argv[2]).getIntValue()) : 64;
    const int numInputPairs = argc > 3 ? juce::jlimit (1, 64, juce::String (argv[3]).getIntValue()) : 8;
    bool tone = false;
    bool show = false;
    int numScenes = 0;

    for (int i = 4; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "tone")
            tone = true;
        else if (arg == "scenes" && i + 1 < argc)
            numScenes = juce::jlimit (1, maxScenes, juce::String (argv[++i]).getIntValue());
        else if (arg == "show")
            show = true;
    }

    const juce::String name (juce::String (numStrips) + " strips");

    if (show)
    {
        const std::vector<MixerDocument::Scene> scenes {
            { name + ", values", benchScene (numStrips, numInputPairs, tone, 0) },
            { name + ", other values", benchScene (numStrips, numInputPairs, tone, 1) },
            { name + ", inputs reversed", benchScene (numStrips, numInputPairs, tone, 2, { true, false }) },
            { name + ", inserts empty", benchScene (numStrips, numInputPairs, tone, 2, { true, true }) },
        };
        return writeProjectOfScenes (argv[1], scenes);
    }
    if (numScenes == 0)
        return writeProjectOfOneScene (argv[1], name, benchScene (numStrips, numInputPairs, tone, 0));

    std::vector<MixerDocument::Scene> scenes;
    for (int k = 0; k < numScenes; ++k)
        scenes.push_back ({ name + ", scene " + juce::String (k + 1), benchScene (numStrips, numInputPairs, tone, k) });

    return writeProjectOfScenes (argv[1], scenes);
}
