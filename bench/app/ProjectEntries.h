#pragma once

// What the measurement projects' generators share: a strip's entry in a scene as a project
// stores it, the stored channel types, the Test Tone's parameters for pink noise, Master 1 on
// output pair 1, a scene's state and the project file of its scenes.

#include "core/PropertyList.h"
#include "engine/RoutingIds.h"
#include "project/ProjectDocument.h"
#include "strip/ChannelStrip.h"
#include "strip/state/StripSettingsVar.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <vector>

namespace ondrel::bench
{

constexpr int audioStrip = (int) ChannelStrip::ChannelType::audio;
constexpr int auxStrip = (int) ChannelStrip::ChannelType::aux;
constexpr int masterStrip = (int) ChannelStrip::ChannelType::master;

/** The Test Tone's six parameters for pink noise at -12 dB. */
inline const std::vector<double> pinkNoiseAtMinus12 { 5.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };

/** A strip of channel type `type` and number `index` in a scene's "strips". */
inline juce::var stripEntry (int type, int index, const juce::String& name, const StripSettings& settings)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("type", type);
    o->setProperty ("index", index);
    o->setProperty ("name", name);
    o->setProperty ("settings", stripSettingsToVar (settings));
    return result;
}

/** Master 1, without an input, on output pair 1. */
inline juce::var masterOnOutputPairOne()
{
    StripSettings master;
    master.inputId = RoutingId::noInputSource;
    master.outputId = destinationIdForOutputPair (1);
    return stripEntry (masterStrip, 1, "Master", master);
}

/** A scene's state with these strips, no track groups, at 120 BPM. */
inline juce::var sceneWith (const juce::Array<juce::var>& strips)
{
    auto* state = new juce::DynamicObject();
    juce::var result (state);
    state->setProperty ("strips", strips);
    state->setProperty ("trackGroups", juce::Array<juce::var>());
    state->setProperty ("tempo", 120.0);
    return result;
}

/** Writes a project of these scenes, the first active, to `path` (from the working folder);
    the program's exit code: 0, or 1 after saying on the error stream that it could not. */
inline int writeProjectOfScenes (const char* path, const std::vector<MixerDocument::Scene>& scenes)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));

    if (! writePlistFile (file, projectDocumentOf (scenes, 0, {})))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}

/** Writes a project of this one scene to `path`, as writeProjectOfScenes does. */
inline int writeProjectOfOneScene (const char* path, const juce::String& sceneName, const juce::var& scene)
{
    return writeProjectOfScenes (path, { { sceneName, scene } });
}

} // namespace ondrel::bench
