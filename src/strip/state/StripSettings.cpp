#include "strip/state/StripSettings.h"

#include <tuple>

namespace ondrel
{

namespace
{
    auto fieldsOf (const StripSettings& s)
    {
        return std::tie (s.inputId, s.extraAppHashes, s.extraInputIds, s.appMono, s.inputGain, s.midiPort,
                         s.midiChannel, s.phase, s.hpf, s.hpfSc, s.lpfSc, s.lpf, s.outputId, s.outputExtra,
                         s.panValue, s.panWidth, s.panMode, s.fader, s.meterSrc, s.insertId, s.insertBypassed,
                         s.insertParams, s.insertNp, s.insertPluginState, s.insertPluginName, s.insertPresetName,
                         s.sendId, s.sendLevel, s.sendPre, s.sendMuted);
    }
}

bool StripSettings::operator== (const StripSettings& other) const
{
    return fieldsOf (*this) == fieldsOf (other);
}

} // namespace ondrel
