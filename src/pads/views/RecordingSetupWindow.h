#pragma once

#include "pads/RecordSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/** The Recording Setup window's connection to the mixer, in its order; any callback
    may be empty. */
struct RecordingSetupHost
{
    /** "Master" (code 0), the channels, buses 1 to 4. */
    std::function<std::vector<RecordSource>()> sources;
    /** The recorder's source code. */
    std::function<int()> source;
    std::function<void (int code)> setSource;
    std::function<bool()> isAiff;
    std::function<void (bool aiff)> setAiff;
    /** The maximum times offered, in minutes (0 = no limit). */
    juce::Array<int> maxMinuteChoices;
    std::function<int()> maxMinutes;
    std::function<void (int minutes)> setMaxMinutes;
    /** The recording folder. */
    std::function<juce::File()> folder;
    std::function<void()> chooseFolder;
    /** The setting "retroRecord". */
    std::function<bool()> retroRecord;
    std::function<void (bool on)> setRetroRecord;
    /** The player-output menu. */
    std::function<juce::PopupMenu()> playerOutputMenu;
    /** Runs a result of that menu. */
    std::function<void (int menuId)> playerOutputResult;
};

//==============================================================================
/**
    "Recording Setup": the recording source, format, maximum record time and folder
    (RECORDER), Retrospective Record on or off (RETROSPECTIVE RECORD) and the player's
    outputs (PLAYER). It keeps no state of its own: everything is read and written
    through the host, and the content refreshes itself every 500 ms while it shows. The
    close button and Ctrl+W hide the window, which stays for the next opening. Message
    thread.
*/
class RecordingSetupWindow final : public juce::DocumentWindow
{
public:
    class Content final : public juce::Component,
                          private juce::Timer
    {
    public:
        /** The content at 640 x 408, refreshed once. */
        explicit Content (RecordingSetupHost host);
        ~Content() override;

        /** Reads every value from the host again (the source list only when its codes
            changed), without notifying the controls. */
        void refresh();

        /** The text of a maximum time choice: "No limit (…)", "1 hour", "2 hours", "30 minutes". */
        static juce::String maxTimeText (int minutes);

        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;

        /** The section rectangles: RECORDER, RETROSPECTIVE RECORD, PLAYER. */
        juce::Rectangle<int> sections[3];

        juce::Label sourceCaption, formatCaption, timeCaption, folderCaption, retroCaption, outputCaption;
        juce::ComboBox sourceBox, timeBox;
        juce::TextButton wavButton, aiffButton, chooseButton, retroToggle, outputsButton, showFolderButton;
        juce::Label folderLabel, retroHint;

    private:
        void showOutputMenu();
        void showFolder();

        RecordingSetupHost host;
        std::vector<int> shownCodes;
        bool updating = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Content)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** The window on the desktop, hidden until the owner shows it. */
    explicit RecordingSetupWindow (RecordingSetupHost host);
    ~RecordingSetupWindow() override;

    Content& content() const;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;
};

} // namespace ondrel
