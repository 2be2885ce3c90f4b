/*
 * Provides the test plug-ins to the tests: it finds the built bundles, copies them into a folder
 * and loads them through JUCE's VST3 hosting. A name leads through a table to a module path, from
 * there up to its bundle folder, and the whole folder is then copied. Loading starts from such a
 * bundle and gives an instance, whose parameters are found by name. The mono switch is an
 * environment variable of the whole process, so it has to be set before the plug-in is loaded.
 */
#include "TestBundles.h"

#include "TestBundlePaths.h"

#include <cstdlib>

namespace ondrel::test
{
namespace
{
/** The bundle folder of a module file .../<name>.vst3/Contents/<arch>-linux/<name>.so. */
juce::File bundleOfModule (const char* modulePath)
{
    // Three steps up from the .so: the architecture folder, Contents, then the .vst3 folder
    // itself.
    return juce::File (juce::CharPointer_UTF8 (modulePath)).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Stops at the first entry that fails and returns false, leaving what was copied so far.
bool copyFolder (const juce::File& source, const juce::File& destination)
{
    if (! destination.createDirectory())
        return false;

    // The iterator stays on one level, because the function calls itself for each folder.
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto target = destination.getChildFile (entry.getFile().getFileName());
        if (entry.isDirectory() ? ! copyFolder (entry.getFile(), target) : ! entry.getFile().copyFileTo (target))
            return false;
    }
    return true;
}
} // namespace

juce::StringArray testBundleNames()
{
    // The set installed when no names are given; the other bundles in the table below have to be
    // asked for by name.
    return { "Test Gain", "Test Key", "Test Synth", "Test Crash", "Test Hang" };
}

juce::File builtTestBundle (const juce::String& name)
{
    const struct { const char* name; const char* module; } bundles[] = {
        { "Test Gain", builtPaths::gainModule },    { "Test Key", builtPaths::keyModule },
        { "Test Synth", builtPaths::synthModule },  { "Test Crash", builtPaths::crashModule },
        { "Test Hang", builtPaths::hangModule },    { "Test Late Crash", builtPaths::lateCrashModule },
        { "Test Arp", builtPaths::arpModule },      { "Test Spoof", builtPaths::spoofModule },
        { "Test Params", builtPaths::paramsModule },  { "Test Prepare Hang", builtPaths::prepareHangModule },
        { "Test Mono Key", builtPaths::monoKeyModule },
        { "Test Thread Log", builtPaths::threadLogModule },
        { "Test Envelope", builtPaths::envelopeModule },
    };

    for (const auto& bundle : bundles)
        if (name == bundle.name)
            return bundleOfModule (bundle.module);

    jassertfalse;
    return {};
}

// Each name must be in the table of builtTestBundle. The result keeps the order of the names, so
// callers can index it.
juce::Array<juce::File> installTestBundles (const juce::File& folder, const juce::StringArray& names)
{
    juce::Array<juce::File> installed;
    folder.createDirectory();

    for (const auto& name : names.isEmpty() ? testBundleNames() : names)
    {
        const auto source = builtTestBundle (name);
        const auto copy = folder.getChildFile (source.getFileName());
        // Clears an earlier copy first, so no file that has since left the bundle stays behind.
        copy.deleteRecursively();
        const bool copied = copyFolder (source, copy);
        jassert (copied);
        juce::ignoreUnused (copied);
        installed.add (copy);
    }
    return installed;
}

juce::File userVst3Folder()
{
    // JUCE replaces the ~ with the home folder when the File is made, so the temp home must be in
    // place before this call.
    return juce::File ("~/.vst3");
}

juce::File builtProgram()
{
    return juce::File (juce::CharPointer_UTF8 (builtPaths::program));
}

juce::File fakeScanWorker()
{
    return juce::File (juce::CharPointer_UTF8 (builtPaths::fakeScanWorker));
}

std::unique_ptr<juce::AudioPluginInstance> loadTestPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    // Anything but exactly one plug-in counts as a failure, so types[0] below is certain to exist.
    if (types.size() != 1)
        return nullptr;

    // The message is dropped; callers see only a null pointer.
    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    // Compares the exact name, upper and lower case included, and returns the first match; the
    // processor keeps ownership of the parameter.
    for (auto* param : processor.getParameters())
        if (param->getName (128) == name)
            return param;
    return nullptr;
}

ScopedMonoTestGain::ScopedMonoTestGain()
{
    ::setenv ("ONDREL_TEST_GAIN_MONO", "1", 1);
}

ScopedMonoTestGain::~ScopedMonoTestGain()
{
    ::unsetenv ("ONDREL_TEST_GAIN_MONO");
}

} // namespace ondrel::test
