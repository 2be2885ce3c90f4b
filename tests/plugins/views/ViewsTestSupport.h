#pragma once

#include "plugins/PluginHost.h"
#include "plugins/views/PluginHostUi.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{

/** A plug-in description as a scan gives it: VST3 unless told otherwise. */
inline juce::PluginDescription viewsDescription (const juce::String& name, const juce::String& maker = "Ondrel Tests",
                                                 bool instrument = false, const juce::String& category = "Fx",
                                                 const juce::String& format = "VST3")
{
    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = name;
    d.manufacturerName = maker;
    d.pluginFormatName = format;
    d.fileOrIdentifier = "/plugins/" + maker + "/" + name + "." + format.toLowerCase();
    d.uniqueId = d.deprecatedUid = (int) (d.fileOrIdentifier.hashCode() & 0x7fffffff);
    d.isInstrument = instrument;
    d.numInputChannels = instrument ? 0 : 2;
    d.numOutputChannels = 2;
    d.category = category;
    d.version = "1.0";
    return d;
}

/** A host of its own in a temporary home, loaded, with its user interface and the
    descriptions a test adds. */
class ViewsHostTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        host = std::make_unique<PluginHost> (PluginHost::Options());
        host->ensureLoaded();
        ui = std::make_unique<PluginHostUi> (*host);
    }

    void TearDown() override
    {
        ui.reset();
        host.reset();
    }

    /** Adds the descriptions to the known list, writes it and rebuilds the ids at once. */
    void add (std::initializer_list<juce::PluginDescription> types)
    {
        for (const auto& t : types)
            host->knownList().addType (t);
        host->writeKnownList();
        host->rebuildIds();
    }

    int idOf (const juce::PluginDescription& d) const { return host->idForIdentifier (d.createIdentifierString()); }

    std::unique_ptr<PluginHost> host;
    std::unique_ptr<PluginHostUi> ui;
};

} // namespace ondrel::test
