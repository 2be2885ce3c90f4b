/*
 * Builds two panels over a host made of callbacks: one lists, plays and starts recordings, the
 * other edits the recording settings. User actions go out through the callbacks, and values come
 * back by being asked for, on each refresh and, in the recorder panel, on a half-second timer. In
 * both, a menu id is a position in shownSources plus one, so the menu and that list are refilled
 * together. A chosen take goes from its row in takeFiles through a format reader into a new
 * buffer, which is handed to the player.
 */
#include "pads/RecorderUi.h"

#include "core/Translation.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace ondrel
{
namespace
{
const juce::Colour panelColour (0xff2a2a2e), textColour (0xffd8d8dc), dimText (0xff909098);

// The test ignores case, so "TAKE.WAV" is listed too.
bool isRecordingFile (const juce::File& f)
{
    return f.hasFileExtension ("wav;aif;aiff");
}

/** The source menu's items: the sources in their order, ids from 1. */
void fillSources (juce::ComboBox& box, const std::vector<RecordSource>& sources, int current)
{
    // Clearing and selecting send no notification, else filling the menu would run onChange and
    // set the host's source again.
    box.clear (juce::dontSendNotification);
    for (size_t i = 0; i < sources.size(); ++i)
        box.addItem (sources[i].name, (int) i + 1);
    // When no source has the current code, nothing is selected and the id stays 0, which onChange
    // turns into index -1 and ignores.
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].code == current)
            box.setSelectedId ((int) i + 1, juce::dontSendNotification);
}
} // namespace

//==============================================================================
RecorderUi::Content::Content (Host h) : host (std::move (h))
{
    for (auto* b : { &recordButton, &stopButton, &playButton, &outputButton, &folderButton })
        addAndMakeVisible (*b);
    recordButton.setButtonText (translate ("Rec"));
    stopButton.setButtonText (translate ("Stop"));
    playButton.setButtonText (translate ("Play"));
    folderButton.setButtonText (translate ("Show folder"));

    addAndMakeVisible (sourceBox);
    sourceBox.setTitle (translate ("Recording source"));
    addAndMakeVisible (takeList);
    takeList.setModel (this);
    takeList.setTitle (translate ("Recordings"));
    takeList.setColour (juce::ListBox::backgroundColourId, panelColour);

    // Each callback is tested before use, because calling an empty std::function throws.
    recordButton.onClick = [this] { if (host.startRecording) host.startRecording(); };
    stopButton.onClick = [this]
    {
        // Playback comes first: while a take plays, Stop ends only that, and a recording under way
        // goes on until Stop is pressed with no take playing.
        if (host.player != nullptr && host.player->isPlayingTake())
            host.player->stop();
        else if (host.stopRecording)
            host.stopRecording();
    };
    playButton.onClick = [this] { playSelected(); };
    outputButton.onClick = [this] { if (host.outputMenu) host.outputMenu (outputButton); };
    folderButton.onClick = [this]
    {
        if (host.folder)
            host.folder().revealToUser();
    };
    sourceBox.onChange = [this]
    {
        // The index is looked up in the list the menu was filled from, not in a new
        // host.sources(), whose order may have changed since.
        const auto index = sourceBox.getSelectedId() - 1;
        if (index >= 0 && index < (int) shownSources.size() && host.setSource)
            host.setSource (shownSources[(size_t) index].code);
    };

    refreshSources();
    refreshTakes();
    setSize (420, 360);
    startTimer (500);
}

RecorderUi::Content::~Content()
{
    // takeFiles is declared after takeList and so is destroyed before it; detaching the model
    // first keeps the list from asking for rows that are gone.
    takeList.setModel (nullptr);
}

// Without a source callback the selected code is 0, the Master.
void RecorderUi::Content::refreshSources()
{
    shownSources = host.sources ? host.sources() : std::vector<RecordSource> {};
    fillSources (sourceBox, shownSources, host.source ? host.source() : 0);
}

// The default, empty file is not in the list, so indexOf gives -1 and the selection falls to row
// 0, the newest take. The same happens for a file that was filtered out or has been deleted.
void RecorderUi::Content::refreshTakes (const juce::File& file)
{
    takeFiles.clear();
    if (host.folder)
        for (const auto& entry : juce::RangedDirectoryIterator (host.folder(), false, "*", juce::File::findFiles))
            if (isRecordingFile (entry.getFile()))
                takeFiles.add (entry.getFile());

    // Equal times fall back to the name, descending, so the order doesn't depend on how the
    // directory is walked. Names compare character by character: "Take 9" comes before "Take 10".
    std::stable_sort (takeFiles.begin(), takeFiles.end(), [] (const juce::File& a, const juce::File& b)
                      {
                          const auto ta = a.getLastModificationTime(), tb = b.getLastModificationTime();
                          return ta != tb ? ta > tb : a.getFileName() > b.getFileName();
                      });
    // updateContent must come before selectRow, which accepts only rows within the count the list
    // already knows. The repaint covers rows whose file changed while the count stayed the same.
    takeList.updateContent();
    takeList.selectRow (std::max (0, takeFiles.indexOf (file)));
    takeList.repaint();
}

bool RecorderUi::Content::playSelected()
{
    // The row is -1 when nothing is selected, as with an empty folder, and the range check turns
    // that into false.
    const auto row = takeList.getSelectedRow();
    if (host.player == nullptr || ! juce::isPositiveAndBelow (row, takeFiles.size()))
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (takeFiles[row]));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    // The whole take is held in memory, so its length is capped. With no maximum set, a 20 minute
    // file at 48000 Hz is cut to 300 × 48000 = 14,400,000 frames, about 115 MB as two float
    // channels. The minimum is taken in 64 bits before narrowing to int.
    const auto limitSeconds = host.maxTakeSeconds && host.maxTakeSeconds() > 0 ? host.maxTakeSeconds() : 300;
    const auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * limitSeconds));
    auto take = std::make_shared<RetroRecorder::Take>();
    take->sampleRate = reader->sampleRate;
    take->buffer.setSize (2, frames);
    // A mono file fills both channels, as the reader copies its one channel into the second; of
    // more than two channels the first two are used.
    reader->read (&take->buffer, 0, frames, 0, true, true);

    // The buffer is filled before the player gets it, and take must not be used after the move.
    host.player->load (std::move (take));
    host.player->play();
    if (host.takeLoaded)
        host.takeLoaded (takeFiles[row]);
    return true;
}

void RecorderUi::Content::timerCallback()
{
    // The button follows the recorder's own state, not the click, so a recording started or
    // stopped elsewhere shows here within half a second.
    const bool on = host.recorder != nullptr && host.recorder->isEnabled();
    recordButton.setToggleState (on, juce::dontSendNotification);
    playButton.setEnabled (! takeFiles.isEmpty());
    if (host.outputSummary)
        if (const auto text = translate ("Output: ") + host.outputSummary(); outputButton.getButtonText() != text)
            outputButton.setButtonText (text);
}

void RecorderUi::Content::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list keeps its own row count until updateContent, so a row can briefly lie past the end
    // of takeFiles.
    if (! juce::isPositiveAndBelow (row, takeFiles.size()))
        return;
    if (selected)
        g.fillAll (juce::Colour (0xff3a5a8a));
    g.setColour (textColour);
    g.setFont ((float) height * 0.55f);
    g.drawText (takeFiles[row].getFileNameWithoutExtension(), 6, 0, width - 12, height, juce::Justification::centredLeft);
}

void RecorderUi::Content::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // playSelected reads the list's selection and takes no row, so the row has to be selected
    // first.
    takeList.selectRow (row);
    playSelected();
}

void RecorderUi::Content::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto top = area.removeFromTop (28);
    sourceBox.setBounds (top.removeFromLeft (top.getWidth() / 2).reduced (2, 0));
    outputButton.setBounds (top.reduced (2, 0));
    area.removeFromTop (6);
    auto buttons = area.removeFromBottom (28);
    // At the initial width of 420 the row is 404 wide and each button gets 101, less 2 on either
    // side; a remainder of up to 3 pixels stays empty at the right.
    const auto w = buttons.getWidth() / 4;
    for (auto* b : { &recordButton, &stopButton, &playButton, &folderButton })
        b->setBounds (buttons.removeFromLeft (w).reduced (2, 0));
    area.removeFromBottom (6);
    takeList.setBounds (area);
}

void RecorderUi::Content::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff38383c));
    if (takeFiles.isEmpty())
    {
        g.setColour (dimText);
        g.drawText (translate ("No recordings yet. Press Rec, play something, then Stop."), takeList.getBounds(),
                    juce::Justification::centred);
    }
}

//==============================================================================
RecorderUi::Window::Window (Host host, juce::Component* owner)
    : juce::DocumentWindow (translate ("Recorder"), juce::Colour (0xff2a2a2e), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    // The window owns the content and takes its size from it, which has to happen before centring
    // uses that size.
    setContentOwned (new Content (std::move (host)), true);
    if (owner != nullptr)
        centreAroundComponent (owner, getWidth(), getHeight());
    setVisible (true);
}

RecorderUi::Window::~Window() = default;

void RecorderUi::Window::closeButtonPressed()
{
    // Without onClose the window is only hidden: its content lives on and the timer keeps running.
    if (onClose)
        onClose();
    else
        setVisible (false);
}

RecorderUi::Content& RecorderUi::Window::content() const
{
    // The cast holds because the constructor installs a Content; setting another type of content
    // component would break it.
    return *static_cast<Content*> (getContentComponent());
}

//==============================================================================
RecordingSetupWindow::Content::Content (RecordingSetupHost h) : host (std::move (h))
{
    // The list's type is spelled out because pointers to different component classes have no
    // common type to deduce.
    for (auto* c : std::initializer_list<juce::Component*> { &sourceBox, &formatBox, &maxTimeBox, &folderLabel,
                                                             &folderButton, &outputButton, &retroToggle })
        addAndMakeVisible (*c);

    sourceBox.setTitle (translate ("Recording source"));
    formatBox.setTitle (translate ("File format"));
    formatBox.addItem ("WAV", 1);
    formatBox.addItem ("AIFF", 2);
    maxTimeBox.setTitle (translate ("Maximum record time"));
    // Ids are positions plus one, since 0 means no selection: choices of 0, 5 and 10 minutes get
    // ids 1, 2 and 3, and onChange subtracts the one again.
    for (int i = 0; i < host.maxMinuteChoices.size(); ++i)
    {
        const auto minutes = host.maxMinuteChoices[i];
        maxTimeBox.addItem (minutes == 0 ? translate ("No limit") : juce::String (minutes) + translate (" minutes"), i + 1);
    }
    folderButton.setButtonText (translate ("Choose folder..."));
    retroToggle.setButtonText (translate ("Retrospective Record (always recording)"));
    folderLabel.setColour (juce::Label::textColourId, textColour);

    sourceBox.onChange = [this]
    {
        const auto index = sourceBox.getSelectedId() - 1;
        if (index >= 0 && index < (int) shownSources.size() && host.setSource)
            host.setSource (shownSources[(size_t) index].code);
    };
    formatBox.onChange = [this] { if (host.setAiff) host.setAiff (formatBox.getSelectedId() == 2); };
    maxTimeBox.onChange = [this]
    {
        const auto index = maxTimeBox.getSelectedId() - 1;
        if (juce::isPositiveAndBelow (index, host.maxMinuteChoices.size()) && host.setMaxMinutes)
            host.setMaxMinutes (host.maxMinuteChoices[index]);
    };
    folderButton.onClick = [this] { if (host.chooseFolder) host.chooseFolder(); };
    retroToggle.onClick = [this] { if (host.setRetroRecord) host.setRetroRecord (retroToggle.getToggleState()); };
    outputButton.setButtonText (translate ("Player outputs..."));
    outputButton.onClick = [this]
    {
        if (! host.playerOutputMenu)
            return;
        // The menu returns at once and answers later, when this panel may be gone, so the callback
        // reaches it only through the SafePointer. A result of 0 means the menu was dismissed.
        host.playerOutputMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&outputButton),
                                               [safe = juce::Component::SafePointer<Content> (this)] (int result)
                                               {
                                                   if (safe != nullptr && result != 0 && safe->host.playerOutputResult)
                                                       safe->host.playerOutputResult (result);
                                               });
    };

    refresh();
    setSize (460, 260);
}

// Every value is set without notification, so that loading the settings doesn't write them back to
// the host.
void RecordingSetupWindow::Content::refresh()
{
    shownSources = host.sources ? host.sources() : std::vector<RecordSource> {};
    fillSources (sourceBox, shownSources, host.source ? host.source() : 0);
    formatBox.setSelectedId (host.isAiff && host.isAiff() ? 2 : 1, juce::dontSendNotification);
    const auto minutes = host.maxMinutes ? host.maxMinutes() : 0;
    // A time that is not among the choices gives -1 + 1 = 0 and leaves the box without a
    // selection; with choices 0, 5 and 10, a value of 10 selects id 3.
    maxTimeBox.setSelectedId (host.maxMinuteChoices.indexOf (minutes) + 1, juce::dontSendNotification);
    folderLabel.setText (host.folder ? host.folder().getFullPathName() : juce::String(), juce::dontSendNotification);
    retroToggle.setToggleState (host.retroRecord && host.retroRecord(), juce::dontSendNotification);
}

void RecordingSetupWindow::Content::resized()
{
    auto area = getLocalBounds().reduced (10);
    // Each call takes the next 28 pixel row and a gap of 6, and leaves 140 at the left for the
    // caption. The calls below must therefore stay in the order of the captions in paint.
    const auto row = [&area] { auto r = area.removeFromTop (28); area.removeFromTop (6); return r.withTrimmedLeft (140); };
    sourceBox.setBounds (row());
    formatBox.setBounds (row());
    maxTimeBox.setBounds (row());
    auto folderRow = row();
    folderButton.setBounds (folderRow.removeFromRight (130));
    folderLabel.setBounds (folderRow);
    // The toggle carries its own long text, so it also takes the caption column: 440 wide in a
    // panel of 460.
    retroToggle.setBounds (row().withX (10).withWidth (getWidth() - 20));
    outputButton.setBounds (row());
}

void RecordingSetupWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff38383c));
    g.setColour (dimText);
    const char* captions[] = { "Source", "File format", "Maximum time", "Folder", "", "Player" };
    // The step of 34 is the row height plus gap used in resized(), and the two must change
    // together: the folder caption, i = 3, sits at 10 + 3 × 34 = 112, level with its row.
    for (int i = 0; i < 6; ++i)
        g.drawText (translate (captions[i]), 10, 10 + i * 34, 130, 28, juce::Justification::centredLeft);
}

} // namespace ondrel
