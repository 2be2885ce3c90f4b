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
/** The effect the host's asynchronous creation makes of an id (null with its error text),
    waited for on the message loop for up to 10 s. */
inline std::unique_ptr<InsertEffect> createAndWait (PluginHost& host, int typeId, juce::String& error)
{
    std::unique_ptr<InsertEffect> made;
    bool replied = false;
    host.createEffectAsync (typeId, [&] (std::unique_ptr<InsertEffect> effect, juce::String text)
    {
        made = std::move (effect);
        error = text;
        replied = true;
    });

    if (! runMessageLoopUntil ([&] { return replied; }, 10000))
        ADD_FAILURE() << "no reply for " << typeId;

    return made;
}

/** A plug-in host of the test's own (files in the temporary home, the build's program as
    scan worker, these options otherwise) that knows the named test plug-ins, installed
    in ~/.vst3 and read in this process; null, with a test failure, when it does not. */
inline std::unique_ptr<PluginHost> hostKnowing (const juce::StringArray& names, PluginHost::Options options = {})
{
    const auto bundles = installTestBundles (userVst3Folder(), names);
    options.scanWorkerProgram = builtProgram();
    auto host = std::make_unique<PluginHost> (options);
    host->ensureLoaded();

    juce::VST3PluginFormat format;
    for (const auto& bundle : bundles)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        for (const auto* d : found)
            host->knownList().addType (*d);
    }

    if (! runMessageLoopUntil ([&] { return host->idMap().size() == (size_t) names.size(); }, 5000))
    {
        ADD_FAILURE() << "the host does not know " << names.joinIntoString (", ");
        return {};
    }

    return host;
}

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
        PluginHost::Options options;
        options.scanWaits = 160;
        host = hostKnowing ({ "Test Gain", "Test Key", "Test Synth" }, options);
        ASSERT_NE (host, nullptr);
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

    /** A hosted effect of the plug-in, its creation waited for, prepared when rate > 0. */
    std::unique_ptr<HostedPluginEffect> make (const juce::String& name, double rate = 48000.0, int block = 128)
    {
        juce::String error;
        auto effect = createAndWait (*host, idOf (name), error);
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

    std::unique_ptr<PluginHost> host;
};

} // namespace ondrel::test
