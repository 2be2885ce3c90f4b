#pragma once

#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"

#include "MessageLoop.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{

//==============================================================================
/**
    A plug-in host of the test's own (files in the temporary home, the build's program
    as scan worker) that knows "Test Gain", "Test Key" and "Test Synth" from ~/.vst3,
    read in this process; hosted effects made of them by the host.
*/
class HostedBundlesTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        bundles = installTestBundles (userVst3Folder(), { "Test Gain", "Test Key", "Test Synth" });
        PluginHost::Options options;
        options.scanWorkerProgram = builtProgram();
        options.scanWaits = 160;
        host = std::make_unique<PluginHost> (options);
        host->ensureLoaded();

        juce::VST3PluginFormat format;
        for (const auto& bundle : bundles)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, bundle.getFullPathName());
            for (const auto* d : found)
                host->knownList().addType (*d);
        }

        ASSERT_TRUE (runMessageLoopUntil ([this] { return host->idMap().size() == 3; }, 5000));
    }

    void TearDown() override { host.reset(); }

    /** The id of a known plug-in by name; 0 when none. */
    int idOf (const juce::String& name) const
    {
        for (const auto& [id, d] : host->idMap())
            if (d.name == name)
                return id;
        return 0;
    }

    /** A hosted effect of the plug-in, made synchronously, prepared when rate > 0. */
    std::unique_ptr<HostedPluginEffect> make (const juce::String& name, double rate = 48000.0, int block = 128)
    {
        juce::String error;
        auto effect = host->createEffect (idOf (name), error);
        EXPECT_NE (effect, nullptr) << name << ": " << error;
        auto* hosted = dynamic_cast<HostedPluginEffect*> (effect.get());
        EXPECT_NE (hosted, nullptr) << name;

        if (hosted == nullptr)
            return {};

        effect.release();
        std::unique_ptr<HostedPluginEffect> result (hosted);

        if (rate > 0.0)
            result->prepare (rate, block);

        return result;
    }

    /** Sets a parameter of the plug-in by name to a normalised value, as its editor would. */
    static void setParameter (HostedPluginEffect& effect, const juce::String& name, float normalised, bool gesture = false)
    {
        auto* param = findParameter (effect.plugin(), name);
        ASSERT_NE (param, nullptr) << name;

        if (gesture)
            param->beginChangeGesture();

        param->setValueNotifyingHost (normalised);

        if (gesture)
            param->endChangeGesture();
    }

    juce::Array<juce::File> bundles;
    std::unique_ptr<PluginHost> host;
};

} // namespace ondrel::test
