#pragma once

#include "effectui/AccentSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The base of a panel shown under an FX Chain slot's header, tied to one catalogue entry:
    the controls inside it draw in that entry's accent. The view ticks it and lays it out
    by its preferred height. Message thread.
*/
class PanelBase : public juce::Component,
                  public EffectUi::AccentSource
{
public:
    explicit PanelBase (int catalogueIndex);

    /** The view's 66 ms tick while the panel is shown and its slot open. */
    virtual void tick() = 0;
    /** The height the panel wants at a width. */
    virtual int preferredHeight (int width) = 0;
    /** The narrowest the panel can be laid out (0: any width). */
    virtual int minimumWidth() { return 0; }

    juce::Colour accentColour() const override;

    const int catalogueIndex;
};

/** The default typeface at a height, bold or plain. */
juce::Font panelFont (float height, bool bold);

/** The name under which a catalogue entry's category is looked up: the name of the
    effect at that position (which differs from the catalogue's where the catalogue
    shortens it: "Multiband Compressor" for entry 10, "Env Shaper" for entry 12), "- Empty -"
    outside 0..71, else the catalogue name (empty for an unassigned position). */
juce::String catalogueCategoryName (int catalogueIndex);

/** The category accent of a catalogue entry (by catalogueCategoryName). */
juce::Colour catalogueAccentColour (int catalogueIndex);

} // namespace ondrel
