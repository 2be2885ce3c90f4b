#pragma once

#include "project/NewTrackRequest.h"
#include "ui/A11yProxy.h"
#include "ui/SwitchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel::NewTrackWizard
{

//==============================================================================
/** One card of the wizard's type column. */
struct TypeCardInfo
{
    int type;                  ///< channel type (0 Audio .. 4 Master)
    const char* name;          ///< shown as it stands
    const char* description;   ///< translated when shown
    int icon;                  ///< channel icon number
    const char* secondLine;    ///< shown as it stands
};

/** The five cards in display order, which is also the order of the requests. */
const std::array<TypeCardInfo, 5>& typeCards() noexcept;

/** The wizard's working values of one card. */
struct TypeState
{
    int count = 0;
    int inputId = 17;
    int outputId = 1;
    bool inputAscending = false;
    bool outputAscending = false;
};

/** Receives the requests of a Create, in card order. */
using CreateHandler = std::function<void (const std::vector<NewTrackRequest>&)>;

/** What the wizard reads of the mixer: the hardware channel counts of the device and the
    number that the next channel of a type will bear (empty: 1). */
struct MixerFacts
{
    int hardwareInputs = 0;
    int hardwareOutputs = 0;
    std::function<int (int type)> nextChannelNumber;
};

//==============================================================================
/** The column of type cards: one per channel type, selected by click or by its
    accessible item (Return or Space). Message thread. */
class TypeCards : public juce::Component
{
public:
    TypeCards();
    ~TypeCards() override;

    std::function<void (int card)> onSelect;
    std::function<int (int card)> countOf;

    int getSelectedCard() const noexcept { return selected; }
    int getHoveredCard() const noexcept { return hovered; }

    /** The card under a point, or -1 (the gaps between cards belong to none). */
    int cardAt (juce::Point<int> point) const;
    juce::Rectangle<int> cardBounds (int card) const;

    /** Selects a card like a click: repaints and calls onSelect. */
    void activateCard (int card);

    /** Each item's accessible description: "<n> to create", or empty. */
    void refreshDescriptions();

    A11y::Proxy& item (int card) { return *items[(size_t) card]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void setHovered (int card);

    int selected = 0;
    int hovered = -1;
    std::array<std::unique_ptr<A11y::Proxy>, 5> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeCards)
};

//==============================================================================
/** The content of the "New Channel" dialog: counts, inputs, outputs and stepping of the
    five channel types, a preview, and Create. Message thread. */
class Wizard : public juce::Component
{
public:
    static constexpr int maxCount = 128;

    Wizard (MixerFacts facts, CreateHandler onCreate);
    ~Wizard() override;

    /** The editor's count clamped to 0..128 (empty or unparsable text: 0). */
    int editorCount() const;
    /** Writes the clamped count without a change notification, then refreshes the totals. */
    void setCount (int count);
    /** "-" and "+": one less or more, announced with the card's name. */
    void stepCount (int delta);

    void commitEditedType();
    void showSelectedType();
    void refreshTotals();
    /** Builds the requests and, when there are any, closes the dialog and posts them. */
    void create();
    void closeDialog();

    /** The requests of the stored states (after committing the edited card). */
    std::vector<NewTrackRequest> buildTrackRequests();

    juce::String previewChannelName (int row) const;
    juce::String previewRouteText (int row) const;
    juce::String summaryText() const;
    /** The preview rows shown: the editor's count, at most four. */
    int previewRowCount() const;
    /** The line under the fourth row, "+ <n> more", or empty for four channels or fewer. */
    juce::String previewMoreText() const;
    juce::String inputNote() const { return note; }

    const TypeState& typeState (int card) const { return typeStates[(size_t) card]; }
    int getEditedCard() const noexcept { return editedCard; }
    juce::Rectangle<int> previewBounds() const noexcept { return previewBox; }

    TypeCards& cards() { return typeCardsView; }
    juce::ComboBox& inputChoice() { return inputBox; }
    juce::ComboBox& outputChoice() { return outputBox; }
    SwitchButton& inputSwitch() { return inputAscendingSwitch; }
    SwitchButton& outputSwitch() { return outputAscendingSwitch; }
    juce::TextEditor& countEditor() { return countBox; }
    juce::TextButton& lessButton() { return minusButton; }
    juce::TextButton& moreButton() { return plusButton; }
    juce::TextButton& cancelButton() { return cancel; }
    juce::TextButton& createButton() { return createBtn; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType) override;

private:
    void fillInputChoices();
    void fillOutputChoices();
    int selectedType() const;
    int countForCard (int card) const;

    std::array<TypeState, 5> typeStates;
    int editedCard = -1;
    MixerFacts facts;
    CreateHandler onCreate;
    TypeCards typeCardsView;
    juce::ComboBox inputBox, outputBox;
    SwitchButton inputAscendingSwitch, outputAscendingSwitch;
    juce::TextEditor countBox;
    juce::TextButton minusButton { "-" }, plusButton { "+" }, cancel, createBtn;
    juce::Rectangle<int> previewBox;
    juce::String note;
    bool focusedOnShow = false;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wizard)
};

//==============================================================================
/** Shows the wizard in the modal, non-blocking "New Channel" dialog centred over `owner`.
    `onCreate` runs from a posted message after the dialog has gone; never on cancel. */
void showNewChannelWizard (juce::Component* owner, MixerFacts facts, CreateHandler onCreate);

} // namespace ondrel::NewTrackWizard
