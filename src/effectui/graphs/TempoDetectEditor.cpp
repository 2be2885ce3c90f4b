/*
 * Builds the detector's panel and keeps it in step with the effect by polling. The button handlers
 * write parameters, and updateButtons reads them back, so the parameters decide what the buttons
 * show. On each timer callback, tick compares the published beat count with the last one seen,
 * sets the lamp's brightness from that, and refreshes the buttons and, less often, the accessible
 * description. Then only the display area is repainted, and paint loads tempo, confidence and lock
 * afresh from the effect's atomics. The beat count is stored in the constructor before the timer
 * starts, because tick can only detect a change against it.
 */
#include "effectui/graphs/TempoDetectEditor.h"

#include "core/Translation.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <algorithm>

namespace ondrel
{

namespace
{
// Indices into the effect's parameter table. The gap from 2 to 4 belongs to the three knobs, which
// the constructor adds as 2 + k.
constexpr int tempoApplyParam = 0, tempoModeParam = 1, tempoOctaveParam = 5, tempoResetParam = 6;
constexpr int tempoShownValue = 0, tempoConfidenceValue = 1, tempoBeatValue = 2, tempoLockValue = 3;

const juce::Colour tempoGrey (0xff909098), tempoLight (0xffd8d8dc);

void styleTempoButton (juce::TextButton& button, bool onColours)
{
    button.getProperties().set ("menuFont", true);

    if (onColours)
    {
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
}
} // namespace

juce::Colour tempoConfidenceColour (float confidence) noexcept
{
    // Both comparisons are strict, so exactly 0.6 is still amber and exactly 0.3 is already grey.
    return confidence > 0.6f ? juce::Colour (0xff40c040) : confidence > 0.3f ? juce::Colour (0xffe0c040) : tempoGrey;
}

juce::String tempoDescription (float shownTempo, bool locked)
{
    // Zero or a negative value means no tempo, and the lock state is then left out of the text.
    if (shownTempo <= 0.0f)
        return "No tempo detected yet";

    return translate ("{1} beats per minute, {2}",
                      juce::String (shownTempo, 1), (locked ? translate ("locked") : translate ("listening")));
}

//==============================================================================
TempoDetectEditor::TempoDetectEditor (InsertEffect& e)
    : effect (e), meter (&e)
{
    setSize (715, 123);

    // Min, Max and Sens in 76 px columns from the range panel's x + 4, with 56 px knobs.
    for (int k = 0; k < 3; ++k)
    {
        // For k = 2 the column starts at 197 + 4 + 152 = 353 and the knob at 363, since a 56 px
        // knob in a 76 px column leaves 10 px on either side.
        const int column = rangeArea.getX() + 4 + 76 * k;
        auto& item = knobs.add (2 + k, { column, 26, 76, 85 });
        item.knob.setBounds (column + 10, 26, 56, 56);
        item.valueLabel.setBounds (column, 84, 76, 14);
        item.valueLabel.setFont (semiboldFont (11.0f));
        item.nameLabel.setBounds (column, 98, 76, 13);
        item.nameLabel.setFont (boldFont (10.0f));
    }

    applyButton.setButtonText (translate ("APPLY"));
    // The button flips its own state before onClick runs, so the handler reads the new state and
    // only has to pass it on.
    applyButton.setClickingTogglesState (true);
    applyButton.setBounds (442, 26, 84, 28);
    styleTempoButton (applyButton, true);
    applyButton.onClick = [this] { effect.setParamClamped (tempoApplyParam, applyButton.getToggleState() ? 1.0f : 0.0f); };
    addAndMakeVisible (applyButton);

    modeButton.setBounds (530, 26, 100, 28);
    styleTempoButton (modeButton, false);
    modeButton.onClick = [this]
    {
        // This button has no toggle state of its own: the handler flips the parameter, and
        // updateButtons then changes the caption at once instead of at the next tick.
        effect.setParamClamped (tempoModeParam, effect.param (tempoModeParam) > 0.5f ? 0.0f : 1.0f);
        updateButtons();
    };
    addAndMakeVisible (modeButton);

    // The UTF-8 bytes of the division and multiplication signs. Each literal is split before the
    // "2" because that digit would otherwise be read as part of the hex escape.
    const char* octaveTexts[] = { "\xc3\xb7" "2", "AUTO", "\xc3\x97" "2" };

    for (int i = 0; i < 3; ++i)
    {
        auto& button = octaveButtons[i];
        button.setButtonText (juce::String::fromUTF8 (octaveTexts[i]));
        // Buttons 60 px wide at a step of 64 leave gaps of 4 px; the last one ends at 442 + 128 +
        // 60 = 630, flush with the mode button above.
        button.setBounds (442 + 64 * i, 60, 60, 28);
        styleTempoButton (button, true);
        button.onClick = [this, i]
        {
            // The button's position is the parameter's value: 0 halves, 1 is automatic, 2 doubles.
            // Changing the order of the captions would change what each button writes.
            effect.setParamClamped (tempoOctaveParam, (float) i);
            updateButtons();
        };
        addAndMakeVisible (button);
    }

    redetectButton.setButtonText (translate ("RE-DETECT"));
    redetectButton.setBounds (442, 94, 188, 25);
    styleTempoButton (redetectButton, false);
    redetectButton.onClick = [this] { effect.setParamClamped (tempoResetParam, 1.0f); };
    addAndMakeVisible (redetectButton);

    meter.setBounds (meterArea);
    addAndMakeVisible (meter);

    updateButtons();
    // Starts from the current count, so beats counted before the editor opened do not flash the
    // lamp on the first tick.
    lastBeatCount = effect.meterValues[tempoBeatValue].load (std::memory_order_relaxed);
    startTimer (33);
}

TempoDetectEditor::~TempoDetectEditor()
{
    // The knob bank deletes its entries last to first once the timer is stopped.
    stopTimer();
}

void TempoDetectEditor::updateButtons()
{
    // Without notification, because a notified change would run onClick and write the parameter
    // back from inside a refresh.
    applyButton.setToggleState (effect.param (tempoApplyParam) > 0.5f, juce::dontSendNotification);
    const auto modeText = effect.param (tempoModeParam) > 0.5f ? translate ("ONCE") : translate ("FOLLOW");

    if (modeButton.getButtonText() != modeText)
        modeButton.setButtonText (modeText);

    // Rounding lets a value such as 0.99 still select button 1. A value that rounds outside 0 to 2
    // leaves all three unlit.
    const auto octave = juce::roundToInt (effect.param (tempoOctaveParam));

    for (int i = 0; i < 3; ++i)
        octaveButtons[i].setToggleState (i == octave, juce::dontSendNotification);
}

void TempoDetectEditor::tick()
{
    const auto beats = effect.meterValues[tempoBeatValue].load (std::memory_order_relaxed);

    // Any difference counts as a beat, so several beats between two ticks give one flash, and a
    // count that jumps back gives one too.
    if (beats != lastBeatCount)
    {
        lastBeatCount = beats;
        beatFlash = 1.0f;
    }
    else
    {
        // A fade runs 1.0, 0.8, 0.6, 0.4, 0.2, 0, which takes about 165 ms at 33 ms a tick. A new
        // beat restarts it from full.
        beatFlash = std::max (beatFlash - 0.2f, 0.0f);
    }

    updateButtons();

    // The description is looked at every 16th tick, roughly twice a second, so it does not follow
    // every small movement of the tempo.
    if (++tickCount % 16 == 0)
    {
        const auto text = tempoDescription (effect.meterValues[tempoShownValue].load (std::memory_order_relaxed),
                                            effect.meterValues[tempoLockValue].load (std::memory_order_relaxed) > 0.5f);

        if (text != getDescription())
        {
            setTitle (translate ("Detected tempo"));
            setDescription (text);
        }
    }
}

void TempoDetectEditor::timerCallback()
{
    tick();
    // The lamp, the tempo and the bar all lie in this area; the buttons are child components and
    // repaint themselves when their state changes.
    repaint (displayArea);
}

void TempoDetectEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, displayArea, translate ("DETECTED"), false);
    drawSectionPanel (g, rangeArea, translate ("RANGE"), false);
    drawSectionPanel (g, controlArea, translate ("CONTROL"), false);

    const auto tempo = effect.meterValues[tempoShownValue].load (std::memory_order_relaxed);
    const auto confidence = effect.meterValues[tempoConfidenceValue].load (std::memory_order_relaxed);
    const auto locked = effect.meterValues[tempoLockValue].load (std::memory_order_relaxed) > 0.5f;

    // With the present display area this is 174 x 93 px from (12, 24), below the panel's caption.
    auto room = juce::Rectangle<int> (displayArea.getX() + 8, displayArea.getY() + 20,
                                      std::max (0, displayArea.getWidth() - 16), displayArea.getHeight() - 22);
    // Each call cuts a strip off the top of what is left, so the order of the calls is the layout
    // from top to bottom. The strips add up to 42 + 16 + 4 + 7 + 13 = 82 of the 93 px, and the cap
    // keeps a smaller area from being overdrawn.
    const auto take = [&room] (int h) { return room.removeFromTop (std::min (h, room.getHeight())); };

    g.setFont (boldFont (42.0f));
    g.setColour (locked ? juce::Colours::white : tempo > 0.0f ? tempoLight : tempoGrey);
    g.drawText (tempo > 0.0f ? juce::String (tempo, 1) : juce::String ("--"), take (42), juce::Justification::centred);

    auto statusRow = take (16);
    g.setFont (boldFont (12.0f));
    g.setColour (locked ? juce::Colour (0xff70a0e0) : tempoGrey);
    // The lock is tested first, so a locked tempo reads LOCKED even at zero confidence.
    g.drawText (locked ? translate ("LOCKED") : confidence > 0.0f ? translate ("LISTENING...") : translate ("NO SIGNAL"),
                statusRow.withWidth (150), juce::Justification::centredLeft);

    // The status text takes the first 150 px of the row, so the lamp starts 6 px after it; 2 px
    // above and below centre its 12 px in the 16 px row.
    const auto lamp = juce::Rectangle<float> ((float) statusRow.getX() + 156.0f, (float) statusRow.getY() + 2.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour (0xff1a1a1e));
    g.fillEllipse (lamp);
    // The flash becomes the alpha of the green over the dark disc: 0.6 gives 153, and 0 leaves the
    // disc dark.
    g.setColour (juce::Colour (0xff40c040).withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (beatFlash * 255.0f))));
    g.fillEllipse (lamp.reduced (1.0f));
    g.setColour (juce::Colour (0xff151517));
    g.drawEllipse (lamp, 1.0f);

    // The returned strip is dropped on purpose: it is the gap above the bar.
    take (4);
    const auto bar = take (7).toFloat();
    g.setColour (juce::Colour (0xff1a1a1e));
    g.fillRoundedRectangle (bar, 2.5f);
    g.setColour (tempoConfidenceColour (confidence));
    // The fill grows with the confidence: 0.5 covers 87 of the 174 px. A negative value gives an
    // empty fill instead of a negative width.
    g.fillRoundedRectangle (bar.withWidth (std::max (confidence * bar.getWidth(), 0.0f)), 2.5f);

    g.setFont (boldFont (10.0f));
    g.setColour (tempoGrey);
    g.drawText (translate ("CONFIDENCE"), take (13), juce::Justification::centred);
}

} // namespace ondrel
