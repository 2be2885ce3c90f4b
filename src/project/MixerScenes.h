#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/** One scene of the document: its name and the mixer state it recalls. */
struct SceneEntry
{
    juce::String name;
    juce::var state;
};

//==============================================================================
/**
    What the scene and document code needs of the live mixer. The mixer window
    implements it; the scene code never names the window. Message thread.

    There is no scene format or project file yet: a state is whatever the mixer
    captures, kept as it is, and a document is only remembered by its file.
*/
class MixerStateHost
{
public:
    virtual ~MixerStateHost() = default;

    /** The live mixer as a state; `full` adds the parts a stored scene keeps besides
        what undo compares. */
    virtual juce::var captureLiveState (bool full) = 0;

    /** Makes the live mixer what the state describes. */
    virtual void applyLiveState (const juce::var& state) = 0;

    /** The document that is now open. */
    virtual void documentOpened (const juce::File& file) = 0;
};

/** Captures the live mixer into `out` (the full form for stored scenes). */
void captureMixerState (MixerStateHost& mixer, juce::var& out, bool full);

/** Applies a captured state to the live mixer. */
void applyMixerState (MixerStateHost& mixer, const juce::var& state);

/** Opens a document and applies its active scene. Until documents have a format of
    their own, the file only becomes the open document. */
void openSession (MixerStateHost& mixer, const juce::File& file);

} // namespace ondrel
