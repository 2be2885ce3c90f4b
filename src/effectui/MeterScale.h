#pragma once

namespace ondrel
{

//==============================================================================
/**
    The position (0 at the bottom, 1 at the top) of a level in dB on the effect editors'
    level meters: straight lines through -60 0, -50 0.05, -40 0.11, -30 0.22, -20 0.42,
    -15 0.54, -10 0.65, -6 0.77, -3 0.88 and 0 1; levels outside -60..0 dB are held at
    the ends (NaN reads as -60). Pure; any thread.
*/
double meterPosFromDb (double db) noexcept;

} // namespace ondrel
