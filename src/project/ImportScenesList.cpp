/*
 * Stacks one toggle per row text in a content component that a viewport scrolls. Row order is the
 * link between them: tickedRows() returns indices into the texts given to the constructor.
 */
#include "project/ImportScenesList.h"

#include "core/Translation.h"

namespace ondrel
{

ImportScenesList::ImportScenesList (const juce::StringArray& rowTexts)
{
    const int count = rowTexts.size();
    content.setSize (width, rowHeight * juce::jmax (1, count));

    for (int i = 0; i < count; ++i)
    {
        auto toggle = std::make_unique<juce::ToggleButton> (rowTexts[i]);
        toggle->setToggleState (true, juce::dontSendNotification);
        toggle->setBounds (4, rowHeight * i, 402, rowHeight);
        // Must come before the move below, which leaves the local pointer null.
        content.addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }

    // False keeps ownership here, as content is a member the viewport must not delete.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    setTitle (translate ("Scenes to import"));
    // No rows give 30 pixels, 25 rows give 264.
    setSize (width, rowHeight * juce::jmin (juce::jmax (count, 1), visibleRows) + 4);
}

juce::Array<int> ImportScenesList::tickedRows() const
{
    juce::Array<int> ticked;
    for (int i = 0; i < (int) toggles.size(); ++i)
        if (toggles[(size_t) i]->getToggleState())
            ticked.add (i);
    return ticked;
}

void ImportScenesList::resized()
{
    viewport.setBounds (getLocalBounds());
}

} // namespace ondrel
