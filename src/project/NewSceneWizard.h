#pragma once

#include "project/NewSceneRequest.h"
#include "ui/A11yProxy.h"
#include "ui/SwitchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ondrel::NewSceneWizard
{

/** Receives the request of a Create. */
using DoneHandler = std::function<void (const NewSceneRequest&)>;

/** One start card: its title (shown as it stands), subtitle and description (translated)
    and the name of its channel icon. The row index is the request's start kind. */
struct StartCardRow
{
    const char* title;
    const char* subtitle;
    const char* description;
    const char* icon;
};

const std::array<StartCardRow, 3>& startCardTable() noexcept;

//==============================================================================
/** The three start cards at the wizard's left, chosen by click or by their accessible
    items (Tab reaches each, Return or Space selects). Message thread. */
class StartCards : public juce::Component
{
public:
    StartCards();
    ~StartCards() override;

    /** Called with the card on every choice, the selected card's included. */
    std::function<void (int card)> onSelect;
    int selected = 0;
    int hovered = -1;

    /** The card under a point, or -1 (the 4-pixel gaps belong to none). */
    int cardAt (juce::Point<int> point) const;
    juce::Rectangle<int> cardBounds (int card) const;
    void setHovered (int card);
    /** Selects a card like a click. */
    void activateCard (int card);

    A11y::Proxy& proxy (int card) { return *proxies[(size_t) card]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    std::vector<std::unique_ptr<A11y::Proxy>> proxies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartCards)
};

//==============================================================================
/** The I/O name rows: one editor per hardware port, the single ports or the port pairs
    shown, inputs left and outputs right. Message thread. */
class IoRows : public juce::Component
{
public:
    using Rows = std::vector<std::unique_ptr<juce::TextEditor>>;

    IoRows();
    ~IoRows() override;

    /** One editor per label, appended to `rows`, hidden until setStereo shows it. */
    void addRows (Rows& rows, const juce::StringArray& labels, const juce::StringArray& names,
                  std::function<void()> onReturn, std::function<void()> onChange,
                  std::function<void()> onEscape);
    /** Shows the single-port rows (false) or the pair rows (true) and sizes itself. */
    void setStereo (bool stereo);
    /** Editors holding text, over all four lists, shown or not. */
    int countRenamed() const;

    void resized() override;

    bool stereo = false;
    Rows monoInputs, monoOutputs, pairInputs, pairOutputs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IoRows)
};

//==============================================================================
/**
    The content of the "New Scene" dialog: how the scene starts, its name, hardware,
    port names, tempo, place in the list, and a preview of what Create makes. It changes
    nothing in the mixer but deleting a saved template through the info's callback.
    Message thread.
*/
class Wizard : public juce::Component
{
public:
    Wizard (NewSceneInfo info, DoneHandler onDone);
    ~Wizard() override;

    /** Builds the request, dismisses the dialog and posts the call of onDone. */
    void createScene();
    /** Ends the enclosing dialog's modal state (result 0): cancel. */
    void closeDialog();
    /** Refills the source box for the selected card and shows what the card uses. */
    void refreshSource();
    void updateDeleteButton();
    void deleteSelectedTemplate();
    /** The trimmed name is one of the scenes' names (case counts). */
    bool nameExists() const;
    /** The PREVIEW box's rows: label and value. */
    std::vector<std::pair<juce::String, juce::String>> previewRows() const;
    /** The request Create would make now. */
    NewSceneRequest buildRequest() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType) override;

    NewSceneInfo info;
    DoneHandler onDone;
    StartCards cards;
    juce::TextEditor nameEditor, tempoEditor;
    juce::ComboBox sourceBox, hardwareBox, rateBox, bufferBox, masterBox, positionBox;
    juce::Viewport ioViewport;
    juce::TextButton monoButton, stereoButton;
    std::unique_ptr<IoRows> ioRows;
    SwitchButton keepPadsSwitch, switchToSwitch;
    juce::TextButton cancelButton, createButton, deleteTemplateButton;
    juce::Rectangle<int> previewArea;
    int columnX = 220, columnWidth = 576;

private:
    void drawCaption (juce::Graphics&, const juce::String& text, int y) const;
    void drawBoxCaption (juce::Graphics&, const juce::String& text, juce::Rectangle<int> box) const;
    void takeNameFocus();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wizard)
};

//==============================================================================
/** Opens the modal, non-blocking "New Scene" dialog centred on `centreOn` and returns at
    once. `onDone` runs from a posted message after the dialog has gone; never on cancel. */
void showNewSceneWizard (juce::Component* centreOn, NewSceneInfo info, DoneHandler onDone);

} // namespace ondrel::NewSceneWizard
