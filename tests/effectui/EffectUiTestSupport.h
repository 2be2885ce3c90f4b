#pragma once

#include "effects/framework/InsertEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel::test
{

/** An effect with the parameter table, name and type id a test gives; it processes
    nothing. The table's texts must outlive it (string literals do). */
class TableEffect : public InsertEffect
{
public:
    explicit TableEffect (std::vector<ParamDef> table, juce::String effectName = "Delay", int id = 6)
        : defs (std::move (table)), effectName (std::move (effectName)), id (id)
    {
        initParamValues();
    }

    int typeId() const override { return id; }
    juce::String name() const override { return effectName; }
    int numParams() const override { return (int) defs.size(); }
    const ParamDef* paramDef (int i) const override { return i >= 0 && i < numParams() ? &defs[(size_t) i] : nullptr; }
    void prepare (double rate, int) override { sampleRate = rate; }
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}

    std::vector<ParamDef> defs;
    juce::String effectName;
    int id;
};

/** A mouse event on `c` at `p` (local) with `mods`. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now,
             clicks, false };
}

/** A wheel movement of `deltaY` (and `deltaX`), a notch unless `smooth`. */
inline juce::MouseWheelDetails wheelOf (float deltaY, float deltaX = 0.0f, bool smooth = false)
{
    juce::MouseWheelDetails w {};
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isSmooth = smooth;
    return w;
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

} // namespace ondrel::test
