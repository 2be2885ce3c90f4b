/*
 * Lays out one toggle per preset part in a grid and keeps an "All" toggle in step with the visible
 * ones. The ticks live in the buttons themselves, while visibility is settled once in the
 * constructor. A click on a part updates "All" and then announces the count; a click on "All"
 * pushes its state to the visible parts. presetPartsMask turns the result into bits.
 */
#include "strip/widgets/PresetPartsChooser.h"

#include "core/Translation.h"
#include "ui/Announce.h"

namespace ondrel::PresetParts
{

Chooser::Chooser (bool identity, unsigned int initialMask)
    : identityMode (identity), columns (identity ? 3 : 2)
{
    const auto& table = stripPresetParts();
    int shown = 0;

    for (int i = 0; i < numStripPresetParts; ++i)
    {
        auto& toggle = parts[(size_t) i];
        toggle.setButtonText (toggleText (i, identityMode));
        toggle.setTitle (table[(size_t) i].label);
        toggle.setDescription (table[(size_t) i].description);
        toggle.setToggleState ((initialMask & (1u << i)) != 0, juce::dontSendNotification);
        toggle.onClick = [this] { updateAllToggle(); announceSelection(); };

        // A hidden part still has a toggle holding its bit of initialMask, but layout, counting
        // and "All" pass over it.
        visible[(size_t) i] = identityMode || ! table[(size_t) i].identity;
        addChildComponent (toggle);
        toggle.setVisible (visible[(size_t) i]);
        shown += visible[(size_t) i] ? 1 : 0;
    }

    all.setButtonText (translate ("All"));
    all.setTitle (translate ("All"));
    all.setDescription (translate ("Tick or untick every part"));
    all.onClick = [this]
    {
        // "All" has already flipped when this runs. The parts change without notifications, so
        // their onClick stays quiet and the selection is announced once.
        for (int i = 0; i < numStripPresetParts; ++i)
            if (visible[(size_t) i])
                parts[(size_t) i].setToggleState (all.getToggleState(), juce::dontSendNotification);

        announceSelection();
    };
    addAndMakeVisible (all);
    updateAllToggle();

    // Rounds up: five parts in two columns give (5 + 1) / 2 = 3 rows and a height of 3 * 24 + 30 =
    // 102. setSize can call resized, so the visibility flags must be filled in before it.
    rows = (shown + columns - 1) / columns;
    setSize (identityMode ? 300 : 330, rows * rowHeight + 30);
}

Chooser::~Chooser() = default;

juce::String Chooser::toggleText (int part, bool identity)
{
    static const char* const identityTexts[] = { "Name", "Mix", "I / O", "INSERT", "SEND", "Meter" };
    static const char* const saveTexts[] = { "Name", "Fader / pan / mute", "Input / Output", "INSERT", "SEND", "Meter" };

    // The check guards both arrays, whose entries must stay in the order of the part indices.
    if (! juce::isPositiveAndBelow (part, numStripPresetParts))
        return {};

    return identity ? identityTexts[part] : saveTexts[part];
}

void Chooser::updateAllToggle()
{
    auto allTicked = true;

    for (int i = 0; i < numStripPresetParts; ++i)
        if (visible[(size_t) i] && ! parts[(size_t) i].getToggleState())
            allTicked = false;

    all.setToggleState (allTicked, juce::dontSendNotification);
}

void Chooser::announceSelection()
{
    if (! isScreenReaderActive())
        return;

    int ticked = 0, shown = 0;

    for (int i = 0; i < numStripPresetParts; ++i)
    {
        if (visible[(size_t) i])
        {
            ++shown;
            ticked += parts[(size_t) i].getToggleState() ? 1 : 0;
        }
    }

    announce (translate ("{1} of {2} selected", juce::String (ticked), juce::String (shown)));
}

void Chooser::resized()
{
    const auto allHeight = juce::jmin (getHeight(), rowHeight);
    all.setBounds (0, 0, getWidth(), allHeight);

    // The gap of 2 px shrinks with the remaining height.
    const auto top = allHeight + juce::jmin (getHeight() - allHeight, 2);
    const auto columnWidth = getWidth() / columns;
    // Counts visible parts only, so a hidden one leaves no hole in the grid.
    int k = 0;

    for (int i = 0; i < numStripPresetParts; ++i)
    {
        if (! visible[(size_t) i])
            continue;

        parts[(size_t) i].setBounds ((k % columns) * columnWidth, top + (k / columns) * rowHeight, columnWidth, rowHeight);
        ++k;
    }
}

} // namespace ondrel::PresetParts

namespace ondrel
{

int presetPartsMask (const PresetParts::Chooser& chooser)
{
    int mask = 0;

    for (int i = 0; i < numStripPresetParts; ++i)
        if (! chooser.isPartVisible (i) || chooser.isPartTicked (i))
            mask |= 1 << i;

    return mask;
}

} // namespace ondrel
