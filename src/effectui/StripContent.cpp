/*
 * Builds and drives the view of an effect chain: it owns the model, makes one panel and one chip
 * per slot position, and places the panels in rows of three or in one column. A timer compares a
 * fresh record of the model with the last one; equal records lead to a light sync of values,
 * different ones to a full refresh that updates the panels, sizes and lays out the view, then runs
 * the same sync. Panels must be refreshed before sizes are taken, because widths and heights come
 * from them. Module panels are made on demand and kept by entry.
 */
#include "effectui/StripContent.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "effectui/EffectWindow.h"
#include "effectui/ShiftWheel.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{

namespace
{
constexpr int horizontalWidth = 1240, horizontalHeight = 640;
constexpr int verticalWidth = 780, verticalHeight = 900;
// 12 for the bar and 20 for the sides make 32, so a view 1240 wide leaves 1208 for the chain, and
// baseShare comes to (1240 - 32 - 16) / 3 = 397. layoutChain() subtracts the same 32 in its own
// expression, so the two have to change together.
constexpr int chainMargin = StripContent::scrollBarThickness + 20;   // the scroll bar and the sides
constexpr int slotGap = 8, rowGaps = 2 * slotGap;
constexpr int slotsPerRow = 3;

// The third of the default view's chain that a slot has beside a wide one: a row that
// needs more widens the view rather than squeezing its other slots below this.
constexpr int baseShare = (horizontalWidth - chainMargin - rowGaps) / slotsPerRow;

/** The widths of a row of three slot places in a chain W wide, from what each place needs
    (its open module's legible width; 0 for a place without a slot). Every place gets the
    equal share (W - 16) / 3; a place that needs more takes what it needs and the others
    share what is left, never less than their own needs nor than the smaller of the equal
    share and baseShare. A row wider than W scrolls sideways. */
std::array<int, slotsPerRow> rowWidths (const std::array<int, slotsPerRow>& needs, int W)
{
    // With needs {600, 0, 0} and W = 1410 the equal share is 464. The first pass marks the 600 as
    // wide, the second gives the other two (1410 - 16 - 600) / 2 = 397 each, and the row fills W
    // exactly.
    const int equal = (W - rowGaps) / slotsPerRow;
    // Below the base width the equal share is the smaller one: W = 900 gives 294, so a narrow view
    // still fits three slots that have no greater needs.
    const int floor = std::min (equal, baseShare);
    std::array<bool, slotsPerRow> wide {};
    int share = equal;

    // Each pass can only add wide places, so three passes settle it.
    for (int pass = 0; pass < slotsPerRow; ++pass)
    {
        int taken = 0, sharing = 0;

        for (int i = 0; i < slotsPerRow; ++i)
        {
            taken += wide[(size_t) i] ? needs[(size_t) i] : 0;
            sharing += wide[(size_t) i] ? 0 : 1;
        }

        // With all three places wide nobody uses the share, and the division below would be by
        // zero.
        if (sharing == 0)
            break;

        share = std::max ((W - rowGaps - taken) / sharing, floor);
        bool more = false;

        // The share shrinks once a neighbour has taken more than its part, so a place that fitted
        // before can outgrow it now. Needs {600, 420, 0} at W = 1410: the 420 fits the first share
        // of 464, but not the second of 397, and turns wide one pass later. The last place would
        // then get 374 and is held at 397, which makes the row 1433 wide.
        for (int i = 0; i < slotsPerRow; ++i)
            if (! wide[(size_t) i] && needs[(size_t) i] > share)
                wide[(size_t) i] = more = true;

        if (! more)
            break;
    }

    std::array<int, slotsPerRow> widths {};

    for (int i = 0; i < slotsPerRow; ++i)
        widths[(size_t) i] = wide[(size_t) i] ? needs[(size_t) i] : share;

    return widths;
}

ParamDef trimDefNamed (const char* name)
{
    ParamDef def;
    def.name = name;
    def.minValue = -24.0f;
    def.maxValue = 24.0f;
    def.defaultValue = 0.0f;
    def.unit = "dB";
    def.decimals = 1;
    def.section = "TRIM";
    def.step = 0.1f;
    return def;
}

// The visible text doubles as the accessible title, so a screen reader and the screen name the
// button alike; the description adds what it does.
void setUpChainButton (juce::TextButton& button, const juce::String& text, const juce::String& description)
{
    button.setButtonText (text);
    button.setTitle (text);
    button.setDescription (description);
}
} // namespace

//==============================================================================
StripContent::ChainViewport::ChainViewport()
{
    getProperties().set (fxChainShiftWheelProperty, true);
}

void StripContent::ChainViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Returning here means this handler neither scrolls nor passes the event on to the parents.
    if (e.mods.isShiftDown() || e.originalComponent != this)
        return;

    SmoothViewport::mouseWheelMove (e, wheel);
}

std::unique_ptr<juce::AccessibilityHandler> StripContent::Column::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::ignored);
}

void StripContent::Column::paint (juce::Graphics& g)
{
    // JUCE paints a component before its children, so whatever the owner draws here lies behind
    // the panels, trims and meters.
    if (onPaint)
        onPaint (g);
}

//==============================================================================
StripContent::StripContent (std::unique_ptr<EffectStrip::Model> chainModel)
    : model (std::move (chainModel)),
      horizontal (fxChainHorizontal()),
      inputMeter ([this] { return model->inputLevelDb(); }),
      outputMeter ([this] { return model->outputLevelDb(); })
{
    // refreshChips() works out -1 for an empty slot and 0 or more for a filled one, so -3 matches
    // neither and the first refresh writes every chip.
    chipEntries.fill (-3);

    liveButton.setClickingTogglesState (true);
    setUpChainButton (liveButton, "Live", "On: Gate, Expander and Limiter work without lookahead, so the latency is lower.");
    liveButton.onClick = [this]
    {
        model->setLive (liveButton.getToggleState());
        // Reads the state back from the model, so the announcement tells what the model holds
        // rather than what the button shows.
        announce (juce::String ("Live ") + (model->isLive() ? "on" : "off"));
    };
    addAndMakeVisible (liveButton);

    bypassAllButton.setClickingTogglesState (true);
    bypassAllButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
    bypassAllButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe0c040));
    setUpChainButton (bypassAllButton, "Bypass all", "Takes every effect out of the sound at once.");
    bypassAllButton.onClick = [this]
    {
        // The button has already toggled when onClick runs, so this is the new state.
        const bool on = bypassAllButton.getToggleState();

        // Bypass is set on the effect entry and not on the slot, so a slot without an effect has
        // nothing to set.
        for (int s = 0; s < model->slotCount(); ++s)
            if (const int c = model->slotEffect (s); c >= 0)
                model->setBypassed (c, on);

        announce (on ? "All slots bypassed" : "All slots on");
        // Takes a new layout record straight away; otherwise the next timer tick would find the
        // bypass bits changed and refresh then.
        fullRefresh();
    };
    addAndMakeVisible (bypassAllButton);

    // The model may return no box. Each later use checks for null, and resized() keeps the box's
    // space free either way.
    keySourceBox = model->createKeySourceBox();
    if (keySourceBox != nullptr)
        addAndMakeVisible (*keySourceBox);

    latencyLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    latencyLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd8d8dc));
    latencyLabel.setJustificationType (juce::Justification::centredLeft);
    latencyLabel.setTitle ("Latency");
    addAndMakeVisible (latencyLabel);

    setUpChainButton (foldAllButton, "Fold all", "Folds every slot to its header.");
    foldAllButton.onClick = [this] { foldAll (true); };
    addAndMakeVisible (foldAllButton);
    setUpChainButton (unfoldAllButton, "Unfold all", "Opens every slot.");
    unfoldAllButton.onClick = [this] { foldAll (false); };
    addAndMakeVisible (unfoldAllButton);

    layoutButton.setDescription ("Switches the slots between side by side (horizontal) and one scrolling column (vertical). "
                                 "The window changes its size and the choice is kept.");
    layoutButton.onClick = [this] { toggleLayout(); };
    updateLayoutButton();
    addAndMakeVisible (layoutButton);

    column.onPaint = [this] (juce::Graphics& g) { paintChain (g); };

    // The false leaves ownership of the column with this view, where it is a plain member; the
    // viewport must not delete it.
    chainViewport.setViewedComponent (&column, false);
    chainViewport.setScrollBarsShown (true, true, false, false);
    chainViewport.setScrollBarThickness (scrollBarThickness);
    chainViewport.setTitle ("FX Chain slots");
    addAndMakeVisible (chainViewport);

    // Panels and chips stand for positions, not for effects. Their callbacks hold the slot number
    // for good, and a reorder swaps the slots in the model while panels and chips stay where they
    // are.
    for (int s = 0; s < model->slotCount(); ++s)
    {
        // The first callback lets a slot panel fetch the module panel of whatever entry it holds,
        // so that panel stays owned here when the effect changes slots. The second lets it ask for
        // a new layout.
        auto* panel = slotPanels.add (new SlotPanel (*model, s, [this] (int c) { return panelFor (c); },
                                                     [this] { fullRefresh(); }));
        column.addAndMakeVisible (panel);

        auto* chip = chips.add (new SlotChip());
        chip->setTitle ("Go to slot " + juce::String (s + 1));
        chip->setDescription ("Scrolls to this slot. Drag it onto another chip to move the slot there; right-click: Move left / Move right.");
        chip->setTooltip ("Click: go to this slot. Drag onto another chip: move the slot. Right-click: Move left / Move right.");
        chip->onClick = [this, s] { goToSlot (s); };
        chip->onDrop = [this, s] (juce::Point<int> p) { dropChip (s, p); };
        chip->onRightClick = [this, s] { showChipMenu (s); };
        addAndMakeVisible (chip);
    }

    // The cell keeps no link to a stored value: it reads and writes the model through these two
    // functions, and syncFromModel() refreshes it on each tick.
    inTrimCell = std::make_unique<KnobCell> (KnobCell::Bind { [this] { return model->inTrimDb(); },
                                                              [this] (float v) { model->setInTrimDb (v); },
                                                              trimDefNamed ("In") },
                                             "Input trim", "In");
    outTrimCell = std::make_unique<KnobCell> (KnobCell::Bind { [this] { return model->outTrimDb(); },
                                                               [this] (float v) { model->setOutTrimDb (v); },
                                                               trimDefNamed ("Out") },
                                              "Output trim", "Out");

    signalPathLabel.setText ("Signal path: Input, slot 1 to slot " + juce::String (model->slotCount())
                                 + ", Output. The position of a slot is the processing order (left to right, then the next row).",
                             juce::dontSendNotification);
    signalPathLabel.setTitle ("Signal path");
    signalPathLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    signalPathLabel.setColour (juce::Label::textColourId, juce::Colour (0xff909098));
    signalPathLabel.setJustificationType (juce::Justification::centred);
    signalPathLabel.setMinimumHorizontalScale (1.0f);

    column.addAndMakeVisible (signalPathLabel);
    column.addAndMakeVisible (*inTrimCell);
    column.addAndMakeVisible (*outTrimCell);
    column.addAndMakeVisible (inputMeter);
    column.addAndMakeVisible (outputMeter);

    // Has to follow the creation of the panels, chips and trim cells, since it reaches all of them
    // without null checks. The view and ownSize are both still 0 by 0 here, so followDesignSize()
    // counts the size as its own and takes the design size.
    fullRefresh();
    ownSize = designSize();
    setSize (ownSize.x, ownSize.y);
    // Started only after everything the callback touches exists.
    startTimer (tickMs);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

StripContent::~StripContent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
    // The column is declared after the viewport and so is destroyed before it; detaching it first
    // keeps the viewport from holding a component that is going away.
    chainViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
StripContent::LayoutRecord StripContent::layoutRecord() const
{
    LayoutRecord r;
    // A default record has valid = false and therefore never equals one taken here.
    r.valid = true;

    // Created flags are kept per slot and only for the entries in use. When a module comes into
    // being behind an unchanged slot choice, this flag alone makes the records differ and brings
    // in its panel.
    for (int s = 0; s < 6; ++s)
    {
        const int c = model->slotEffect (s);
        r.slots[(size_t) s] = c;
        r.created[(size_t) s] = c >= 0 && model->isModuleCreated (c);
    }

    // Covers all 72 entries, in a slot or not, so a bypass change on an entry outside the chain
    // also leads to a full refresh.
    for (int c = 0; c < 72; ++c)
        r.bypass[(size_t) c] = model->isBypassed (c);

    r.dynamicEq = model->isDynamicEq();
    return r;
}

int StripContent::horizontalDesignWidth() const
{
    // Sums each row as rowWidths() would fill it, with baseShare even for a place that has no
    // slot. One module 600 wide gives 16 + 32 + 600 + 397 + 397 = 1442, and layoutChain() then has
    // W = 1410, just enough for that row.
    int widest = horizontalWidth;
    const int n = shownSlotCount();

    for (int first = 0; first < n; first += slotsPerRow)
    {
        int row = rowGaps + chainMargin;

        for (int i = first; i < first + slotsPerRow; ++i)
            row += std::max (baseShare, i < n ? slotPanels[i]->minimumWidth() : 0);

        widest = std::max (widest, row);
    }

    // Past the screen's width the chain scrolls sideways instead.
    if (const auto area = EffectWindow::userAreaHolding (getScreenBounds()); ! area.isEmpty())
        widest = std::min (widest, std::max (horizontalWidth, area.getWidth()));

    return widest;
}

juce::Point<int> StripContent::designSize() const
{
    return horizontal ? juce::Point<int> (horizontalDesignWidth(), horizontalHeight) : juce::Point<int> (verticalWidth, verticalHeight);
}

void StripContent::followDesignSize()
{
    // The size differs from the last one this view chose, so it was set from outside: only the
    // contents are laid out again. If ownSize is 1240 by 640 and the view stands at 1240 by 700,
    // it stays at 700.
    if (getWidth() != ownSize.x || getHeight() != ownSize.y)
    {
        resized();
        return;
    }

    ownSize = designSize();

    // JUCE calls resized() from setSize() only when the size really changes, so the other branch
    // calls it directly. A refresh needs the new layout in both cases.
    if (ownSize.x != getWidth() || ownSize.y != getHeight())
        setSize (ownSize.x, ownSize.y);
    else
        resized();
}

int StripContent::shownSlotCount() const
{
    // Shows everything up to the last filled slot plus one empty slot to fill next. An empty chain
    // shows 1; effects in slots 0 and 3 show 5, gaps included; a filled last slot would give one
    // too many, which the minimum below takes off.
    int n = 1;

    for (int i = 0; i < model->slotCount(); ++i)
        if (model->slotEffect (i) >= 0)
            n = std::max (n, i + 2);

    return std::min (n, slotPanels.size());
}

PanelBase* StripContent::panelFor (int entry)
{
    if (entry < 0 || entry >= 72 || ! model->isModuleCreated (entry))
        return nullptr;

    // Kept by entry, so the same panel comes back when its effect moves to another slot or returns
    // to the chain.
    auto& panel = modulePanels[(size_t) entry];

    if (panel == nullptr)
        panel = std::make_unique<RealPanel> (*model, entry);

    return panel.get();
}

void StripContent::timerCallback()
{
    // Either branch ends in syncFromModel(), so values, chips and latency are brought up to date
    // on every tick.
    if (layoutRecord() == lastRecord)
        syncFromModel();
    else
        fullRefresh();

    // The key box compares its own record, so this rebuilds nothing while it stands.
    if (keySourceBox != nullptr && ++ticks % 8 == 0)
        keySourceBox->refresh (false);

    inputMeter.repaint();
    outputMeter.repaint();
}

void StripContent::fullRefresh()
{
    // The slot is null until panelFor() has made this panel. It takes its mode before the slot
    // panels are refreshed and measured below.
    if (auto& eq = modulePanels[5])
        eq->refreshEqMode();

    for (auto* panel : slotPanels)
        panel->refresh();

    // Taken before the layout, so the next tick compares the model with the state this layout was
    // made for.
    lastRecord = layoutRecord();
    followDesignSize();
    syncFromModel();
}

void StripContent::syncFromModel()
{
    for (auto* panel : slotPanels)
        panel->tick();

    inTrimCell->refresh();
    outTrimCell->refresh();
    // No notification, as a click handler run from here would write the value back to the model
    // and announce it on a mere poll.
    liveButton.setToggleState (model->isLive(), juce::dontSendNotification);

    // Stays true until an effect that is not bypassed turns up, so with no effect in the chain the
    // button shows as on.
    bool allBypassed = true;

    for (int s = 0; s < model->slotCount(); ++s)
        if (const int c = model->slotEffect (s); c >= 0 && ! model->isBypassed (c))
            allBypassed = false;

    bypassAllButton.setToggleState (allBypassed, juce::dontSendNotification);
    refreshChips();

    // The texts are made only when the latency or the rate changed.
    const int n = model->latencySamples();
    // Falls back to 48000 while the model reports no rate, which also avoids a division by zero.
    // 256 samples then read as 5.3 ms. As rate is always above 0, the initial shownRate of 0.0
    // makes the first call write the texts.
    const double rate = model->sampleRate() > 0.0 ? model->sampleRate() : 48000.0;

    if (n != shownLatency || rate != shownRate)
    {
        shownLatency = n;
        shownRate = rate;
        const auto ms = juce::String ((double) n * 1000.0 / rate, 1);
        latencyLabel.setText ("Latency " + ms + " ms (" + juce::String (n) + " samples)", juce::dontSendNotification);
        latencyLabel.setTitle ("Latency " + ms + " milliseconds");
    }
}

void StripContent::foldAll (bool fold)
{
    // Empty slots are passed over, and a single announcement covers the whole chain.
    for (auto* panel : slotPanels)
        if (model->slotEffect (panel->getSlot()) >= 0)
            panel->setFolded (fold, false);

    announce (fold ? "All slots folded" : "All slots opened");
}

void StripContent::updateLayoutButton()
{
    const juce::String text = horizontal ? "Layout: horizontal" : "Layout: vertical";
    layoutButton.setButtonText (text);
    layoutButton.setTitle (text);
    signalPathLabel.setVisible (horizontal);
}

void StripContent::toggleLayout()
{
    horizontal = ! horizontal;
    // The shared setting is what the constructor reads, so views made later start in this layout.
    // The hook, when one is set, hears of the change as well.
    fxChainHorizontal() = horizontal;

    if (auto& hook = fxChainHorizontalChangedHook())
        hook (horizontal);

    updateLayoutButton();
    // layoutChain() keeps the scroll position as far as it can, and a position from the other
    // layout would point at unrelated slots.
    chainViewport.setViewPosition (0, 0);
    // Takes the design size unconditionally, unlike followDesignSize(): switching the layout
    // replaces a size set from outside.
    ownSize = designSize();
    setSize (ownSize.x, ownSize.y);
    // Needed when the new size equals the old one, since setSize() then triggers no layout.
    layoutChain();
    announce (horizontal ? "Layout horizontal: the slots are side by side" : "Layout vertical: the slots are in one column");
}

//==============================================================================
void StripContent::resized()
{
    const int w = getWidth(), h = getHeight();

    if (keySourceBox != nullptr)
        keySourceBox->setBounds (w - 260, 12, 250, 28);

    // Uses the box's left edge even without a box, so the buttons do not shift. At a width of 1240
    // the edge is 980, Bypass all starts at 876 and Live at 804.
    const int keyX = w - 260;
    bypassAllButton.setBounds (keyX - 104, 12, 96, 28);
    liveButton.setBounds (bypassAllButton.getX() - 72, 12, 64, 28);
    latencyLabel.setBounds (10, 12, std::max (0, liveButton.getX() - 18), 28);

    unfoldAllButton.setBounds (w - 94, 48, 84, 28);
    foldAllButton.setBounds (unfoldAllButton.getX() - 78, 48, 72, 28);
    layoutButton.setBounds (foldAllButton.getX() - 156, 48, 150, 28);

    // Reads the layout button's left edge, so it must come after the second row's buttons are
    // placed.
    layoutChips();
    // The viewport needs its new bounds before layoutChain() asks how much of the chain is
    // visible.
    chainViewport.setBounds (0, 84, w, std::max (0, h - 84));
    layoutChain();
}

void StripContent::layoutChain()
{
    // At least 200, so a view that is tiny or not yet sized still gives the panels a usable width.
    const int W = std::max (getWidth() - scrollBarThickness - 20, 200);
    const int n = shownSlotCount();

    for (int i = 0; i < slotPanels.size(); ++i)
    {
        slotPanels[i]->setVisible (i < n);

        if (i >= n)
            slotPanels[i]->setBounds ({});
    }

    // The constructor's addAndMakeVisible() turns the label on in either layout; this line puts it
    // right on the first layout.
    signalPathLabel.setVisible (horizontal);
    int columnHeight = 0;
    int columnWidth = W;

    // A slot whose open module needs more than its share gets it (horizontally, its row's
    // other slots share the rest); a row wider than the view scrolls sideways.
    const auto slotWidth = [this] (int i, int share) { return std::max (share, slotPanels[i]->minimumWidth()); };

    if (horizontal)
    {
        const int g = (W - rowGaps) / slotsPerRow;
        int y = 4;

        for (int first = 0; first < n; first += slotsPerRow)
        {
            const int end = std::min (n, first + slotsPerRow);
            std::array<int, slotsPerRow> needs {};

            // A place past the last shown slot keeps a need of 0, yet still gets a share, so a
            // lone slot does not stretch across the row.
            for (int i = first; i < end; ++i)
                needs[(size_t) (i - first)] = slotPanels[i]->minimumWidth();

            const auto widths = rowWidths (needs, W);
            int rowHeight = 0;

            // Heights depend on the widths, so they are asked for only now. The whole row takes
            // the tallest one, which keeps its lower edges level.
            for (int i = first; i < end; ++i)
                rowHeight = std::max (rowHeight, slotPanels[i]->preferredHeight (widths[(size_t) (i - first)]));

            for (int i = first, x = 0; i < end; ++i)
            {
                const int w = widths[(size_t) (i - first)];
                slotPanels[i]->setBounds (x, y, w, rowHeight);
                columnWidth = std::max (columnWidth, x + w);
                x += w + slotGap;
            }

            y += rowHeight + 14;
        }

        // The output strip ends the chain at its right edge.
        inStripArea = { 0, y, g, 92 };
        // Measured from columnWidth and not W, so it must follow the rows: a row that runs past W
        // moves the output strip out with it.
        outStripArea = { columnWidth - g, y, g, 92 };
        inTrimCell->setBounds (16, y + 6, 66, 78);
        inputMeter.setBounds (92, y + 36, std::max (0, g - 106), 14);
        outTrimCell->setBounds (columnWidth - g + 16, y + 6, 66, 78);
        outputMeter.setBounds (columnWidth - g + 92, y + 36, std::max (0, g - 106), 14);
        signalPathLabel.setBounds (g + 14, y + 6, std::max (columnWidth - 2 * g - 28, 40), 80);
        columnHeight = y + 100;
    }
    else
    {
        inStripArea = { 0, 8, W, 92 };
        inTrimCell->setBounds (16, 14, 66, 78);
        inputMeter.setBounds (92, 44, std::max (0, W - 106), 14);

        int y = 118;

        for (int i = 0; i < n; ++i)
        {
            const int w = slotWidth (i, W);
            const int ph = slotPanels[i]->preferredHeight (w);
            slotPanels[i]->setBounds (0, y, w, ph);
            columnWidth = std::max (columnWidth, w);
            // The 18 below each panel is the space in which paintChain() draws its arrow; the 118
            // above leaves the same space under the input strip.
            y += ph + 18;
        }

        outStripArea = { 0, y, W, 92 };
        outTrimCell->setBounds (16, y + 6, 66, 78);
        outputMeter.setBounds (92, y + 36, std::max (0, W - 106), 14);
        signalPathLabel.setBounds ({});
        columnHeight = y + 100;
    }

    // The view keeps where it was scrolled to, as far as the new size allows.
    const int visible = chainViewport.getMaximumVisibleHeight();
    // The column's y is the negative scroll offset. With 500 visible of 900 the lowest allowed
    // value is -400, so a column at -450 comes back to -400; one that fits entirely goes to 0.
    const int lowest = std::min (0, visible - columnHeight);
    const int y = juce::jlimit (lowest, 0, column.getY());
    const int visibleWidth = chainViewport.getMaximumVisibleWidth();
    // A column that fits gets a left margin of 10; a wider one keeps its sideways position within
    // the new range. At 1240 with the vertical bar showing, 1228 is visible and 1208 + 10 fits.
    const int x = columnWidth + 10 <= visibleWidth ? 10 : juce::jlimit (visibleWidth - columnWidth, 10, column.getX());
    column.setBounds (x, y, columnWidth, columnHeight);
    // The strips and arrows are painted on the column rather than being components, so they may
    // have moved even when its bounds are unchanged.
    column.repaint();
}

void StripContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff38383c));
}

void StripContent::paintChain (juce::Graphics& g)
{
    const auto drawStrip = [&g] (juce::Rectangle<int> area, const char* caption)
    {
        g.setColour (juce::Colour (0xff333338));
        g.fillRoundedRectangle (area.toFloat(), 8.0f);
        g.setColour (juce::Colour (0xff151517));
        // The half pixel centres the one-pixel outline on the pixel grid, and the size shrinks by
        // 1 to keep it inside the area.
        g.drawRoundedRectangle ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                std::max (0.0f, (float) area.getWidth() - 1.0f),
                                std::max (0.0f, (float) area.getHeight() - 1.0f), 8.0f, 1.0f);
        g.setColour (juce::Colour (0xff909098));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (caption, juce::Rectangle<int> (area.getX() + 92, area.getY() + 12, 120, 16),
                    juce::Justification::centredLeft, true);
    };

    drawStrip (inStripArea, "INPUT");
    drawStrip (outStripArea, "OUTPUT");

    if (horizontal)
        return;

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    g.drawText ("v", juce::Rectangle<int> (inStripArea.getX(), inStripArea.getBottom(), inStripArea.getWidth(), 18),
                juce::Justification::centred, false);

    // Hidden panels have empty bounds and would put their arrow at the top of the column. The last
    // visible panel's arrow leads into the output strip.
    for (auto* panel : slotPanels)
        if (panel->isVisible())
            g.drawText ("v", juce::Rectangle<int> (0, panel->getBottom(), column.getWidth(), 18),
                        juce::Justification::centred, false);
}

void StripContent::globalFocusChanged (juce::Component* focused)
{
    // The desktop reports focus changes from every window, and null when nothing has focus; only
    // controls inside the chain matter here.
    if (focused == nullptr || ! column.isParentOf (focused))
        return;

    const auto bounds = column.getLocalArea (focused, focused->getLocalBounds());
    const int fy = bounds.getY(), fh = bounds.getHeight();
    const int vy = chainViewport.getViewPositionY();
    const int v = chainViewport.getMaximumVisibleHeight();
    int target = 0;

    // Scrolls just far enough to show the control with 48 to spare, and not at all if it is
    // already in view. A control at 700, 30 high, with 500 visible gives 700 + 30 - 500 + 48 =
    // 278, so the view ends at 778.
    if (fy < vy + 4)
        target = fy - 48;
    else if (fy + fh <= vy + v - 4)
        return;
    else
        target = fy + fh - v + 48;

    chainViewport.setViewPosition (chainViewport.getViewPositionX(), std::max (target, 0));
}

} // namespace ondrel
