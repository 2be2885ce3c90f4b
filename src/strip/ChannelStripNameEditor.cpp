#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "strip/routing/RoutingCandidates.h"

namespace ondrel
{

// The in-place editor that renames a channel on its name row.

void ChannelStrip::showNameEditor()
{
    if (nameEditor != nullptr)
        return;

    nameEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *nameEditor;
    editor.setTitle (translate ("Rename {1}", channelName));
    editor.setDescription (translate ("Type a new channel name. Enter confirms, Escape cancels."));
    editor.setText (channelName, false);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (juce::Font (12.0f, juce::Font::bold));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff333338));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff151517));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff5a5a62));

    // Each handler is the editor's last act, so it may delete the editor.
    editor.onReturnKey = [this] { finishNameEdit (true); };
    editor.onEscapeKey = [this] { finishNameEdit (false); };
    editor.onFocusLost = [this] { finishNameEdit (true); };

    editor.setBounds (areas.name.reduced (2));
    addAndMakeVisible (editor);
    editor.toFront (false);

    if (nameA11y != nullptr)
        nameA11y->setVisible (false);

    // A strip whose window is hidden or minimised cannot take the focus; the editor waits
    // for a click.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
}

void ChannelStrip::finishNameEdit (bool commit)
{
    if (nameEditor == nullptr)
        return;

    // The member is cleared first, so a focus change while the editor goes finds none.
    auto editor = std::move (nameEditor);
    bool renamed = false;

    if (commit)
    {
        const auto text = editor->getText().trim();

        if (text.isNotEmpty())
        {
            renamed = text != channelName;
            channelName = text;
            refreshAccessibleTitles();
        }
    }

    removeChildComponent (editor.get());
    editor.reset();

    if (nameA11y != nullptr)
        nameA11y->setVisible (true);

    repaint (areas.name);

    // Heads, Aux and Master strips appear by name in the routing lists.
    if (renamed && (stackHead || channelType == ChannelType::aux || channelType == ChannelType::master))
        routingSignature (*this);
}

} // namespace ondrel
