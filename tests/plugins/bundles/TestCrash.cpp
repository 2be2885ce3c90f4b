// "Test Crash": a module in the VST3 bundle layout whose entry point ends the process that
// loads it with a signal, as a plug-in that crashes while it is scanned. It holds no JUCE
// and no SDK code. SIGKILL leaves no core file behind, whatever the machine's settings.
#include <csignal>
#include <unistd.h>

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
{
    ::kill (::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    return true;
}

extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory()
{
    return nullptr;
}
