#pragma once

#include "project/MixerHost.h"
#include "strip/ChannelStrip.h"

namespace ondrel
{

//==============================================================================
// The document's opaque strip handles are the mixer's ChannelStrip components.

/** The strip behind a handle the document holds. */
inline ChannelStrip* stripOf (HostStrip* strip) noexcept
{
    return reinterpret_cast<ChannelStrip*> (strip);
}

/** The handle the document holds for a strip. */
inline HostStrip* handleOf (ChannelStrip* strip) noexcept
{
    return reinterpret_cast<HostStrip*> (strip);
}

} // namespace ondrel
