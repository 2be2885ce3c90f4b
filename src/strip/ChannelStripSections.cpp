/*
 * Works on one section of a strip at a time, identified by an index from 0 to 6 that also selects
 * its name and its settings keys. Copy captures the whole strip and keeps only the section's keys
 * in a shared clipboard; paste and reset build such a partial object for each target and lay it
 * over that strip's settings through applySectionParts. The section menu leads into these three
 * actions. Dropping a dragged section takes a separate path and hands the rows to copyOrMoveSlots.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripCapture.h"
#include "strip/StripKeyCommands.h"
#include "strip/StripMenus.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/PopupAnchor.h"

namespace ondrel
{

// The sections of a strip: which caption row a point is on, the section menu with its
// copy, paste and reset of one section's settings over the selection, and the drop of a
// whole insert or send section on another strip.

namespace
{
using Type = ChannelStrip::ChannelType;

bool validSection (int section) noexcept
{
    return juce::isPositiveAndBelow (section, ChannelStrip::numSections);
}

/** A new object holding the properties of `from` named by the section's keys. */
juce::var sectionPart (const juce::var& from, int section)
{
    auto* part = new juce::DynamicObject();
    // The var takes a reference at once, so the new object is owned from here on and freed with
    // the last var that holds it.
    const juce::var result (part);

    // Keys missing from the source are left out instead of being added with an empty value; a
    // source that is no object gives an empty part.
    if (auto* object = from.getDynamicObject())
        for (const auto& key : sectionKeys (section))
            if (object->hasProperty (key))
                part->setProperty (key, object->getProperty (key));

    return result;
}

/** The strips a section paste or reset reaches: the selection when this strip is one of
    several selected, else the strip alone. */
juce::Array<ChannelStrip*> sectionTargets (ChannelStrip& strip)
{
    const auto& selection = selectedStrips();

    if (strip.isSelected() && selection.size() > 1)
        return selection;

    return { &strip };
}

/** Lays `part(target)` over each target's settings in one routing batch, then refreshes
    the rows and the routing signature once. */
void applySectionParts (ChannelStrip& strip, int section, const std::function<juce::var (ChannelStrip&)>& part)
{
    const auto targets = sectionTargets (strip);
    // Safe pointers let the loop skip a target that disappears while another one is being applied.
    juce::Array<juce::Component::SafePointer<ChannelStrip>> safeTargets;

    for (auto* t : targets)
        safeTargets.add (t);

    // endRoutingBatch below balances this increment, so nothing between the two may return early.
    ++routingBatchDepth();

    for (auto& safe : safeTargets)
    {
        auto* target = safe.getComponent();

        if (target == nullptr)
            continue;

        // part has to return an object of its own for each target, because the partial mark is
        // written into it.
        auto overlay = part (*target);

        if (auto* object = overlay.getDynamicObject())
            object->setProperty ("partial", true);

        applyStripSettings (*target, mergeStripSettingsVar (*target, overlay));
    }

    endRoutingBatch();
    juce::ignoreUnused (section);

    // The flag covers just the two row refreshes and ends as false, whatever it was before.
    strip.suppressAutoScroll = true;
    strip.refreshInsertRowCount();
    strip.refreshSendRowCount();
    strip.suppressAutoScroll = false;
    routingSignature (strip);
}

juce::Rectangle<int> captionRow (juce::Rectangle<int> section)
{
    return section.withHeight (16);
}
} // namespace

//==============================================================================
juce::String sectionName (int section)
{
    // The position in this table is the section index, so its order must match the keys in
    // sectionKeys and the numbers sectionAtPoint returns.
    static const char* const names[] = { "Fader", "Pan", "Output", "Sends", "Insert", "Input", "Filter" };
    return validSection (section) ? juce::String (names[section]) : juce::String();
}

const juce::StringArray& sectionKeys (int section)
{
    // These lists bound what copy, paste and reset touch: a setting not named for a section stays
    // out of all three.
    static const juce::StringArray keys[] = {
        { "fader" },
        { "panValue", "panWidth", "panMode" },
        { "outputId", "outputExtra" },
        { "sendId", "sendLevel", "sendPre", "sendMuted" },
        { "insertId", "insertBypassed", "insertParams", "insertNp", "insertPluginName", "insertPresetName", "insertPluginState" },
        { "inputId", "extraAppHashes", "extraInputIds", "appMono", "inputGain", "midiPort", "midiChannel", "phase" },
        { "hpf", "lpf", "hpfSc", "lpfSc" },
    };
    static const juce::StringArray none;
    return validSection (section) ? keys[section] : none;
}

SectionClipboard& sectionClipboard()
{
    // One instance serves all strips, which is what lets a section copied on one be pasted on
    // another.
    static SectionClipboard clipboard;
    return clipboard;
}

FaderValueClipboard& faderValueClipboard()
{
    static FaderValueClipboard clipboard;
    return clipboard;
}

//==============================================================================
int ChannelStrip::sectionAtPoint (juce::Point<int> p) const
{
    const auto& f = areas.fader;

    // The fader's hit area is inset by 4 pixels and at most 12 high: a 60 by 200 area at the
    // origin gives x 4 to 55 and y 4 to 15. The clamps keep a very small area from getting a
    // negative size.
    if (juce::Rectangle<int> (f.getX() + 4, f.getY() + 4, juce::jmax (f.getWidth() - 8, 0),
                              juce::jmin (juce::jmax (f.getHeight() - 8, 0), 12)).contains (p))
        return 0;

    if (captionRow (areas.pan).contains (p)) return 1;
    if (captionRow (areas.output).contains (p)) return 2;
    if (captionRow (areas.sends).contains (p)) return 3;
    if (captionRow (areas.insert).contains (p)) return 4;

    // On Group and Master strips a point in the input caption is not reported as section 5 and
    // goes on to the filter test.
    if (channelType != ChannelType::group && channelType != ChannelType::master && captionRow (areas.input).contains (p))
        return 5;

    if (captionRow (areas.filter).contains (p)) return 6;

    return -1;
}

juce::PopupMenu ChannelStrip::buildSectionMenu (int section)
{
    juce::PopupMenu menu;

    if (! validSection (section))
        return menu;

    const auto name = sectionName (section);
    const auto& clipboard = sectionClipboard();
    menu.addSectionHeader (name);
    menu.addItem (1, translate ("Reset {1}", name));
    menu.addSeparator();
    menu.addItem (2, translate ("Copy {1}", name));
    // Paste is enabled only for the section the clipboard was filled from, so copied Pan settings
    // cannot go onto Sends.
    menu.addItem (3, translate ("Paste {1}", name), clipboard.section == section && clipboard.object.isObject());
    return menu;
}

void ChannelStrip::onSectionMenuResult (int section, int result)
{
    switch (result)
    {
        case 1: resetSection (section); break;
        case 2: copySection (section); break;
        case 3: pasteSection (section); break;
        default: break;
    }
}

void ChannelStrip::showSectionMenu (int section)
{
    if (! validSection (section))
        return;

    // The menu works on the selection the user sees.
    if (! selected)
    {
        // An unselected strip becomes the sole selection; one that is already part of a larger
        // selection leaves it intact, so the action reaches all of it.
        clearStripSelection();
        setSelected (true);
        selectionAnchor() = this;
    }

    const auto anchor = popupAnchor().toInt();
    const int itemHeight = beginBigMenu();
    buildSectionMenu (section).showMenuAsync (juce::PopupMenu::Options()
                                                  .withTargetScreenArea ({ anchor.x, anchor.y, 1, 1 })
                                                  .withStandardItemHeight (itemHeight),
                                              [safe = juce::Component::SafePointer<ChannelStrip> (this), section] (int result)
                                              {
                                                  if (auto* strip = safe.getComponent())
                                                      strip->onSectionMenuResult (section, result);
                                              });
}

//==============================================================================
void ChannelStrip::copySection (int section)
{
    if (! validSection (section))
        return;

    juce::var stored;
    {
        // Plug-in states travel as self-contained text.
        ScopedPluginStateForm inlineStates (true);
        // Capture and conversion both run while inlineStates is alive, which is why stored is
        // declared outside this scope.
        stored = stripSettingsToVar (captureStripSettings (*this));
    }

    auto& clipboard = sectionClipboard();
    clipboard.section = section;
    clipboard.object = sectionPart (stored, section);
    announce (translate ("{1} copied", sectionName (section)));
}

void ChannelStrip::pasteSection (int section)
{
    const auto& clipboard = sectionClipboard();

    // Repeats the condition that enabled the menu item, since the clipboard can change while the
    // menu is open.
    if (! validSection (section) || clipboard.section != section || ! clipboard.object.isObject())
        return;

    const auto object = clipboard.object;
    // Copying a juce::var shares the object behind it, so each target gets a clone; otherwise the
    // partial mark would be written into the clipboard's own object.
    applySectionParts (*this, section, [object] (ChannelStrip&) { return object.clone(); });
    announce (translate ("{1} pasted", sectionName (section)));
}

void ChannelStrip::resetSection (int section)
{
    if (! validSection (section))
        return;

    applySectionParts (*this, section, [section] (ChannelStrip& target)
    {
        // Defaults are built for each target because a selection can mix types and a Master strip
        // has its own default output.
        StripSettings defaults;

        if (target.getType() == ChannelType::master)
            defaults.outputId = defaultMasterOutput();

        auto part = sectionPart (stripSettingsToVar (defaults), section);

        // A reset keeps the pan mode: value and width return to their defaults.
        if (section == 1)
            if (auto* object = part.getDynamicObject())
                object->removeProperty ("panMode");

        return part;
    });
    announce (translate ("{1} reset", sectionName (section)));
}

//==============================================================================
void ChannelStrip::dropSection (const juce::MouseEvent& e)
{
    // The drag state is copied and cleared first, so no early return below leaves a drag running.
    const int kind = sectionDragKind;
    sectionDragKind = 0;
    sectionDragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // Kind 1 is the insert section and kind 2 the sends; with another value there is nothing to
    // drop.
    if (kind != 1 && kind != 2)
        return;

    const auto position = e.getPosition();

    for (auto* other : siblingStrips (*this))
    {
        if (other == this || ! other->isVisible())
            continue;

        // The event position is relative to e.eventComponent, so it is converted to each strip's
        // own coordinates before it is compared with that strip's areas.
        const auto p = other->getLocalPoint (e.eventComponent, position);

        if ((kind == 1 ? other->areas.insert : other->areas.sends).contains (p))
        {
            const auto now = currentModifiers();
            // Ctrl or Alt counts if held in the event or at this moment; with neither, the rows
            // are moved instead of copied.
            const bool copy = e.mods.isCtrlDown() || e.mods.isAltDown() || now.isCtrlDown() || now.isAltDown();
            copyOrMoveSlots (*this, *other, kind, copy);
            return;
        }
    }
}

} // namespace ondrel
