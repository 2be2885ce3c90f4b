#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The file choosers and message boxes of the pad and recorder views, from one
    replaceable factory: the program's dialogs are JUCE's, each a window of its own
    whatever view asks (file choosers at their normal size, the system's own where there is
    one; alert windows placed at the pointer); tests install a factory whose dialogs answer
    at once with fixed answers.

    A view makes its own set with `PadDialogs::create (*this)` and keeps it as a member.
    Every answer arrives later on the message thread (in a test, possibly at once)
    through the callback, and only while the set that asked still exists: destroying the
    set, or starting another chooser on it, drops the pending chooser's answer, so a
    callback never runs for a view that is gone. Texts are shown as given: callers
    translate them. Message thread.

    Typical use in a view:
        dialogs = PadDialogs::create (*this);
        dialogs->chooseSampleFile ({}, [this] (const juce::File& f) { if (f != juce::File()) load (f); });
        dialogs->showMessage (PadDialogs::Icon::warning, translate ("Load kit"), error);
*/
class PadDialogs
{
public:
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    /** A file or folder chooser. A cancelled chooser answers with an empty juce::File. */
    struct FileRequest
    {
        enum class Mode
        {
            openFile,      ///< one existing file
            saveFile,      ///< a file to write; the chooser warns before an existing one is replaced
            chooseFolder   ///< one existing folder
        };

        juce::String title;
        /** The folder to start in, or for saveFile the suggested file. */
        juce::File initial;
        /** Wildcards such as "*.wav;*.aif" (empty: every file). */
        juce::String patterns;
        Mode mode = Mode::openFile;
    };

    /** A message box with one to three buttons, in order from left to right. */
    struct Box
    {
        Icon icon = Icon::warning;
        juce::String title, message;
        juce::StringArray buttons { "OK" };
        /** Centred on the owner's window wherever the pointer is (a failed write), not at the pointer. */
        bool overWindow = false;
    };

    /** A dialog without an icon holding one text field named "name" (with a label), a
        confirming button (also Return) and a cancelling one (also Escape). */
    struct TextRequest
    {
        juce::String title, message;
        juce::String text, label;
        juce::String confirmButton { "OK" }, cancelButton { "Cancel" };
    };

    virtual ~PadDialogs() = default;

    //==============================================================================
    /** Opens the chooser; `onChosen` (may be empty) gets the chosen file or folder, or an
        empty file when it was cancelled. A set runs one chooser at a time: a new one ends
        the previous one, whose answer is then never delivered. */
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::File& chosen)> onChosen) = 0;

    /** Shows the box; `onButton` (may be empty) gets the index in `buttons` of the button
        pressed (0 the first). Closing the box otherwise (Escape, the close button) counts
        as the last button, as the framework's boxes do. */
    virtual void showBox (const Box& box, std::function<void (int button)> onButton) = 0;

    /** Shows the text dialog; `onAnswer` (may be empty) gets whether it was confirmed and
        the field's text. */
    virtual void askText (const TextRequest& request, std::function<void (bool confirmed, const juce::String& text)> onAnswer) = 0;

    //==============================================================================
    /** A box with one "OK" button and no answer. */
    void showMessage (Icon icon, const juce::String& title, const juce::String& message);

    /** A warning that a file could not be written (the message says why), centred on the
        owner's window. */
    void showWriteFailure (const juce::String& title, const juce::String& message);

    /** "Load sample" (shown untranslated): one existing sample file ("*.wav;*.aif;*.aiff;*.flac;*.mp3"). */
    void chooseSampleFile (const juce::File& initial, std::function<void (const juce::File&)> onChosen);

    /** "Save sample pad kit" (shown untranslated): a kit file to write ("*.ondrelkit"), starting at `suggested`. */
    void chooseKitToSave (const juce::File& suggested, std::function<void (const juce::File&)> onChosen);

    /** One existing kit file ("*.ondrelkit") under the caller's title, starting in `folder`. */
    void chooseKitToLoad (const juce::String& title, const juce::File& folder, std::function<void (const juce::File&)> onChosen);

    /** The chooser requests the three helpers above make. */
    static FileRequest sampleFileRequest (const juce::File& initial);
    static FileRequest kitToSaveRequest (const juce::File& suggested);
    static FileRequest kitToLoadRequest (const juce::String& title, const juce::File& folder);

    //==============================================================================
    /** Makes the dialogs of one set. `owner` is the view they belong to (boxes are
        associated with it and open on its window when the pointer is elsewhere; choosers
        never open inside it); it may be null for dialogs of no view. */
    using Factory = std::function<std::unique_ptr<PadDialogs> (juce::Component* owner)>;

    /** A new set of dialogs for the view, made by the installed factory (the program's
        JUCE dialogs when none is installed). */
    static std::unique_ptr<PadDialogs> create (juce::Component* owner);
    static std::unique_ptr<PadDialogs> create (juce::Component& owner) { return create (&owner); }

    /** The program's own set: JUCE's choosers and alert windows. */
    static std::unique_ptr<PadDialogs> createJuceDialogs (juce::Component* owner);

    /** Installs a factory (an empty one brings back the program's); returns the previous one. */
    static Factory setFactory (Factory factory);

    /** Installs a factory for its lifetime and puts the previous one back afterwards (tests). */
    class ScopedFactory
    {
    public:
        explicit ScopedFactory (Factory factory) : previous (setFactory (std::move (factory))) {}
        ~ScopedFactory() { setFactory (std::move (previous)); }

    private:
        Factory previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedFactory)
    };
};

/** Shows the text in a warning box titled "Recording disk" with an "OK" button, through
    the pad dialogs. Message thread. */
void showRecordingDiskAlert (const juce::String& text);

} // namespace ondrel
