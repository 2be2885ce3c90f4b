/*
 * Builds the rows and ticks of a strip's application picker and carries out each pick. The state
 * behind it is the strip's main input and its extraAppHashes, where a value below 0 is a free slot
 * and any other is an application hash or one of two markers. A pick changes a slot or the main
 * input, then the button and its count are refreshed, and a window that still exists gets new rows
 * and ticks.
 */
#include "strip/routing/AppCapturePicker.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "hardware/AppCaptureManager.h"
#include "strip/ChannelStrip.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingPickers.h"

#include <algorithm>

namespace ondrel
{

namespace
{
/** Beyond the 28 bits of a hash and clear of the two markers. */
constexpr int zeroHashRowId = 0x10000000;

// Markers share the slots with hashes, so a value has to pass this test before it is treated as an
// application.
bool isMarker (int value) noexcept
{
    return value == samplePadsMarker || value == playerMarker;
}

bool inSlots (const ChannelStrip& strip, int value)
{
    return std::find (strip.extraAppHashes.begin(), strip.extraAppHashes.end(), value) != strip.extraAppHashes.end();
}

int slotsInUse (const ChannelStrip& strip)
{
    // 0 is a possible hash, so a slot in use is one at 0 or above, not one that differs from 0.
    return (int) std::count_if (strip.extraAppHashes.begin(), strip.extraAppHashes.end(), [] (int v) { return v >= 0; });
}

int extraCountOf (const ChannelStrip& strip)
{
    // The two arrays mark an empty place differently: below 0 for applications, exactly 0 for the
    // extra inputs.
    return slotsInUse (strip)
           + (int) std::count_if (strip.extraInputIds.begin(), strip.extraInputIds.end(), [] (int v) { return v != 0; });
}

bool mainIsApplication (const ChannelStrip& strip)
{
    return mainAppHash (strip) >= 0;
}

/** Row groups: the separator rows of the list become separators between them. */
int rowGroupOf (int id)
{
    if (id == clearExtraAppsId)
        return 3;

    return isMarker (id) ? 1 : 2;
}
} // namespace

//==============================================================================
int appRowId (int hash) noexcept
{
    return hash == 0 ? zeroHashRowId : hash;
}

int appHashOfRowId (int rowId) noexcept
{
    return rowId == zeroHashRowId ? 0 : rowId & 0x0FFFFFFF;
}

int mainAppHash (const ChannelStrip& strip)
{
    int hash = 0;
    // -1 means no application, since 0 could be the hash of one.
    return decodeSourceId (strip.inputBox.getSelectedId(), hash) == SourceKind::application ? hash : -1;
}

std::vector<PickerItem> appCapturePickerItems (ChannelStrip& strip)
{
    std::vector<PickerItem> rows;
    const int main = strip.inputBox.getSelectedId();
    const int m = mainAppHash (strip);
    const int used = slotsInUse (strip);
    const int slots = (int) strip.extraAppHashes.size();
    const auto shown = [] (const juce::String& name, bool isMain) { return isMain ? translate ("{1}  (main)", name) : name; };

    if (strip.getType() == ChannelStrip::ChannelType::audio)
    {
        for (auto [marker, source] : { std::pair { samplePadsMarker, RoutingId::samplePadsSource },
                                       std::pair { playerMarker, RoutingId::playerSource } })
        {
            const bool isMain = main == source;
            // The row can be picked while it is the main input or sits in a slot, so that it can
            // be taken out again; otherwise it needs a free slot.
            rows.push_back ({ shown (inputSourceName (source), isMain), marker,
                              isMain || inSlots (strip, marker) || used < slots, false });
        }

        // An empty name with id 0 makes a separator row, the reason a hash of 0 needs another id.
        rows.push_back ({ {}, 0, true, true });
    }

    std::vector<std::pair<juce::String, int>> candidates;

    for (auto& [key, entry] : appNameMap())
    {
        const int hash = (int) (key & 0x0FFFFFFFu);

        // An application that is no longer present stays listed while the strip refers to it, so
        // its slot can still be cleared from here.
        if (entry.name.isNotEmpty() && (entry.present || hash == m || inSlots (strip, hash)))
            candidates.emplace_back (entry.name, hash);
    }

    // Sorted by the name in the map; applications with equal names keep the map's order.
    std::stable_sort (candidates.begin(), candidates.end(), [] (auto& a, auto& b) { return a.first.compare (b.first) < 0; });

    for (auto& [name, hash] : candidates)
    {
        // The main application cannot be picked again. Beside it, another one must already be in a
        // slot or find one free: with all slots taken, only those in them stay enabled.
        const bool isMain = hash == m;
        rows.push_back ({ shown (appCaptureSourceName (hash), isMain), appRowId (hash),
                          ! isMain && (inSlots (strip, hash) || m < 0 || used < slots), false });
    }

    if (m >= 0)
    {
        // Markers do not count, because clearing leaves them in their slots; with nothing but
        // markers there the row is disabled.
        const bool anyApp = std::any_of (strip.extraAppHashes.begin(), strip.extraAppHashes.end(),
                                         [] (int v) { return v >= 0 && ! isMarker (v); });
        rows.push_back ({ {}, 0, true, true });
        rows.push_back ({ translate ("Clear extra applications"), clearExtraAppsId, anyApp, false });
    }

    return rows;
}

std::vector<int> appCaptureSelectedIds (ChannelStrip& strip)
{
    std::vector<int> ids;

    for (auto value : strip.extraAppHashes)
        if (value >= 0)
            ids.push_back (isMarker (value) ? value : appRowId (value));

    const int main = strip.inputBox.getSelectedId();

    // Only the two marker sources add a tick for the main input. A main application gets none and
    // is told apart by the "(main)" in its text.
    if (main == RoutingId::samplePadsSource)
        ids.push_back (samplePadsMarker);
    else if (main == RoutingId::playerSource)
        ids.push_back (playerMarker);

    return ids;
}

void onAppCapturePicked (juce::Component::SafePointer<ChannelStrip> safe, std::weak_ptr<OutputPickerHolder> window, int id)
{
    // The picker holds the strip weakly, so a pick can arrive after the strip is gone.
    auto* strip = safe.getComponent();

    if (strip == nullptr)
        return;

    if (id == clearExtraAppsId)
    {
        for (auto& value : strip->extraAppHashes)
            if (! isMarker (value))
                value = -1;
    }
    else if (isMarker (id))
    {
        strip->toggleInputSource (id);
    }
    else
    {
        const int hash = appHashOfRowId (id);
        const int main = strip->inputBox.getSelectedId();

        // With a main input in place the application goes to the extra slots; without one it
        // becomes the main input. An application as main input is tested separately, so this does
        // not depend on its id being above 0.
        if (mainIsApplication (*strip) || (main > 0 && main != RoutingId::noInputSource))
        {
            auto& slots = strip->extraAppHashes;

            // Picking works as a toggle. With slots 5, -1, -1 a pick of 5 frees the first, while a
            // pick of 9 fills the second. When the hash is new and no slot is free, nothing
            // changes.
            if (const auto it = std::find (slots.begin(), slots.end(), hash); it != slots.end())
                *it = -1;
            else if (const auto free = std::find_if (slots.begin(), slots.end(), [] (int v) { return v < 0; }); free != slots.end())
                *free = hash;
        }
        else
        {
            setMainInputNotifying (*strip, sourceIdForApplication (hash));
        }
    }

    // Changing the input may run other code, so the plain pointer is used further only if the
    // strip still exists.
    if (safe == nullptr)
        return;

    refreshInputExtras (*strip);
    strip->repaint();

    // Rows are rebuilt along with the ticks, because one pick can change which other rows are
    // enabled.
    if (auto open = window.lock())
        open->setItems (appCapturePickerItems (*strip), appCaptureSelectedIds (*strip));
}

std::shared_ptr<OutputPickerHolder> makeAppCapturePicker (ChannelStrip& strip)
{
    auto window = std::make_shared<OutputPickerHolder> (appCapturePickerItems (strip), appCaptureSelectedIds (strip),
                                                        std::max (220, strip.inputBox.getWidth()), nullptr);
    // Set after construction because the callback needs a pointer to the window. That pointer is
    // weak: the window owns the callback, and a shared one would keep the window alive for good.
    window->onPick = [safe = juce::Component::SafePointer<ChannelStrip> (&strip),
                      weak = std::weak_ptr<OutputPickerHolder> (window)] (int id) { onAppCapturePicked (safe, weak, id); };
    window->separatorGroupOf = rowGroupOf;
    return window;
}

void ChannelStrip::showAppCaptureMenu()
{
    makeAppCapturePicker (*this)->launch (inputBox.getScreenBounds());
}

//==============================================================================
void refreshInputExtras (ChannelStrip& strip)
{
    strip.appCaptureButton.setVisible (strip.inputBox.isVisible());

    const int n = extraCountOf (strip);
    // The count is left on the box as a property, and the list rebuild compares it before and
    // after to decide whether the strip is drawn again.
    strip.inputBox.getProperties().set ("extraCount", n);

    juce::String tip;

    if (mainIsApplication (strip))
        tip = n == 0 ? translate ("Add more applications: their audio is summed into this channel's input.")
                     : translate ("Add more applications ({1} added): their audio is summed into this channel's input.",
                                  juce::String (n));
    else
        tip = translate ("App Capture: pick an application as this channel's input.");

    if (strip.appCaptureButton.getTooltip() != tip)
        strip.appCaptureButton.setTooltip (tip);
}

} // namespace ondrel
