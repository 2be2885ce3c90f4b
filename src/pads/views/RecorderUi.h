#pragma once

#include "pads/views/PadDialogs.h"
#include "pads/RecordSource.h"
#include "pads/RetroPlayer.h"
#include "pads/RetroRecorder.h"
#include "pads/TakeFileWriter.h"
#include "pads/TakeLoader.h"
#include "pads/views/RetroWaveform.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The recorder window ("Player"): the recorded source, the player's output and
    volume; REC, STOP, PLAY and LOOP with the elapsed time and the position; the
    waveform of the loaded take; the takes of the recording folder, newest first; and a
    message line. REC streams a take from the recorder's ring into a new WAV file every
    50 ms (RecorderUiTakes.cpp); the list loads (on a thread of its own), plays, renames,
    reveals and trashes takes (RecorderUiList.cpp). It reaches the mixer only through its host and the
    engine's recorder and player. Message thread.
*/
namespace RecorderUi
{
    /** One recording source of the source box: its name and recording source code. */
    using SourceOption = RecordSource;

    /** The window's connection to the mixer; any callback may be empty. */
    struct Host
    {
        RetroRecorder* recorder = nullptr;
        RetroPlayer* player = nullptr;
        /** The recording folder. */
        std::function<juce::File()> recordingFolder;
        /** "Master" (code 0), the channels, buses 1 to 4. */
        std::function<std::vector<SourceOption>()> sources;
        /** The recording source code. */
        std::function<int()> currentSource;
        std::function<void (int code)> setSource;
        /** Switches retrospective recording on for a take. */
        std::function<void()> beginTakeRecording;
        /** Switches it off again unless Retrospective Record keeps it on. */
        std::function<void()> endTakeRecording;
        /** Opens the player-output menu at the component. */
        std::function<void (juce::Component&)> showOutputMenu;
        /** The longest take in seconds; 0 = no limit. */
        std::function<double()> maxTakeSeconds;
        /** "Channel only", the one destination's name, or the count + " outputs". */
        std::function<juce::String()> outputLabel;
    };

    /** One listed take file. */
    struct TakeEntry
    {
        juce::File file;
        /** Length in seconds; 0 when it cannot be read. */
        double seconds = 0.0;
        /** Last-write time in ms since 1970; 0 when it cannot be read. */
        juce::int64 modified = 0;
    };

    class Content final : public juce::Component,
                          private juce::Timer,
                          private juce::ListBoxModel
    {
    public:
        /** The content at 820 x 560 with the takes listed; its timers and the take's
            disk checks follow the clock. */
        explicit Content (Host host, Clock& clock = Clock::system());
        ~Content() override;

        //==============================================================================
        // The source box and the output button.
        void fillSources();
        void updateOutputButton();

        // The take recorder (RecorderUiTakes.cpp).
        void startTake();
        void pumpTake();
        void stopTake();
        /** Ends a take as the window's end does: the file completed, nothing shown. */
        void finishTakeQuietly() { finishTake (false); }
        bool isRecordingTake() const noexcept { return takeRecording; }
        /** The audio device went away: a take in progress is stopped as STOP does (what
            the ring holds up to the loss goes into the file) and playback stops; the
            message line names the device and why. */
        void deviceLost (const juce::String& deviceName);
        const juce::File& currentTakeFile() const noexcept { return takeFile; }
        double recordedSeconds() const noexcept { return takeSeconds; }

        // The takes list (RecorderUiList.cpp).
        /** Lists the takes of the recording folder again, newest first, and selects the
            rows of `toSelect` (which loads it). */
        void refreshTakes (const juce::File& toSelect = {});
        /** Starts reading the file into a take for the player and the waveform, on the
            loader's thread, stopping a load under way; the take reaches the player when it
            has been read. Its row shows that it loads. */
        void loadTake (const juce::File& file);
        /** Stops the load under way: the player keeps what it has (nothing, when the
            take it had was given up for this one). */
        void cancelLoad();
        /** Whether a take is being read, or waits to be read until the player has let
            go of the one it gave up. */
        bool isLoadingTake() const noexcept { return pendingLoad != juce::File() || loader->isLoading(); }
        const juce::File& loadingTakeFile() const noexcept { return pendingLoad != juce::File() ? pendingLoad : loader->loadingFile(); }
        /** Reads take files with `read` from now on instead of TakeLoader::readTake (for tests). */
        void replaceTakeReader (TakeLoader::Read read);
        /** Plays the loaded take, loading the first selected one when there is none (and
            playing it once it is read). */
        void playSelection();
        /** Moves the files to the trash (unloading the loaded one first), then lists again. */
        void moveToTrash (const juce::Array<juce::File>& files);
        /** The files of the selected rows, in row order. */
        juce::Array<juce::File> selectedTakeFiles() const;
        /** Asks for the take's new name. */
        void askRename (const juce::File& file);
        /** Renames the take as asked (nothing unless confirmed with a new legal name). */
        void renameTake (bool confirmed, const juce::String& typedName, const juce::File& file);
        /** The menu of a right click for n selected takes. */
        static juce::PopupMenu takeMenu (int selectedCount);
        /** Runs a menu result for the files selected at the click and the clicked file. */
        void runTakeMenuChoice (int result, const juce::Array<juce::File>& files, const juce::File& clicked);

        const std::vector<TakeEntry>& takes() const noexcept { return takeEntries; }
        const std::shared_ptr<const RetroRecorder::Take>& loadedTake() const noexcept { return loaded; }
        RetroUi::Waveform* waveform() const noexcept { return waveformView.get(); }
        juce::String message() const { return messageLine.getText(); }
        juce::Rectangle<int> waveformArea() const noexcept { return waveArea; }
        juce::Rectangle<int> listHeaderArea() const noexcept { return headerArea; }

        //==============================================================================
        void paint (juce::Graphics&) override;
        void resized() override;
        /** The 50 ms tick: output button, the loading row, take pump and labels, position, loop. */
        void timerCallback() override;

        /** The free bytes of the volume of a file for this user; -1 or 0 when unknown
            (replaceable for tests). */
        std::function<juce::int64 (const juce::File&)> freeBytesOf;
        /** The computer's memory in MB for the take frame limit (replaceable for tests). */
        std::function<int()> memoryMegabytes;

        /** The volume slider, whose text box carries its own accessible title. */
        class VolumeSlider final : public juce::Slider
        {
        public:
            VolumeSlider();
            void lookAndFeelChanged() override;
            /** Titles the text box (it is made again on every style change). */
            void titleTextBox();
        };

        juce::Label sourceCaption, volumeCaption, elapsedLabel, positionLabel, messageLine;
        juce::ComboBox sourceBox;
        juce::TextButton outputButton, recButton, stopButton, playButton, loopButton;
        VolumeSlider volumeSlider;
        juce::ListBox takeList { "takes" };

    private:
        // ListBoxModel
        int getNumRows() override { return (int) takeEntries.size(); }
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        juce::String getNameForRow (int row) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void deleteKeyPressed (int lastRowSelected) override;
        void returnKeyPressed (int lastRowSelected) override;

        void setMessage (const juce::String& text);
        /** A load has ended: the take goes to the player and the waveform, or the file is
            named as unreadable (the loaded take stays). */
        void takeLoaded (TakeLoader::Result result);
        /** Starts the read that waits, once the player holds no take it gave up. */
        void startPendingLoad();
        /** The player, the window and the waveform let go of the loaded take. */
        void unloadTake();
        void makeLoader (TakeLoader::Read read);
        int rowOfFile (const juce::File& file) const;
        void repaintRowOf (const juce::File& file);
        void showTakeMenu (int row);
        void stopPressed();
        void volumeMoved();
        juce::int64 freeBytesAt (const juce::File& file) const;
        /** Moves what the ring holds beyond the read position into the file, at most
            8 x 16384 frames. */
        void moveTakeFrames();
        /** Ends a take: drains, completes the file, calls endTakeRecording; with
            `showResult` also the labels, message, alerts and the list. */
        void finishTake (bool showResult);
        void refuseTake (const juce::String& text);

        Host host;
        Clock& clock;
        std::unique_ptr<PadDialogs> dialogs;
        juce::AudioFormatManager formats;
        std::vector<SourceOption> shownSources;
        std::vector<TakeEntry> takeEntries;
        std::shared_ptr<const RetroRecorder::Take> loaded;
        /** The file of the loaded take. */
        juce::File loadedFile;
        /** A take to be read once the player has let go of the one it gave up for it. */
        juce::File pendingLoad;
        int pendingLoadMemory = 0;
        bool pendingLoadWaits = false;
        std::unique_ptr<RetroUi::Waveform> waveformView;
        bool wasPlaying = false;
        /** PLAY came while the take was still being read. */
        bool playWhenLoaded = false;
        /** Set while the selection that a click made starts a load, so that the same
            click does not count as the second one, which stops it. */
        bool loadStartedByThisClick = false;
        /** The load of a take just stopped, whose message stays in view. */
        bool keepMessageOnLoad = false;
        /** The percent of the load that the row shows. */
        int shownLoadPercent = -1;
        juce::Rectangle<int> waveArea, headerArea;

        // The take recorder.
        bool takeRecording = false;
        double takeRate = 0.0;
        juce::File takeFile;
        std::unique_ptr<TakeFileWriter> takeWriter;
        std::int64_t takeReadPos = 0;
        double takeSeconds = 0.0;
        bool takeGap = false;
        bool takeWriteFailed = false;
        bool stopForDisk = false;
        bool stopForMaxTime = false;
        /** An AIFF take reached the most its file can hold. */
        bool stopForFileSize = false;
        juce::String stopForLostDevice;   ///< the device whose loss stopped the take
        std::uint32_t lastDiskCheck = 0;
        juce::AudioBuffer<float> transfer { 2, 16384 };

        // Last, so that its thread stops before anything it reports to goes.
        std::unique_ptr<TakeLoader> loader;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** The "Player" window: one Content, resizable within 620..1600 x 420..1200, centred
        on its owner; the close button runs onClose (the owner deletes it later). */
    class Window final : public juce::DocumentWindow
    {
    public:
        Window (Host host, juce::Component* owner);
        ~Window() override;

        void closeButtonPressed() override;
        /** Ctrl+W and Escape close the window as its close button does. */
        bool keyPressed (const juce::KeyPress&) override;
        Content& content() const;

        /** Runs when the close button is pressed; without it the window hides. */
        std::function<void()> onClose;
    };
}

} // namespace ondrel
