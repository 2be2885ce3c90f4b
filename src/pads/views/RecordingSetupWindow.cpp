/*
 * Lays out a settings panel of fixed rows and keeps it in step with a set of host callbacks. An
 * edit goes straight out through its callback; values come back to the controls through refresh(),
 * run at construction and then from a timer. Meanwhile the updating flag stops the handlers from
 * sending those values back. The source box shows positions in shownCodes, so the two must change
 * together. The window owns the panel and is hidden, not destroyed, when closed.
 */
#include "pads/views/RecordingSetupWindow.h"

#include "core/Translation.h"
#include "platform/ShellOpen.h"
#include "ui/OndrelLookAndFeel.h"

#include <algorithm>
#include <tuple>

namespace ondrel
{
namespace
{
const juce::Colour setupBackground (0xff38383c), setupSection (0xff333338), setupOutline (0xff151517),
    setupText (0xffd8d8dc), setupDimText (0xff909098), setupOn (0xff3fa03f);

// JUCE matches a radio group among the children of one parent, so the id has to be non-zero and
// unused by any other group in this panel.
constexpr int formatRadioGroup = 4711;
// Translation keys, in the order of the sections array: paint() uses one index for both.
const char* const setupSectionTitles[] = { "RECORDER", "RETROSPECTIVE RECORD", "PLAYER" };
} // namespace

//==============================================================================
RecordingSetupWindow::Content::Content (RecordingSetupHost h) : host (std::move (h))
{
    const std::pair<juce::Label*, const char*> captions[] = {
        { &sourceCaption, "Recording source" }, { &formatCaption, "Recording format" },
        { &timeCaption, "Maximum record time" }, { &folderCaption, "Recording folder" },
        { &retroCaption, "Keep the last 5 minutes" }, { &outputCaption, "Player output" },
    };
    for (const auto& [label, text] : captions)
    {
        label->setText (translate (text), juce::dontSendNotification);
        label->setFont (juce::Font (14.0f));
        label->setColour (juce::Label::textColourId, setupText);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (sourceBox);
    sourceBox.setTitle (translate ("Recording source"));
    sourceBox.setTooltip (translate ("The signal the Recorder and Retrospective Record listen to: the Master, or one channel."));
    sourceBox.onChange = [this]
    {
        // Combo box ids start at 1, because JUCE keeps 0 for no selection. Id 3 gives index 2 and
        // so shownCodes[2]; no selection gives -1, which the range test rejects.
        const auto index = sourceBox.getSelectedId() - 1;
        if (! updating && juce::isPositiveAndBelow (index, (int) shownCodes.size()) && host.setSource)
            host.setSource (shownCodes[(size_t) index]);
    };

    const std::tuple<juce::TextButton*, const char*, const char*, const char*> formats[] = {
        { &wavButton, "WAV (24 bit)", "Recording format WAV 24 bit", "Record to a WAV file, 24 bit." },
        { &aiffButton, "AIFF (24 bit)", "Recording format AIFF 24 bit",
          "Record to an AIFF file, 24 bit. An AIFF take holds at most 4 GB (about 4 hours at 48 kHz, 2 hours at 96 kHz): there it stops and is saved." },
    };
    for (const auto& [button, text, title, tip] : formats)
    {
        button->setButtonText (translate (text));
        button->setTitle (translate (title));
        button->setTooltip (translate (tip));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (formatRadioGroup, juce::dontSendNotification);
        addAndMakeVisible (*button);
    }
    wavButton.onClick = [this]
    {
        // JUCE also calls onClick on the button that a radio click has just put out. The toggle
        // state test drops that call; without it, choosing AIFF would send setAiff (false) as well
        // as setAiff (true).
        if (! updating && wavButton.getToggleState() && host.setAiff)
            host.setAiff (false);
    };
    aiffButton.onClick = [this]
    {
        if (! updating && aiffButton.getToggleState() && host.setAiff)
            host.setAiff (true);
    };

    addAndMakeVisible (timeBox);
    timeBox.setTitle (translate ("Maximum record time"));
    timeBox.setTooltip (translate ("The longest take of the Recorder. The disk keeps 20 GB free in any case."));
    // Filled once, unlike the source box. Id i + 1 stands for entry i here, in onChange and in
    // refresh().
    for (int i = 0; i < host.maxMinuteChoices.size(); ++i)
        timeBox.addItem (maxTimeText (host.maxMinuteChoices[i]), i + 1);
    timeBox.onChange = [this]
    {
        const auto index = timeBox.getSelectedId() - 1;
        if (! updating && juce::isPositiveAndBelow (index, host.maxMinuteChoices.size()) && host.setMaxMinutes)
            host.setMaxMinutes (host.maxMinuteChoices[index]);
    };

    addAndMakeVisible (folderLabel);
    folderLabel.setTitle (translate ("Recording folder"));
    folderLabel.setTooltip (translate ("Where the recordings are saved."));
    folderLabel.setFont (juce::Font (13.0f));
    folderLabel.setColour (juce::Label::textColourId, setupText);
    folderLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff101014));
    folderLabel.setBorderSize ({ 1, 8, 1, 8 });

    addAndMakeVisible (chooseButton);
    chooseButton.setButtonText ("Choose...");
    chooseButton.setTitle (translate ("Choose the recording folder"));
    chooseButton.setTooltip (translate ("Choose another folder for the recordings."));
    chooseButton.onClick = [this]
    {
        if (host.chooseFolder)
            host.chooseFolder();
    };

    addAndMakeVisible (retroToggle);
    retroToggle.setClickingTogglesState (true);
    retroToggle.setTitle (translate ("Retrospective Record, keeps the last 5 minutes"));
    retroToggle.setTooltip (translate ("Always listening: the last 5 minutes can be saved after they happened."));
    retroToggle.setColour (juce::TextButton::buttonOnColourId, setupOn);
    retroToggle.onClick = [this]
    {
        // The button has already flipped when onClick runs, so this is the new state. The text
        // follows at once, without waiting for a timer tick.
        const bool on = retroToggle.getToggleState();
        retroToggle.setButtonText (on ? juce::String ("On") : translate ("Off"));
        if (! updating && host.setRetroRecord)
            host.setRetroRecord (on);
    };

    addAndMakeVisible (retroHint);
    retroHint.setText (translate ("Always listening: Save keeps what just happened."), juce::dontSendNotification);
    retroHint.setFont (juce::Font (12.0f));
    retroHint.setColour (juce::Label::textColourId, setupDimText);
    retroHint.setJustificationType (juce::Justification::centredRight);

    addAndMakeVisible (outputsButton);
    outputsButton.setButtonText (translate ("Choose the outputs..."));
    outputsButton.setTitle (translate ("Player output"));
    outputsButton.setTooltip (translate ("Where the Player plays: only through a channel (INPUT Player), or also to hardware outputs."));
    outputsButton.onClick = [this] { showOutputMenu(); };

    addAndMakeVisible (showFolderButton);
    showFolderButton.setButtonText (translate ("Show Recording Folder"));
    showFolderButton.setTitle (translate ("Show the recording folder"));
    showFolderButton.setTooltip (translate ("Opens the recording folder in the Finder / Explorer."));
    showFolderButton.onClick = [this] { showFolder(); };

    // Comes after the children are set up, as it runs resized(), and gives the window the size it
    // will fit itself to.
    setSize (640, 408);
    refresh();
    startTimer (500);
}

RecordingSetupWindow::Content::~Content()
{
    // The Timer base is destroyed after the members, so it is stopped here, while the controls
    // that refresh() touches still exist.
    stopTimer();
}

juce::String RecordingSetupWindow::Content::maxTimeText (int minutes)
{
    // Zero would otherwise end up as "0 minutes", and 60 is caught before the whole hours to get
    // the singular. 120 gives "2 hours"; 90 is no multiple of 60 and stays "90 minutes".
    if (minutes == 0)
        return translate ("No limit (until the disk is down to 20 GB free)");
    if (minutes == 60)
        return translate ("1 hour");
    if (minutes > 0 && minutes % 60 == 0)
        return translate ("{1} hours", juce::String (minutes / 60));
    return translate ("{1} minutes", juce::String (minutes));
}

//==============================================================================
void RecordingSetupWindow::Content::refresh()
{
    // The old value is put back at the end, so a refresh() nested in another does not clear the
    // flag while the outer one is still working.
    const bool wasUpdating = updating;
    updating = true;

    const auto sources = host.sources ? host.sources() : std::vector<RecordSource> {};
    std::vector<int> codes;
    std::vector<juce::String> names;
    // Sources without a name are left out of both lists, so codes[i] and names[i] stay a pair and
    // the ids have no gaps.
    for (const auto& s : sources)
        if (s.name.isNotEmpty())
        {
            codes.push_back (s.code);
            names.push_back (s.name);
        }

    // Refilled only on a difference, so an unchanged list is not cleared and rebuilt at every
    // timer tick.
    if (codes != shownCodes || sourceBox.getNumItems() != (int) codes.size())
    {
        shownCodes = codes;
        sourceBox.clear (juce::dontSendNotification);
        for (size_t i = 0; i < names.size(); ++i)
            sourceBox.addItem (names[i], (int) i + 1);
    }

    const auto current = host.source ? host.source() : 0;
    const auto at = std::find (shownCodes.begin(), shownCodes.end(), current);
    // A code that is not in the list shows the first entry, without telling the host. With
    // shownCodes { 0, 3, 5 }, source 5 is at position 2 and gets id 3; source 4 gets id 1.
    if (! shownCodes.empty())
        sourceBox.setSelectedId (at != shownCodes.end() ? (int) (at - shownCodes.begin()) + 1 : 1, juce::dontSendNotification);

    const bool aiff = host.isAiff && host.isAiff();
    wavButton.setToggleState (! aiff, juce::dontSendNotification);
    aiffButton.setToggleState (aiff, juce::dontSendNotification);

    const auto minutes = host.maxMinutes ? host.maxMinutes() : 0;
    const auto choice = host.maxMinuteChoices.indexOf (minutes);
    // indexOf() gives -1 for a limit that is not among the choices, and the first entry is shown.
    // With { 0, 30, 60 }, 30 gets id 2 and 45 gets id 1.
    if (host.maxMinuteChoices.size() > 0)
        timeBox.setSelectedId (choice >= 0 ? choice + 1 : 1, juce::dontSendNotification);

    const auto path = host.folder ? host.folder().getFullPathName() : juce::String();
    if (folderLabel.getText() != path)
        folderLabel.setText (path, juce::dontSendNotification);

    const bool on = host.retroRecord && host.retroRecord();
    retroToggle.setToggleState (on, juce::dontSendNotification);
    retroToggle.setButtonText (on ? juce::String ("On") : translate ("Off"));

    updating = wasUpdating;
}

void RecordingSetupWindow::Content::timerCallback()
{
    // isShowing() also looks at the parents, so it is false once the window is hidden. The timer
    // keeps running, and a window shown again catches up at its next tick.
    if (isShowing())
        refresh();
}

void RecordingSetupWindow::Content::showOutputMenu()
{
    if (! host.playerOutputMenu)
        return;

    const auto options = juce::PopupMenu::Options().withTargetComponent (&outputsButton).withStandardItemHeight (beginBigMenu());
    // The menu runs asynchronously and this method returns at once, so the panel may be gone when
    // a choice arrives; the weak reference then gives null. A result of 0 means that the menu was
    // dismissed.
    host.playerOutputMenu().showMenuAsync (options, [safe = juce::WeakReference<Content> (this)] (int result)
                                           {
                                               if (auto* self = safe.get())
                                                   if (result > 0 && self->host.playerOutputResult)
                                                       self->host.playerOutputResult (result);
                                           });
}

void RecordingSetupWindow::Content::showFolder()
{
    if (! host.folder)
        return;

    const auto folder = host.folder();
    folder.createDirectory();
    openInFileManager (folder);
}

//==============================================================================
void RecordingSetupWindow::Content::resized()
{
    const int w = getWidth();
    // The rows below are placed inside these rectangles by fixed numbers, so moving a section
    // means moving its rows too.
    sections[0] = { 16, 16, w - 32, 168 };
    sections[1] = { 16, 196, w - 32, 66 };
    sections[2] = { 16, 274, w - 32, 66 };

    sourceCaption.setBounds (30, 40, 190, 34);
    sourceBox.setBounds (220, 42, w - 250, 30);
    formatCaption.setBounds (30, 74, 190, 34);
    // Split in whole pixels, with the remainder going to AIFF: at width 640 both get 195, at 641
    // they get 195 and 196, and the row still ends at w - 30.
    const int half = (w - 250) / 2;
    wavButton.setBounds (220, 76, half, 30);
    aiffButton.setBounds (220 + half, 76, w - 250 - half, 30);
    timeCaption.setBounds (30, 108, 190, 34);
    timeBox.setBounds (220, 110, w - 250, 30);
    folderCaption.setBounds (30, 142, 190, 34);
    folderLabel.setBounds (220, 144, w - 358, 30);
    chooseButton.setBounds (w - 130, 144, 100, 30);

    retroCaption.setBounds (30, 220, 190, 34);
    retroToggle.setBounds (220, 222, 70, 30);
    retroHint.setBounds (302, 220, w - 332, 34);

    outputCaption.setBounds (30, 298, 190, 34);
    outputsButton.setBounds (220, 300, w - 250, 30);
    showFolderButton.setBounds (w - 206, 352, 190, 30);
}

void RecordingSetupWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (setupBackground);

    for (int i = 0; i < 3; ++i)
    {
        const auto area = sections[i].toFloat();
        g.setColour (setupSection);
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (setupOutline);
        // Half a pixel in, so the 1 pixel line covers whole pixels and stays inside the section.
        g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (setupDimText);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (translate (setupSectionTitles[i]), sections[i].getX() + 14, sections[i].getY() + 6, 300, 14,
                    juce::Justification::centredLeft);
    }
}

//==============================================================================
RecordingSetupWindow::RecordingSetupWindow (RecordingSetupHost host)
    : juce::DocumentWindow (translate ("Recording Setup"), setupBackground, juce::DocumentWindow::closeButton, false)
{
    // Everything is set before the window goes on the desktop: on Linux each of these
    // calls on a desktop window makes its peer again.
    setUsingNativeTitleBar (true);
    setContentOwned (new Content (std::move (host)), true);
    setResizable (false, false);
    addToDesktop();
}

RecordingSetupWindow::~RecordingSetupWindow() = default;

RecordingSetupWindow::Content& RecordingSetupWindow::content() const
{
    // The cast relies on the constructor having set a Content. The window owns it, so the
    // reference lasts no longer than the window.
    return *static_cast<Content*> (getContentComponent());
}

void RecordingSetupWindow::closeButtonPressed()
{
    setVisible (false);
}

bool RecordingSetupWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    // AltGr arrives as Ctrl + Alt on Windows, so Alt rules the shortcut out. Shift is not tested:
    // Ctrl+Shift+W hides the window too.
    if (mods.isCtrlDown() && ! mods.isAltDown() && (code == 'W' || code == 'w'))
    {
        setVisible (false);
        return true;
    }
    return juce::DocumentWindow::keyPressed (key);
}

} // namespace ondrel
