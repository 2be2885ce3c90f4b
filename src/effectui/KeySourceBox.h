#pragma once

#include "effects/framework/InsertEffect.h"
#include "ui/ArrowSafeComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The shared chooser of an effect's key (side-chain) sources: a combo box for the main
    source, the routing id stored in the effect's key parameter, and a "+" button whose
    menu ticks up to seven extra sources, summed with the main one (eight in all). The
    effect's values are the truth; the box only shows and edits them, so several boxes on
    one effect agree through their periodic refreshes. The owner destroys the box before
    the effect. Message thread.

    Item ids: a source with routing id n is item n + 1 in the combo box and n + 10 in the
    extra-sources menu, where item 1 is "Clear extra sources".
*/
class KeySourceBox : public juce::Component
{
public:
    static constexpr int clearItem = 1;       ///< "Clear extra sources" in the menu
    static constexpr int menuItemBase = 10;   ///< menu item of source n: n + 10
    static constexpr juce::uint32 idleButtonColour = 0xff4a4a50;
    static constexpr juce::uint32 usedButtonColour = 0x5970a0e0;

    /** A box for `effect`'s key parameter `paramIndex`; shows the current source at once. */
    KeySourceBox (InsertEffect& effect, int paramIndex);
    ~KeySourceBox() override;

    /** Names what the sources are (a translated "Chord source", say) in the accessible titles. */
    void setSourceNoun (const juce::String& noun);

    /** Brings the combo box up to date: with `full` the effect's whole source list, else
        the internal source and the current one only (the owner's timer). Rebuilt only when
        something changed; a refresh that is not full does nothing while the list is open. */
    void refresh (bool full);

    /** Opens the extra-sources menu at the "+" button. */
    void showMenu();

    /** The extra-sources menu as showMenu opens it. */
    juce::PopupMenu buildMenu() const;

    /** Applies a result of the extra-sources menu (0 nothing, 1 clear, n + 10 tick or
        untick source n), then opens the menu again while the button is showing. */
    void applyExtraSourceChoice (int result);

    /** The number of the seven extra slots in use. */
    int extraSourcesInUse() const noexcept;

    ArrowSafeComboBox& getComboBox() noexcept { return box; }
    juce::TextButton& getAddButton() noexcept { return addButton; }

    void resized() override;

private:
    int currentSource() const noexcept;
    std::vector<KeyOption> fullSourceList() const;
    void chooseMainSource();

    InsertEffect& effect;
    const int paramIndex;
    ArrowSafeComboBox box;
    juce::TextButton addButton;
    juce::String listSignature;
    std::vector<KeyOption> options;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeySourceBox)
};

} // namespace ondrel
