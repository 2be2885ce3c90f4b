/*
 * Builds and lays out the recorder's controls and keeps them current from one 50 ms timer. Clicks
 * go to the take, player and list methods or to the host's callbacks; timerCallback then polls the
 * loader, the take and the player and updates the labels, the loading row and the loop.
 * takeRecording decides whether REC and STOP act on a take and whether a tick shows recording or
 * playback, and wasPlaying carries the playing state from one tick to the next. The loader must
 * exist before the timer starts, since each tick asks it for its state. Window owns one Content
 * and gives it a place on the desktop.
 */
#include "pads/views/RecorderUi.h"

#include "core/Translation.h"
#include "pads/RetroTakes.h"
#include "ui/KeyText.h"

#include <algorithm>

namespace ondrel
{
namespace
{
const juce::Colour recorderBackground (0xff38383c), recorderBars (0xff2a2a2e), recorderLines (0xff151517),
    recorderDark (0xff1a1a1e), recorderText (0xffd8d8dc), recorderDimText (0xff909098);

juce::String playerOutputHint()
{
    return translate ("Output: choose \"Player\" in a channel's INPUT (or tick it on top of the input).");
}
} // namespace

//==============================================================================
RecorderUi::Content::VolumeSlider::VolumeSlider()
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight)
{
}

void RecorderUi::Content::VolumeSlider::lookAndFeelChanged()
{
    // The base call goes first because it makes the new text box; a title set before it would go
    // to the box being replaced.
    juce::Slider::lookAndFeelChanged();
    titleTextBox();
}

void RecorderUi::Content::VolumeSlider::titleTextBox()
{
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->setTitle ("Playback volume in dB");
}

//==============================================================================
RecorderUi::Content::Content (Host h, Clock& c) : host (std::move (h)), clock (c), dialogs (PadDialogs::create (*this))
{
    formats.registerBasicFormats();
    setTitle (translate ("Player"));

    for (auto* label : { &sourceCaption, &volumeCaption })
    {
        label->setColour (juce::Label::textColourId, recorderDimText);
        addAndMakeVisible (*label);
    }
    sourceCaption.setText (translate ("Source"), juce::dontSendNotification);
    volumeCaption.setText (translate ("Volume"), juce::dontSendNotification);

    addAndMakeVisible (sourceBox);
    sourceBox.setTitle (translate ("Recording source"));
    sourceBox.onChange = [this]
    {
        // Item ids are the index in shownSources plus one, because a ComboBox uses id 0 for no
        // selection. That case gives -1 here and is dropped by the range check.
        const auto index = sourceBox.getSelectedId() - 1;
        if (juce::isPositiveAndBelow (index, (int) shownSources.size()) && host.setSource)
            host.setSource (shownSources[(size_t) index].code);
    };

    addAndMakeVisible (outputButton);
    outputButton.setTitle (translate ("Player output"));
    outputButton.setTooltip (translate ("Where the take is sent: also straight to the Master, Groups, Buses or hardware outputs (tick one or more), besides the INPUT \"Player\" of a channel."));
    outputButton.onClick = [this]
    {
        if (host.showOutputMenu)
            host.showOutputMenu (outputButton);
    };

    addAndMakeVisible (volumeSlider);
    volumeSlider.setTitle (translate ("Playback volume"));
    volumeSlider.setRange (-60.0, 6.0, 0.1);
    volumeSlider.setTextValueSuffix (" dB");
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 62, 20);
    volumeSlider.setDoubleClickReturnValue (true, 0.0);
    // The player keeps its volume across windows: the slider opens where it stands.
    volumeSlider.setValue (host.player != nullptr ? RetroPlayer::decibelsOfGain (host.player->volume.load()) : 0.0,
                           juce::dontSendNotification);
    // Virtual calls made while the Slider base is being constructed do not reach the override
    // above, so the title is also set here.
    volumeSlider.titleTextBox();
    volumeSlider.onValueChange = [this] { volumeMoved(); };

    const std::pair<juce::TextButton*, const char*> transport[] = {
        { &recButton, "Record" }, { &stopButton, "Stop" }, { &playButton, "Play" }, { &loopButton, "Loop" }
    };
    for (const auto& [button, title] : transport)
    {
        addAndMakeVisible (*button);
        button->setTitle (translate (title));
    }
    recButton.setButtonText ("REC");
    stopButton.setButtonText ("STOP");
    playButton.setButtonText ("PLAY");
    loopButton.setButtonText ("LOOP");
    // LOOP needs no click handler: timerCallback reads its toggle state when playback ends.
    loopButton.setClickingTogglesState (true);
    recButton.onClick = [this]
    {
        if (takeRecording)
            stopTake();
        else
            startTake();
    };
    stopButton.onClick = [this] { stopPressed(); };
    playButton.onClick = [this] { playSelection(); };

    addAndMakeVisible (elapsedLabel);
    elapsedLabel.setTitle (translate ("Elapsed recording time"));
    elapsedLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    elapsedLabel.setJustificationType (juce::Justification::centredLeft);
    elapsedLabel.setColour (juce::Label::textColourId, recorderText);

    addAndMakeVisible (positionLabel);
    positionLabel.setJustificationType (juce::Justification::centredRight);
    positionLabel.setColour (juce::Label::textColourId, recorderDimText);

    addAndMakeVisible (takeList);
    takeList.setTitle (translate ("Takes"));
    takeList.setModel (this);
    takeList.setMultipleSelectionEnabled (true);
    takeList.setRowHeight (26);
    takeList.setColour (juce::ListBox::backgroundColourId, recorderBackground);

    addAndMakeVisible (messageLine);
    messageLine.setFont (juce::Font (12.0f));
    messageLine.setColour (juce::Label::textColourId, recorderDimText);
    messageLine.setText (playerOutputHint(), juce::dontSendNotification);

    // Both can be replaced after construction; these defaults ask the system.
    freeBytesOf = [] (const juce::File& f) { return f.getBytesFreeOnVolume(); };
    memoryMegabytes = [] { return juce::SystemStats::getMemorySizeInMegabytes(); };

    // Comes before the calls below because isLoadingTake() and loadingTakeFile() use the loader
    // without a null check.
    makeLoader ({});
    fillSources();
    updateOutputButton();
    refreshTakes();
    setSize (820, 560);
    startTimer (50);
}

RecorderUi::Content::~Content()
{
    // The timer goes first so that no tick pumps a take that is being ended. The take is then
    // completed while the writer and the host's callbacks still exist, since members are destroyed
    // after this body.
    stopTimer();
    finishTake (false);
    takeList.setModel (nullptr);
}

//==============================================================================
void RecorderUi::Content::fillSources()
{
    std::vector<SourceOption> offered;
    if (host.sources)
        offered = host.sources();
    else
        offered.push_back ({ 0, "Master", true });

    shownSources.clear();
    // Sources without a name are left out here, before ids are given out, so that box ids and
    // shownSources stay in step.
    for (auto& option : offered)
        if (option.name.isNotEmpty())
            shownSources.push_back (option);

    const auto current = host.currentSource ? host.currentSource() : 0;
    sourceBox.clear (juce::dontSendNotification);
    // Id 1 remains when no shown source has the current code. With the codes 0, 5 and 7 and 7 as
    // the current one, the third item is selected.
    int selected = 1;
    for (size_t i = 0; i < shownSources.size(); ++i)
    {
        sourceBox.addItem (shownSources[i].name, (int) i + 1);
        if (shownSources[i].code == current && selected == 1)
            selected = (int) i + 1;
    }
    // No notification, so that filling the box does not call host.setSource with the source it has
    // just read.
    if (! shownSources.empty())
        sourceBox.setSelectedId (selected, juce::dontSendNotification);
}

void RecorderUi::Content::updateOutputButton()
{
    // Polled on each tick, so a destination chosen in the output menu shows up here without a
    // callback from the host.
    const auto text = translate ("Output: {1}  v",
                                 (host.outputLabel ? host.outputLabel() : translate ("Channel only")));
    if (outputButton.getButtonText() != text)
        outputButton.setButtonText (text);
}

void RecorderUi::Content::setMessage (const juce::String& text)
{
    messageLine.setText (text, juce::dontSendNotification);
}

juce::int64 RecorderUi::Content::freeBytesAt (const juce::File& file) const
{
    // Falls back to the file's own volume query when freeBytesOf has been set to an empty
    // function.
    return freeBytesOf ? freeBytesOf (file) : file.getBytesFreeOnVolume();
}

void RecorderUi::Content::volumeMoved()
{
    if (host.player != nullptr)
        host.player->volume.store (RetroPlayer::gainOfDecibels (volumeSlider.getValue()));
}

// STOP ends a take if one is recording, otherwise stops playback, and with playback already
// stopped returns to the start of the take.
void RecorderUi::Content::stopPressed()
{
    if (takeRecording)
        stopTake();
    else if (auto* player = host.player)
    {
        if (player->isPlayingTake())
            player->stop();
        else
            player->seek (0.0);
    }
    // Without this, a stop in the last 0.1 s with LOOP on would look to the next tick like a take
    // that ran out, and it would start again.
    wasPlaying = false;
}

//==============================================================================
void RecorderUi::Content::resized()
{
    const int w = getWidth(), h = getHeight();

    // The top row: the source and the output from the left, the volume group taking
    // what is left of its 260 px on the right.
    auto top = juce::Rectangle<int> (12, 8, std::max (0, w - 24), 28);
    sourceCaption.setBounds (top.removeFromLeft (48));
    sourceBox.setBounds (top.removeFromLeft (200));
    top.removeFromLeft (8);
    outputButton.setBounds (top.removeFromLeft (190));
    // At a width of 820 the row has 796 px, the source and output parts use 446, and the group
    // gets its full 260 of the 350 left. At 620 only 150 are left: the caption keeps 52 and the
    // slider shrinks to 98.
    auto volume = top.removeFromRight (std::min (260, top.getWidth()));
    volumeCaption.setBounds (volume.removeFromLeft (52));
    volumeSlider.setBounds (volume.removeFromLeft (208));

    // The buttons start at 12, 100, 188 and 276, so the last one ends at 358, clear of the elapsed
    // time at 370.
    int x = 12;
    for (auto* button : { &recButton, &stopButton, &playButton, &loopButton })
    {
        button->setBounds (x, 50, 82, 32);
        x += 88;
    }
    elapsedLabel.setBounds (370, 50, 86, 32);
    positionLabel.setBounds (456, 50, std::max (0, w - 468), 32);

    waveArea = { 0, 88, w, 120 };
    headerArea = { 0, 209, w, 22 };
    // The 257 px are the 231 above the list and 26 below it for the message line. At a height of
    // 560 the list gets 303 px and ends at 534, and the message starts at 536. The lower bound of
    // 0 keeps a very small window from giving a negative height.
    takeList.setBounds (0, 231, w, std::max (0, h - 257));
    messageLine.setBounds (12, h - 24, std::max (0, w - 24), 22);

    if (waveformView != nullptr)
        waveformView->setBounds (waveArea);
}

void RecorderUi::Content::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (recorderBackground);
    g.setColour (recorderBars);
    g.fillRect (0, 0, w, 88);
    g.fillRect (headerArea);
    g.setColour (recorderLines);
    g.fillRect (0, 87, w, 1);
    g.fillRect (headerArea.getX(), headerArea.getBottom() - 1, headerArea.getWidth(), 1);

    // The waveform is a child component that covers this area itself, so the placeholder is drawn
    // just while there is none.
    if (waveformView == nullptr)
    {
        g.setColour (recorderDark);
        g.fillRect (waveArea);
        g.setColour (recorderDimText);
        g.setFont (juce::Font (12.0f));
        g.drawText (takeRecording ? translate ("Recording...") : translate ("Select a take, or press REC"), waveArea,
                    juce::Justification::centred);
    }

    g.setColour (recorderDimText);
    g.setFont (juce::Font (11.0f));
    const int y = headerArea.getY(), hh = headerArea.getHeight();
    g.drawText (translate ("Take (newest first)"), 12, y, w - 400, hh, juce::Justification::centredLeft);
    g.drawText (translate ("Length"), w - 330, y, 70, hh, juce::Justification::centredLeft);
    g.drawText (translate ("Date"), w - 250, y, 200, hh, juce::Justification::centredLeft);
}

void RecorderUi::Content::timerCallback()
{
    updateOutputButton();
    // A load can wait for the player to let go of its old take, so each tick tries again.
    startPendingLoad();

    // The loading row follows the load in whole percents.
    const auto percent = isLoadingTake() ? (int) (loader->progress() * 100.0) : -1;
    // -1 stands for no load. Progress is cut to whole percents, so 0.424 and 0.428 both give 42
    // and the second one repaints nothing.
    if (percent != shownLoadPercent)
    {
        shownLoadPercent = percent;
        repaintRowOf (loadingTakeFile());
    }

    if (takeRecording)
    {
        pumpTake();
        // Asked again because the flag may have changed in pumpTake(). If the take has ended, the
        // tick goes on to clear the elapsed time and show playback.
        if (takeRecording)
        {
            const auto limit = host.maxTakeSeconds ? host.maxTakeSeconds() : 0.0;
            elapsedLabel.setText (formatMinutesSeconds (takeSeconds), juce::dontSendNotification);
            positionLabel.setText ("REC  " + formatMinutesSeconds (takeSeconds)
                                       + (limit > 0.0 ? " / " + formatMinutesSeconds (limit) : juce::String()),
                                   juce::dontSendNotification);
            repaint();
            // Playback labels and looping are skipped during a take; positionLabel shows the
            // recording instead.
            return;
        }
    }

    if (elapsedLabel.getText().isNotEmpty())
        elapsedLabel.setText ({}, juce::dontSendNotification);

    auto* player = host.player;
    if (player == nullptr || loaded == nullptr)
        return;

    const bool playing = player->isPlayingTake();
    // Frames over rate: 96000 frames at 48000 Hz are 2 s. An unset rate gives 0 instead of a
    // division by zero.
    const double length = loaded->sampleRate > 0.0 ? loaded->buffer.getNumSamples() / loaded->sampleRate : 0.0;
    const double position = player->positionSeconds();
    positionLabel.setText (formatMinutesSeconds (position) + " / " + formatMinutesSeconds (length), juce::dontSendNotification);

    // The take ran out if it played on the last tick, does not now, and stands within 0.1 s of its
    // end; a stop further back does not restart it. wasPlaying stays true in this branch, so a
    // take short enough to end before the next tick is still seen as ended and loops again.
    if (wasPlaying && ! playing && loopButton.getToggleState() && position >= length - 0.1)
    {
        player->seek (0.0);
        player->play();
    }
    else
    {
        wasPlaying = playing;
    }
}

//==============================================================================
RecorderUi::Window::Window (Host host, juce::Component* owner)
    : juce::DocumentWindow (translate ("Player"), juce::Colour (0xff38383c), juce::DocumentWindow::closeButton, false)
{
    // Everything is set before the window goes on the desktop: on Linux each of these
    // calls on a desktop window makes its peer again.
    setUsingNativeTitleBar (true);
    // The window deletes the content with itself. The content has already set its size to 820 x
    // 560, and true makes the window fit it, which the placement below relies on.
    setContentOwned (new Content (std::move (host)), true);
    setResizable (true, false);
    setResizeLimits (620, 420, 1600, 1200);

    if (owner != nullptr)
    {
        const auto centre = owner->getScreenBounds().getCentre();
        // 410 and 280 are half of the content's 820 x 560. An owner centred at 960, 540 puts the
        // window's top left at 550, 260.
        setTopLeftPosition (centre.x - 410, centre.y - 280);
    }
    else
    {
        centreWithSize (getWidth(), getHeight());
    }

    addToDesktop();
    setVisible (true);
    toFront (true);
}

RecorderUi::Window::~Window() = default;

void RecorderUi::Window::closeButtonPressed()
{
    if (onClose)
        onClose();
    else
        setVisible (false);
}

bool RecorderUi::Window::keyPressed (const juce::KeyPress& key)
{
    if (! isCloseWindowKey (key))
        return juce::DocumentWindow::keyPressed (key);

    closeButtonPressed();
    return true;
}

RecorderUi::Content& RecorderUi::Window::content() const
{
    // The cast holds because the constructor installs a Content and nothing in this class replaces
    // it.
    return *static_cast<Content*> (getContentComponent());
}

} // namespace ondrel
