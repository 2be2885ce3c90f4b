#pragma once

#include "effects/framework/InsertEffect.h"

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/**
    The text of a parameter value, as knobs, value boxes and tooltips show it:
    - a choice parameter shows its choice as written (not translated): the value rounded
      half away from zero and kept within the list; an empty list gives "";
    - a noise-type level ("Noise", "Hiss", "Rumble", "Hum" or "Tick" in dB, reaching down
      to -79.5 dB or lower) within 0.05 dB of its minimum shows translate ("Off");
    - any other value shows formatKnobValue (value, decimals), followed directly by ":1"
      for a ratio, else by a space and the unit when there is one ("-12.5 dB", "250 Hz").
    Message thread (it may translate).
*/
juce::String formatParamValue (const ParamDef& def, double value);

/** A parameter's name, unit, section or choice list (UTF-8, maybe null) as a String. */
juce::String paramText (const char* utf8);

/** A parameter's name as text (its UTF-8 name; "" for none). Any thread. */
juce::String paramNameText (const ParamDef& def);

/** A parameter value rounded half away from zero, as choice indices, radio buttons and
    enabled-if conditions read it; a value that is not finite counts as 0. Any thread. */
int roundedParamValue (double value) noexcept;

} // namespace ondrel
