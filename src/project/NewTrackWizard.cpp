/*
 * Lets the user set a channel count and routing for five channel types and hands the result over
 * as a list of requests. One set of widgets serves all five: choosing a card stores the widgets
 * into the state of the type edited before, then loads the state of the new one. Counts flow from
 * the number box through refreshTotals to the card badges, the Create button and the painted
 * preview, which reads the widgets directly. Create stores the widgets once more, builds the
 * requests, closes the dialog and posts the handler call.
 */
#include "project/NewTrackWizard.h"

#include "core/Translation.h"
#include "project/WizardPalette.h"
#include "engine/RoutingIds.h"
#include "strip/widgets/ChannelIcons.h"
#include "strip/routing/RoutingCandidates.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

namespace ondrel::NewTrackWizard
{

namespace
{
    // The values serve as indices into the card table, the per-type states and the preview's word
    // list, so a new or moved type has to change in those places together.
    enum : int { audio = 0, instrument = 1, aux = 2, group = 3, master = 4 };


    // Left edge of the form, shared by resized and paint. Both take getWidth() - 244 as its width:
    // at 680 pixels that is 436, so the form ends at 656 and leaves 24 at the right.
    constexpr int columnX = 220;

    juce::Font plainFont (float height) { return juce::Font (height); }

    void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification = juce::Justification::centredLeft)
    {
        g.drawText (text, area, justification, true);
    }

    // Decides whether the input widgets are enabled and whether a request carries an input id. An
    // instrument counts as no here, although the preview shows MIDI for it.
    bool takesInput (int type) noexcept { return type == audio || type == aux; }

    const juce::String arrow = juce::String::fromUTF8 ("  \xe2\x86\x92  ");
}

// Row order must follow the type values: the wizard indexes typeStates by card, but its
// constructor reaches the audio state by type. The rows are built on the first call and the
// reference stays valid afterwards.
const std::array<TypeCardInfo, 5>& typeCards() noexcept
{
    static const std::array<TypeCardInfo, 5> cards {{
        { audio,      "Audio",      "Mono or stereo audio from your interface",         1,  "Audio input" },
        { instrument, "Instrument", "Software instrument, MIDI port set on the strip",  4,  "MIDI" },
        { aux,        "Aux",        "Receives sends and buses",                          12, "Sends" },
        { group,      "Group",      "Submix bus for other channels",                     11, "Submix" },
        { master,     "Master",     "Main mix",                                          8,  "Main mix" },
    }};
    return cards;
}

//==============================================================================
TypeCards::TypeCards()
{
    setTitle (translate ("Channel type"));

    // Each card gets a focusable radio button item for keyboard and screen reader, while paint
    // draws the visible card. The actions capture this, which works because the items belong to
    // this component; isOn reads the selection live, so nothing has to be pushed to the items when
    // it changes.
    for (int i = 0; i < (int) items.size(); ++i)
    {
        A11y::ProxyActions actions;
        actions.role = juce::AccessibilityRole::radioButton;
        actions.isOn = [this, i] { return selected == i; };
        actions.onPress = [this, i] { activateCard (i); };

        auto& proxy = items[(size_t) i];
        proxy = std::make_unique<A11y::Proxy> (typeCards()[(size_t) i].name, juce::String(), std::move (actions));
        proxy->setWantsKeyboardFocus (true);
        addAndMakeVisible (*proxy);
    }

    refreshDescriptions();
}

TypeCards::~TypeCards()
{
    // A card that holds the focus would hand it, as it goes, to this component while it
    // is being taken apart.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

juce::Rectangle<int> TypeCards::cardBounds (int card) const
{
    // A step of 62 with a height of 58 leaves 4 pixels between cards. Card 2 covers y 124 to 181,
    // and the fifth ends at 306, inside the 310 pixels the wizard gives this view.
    return { 0, 62 * card, getWidth(), 58 };
}

int TypeCards::cardAt (juce::Point<int> point) const
{
    for (int i = 0; i < (int) items.size(); ++i)
        if (cardBounds (i).contains (point))
            return i;

    // Reached for points in a gap as well: y = 59 lies below card 0, which ends at 57, and above
    // card 1, which starts at 62.
    return -1;
}

// Shared by mouse clicks and the accessible items. Choosing the selected card again still calls
// onSelect; the wizard then stores and reloads the same type, which keeps its values.
void TypeCards::activateCard (int card)
{
    if (card < 0 || card >= (int) items.size())
        return;

    // Has to precede onSelect, because the wizard's callback asks for the selected card to learn
    // which type to load.
    selected = card;
    repaint();

    if (onSelect)
        onSelect (card);
}

void TypeCards::refreshDescriptions()
{
    for (int i = 0; i < (int) items.size(); ++i)
    {
        // countOf may still be empty, as when the constructor calls this before an owner has set
        // it; the count is then 0 and the description stays blank.
        const int count = countOf ? countOf (i) : 0;
        items[(size_t) i]->setDescription (count > 0 ? translate ("{1} to create", juce::String (count)) : juce::String());
    }
}

void TypeCards::resized()
{
    for (int i = 0; i < (int) items.size(); ++i)
        items[(size_t) i]->setBounds (cardBounds (i));

    refreshDescriptions();
}

void TypeCards::paint (juce::Graphics& g)
{
    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& info = typeCards()[(size_t) i];
        const auto area = cardBounds (i);
        const int top = area.getY() + 9;
        const int inner = juce::jmax (getWidth() - 24, 0);

        // Selection wins over hovering: a card that is both gets the stronger 0.1 tint and not the
        // 0.05 one.
        if (i == selected || i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (i == selected ? 0.1f : 0.05f));
            g.fillRoundedRectangle (area.toFloat(), 8.0f);
        }

        if (i == selected)
        {
            g.setColour (juce::Colour (WizardPalette::accent));
            g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, (float) area.getY() + 12.0f, 3.0f, 34.0f), 1.5f);
        }

        drawChannelIcon (g, info.icon, juce::Rectangle<float> (12.0f, (float) top, 40.0f, 40.0f),
                         juce::Colour (ChannelIcons::defaultColour));

        // Right limit of the two text lines, pulled in when a badge is drawn. At a width of 176,
        // inner is 152 and the limit 164, leaving 102 pixels of text from x = 62; with a badge the
        // limit drops to 124 and the text to 62 pixels.
        int textRight = 12 + inner;
        const int count = countOf ? countOf (i) : 0;

        if (count > 0)
        {
            const juce::Rectangle<int> badge (12 + inner - 40, top, 40, 40);
            g.setColour (juce::Colour (WizardPalette::accent));
            g.setFont (boldFont (13.0f));
            drawLine (g, "x" + juce::String (count), badge, juce::Justification::centredRight);
            textRight = badge.getX();
        }

        const int textWidth = juce::jmax (0, textRight - 62);
        g.setColour (i == selected ? juce::Colours::white : juce::Colour (WizardPalette::caption));
        g.setFont (boldFont (13.5f));
        drawLine (g, info.name, { 62, top, textWidth, 22 }, juce::Justification::bottomLeft);

        g.setColour (juce::Colour (WizardPalette::secondary));
        g.setFont (plainFont (10.0f));
        drawLine (g, info.secondLine, { 62, top + 22, textWidth, 18 }, juce::Justification::topLeft);
    }
}

void TypeCards::mouseDown (const juce::MouseEvent& e)
{
    const int card = cardAt (e.getPosition());

    if (card >= 0)
        activateCard (card);
}

void TypeCards::mouseMove (const juce::MouseEvent& e) { setHovered (cardAt (e.getPosition())); }
void TypeCards::mouseExit (const juce::MouseEvent&)   { setHovered (-1); }

void TypeCards::setHovered (int card)
{
    // Mouse moves arrive in quick succession, so a repaint is asked for just when the pointer
    // enters another card or leaves them.
    if (card != hovered)
    {
        hovered = card;
        repaint();
    }
}

//==============================================================================
Wizard::Wizard (MixerFacts mixerFacts, CreateHandler handler)
    : facts (std::move (mixerFacts)), onCreate (std::move (handler))
{
    // Goes into the stored state, not the switch, and so must come before showSelectedType, which
    // copies the state to the switch.
    typeStates[(size_t) audio].inputAscending = true;

    // Set before showSelectedType further down, whose refreshTotals makes the cards ask for their
    // counts.
    typeCardsView.countOf = [this] (int card) { return countForCard (card); };
    typeCardsView.onSelect = [this] (int) { showSelectedType(); };
    addAndMakeVisible (typeCardsView);

    inputBox.setTitle ("Input");
    outputBox.setTitle ("Output");
    // A repaint is enough here: the preview reads the boxes and switches as it paints, and their
    // values reach the stored state later through commitEditedType.
    inputBox.onChange = [this] { repaint(); };
    outputBox.onChange = [this] { repaint(); };
    addAndMakeVisible (inputBox);
    addAndMakeVisible (outputBox);

    inputAscendingSwitch.setTitle ("Input ascending");
    outputAscendingSwitch.setTitle ("Output ascending");
    inputAscendingSwitch.onClick = [this] { repaint(); };
    outputAscendingSwitch.onClick = [this] { repaint(); };
    addAndMakeVisible (inputAscendingSwitch);
    addAndMakeVisible (outputAscendingSwitch);

    // Restricts typing to four digits; the upper limit maxCount is applied by editorCount when the
    // text is read.
    countBox.setInputRestrictions (4, "0123456789");
    countBox.setText ("0", false);
    countBox.setJustification (juce::Justification::centred);
    countBox.setFont (boldFont (15.0f));
    countBox.setTitle ("Number of channels of this type");
    countBox.setDescription ("Every channel type keeps its own number. Create makes all of them at once.");
    countBox.onTextChange = [this] { refreshTotals(); };
    // The number box handles Return and Escape itself while it has the focus, so both keys need
    // handlers here besides the wizard's keyPressed.
    countBox.onReturnKey = [this] { create(); };
    countBox.onEscapeKey = [this] { closeDialog(); };
    addAndMakeVisible (countBox);

    minusButton.setTitle ("One channel less");
    plusButton.setTitle ("One channel more");
    minusButton.onClick = [this] { stepCount (-1); };
    plusButton.onClick = [this] { stepCount (1); };
    cancel.setButtonText (translate ("Cancel"));
    cancel.onClick = [this] { closeDialog(); };
    createBtn.setButtonText (translate ("Create"));
    createBtn.setColour (juce::TextButton::buttonColourId, juce::Colour (WizardPalette::action));
    createBtn.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    createBtn.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    createBtn.onClick = [this] { create(); };

    for (auto* button : { &minusButton, &plusButton, &cancel, &createBtn })
        addAndMakeVisible (*button);

    setWantsKeyboardFocus (true);

    // Inputs depend on the hardware alone and are filled once. They must be there before
    // showSelectedType selects one by id; that call fills the outputs itself, as their list varies
    // with the type.
    fillInputChoices();
    showSelectedType();
    setSize (680, 396);
}

Wizard::~Wizard()
{
    // The dialog is going: the focus leaves before the parts do, so no removed part hands
    // it on to the wizard (whose focusGained would pass it to a card being removed).
    closing = true;

    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

void Wizard::fillInputChoices()
{
    inputBox.clear (juce::dontSendNotification);

    const auto add = [this] (int id)
    {
        // Ids without a display name are left out, since a combo box item needs a non-empty text.
        if (auto label = inputSourceName (id); label.isNotEmpty())
            inputBox.addItem (label, id);
    };

    inputBox.addItem (translate ("None"), RoutingId::noInputSource);
    inputBox.addSeparator();

    for (int i = 1; i <= facts.hardwareInputs; ++i)
        add (sourceIdForInputChannel (i));

    inputBox.addSeparator();

    // With an odd number of inputs the last one appears as a single port alone: 5 inputs give
    // pairs 1 and 2.
    for (int p = 1; p <= facts.hardwareInputs / 2; ++p)
        add (sourceIdForInputPair (p));
}

void Wizard::fillOutputChoices()
{
    outputBox.clear (juce::dontSendNotification);

    const auto add = [this] (int id)
    {
        if (auto label = destinationDisplayName (id); label.isNotEmpty())
            outputBox.addItem (label, id);
    };

    outputBox.addItem (translate ("Master"), destinationIdForMaster (1));
    outputBox.addItem (translate ("- None -"), RoutingId::noOutputDestination);
    outputBox.addSeparator();

    // A group is not offered other groups as its destination. This is why the list is rebuilt on
    // each change of type.
    if (selectedType() != group)
    {
        for (int n = 1; n <= 16; ++n)
            add (destinationIdForGroup (n));

        outputBox.addSeparator();
    }

    for (int i = 1; i <= facts.hardwareOutputs; ++i)
        add (destinationIdForOutputChannel (i));

    outputBox.addSeparator();

    for (int p = 1; p <= facts.hardwareOutputs / 2; ++p)
        add (destinationIdForOutputPair (p));
}

int Wizard::selectedType() const
{
    return typeCards()[(size_t) juce::jlimit (0, 4, typeCardsView.getSelectedCard())].type;
}

int Wizard::countForCard (int card) const
{
    // The edited card's stored count is stale until the next commit, so its number comes from the
    // box. The test uses editedCard and not the selection, because the selection has already moved
    // on when a new card is being loaded.
    return card == editedCard ? editorCount() : typeStates[(size_t) card].count;
}

int Wizard::editorCount() const
{
    const auto text = countBox.getText().trim();

    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return 0;

    // Nine digits at most go into the conversion, which keeps the value within an int before it is
    // clamped. "0012" reads as 12, and anything above maxCount as maxCount; empty or non-digit
    // text has already returned 0.
    return juce::jlimit (0, maxCount, text.substring (0, 9).getIntValue());
}

void Wizard::setCount (int count)
{
    // The false suppresses the change callback, so refreshTotals has to be called by hand on the
    // next line.
    countBox.setText (juce::String (juce::jlimit (0, maxCount, count)), false);
    refreshTotals();
}

void Wizard::stepCount (int delta)
{
    // setCount clamps the sum, so minus at 0 stays at 0. The announcement below reads the box
    // again and thus speaks the clamped number.
    setCount (editorCount() + delta);

    if (isScreenReaderActive())
        announce (juce::String (editorCount()) + " " + typeCards()[(size_t) typeCardsView.getSelectedCard()].name);
}

// Stores the widgets into the state of editedCard, which may differ from the selected card at this
// moment. Call it before editedCard, the widget values or their enabled states change, or one
// type's settings end up in another's. A negative editedCard means no type has been loaded yet.
void Wizard::commitEditedType()
{
    if (editedCard < 0)
        return;

    auto& state = typeStates[(size_t) editedCard];
    state.count = editorCount();
    // A disabled box does not apply to the type, so a fixed id is stored in place of whatever it
    // happens to show: None for the input, Master 1 for the output below.
    state.inputId = inputBox.isEnabled() ? inputBox.getSelectedId() : RoutingId::noInputSource;
    state.outputId = outputBox.isEnabled() ? outputBox.getSelectedId() : destinationIdForMaster (1);
    state.inputAscending = inputAscendingSwitch.getToggleState();
    state.outputAscending = outputAscendingSwitch.getToggleState();
}

// The order matters: commit the old type while the widgets still hold it, switch editedCard, then
// load. Notifications are suppressed throughout the load, and refreshTotals at the end updates
// everything once.
void Wizard::showSelectedType()
{
    commitEditedType();
    editedCard = typeCardsView.getSelectedCard();

    const auto& state = typeStates[(size_t) editedCard];
    const int type = selectedType();

    // Must precede the selection of the output id: filling clears the box, and an id can be
    // selected just when its item exists.
    fillOutputChoices();
    inputBox.setSelectedId (state.inputId, juce::dontSendNotification);
    outputBox.setSelectedId (state.outputId, juce::dontSendNotification);

    inputBox.setEnabled (takesInput (type));
    inputAscendingSwitch.setEnabled (takesInput (type));
    inputAscendingSwitch.setToggleState (state.inputAscending, juce::dontSendNotification);
    outputAscendingSwitch.setToggleState (state.outputAscending, juce::dontSendNotification);
    outputBox.setEnabled (type != master);
    outputAscendingSwitch.setEnabled (type != master);

    countBox.setText (juce::String (juce::jlimit (0, maxCount, state.count)), false);

    switch (type)
    {
        case instrument: note = translate ("MIDI input is chosen on the channel strip."); break;
        case group:      note = translate ("Group channels have no input."); break;
        case master:     note = translate ("Master has no input."); break;
        default:         note = {}; break;
    }

    refreshTotals();
}

// Adds the stored counts and the one being edited. With Audio stored at 8 and 2 in the box for
// Aux, the total is 10 and the button reads "Create 10"; at 0 it is disabled.
void Wizard::refreshTotals()
{
    int total = 0;

    for (int card = 0; card < 5; ++card)
        total += countForCard (card);

    createBtn.setButtonText (total == 0 ? translate ("Create") : translate ("Create {1}", juce::String (total)));
    createBtn.setEnabled (total > 0);

    typeCardsView.refreshDescriptions();
    typeCardsView.repaint();
    repaint();
}

// Makes one request per type with a count above 0, in card order. Audio 8 and Group 2 give two
// records, of types 0 and 3. The commit first picks up edits made since the last change of card.
std::vector<NewTrackRequest> Wizard::buildTrackRequests()
{
    commitEditedType();

    std::vector<NewTrackRequest> requests;

    for (int card = 0; card < 5; ++card)
    {
        const auto& state = typeStates[(size_t) card];

        if (state.count <= 0)
            continue;

        const int type = typeCards()[(size_t) card].type;
        NewTrackRequest request;
        request.type = type;
        request.count = juce::jmin (state.count, maxCount);
        // Fields that do not apply to the type are set to neutral values here, whatever its state
        // holds, so a Group or Instrument request carries no input and a Master goes to Master 1
        // without ascending.
        request.inputId = takesInput (type) ? state.inputId : RoutingId::noInputSource;
        request.outputId = type == master ? destinationIdForMaster (1) : state.outputId;
        request.inputAscending = takesInput (type) && state.inputAscending;
        request.outputAscending = type != master && state.outputAscending;
        requests.push_back (request);
    }

    return requests;
}

void Wizard::create()
{
    auto requests = buildTrackRequests();

    // Return can get here with a total of 0 even though the button is disabled. The dialog then
    // stays open and the reason is announced.
    if (requests.empty())
    {
        announce (translate ("Nothing to create. Set a number of channels for at least one type."));
        return;
    }

    // The posted call captures copies of the handler and the requests and not this, because the
    // wizard may be gone when the message runs. Posting also lets the modal state end before the
    // handler starts.
    auto handler = onCreate;
    closeDialog();

    juce::MessageManager::callAsync ([handler, requests]
    {
        if (handler)
            handler (requests);
    });
}

void Wizard::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

juce::String Wizard::previewChannelName (int row) const
{
    const int type = selectedType();

    if (type == master)
        return "Master";

    static const char* const words[] = { "Audio", "Inst", "Aux", "Group" };
    // First free number as told by the mixer facts, or 1 without a callback. If it is 5, row 2
    // shows 7. Master has returned above, as the word list ends at Group.
    const int first = facts.nextChannelNumber ? facts.nextChannelNumber (type) : 1;
    return juce::String (words[type]) + " " + juce::String (first + row);
}

// Describes the route of preview row n from the live widgets. With 2 hardware inputs, input 1 and
// ascending on, rows 0 and 1 show inputs 1 and 2, while row 2 reaches 3 and shows the name of
// None.
juce::String Wizard::previewRouteText (int row) const
{
    const int type = selectedType();

    if (type == master)
        return {};

    juce::String input;

    if (type == instrument)
        input = "MIDI";
    else if (! inputBox.isEnabled())
        input = inputSourceName (RoutingId::noInputSource);
    else
        input = inputSourceName (offsetInputId (inputBox.getSelectedId(), row, inputAscendingSwitch.getToggleState(),
                                                facts.hardwareInputs));

    const auto output = destinationDisplayName (offsetOutputId (outputBox.getSelectedId(), row,
                                                                outputAscendingSwitch.getToggleState(),
                                                                facts.hardwareOutputs));
    return input + arrow + output;
}

juce::String Wizard::summaryText() const
{
    juce::StringArray parts;

    for (int card = 0; card < 5; ++card)
        if (const int count = countForCard (card); count > 0)
            parts.add (juce::String (count) + " " + typeCards()[(size_t) card].name);

    return parts.isEmpty() ? translate ("Nothing to create") : parts.joinIntoString ("  ");
}

int Wizard::previewRowCount() const
{
    // Four rows fit the 100-pixel box: they start 26 pixels down at 18 each and end at 98. A count
    // of 6 shows four and leaves "+ 2 more" to previewMoreText.
    return juce::jmin (editorCount(), 4);
}

juce::String Wizard::previewMoreText() const
{
    const int n = editorCount();
    return n > 4 ? translate ("+ {1} more", juce::String (n - 4)) : juce::String();
}

//==============================================================================
void Wizard::resized()
{
    const int w = getWidth() - 244;
    const int h = getHeight();

    typeCardsView.setBounds (10, 44, 176, 310);
    inputBox.setBounds (columnX, 94, w, 30);
    outputBox.setBounds (columnX, 170, w, 30);
    inputAscendingSwitch.setBounds (columnX + w - 30, 72, 30, 18);
    outputAscendingSwitch.setBounds (columnX + w - 30, 148, 30, 18);
    previewBox = { columnX, 218, w, 100 };

    // Each removeFrom call cuts from what is left, so the order sets the layout: Create and Cancel
    // from the right, the counter from the left. The 74 pixels skipped first at the left hold the
    // type label that paint draws at the same height.
    juce::Rectangle<int> row (columnX, h - 56, w, 34);
    createBtn.setBounds (row.removeFromRight (96));
    row.removeFromRight (8);
    cancel.setBounds (row.removeFromRight (86));
    row.removeFromLeft (74);
    minusButton.setBounds (row.removeFromLeft (30));
    row.removeFromLeft (4);
    countBox.setBounds (row.removeFromLeft (48));
    row.removeFromLeft (4);
    plusButton.setBounds (row.removeFromLeft (30));
}

void Wizard::paint (juce::Graphics& g)
{
    const int w = getWidth() - 244;
    const int h = getHeight();

    g.fillAll (juce::Colour (WizardPalette::background));
    g.setColour (juce::Colour (WizardPalette::band));
    g.fillRect (0, 0, 196, h);
    g.setColour (juce::Colour (WizardPalette::line));
    g.fillRect (195, 0, 1, h);

    g.setColour (juce::Colour (WizardPalette::secondary));
    g.setFont (boldFont (10.5f));
    drawLine (g, translate ("NEW TRACK"), { 20, 16, 166, 14 });

    const int selected = typeCardsView.getSelectedCard();
    const auto& info = typeCards()[(size_t) juce::jlimit (0, 4, selected)];

    g.setColour (juce::Colours::white);
    g.setFont (boldFont (20.0f));
    drawLine (g, info.name, { columnX, 14, 260, 26 });
    g.setColour (juce::Colour (WizardPalette::secondary));
    g.setFont (plainFont (11.5f));
    drawLine (g, translate (info.description), { columnX, 40, w, 16 });

    g.setColour (juce::Colour (WizardPalette::caption));
    g.setFont (boldFont (12.0f));
    // Captions follow the bounds of their boxes, so moving a box in resized moves its caption too.
    drawLine (g, translate ("Input"), { columnX, inputBox.getY() - 20, 200, 16 });
    drawLine (g, translate ("Output"), { columnX, outputBox.getY() - 20, 200, 16 });

    g.setColour (juce::Colour (WizardPalette::secondary));
    g.setFont (plainFont (11.0f));

    for (auto* toggle : { &inputAscendingSwitch, &outputAscendingSwitch })
        drawLine (g, translate ("Ascending"), { toggle->getX() - 70, toggle->getY(), 66, toggle->getHeight() },
                  juce::Justification::centredRight);

    if (note.isNotEmpty())
    {
        g.setFont (plainFont (10.5f));
        drawLine (g, note, { columnX, inputBox.getBottom() + 2, w, 14 });
    }

    g.setColour (juce::Colour (WizardPalette::caption));
    g.setFont (boldFont (12.0f));
    drawLine (g, selected >= 0 ? juce::String (info.name) + "s" : juce::String ("Channels"), { columnX, h - 56, 70, 34 });

    const auto box = previewBox.toFloat();
    g.setColour (juce::Colour (WizardPalette::field));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colour (WizardPalette::line));
    g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (juce::Colour (WizardPalette::secondary));
    g.setFont (boldFont (10.0f));
    drawLine (g, translate ("PREVIEW"), { previewBox.getX() + 12, previewBox.getY() + 8, 100, 12 });
    g.setColour (juce::Colour (WizardPalette::caption));
    g.setFont (boldFont (11.0f));
    drawLine (g, summaryText(), { previewBox.getX() + 100, previewBox.getY() + 8, previewBox.getWidth() - 112, 12 },
              juce::Justification::centredRight);

    const int shown = previewRowCount();
    const int rowX = previewBox.getX() + 12;
    const int rowWidth = previewBox.getWidth() - 24;
    const int nameWidth = juce::jmin (rowWidth, 92);

    for (int row = 0; row < shown; ++row)
    {
        const int y = previewBox.getY() + 26 + 18 * row;
        g.setColour (juce::Colours::white);
        g.setFont (boldFont (12.0f));
        drawLine (g, previewChannelName (row), { rowX, y, nameWidth, 18 });
        g.setColour (juce::Colour (WizardPalette::caption));
        g.setFont (plainFont (12.0f));
        drawLine (g, previewRouteText (row), { rowX + nameWidth, y, rowWidth - nameWidth, 18 });
    }

    if (const auto more = previewMoreText(); more.isNotEmpty())
    {
        g.setColour (juce::Colour (WizardPalette::secondary));
        g.setFont (juce::Font (11.0f, juce::Font::italic));
        // Placed after the four rows, at y 316 to 334 in the default size: past the bottom of the
        // box at 318 but above the button row at 340.
        drawLine (g, more, { rowX, previewBox.getY() + 26 + 18 * 4, rowWidth, 18 });
    }
}

bool Wizard::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Plain Return creates from wherever in the wizard the key was not consumed; with a modifier
    // it is passed on.
    if (key.getKeyCode() == juce::KeyPress::returnKey
         && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        create();
        return true;
    }

    return false;
}

void Wizard::parentHierarchyChanged()
{
    // The hierarchy can change several times while the dialog is put together, and focus can be
    // taken just once the wizard is showing. The flag keeps later changes from pulling the focus
    // back to the number box.
    if (! focusedOnShow && isShowing())
    {
        focusedOnShow = true;
        countBox.grabKeyboardFocus();
        countBox.selectAll();
    }
}

void Wizard::focusGained (FocusChangeType)
{
    if (closing)
        return;

    // The wizard itself has nothing to operate, so focus landing on it goes on to the selected
    // card's item.
    typeCardsView.item (juce::jlimit (0, 4, typeCardsView.getSelectedCard())).grabKeyboardFocus();
}

//==============================================================================
void showNewChannelWizard (juce::Component* owner, MixerFacts facts, CreateHandler onCreate)
{
    WizardPalette::launchWizardDialog (translate ("New Channel"), new Wizard (std::move (facts), std::move (onCreate)), owner);
}

} // namespace ondrel::NewTrackWizard
