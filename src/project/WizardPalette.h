#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::WizardPalette
{

// The colours both wizards (new channel, new scene) are painted with.
constexpr juce::uint32 background = 0xff38383c; ///< the dialog
constexpr juce::uint32 band = 0xff2a2a2e;       ///< the left band of cards
constexpr juce::uint32 field = 0xff333338;      ///< panels, fields and lists
constexpr juce::uint32 line = 0xff151517;       ///< outlines and rules
constexpr juce::uint32 secondary = 0xff909098;  ///< secondary text
constexpr juce::uint32 caption = 0xffd8d8dc;    ///< captions and values
constexpr juce::uint32 accent = 0xff70a0e0;     ///< the chosen card, focus
constexpr juce::uint32 action = 0xff3a67b8;     ///< the Create button
constexpr juce::uint32 warning = 0xffe08a6a;    ///< a name that is taken

/** Opens a wizard's content (owned by the dialog from then on) in the wizards' dialog:
    the title, the palette's background, a native title bar, a fixed size, Escape
    closes, centred on `centreOn`. Returns at once. */
void launchWizardDialog (const juce::String& title, juce::Component* content, juce::Component* centreOn);

} // namespace ondrel::WizardPalette
