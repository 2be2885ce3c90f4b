#include "strip/ChannelClipboard.h"

#include "strip/ChannelStrip.h"

namespace ondrel
{

void copyStripToClipboard (ChannelStrip&, int)
{
    // The channel clipboard and the strip's entry form come with the strip document entry.
}

} // namespace ondrel
