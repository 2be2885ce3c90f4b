/*
 * Builds a captioned combo box for choosing an insert position and turns the selected item id back
 * into that position. The constructor numbers the items from 1, and insertIndex() undoes this by
 * subtracting one, so both must change together.
 */
#include "project/ImportPositionPicker.h"

#include "core/Translation.h"

namespace ondrel
{

ImportPositionPicker::ImportPositionPicker (const juce::StringArray& sceneNames)
{
    caption.setText (translate ("Put the scenes:"), juce::dontSendNotification);
    caption.setFont (juce::Font (12.0f, juce::Font::bold));
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    box.addItem (translate ("At the top of the list"), 1);
    for (int i = 0; i < sceneNames.size(); ++i)
        box.addItem (translate ("After \"{1}\"", sceneNames[i]), i + 2);

    const int last = sceneNames.size() + 2;
    box.addItem (translate ("At the end of the list"), last);
    box.setSelectedId (last, juce::dontSendNotification);
    box.setTitle (translate ("Position of the imported scenes"));
    box.setTooltip (translate ("Where the imported scenes are put in the scene list."));
    addAndMakeVisible (box);

    // Sizing calls resized() at once, which lays out both children.
    setSize (width, height);
}

int ImportPositionPicker::insertIndex() const
{
    // With three scenes the ids 1, 2 to 4 and 5 give 0, 1 to 3 and 4.
    return box.getSelectedId() - 1;
}

void ImportPositionPicker::resized()
{
    const int inner = juce::jmax (0, getWidth() - 8);
    caption.setBounds (4, 2, inner, 18);
    box.setBounds (4, 22, inner, 26);
}

} // namespace ondrel
