#pragma once

#include "engine/PortNames.h"

namespace ondrel::test
{

/** Puts the process-wide port and bus names back to a fresh start: no user names, no
    device channel names, names following the hardware and no providers or hooks. */
inline void resetPortNameState()
{
    userPortNames().clear();
    deviceInputChannelNames().clear();
    deviceOutputChannelNames().clear();
    namesFollowHardware() = true;
    sumBusNamesProvider() = {};
    masterNameProvider() = {};
    auxNameProvider() = {};
    channelNameProvider() = {};
    portNamesChangedHook() = {};
}

} // namespace ondrel::test
