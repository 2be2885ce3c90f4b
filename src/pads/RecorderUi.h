#pragma once

#include "pads/RecordSource.h"
#include "pads/RetroPlayer.h"
#include "pads/RetroRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The recorder window: the takes saved in the recording folder (newest first) with
    their playback through the engine's player, the recorded source, Rec and Stop, and
    the player's outputs. It reaches the mixer only through its host. Message thread.
*/
namespace RecorderUi
{
    /** The recorder window's connection to the mixer; any callback may be empty. */
    struct Host
    {
        RetroRecorder* recorder = nullptr;
        RetroPlayer* player = nullptr;

        std::function<juce::File()> folder;
        std::function<std::vector<RecordSource>()> sources;
        /** Opens the player-output menu at the component. */
        std::function<void (juce::Component&)> outputMenu;
        std::function<juce::String()> outputSummary;
        std::function<int()> source;
        std::function<void (int code)> setSource;
        std::function<void()> startRecording;
        /** The longest take in seconds; 0 = none set (the window keeps its own 300 s). */
        std::function<int()> maxTakeSeconds;
        std::function<void()> stopRecording;
        /** Told the file a take was loaded from into the player. */
        std::function<void (const juce::File&)> takeLoaded;
    };

    class Content final : public juce::Component,
                          private juce::ListBoxModel,
                          private juce::Timer
    {
    public:
        explicit Content (Host host);
        ~Content() override;

        /** Lists the recordings of the folder again, newest first, and selects `file`. */
        void refreshTakes (const juce::File& file = {});
        /** Loads the selected take into the player and plays it; false when none could be read. */
        bool playSelected();

        const juce::Array<juce::File>& takes() const noexcept { return takeFiles; }
        int selectedTake() const { return takeList.getSelectedRow(); }

        void resized() override;
        void paint (juce::Graphics&) override;

        juce::ComboBox sourceBox;
        juce::TextButton recordButton, stopButton, playButton, outputButton, folderButton;
        juce::ListBox takeList;

    private:
        int getNumRows() override { return takeFiles.size(); }
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void timerCallback() override;
        void refreshSources();

        Host host;
        juce::Array<juce::File> takeFiles;
        std::vector<RecordSource> shownSources;
    };

    class Window final : public juce::DocumentWindow
    {
    public:
        Window (Host host, juce::Component* owner);
        ~Window() override;

        void closeButtonPressed() override;
        Content& content() const;

        /** Runs when the close button is pressed (the owner deletes the window later). */
        std::function<void()> onClose;
    };
}

//==============================================================================
/** The Recording Setup window's connection to the mixer, in its order. */
struct RecordingSetupHost
{
    std::function<std::vector<RecordSource>()> sources;
    std::function<int()> source;
    std::function<void (int code)> setSource;
    std::function<bool()> isAiff;
    std::function<void (bool aiff)> setAiff;
    /** The maximum times offered, in minutes (0 = no limit set). */
    juce::Array<int> maxMinuteChoices;
    std::function<int()> maxMinutes;
    std::function<void (int minutes)> setMaxMinutes;
    std::function<juce::File()> folder;
    std::function<void()> chooseFolder;
    std::function<bool()> retroRecord;
    std::function<void (bool on)> setRetroRecord;
    std::function<juce::PopupMenu()> playerOutputMenu;
    std::function<void (int menuId)> playerOutputResult;
};

/** The Recording Setup window's content (the mixer puts it into its tool window). */
struct RecordingSetupWindow
{
    class Content final : public juce::Component
    {
    public:
        explicit Content (RecordingSetupHost host);

        /** Reloads every value from the host. */
        void refresh();

        void resized() override;
        void paint (juce::Graphics&) override;

        juce::ComboBox sourceBox, formatBox, maxTimeBox;
        juce::Label folderLabel;
        juce::TextButton folderButton, outputButton;
        juce::ToggleButton retroToggle;

    private:
        RecordingSetupHost host;
        std::vector<RecordSource> shownSources;
    };
};

} // namespace ondrel
