#pragma once

#include "strip/widgets/FaderSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    The dB readout under the fader (ChannelStrip::FaderValueBox): "-inf", the level with
    one decimal, or "CC?" while the fader learns. A double-click types a level (Return or
    leaving the field applies it, Escape does not); the wheel steps the fader without
    Shift. Message thread.
*/
class FaderValueBox : public juce::Component,
                      private juce::Slider::Listener
{
public:
    /** A readout bound to `fader`, which must outlive it. */
    explicit FaderValueBox (FaderSlider& fader);
    ~FaderValueBox() override;

    /** Shows "CC?" while set (the fader's learn is armed). */
    void setLearning (bool shouldShowLearning);
    bool isLearning() const noexcept { return learning; }

    /** The text shown now. */
    juce::String shownText() const;

    /** The readout text of a level: "-inf" at or below -59.95 dB, else one decimal. */
    static juce::String levelText (double db);

    /** The level a typed text sets, clamped to -60..+6: -60 for "-i..." and "inf"; the
        number the text begins with; nothing for any other text. */
    static std::optional<double> parseTypedLevel (const juce::String& text);

    /** Opens the typed entry, as a double-click does. */
    void beginEditing();

    /** Closes the typed entry; with `apply`, sets the typed level (synchronous notification). */
    void finishEditing (bool apply);

    /** The typed-entry editor (hidden except while editing). */
    juce::TextEditor& getEditor() noexcept { return editor; }

    //==============================================================================
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;

    FaderSlider& fader;
    bool learning = false;
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderValueBox)
};

} // namespace ondrel::StripWidgets
