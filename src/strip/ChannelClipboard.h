#pragma once

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/** Copies the parts of `partMask` (bit i = preset part i; 63 = all) of the strip's
    settings into the process-wide channel clipboard. Message thread. */
void copyStripToClipboard (ChannelStrip& strip, int partMask);

} // namespace ondrel
