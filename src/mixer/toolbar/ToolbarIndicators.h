#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/** The toolbar's external clock indicator: a click opens the sync menu. Message thread. */
class SyncIndicator : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    SyncIndicator();

    /** Called on any mouse press. */
    std::function<void()> onClick;
    /** 0 external sync off, 1 waiting, 2 receiving but stopped, 3 receiving and following. */
    int state = 0;
    /** The external clock listens to MIDI time code rather than MIDI beat clock. */
    bool timeCode = false;

    /** "Sync" while off, else "MTC" or "EXT" (translated). */
    juce::String labelText() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
};

//==============================================================================
/** The toolbar's sample-rate indicator: a click opens the sample-rate menu. Message thread. */
class SampleRateIndicator : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    SampleRateIndicator();

    /** Shows the device's rate in Hz (0 = no device). */
    void setRate (double hz);

    /** Called on any mouse press. */
    std::function<void()> onClick;
    double rate = 0.0;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
};

//==============================================================================
/** The toolbar's undo or redo arrow. Message thread. */
class UndoRedoButton : public juce::Button
{
public:
    /** kind 0 = undo, 1 = redo. */
    explicit UndoRedoButton (int kind);

    const bool isRedo;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

//==============================================================================
namespace RetroUi
{
    /** One of the recorder's five transport buttons. Message thread. */
    class TransportButton : public juce::Button,
                            private juce::Timer
    {
    public:
        enum Kind { record = 0, play = 1, stop = 2, rewind = 3, forward = 4 };

        /** `name` is the button's untranslated title ("Record", "Play", ...). */
        TransportButton (int kind, const juce::String& name);
        ~TransportButton() override;

        /** Lights the button (Record: recording; Play: playing). */
        void setActive (bool on);

        const int kind;
        bool active = false;
        bool blinkOn = true;
        /** Called on a press with the right button. */
        std::function<void()> onRightClick;

        /** One step of the 500 ms blink: toggles `blinkOn` and repaints. */
        void blinkTick();
        /** Whether the blink runs, and its period in ms. */
        bool isBlinking() const noexcept { return isTimerRunning(); }
        int blinkPeriodMs() const noexcept { return getTimerInterval(); }

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        void timerCallback() override { blinkTick(); }
    };
}

} // namespace ondrel
