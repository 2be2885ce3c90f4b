/*
 * Binds a key to a mixer control named by a learn path, and names paths, slots and keys for menus
 * and announcements. A menu result reaches LearnTarget, which starts, cancels or clears; a running
 * learn waits in learnSession until learnKey or cancelLearn takes it out. The setters write the
 * shared maps first and then raise learnMapsDirty. What a path accepts depends on isButtonTarget:
 * the stored key text, the key lookup and the menu hint follow it, so they have to agree.
 */
#include "mixer/learn/FaderMidi.h"

#include "core/Translation.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/learn/MidiControlTable.h"
#include "ui/Announce.h"
#include "ui/KeyText.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

namespace ondrel::FaderMidi
{
namespace
{
bool isNumber (const juce::String& text)
{
    // Callers use the digits as text and don't convert them; empty text or more than six digits is
    // refused.
    return text.isNotEmpty() && text.length() <= 6 && text.containsOnly ("0123456789");
}

/** The number after `prefix` when the name is the prefix followed by digits only. */
bool numberedName (const juce::String& name, const char* prefix, juce::String& number)
{
    if (! name.startsWith (prefix))
        return false;

    // Written even when the result is false: "sendmute2" with prefix "send" leaves "mute2" here.
    // Callers read it only after true.
    number = name.substring ((int) std::strlen (prefix));
    return isNumber (number);
}

juce::String controlNameOf (const juce::String& learnPath)
{
    // Cuts at the first slash only, so "0:3/fx1/Threshold" gives "fx1/Threshold".
    return learnPath.containsChar ('/') ? learnPath.fromFirstOccurrenceOf ("/", false, false) : juce::String();
}

juce::KeyPress withoutShiftAndAlt (const juce::KeyPress& key)
{
    // Ctrl and Command stay part of the key. The text character is set to 0 so that it can't
    // influence the description.
    const auto mods = key.getModifiers().withoutFlags (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
    return juce::KeyPress (key.getKeyCode(), mods, 0);
}

juce::String keyDisplayOf (const juce::String& keyText)
{
    return keyPressText (juce::KeyPress::createFromDescription (keyText));
}

/** Takes the pending learn out of the session and tells its callback it ended. */
void endPendingLearn()
{
    // Moving the session out empties it before the callback runs, so a callback that asks for the
    // pending learn finds none.
    auto ended = std::move (learnSession());
    if (ended != nullptr && ended->onLearnState)
        ended->onLearnState (false);
}
} // namespace

//==============================================================================
bool isButtonTarget (const juce::String& learnPath)
{
    // An effect's bypass is cut down to its last part, "0:3/fx2/__bypass" to "__bypass", so that
    // the exact list below matches it for every slot.
    auto control = controlNameOf (learnPath);
    if (control.startsWith ("fx") && control.fromFirstOccurrenceOf ("/", false, false) == "__bypass")
        control = "__bypass";

    for (const char* name : { "mute", "solo", "safe", "inv", "__bypass", "ducking", "transposeUp", "transposeDown" })
        if (control == name)
            return true;

    // Prefix matches cover numbered names and also scenePrev and sceneNext. "send2" does not begin
    // with "sendmute" and so stays continuous.
    return control.startsWith ("scene") || control.startsWith ("sendmute") || control.startsWith ("bypass");
}

juce::String controlDisplayName (const juce::String& controlName)
{
    juce::String n;

    if (controlName.startsWith ("fx") && controlName.containsChar ('/'))
    {
        // "fx12/Threshold" gives slot "12" and reads "insert 12 Threshold". If the slot isn't a
        // number, the name falls through to the tests below.
        const auto slot = controlName.substring (2).upToFirstOccurrenceOf ("/", false, false);
        if (isNumber (slot))
        {
            auto parameter = controlName.fromFirstOccurrenceOf ("/", false, false);
            if (parameter == "__bypass")
                parameter = "bypass";
            return "insert " + slot + " " + parameter;
        }
    }

    if (numberedName (controlName, "sendmute", n))
        return "send " + n + " mute";
    if (numberedName (controlName, "send", n))
        return "send " + n;
    if (numberedName (controlName, "bypass", n))
        return "insert " + n + " bypass";

    const std::pair<const char*, const char*> fixed[] = {
        { "hpf", "high pass" }, { "lpf", "low pass" },
        { "hpfsc", "high pass sidechain amount" }, { "lpfsc", "low pass sidechain amount" },
        { "inv", "phase invert" }, { "gain", "input gain" } };
    for (const auto& [name, text] : fixed)
        if (controlName == name)
            return text;

    return controlName;
}

juce::String learnPathDisplayName (const juce::String& learnPath)
{
    // Whole paths are compared before the "app/scene" prefix; otherwise "app/scenePrev" would read
    // "Scene Prev".
    const std::pair<const char*, const char*> actions[] = {
        { "app/ducking", "Ducking" }, { "app/scenePrev", "Previous scene" }, { "app/sceneNext", "Next scene" },
        { "app/transposeUp", "Transpose up" }, { "app/transposeDown", "Transpose down" } };
    for (const auto& [path, name] : actions)
        if (learnPath == path)
            return name;

    // Both prefixes, "app/scene" and "pads/gain", are nine characters long, so substring (9)
    // leaves the number.
    if (learnPath.startsWith ("app/scene"))
        return "Scene " + learnPath.substring (9);
    if (learnPath.startsWith ("pads/gain"))
        return "Sample Pad " + learnPath.substring (9) + " gain";

    // Splitting at the last " - " keeps a strip name that contains one: "Lead - Dry - gain" reads
    // "Lead - Dry input gain". Without a hook, or with a name that has no separator, only the
    // control is named.
    const auto name = learnPathNameHook() ? learnPathNameHook() (learnPath) : learnPath;
    if (name != learnPath && name.contains (" - "))
        return name.upToLastOccurrenceOf (" - ", false, false) + " "
               + controlDisplayName (name.fromLastOccurrenceOf (" - ", false, false));

    return controlDisplayName (controlNameOf (learnPath));
}

juce::String midiSlotName (int slot)
{
    if (slot < 128)
        return "CC " + juce::String (slot);

    static const char* const pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Slot 189 is note 61: 61 % 12 = 1 picks "C#" and 61 / 12 - 2 = 3 gives the octave, so "C#3".
    const int note = slot - 128;
    return translate ("Note {1}", pitchClasses[note % 12] + juce::String (note / 12 - 2));
}

//==============================================================================
std::unique_ptr<PendingLearn>& learnSession()
{
    static std::unique_ptr<PendingLearn> session;
    return session;
}

juce::String pendingLearnPath()
{
    return learnSession() != nullptr ? learnSession()->path : juce::String();
}

void cancelLearn (bool announceIt)
{
    // The local owner keeps the path and callback alive until the announcement below, while the
    // session is already empty.
    auto ended = std::move (learnSession());
    if (ended == nullptr)
        return;

    if (ended->onLearnState)
        ended->onLearnState (false);

    if (announceIt)
        announce (learnPathDisplayName (ended->path) + translate (": learn cancelled"), false);
}

void LearnTarget::startLearn (std::function<void (bool)> onLearnState) const
{
    // The earlier learn's callback hears false before the new one hears true. It ends silently
    // because the new learn makes its own announcement.
    cancelLearn (false);

    auto pending = std::make_unique<PendingLearn>();
    pending->path = path;
    pending->onLearnState = std::move (onLearnState);
    // A later total that differs from this one means that MIDI has arrived since the learn began.
    pending->startCount = midiControlState().total();

    if (pending->onLearnState)
        pending->onLearnState (true);

    // The session is filled only after the callback was told true, so a query from inside that
    // callback doesn't find this learn yet.
    learnSession() = std::move (pending);
    announce (learnPathDisplayName (path)
                  + translate (": MIDI / Key Learn. Move a control or play a note on the MIDI device, or press a key. Escape cancels."),
              true);
}

void LearnTarget::setMidiSlot (int slot) const
{
    // Slots above the table's end are stored as 255, which is note 127. Erasing a path that has no
    // slot does nothing.
    if (slot >= 0)
        learnedMidiSlots()[path] = juce::jmin (slot, 255);
    else
        learnedMidiSlots().erase (path);

    learnMapsDirty().store (true);
}

void LearnTarget::setKey (const juce::String& keyText) const
{
    if (keyText.isNotEmpty())
        learnedKeys()[path] = keyText;
    else
        learnedKeys().erase (path);

    learnMapsDirty().store (true);
}

bool LearnTarget::handleMenuResult (int result, int baseId, std::function<void (bool)> onLearnState) const
{
    // JUCE reports 0 for a dismissed menu. The base id must therefore be above 0, or the learn
    // item would look like a dismissal.
    if (result <= 0)
        return false;

    if (result == baseId + learnItem)
    {
        // The same item toggles. The null test matters for an empty path, which would equal the
        // empty text returned while no learn runs. On cancel, the pending learn's own callback is
        // told, not the one passed in.
        if (pendingLearnPath() != path || learnSession() == nullptr)
            startLearn (std::move (onLearnState));
        else
            cancelLearn (true);
        return true;
    }

    if (result == baseId + clearMidiItem)
    {
        setMidiSlot (-1);
        announce (learnPathDisplayName (path) + translate (": MIDI mapping cleared"), false);
        return true;
    }

    if (result == baseId + clearKeyItem)
    {
        setKey ({});
        announce (learnPathDisplayName (path) + translate (": key shortcut cleared"), false);
        return true;
    }

    return false;
}

//==============================================================================
void buildLearnMenu (juce::PopupMenu& menu, const juce::String& learnPath, int baseId)
{
    // Uses the same condition as handleMenuResult, so the label shows what choosing the item will
    // do.
    const bool learningThis = learnSession() != nullptr && learnSession()->path == learnPath;
    menu.addItem (baseId + learnItem, translate (learningThis ? "Cancel MIDI Learn" : "MIDI / Key Learn"));

    // A disabled line that only explains the keys; its modifiers match the steps from keyStepOf.
    if (! isButtonTarget (learnPath))
        menu.addItem (baseId + keyHintItem, toWindowsKeyNames (translate ("Key: up   Shift: down   Option: reset")), false);

    const auto& slots = learnedMidiSlots();
    if (const auto slot = slots.find (learnPath); slot != slots.end())
        menu.addItem (baseId + clearMidiItem, translate ("Clear MIDI Mapping ({1})", midiSlotName (slot->second)));

    const auto& keys = learnedKeys();
    if (const auto key = keys.find (learnPath); key != keys.end())
        menu.addItem (baseId + clearKeyItem, translate ("Clear Key Shortcut ({1})", keyDisplayOf (key->second)));
}

juce::PopupMenu learnMenuFor (const juce::String& learnPath)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("MIDI"));
    // With base 1 the ids are 1 for learn, 2 for clear MIDI, 51 for clear key and 61 for the hint.
    // openLearnMenuAt must pass the same base to handleMenuResult.
    buildLearnMenu (menu, learnPath, 1);
    return menu;
}

void openLearnMenuAt (const juce::String& learnPath, juce::Point<int> screenPoint)
{
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea ({ screenPoint.x, screenPoint.y, 1, 1 })
                             .withStandardItemHeight (beginBigMenu());

    // The menu answers after this function has returned, so the path is captured by value.
    learnMenuFor (learnPath).showMenuAsync (options, [learnPath] (int result)
    {
        LearnTarget { learnPath }.handleMenuResult (result, 1, {});
    });
}

//==============================================================================
juce::String learnKeyTextFor (const juce::String& learnPath, const juce::KeyPress& key)
{
    // Shift and Alt choose the step of a continuous control, so they can't belong to its key:
    // Shift + K is stored as K for a fader, but with its Shift for a mute.
    return isButtonTarget (learnPath) ? key.getTextDescription() : withoutShiftAndAlt (key).getTextDescription();
}

juce::StringArray pathsUsingKey (const juce::KeyPress& key)
{
    // Both forms are built once, and each path is compared with the form that learnKeyTextFor
    // would have stored for it. Shift + K can thus find a mute on Shift + K and a fader on K
    // together.
    const auto full = key.getTextDescription();
    const auto reduced = withoutShiftAndAlt (key).getTextDescription();

    juce::StringArray paths;
    for (const auto& [path, keyText] : learnedKeys())
        if (keyText == (isButtonTarget (path) ? full : reduced))
            paths.add (path);

    return paths;
}

int keyStepOf (const juce::ModifierKeys& mods) noexcept
{
    // Alt is tested first, so Alt with Shift still gives 0.
    if (mods.isAltDown())
        return 0;
    return mods.isShiftDown() ? -1 : 1;
}

juce::String conflictMessage (const juce::String& keyText, const juce::String& usedBy, const char* lastText)
{
    return translate ("The key \"{1}\" is already used by:\n\n{2}{3}", keyText, usedBy, translate (lastText));
}

std::function<void (const juce::String&, const juce::String&)>& conflictAlert()
{
    // Returned by reference so that it can be replaced; learnKey tests it for being empty before
    // the call.
    static std::function<void (const juce::String&, const juce::String&)> alert =
        [] (const juce::String& keyText, const juce::String& usedBy)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, translate ("Shortcut already used"),
                                                conflictMessage (keyText, usedBy, "\n\nPress another key, or Esc to cancel."));
    };
    return alert;
}

void announceMidiLearned (const juce::String& learnPath, int slot)
{
    announce (learnPathDisplayName (learnPath) + ": " + midiSlotName (slot), true);
}

bool learnKey (const juce::KeyPress& key)
{
    if (learnSession() == nullptr)
        return false;

    // Tested before any binding, so Escape cancels with or without modifiers and can't be learned
    // here.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancelLearn (true);
        return true;
    }

    // A copy, because the session may be gone by the time the path is used.
    const auto path = learnSession()->path;
    const auto keyText = learnKeyTextFor (path, key);

    // What else uses the key: another learned path first, then a key command or a pad.
    juce::String otherPath, usedBy;
    for (const auto& [other, otherKey] : learnedKeys())
        if (other != path && otherKey == keyText)
        {
            otherPath = other;
            usedBy = learnPathNameHook() ? learnPathNameHook() (other) : other;
            break;
        }

    // Asked only when no other path holds the key, so a learned path takes precedence as the
    // reported user.
    if (otherPath.isEmpty() && keyCommandNameHook())
        usedBy = keyCommandNameHook() (key);

    // Captures by value because the conflict dialog may call it after learnKey has returned.
    const auto announceLearned = [path, keyText]
    {
        announce (translate ("{1}: key {2}", learnPathDisplayName (path), keyDisplayOf (keyText)), true);
    };

    if (usedBy.isNotEmpty())
    {
        // A key command's use reads "Key Command: <name>", in English or in the user's language.
        const bool usedByCommand = usedBy.startsWith ("Key Command") || usedBy.startsWith (translate ("Key Command: {1}", juce::String()));
        // Stays empty when the user of the key is neither a learned path nor a replaceable
        // command; the plain alert is then shown.
        std::function<void()> replace;
        if (otherPath.isNotEmpty())
            replace = [otherPath] { LearnTarget { otherPath }.setKey ({}); };
        else if (usedByCommand && keyCommandTakenHook())
            replace = [key] { if (keyCommandTakenHook()) keyCommandTakenHook() (key); };

        if (replace && shortcutConflictHook())
        {
            shortcutConflictHook() (keyText, usedBy, [replace, path, keyText, announceLearned]
            {
                // Frees the key from its old user before storing it here. The learn is ended only
                // if it is still pending for this path, since another may have started while the
                // dialog was open.
                replace();
                LearnTarget { path }.setKey (keyText);
                announceLearned();
                if (pendingLearnPath() == path && learnSession() != nullptr)
                    endPendingLearn();
            });
        }
        else if (conflictAlert())
        {
            conflictAlert() (keyText, usedBy);
        }

        // The key counts as handled although nothing is stored yet.
        return true;
    }

    // The session is emptied before the key is stored and announced, and the callback runs last,
    // when the binding is in place.
    auto ended = std::move (learnSession());
    LearnTarget { path }.setKey (keyText);
    const auto onLearnState = ended->onLearnState;
    ended.reset();
    announceLearned();
    if (onLearnState)
        onLearnState (false);

    return true;
}

bool isPress (int slot, int value, int lastValue) noexcept
{
    // From 63 to 64 is a press; from 64 to 127 is not, until the value has dropped below 64 again.
    if (slot < 128)
        return value >= 64 && lastValue < 64;

    // A note going from 90 to 100 without a release is not a new press.
    return value > 0 && lastValue == 0;
}

} // namespace ondrel::FaderMidi
