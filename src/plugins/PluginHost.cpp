#include "plugins/PluginHost.h"

namespace ondrel
{

PluginHost& PluginHost::instance()
{
    static PluginHost host;
    return host;
}

void PluginHost::ensureLoaded()
{
    loaded = true;
}

} // namespace ondrel
