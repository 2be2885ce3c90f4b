#include "project/NewSceneRequest.h"

#include "core/Translation.h"

namespace ondrel
{

juce::String defaultNewSceneName (const juce::StringArray& sceneNames)
{
    const auto prefix = translate ("Scene ");
    for (int n = sceneNames.size() + 1;; ++n)
    {
        const auto name = prefix + juce::String (n);
        if (! sceneNames.contains (name, false))
            return name;
    }
}

void fillNewScenePorts (NewSceneInfo& info, int inputs, int outputs)
{
    const auto out = translate ("Out ");
    for (int n = 1; n <= inputs; ++n)
    {
        info.inputLabels.add ("In " + juce::String (n));
        info.inputNames.add ({});
    }
    for (int n = 1; n <= outputs; ++n)
    {
        info.outputLabels.add (out + juce::String (n));
        info.outputNames.add ({});
    }
    for (int p = 1; p <= inputs / 2; ++p)
    {
        info.inputPairLabels.add ("In " + juce::String (2 * p - 1) + "-" + juce::String (2 * p));
        info.inputPairNames.add ({});
    }
    for (int p = 1; p <= outputs / 2; ++p)
    {
        info.outputPairLabels.add (out + juce::String (2 * p - 1) + "-" + juce::String (2 * p));
        info.outputPairNames.add ({});
    }
}

juce::String sampleRateText (double rate)
{
    return juce::String (static_cast<juce::int64> (rate)) + " Hz";
}

juce::String requestedPortName (const juce::String& entry)
{
    return entry.trim().substring (0, 24);
}

int outputPairDestinationId (int pair) noexcept
{
    return pair <= 4 ? 9 + pair : 4000 + pair;
}

} // namespace ondrel
