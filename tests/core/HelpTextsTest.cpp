/*
 * Checks the help text table, the rewriting of modifier key names, and the listeners that are told
 * when the texts change. Lookups read the global uiLanguage, where 0 gives English and 1
 * Indonesian, so it has to be set before helpText is called. Parameter tables drive the lookup and
 * the key names; the tests after them cover malformed UTF-8, the order of the table and the
 * version placeholders. The last group lets listeners destroy or create others while
 * refreshHelpListeners is walking, and counts the calls that arrive.
 */
#include "core/HelpTexts.h"
#include "core/HelpTable.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ondrel;

namespace
{
class HelpTextsTest : public ::testing::Test
{
protected:
    // uiLanguage is a global that outlives the test, so a test that leaves it at 1 would hand
    // Indonesian texts to the next one. This also runs after a failed assertion.
    void TearDown() override { uiLanguage = 0; }
};

struct HelpRowCase
{
    const char* id;
    int language;
    const char* expected;
};

// The fixture stays the base so that the language is reset after a row too; WithParamInterface
// adds nothing but the parameter.
class HelpTextOf : public HelpTextsTest, public ::testing::WithParamInterface<HelpRowCase> {};

TEST_P (HelpTextOf, Id)
{
    uiLanguage = GetParam().language;
    EXPECT_EQ (helpText (GetParam().id), juce::String::fromUTF8 (GetParam().expected)) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P (Table, HelpTextOf, ::testing::Values (
    HelpRowCase { "h.tb.bpm", 0, "Mixer tempo (BPM). Double-click to type a value, or use Tap." },
    HelpRowCase { "h.tb.bpm", 1, "Tempo mixer (BPM). Klik ganda untuk mengetik nilai, atau gunakan Tap." },
    HelpRowCase { "menu.checkUpdates", 0, "Check for Updates" },
    HelpRowCase { "menu.checkUpdates", 1, "Cek Update" },
    HelpRowCase { "update.nomanifest", 1, "Informasi update belum tersedia di server. Silakan coba lagi nanti." },
    HelpRowCase { "h.tb.logo", 0, "App name and edition." },
    HelpRowCase { "h.hw.in", 0, "Which input channels Ondrel uses." },
    HelpRowCase { "h.pad.save", 0, "Save the kit (.ondrelkit); you can also copy the sample files (WAV / AIFF) next to it." },
    // Key names are rewritten: Shift+Cmd first, then Cmd, then Option.
    HelpRowCase { "h.tb.undo", 0, "Undo the last mixer change (Ctrl+Z)." },
    HelpRowCase { "h.tb.redo", 0, "Redo the change you undid (Ctrl+Shift+Z)." },
    HelpRowCase { "h.s.gain", 0, "Input trim: -24 dB to +6 dB. Drag or scroll: 1 dB, with Ctrl / Ctrl 0.1 dB. Double-click = 0 dB. Right-click = MIDI Learn." },
    HelpRowCase { "h.s.fader", 0, "Fader: channel volume. Drag the handle. Shift + scroll over the fader, or scroll over the value = 1 dB (Ctrl = 0.1 dB), double-click = 0 dB, right-click = MIDI Learn." },
    HelpRowCase { "h.s.meter", 0, "Level meter. The number is the peak: click it to reset (Alt = all channels). Right-click chooses the meter source." },
    HelpRowCase { "h.pad.gain", 1, "Volume pad (-60 sampai +6 dB). Seret atau gulir: 1 dB, dengan Ctrl / Ctrl 0,1 dB. Alt+klik = 0 dB, klik kanan = MIDI Learn." },
    // Unknown ids, in either language, come back as themselves.
    HelpRowCase { "h.s.nothing", 0, "h.s.nothing" },
    HelpRowCase { "H.TB.BPM", 1, "H.TB.BPM" },
    HelpRowCase { "", 0, "" }));

struct ModifierRow
{
    const char* in;
    const char* out;
};

class KeyModifierText : public ::testing::TestWithParam<ModifierRow> {};

TEST_P (KeyModifierText, Rewrite)
{
    EXPECT_EQ (keyModifierText (GetParam().in), juce::String (GetParam().out));
}

// Were Cmd replaced before Shift+Cmd, the first row would end as Shift+Ctrl+Z. In
// "Shift+Option+Cmd" the two are not next to each other, so the order stays as it is. The match is
// case sensitive: "cmd option" passes through unchanged.
INSTANTIATE_TEST_SUITE_P (Table, KeyModifierText, ::testing::Values (
    ModifierRow { "Shift+Cmd+Z", "Ctrl+Shift+Z" },
    ModifierRow { "Cmd+Z, Cmd+Y", "Ctrl+Z, Ctrl+Y" },
    ModifierRow { "Cmd / Ctrl", "Ctrl / Ctrl" },
    ModifierRow { "Option+click", "Alt+click" },
    ModifierRow { "Shift+Option+Cmd", "Shift+Alt+Ctrl" },
    ModifierRow { "cmd option", "cmd option" },
    ModifierRow { "", "" }));

TEST_F (HelpTextsTest, AnUnknownIdThatIsNotUtf8ComesBackWellFormed)
{
    // 80 is a continuation byte with no lead byte before it; it becomes U+FFFD, which is EF BF BD
    // in UTF-8.
    EXPECT_EQ (helpText ("h.\x80x"), juce::String::fromUTF8 ("h.\xEF\xBF\xBDx"));
    EXPECT_EQ (helpText ("h.cut\xE2"), juce::String::fromUTF8 ("h.cut\xEF\xBF\xBD"));
    // C3 opens a two-byte character, but "{" cannot continue it. Only the C3 is replaced, so {v}
    // survives as a placeholder and turns into 2. The expected literal is split in two because
    // "\xBD2" would be read as one longer hex escape.
    EXPECT_EQ (helpTextWithVersions ("\xC3{v}", "2", "1"), juce::String::fromUTF8 ("\xEF\xBF\xBD" "2"));
}

TEST_F (HelpTextsTest, TableHoldsTheIdsInOrderWithoutDuplicates)
{
    // A new row changes this count, and one put in before a pinned row also shifts the indexes
    // below. Valid indexes run from 0 to 121; one step outside at either end gives a null pointer.
    ASSERT_EQ (numHelpRows(), 122);
    EXPECT_STREQ (helpIdAt (0), "menu.checkUpdates");
    EXPECT_STREQ (helpIdAt (16), "h.tb.logo");
    EXPECT_STREQ (helpIdAt (121), "h.hw.midiPort");
    EXPECT_EQ (helpIdAt (122), nullptr);
    EXPECT_EQ (helpIdAt (-1), nullptr);

    std::set<std::string> ids;

    for (int i = 0; i < numHelpRows(); ++i)
    {
        // insert reports false in second when the id is already in the set, so a duplicate fails
        // here under its own name.
        EXPECT_TRUE (ids.insert (helpIdAt (i)).second) << helpIdAt (i);
        EXPECT_STRNE (helpRows[i].english, "") << helpRows[i].id;
        EXPECT_STRNE (helpRows[i].indonesian, "") << helpRows[i].id;

        uiLanguage = 0;
        // A lookup that finds nothing returns the id itself, so a result that differs from the id
        // shows that the row was found. It follows that no English text may equal its id.
        EXPECT_NE (helpText (helpIdAt (i)), juce::String (helpIdAt (i)));
    }
}

TEST_F (HelpTextsTest, VersionsAreFilledIntoTheUpdateTexts)
{
    EXPECT_EQ (helpTextWithVersions ("update.found", "1.2.0", "1.1.3"), "Version 1.2.0 is available (you have 1.1.3).");
    EXPECT_EQ (helpTextWithVersions ("update.available", "1.2.0", {}), "Update available: 1.2.0  -  click to download");
    // "x" does not show up in the result: a version for which the text has no placeholder is
    // dropped.
    EXPECT_EQ (helpTextWithVersions ("update.latest", "x", "1.1.3"), "You are using the latest version (1.1.3).");

    uiLanguage = 1;
    EXPECT_EQ (helpTextWithVersions ("update.found", "1.2.0", "1.1.3"), "Versi 1.2.0 tersedia (Anda memakai 1.1.3).");

    // {v} is filled first, so a found version that contains {c} gets the current one.
    uiLanguage = 0;
    // After the first pass the text reads "Version {c} is available (you have {c}).", and the
    // second pass puts 9 in both places.
    EXPECT_EQ (helpTextWithVersions ("update.found", "{c}", "9"), "Version 9 is available (you have 9).");
    EXPECT_EQ (helpTextWithVersions ("no.such.id", "1", "2"), "no.such.id");
}

//==============================================================================
class CountingListener : public OndrelHelp::Listener
{
public:
    std::function<void()> onChange;
    int calls = 0;

    void helpTextsChanged() override
    {
        // Counted before the hook runs, so the number already includes this call while the hook
        // destroys or creates other listeners.
        ++calls;

        // Calling an empty std::function throws, so a listener without a hook has to skip the
        // call.
        if (onChange)
            onChange();
    }
};

// Construction alone signs a listener up and destruction alone signs it off; there is no separate
// call to forget.
TEST_F (HelpTextsTest, ListenersAreToldAndForgottenWhenDestroyed)
{
    auto a = std::make_unique<CountingListener>();
    CountingListener b;

    refreshHelpListeners();
    EXPECT_EQ (a->calls, 1);
    EXPECT_EQ (b.calls, 1);

    a.reset();
    refreshHelpListeners();   // must not touch the destroyed one
    EXPECT_EQ (b.calls, 2);
}

TEST_F (HelpTextsTest, AListenerDestroyedDuringTheWalkIsNotCalled)
{
    // Both orders in memory: whichever is called first destroys the other.
    auto first = std::make_unique<CountingListener>();
    auto second = std::make_unique<CountingListener>();
    int destroyed = 0;

    // The null checks keep destroyed a count of real destructions. The walk must end with 1,
    // whichever of the two is reached first.
    first->onChange = [&] { if (second) { second.reset(); ++destroyed; } };
    second->onChange = [&] { if (first) { first.reset(); ++destroyed; } };

    refreshHelpListeners();
    EXPECT_EQ (destroyed, 1);
    EXPECT_TRUE ((first == nullptr) != (second == nullptr));
    // Both operands are lvalues of the same type, so the conditional names one of the pointers
    // without copying or moving it.
    EXPECT_EQ ((first ? first : second)->calls, 1);
}

TEST_F (HelpTextsTest, AListenerCreatedDuringTheWalkIsNotCalled)
{
    std::vector<std::unique_ptr<CountingListener>> created;
    CountingListener maker;
    maker.onChange = [&] { created.push_back (std::make_unique<CountingListener>()); };

    refreshHelpListeners();
    ASSERT_EQ (created.size(), 1u);
    EXPECT_EQ (created[0]->calls, 0);

    // This walk makes another listener and may grow the vector. That moves the unique_ptrs but not
    // the listeners, so created[0] is still the one from the first walk.
    refreshHelpListeners();
    EXPECT_EQ (created[0]->calls, 1);
}

TEST_F (HelpTextsTest, ListenersSeeTheNewLanguage)
{
    CountingListener listener;
    juce::String seen;
    listener.onChange = [&] { seen = helpText ("h.tb.bpm"); };

    // The language has to change before the refresh, because the hook looks its text up during the
    // walk and would otherwise see the English one.
    uiLanguage = 1;
    refreshHelpListeners();
    EXPECT_EQ (seen, "Tempo mixer (BPM). Klik ganda untuk mengetik nilai, atau gunakan Tap.");
}
} // namespace

namespace
{
TEST_F (HelpTextsTest, AListenerBornWhereADestroyedOneLivedDuringTheWalkIsNotCalled)
{
    // Two slots side by side fix the address order: the killer comes first, and the
    // storage it frees is reused at once for a new listener, so the new one has the
    // very address that the walk still has to visit.
    struct Slot { alignas (CountingListener) unsigned char bytes[sizeof (CountingListener)]; };
    Slot slots[2];

    auto* killer = new (slots[0].bytes) CountingListener();
    auto* victim = new (slots[1].bytes) CountingListener();
    CountingListener* reborn = nullptr;

    killer->onChange = [&]
    {
        // Acts in the first walk only. The second refresh calls the killer again, and another
        // rebuild would replace the listener whose call is counted at the end.
        if (reborn == nullptr)
        {
            victim->~CountingListener();
            reborn = new (slots[1].bytes) CountingListener();
        }
    };

    refreshHelpListeners();
    ASSERT_NE (reborn, nullptr);
    EXPECT_EQ (killer->calls, 1);
    // A walk that told listeners apart by address alone would take the new one for the old one and
    // give 1 here.
    EXPECT_EQ (reborn->calls, 0);

    refreshHelpListeners();
    EXPECT_EQ (reborn->calls, 1);

    // Placement new leaves destruction to the caller. The victim is not destroyed here, since its
    // life ended inside the hook.
    reborn->~CountingListener();
    killer->~CountingListener();
}
} // namespace
