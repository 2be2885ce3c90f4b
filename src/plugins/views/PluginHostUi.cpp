/*
 * Creates the process-wide plug-in user interface on first request, bound to the process-wide
 * host.
 */
#include "plugins/views/PluginHostUi.h"

namespace ondrel
{

PluginHostUi& PluginHostUi::instance()
{
    static PluginHostUi processUi { PluginHost::instance() };
    return processUi;
}

} // namespace ondrel
