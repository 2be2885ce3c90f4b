/*
 * Connects the plug-in host's hang detection to a restart that first gets a chance to save unsaved
 * changes.
 */
#include "app/HangRestart.h"

#include "app/ExitWatchdog.h"

#include "plugins/PluginHangRestart.h"
#include "plugins/PluginHost.h"

namespace ondrel
{

std::function<void()>& unsavedChangesWriter()
{
    static std::function<void()> writer;
    return writer;
}

void restartWhenAPlugInHangsTheWindow (const juce::File& program)
{
    PluginHost::instance().crashGuard().onStuckMessageThread ([program] (const PluginCrashGuard::Record& hung)
    {
        // The writer is looked up when the hang is reported, so one set after registration is
        // still used.
        pluginHangRestart::restartAfterHang (hung, unsavedChangesWriter(), program, diagnosticLogFile());
    });
}

} // namespace ondrel
