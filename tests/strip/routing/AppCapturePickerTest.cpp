#include "PickerTestSupport.h"
#include "StripTestSupport.h"

#include "engine/RoutingIds.h"
#include "hardware/AppCaptureManager.h"
#include "strip/routing/AppCapturePicker.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingPickers.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;
using Ids = std::vector<int>;
constexpr int chat = 0x111, game = 0x222, music = 0x333, old = 0x444;

/** An Audio strip with no input and a catalogue of three running applications and one
    that has stopped; the catalogue is restored afterwards. */
struct Apps : StripArea
{
    Apps() : saved (appNameMap())
    {
        appNameMap() = { { game, { "g", "Game", true } }, { chat, { "c", "Chat", true } },
                         { music, { "m", "Music", true } }, { old, { "o", "Old", false } } };
        strip = &add (Type::audio, 1);
        strip->setInputId (17);
    }

    ~Apps()
    {
        strips.clear();
        appNameMap() = saved;
    }

    void pick (int id) { onAppCapturePicked (strip, {}, id); }

    const PickerItem* rowOf (int id)
    {
        rows = appCapturePickerItems (*strip);
        for (auto& r : rows)
            if (! r.separator && r.id == id)
                return &r;
        return nullptr;
    }

    std::map<AppHash, AppNameEntry> saved;
    ChannelStrip* strip = nullptr;
    std::vector<PickerItem> rows;
};

Ids idsOfRows (const std::vector<PickerItem>& rows)
{
    Ids ids;
    for (auto& r : rows)
        ids.push_back (r.separator ? sep : r.id);
    return ids;
}

int appInput (int hash) { return sourceIdForApplication (hash); }

TEST (AppCapturePickerTest, RowsListThePadsThePlayerAndTheRunningApplicationsByName)
{
    Apps area;
    auto& s = *area.strip;

    EXPECT_EQ (idsOfRows (appCapturePickerItems (s)), (Ids { samplePadsMarker, playerMarker, sep, chat, game, music }));

    // The main application is marked and cannot be picked; a stopped one in a slot stays listed.
    area.pick (game);
    s.extraAppHashes[3] = old;
    const auto rows = appCapturePickerItems (s);
    EXPECT_EQ (idsOfRows (rows), (Ids { samplePadsMarker, playerMarker, sep, chat, game, music, old, sep, clearExtraAppsId }));
    EXPECT_EQ (area.rowOf (game)->text, "Game  (main)");
    EXPECT_FALSE (area.rowOf (game)->enabled);
    EXPECT_EQ (area.rowOf (old)->text, "Old (not running)");
    EXPECT_EQ (area.rowOf (clearExtraAppsId)->text, "Clear extra applications");
    EXPECT_TRUE (area.rowOf (clearExtraAppsId)->enabled);
    EXPECT_EQ (appCaptureSelectedIds (s), (Ids { old }));

    // Only Audio strips offer the pads and the player.
    auto& aux = area.add (Type::aux, 1);
    EXPECT_EQ (idsOfRows (appCapturePickerItems (aux)), (Ids { chat, game, music }));
}

TEST (AppCapturePickerTest, AStripWithoutInputTakesTheFirstApplicationAsMainAndFurtherOnesInSlots)
{
    Apps area;
    auto& s = *area.strip;
    int changes = 0;
    s.inputBox.onChange = [&changes] { ++changes; };

    area.pick (chat);
    EXPECT_EQ (s.inputBox.getSelectedId(), appInput (chat));
    EXPECT_EQ (changes, 1);

    area.pick (game);
    EXPECT_EQ (s.extraAppHashes[0], game);
    area.pick (music);
    area.pick (game);
    EXPECT_EQ (s.extraAppHashes[0], -1);
    area.pick (game);   // the hole is filled first
    EXPECT_EQ (s.extraAppHashes[0], game);
    EXPECT_EQ (s.extraAppHashes[1], music);
    EXPECT_EQ (s.inputBox.getSelectedId(), appInput (chat));
    EXPECT_EQ (changes, 1);
}

TEST (AppCapturePickerTest, ClearingKeepsThePadsAndFullSlotsDisableOrIgnoreFurtherApplications)
{
    Apps area;
    auto& s = *area.strip;
    area.pick (chat);
    s.extraAppHashes = { samplePadsMarker, game, music, -1, -1, -1, -1 };

    area.pick (clearExtraAppsId);
    EXPECT_EQ (s.extraAppHashes[0], samplePadsMarker);
    for (size_t i = 1; i < s.extraAppHashes.size(); ++i)
        EXPECT_EQ (s.extraAppHashes[i], -1);
    EXPECT_FALSE (area.rowOf (clearExtraAppsId)->enabled);   // the pads marker does not count

    // Seven slots in use with an application as main input: the others are disabled.
    s.extraAppHashes = { samplePadsMarker, playerMarker, game, 0x501, 0x502, 0x503, 0x504 };
    EXPECT_FALSE (area.rowOf (music)->enabled);
    EXPECT_TRUE (area.rowOf (game)->enabled);

    // With a hardware main input they stay enabled, but picking one changes nothing.
    s.setInputId (3);
    EXPECT_TRUE (area.rowOf (music)->enabled);
    const auto before = s.extraAppHashes;
    area.pick (music);
    EXPECT_EQ (s.extraAppHashes, before);
}

TEST (AppCapturePickerTest, TheButtonTooltipCountsTheExtrasOfAnApplicationInput)
{
    Apps area;
    auto& s = *area.strip;
    EXPECT_EQ (s.appCaptureButton.getTooltip(), "App Capture: pick an application as this channel's input.");

    area.pick (chat);
    EXPECT_EQ (s.appCaptureButton.getTooltip(), "Add more applications: their audio is summed into this channel's input.");

    area.pick (game);
    area.pick (music);
    s.extraInputIds[4] = 13;
    refreshInputExtras (s);
    EXPECT_EQ (s.appCaptureButton.getTooltip(),
               "Add more applications (3 added): their audio is summed into this channel's input.");
    EXPECT_EQ ((int) s.inputBox.getProperties()["extraCount"], 3);
}

TEST (AppCapturePickerTest, PickingTheMainApplicationInTheInputPickerPromotesTheFirstExtra)
{
    Apps area;
    auto& s = *area.strip;
    auto context = std::make_shared<PickerContext>();
    context->strip = &s;

    area.pick (chat);
    area.pick (game);
    area.pick (music);
    onInputPicked (context, appInput (chat));
    EXPECT_EQ (s.inputBox.getSelectedId(), appInput (game));
    EXPECT_EQ (appCaptureSelectedIds (s), (Ids { music }));

    // A Sample Pads marker in the first slot moves up as the Sample Pads.
    s.extraAppHashes = { samplePadsMarker, music, -1, -1, -1, -1, -1 };
    onInputPicked (context, appInput (game));
    EXPECT_EQ (s.inputBox.getSelectedId(), 9001);
    EXPECT_EQ (selectedInputIds (s), (Ids { 9001, appInput (music) }));

    // The Sample Pads as main input picked in the application picker: None, nothing moves up.
    area.pick (samplePadsMarker);
    EXPECT_EQ (s.inputBox.getSelectedId(), 17);
    EXPECT_EQ (selectedInputIds (s), (Ids { 17, appInput (music) }));
}

TEST (AppCapturePickerTest, ClearExtraApplicationsWorksAsTheMenusResultAndAZeroHashGetsARealRowId)
{
    Apps area;
    LaunchRecorder launches;
    auto& s = *area.strip;
    area.pick (chat);
    area.pick (game);

    s.showAppCaptureMenu();
    ASSERT_EQ (launches.launches.size(), 1u);
    EXPECT_EQ (launches.launches[0].minimumWidth, 220);
    auto window = launches.launches[0].window;

    // Return on the row closes the menu with its id: the pick applies and the window reopens.
    window->handleMenuResult (clearExtraAppsId);
    EXPECT_EQ (s.extraAppHashes[0], -1);
    EXPECT_FALSE (window->items.back().enabled);

    appNameMap()[0] = { "z", "Zero", true };
    const auto ids = idsOfRows (appCapturePickerItems (s));
    EXPECT_EQ (std::count (ids.begin(), ids.end(), 0), 0);
    EXPECT_EQ (appHashOfRowId (appRowId (0)), 0);
    area.pick (appRowId (0));
    EXPECT_EQ (s.extraAppHashes[0], 0);
    EXPECT_EQ (appCaptureSelectedIds (s), (Ids { appRowId (0) }));
}

} // namespace
} // namespace ondrel::test
