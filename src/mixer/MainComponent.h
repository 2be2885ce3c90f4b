#pragma once

#include "core/DiagnosticsWriter.h"
#include "core/UpdateCheck.h"
#include "engine/AudioEngine.h"
#include "engine/MidiRouter.h"
#include "hardware/AppCaptureManager.h"
#include "hardware/HardwareSetup.h"
#include "hardware/JackConnectionKeeper.h"
#include "hardware/views/HardwareSetupWindow.h"
#include "mixer/AppProperties.h"
#include "mixer/EndingWrites.h"
#include "mixer/toolbar/AudioDiagnostics.h"
#include "mixer/toolbar/CpuMeter.h"
#include "mixer/toolbar/DeviceNotice.h"
#include "mixer/learn/MidiDeviceListPoll.h"
#include "mixer/MixerHooks.h"
#include "mixer/MixerSettings.h"
#include "mixer/strips/StripContainer.h"
#include "mixer/toolbar/ToolbarIndicators.h"
#include "pads/views/RecorderUi.h"
#include "platform/Clock.h"
#include "project/ChannelImport.h"
#include "project/FullEditionImport.h"
#include "project/MixerDocument.h"
#include "project/NewTrackRequest.h"
#include "project/HardwareChange.h"
#include "project/NewSceneRequest.h"
#include "project/ProjectDocument.h"
#include "project/RecoveryCopy.h"
#include "project/SceneImport.h"
#include "project/SceneTemplates.h"
#include "strip/ChannelStrip.h"
#include "ui/ArrowSafeComboBox.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/SmoothViewport.h"
#include "ui/UserInputWatch.h"
#include "ui/WindowPlacement.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ondrel
{

class InsertEffect;

/** The present devices of a set-up: each device of `setup` found in the device list by
    name (else by display name) enters with the listed counts; the others are left out
    and, when `missing` is given, their names appended to it. The master stays when a
    resulting device has its name, else it becomes the first device's. */
HardwareSetup resolveHardwareSetup (const HardwareSetup& setup, juce::StringArray* missing = nullptr);

/** A side-chain source of an imported channel in the importing mixer: buses stay (the
    Channel Sum buses from 5257 up become -1); a strip reference type * 100 + index + 1
    follows the strip's new index in `imported` (keyed by type and old index), else -1. */
int remapImportedKeySource (int id, const std::map<std::pair<int, int>, int>& imported);

//==============================================================================
/**
    The content of the main window and the hub of the user interface: it builds and
    owns the audio engine, the device manager, the MIDI router, the strips, the toolbar
    and the scenes, reads the application settings, installs the hooks through which
    the rest of the program reaches it and runs the 33 ms interface timer.

    The members are declared in their order of construction, and destroyed in the
    reverse order; the areas of the mixer (timer, toolbar, menus, commands, learn,
    channels, devices, recorder, pads) work on them by these names. The object is large
    (the engine is a member) and always lives on the heap. Message thread.

    The destructor saves what waits, stops the device, empties the hooks and closes the
    owned windows, then destroys the strips while the engine is still the current one, so
    each takes its channel out of it before the engine itself goes.

    It is the host of its own document: the scenes, the active scene, the unsaved mark
    and the undo history are the document's members, reached through the strips,
    devices and toolbar the mixer lends it (MixerSceneHost.cpp).
*/
class MainComponent final : public juce::Component,
                            public juce::KeyListener,
                            public juce::ChangeListener,
                            public juce::Timer,
                            public MixerHost,
                            public MixerDocument
{
public:
    /** The heights of the top and bottom toolbar bars, in pixels. */
    static constexpr int topBarHeight = 32;
    static constexpr int bottomBarHeight = 28;

    /** How a mixer is built; the defaults are the program's. */
    struct Options
    {
        /** False leaves the audio device closed (the device manager is not initialised). */
        bool openAudioDevice = true;
        /** Adds device types to the device manager before the device opens (tests give a fake one). */
        std::function<void (juce::AudioDeviceManager&)> addDeviceTypes;
        /** True: a device that says it runs but calls the engine for no block for 2 s, at
            any time, counts as lost. Tests whose fake devices run blocks only when told
            turn it off. */
        bool watchDeviceStart = true;
        /** The MIDI inputs the router and the device-list poll see; null: the system's. */
        MidiInputPorts* midiPorts = nullptr;
        /** False: the settings file is not available (every setting keeps its default). */
        bool settingsAvailable = true;
        /** The clock of the interface timer and the MIDI router; null: the system's. */
        Clock* clock = nullptr;
        /** The clock the JACK connection keeper times by; null: the system's. */
        Clock* jackConnectionsClock = nullptr;
        /** False: no automatic update check is scheduled (tests stay off the network). */
        bool automaticUpdateCheck = true;
        /** What lists and captures other applications; null: the sound server's. */
        std::shared_ptr<appcap::AppCaptureBackend> appCaptureBackend;
        /** True (the program): unsaved changes are kept in the recovery copy of the
            settings folder, and a start finds them there. Needs the settings. */
        bool recoveryCopy = false;
    };

    MainComponent();
    explicit MainComponent (const Options& options);
    ~MainComponent() override;

    //==============================================================================
    // Small listeners and helpers of the mixer window.

    /** Ends a strip's preset mode when the user presses the mouse anywhere else. */
    class PresetModeWatcher : public juce::MouseListener
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
    };

    /** Animated horizontal scrolling of the strip area. */
    class ScrollAnim : public juce::Timer
    {
    public:
        explicit ScrollAnim (MainComponent& m) : mixer (m) {}
        void timerCallback() override;
        MainComponent& mixer;
        juce::Component::SafePointer<ChannelStrip> target;
        double startPosition = 0.0;   ///< horizontal view position when the glide began
        double startTime = 0.0;       ///< the mixer clock's high-resolution ms then
    };

    /** Right-click learn on the previous-scene and next-scene buttons. */
    class SceneLearnClicker : public juce::MouseListener
    {
    public:
        SceneLearnClicker (juce::Button* previous, juce::Button* next) : previousButton (previous), nextButton (next) {}
        /** The learn path of the button a press lands on, empty for other components. */
        juce::String learnPathFor (const juce::Component* component) const;
        void mouseDown (const juce::MouseEvent&) override;
        juce::Button* previousButton;
        juce::Button* nextButton;
    };

    /** Right-click learn on one button with one learn path. */
    class SingleButtonLearnClicker : public juce::MouseListener
    {
    public:
        SingleButtonLearnClicker (juce::Button& target, const juce::String& path) : button (target), learnId (path) {}
        void mouseDown (const juce::MouseEvent&) override;
        juce::Button& button;
        const juce::String learnId;
    };

    /** Refills the strips' insert lists when the plug-in host's list changes. */
    class PluginListWatcher : public juce::ChangeListener
    {
    public:
        explicit PluginListWatcher (MainComponent& m) : mixer (m) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        MainComponent& mixer;
    };

    /** The drag handle between the strip area and the pad dock. */
    class PadDockDivider : public juce::Component
    {
    public:
        PadDockDivider();
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        /** Left widens (+20), Right narrows (-20), without Shift, Control or Alt. */
        bool keyPressed (const juce::KeyPress&) override;
        void paint (juce::Graphics&) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }

        std::function<void()> onPress;
        /** The screen x at the press minus the screen x now (dragging left is positive). */
        std::function<void (int)> onDrag;
        std::function<void (int)> onKeyStep;
        std::function<void()> onRelease;
        int pressScreenX = 0;
    };

    //==============================================================================
    // Construction (in the order the constructor runs them).

    /** The toolbar widgets with their texts, looks and first tooltips. */
    void buildToolbarWidgets();
    /** The click actions and hooks of the toolbar widgets and the scene box. */
    void connectToolbarCallbacks();
    /** Reads the settings of the first group (tempo to recent files). */
    void readFirstSettingsGroup();
    /** Gives the capture manager its message callback. */
    void connectAppCaptureMessages();
    /** Opens the audio device from the saved device state and hardware set-up. */
    void openAudioDevice();
    /** With nothing stored: the state that opens the JACK type's default ports when a JACK
        server answers, else null (the device manager's default, ALSA's default device). */
    std::unique_ptr<juce::XmlElement> firstStartDeviceState();
    /** The saved device did not open at the start: it counts as lost, and the tries of a
        lost device begin (the notice shows once it is in place). */
    void savedDeviceNotOpened (const juce::XmlElement& state);
    /** Whether the open device, which says it runs, has called the engine for no block
        for silentDeviceMs of the clock, at any time of its run: a JACK server that died
        while the device opened, before its client was active, a client the server dropped
        without a word or a server that stopped answering leave such a device, which
        reports neither a stop nor an error. Each start of a device (also one the program
        makes itself: another buffer size, a scene's device, the device dialog) begins the
        watch anew, and a block the engine is still working on is no silence. Counts the
        tick; message thread. */
    bool deviceCallsForNoBlock (juce::AudioIODevice* device);

    static constexpr std::uint32_t silentDeviceMs = 2000;
    struct SilenceWatch
    {
        bool watching = false;
        std::uint32_t generation = 0;   ///< the engine's device start being watched
        std::uint64_t blocks = 0;       ///< the engine's callbacks when last seen moving
        std::uint32_t since = 0;        ///< the clock when they were last seen moving
    };
    SilenceWatch silenceWatch;
    /** Reads the settings of the second group (clock port to sample pads) and gives the
        scene keys their defaults. */
    void readSecondSettingsGroup();
    /** Opens the first recent document that exists, else the first-run document. */
    void openFirstDocument();
    /** The start's document after the one question about the plug-ins that stopped the
        program the last time (MixerStoppedPlugins.cpp), at once when there are none. */
    void openFirstDocumentAfterStoppedPlugins();
    /** Asks the question about the plug-ins of these identifier strings (one, or several
        together); those the answer keeps off are kept off, the records are forgotten and
        the first document opens. */
    void askAboutStoppedPlugins (juce::String question, juce::StringArray identifiers);

    //==============================================================================
    // Hooks: installation, emptying and the mixer's answers.

    void installLearnAndPadKeyHooks();
    void installNameHooks();
    void installKeyAndLearnHooks();
    void installWindowHooks();
    /** The strip key commands, slot copies and learned strip controls (MixerStripControls.cpp). */
    void installStripControlHooks();
    void emptyStripControlHooks();
    /** Empties every hook the mixer installed. */
    void emptyHooks();
    /** The channel clipboard and group commands of stripCommandServices, and their emptying
        (MixerChannelEntries.cpp). */
    void installChannelEntryServices();
    void emptyChannelEntryServices();

    /** The pad's key as text without modifiers; empty outside 0..15 or without a key. */
    juce::String padKeyText (int pad) const;
    /** Gives the pad the key of the text (none for an empty text), taking it from every other pad. */
    void assignPadKey (int pad, const juce::String& keyText);
    /** The name of Aux strip n, else the translated "Aux " and n. */
    juce::String auxDefaultName (int n) const;
    /** The name of the device that holds hardware channel `channel` when it is a numbered
        own device, else empty. */
    juce::String hardwareChannelName (bool isInput, int channel) const;
    /** The devices of the device type the mixer runs on, scanned again only after the
        device manager changed or a window asked for a fresh list; empty without a type. */
    std::vector<OndrelCables::Device> listTypeDevices();
    /** Writes "midiDisabledPorts" from the disabled set and saves. */
    void saveDisabledMidiPorts();
    /** Writes "ioNames" and "namesFollowHardware", saves, and rebuilds the strips' pickers. */
    void savePortNames();
    /** What else uses a key: a key command, a sample pad, or nothing (empty). */
    juce::String keyUseName (const juce::KeyPress& key);
    /** Takes the key from the key command that uses it; false when none does. */
    bool takeKeyFromCommand (const juce::KeyPress& key);
    /** True while a learn runs or a learned path or key command uses the key. */
    bool keyBelongsElsewhere (const juce::KeyPress& key);

    /** The CPU panel's figures now. */
    CpuMeter::Snapshot buildCpuSnapshot();
    /** Reset XR of the CPU panel. */
    void resetCpuCounters();
    /** The scene box's change: import item, another scene, or nothing. */
    void sceneBoxChanged();
    /** The tempo field's text change: a typed tempo, or the field put back. */
    void bpmFieldChanged();
    /** Moves the player by `seconds` (negative: back), within the loaded recording. */
    void movePlayerBy (double seconds);
    /** Shows a message of the application capture in an alert, while the mixer exists. */
    void showAppCaptureMessage (const juce::String& text);

    //==============================================================================
    // Operations of the mixer's areas that construction and the hooks call.

    // Channels and strips (ChannelManagement.cpp)

    /** Makes a strip of the type with the next index, places it (a Master last, others
        after the last selected strip or before a trailing Master), selects it and
        scrolls to it. Never null. */
    ChannelStrip* addChannel (ChannelStrip::ChannelType type);
    /** Appends Audio 1-4, the Sample Pad (Audio 5), Aux 1-4 and Master 1, and names the
        unnamed buses 1-4 "Aux 1".."Aux 4". No selection, layout or scroll. */
    void buildDefaultChannels();
    /** Makes the Group strip of group `group` before the first Master unless it exists. */
    void ensureGroupChannel (int group);
    /** Makes an Aux strip fed by bus `bus` (1..256) before the last Master unless a strip
        takes that bus as its input already. */
    void ensureAuxForBus (int bus);
    /** Copies the selected strips, each directly after its source, and selects the copies. */
    void duplicateSelectedChannels();
    void showNewTrackWizard();
    /** Asks, then removes the selected strips (never the first Master). */
    void deleteSelectedChannel();
    /** Hides the strips and silences their channels at once (the tails of unbypassed
        reverbs and delays are handed to the engine to ring out) and destroys them 30 ms
        later, at most 10 ms of work a step, then calls `done`. A strip the scene code
        took back in the meantime (removal flag cleared) is kept. */
    void fadeOutThenRemove (const juce::Array<ChannelStrip*>& list, std::function<void()> done);
    /** Makes the requested channels, at most 8 per message-loop turn, and selects them. */
    void applyTrackRequests (const std::vector<NewTrackRequest>& requests);
    /** One more than the highest index of the type among the strips (1 when none). */
    int nextIndexOf (ChannelStrip::ChannelType type) const;
    /** The hardware channels of the open device (8 each before a device has reported). */
    int hardwareInputCount() const;
    int hardwareOutputCount() const;

    // Channel Sum stacks
    void sumSelectedChannels();
    void dissolveStack (ChannelStrip* head);
    void removeStackHead (ChannelStrip* head);
    void toggleStackCollapsed (ChannelStrip* head);
    void validateStacks();

    // Strip callbacks and drag (StripDrag.cpp)

    /** Fills the strip's hooks to the mixer. */
    void setupStripCallbacks (ChannelStrip& strip);
    void beginStripDrag (ChannelStrip& strip);
    void stripDragMoved (ChannelStrip& strip, juce::Point<int> screenPoint);
    void dropDraggedStrips (ChannelStrip& strip, juce::Point<int> screenPoint);
    /** Scrolls the strip area while a strip drag or a lasso is held near its edges. */
    void autoScrollWhileDragging();

    // Strip area (StripAreaLayout.cpp)

    /** Sizes the strip container and places the visible strips side by side. */
    void layoutStrips();
    juce::Array<ChannelStrip*> visibleStrips() const;
    /** The number of visible strips whose right edge is at or left of x (container coordinates). */
    int visibleIndexAt (int x) const;
    /** The total width of the first n visible strips. */
    int visibleStripsWidth (int n) const;
    /** A strip's own width, else the default strip width. */
    static int widthOfStrip (const ChannelStrip& strip);

    juce::String stripNameOf (int channelType, int index) const;
    std::vector<std::pair<int, juce::String>> summingBusNames() const;
    juce::String insertParamLearnIdOf (const void* effect, const juce::String& paramKey) const;
    void refreshStripMidiInputBoxes();
    void queueFullListRebuildOfStrips();
    void applyDefaultMasterOutputToMasters();
    void refreshAllInsertSlotLists();
    /** The own width of every strip, in mixer order. */
    juce::Array<int> stripWidths() const;
    /** The width of a strip that has none of its own. */
    int defaultStripWidth() const noexcept;

    // Scenes, undo and the document
    void newFile();
    void openFileDialog();
    void saveFile();
    void saveFileAs();
    /** Imports a project of the full edition; asks about unsaved changes itself. */
    void importFromOndrel();
    void recallScene (int index);
    void confirmDeleteScene (int index);
    void showRenameSceneDialog (int index);
    void moveScene (int from, int to);
    /** Inserts a copy of the active scene after it and makes the copy active. */
    void duplicateActiveScene();
    void newScene();
    /** Builds and inserts the scene a new-scene request asks for (MixerNewScene.cpp). */
    void createSceneFromRequest (const NewSceneRequest& request);
    void showStoreSceneDialog();
    void chooseSceneToImportFrom();
    /** The dialog of another scene's channels to copy into the live mixer. */
    void importChannelsFromScene (int sceneIndex);
    /** Copies scenes of another project file into the scene list. */
    void importScenes();
    /** Runs `then` when the document has no unsaved changes. */
    void confirmUnsaved (std::function<void()> then);
    /** The document opened at start (none when the mixer started with "Init Scene"). */
    juce::File startDocument() const noexcept { return startupDocument; }

    // The document's host (MixerSceneHost.cpp)
    std::vector<HostStrip*> liveStrips() override;
    bool stripIsLeaving (HostStrip* strip) override;
    int stripType (HostStrip* strip) override;
    int stripIndex (HostStrip* strip) override;
    std::uint64_t stripSerial (HostStrip* strip) override;
    juce::var entryOfStrip (HostStrip* strip) override;
    void loadEntryIntoStrip (HostStrip* strip, const juce::var& entry) override;
    bool entryStripRef (const juce::var& entry, int& type, int& index) override;
    juce::var channelGroupsOf (const std::vector<HostStrip*>& list) override;
    void loadChannelGroups (const juce::var& groups) override;
    void deselectAllStrips() override;
    void keepStrip (HostStrip* strip) override;
    HostStrip* makeStrip (int type, int index) override;
    void retireStrips (const std::vector<HostStrip*>& list) override;
    void placeStrip (HostStrip* strip, int position) override;
    void relayoutStrips() override;
    void refreshRowsAndRouting (HostStrip* strip) override;
    void deleteAllStripsNow() override;
    void makeDefaultChannels() override;
    bool pluginStateInline() override;
    void setPluginStateInline (bool inlineState) override;
    void openRoutingBatch() override;
    void closeRoutingBatch() override;
    HardwareSetup runningHardware() override;
    HardwareSetup presentHardware (const HardwareSetup& setup, juce::StringArray* missing) override;
    bool openHardware (const HardwareSetup& setup) override;
    void tellMissingDevices (const juce::StringArray& names) override;
    void moveStripPorts (const HardwareSetup& from, const HardwareSetup& to, bool names) override;
    std::unique_ptr<juce::XmlElement> savedDeviceState() override;
    double deviceSetupSampleRate() override;
    int deviceSetupBufferSize() override;
    void chooseDeviceRateAndBuffer (double sampleRate, int bufferSize) override;
    void restoreDeviceState (const juce::XmlElement& state) override;
    juce::String portNamesText() override;
    void loadPortNames (const juce::String& text) override;
    double manualTempo() override;
    void setManualTempo (double bpm) override;
    bool duckingOn() override;
    void setDuckingOn (bool on) override;
    int transposeKey() override;
    void setTransposeKey (int key) override;
    juce::var padBankRecord() override;
    void loadPadBank (const juce::var& record) override;
    void resetPadBank() override;
    void repaintMixer() override;
    void showDocumentTitle() override;
    juce::ComboBox& sceneComboBox() override;
    juce::Button& previousSceneButton() override;
    juce::Button& nextSceneButton() override;
    juce::Button& undoToolbarButton() override;
    juce::Button& redoToolbarButton() override;
    std::int64_t lastUserInputMillis() override;
    void documentOpened (const juce::File& file) override;

    // Menus, help and windows
    void showFileMenu();
    void showEditMenu();
    void showViewMenu();
    void showSetupMenu();
    void showHelpMenu();
    void showEmptyAreaMenu();
    void updateWindowTitle();
    /** Scene menu items inside the File menu carry their own ids plus this, apart from the File items. */
    static constexpr int fileMenuSceneIdOffset = 10000;
    juce::PopupMenu buildFileMenu();
    juce::PopupMenu buildEditMenu();
    juce::PopupMenu buildViewMenu();
    juce::PopupMenu buildEmptyAreaMenu();
    /** Runs a choice of the empty-area menu (1 new channel, 6 paste; others nothing). */
    void runEmptyAreaMenuChoice (int itemId);
    /** "Ondrel Quen - " and the document's name without extension ("Untitled" without one), " *" when modified. */
    static juce::String windowTitleFor (const juce::File& document, bool modified);
    /** Opens the About box unless it is open. */
    void showAbout();
    /** Reads "helpBalloons" and "helpLang" (the interface language), applies them and
        schedules the automatic update check 10 s later. */
    void loadHelpAndUpdateSettings();
    void applyHelpSettings (bool save);
    void loadToolbarSettings();
    void refreshToolbarHelp();
    /** The placement menu of the toolbar sections, shown at the mouse. */
    void showToolbarMenu();
    /** The placement menu's items: a submenu per section (Hidden 2000 + 4i, Top bar
        2001 + 4i, Bottom bar 2002 + 4i), Enable All 1998, Disable All 1997, Reset 1999. */
    juce::PopupMenu buildToolbarMenu();
    /** Runs a result of the placement menu (0 and unknown results do nothing). */
    void handleToolbarMenuResult (int result);
    void saveToolbarSettings();
    /** Shows the items of every section that is not hidden, then lays the window out. */
    void applyToolbarVisibility();
    /** The items of toolbar section `section` (0..9), left to right. */
    juce::Array<juce::Component*> toolbarSectionItems (int section);
    /** The scene menu: a ticked item per scene (100 + index, at most 600), New 1,
        Duplicate 2, Delete 3 (two scenes or more), Rename 4, Import Scene... 6, the
        submenu of the other scenes to import channels from (700 + index, at most 300) and
        Save as Template 5 (MixerSceneMenu.cpp). */
    juce::PopupMenu buildSceneMenu();
    /** Runs a chosen scene menu item; unknown ids below 100 do nothing. */
    void runSceneMenuItem (int itemId);
    void showUpdateNoticeMenu();
    void openDownloadPage();

    // Setup menu, preferences and player outputs (MixerSetupMenu.cpp)

    /** The Setup menu; the maintenance form (Alt held) has only the glitch log and Reset. */
    juce::PopupMenu buildSetupMenu (bool maintenance);
    /** Runs a chosen Setup item (unknown ids do nothing). */
    void runSetupMenuChoice (int itemId);
    /** Makes the interface English (0) or Indonesian (1), stores it, and says so when it changed. */
    void switchLanguage (int language);
    /** The player's destinations, ids 700..869, ticked where the player sends. */
    juce::PopupMenu buildPlayerOutputMenu();
    /** Adds or removes the destination of a player-menu id (700 clears; ids of no destination do nothing). */
    void togglePlayerOutput (int menuId);
    /** "Channel only", the one destination's name, or the count and " outputs". */
    juce::String playerOutputSummary();
    /** The destination id of a player-menu id; 0 for 700 and for ids of no destination. */
    static int playerOutputDestination (int menuId);

    // Help menu, manual and reset (MixerHelpMenu.cpp)

    juce::PopupMenu buildHelpMenu();
    void runHelpMenuChoice (int itemId);
    /** Writes the manual of the interface language into the private folder and opens it. */
    void openManual (juce::Component* asker);
    void showResetWindow();

    /** Shows an alert (at the pointer, else centred by the framework); replaceable for tests. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>, bool atPointer)> showAlert;
    /** Whether Alt is held now (replaceable for tests). */
    std::function<bool()> isAltDown = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); };
    /** Writes the reset request (replaceable for tests). */
    std::function<bool (int mask)> storeResetRequest;

    // Update check (MixerUpdateNotice.cpp)

    /** Asks for the newest version (an automatic check at most once a day, unless switched off). */
    void checkForUpdates (bool manual);
    /** Shows the toolbar notice of a version unless the user skipped it. */
    void showUpdateNotice (const juce::String& version);
    void hideUpdateNotice();
    /** The answer of a check that started at `requestTime` (ms since 1970). */
    void judgeUpdateAnswer (bool manual, juce::int64 requestTime, bool reached, const UpdateCheck::Manifest& manifest);
    /** Runs a choice of the notice's menu (1 download, 2 skip this version). */
    void runUpdateNoticeChoice (int itemId);
    /** Asks for the manifest instead of the network (tests); empty: UpdateCheck::fetchAsync. */
    std::function<void (UpdateCheck::Callback)> updateFetcher;

    // Recorder (MixerRecorder.cpp)

    void showRecordingSetup();
    /** The "retroFolder" setting when set, else the pads root's Recording/Player. */
    juce::File retroFolder();
    bool isRetroAiff();
    void setRetroFormat (bool aiff);
    /** Every Audio, Instrument, Aux and (with `withGroups`) Group strip in strip order,
        then buses 1..4; pads record from the list without Groups. */
    std::vector<RecordSource> recordableSources (bool withGroups = true) const;
    /** What the recorder windows offer: "Master" (code 0), then recordableSources. */
    std::vector<RecordSource> recorderSourceList() const;
    /** Stores the recorded source (the ring is rebuilt only when it changed) and "retroSource". */
    void setRetroSource (int code);
    void setRetroRecord (bool on);
    /** Stores the maximum take length (negative: 0) and says it to a screen reader. */
    void setRecorderMaxMinutes (int minutes);
    /** Switches recording off unless Retrospective Record keeps it on. */
    void stopRetroRecording();
    /** The source menu: Master (300), then the first 99 sources (301 + i). */
    juce::PopupMenu buildRetroSourceMenu (const std::vector<RecordSource>& sources);
    void runRetroSourceChoice (int itemId, const std::vector<RecordSource>& sources);
    void chooseRetroFolder();
    /** A folder the chooser returned: stored when it is an existing directory. */
    void retroFolderChosen (const juce::File& folder);
    /** "Recording <time>.wav" (or ".aif") in the recording folder, bracketed when taken. */
    juce::File nextRecordingFile (juce::Time when);
    /** The end of a save: Retrospective Record resumes, then the error or the new take is shown. */
    void recordingSaved (const juce::File& file, const juce::String& error);
    /** Free bytes on the disk of a folder (replaceable for tests, and then the recorder
        window's too; empty: the volume's). */
    std::function<juce::int64 (const juce::File&)> freeBytesOnDisk;
    /** The wall-clock time recordings are named after (replaceable for tests). */
    std::function<juce::Time()> wallClock;
    /** Writes a take on the save thread (replaceable for tests; empty: writeTakeFile). */
    std::function<juce::String (const RetroRecorder::Take&, const juce::File&)> takeWriter;
    /** Saves started and not completed yet. */
    int savesRunning = 0;
    /** Saves whose file is still being written, counted by their threads: the mixer waits
        for them when it goes, so that no recording is cut off by the program's end. */
    std::shared_ptr<std::atomic<int>> savesWriting = std::make_shared<std::atomic<int>> (0);
    // Zoom, strip width, peak hold and menu style (StripZoom.cpp)

    /** Gives the focused strip the zoom width and every other strip the default width;
        keeps the view position, or glides to the focused strip when `animate` is set. */
    void applyFocusZoom (bool animate);
    /** One step of the nine strip widths up (+1) or down (-1). */
    void stepStripZoom (int step);
    /** Sets the default strip width (clamped to 52..180), lays out and stores "stripWidth". */
    void setStripWidth (int width);
    /** Switches the focused-channel zoom; false when switching on with nothing selected. */
    bool toggleFocusZoom();
    /** Widens (+1) or narrows (-1) the focused zoom by 20 px; false while the zoom is off. */
    bool stepFocusZoomWidth (int step);
    /** The focused zoom's width: the stored one, else the default width + 80 within 180..260. */
    int focusZoomWidthInUse() const noexcept;
    /** Starts the animated scroll that brings strip `index` (of the strip list) into view. */
    void scrollToStrip (int index);
    /** Starts the 260 ms glide that centres the strip (restarted from where the view is). */
    void scrollToStrip (ChannelStrip* strip);
    /** The view position that centres the strip, within the strip area. */
    int centredScrollTarget (const ChannelStrip& strip) const;
    /** Centres the main window on the main display, as wide as the strips within it, full height. */
    void fitWindowToScreen();
    /** Runs a chosen item of the View menu (unknown ids do nothing). */
    void runViewMenuChoice (int itemId);

    // Tempo, key, ducking and clock
    void setTempo (double bpm, bool save);
    void updateTempoDisplay (double bpm, bool automatic);
    void tapTempo();
    void bumpTranspose (int step);
    void syncTransposeLink();
    void forEachLinkedTransposer (const std::function<void (InsertEffect&, float, const std::function<void (float)>&)>& visit);
    void updateKeyDisplay();
    void updateDuckingButton();
    void setClockPort (const juce::String& port, bool save);
    void showSyncMenu();
    void showSampleRateMenu();
    /** Runs a result of the sync menu opened over these MIDI inputs (others do nothing). */
    void runSyncMenuResult (int result, const juce::Array<juce::MidiDeviceInfo>& inputs);
    /** Runs a result of the sample-rate menu opened over these rates (others do nothing). */
    void runSampleRateMenuResult (int result, const juce::Array<double>& rates);

    // Interface timer (MixerTimer.cpp)

    /** Makes the running application captures follow what the strips take as inputs. */
    void syncAppInputs();
    /** The applications the strips take: application inputs and extra entries (no empty
        entry and no pads or player marker). */
    std::set<AppHash> wantedApplicationIds() const;
    /** The MIDI routes of the instruments, the pads, learn and the external clock. */
    std::vector<MidiRoute> buildMidiRoutes();
    /** Writes the pad bank as "samplePads" when the settings file is available. */
    void savePadBank();
    /** Names the sample files the pads could not read, or found holding less than their
        headers say, in one box titled "Sample Pads" (the interface timer asks). */
    void showPadFileNotices();
    /** Writes both learned maps ("faderCcMap", "faderKeyMap") when the settings file is available. */
    void saveLearnedMaps();
    void pollMidiControls();
    /** Rewrites "AudioDiagnostics.txt" from the engine's block history and figures: the text
        is composed here, the file written by the diagnostics writer (at most once a second,
        unless `pace` says now); `done` runs on its thread once it is written. */
    void writeAudioDiagnostics (DiagnosticsWriter::Pace pace = DiagnosticsWriter::Pace::paced, DiagnosticsWriter::Done done = {});
    /** Composes the status text and the CPU meter's tooltip. */
    void refreshStatusText();
    /** The glitch log's file in the program data folder. */
    static juce::File audioDiagnosticsFile();
    /** Rewrites the glitch log and opens it with the desktop's program for text files. */
    void showAudioGlitchLog();
    /** The learn route's receiver. MIDI input threads. */
    static void recordLearnMidi (const juce::MidiMessage& message);

    // Recorder and pads
    void showRecorder();
    void startRetroRecording();
    void showRetroSourceMenu();
    void retroStop();
    void updateTransportButtons();
    /** Selects the pads' channel and scrolls to it: the first Audio strip flagged as
        theirs, else the first whose input is the Sample Pads, else a new one. */
    void showPadsChannel();
    void showPadDock (bool show);
    void showPadEditorWindow();
    /** Docks the pads in the mixer (true) or floats them in their window (false), and stores it. */
    void setPadsPinned (bool pinned);
    /** The dock width rule: within 90..max(140, half the width); below 110 closes the dock. */
    void setPadDockWidth (int requested);

    // The device that goes away and comes back (MixerDeviceLoss.cpp)

    /** The interface tick's look at the device: a device error the engine counted, or a
        stop after which the device no longer runs (also asked every 15th tick), makes it
        lost; while lost, the same set-up is tried every deviceRetryMs; a device that runs
        again (that one or another the user chose) ends it. The Output Routers' missing
        destinations are tried as often. */
    void watchAudioDevice();
    /** The device went away: it is closed (a silent one at the first try, unless it plays
        again before), the meters fall, the toolbar and the notice say so, a take and the
        Player stop, and the tries begin. */
    void audioDeviceLost (juce::AudioIODevice& device, bool silent);
    /** Closes the lost device, its JACK connections kept as they were. */
    void closeLostDevice();
    /** One try to open the lost set-up again (once its device is listed); true when it runs. */
    bool retryLostDevice();
    /** A device runs again: the mixer follows it as after any device change, the routers'
        destinations open again, and the notice says the device is back. */
    void audioDeviceBack();
    void stopDeviceRetries();
    void resumeDeviceRetries();
    void showDeviceNotice (DeviceNotice::State state);
    /** The notice over the top of the strip area, when shown. */
    void placeDeviceNotice();
    /** Adds the notice (hidden) and gives its buttons their actions. */
    void connectDeviceNotice();
    /** Opens again the Output Router destinations that are named but not open and whose
        device is listed now. */
    void reopenOutputRouterDevices();
    bool isAudioDeviceLost() const noexcept { return deviceLoss.lost; }

    static constexpr int deviceRetryMs = 2000;

    struct DeviceLoss
    {
        bool lost = false;
        bool retrying = false;
        juce::String name;       ///< "<device> (<type>)"
        juce::String typeName;
        juce::AudioDeviceManager::AudioDeviceSetup setup;   ///< what is opened again
        std::uint32_t lastTry = 0, lastRouterTry = 0, backSince = 0;
        std::uint32_t seenStops = 0, seenErrors = 0;
        bool silentDeviceKept = false;   ///< the silent device is still open
        std::uint64_t blocksAtLoss = 0;  ///< the engine's callbacks when it was lost
    };
    DeviceLoss deviceLoss;
    DeviceNotice deviceNotice;

    // The JACK connections kept across a lost device and a restart (MixerJackConnections.cpp)

    /** With a JACK device open, the keeper runs (made with the first such device, taking
        what a restart handed on), and the connections kept while the device was away are
        made again. The start and every change of the device call it. */
    void followJackConnections();
    /** The device goes: its connections stay kept as they were until it opens again. */
    void holdJackConnections();
    /** The notice names the programs whose connections the keeper still waits for. */
    void showAwaitedJackPrograms();
    /** Before the device opens: the JACK devices ask the keeper whether it holds the
        client's list (then they make no connection of their own), and a list a restart
        handed on is taken into a keeper made now. */
    void prepareJackConnections();
    void makeJackConnectionKeeper (const std::vector<JackConnection>& handed);

    /** The name under which a restart after a hang hands the list on (its environment
        variable names the list's private file). */
    static constexpr const char* jackConnectionsVariable = "ONDREL_JACK_CONNECTIONS";

    /** The keeper, handed on to a restart while it lives. */
    struct JackConnectionsLink
    {
        std::unique_ptr<JackConnectionKeeper> keeper;
        bool handedOverTaken = false;
        int shownLatency = 0;   ///< the JACK device's latency the status shows
        ~JackConnectionsLink();
    };
    JackConnectionsLink jackConnections;

    // Devices (MixerDevice.cpp, MixerHardwareSetup.cpp)
    void showBufferMenu();
    /** The buffer menu's items for the open device (inspectable headless); empty without one. */
    juce::PopupMenu buildBufferMenu();
    /** Sets the open device's buffer size (a result of the buffer menu); an error is shown. */
    void setBufferSize (int samples);
    /** Makes the current hardware set-up follow the open device. */
    void audioDeviceChanged();
    /** Rebuilds the device channel name lists from the current set-up and the device list. */
    void refreshHardwarePortNames();
    void updateDeviceStatus();
    /** Resolves the set-up against the listed devices and, when it differs from the
        current one, opens it, moves the strip ports (`remap`), stores it as
        "hardwareSetup" and reports the devices that are missing. */
    void applyHardwareSetup (const HardwareSetup& setup, bool remap);
    /** Opens the set-up's devices in the device manager; false (with an alert) when they
        need combining or the device manager could not open them, leaving the set-up as it was. */
    bool openHardwareDevices (const HardwareSetup& setup);
    /** Moves every strip's hardware inputs, outputs and sends from `oldSetup`'s channel
        numbers to `newSetup`'s; `renames` moves the user port names too. */
    void remapStripPorts (const HardwareSetup& oldSetup, const HardwareSetup& newSetup, bool renames);
    /** The "Not connected" warning naming the devices. */
    void reportMissingDevices (const juce::StringArray& names);
    /** Shows a device alert at the pointer (replaceable for tests). */
    std::function<void (const juce::MessageBoxOptions&)> showDeviceAlert = [] (const juce::MessageBoxOptions& options)
    { showAlertAtPointer (options, nullptr); };
    /** Stores the device manager's state under "audioDeviceState" when there is one and it changed. */
    void saveAudioDeviceState();

    // Commands and learn (CommandDispatch.cpp, KeyHandling.cpp, KeyCommandsWindow.cpp)

    /** Reads "keyCommands" into the key overrides, once in the life of the mixer. */
    void loadKeyCommands();
    /** Writes the key overrides as "keyCommands" and saves. */
    void saveKeyCommands();
    /** The command whose key this is, empty when none (learned keys take no part). */
    juce::String commandIdForKey (const juce::KeyPress& key);
    void setCommandKey (const juce::String& commandId, const juce::String& keyText);
    /** Runs a command of the catalogue; false when it is not one or could not act. */
    bool invokeCommand (const juce::String& commandId);
    /** Moves or copies the first selected strip's inserts or sends to its right-hand
        visible neighbour (the left one for the rightmost); false without a target. */
    bool moveSlotsToNeighbour (bool inserts, bool copy);
    /** Moves the selection one strip left (-1) or right (+1), or extends it from the anchor. */
    void moveSelection (int direction, bool extend);
    void selectAllStrips();
    /** New group of the selected strips (true) or out of their group (false). */
    void groupSelection (bool newGroup);
    void runFileMenuChoice (int itemId);
    void runEditMenuChoice (int itemId);
    /** Makes sure the Sample Pad channel exists, then shows the pads docked or in their window. */
    void showSamplePads();
    /** Opens the Key Commands window, or brings it to the front. */
    void showKeyCommands();
    /** Makes the hardware set-up window once (centred on the mixer) or rebuilds its pages,
        then shows it on its "Hardware" tab, in front, with the keyboard focus. */
    void showHardwareSetup();
    /** What the devices page is given: the listed devices and the current set-up. */
    HardwareDialogInfo hardwareDialogInfo();
    /** Posts a rebuild of the hardware set-up window's pages, done while the mixer and the
        window exist and the window is visible (after new hardware opened). */
    void rebuildVisibleHardwareSetupLater();
    /** The toolbar components that Left and Right travel along, in their order. */
    std::array<juce::Component*, 22> toolbarFocusRing();
    /** Gives the focus to the next ring member that can take it after the one holding
        `focused` (itself or a parent); false when it is not in the ring or none can. */
    bool moveToolbarFocus (juce::Component& focused, int direction);
    void showShortcutConflict (const juce::String& keyText, const juce::String& usedBy, std::function<void()> onConfirm);
    bool learnSessionActive() const;
    juce::StringArray pathsUsingKey (const juce::KeyPress& key) const;
    juce::String learnPathDisplayName (const juce::String& learnId) const;
    /** A learned MIDI value (0..127, press or not) or a key press of a button target, applied to its path. */
    void runLearnedMidiTarget (const juce::String& learnId, int value, bool press);
    /** A learned key step (-1, 0 reset, +1) of a continuous target, applied to its path. */
    void runLearnedKeyTarget (const juce::String& learnId, int step);
    /** The key handler's learn step: key learn first, then the learned keys; true when the key was used. */
    bool handleLearnKeys (const juce::KeyPress& key);
    std::vector<KeyCommands::Learned> learnedKeyRows() const;
    void storeLearnedKey (const juce::String& learnId, const juce::String& keyText);
    /** Saves the device state, then quits once unsaved changes are settled; a save of
        the current content on its way settles them (quitWhileSaving). */
    void requestQuit();
    /** Quits without asking while a save of the current content is on its way: the
        recovery copy holds that content, noted as a save that has not finished, and is
        deleted after the save by the file writer once the file holds it; the end waits
        for the writer (MixerRecovery.cpp). */
    void quitWhileSaving (const ProjectDocument::SaveOnItsWay& save);
    /** Saves the device state and quits at once, the project as it was last saved and
        its unsaved changes in the recovery copy: the system ends the program (a logout,
        a service manager). */
    void quitWithoutAsking();
    /** The end once its writes are done (the recovery copy, the save on its way, the
        file writer's queue): the window is drawn meanwhile and says "Saving...", and
        the end goes on by the time endBegins gave, naming what was left unwritten
        (MixerRecovery.cpp). A second request while it waits does nothing. */
    void endOnceWritten();
    /** Whether the end waits for its writes. */
    bool isEnding() const noexcept { return endingWrites != nullptr && ! endingWrites->finished(); }
    /** The program's end begins: the exit watchdog starts (once) and the answer is the ms
        before it ends the process (set by the application; without it endLimitMs). */
    std::function<int()> endBegins;
    /** Names the files the end leaves unwritten, on the standard error and in the
        diagnostic log (set by the application; without it the standard error only). */
    std::function<void (const juce::StringArray& lines)> reportUnwritten;
    static constexpr int endLimitMs = 6000;
    /** How long before the watchdog the wait gives up, for the rest of the end to run. */
    static constexpr int endLeadMs = 1000;
    /** The display went away: the recovery copy written, the settings saved, the audio
        device closed and every take finished, with no window touched (nothing of the
        display answers any more); the process is ended by the caller (MixerRecovery.cpp). */
    void endWithoutDisplay();
    /** Writes the pad bank and the learned maps that changed since their last save, then
        the settings file. */
    void saveWhatWaits();

    // The recovery copy (MixerRecovery.cpp)
    /** The writer of the recovery copy; null when the mixer keeps none. */
    RecoveryWriter* recovery() noexcept { return recoveryWriter.get(); }
    /** The automatic check of the interface timer: takes the state for the recovery copy
        when the schedule says so, and discards the copy once nothing is unsaved. */
    void recoveryTick();
    /** Takes the live state (a change not yet committed included) and writes the
        recovery copy now when anything is unsaved; true when nothing is lost. */
    bool writeRecoveryNow();
    /** writeRecoveryNow without the wait: the copy is written on its writer's thread
        (the end waits for it in the message loop). */
    void keepChangesForTheEnd();
    /** Deletes the recovery copy: nothing is unsaved, or the user gave it up. */
    void discardRecovery();
    /** Opens the changes the last session left in the recovery copy, when there are any
        and they are newer than their project; a damaged copy is set aside. True when
        they were opened. */
    bool openRecoveredDocument();
    /** What every change of the document the undo check sees alters (its commit does not). */
    std::uint64_t documentSignature() const;
    /** Before a call into a plug-in that may never return (its prepare, a state load, its
        editor): a change of the user's that the recovery copy does not hold yet is taken
        for it now, so a restart after a hang keeps it. Not inside an apply, which took it
        before it began. */
    void keepChangesBeforePluginCall();
    void keepChangesBeforeApply() override { keepChangesBeforePluginCall(); }
    /** While changes go on before their quiet time is over, the state is offered to the
        writer (at most every offerIntervalMs), for a fatal signal to write. */
    void offerRecovery (std::uint64_t signature, std::uint32_t now);
    static constexpr std::uint32_t offerIntervalMs = 300;

    /** The settings as the register reads and writes them (not available: every default). */
    MixerSettings settings() { return MixerSettings (appProperties.getUserSettings()); }
    /** The settings file, null while it is not available. */
    juce::PropertiesFile* settingsFile() { return appProperties.getUserSettings(); }
    juce::AudioDeviceManager& audioDeviceManager() noexcept { return deviceManager; }
    juce::Component* aboutBox() const noexcept { return aboutWindow.get(); }

    /** The quit that requestQuit ends with (replaceable for tests). */
    std::function<void()> quitAction;
    /** Runs a function once after a delay in ms (the framework's one-shot timer; replaceable for tests). */
    std::function<void (int delayMs, std::function<void()>)> callAfterDelay;
    /** The component with the keyboard focus, or null (replaceable for tests). */
    std::function<juce::Component*()> focusedComponent = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    /** The mouse position in screen coordinates (replaceable for tests). */
    std::function<juce::Point<int>()> mouseScreenPosition;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    /** A window that takes the mixer is titled with the open document at once. */
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyStateChanged;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    //==============================================================================
    // Members, in construction order.
    PresetModeWatcher presetModeWatcher;
    bool scrollOnNextZoom = false;
    ScrollAnim scrollAnim { *this };
    int focusZoomWidth = 0;          ///< strip width of the focused zoom; 0 = automatic
    bool focusZoomOn = false;
    bool focusZoomPending = false;
    juce::Label titleLabel;
    juce::TextButton fileButton, editButton, viewButton, setupButton, helpButton;
    UndoRedoButton undoButton { 0 }, redoButton { 1 };
    juce::TextButton scenePrevButton, sceneNextButton;
    PresetComboBox sceneBox;
    /** The MIDI device list's change notice (polled: JUCE 7 gives none). */
    MidiDeviceListPoll midiDeviceListConnection;
    std::unique_ptr<juce::TooltipWindow> helpTooltipWindow;
    juce::TextButton storeSceneButton, newSceneButton;
    juce::TextButton helpTipsButton;
    juce::Label updateNoticeLabel;
    juce::String updateNoticeVersion;
    juce::TextButton tapButton;
    juce::Label bpmLabel;
    /** Times of the recent taps (high-resolution ms), at most 8. */
    std::vector<double> tapTimes;
    double mixerTempoBpm = 120.0;
    RetroUi::TransportButton recordButton { RetroUi::TransportButton::record, "Record" },
                             playButton { RetroUi::TransportButton::play, "Play" },
                             stopButton { RetroUi::TransportButton::stop, "Stop" },
                             rewindButton { RetroUi::TransportButton::rewind, "Rewind" },
                             forwardButton { RetroUi::TransportButton::forward, "Forward" };
    std::unique_ptr<juce::Component> keyCommandsWindow, recorderWindow;
    bool keyCommandsLoaded = false;
    /** The strip the last keyboard selection move went to. */
    juce::Component::SafePointer<ChannelStrip> keyboardCursorStrip;
    /** Key codes of the pad keys that are down, each once. */
    juce::Array<int> heldPadKeys;
    /** Whether the key of this code is down now (replaceable for tests). */
    std::function<bool (int keyCode)> isKeyCurrentlyDown = [] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); };
    int recorderMaxMinutes = 0;
    bool retroRecord = false;
    HardwareSetup currentHardwareSetup;
    /** The set-up last asked for (stored at start, or applied): while the devices of it that
        are here make the current set-up, the set-up window lists the others as not connected. */
    HardwareSetup askedHardwareSetup;
    juce::File currentFile;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** The recording folder's chooser (the recorder's dialogs). */
    std::unique_ptr<PadDialogs> recorderDialogs;
    juce::RecentlyOpenedFilesList recentFiles;
    float shownTempo = -1.0f;
    bool shownTempoAutomatic = false;
    juce::StringArray toolbarHiddenKeys, toolbarBottomKeys;
    juce::TextButton addChannelButton, deleteChannelButton;
    juce::Label statusLabel;
    CpuMeter cpuMeter;
    juce::Label midiActivityLabel;
    std::array<int, 256> lastMidiCounts {}, lastMidiValues {};
    SceneLearnClicker sceneLearnClicker { &scenePrevButton, &sceneNextButton };
    MidiRouter midiRouter;
    AppProperties appProperties;
    juce::AudioDeviceManager deviceManager;
    std::vector<OndrelCables::Device> listedDevices;   ///< the last scan of listTypeDevices
    bool deviceListStale = true;                       ///< the next listing scans again
    AudioEngine engine;
    /** The one hardware set-up window, made at first use and afterwards only hidden,
        rebuilt and shown again. */
    std::unique_ptr<HardwareSetupWindow> hardwareSetupWindow;
    std::unique_ptr<juce::Component> resetWindow, recordingSetupWindow;
    std::unique_ptr<AppCaptureManager> appCapture;
    juce::Component::SafePointer<juce::Component> toolbarMenuButton, toolbarMenuOwner;
    std::unique_ptr<juce::Component> padWindow, padDock;
    bool padsPinned = false;
    bool padDockShown = false;
    /** The stored dock width, the working width of a drag (may fall below 140) and the width at its start. */
    int padDockWidth = 260, padDockRememberedWidth = 260, padDockPressWidth = 260;
    float padWindowScale = 1.0f;
    PadDockDivider padDockDivider;
    std::unique_ptr<juce::Component> aboutWindow;
    juce::TextButton aboutButton, padsButton, playerButton, duckingButton;
    int currentKey = 0;
    std::set<const InsertEffect*> linkedTransposers;
    juce::TextButton keyDownButton, keyButton, keyUpButton;
    SingleButtonLearnClicker keyUpLearn { keyUpButton, "app/transposeUp" },
                             keyDownLearn { keyDownButton, "app/transposeDown" },
                             duckingLearn { duckingButton, "app/ducking" };
    SyncIndicator syncIndicator;
    SampleRateIndicator sampleRateIndicator;
    bool padBankDirty = false;
    PluginListWatcher pluginListWatcher { *this };
    SmoothViewport viewport;
    StripContainer stripContainer;
    /** The strips in display order, owned. */
    juce::OwnedArray<ChannelStrip> strips;
    OndrelLookAndFeel lookAndFeel;
    ChannelStrip* draggedStrip = nullptr;
    juce::Array<ChannelStrip*> movingStrips;
    juce::Array<int> moveStartPositions;
    int dropSlot = -1;
    std::int32_t lastBlockRecordCount = 0, lastEffectResetCount = 0;

    /** The window title last set (empty until a main window took one). */
    juce::String lastWindowTitle;

    /** The interface timer's tick counter. */
    std::int32_t tickCount = 0;
    /** How often the glitch log was written in this run. */
    int glitchLogWrites = 0;
    /** The glitch log's record lines, kept for its next writing. */
    GlitchLogLines glitchLogLines;
    /** Writes the glitch log off the message thread, unsynced, at most once a second. */
    DiagnosticsWriter diagnosticsWriter;

    /** The boxes, name dialogs and choosers of the document commands; null: the real ones
        (replaceable for tests). */
    std::unique_ptr<DialogPresenter> dialogPresenter;
    /** The presenter every document command, template and import is given: it hands each
        dialog to `dialogPresenter` when one is installed, else to the real windows
        (MixerProjectHost.cpp). */
    DialogPresenter& dialogs();
    std::unique_ptr<DialogPresenter> dialogForwarder;
    /** The open project's commands, made at first use (MixerProjectHost.cpp). */
    ProjectDocument& project();
    /** The scene templates and the hardware change of a request, made at first use. */
    SceneTemplates& sceneTemplates();
    HardwareChange& hardwareChange();
    void saveSceneAsTemplate();
    void applyHardwareRequest (const NewSceneRequest& request);
    void reportHardwareChange();
    std::unique_ptr<ProjectHost> projectHostLink;
    std::unique_ptr<ProjectDocument> projectDocument;
    std::unique_ptr<SceneTemplates> templates;
    std::unique_ptr<HardwareChange> hardwareRequests;
    /** The import of channels from another scene, made at first use (MixerChannelImport.cpp). */
    ChannelImport& channelImporter();
    std::unique_ptr<ChannelImportHost> channelImportLink;
    std::unique_ptr<ChannelImport> channelImport;
    /** The imports of scenes from another project file and of full-edition projects, made
        at first use (MixerProjectHost.cpp). */
    SceneImport& sceneImporter();
    FullEditionImport& fullEditionImporter();
    std::unique_ptr<SceneImport> sceneImport;
    std::unique_ptr<FullEditionImport> fullEditionImport;
    std::unique_ptr<RecoveryWriter> recoveryWriter;
    /** The end waiting for its writes (endOnceWritten). */
    std::unique_ptr<EndingWrites> endingWrites;
    /** A save the end waits for: once the recovery copy holds its content, the copy is
        deleted after it, in the file writer's order, when it lands. */
    ProjectDocument::SaveOnItsWay saveToSettle;
    /** The lines of what endOnceWritten left unwritten. */
    juce::StringArray unwrittenAtEnd() const;
    RecoverySchedule recoverySchedule;
    /** The live mixer (comparison form) as the last state taken for the copy held it. */
    juce::var recoveryLive;
    bool keepingChanges = false;
    /** The signature and the time of the state offered last (offerRecovery). */
    std::uint64_t offeredSignature = 0;
    std::uint32_t offeredAt = 0;
    bool offered = false;
    /** The start opened the changes of the recovery copy. */
    bool recoveredAtStart = false;
    /** While the start after a hang restart opens its document: the plug-in that hung. */
    juce::String restartedAfterHangOf;
    /** While the start after a crash opens its document: its question said the unsaved
        changes were recovered. */
    bool recoverySaidAtStart = false;
    /** Whether the start's document is the recovery copy (there, readable, newer than its
        project). Reads the copy. */
    bool recoveryCopyWillOpen() const;
    /** Submits the live document to the recovery writer; `live` is its comparison form. */
    void takeRecovery (std::uint64_t signature, juce::var live);
    /** Writes the document (the live mixer's) as the recovery copy now; true once on the disk. */
    bool writeRecoveryDocument (juce::var document);

private:
    struct RemovalJob;
    struct CreationJob;
    void runRemovalStep (std::shared_ptr<RemovalJob> job);
    void runCreationStep (std::shared_ptr<CreationJob> job);
    /** Puts a new strip into the list at `position`, into the container and wires it. */
    ChannelStrip& insertStrip (int position, std::unique_ptr<ChannelStrip> strip);
    /** Takes the strip out of the list and destroys it; a drag it takes part in ends. */
    void destroyStrip (ChannelStrip& strip);
    /** The first free output of a new Master among the other Masters' outputs. */
    int freeMasterOutput (const ChannelStrip& master) const;
    void removeConfirmedChannels (const juce::Array<juce::Component::SafePointer<ChannelStrip>>& list);
    void pushStrips (int tick);
    void updateSyncIndicator();
    void layoutToolbar (juce::Rectangle<int> topArea, juce::Rectangle<int> bottomArea);
    /** Shows a top-bar menu below its button; a chosen item goes to `run` while the mixer exists. */
    void showTopBarMenu (juce::PopupMenu menu, juce::Button& button, void (MainComponent::*run) (int));

    MidiInputPorts& midiPorts;
    const Options options;
    Clock& clock;
    juce::File startupDocument;
    /** The user's last input of any kind, on the mixer's clock. */
    UserInputWatch userInputWatch { clock };
    /** The hosted plug-ins' edits the interface timer last took as input. */
    std::uint64_t seenPluginEdits = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace ondrel
