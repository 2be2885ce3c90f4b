// "Test Hang": a module in the VST3 bundle layout whose entry point never returns, as a
// plug-in that hangs while it is scanned. It holds no JUCE and no SDK code.
#include <unistd.h>

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
{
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
