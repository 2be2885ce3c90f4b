#pragma once

namespace ondrel
{

//==============================================================================
/** What the new-channel wizard asks the mixer for, one record per channel type. */
struct NewTrackRequest
{
    int type = 0;                  ///< channel type: 0 Audio, 1 Instrument, 2 Aux, 3 Group, 4 Master
    int count = 0;                 ///< channels of that type to make
    int inputId = 17;              ///< source id of the first channel (17 = None)
    int outputId = 1;              ///< destination id of the first channel
    bool inputAscending = false;   ///< each further channel takes the next input port
    bool outputAscending = false;  ///< each further channel takes the next output port
};

/** The input of channel n (from 0) of a request: with `ascending` and n > 0, a hardware
    mono input or input pair n ports further, None (17) past the device's `hardwareInputs`
    channels; any other id, and n = 0, unchanged. Pure. */
int offsetInputId (int id, int n, bool ascending, int hardwareInputs) noexcept;

/** The output of channel n (from 0) of a request: with `ascending` and n > 0, a Group (up
    to 16), hardware mono output or output pair n ports further, None (26) past the last;
    Masters, buses and None, and n = 0, unchanged. Pure. */
int offsetOutputId (int id, int n, bool ascending, int hardwareOutputs) noexcept;

} // namespace ondrel
