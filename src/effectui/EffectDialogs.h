#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The message boxes and the name dialog of the effect windows, from one replaceable
    factory: the program's are alert windows at the pointer; tests install a factory whose
    dialogs answer at once with fixed answers.

    A frame makes its own set with `EffectDialogs::create (*this)` and keeps it as a
    member. Every answer arrives later on the message thread (in a test, possibly at once)
    through the callback, and only while the set that asked still exists, so a callback
    never runs for a frame that is gone. Texts are shown as given: callers translate them.
    Message thread.
*/
class EffectDialogs
{
public:
    /** A message box with one or two buttons, in order from left to right. */
    struct Box
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
        juce::String title, message;
        juce::StringArray buttons { "OK" };
        /** Centred on the owner's window wherever the pointer is (a failed write), not at the pointer. */
        bool overWindow = false;

        /** The question before a save replaces the preset of this name: "Save Preset",
            "A preset named "<name>" already exists. Replace it?", "Replace" and "Cancel",
            translated. */
        static Box replacePreset (const juce::String& name);
    };

    /** A dialog without an icon holding one text field named "name" (with a label), a
        confirming button (also Return) and a cancelling one (also Escape). */
    struct TextRequest
    {
        juce::String title, message;
        juce::String text, label;
        juce::String confirmButton { "OK" }, cancelButton { "Cancel" };

        /** The request for a preset's name: `title`, "Preset name:", the field labelled
            "Name:" holding `text`, `confirm` and "Cancel", translated. */
        static TextRequest forPresetName (const juce::String& title, const juce::String& confirm,
                                          const juce::String& text = {});
    };

    virtual ~EffectDialogs() = default;

    /** Shows the box; `onButton` (may be empty) gets the index in `buttons` of the button
        pressed (0 the first); closing it otherwise counts as the last button. */
    virtual void showBox (const Box& box, std::function<void (int button)> onButton) = 0;

    /** Shows the text dialog; `onAnswer` (may be empty) gets whether it was confirmed and
        the field's text. */
    virtual void askText (const TextRequest& request,
                          std::function<void (bool confirmed, const juce::String& text)> onAnswer) = 0;

    /** A warning box with one "OK" button and no answer. */
    void showWarning (const juce::String& title, const juce::String& message);

    /** The warning that a file could not be written (the message says why), centred on
        the owner's window. */
    void showWriteFailure (const juce::String& title, const juce::String& message);

    //==============================================================================
    /** Makes the dialogs of one set; `owner` (may be null) is what boxes are associated with. */
    using Factory = std::function<std::unique_ptr<EffectDialogs> (juce::Component* owner)>;

    /** A new set made by the installed factory (the program's alert windows when none is). */
    static std::unique_ptr<EffectDialogs> create (juce::Component& owner);

    /** The program's own set: alert windows placed at the pointer, modal, asynchronous. */
    static std::unique_ptr<EffectDialogs> createAlertDialogs (juce::Component* owner);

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

} // namespace ondrel
