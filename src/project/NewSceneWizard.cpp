/*
 * Runs the new-scene dialog: start cards on the left, and beside them the fields that matter for
 * the picked card. A pick travels from StartCards through onSelect to refreshSource, which refills
 * the source list and shows or hides fields. The controls themselves hold the user's choices:
 * previewRows and buildRequest read them afresh, and edits merely trigger a repaint. Creating
 * reads the request first, then closes the dialog, then delivers the request in a later message.
 * Captions are painted, not components, and take their places from the control bounds that resized
 * sets.
 */
#include "project/NewSceneWizard.h"

#include "core/Translation.h"
#include "project/WizardPalette.h"
#include "strip/widgets/ChannelIcons.h"

namespace ondrel::NewSceneWizard
{
namespace
{
// The pitch exceeds the height by 4 pixels, the gap between cards, which cardAt treats as a miss.
constexpr int cardHeight = 58;
constexpr int cardPitch = 62;
// Saved templates take source box ids from 101 and built-in starts from 1, so the two ranges stay
// apart up to 100 built-in starts.
constexpr int firstTemplateId = 101;
constexpr int viewHeight = 124;

// The values serve as row index into startCardTable and as startKind in the request, so the card
// order, the table order and the request's numbering must change together.
enum Card { emptyCard = 0, duplicateCard = 1, templateCard = 2 };

juce::Font plainFont (float height) { return juce::Font (height); }
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

void styleEditor (juce::TextEditor& editor, float height)
{
    editor.setFont (plainFont (height));
    // setFont affects text added later, while the callers have already set theirs, so the existing
    // text is restyled as well.
    editor.applyFontToAllText (plainFont (height));
    // The top indent grows with the font: height 14 gives 6.3, rounded to 6 pixels.
    editor.setIndents (8, juce::roundToInt (0.45f * height));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (WizardPalette::field));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (WizardPalette::line));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
}

/** Id 1 "Current  (...)", then the non-empty choices from id 2; id 1 selected. */
void fillChoiceBox (juce::ComboBox& box, const juce::String& current, const juce::StringArray& choices)
{
    box.addItem (translate ("Current  ({1})", current), 1);
    // The id follows the position in the list even when blanks are skipped: the third choice gets
    // id 4 whether or not the second is empty.
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].isNotEmpty())
            box.addItem (choices[i], i + 2);
    box.setSelectedId (1, juce::dontSendNotification);
}

/** The channel icon a card shows: the first icon by number bearing the name. */
int iconNamed (const juce::String& name)
{
    // A linear search, with 0 for an unknown name; StartCards::paint then leaves the icon out.
    for (int id = 1; id <= ChannelIcons::numIcons; ++id)
        if (iconName (id) == name)
            return id;
    return 0;
}

/** The rounded panel of the preview and of the identical-copy note. */
void drawPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    g.setColour (juce::Colour (WizardPalette::field));
    g.fillRoundedRectangle (r, 8.0f);
    // Half a pixel inwards keeps the one-pixel outline inside the filled area.
    g.setColour (juce::Colour (WizardPalette::line));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}

/** The text a box shows for its selection: its own text, else id 1's fallback. */
juce::String shownOr (const juce::ComboBox& box, const juce::String& current)
{
    // Item 1 reads like "Current  (48000 Hz)"; the preview wants the bare "48000 Hz", which the
    // caller passes in.
    return box.getSelectedId() == 1 ? current : box.getText();
}
} // namespace

const std::array<StartCardRow, 3>& startCardTable() noexcept
{
    // Rows stand in Card order. Subtitles and descriptions are stored untranslated and go through
    // translate where they are shown; the last text is an icon name that iconNamed looks up.
    static const std::array<StartCardRow, 3> table { {
        { "Empty", "Fresh mixer", "A fresh scene with only the Master channel, nothing carried over", "Blank" },
        { "Duplicate", "Copy of this scene", "An identical copy of the scene on display, one step to the right", "Group" },
        { "Template", "Ready-made setup", "The default streaming mixer, or a template you saved", "Sampler" },
    } };
    return table;
}

//==============================================================================
StartCards::StartCards()
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& row = startCardTable()[(size_t) i];
        // The cards are painted rather than built as buttons, so a proxy child presents each one
        // as a radio button. isOn reads the selection at the time of the call, and a press takes
        // the same path as a mouse click.
        A11y::ProxyActions actions;
        actions.role = juce::AccessibilityRole::radioButton;
        actions.isOn = [this, i] { return selected == i; };
        actions.onPress = [this, i] { activateCard (i); };
        auto proxy = std::make_unique<A11y::Proxy> (juce::String (row.title) + ", " + translate (row.subtitle),
                                                     juce::String(), std::move (actions));
        proxy->setWantsKeyboardFocus (true);
        addAndMakeVisible (*proxy);
        proxies.push_back (std::move (proxy));
    }
    setTitle (translate ("Start the new scene from"));
}

StartCards::~StartCards() = default;

int StartCards::cardAt (juce::Point<int> p) const
{
    // Negative y has to be refused here: integer division rounds towards zero, so -5 / 62 would
    // give card 0.
    if (p.x < 0 || p.x >= getWidth() || p.y < 0)
        return -1;
    const int i = p.y / cardPitch;
    // y = 130 gives card 2 with 6 pixels into it, a hit. y = 60 gives card 0 but lies past its 58
    // pixels, so it falls in the gap and returns -1.
    return i < 3 && p.y - i * cardPitch < cardHeight ? i : -1;
}

juce::Rectangle<int> StartCards::cardBounds (int card) const
{
    return { 0, cardPitch * card, getWidth(), cardHeight };
}

void StartCards::setHovered (int card)
{
    // Mouse moves arrive constantly; repainting just on a change avoids redrawing the cards while
    // the pointer stays within one.
    if (card != hovered)
    {
        hovered = card;
        repaint();
    }
}

void StartCards::activateCard (int card)
{
    // The selection indexes startCardTable in both paint methods, so a value outside 0 to 2 must
    // not be stored.
    if (card < 0 || card >= 3)
        return;
    // Stored before onSelect runs, because the wizard's handler ignores the argument and reads
    // this field. Pressing the card that is already selected notifies again, which puts the source
    // list back to its initial choice.
    selected = card;
    repaint();
    if (onSelect)
        onSelect (card);
}

void StartCards::paint (juce::Graphics& g)
{
    // At the wizard's card width of 176 this gives a = 152, an icon of 40, a gap of 10, text from
    // x = 62 and 102 pixels for it. In a narrow component the text shrinks first, then the gap,
    // then the icon, and no width goes below zero.
    const int a = juce::jmax (0, getWidth() - 24);
    const int s = juce::jmin (a, 40);
    const int gap = juce::jmin (a - s, 10);
    const int t = s + gap + 12;
    const int textWidth = a - s - gap;

    for (int i = 0; i < 3; ++i)
    {
        const auto& row = startCardTable()[(size_t) i];
        const int y = cardPitch * i;

        // Selection takes precedence over hover, so the selected card looks the same with the
        // pointer on it.
        if (i == selected)
        {
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.fillRoundedRectangle (cardBounds (i).toFloat(), 8.0f);
            g.setColour (juce::Colour (WizardPalette::accent));
            // 12 pixels down with a height of 34 centres the bar in the 58-pixel card.
            g.fillRoundedRectangle (0.0f, (float) (y + 12), 3.0f, 34.0f, 1.5f);
        }
        else if (i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            g.fillRoundedRectangle (cardBounds (i).toFloat(), 8.0f);
        }

        if (const int icon = iconNamed (row.icon); icon > 0 && s > 0)
        {
            // The fit scales the icon's square and shifts its centre by a fraction of the scaled
            // side. Without a shift the centre lies at half the card height, y + 29.
            const auto fit = iconOpticalFit (icon);
            const float side = (float) s * fit.scale;
            const float cx = 12.0f + (float) s / 2.0f - fit.offsetX * side;
            const float cy = (float) (y + 29) - fit.offsetY * side;
            drawChannelIcon (g, icon, juce::Rectangle<float> (side, side).withCentre ({ cx, cy }),
                             juce::Colour (ChannelIcons::defaultColour));
        }

        g.setColour (i == selected ? juce::Colours::white : juce::Colour (WizardPalette::caption));
        g.setFont (boldFont (13.5f));
        g.drawText (row.title, t, y + 9, textWidth, 22, juce::Justification::bottomLeft);
        g.setColour (juce::Colour (WizardPalette::secondary));
        g.setFont (plainFont (10.0f));
        g.drawText (translate (row.subtitle), t, y + 31, textWidth, 18, juce::Justification::topLeft);
    }
}

void StartCards::resized()
{
    // The proxies get the rectangles that paint uses, so what assistive tools report matches what
    // is drawn.
    for (int i = 0; i < (int) proxies.size(); ++i)
        proxies[(size_t) i]->setBounds (cardBounds (i));
}

void StartCards::mouseDown (const juce::MouseEvent& e)
{
    if (const int card = cardAt (e.getPosition()); card >= 0)
        activateCard (card);
}

void StartCards::mouseMove (const juce::MouseEvent& e)
{
    setHovered (cardAt (e.getPosition()));
}

void StartCards::mouseExit (const juce::MouseEvent&)
{
    // No card has index -1, so this clears the highlight.
    setHovered (-1);
}

//==============================================================================
IoRows::IoRows() = default;
IoRows::~IoRows() = default;

void IoRows::addRows (Rows& rows, const juce::StringArray& labels, const juce::StringArray& names,
                      std::function<void()> onReturn, std::function<void()> onChange,
                      std::function<void()> onEscape)
{
    // The labels decide how many rows there are; a missing name leaves its editor empty.
    for (int i = 0; i < labels.size(); ++i)
    {
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setFont (plainFont (12.0f));
        editor->setIndents (8, 5);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (WizardPalette::field));
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (WizardPalette::line));
        editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        editor->setText (i < names.size() ? names[i] : juce::String(), false);
        // The label is a placeholder and not part of the text. An unnamed port therefore reads
        // back as an empty string, which countRenamed and the request depend on.
        editor->setTextToShowWhenEmpty (labels[i], juce::Colour (WizardPalette::secondary));
        editor->setTitle (translate ("{1} name", labels[i]));
        editor->onReturnKey = onReturn;
        editor->onTextChange = onChange;
        editor->onEscapeKey = onEscape;
        // Added hidden; setStereo decides which lists are visible and has to run once the rows
        // exist.
        addChildComponent (*editor);
        rows.push_back (std::move (editor));
    }
}

void IoRows::setStereo (bool s)
{
    stereo = s;
    // Hiding an editor keeps its text, so names typed in one mode survive a change to the other
    // and still reach the request.
    for (auto* list : { &monoInputs, &monoOutputs })
        for (auto& e : *list)
            e->setVisible (! s);
    for (auto* list : { &pairInputs, &pairOutputs })
        for (auto& e : *list)
            e->setVisible (s);

    const auto& ins = s ? pairInputs : monoInputs;
    const auto& outs = s ? pairOutputs : monoOutputs;
    const int n = (int) juce::jmax (ins.size(), outs.size());
    // The longer column sets the height: 8 inputs beside 4 outputs in mono make 30 * 8 + 6 = 246,
    // and their pairs in stereo 126. The viewport scrolls by this height.
    setBounds (getX(), getY(), juce::jmax (10, getWidth()), 30 * n + 6);
    // setBounds calls resized just when the size changes, so the rows are placed explicitly for
    // the case where it stays the same.
    resized();
}

int IoRows::countRenamed() const
{
    int k = 0;
    // Hidden lists count too: a name for input 1 and another for pair 1-2 make 2 in either mode.
    for (const auto* list : { &monoInputs, &monoOutputs, &pairInputs, &pairOutputs })
        for (const auto& e : *list)
            if (e->getText().isNotEmpty())
                ++k;
    return k;
}

void IoRows::resized()
{
    // Two equal columns with 12 pixels between them: a width of 568 gives 278 each, with outputs
    // starting at x = 290.
    const int h = (getWidth() - 12) / 2;
    auto place = [h] (const Rows& rows, int x)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (x, 30 * (int) i, h, 26);
    };
    // Mono and pair rows share the same places, which works because setStereo shows one kind at a
    // time.
    place (monoInputs, 0);
    place (pairInputs, 0);
    place (monoOutputs, h + 12);
    place (pairOutputs, h + 12);
}

//==============================================================================
Wizard::Wizard (NewSceneInfo infoToUse, DoneHandler done)
    : info (std::move (infoToUse)), onDone (std::move (done))
{
    // This already calls resized, before ioRows exists, hence the null check there. The
    // constructor calls resized again at its end.
    setSize (820, 800);
    cards.onSelect = [this] (int) { refreshSource(); };
    addAndMakeVisible (cards);

    nameEditor.setText (info.defaultName, false);
    nameEditor.setSelectAllWhenFocused (true);
    styleEditor (nameEditor, 14.0f);
    nameEditor.onReturnKey = [this] { createScene(); };
    nameEditor.onTextChange = [this] { repaint(); };
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (sourceBox);

    hardwareBox.addItem (translate ("Same as current  ({1})", info.currentHardware), 1);
    hardwareBox.addSeparator();
    // Id 1 stands for the running hardware and devices start at 2, so buildRequest can tell a real
    // choice by an id above 1.
    for (int i = 0; i < info.availableDevices.size(); ++i)
        hardwareBox.addItem (info.availableDevices[i], i + 2);
    hardwareBox.setSelectedId (1, juce::dontSendNotification);
    fillChoiceBox (rateBox, info.currentSampleRate, info.sampleRates);
    fillChoiceBox (bufferBox, info.currentBufferSize, info.bufferSizes);
    masterBox.addItem (translate ("Default  ({1})", info.masterOutputName), 1);
    // The item id is the output destination itself, which buildRequest passes on unchanged: pair 1
    // has id 10 and pair 5 has 4005. None collides with id 1, the default.
    for (int p = 1; p <= info.outputPairLabels.size(); ++p)
        if (info.outputPairLabels[p - 1].isNotEmpty())
            masterBox.addItem (info.outputPairLabels[p - 1], outputPairDestinationId (p));
    masterBox.setSelectedId (1, juce::dontSendNotification);
    for (auto* box : { &hardwareBox, &rateBox, &bufferBox, &masterBox })
    {
        box->onChange = [this] { repaint(); };
        addAndMakeVisible (*box);
    }

    ioRows = std::make_unique<IoRows>();
    const auto create = [this] { createScene(); };
    const auto changed = [this] { repaint(); };
    const auto cancel = [this] { closeDialog(); };
    // Port editors share the wizard's own handlers, so Return creates, Escape cancels and typing
    // refreshes the preview from any row.
    ioRows->addRows (ioRows->monoInputs, info.inputLabels, info.inputNames, create, changed, cancel);
    ioRows->addRows (ioRows->monoOutputs, info.outputLabels, info.outputNames, create, changed, cancel);
    ioRows->addRows (ioRows->pairInputs, info.inputPairLabels, info.inputPairNames, create, changed, cancel);
    ioRows->addRows (ioRows->pairOutputs, info.outputPairLabels, info.outputPairNames, create, changed, cancel);
    // Must follow the four addRows calls, since it shows the editors and sizes the view from the
    // rows present.
    ioRows->setStereo (false);
    // The false leaves ownership with the ioRows pointer; the viewport merely displays the
    // component.
    ioViewport.setViewedComponent (ioRows.get(), false);
    ioViewport.setScrollBarsShown (true, false);
    ioViewport.setScrollBarThickness (8);
    addAndMakeVisible (ioViewport);

    monoButton.setButtonText (translate ("Mono"));
    stereoButton.setButtonText (translate ("Stereo"));
    for (auto* b : { &monoButton, &stereoButton })
    {
        b->setClickingTogglesState (true);
        // The shared group id makes the two buttons exclusive, so turning one on turns the other
        // off.
        b->setRadioGroupId (4711);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (WizardPalette::action));
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (*b);
    }
    // Matches the setStereo (false) above. It sends no notification, so the button and the rows
    // have to be set to the same mode separately.
    monoButton.setToggleState (true, juce::dontSendNotification);
    monoButton.onClick = [this] { ioRows->setStereo (false); repaint(); };
    stereoButton.onClick = [this] { ioRows->setStereo (true); repaint(); };

    positionBox.addItem (translate ("Right after the scene on display"), 1);
    positionBox.addItem (translate ("At the end of the list"), 2);
    positionBox.setSelectedId (1, juce::dontSendNotification);
    positionBox.onChange = [this] { repaint(); };
    addAndMakeVisible (positionBox);

    tempoEditor.setText (juce::String (info.tempo, 1), false);
    // Restricts the characters and the length, not the value; the 30 to 300 range is applied in
    // buildRequest.
    tempoEditor.setInputRestrictions (6, "0123456789.");
    tempoEditor.setJustification (juce::Justification::centred);
    styleEditor (tempoEditor, 13.0f);
    tempoEditor.onReturnKey = [this] { createScene(); };
    tempoEditor.onTextChange = [this] { repaint(); };
    addAndMakeVisible (tempoEditor);

    for (auto* s : { &keepPadsSwitch, &switchToSwitch })
    {
        // On by default, in line with the defaults of NewSceneRequest.
        s->setToggleState (true, juce::dontSendNotification);
        s->onClick = [this] { repaint(); };
        addAndMakeVisible (*s);
    }

    cancelButton.setButtonText (translate ("Cancel"));
    cancelButton.onClick = [this] { closeDialog(); };
    createButton.setButtonText (translate ("Create"));
    createButton.setColour (juce::TextButton::buttonColourId, juce::Colour (WizardPalette::action));
    createButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    createButton.onClick = [this] { createScene(); };
    deleteTemplateButton.setButtonText (translate ("Delete template"));
    deleteTemplateButton.onClick = [this] { deleteSelectedTemplate(); };
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (createButton);
    addChildComponent (deleteTemplateButton);

    // Fires for the user's choices. refreshSource selects without notification, so it updates the
    // delete button itself.
    sourceBox.onChange = [this] { updateDeleteButton(); repaint(); };

    nameEditor.onEscapeKey = cancel;
    tempoEditor.onEscapeKey = cancel;

    // The visible captions are drawn in paint and belong to no component, so the titles give
    // assistive tools a name for each control.
    nameEditor.setTitle (translate ("Scene name"));
    sourceBox.setTitle (translate ("Source scene or template"));
    hardwareBox.setTitle (translate ("Audio hardware"));
    rateBox.setTitle (translate ("Sample rate"));
    bufferBox.setTitle (translate ("Buffer size"));
    masterBox.setTitle (translate ("Master output"));
    ioViewport.setTitle (translate ("I/O names"));
    positionBox.setTitle (translate ("Insert the new scene"));
    tempoEditor.setTitle (translate ("Tempo in BPM"));
    keepPadsSwitch.setTitle (translate ("Keep Sample Pads kit"));
    switchToSwitch.setTitle (translate ("Switch to new scene"));
    setTitle (translate ("New Scene"));

    // The second layout pass reaches the I/O rows, which did not exist during setSize.
    resized();
    refreshSource();
    setWantsKeyboardFocus (true);
}

Wizard::~Wizard()
{
    // The viewport holds a plain pointer to rows that ioRows deletes. Detaching first keeps it
    // from pointing at a deleted component, whatever order the members are destroyed in.
    ioViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void Wizard::refreshSource()
{
    // Rebuilds everything that depends on the card. Changes to the box are made without
    // notification, so its onChange does not run against a half-filled list.
    const int card = cards.selected;
    sourceBox.clear (juce::dontSendNotification);

    if (card == templateCard)
    {
        for (int i = 0; i < info.builtInStarts.size(); ++i)
            if (info.builtInStarts[i].isNotEmpty())
                sourceBox.addItem (info.builtInStarts[i], i + 1);
        if (! info.templateNames.isEmpty())
            sourceBox.addSeparator();
        // The id carries the list position: the second template gets 102, and subtracting 101
        // gives back index 1. Skipped blanks leave the other ids as they are.
        for (int j = 0; j < info.templateNames.size(); ++j)
            if (info.templateNames[j].isNotEmpty())
                sourceBox.addItem (info.templateNames[j], j + firstTemplateId);
        sourceBox.setSelectedId (1, juce::dontSendNotification);
        sourceBox.setEnabled (true);
        sourceBox.setAlpha (1.0f);
    }
    else
    {
        for (int i = 0; i < info.sceneNames.size(); ++i)
            if (info.sceneNames[i].isNotEmpty())
                sourceBox.addItem (info.sceneNames[i], i + 1);
        // The clamp needs a non-empty list, as its upper limit would otherwise be -1. With 3
        // scenes a current index of 7 becomes 2, selected as id 3.
        if (! info.sceneNames.isEmpty())
            sourceBox.setSelectedId (juce::jlimit (0, info.sceneNames.size() - 1, info.currentScene) + 1,
                                     juce::dontSendNotification);
        // A copy is taken from the current scene, so the box shows the source but offers no
        // choice.
        sourceBox.setEnabled (false);
        sourceBox.setAlpha (0.5f);
    }

    sourceBox.setVisible (card != emptyCard);
    // A copy takes these settings from its source, so they disappear for that card. The name,
    // position and switch controls are absent from the list because they apply to all three cards.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &hardwareBox, &rateBox, &bufferBox, &masterBox, &ioViewport, &tempoEditor,
             &keepPadsSwitch, &monoButton, &stereoButton })
        c->setVisible (card != duplicateCard);

    updateDeleteButton();
    repaint();
}

void Wizard::updateDeleteButton()
{
    // Built-in starts have ids below 101 and therefore offer no deletion.
    deleteTemplateButton.setVisible (cards.selected == templateCard && sourceBox.getSelectedId() >= firstTemplateId);
}

void Wizard::deleteSelectedTemplate()
{
    const int index = sourceBox.getSelectedId() - firstTemplateId;
    if (index < 0 || index >= info.templateNames.size())
        return;

    // A copy of the name, since the entry is removed from the list below.
    const auto name = info.templateNames[index];
    if (info.deleteTemplate)
        info.deleteTemplate (name);
    info.templateNames.remove (index);
    // Removing an entry moves later templates down by one. Rebuilding the box brings ids and list
    // positions back in step and returns the selection to item 1.
    refreshSource();
}

bool Wizard::nameExists() const
{
    // Trimmed the way buildRequest trims, so the check sees the name that would be stored. Case
    // counts: "intro" does not clash with "Intro". The result drives a warning in paint and does
    // not stop creation.
    const auto name = nameEditor.getText().trim();
    return name.isNotEmpty() && info.sceneNames.contains (name, false);
}

NewSceneRequest Wizard::buildRequest() const
{
    NewSceneRequest r;
    r.startKind = cards.selected;

    if (r.startKind == duplicateCard)
        r.sourceScene = info.currentScene;
    else if (r.startKind == templateCard)
    {
        // Id 1 gives built-in start 0, with templateName left empty to mark a built-in; id 102
        // gives the second saved template.
        const int s = sourceBox.getSelectedId();
        if (s < firstTemplateId)
            r.builtInStart = s - 1;
        else
            r.templateName = info.templateNames[s - firstTemplateId];
    }

    const auto typed = nameEditor.getText().trim();
    r.sceneName = typed.isEmpty() ? info.defaultName : typed;
    r.atEnd = positionBox.getSelectedId() == 2;
    r.switchTo = switchToSwitch.getToggleState();

    // For a copy these fields keep their defaults; createSceneFromRequest does not read them for
    // start kind 1.
    if (r.startKind != duplicateCard)
    {
        // The text of item 1 is a description and not a value, so it becomes an empty string,
        // which the request defines as keeping the current setting.
        const auto chosen = [] (const juce::ComboBox& box) { return box.getSelectedId() > 1 ? box.getText() : juce::String(); };
        r.hardware = chosen (hardwareBox);
        r.sampleRate = chosen (rateBox);
        r.bufferSize = chosen (bufferBox);
        r.masterOutput = masterBox.getSelectedId() > 1 ? masterBox.getSelectedId() : 0;

        // Blank entries stay in the list because the position is the port number.
        // storeRequestedPortNames erases the stored name of a port whose entry is blank.
        const auto texts = [] (const IoRows::Rows& rows)
        {
            juce::StringArray list;
            for (const auto& e : rows)
                list.add (e->getText());
            return list;
        };
        r.inputNames = texts (ioRows->monoInputs);
        r.outputNames = texts (ioRows->monoOutputs);
        r.inputPairNames = texts (ioRows->pairInputs);
        r.outputPairNames = texts (ioRows->pairOutputs);
        // Text without a number reads as 0, so an empty field ends up as 30; 999 becomes 300.
        r.tempo = juce::jlimit (30.0, 300.0, tempoEditor.getText().getDoubleValue());
        r.keepPads = keepPadsSwitch.getToggleState();
    }
    return r;
}

void Wizard::createScene()
{
    // The order matters: the controls are read while the dialog is still there, and the handler is
    // copied to a local because closing may destroy the wizard.
    const auto request = buildRequest();
    auto done = onDone;
    closeDialog();
    // Captures copies and not this, so the handler can run after the wizard is gone. Being posted,
    // it runs after the current key or click event has finished.
    juce::MessageManager::callAsync ([done, request]
    {
        if (done)
            done (request);
    });
}

void Wizard::closeDialog()
{
    // Cancel and Create both end the modal state with 0, so that result does not tell them apart;
    // creation is signalled by the done handler alone. Outside a DialogWindow nothing happens.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

std::vector<std::pair<juce::String, juce::String>> Wizard::previewRows() const
{
    std::vector<std::pair<juce::String, juce::String>> rows;
    // Uses the same fallback as buildRequest, so the preview names the scene as it will be stored.
    const auto typed = nameEditor.getText().trim();
    const auto name = typed.isEmpty() ? info.defaultName : typed;
    const int card = cards.selected;

    if (card == emptyCard)
        rows.emplace_back (name, translate ("Empty scene (Master only)"));
    else if (card == duplicateCard)
    {
        const auto source = info.sceneNames.isEmpty()
                                ? juce::String()
                                : info.sceneNames[juce::jlimit (0, info.sceneNames.size() - 1, info.currentScene)];
        rows.emplace_back (name, translate ("Identical copy of \"{1}\"", source));
        rows.emplace_back ("Position", positionBox.getText());
        // Hardware, port names and tempo are hidden for a copy and their values unused, so the
        // preview stops here.
        return rows;
    }
    else
        rows.emplace_back (name, translate ("Template \"{1}\"", sourceBox.getText()));

    rows.emplace_back ("Hardware", translate ("{1},  {2},  buffer {3}",
                                              shownOr (hardwareBox, info.currentHardware),
                                              shownOr (rateBox, info.currentSampleRate),
                                              shownOr (bufferBox, info.currentBufferSize)));
    const int k = ioRows->countRenamed();
    rows.emplace_back ("I/O names", k == 0 ? translate ("default names (In 1, In 1-2, Out 1, Out 1-2, ...)")
                                           : translate ("{1} renamed here, the rest default (In 1, In 1-2, Out 1, ...)",
                                                        juce::String (k)));
    rows.emplace_back ("Tempo", juce::String (tempoEditor.getText().getDoubleValue(), 1) + " BPM");
    return rows;
}

//==============================================================================
void Wizard::drawCaption (juce::Graphics& g, const juce::String& text, int y) const
{
    g.setFont (boldFont (12.0f));
    g.setColour (juce::Colour (WizardPalette::caption));
    // Callers pass the control's top minus 20; with 16 pixels of text that leaves 4 above the
    // control.
    g.drawText (text, columnX, y, 300, 16, juce::Justification::centredLeft);
}

void Wizard::drawBoxCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box) const
{
    g.setFont (boldFont (11.0f));
    g.setColour (juce::Colour (WizardPalette::caption));
    // Tighter than drawCaption: 14 pixels of text end 2 above the box.
    g.drawText (text, box.getX(), box.getY() - 16, box.getWidth(), 14, juce::Justification::centredLeft);
}

void Wizard::paint (juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;
    const int card = cards.selected;
    const auto& row = startCardTable()[(size_t) card];

    g.fillAll (juce::Colour (WizardPalette::background));
    g.setColour (juce::Colour (WizardPalette::band));
    g.fillRect (0, 0, 196, getHeight());
    g.setColour (juce::Colour (WizardPalette::line));
    // Drawn over the last pixel column of the 196-pixel band, so it must come after it.
    g.fillRect (195, 0, 1, getHeight());
    g.setFont (boldFont (10.5f));
    g.setColour (juce::Colour (WizardPalette::secondary));
    g.drawText (translate ("NEW SCENE"), 20, 16, 166, 14, left);

    g.setFont (boldFont (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText (row.title, columnX, 14, 360, 26, left);
    g.setFont (plainFont (11.5f));
    g.setColour (juce::Colour (WizardPalette::secondary));
    g.drawText (translate (row.description), columnX, 40, columnWidth, 16, left);

    drawCaption (g, translate ("Scene name"), nameEditor.getY() - 20);
    if (nameExists())
    {
        g.setFont (plainFont (11.0f));
        g.setColour (juce::Colour (WizardPalette::warning));
        g.drawText (translate ("A scene with this name already exists"), columnX + 110, nameEditor.getY() - 20, 320, 16, left);
    }

    if (card != emptyCard)
        drawCaption (g, translate (card == duplicateCard ? "Copy of" : "Template"), sourceBox.getY() - 20);

    if (card == duplicateCard)
    {
        // Fills the space of the hidden controls, whose bounds remain valid while they are
        // invisible. In the standard layout it runs from y = 206 to 470, with its middle at 338.
        const juce::Rectangle<int> panel (columnX, hardwareBox.getY() - 6, columnWidth,
                                          ioViewport.getBottom() - (hardwareBox.getY() - 6));
        drawPanel (g, panel);
        const int mid = panel.getY() + panel.getHeight() / 2;
        g.setFont (boldFont (15.0f));
        g.setColour (juce::Colours::white);
        g.drawText (translate ("Identical copy"), panel.getX(), mid - 30, panel.getWidth(), 24, juce::Justification::centred);
        g.setFont (plainFont (12.0f));
        g.setColour (juce::Colour (WizardPalette::secondary));
        g.drawFittedText (translate ("Audio hardware, I/O names, channels, plug-ins and every setting come from the source scene, unchanged."),
                          panel.getX() + 60, mid - 2, juce::jmax (0, panel.getWidth() - 120), 44,
                          juce::Justification::centredTop, 3);
    }
    else
    {
        drawCaption (g, translate ("Audio hardware"), hardwareBox.getY() - 20);
        drawBoxCaption (g, translate ("Sample rate"), rateBox.getBounds());
        drawBoxCaption (g, translate ("Buffer size"), bufferBox.getBounds());
        drawBoxCaption (g, translate ("Master output"), masterBox.getBounds());
        // 36 pixels up instead of 20, to leave room for the column headings between this caption
        // and the list.
        drawCaption (g, translate ("I/O names"), ioViewport.getY() - 36);
        const auto view = ioViewport.getBounds();
        const int half = (view.getWidth() - 12) / 2;
        g.setFont (boldFont (10.5f));
        g.setColour (juce::Colour (WizardPalette::secondary));
        g.drawText (translate ("INPUTS"), view.getX(), view.getY() - 16, half, 14, left);
        g.drawText (translate ("OUTPUTS"), view.getX() + half + 12, view.getY() - 16, half, 14, left);
    }

    drawCaption (g, translate ("Insert"), positionBox.getY() - 20);
    g.setFont (plainFont (12.0f));
    g.setColour (juce::Colour (WizardPalette::caption));
    g.drawText (translate ("Switch to new scene"), switchToSwitch.getRight() + 10, switchToSwitch.getY() - 6, 160, 28, left);

    if (card != duplicateCard)
    {
        g.setFont (boldFont (12.0f));
        g.drawText (translate ("Tempo"), tempoEditor.getX() - 56, tempoEditor.getY(), 52, 26, left);
        g.drawText (translate ("BPM"), tempoEditor.getRight() + 6, tempoEditor.getY(), 40, 26, left);
        g.setFont (plainFont (12.0f));
        g.drawText (translate ("Keep Sample Pads kit"), keepPadsSwitch.getRight() + 10, keepPadsSwitch.getY() - 6, 160, 28, left);
    }

    drawPanel (g, previewArea);
    g.setFont (boldFont (10.0f));
    g.setColour (juce::Colour (WizardPalette::secondary));
    g.drawText (translate ("PREVIEW"), previewArea.getX() + 12, previewArea.getY() + 8, 100, 12, left);

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (previewArea.withTrimmedBottom (26));
    // Twelve pixels of padding on either side account for the 24. A width of 576 leaves 92 for
    // labels and 460 for values.
    const int labelWidth = juce::jmin (92, previewArea.getWidth() - 24);
    const int valueWidth = previewArea.getWidth() - 24 - labelWidth;
    int y = previewArea.getY() + 26;
    for (const auto& [label, value] : previewRows())
    {
        g.setFont (boldFont (12.0f));
        g.setColour (juce::Colours::white);
        g.drawText (label, previewArea.getX() + 12, y, labelWidth, 18, left);
        g.setFont (plainFont (12.0f));
        g.setColour (juce::Colour (WizardPalette::caption));
        g.drawText (value, previewArea.getX() + 12 + labelWidth, y, valueWidth, 18, left);
        y += 18;
    }
}

void Wizard::resized()
{
    columnX = 220;
    // The column starts at 220 and keeps 24 pixels free on the right: a width of 820 gives 576,
    // ending at 796.
    columnWidth = getWidth() - 244;
    const int v = viewHeight;
    const int bottom = getHeight() - 52;

    cards.setBounds (10, 44, 176, 186);
    nameEditor.setBounds (columnX, 94, columnWidth, 30);
    sourceBox.setBounds (columnX, 154, columnWidth - 130, 28);
    deleteTemplateButton.setBounds (columnX + columnWidth - 120, 154, 120, 28);
    hardwareBox.setBounds (columnX, 212, columnWidth, 28);
    // Three boxes with two gaps of 12: 576 gives 184 each, at x = 220, 416 and 612.
    const int b = (columnWidth - 24) / 3;
    rateBox.setBounds (columnX, 262, b, 26);
    bufferBox.setBounds (columnX + b + 12, 262, b, 26);
    masterBox.setBounds (columnX + 2 * b + 24, 262, b, 26);
    monoButton.setBounds (columnX + columnWidth - 136, 306, 66, 22);
    stereoButton.setBounds (columnX + columnWidth - 70, 306, 70, 22);
    ioViewport.setBounds (columnX, 346, columnWidth, v);
    // Null during the setSize call in the constructor.
    if (ioRows != nullptr)
    {
        // Leaves 8 pixels for the scroll bar. The height is kept, as setStereo derives it from the
        // number of rows.
        ioRows->setBounds (ioRows->getX(), ioRows->getY(), juce::jmax (10, columnWidth - 8), ioRows->getHeight());
        ioRows->resized();
    }
    // From here to the preview, positions build on the viewport height, so changing viewHeight
    // moves these controls along. The buttons hang from the window's bottom edge instead.
    positionBox.setBounds (columnX, v + 386, 260, 28);
    switchToSwitch.setBounds (columnX + 300, v + 392, 30, 16);
    tempoEditor.setBounds (columnX + 56, v + 426, 64, 26);
    keepPadsSwitch.setBounds (columnX + 300, v + 432, 30, 16);
    previewArea = { columnX, v + 470, columnWidth, 104 };

    const int c = juce::jmin (columnWidth, 96);
    createButton.setBounds (columnX + columnWidth - c, bottom, c, 34);
    // Works leftwards from Create with an 8-pixel gap: 576 - 96 - 8 = 472, so Cancel is 86 wide at
    // x = 606. The minimums keep the widths from going negative in a narrow column.
    int r = columnWidth - c;
    r -= juce::jmin (r, 8);
    const int k = juce::jmin (r, 86);
    cancelButton.setBounds (columnX + r - k, bottom, k, 34);
}

bool Wizard::keyPressed (const juce::KeyPress& key)
{
    // Accepts Return without modifier keys; a held mouse button is ignored. Other keys return
    // false, so they go on to the parent component.
    if (key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
    {
        createScene();
        return true;
    }
    return false;
}

void Wizard::takeNameFocus()
{
    // Focus can be taken just by a component on screen, so earlier calls do nothing. Selecting the
    // text lets typing replace the suggested name.
    if (nameEditor.isShowing())
    {
        nameEditor.grabKeyboardFocus();
        nameEditor.selectAll();
    }
}

void Wizard::parentHierarchyChanged()
{
    // Runs when the wizard is put into its window. If that is not yet visible, focusGained moves
    // the focus to the name later.
    if (isShowing())
        takeNameFocus();
}

void Wizard::focusGained (FocusChangeType)
{
    takeNameFocus();
}

//==============================================================================
void showNewSceneWizard (juce::Component* centreOn, NewSceneInfo info, DoneHandler onDone)
{
    // The new wizard is handed over as a raw pointer; this function neither keeps nor deletes it.
    WizardPalette::launchWizardDialog (translate ("New Scene"), new Wizard (std::move (info), std::move (onDone)), centreOn);
}

} // namespace ondrel::NewSceneWizard
