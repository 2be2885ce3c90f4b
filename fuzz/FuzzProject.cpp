// Project files as the program opens them, and the readers of what a scene holds: no
// input may hang, crash or read out of bounds (numbers far beyond an integer's range,
// elements the format does not keep and CRs in texts included); every record read
// saves and reads back the same; and the project saved and opened again holds the same
// scenes.

#include "FuzzSupport.h"

#include "core/PropertyList.h"
#include "hardware/HardwareSetup.h"
#include "pads/SamplePads.h"
#include "project/ProjectDocument.h"
#include "strip/state/ChannelGroups.h"
#include "strip/state/StripEntry.h"
#include "strip/state/StripSettingsVar.h"

using namespace ondrel;

namespace
{
juce::String textOf (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

void readScene (const juce::var& state)
{
    if (const auto* strips = state["strips"].getArray())
    {
        for (const auto& entry : *strips)
        {
            int type = -1, index = -1;

            if (readStripRef (entry, type, index))
                fuzz::require (type >= 0 && type <= 4 && index >= 1, "a strip reference out of its range was taken");

            const auto settings = stripSettingsToVar (stripSettingsFromVar (entry["settings"]));
            fuzz::require (textOf (stripSettingsToVar (stripSettingsFromVar (settings))) == textOf (settings),
                           "strip settings saved and read again changed");
        }
    }

    readChannelGroups (state["trackGroups"]);

    for (const auto& group : channelGroups())
        fuzz::require (group.id > 0, "a group without a valid id was kept");

    const auto hardware = hardwareSetupFromVar (state["hardware"]);

    for (const auto& device : hardware.devices)
        fuzz::require (device.ins >= 0 && device.ins <= HardwareSetup::maxChannelsPerDevice
                           && device.outs >= 0 && device.outs <= HardwareSetup::maxChannelsPerDevice,
                       "a channel count out of its range was kept");

    fuzz::require (hardwareSetupFromVar (hardwareSetupToVar (hardware)) == hardware, "a hardware set-up saved and read again changed");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto input = fuzz::scratchFolder().getChildFile ("input.ondquen");
    static const auto output = fuzz::scratchFolder().getChildFile ("output.ondquen");

    fuzz::writeBytes (input, data, size);
    const auto contents = readProjectFile (input);

    if (contents.status != ProjectFileContents::Status::ok)
        return 0;

    fuzz::require (contents.activeScene >= 0 && contents.activeScene < (int) contents.scenes.size(), "the active scene is not a scene");

    for (const auto& scene : contents.scenes)
        readScene (scene.state);

    SamplePads pads, again;
    pads.fromVar (contents.samplePads);
    again.fromVar (pads.toVar());
    fuzz::require (textOf (again.toVar()) == textOf (pads.toVar()), "a pad bank saved and read again changed");

    // Saved and opened again: the same scenes, names and states alike.
    fuzz::require (writePlistFile (output, projectDocumentOf (contents.scenes, contents.activeScene, contents.samplePads)),
                   "a project that was read could not be written");
    const auto reopened = readProjectFile (output);
    fuzz::require (reopened.status == ProjectFileContents::Status::ok && reopened.scenes.size() == contents.scenes.size()
                       && reopened.activeScene == contents.activeScene,
                   "a saved project opened differently");

    for (size_t i = 0; i < contents.scenes.size(); ++i)
        fuzz::require (reopened.scenes[i].name == contents.scenes[i].name
                           && fuzz::sameValue (reopened.scenes[i].state, fuzz::asPlistReadsBack (contents.scenes[i].state)),
                       "a scene of a saved project opened differently");

    return 0;
}
