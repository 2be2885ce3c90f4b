#pragma once

namespace ondrel::DynEq
{

//==============================================================================
/**
    What editors read of the Dynamic EQ: the current dynamic gain of each band. The
    effect publishes the values with relaxed atomic stores once per 32-sample chunk, so
    this read needs no lock. Message thread.
*/
class Info
{
public:
    virtual ~Info() = default;

    /** Band 0..5's dynamic gain in dB (negative while compressing); 0 for any other index. */
    virtual float dynamicGainDb (int band) const = 0;
};

} // namespace ondrel::DynEq
