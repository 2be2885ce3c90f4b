#pragma once

#include "strip/state/StripPresetParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ondrel::PresetParts
{

//==============================================================================
/**
    The checklist of a strip's six preset parts with an "All" toggle above them, shown
    in the Copy Channel dialog (identity mode: all six parts, three columns) and the
    Save Channel Preset dialog (the name part hidden, two columns). Message thread.
*/
class Chooser : public juce::Component
{
public:
    /** A chooser with the parts of `initialMask` ticked. */
    Chooser (bool identityMode, unsigned int initialMask);
    ~Chooser() override;

    static constexpr int rowHeight = 24;

    bool isIdentityMode() const noexcept { return identityMode; }
    juce::ToggleButton& allToggle() noexcept { return all; }
    juce::ToggleButton& partToggle (int part) noexcept { return parts[(size_t) part]; }
    bool isPartVisible (int part) const noexcept { return visible[(size_t) part]; }
    bool isPartTicked (int part) const noexcept { return parts[(size_t) part].getToggleState(); }

    /** The text of a part's toggle in this mode. */
    static juce::String toggleText (int part, bool identityMode);

    void resized() override;

private:
    void updateAllToggle();
    void announceSelection();

    const bool identityMode;
    const int columns;
    int rows = 0;
    juce::ToggleButton all;
    std::array<juce::ToggleButton, numStripPresetParts> parts;
    std::array<bool, numStripPresetParts> visible {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chooser)
};

} // namespace ondrel::PresetParts

namespace ondrel
{

/** The parts mask of a chooser: bit i set when part i is ticked or hidden. */
int presetPartsMask (const PresetParts::Chooser& chooser);

} // namespace ondrel
