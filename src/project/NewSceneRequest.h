#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/** What the new-scene wizard offers: the mixer's scenes, hardware, port labels, device
    choices and templates, gathered by the mixer when the wizard opens. */
struct NewSceneInfo
{
    juce::String defaultName;               ///< "Scene n", the first free n from scenes + 1
    juce::StringArray sceneNames;           ///< the scene names in list order
    int currentScene = 0;                   ///< the active scene
    juce::StringArray availableDevices;     ///< the audio devices that can be chosen
    juce::String currentHardware;           ///< the running device names joined with " + "
    juce::StringArray inputLabels;          ///< "In 1", "In 2", ...
    juce::StringArray outputLabels;         ///< "Out 1", "Out 2", ...
    juce::StringArray inputNames;           ///< one (empty) name per hardware input
    juce::StringArray outputNames;          ///< one (empty) name per hardware output
    juce::StringArray inputPairLabels;      ///< "In 1-2", ...
    juce::StringArray outputPairLabels;     ///< "Out 1-2", ...
    juce::StringArray inputPairNames;       ///< one (empty) name per input pair
    juce::StringArray outputPairNames;      ///< one (empty) name per output pair
    juce::StringArray sampleRates;          ///< "48000 Hz", ... of the open device
    juce::StringArray bufferSizes;          ///< "256", ... of the open device
    juce::String currentSampleRate;         ///< the open device's rate, "48000 Hz"
    juce::String currentBufferSize;         ///< the open device's buffer size, "256"
    juce::StringArray builtInStarts;        ///< the built-in starting mixers
    juce::StringArray templateNames;        ///< the saved scene templates
    std::function<void (const juce::String&)> deleteTemplate; ///< deletes a saved template
    double tempo = 120.0;                   ///< the tempo offered for the new scene
    juce::String masterOutputName;          ///< the Master channels' default output
};

//==============================================================================
/** The new scene the wizard asks for. For a copy (start kind 1) only the start kind, the
    source scene, the name, the position and the switch are used. */
struct NewSceneRequest
{
    int startKind = 0;                      ///< 0 empty (Master only), 1 copy, 2 template or built-in
    int sourceScene = -1;                   ///< the scene copied by start kind 1
    int builtInStart = -1;                  ///< the built-in start of kind 2 without a template
    juce::String templateName;              ///< the template of kind 2; empty for a built-in start
    juce::String sceneName;
    juce::String hardware;                  ///< the device to open; empty keeps the running one
    juce::StringArray inputNames;           ///< user names of hardware inputs 1, 2, ...
    juce::StringArray outputNames;          ///< user names of hardware outputs
    juce::StringArray inputPairNames;       ///< user names of input pairs
    juce::StringArray outputPairNames;      ///< user names of output pairs
    juce::String sampleRate;                ///< the rate text; empty keeps the current one
    juce::String bufferSize;                ///< the buffer size text; empty keeps it
    int masterOutput = 0;                   ///< destination of the first Master; 0 keeps it
    double tempo = 120.0;                   ///< beats per minute
    bool keepPads = true;                   ///< false resets the sample pad bank
    bool atEnd = false;                     ///< true appends, false inserts after the active scene
    bool switchTo = true;                   ///< the new scene becomes the active one
};

//==============================================================================
/** "Scene n" (the prefix translated) for the first n counting up from the number of
    scenes + 1 that names no scene (exact comparison). */
juce::String defaultNewSceneName (const juce::StringArray& sceneNames);

/** Fills the port labels, the empty port names and the pair lists for a device with that
    many hardware inputs and outputs. */
void fillNewScenePorts (NewSceneInfo& info, int inputs, int outputs);

/** A sample rate as the wizard shows it: cut to a whole number, then " Hz". */
juce::String newSceneRateText (double rate);

/** The user port name a request entry stores: trimmed, then its first 24 characters. */
juce::String requestedPortName (const juce::String& entry);

/** The output destination id that the master box gives output pair p (from 1). */
int outputPairDestinationId (int pair) noexcept;

} // namespace ondrel

namespace ondrel
{
class MixerDocument;
class MixerHost;

/** What building a new scene needs of the mixer beyond its host: the scene fade, the
    Master-only mixer, templates, hardware requests and the first Master's output. An
    empty step is skipped (a fade without begin and end; templates and hardware requests
    while the mixer has none). Message thread. */
struct NewSceneSteps
{
    std::function<int()> beginFade;                                    ///< returns the fade's generation
    std::function<void (int generation)> endFade;
    /** Every strip deleted at once, then one Master, selection cleared, laid out. */
    std::function<void()> makeMasterOnly;
    std::function<void (const juce::String& templateName)> applyTemplate;
    std::function<void (const NewSceneRequest&)> applyHardwareRequest;
    /** Gives the first Master channel that output destination. */
    std::function<void (int destination)> setFirstMasterOutput;
};

/** Builds the requested scene inside one scene fade and inserts it into the document's
    list: after the active scene or at the end, made active or with the live mixer put
    back as it was. */
void createSceneFromRequest (MixerDocument& document, MixerHost& mixer, const NewSceneSteps& steps,
                             const NewSceneRequest& request);

/** Stores a request's port names: each entry trimmed and cut to 24 characters, an empty
    one erasing that port's name; ports past a list's end keep theirs. The port-name hook
    is out of service meanwhile and called once afterwards. Nothing when all lists are empty. */
void storeRequestedPortNames (const NewSceneRequest& request);

} // namespace ondrel
