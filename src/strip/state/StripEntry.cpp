/*
 * Turns a strip into its document dictionary and lays such a dictionary back over an existing
 * strip. Writing captures the settings, or takes them ready-made, and adds the strip's own fields
 * in file order. Reading depends on its order: settings go in first, because both the search for a
 * matching preset and the editor sizes build on the strip they leave behind. Small helpers give
 * absent keys a neutral value, which is why the writer can leave out fields that are not set.
 */
#include "strip/state/StripEntry.h"

#include "core/SafeNumbers.h"
#include "strip/state/ChannelPresets.h"
#include "strip/ChannelStrip.h"
#include "strip/StripCapture.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/WindowPlacement.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace ondrel
{
namespace
{
constexpr int maxEditorSide = 8192;   ///< the largest editor side without a display to measure

/** The identifier of an entry's key, looked up in the framework's name pool once: every
    capture of the mixer writes every strip's entry. */
const juce::Identifier& keyOf (const char* key)
{
    // The map is shared by all strips and has no lock, so it relies on message-thread use.
    // Returned references stay valid while it grows, because a rehash of an unordered_map does not
    // move its elements.
    static std::unordered_map<std::string, juce::Identifier> known;

    auto found = known.find (key);
    if (found == known.end())
        found = known.emplace (key, juce::Identifier (key)).first;

    return found->second;
}

void put (juce::DynamicObject& entry, const char* key, const juce::var& value)
{
    entry.setProperty (keyOf (key), value);
}

bool flag (const juce::DynamicObject& entry, const char* key)
{
    // A missing key yields a void var, which converts to false.
    return (bool) entry.getProperty (keyOf (key));
}

int number (const juce::DynamicObject& entry, const char* key)
{
    return storedInteger (entry.getProperty (keyOf (key)), 0);
}

bool anyEditorWidth (const ChannelStrip& strip)
{
    // Width alone decides, since storedEditorSize returns either two positive numbers or two
    // zeros.
    return std::any_of (strip.editorSizes.begin(), strip.editorSizes.end(),
                        [] (const ChannelStrip::EditorSize& size) { return size.width > 0; });
}

/** Selects the preset chooser's first item whose text is `name`, quietly; nothing without one. */
void selectPresetNamed (ChannelStrip& strip, const juce::String& name)
{
    auto& box = strip.presetBox;

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        if (box.getItemText (i) != name)
            continue;

        // The id is stored together with the quiet selection, so the strip and its box agree
        // although no change callback runs.
        strip.currentPresetId = box.getItemId (i);
        box.setSelectedId (strip.currentPresetId, juce::dontSendNotification);
        strip.refreshPresetTip();
        return;
    }
}

void readEditorSizes (ChannelStrip& strip, const juce::var& sizes)
{
    const auto* list = sizes.getArray();

    for (int i = 0; i < ChannelStrip::numInsertSlots; ++i)
    {
        auto& size = strip.editorSizes[(size_t) i];
        // Each slot is cleared first, so a missing or short list leaves no size from the strip's
        // earlier state.
        size = {};

        // Slot i uses elements 2i and 2i + 1; slot 1 therefore needs a list of at least 4 values.
        if (list != nullptr && list->size() >= 2 * i + 2)
        {
            const auto safe = storedEditorSize ((juce::int64) list->getReference (2 * i),
                                                (juce::int64) list->getReference (2 * i + 1));
            size = { safe.x, safe.y };
        }
    }
}
} // namespace

//==============================================================================
juce::String colourHexText (juce::uint32 argb)
{
    // Widening from unsigned keeps the value positive; a signed 32-bit step would extend the sign
    // of 0xFF4A6488 to 16 digits.
    return juce::String::toHexString ((juce::int64) argb);
}

juce::uint32 colourFromHexText (const juce::String& text)
{
    // The parser returns a signed int, and the cast restores the same 32 bits for colours with a
    // high alpha.
    return (juce::uint32) text.getHexValue32();
}

juce::Point<int> storedEditorSize (juce::int64 width, juce::int64 height)
{
    if (width <= 0 || height <= 0)
        return {};

    int maxWidth = maxEditorSide, maxHeight = maxEditorSide;
    const auto areas = currentDisplayAreas();

    // With a user area of 1920 x 1040, a stored 3000 x 500 becomes 1920 x 500. The lower limit of
    // 1 keeps an empty area from turning a stored size into zero, which stands for no size.
    if (juce::isPositiveAndBelow (areas.mainIndex, areas.userAreas.size()))
    {
        const auto area = areas.userAreas.getReference (areas.mainIndex);
        maxWidth = juce::jlimit (1, maxEditorSide, area.getWidth());
        maxHeight = juce::jlimit (1, maxEditorSide, area.getHeight());
    }

    // The minimum is taken in 64 bits before narrowing, so a huge stored number cannot wrap
    // around.
    return { (int) std::min<juce::int64> (width, maxWidth), (int) std::min<juce::int64> (height, maxHeight) };
}

//==============================================================================
juce::var writeStripEntry (ChannelStrip& strip)
{
    return writeStripEntry (strip, stripSettingsToVar (captureStripSettings (strip)));
}

juce::var writeStripEntry (ChannelStrip& strip, const juce::var& settings)
{
    auto* entry = new juce::DynamicObject();
    // The var takes a counted reference at once and so owns the object from here on.
    juce::var result (entry);

    put (*entry, "type", (int) strip.getType());
    put (*entry, "index", strip.getIndex());
    put (*entry, "name", strip.channelName);
    put (*entry, "colour", colourHexText (strip.colour.getARGB()));
    put (*entry, "icon", strip.icon);
    put (*entry, "group", (int) strip.groupNumber);

    if (strip.hidden)
        put (*entry, "hidden", true);
    if (strip.stackOf > 0)
        put (*entry, "stackOf", (int) strip.stackOf);
    if (strip.stackHead)
        put (*entry, "stackHead", true);
    if (strip.padsChannel)
        put (*entry, "padsChannel", true);
    if (strip.stackCollapsed)
        put (*entry, "stackCollapsed", true);
    if (strip.stackPrevOut > 0)
        put (*entry, "stackPrevOut", (int) strip.stackPrevOut);

    put (*entry, "mute", strip.muteToggle.getToggleState());
    put (*entry, "solo", strip.soloToggle.getToggleState());
    put (*entry, "safe", strip.safeToggle.getToggleState());
    put (*entry, "settings", settings);

    if (strip.presetBox.getSelectedId() > 0)
        put (*entry, "preset", strip.presetBox.getText());

    // One sized slot is enough to write pairs for all of them, zeros included, because the
    // position in the list tells the slot: 640 x 480 in slot 1 alone starts 0, 0, 640, 480.
    if (anyEditorWidth (strip))
    {
        juce::Array<juce::var> sizes;
        for (const auto& size : strip.editorSizes)
        {
            sizes.add ((int) size.width);
            sizes.add ((int) size.height);
        }
        put (*entry, "fxWin", sizes);
    }

    return result;
}

void readStripEntry (ChannelStrip& strip, const juce::var& value)
{
    const auto* entry = value.getDynamicObject();
    if (entry == nullptr)
        return;

    const bool partial = flag (*entry, "partial");

    // The merge is given the strip because a partial settings object is laid over its current
    // state.
    applyStripSettings (strip, mergeStripSettingsVar (strip, entry->getProperty ("settings")));

    if (! partial)
    {
        // The search compares against the settings just applied, so it must follow them. It runs
        // only when the key is absent; a stored preset name that is empty or not in the box leaves
        // the selection alone.
        const auto name = entry->hasProperty ("preset") ? storedText (entry->getProperty ("preset"))
                                                         : findMatchingPreset (strip);
        if (name.isNotEmpty())
            selectPresetNamed (strip, name);
    }

    // After the settings: installing effects forgets the slots' editor sizes.
    if (! partial || entry->hasProperty ("fxWin"))
        readEditorSizes (strip, entry->getProperty ("fxWin"));

    const auto name = storedText (entry->getProperty ("name"));
    if (name.isNotEmpty())
        strip.channelName = name;
    strip.refreshAccessibleTitles();

    const auto colour = storedText (entry->getProperty ("colour"));
    if (colour.isNotEmpty())
        strip.colour = juce::Colour (colourFromHexText (colour));

    // Tested by presence, not by value, so that a stored icon of 0 still replaces the current one.
    if (entry->hasProperty ("icon"))
        strip.icon = number (*entry, "icon");

    strip.groupNumber = number (*entry, "group");
    strip.hidden = flag (*entry, "hidden");
    strip.stackOf = number (*entry, "stackOf");
    strip.stackHead = flag (*entry, "stackHead");
    strip.padsChannel = flag (*entry, "padsChannel");
    strip.stackCollapsed = flag (*entry, "stackCollapsed");
    strip.stackPrevOut = number (*entry, "stackPrevOut");

    // "mute" answers for all three switches, since stripPresetParts keeps them in one part and
    // trimming removes them together.
    if (! partial || entry->hasProperty ("mute"))
    {
        strip.muteToggle.setToggleState (flag (*entry, "mute"), juce::dontSendNotification);
        strip.soloToggle.setToggleState (flag (*entry, "solo"), juce::dontSendNotification);
        strip.safeToggle.setToggleState (flag (*entry, "safe"), juce::dontSendNotification);
    }

    strip.repaint();
}

bool readStripRef (const juce::var& ref, int& type, int& index)
{
    const auto* object = ref.getDynamicObject();
    if (object == nullptr)
        return false;

    const int t = storedInteger (object->getProperty ("type"), -1);
    const int i = storedInteger (object->getProperty ("index"), 0);

    // Checked before anything is assigned, so the caller's type and index keep their values when
    // the result is false.
    if (t < 0 || t > 4 || i < 1)
        return false;

    type = t;
    index = i;
    return true;
}

} // namespace ondrel
