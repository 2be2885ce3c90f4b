#pragma once

#include "effects/space/HarmonizerEffect.h"
#include "effectui/KeySourceBox.h"
#include "effectui/OutLevelMeter.h"
#include "effectui/panels/KnobBank.h"
#include "ui/ArrowSafeComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The Harmonizer's editor, 983 x 433 and fixed: the INPUT section (the sung note with
    its tuning bar, the range buttons, the latency and the gate), HARMONY (mode and key
    mode buttons, key and scale, the key line, the chord box with its twelve pitch-class
    bars, the chord source and the chord response), VOICES (the count and four voice rows
    with interval, mute, solo, the note sung and level and pan), TONE and OUTPUT, and the
    output meter. Buttons never toggle themselves: their states come from syncFromEffect.

    Every 33 ms it copies the effect's status once, shows each voice's note when it
    changed and repaints the pitch box and the HARMONY section; every 15th tick it
    resynchronises all controls. Message thread; the effect outlives the editor.
*/
class HarmonizerEditor : public juce::Component,
                         public juce::Timer
{
public:
    static constexpr int editorWidth = 983;
    static constexpr int editorHeight = 433;
    static constexpr int numVoices = 4;

    using KnobCell = KnobBank::Item;

    /** One voice row's controls. */
    struct VoiceRow
    {
        juce::Label nameLabel, intervalLabel, descriptionLabel, noteLabel;
        juce::TextButton downButton { "-" }, upButton { "+" }, muteButton { "M" }, soloButton { "S" };
        KnobCell* level = nullptr;
        KnobCell* pan = nullptr;
        int shownNote = -2;
        int shownInterval = 1000;
        int shownMode = -1;
    };

    static const juce::Rectangle<int> inputArea, harmonyArea, voicesArea, toneArea, outputArea, meterArea,
                                      pitchBox, latencyArea, keyLineArea, chordBox, chordCaptionArea;

    explicit HarmonizerEditor (HarmonizerEffect& effect);
    ~HarmonizerEditor() override;

    /** The value label's text: "Off" for Dry and Harmony at or below -59.9 dB, else the
        parameter's own text. */
    juce::String valueText (int paramIndex, double value) const;

    /** Brings every button, combo, knob and label up to the effect's values. */
    void syncFromEffect();

    /** The interval value and description labels of every voice, from Mode and the
        intervals. */
    void updateIntervalTexts();

    /** Key Mode := Auto or Manual, resynchronises and announces the key mode. */
    void setKeyMode (bool automatic);

    /** After a key or scale choice: in Auto, switches to Manual and announces it. */
    void keyChoiceChanged();

    //==============================================================================
    /** "+4 st" in Fixed mode, "+4" otherwise; "-3 st" or "-3". */
    static juce::String intervalValueText (int mode, int interval);

    /** The sung note's cents off its note, or 0 without a voiced note. */
    static float centsOf (const HarmonizerStatus& status) noexcept;

    /** The tuning marker's centre x over a pitch box: half the track is 50 cents. */
    static float tuningMarkerX (juce::Rectangle<int> box, float cents) noexcept;

    /** Green within 12 cents, amber beyond. */
    static juce::Colour tuningMarkerColour (float cents) noexcept;

    /** "Latency 10.0 ms". */
    static juce::String latencyText (const HarmonizerStatus& status);

    /** "Key: D minor  (auto 80%)", "Key: C major  (manual)" or "Key: --". */
    static juce::String keyLineText (const HarmonizerStatus& status);

    /** The chord box's name: "N.C." or the root with its suffix. */
    static juce::String chordText (const HarmonizerStatus& status);

    /** The height of pitch-class bar i in a chord box of usable height h. */
    static int pitchClassBarHeight (const HarmonizerStatus& status, int i, int h) noexcept;

    //==============================================================================
    const HarmonizerStatus& getStatus() const noexcept { return status; }
    VoiceRow& getVoiceRow (int v) { return *voiceRows[(size_t) v]; }
    KnobCell* findKnobCell (int paramIndex) const noexcept;
    const KnobBank::Items& getKnobCells() const noexcept { return knobBank.getItems(); }
    KeySourceBox& getChordSource() noexcept { return chordSource; }
    OutLevelMeter& getOutputMeter() noexcept { return outputMeter; }
    int getTickCount() const noexcept { return tickCount; }

    std::array<juce::TextButton, 3> rangeButtons, modeButtons;
    std::array<juce::TextButton, 2> keyModeButtons;
    std::array<juce::TextButton, 4> countButtons;
    ArrowSafeComboBox keyCombo, scaleCombo;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    void buildInput();
    void buildHarmony();
    void buildVoices();
    KnobCell& addKnob (int paramIndex, juce::Rectangle<int> area, bool showName, int unused = 0);
    void setChoiceButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip);
    void store (int paramIndex, float value);
    juce::String keyModeAnnouncement() const;
    void paintPitchBox (juce::Graphics& g) const;
    void paintChordBox (juce::Graphics& g) const;

    HarmonizerEffect& effect;
    HarmonizerStatus status;
    OutLevelMeter outputMeter;
    KeySourceBox chordSource;
    KnobBank knobBank;
    std::vector<std::unique_ptr<VoiceRow>> voiceRows;
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonizerEditor)
};

} // namespace ondrel
