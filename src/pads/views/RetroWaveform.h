#pragma once

#include "pads/RetroPlayer.h"
#include "pads/TakeLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel::RetroUi
{

//==============================================================================
/**
    The waveform of the take loaded into the player, with the play head and the
    position: one peak a pixel column, computed when the view is resized (from the take's
    overview when it has one, so that a long take costs no pass over it); a click or a
    drag seeks. Repaints on its 33 ms timer only when the position moved by 1/100 s.
    Message thread.
*/
class Waveform final : public juce::Component,
                       private juce::Timer
{
public:
    Waveform (std::shared_ptr<const RetroRecorder::Take> take, RetroPlayer* player,
              std::shared_ptr<const TakeOverview> overview = {});
    ~Waveform() override;

    /** One peak per column: column x of `columns` covers frames floor (x len / columns)
        up to max (floor ((x + 1) len / columns), floor (x len / columns) + 1), cut at
        len; its peak is the largest absolute sample of either channel there. With the
        take's overview, the whole blocks of a column come from it (the same peaks). */
    static void computePeaks (const RetroRecorder::Take& take, int columns, std::vector<float>& peaks,
                              const TakeOverview* overview = nullptr);

    /** The take's length in seconds (0 without a rate). */
    double lengthSeconds() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    std::shared_ptr<const RetroRecorder::Take> take;
    std::shared_ptr<const TakeOverview> overview;
    RetroPlayer* player = nullptr;
    /** Set by the recorder window: seeks the player to the seconds. */
    std::function<void (double seconds)> onSeek;
    std::vector<float> peaks;
    int lastCentis = -1;

private:
    void timerCallback() override;
    void seekAt (float x);
    double positionSeconds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};

} // namespace ondrel::RetroUi
