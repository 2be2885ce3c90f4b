/*
 * Checks the way a StripSettings record becomes a dictionary and is read back, in memory and
 * through a property list file. Writing is tested for key order, full array lengths and value
 * types; reading is tested with a table of small dictionaries, each paired with a check of the
 * record that results. The record from everyFieldSet feeds the round trips, the comparison of
 * identical records and the merge tests. The note value tests register an effect of their own for
 * each test and remove it afterwards, because the reader looks up the effect's parameters to
 * convert older values. The merge tests use a strip source that counts how often its settings are
 * asked for.
 */
#include "VarBuilders.h"
#include "strip/state/StripSettingsVar.h"

#include "core/PropertyList.h"
#include "effects/framework/EffectRegistry.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace ondrel::test
{
namespace
{

// Builds one var that holds the whole list. An empty list gives an empty array and not a void
// value, so as an element of another list it still takes up its place.
juce::var array (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

/** A record with every field away from its default and inside its stored range. */
StripSettings everyFieldSet()
{
    // Reading clamps numbers, so a value outside its range here would come back changed and make
    // the round trips fail. Some tests below also rely on single values of this record, such as
    // its zeros.
    StripSettings s;
    s.inputId = 0x50000003;
    // The -1 in the middle is what an unused place holds, and values follow it, so the places must
    // be kept as they are and not moved together.
    s.extraAppHashes = { 11, StripSettings::samplePadsAppMarker, -1, StripSettings::playerAppMarker, -7, 0, 123456789 };
    // Gives 0, 1001, 1002, 0, 1004 and so on up to 1014, so that empty places lie between used
    // ones.
    for (int i = 0; i < StripSettings::numExtraInputs; ++i)
        s.extraInputIds[(size_t) i] = i % 3 == 0 ? 0 : 1000 + i;
    s.appMono = true;
    s.inputGain = -7.25;
    // Markup characters, quotes and a letter outside ASCII must all survive the escaping in the
    // file.
    s.midiPort = juce::String (juce::CharPointer_UTF8 ("hw:1,0 <&> \"x\" \xc3\xb1"));
    s.midiChannel = 16;
    s.phase = true;
    s.hpf = 80.5;
    // The order is source, amount, range, threshold, attack, release. Several values sit exactly
    // on a limit, such as source 4999, range 0.5, attack 1 and release 3000, and a limit itself
    // must not be changed.
    s.hpfSc = { 4999, -37.5, 0.5, -60.0, 1.0, 3000.0 };
    s.lpfSc = { 12, 100.0, 6.0, 0.0, 200.0, 10.0 };
    s.lpf = 12345.678;
    s.outputId = 9302;
    s.outputExtra = { 6, 0, 7001, 0, 0, 4005, 26 };
    s.panValue = -33.3;
    s.panWidth = 42.0;
    s.panMode = 1;
    s.fader = -0.1;
    s.meterSrc = 0;
    s.insertId = { 4, 1, 0x40000001, 37 };
    s.insertBypassed = { true, false, true, false };
    // The slots hold 7, 0, 1 and 4 values, so lists of different lengths and an empty one are
    // covered. The 1.0e-7 would be lost if numbers were written with few decimals.
    s.insertParams[0] = { -20.0, 4.0, 0.0, 1.0, 5.0, 1.0e-7, -1.0 };
    s.insertParams[2] = { 0.25 };
    s.insertParams[3] = { 1.0, 2.0, 3.0, 4.0 };
    // These counts are stored on their own and not taken from the lists: slot 0 has 7 values but a
    // count of 5.
    s.insertNp = { 5, 0, 1, 3 };
    s.insertPluginState = { "", "", "3.gI1X", "#ps:17" };
    s.insertPluginName = { "", "", "Some Synth", "" };
    s.insertPresetName = { "Vokal Hangat", "", "", "Ruang \"besar\"" };
    // Slot 2 has no send, yet its level of -6.5 has to survive like the others. 8999 is the
    // highest id the reader lets through, and 12 and -60 are the ends of the level range.
    s.sendId = { 2, 8999, 1, 6009 };
    s.sendLevel = { 12.0, -60.0, -6.5, 0.0 };
    s.sendPre = { true, false, false, true };
    s.sendMuted = { false, true, false, true };
    return s;
}

// The exact order of the written keys. "version", "noteOrder" and "fmt" are fixed numbers and no
// fields of the record. A new key needs its place here and a higher count in the test below.
const char* const keyOrder[] = {
    "version", "noteOrder", "inputId", "extraAppHashes", "extraInputIds", "appMono", "inputGain", "midiPort",
    "midiChannel", "phase", "hpf", "lpf", "hpfSc", "lpfSc", "outputId", "outputExtra", "panValue", "panWidth",
    "panMode", "fader", "meterSrc", "insertId", "insertBypassed", "insertParams", "insertNp", "fmt",
    "insertPluginName", "insertPresetName", "insertPluginState", "sendId", "sendLevel", "sendPre", "sendMuted",
};

// Gives the keys in the order in which they were set, and an empty list for a value that is no
// dictionary.
juce::StringArray propertyNames (const juce::var& v)
{
    juce::StringArray names;
    if (auto* o = v.getDynamicObject())
        for (const auto& p : o->getProperties())
            names.add (p.name.toString());
    return names;
}

//==============================================================================
TEST (StripSettingsToVar, WritesAll33KeysInOrderWithFullArrays)
{
    const auto v = stripSettingsToVar (StripSettings());
    const auto names = propertyNames (v);

    ASSERT_EQ (names.size(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ (names[i], juce::String (keyOrder[i])) << i;

    EXPECT_TRUE (v["version"].isInt());
    EXPECT_EQ ((int) v["version"], 1);
    EXPECT_EQ ((int) v["noteOrder"], 1);
    EXPECT_EQ ((int) v["fmt"], 2);

    // Unused places are written as the integer -1 and not left out, so an application keeps its
    // place in the list.
    const auto* apps = v["extraAppHashes"].getArray();
    // Must stop the test on null, since the next lines use the pointer.
    ASSERT_NE (apps, nullptr);
    ASSERT_EQ (apps->size(), 7);
    for (const auto& e : *apps)
    {
        EXPECT_TRUE (e.isInt());
        EXPECT_EQ ((int) e, -1);
    }

    const std::pair<const char*, int> lengths[] = {
        { "extraInputIds", 15 }, { "outputExtra", 7 }, { "insertId", 4 }, { "insertBypassed", 4 },
        { "insertParams", 4 }, { "insertNp", 4 }, { "insertPluginName", 4 }, { "insertPresetName", 4 },
        { "insertPluginState", 4 }, { "sendId", 4 }, { "sendLevel", 4 }, { "sendPre", 4 }, { "sendMuted", 4 },
    };
    // Arrays have their full length even in a default record, so that an element's position says
    // which slot or send it belongs to.
    for (const auto& [key, length] : lengths)
    {
        ASSERT_TRUE (v[key].isArray()) << key;
        EXPECT_EQ (v[key].getArray()->size(), length) << key;
    }

    // A slot without values is an empty array and not a missing element; otherwise the lists after
    // it would move to the wrong slot.
    for (const auto& slot : *v["insertParams"].getArray())
        EXPECT_TRUE (slot.isArray() && slot.getArray()->isEmpty());
}

TEST (StripSettingsToVar, WritesEachFieldWithItsValueType)
{
    const auto v = stripSettingsToVar (StripSettings());

    // The type matters for reading back: an "inputId" stored as the double 5.0 is ignored and
    // gives the default 1, so ids have to be written as integers.
    for (auto* key : { "inputId", "midiChannel", "outputId", "panMode", "meterSrc" })
        EXPECT_TRUE (v[key].isInt()) << key;
    for (auto* key : { "inputGain", "hpf", "lpf", "panValue", "panWidth", "fader" })
        EXPECT_TRUE (v[key].isDouble()) << key << ": whole numbers too are written as doubles";
    // "phase" is accepted from a bool alone; written as the number 1 it would read back as off.
    for (auto* key : { "appMono", "phase" })
        EXPECT_TRUE (v[key].isBool()) << key;
    EXPECT_TRUE (v["midiPort"].isString());
    EXPECT_TRUE (v["sendLevel"][0].isDouble());
    EXPECT_TRUE (v["sendPre"][0].isBool());
    EXPECT_TRUE (v["insertPluginState"][0].isString());

    const auto sc = v["hpfSc"];
    // A filter's follower is a dictionary inside the dictionary, with a fixed key order of its
    // own.
    EXPECT_EQ (propertyNames (sc), juce::StringArray ({ "src", "amount", "range", "thresh", "attack", "release" }));
    EXPECT_TRUE (sc["src"].isInt());
    EXPECT_TRUE (sc["amount"].isDouble());
    EXPECT_EQ ((double) sc["range"], 3.0);
    EXPECT_EQ ((double) sc["thresh"], -34.0);
    EXPECT_EQ ((double) sc["release"], 400.0);
}

TEST (StripSettingsVar, DefaultAndFullRecordsReadBackEqual)
{
    EXPECT_TRUE (stripSettingsFromVar (stripSettingsToVar (StripSettings())) == StripSettings());

    const auto full = everyFieldSet();
    const auto read = stripSettingsFromVar (stripSettingsToVar (full));
    EXPECT_TRUE (read == full);
    // Already covered by the comparison of the whole record, but a failure here shows the
    // differing values.
    EXPECT_EQ (read.insertParams[0], full.insertParams[0]);
    EXPECT_EQ (read.midiPort, full.midiPort);
}

TEST (StripSettings, IdenticalRecordsHaveOneStoredTextAndAChangeToAnyFieldCounts)
{
    const auto full = everyFieldSet();
    // One line with up to 15 decimals, so that small differences between doubles show in the text.
    const auto text = [] (const StripSettings& s) { return juce::JSON::toString (stripSettingsToVar (s), true, 15); };

    auto copy = full;
    EXPECT_TRUE (copy.isIdenticalTo (full));
    EXPECT_EQ (text (copy), text (full));

    // Every field once, zeros turned into negative zeros too (equal, but written apart).
    using Change = std::function<void (StripSettings&)>;
    // The three -0.0 rows work because everyFieldSet has 0.0 at those places: the values are equal
    // under ==, but their texts differ. If the record gets other values there, these rows no
    // longer test the sign of zero. Every row has to set something `full` does not hold already.
    const std::vector<Change> changes {
        [] (StripSettings& s) { s.inputId += 1; }, [] (StripSettings& s) { s.extraAppHashes[6] += 1; },
        [] (StripSettings& s) { s.extraInputIds[14] += 1; }, [] (StripSettings& s) { s.appMono = ! s.appMono; },
        [] (StripSettings& s) { s.inputGain += 0.5; }, [] (StripSettings& s) { s.midiPort += "x"; },
        [] (StripSettings& s) { s.midiChannel = 3; }, [] (StripSettings& s) { s.phase = ! s.phase; },
        [] (StripSettings& s) { s.hpf += 1.0; }, [] (StripSettings& s) { s.hpfSc.src = 5; },
        [] (StripSettings& s) { s.hpfSc.attack += 1.0; }, [] (StripSettings& s) { s.lpfSc.thresh = -0.0; },
        [] (StripSettings& s) { s.lpf -= 1.0; }, [] (StripSettings& s) { s.outputId = 1; },
        [] (StripSettings& s) { s.outputExtra[1] = 5; }, [] (StripSettings& s) { s.panValue = 1.0; },
        [] (StripSettings& s) { s.panWidth = 43.0; }, [] (StripSettings& s) { s.panMode = 0; },
        [] (StripSettings& s) { s.fader = -0.2; }, [] (StripSettings& s) { s.meterSrc = 2; },
        [] (StripSettings& s) { s.insertId[3] = 38; }, [] (StripSettings& s) { s.insertBypassed[1] = true; },
        [] (StripSettings& s) { s.insertParams[0][2] = -0.0; }, [] (StripSettings& s) { s.insertParams[1].push_back (0.0); },
        [] (StripSettings& s) { s.insertNp[1] = 2; }, [] (StripSettings& s) { s.insertPluginState[2] += "A"; },
        [] (StripSettings& s) { s.insertPluginName[2] = "Other"; }, [] (StripSettings& s) { s.insertPresetName[1] = "P"; },
        [] (StripSettings& s) { s.sendId[2] = 3; }, [] (StripSettings& s) { s.sendLevel[3] = -0.0; },
        [] (StripSettings& s) { s.sendPre[1] = true; }, [] (StripSettings& s) { s.sendMuted[0] = true; },
    };

    for (size_t i = 0; i < changes.size(); ++i)
    {
        // A fresh copy for every change, so that no row can pass because of an earlier one.
        auto changed = full;
        changes[i] (changed);
        // Both checks belong together: isIdenticalTo has to say "different" whenever the stored
        // text would differ, so that it can take the place of comparing texts.
        EXPECT_FALSE (changed.isIdenticalTo (full)) << i;
        EXPECT_NE (text (changed), text (full)) << i;
    }

    // A number that is not a number is the same as itself, bit for bit.
    auto odd = full;
    // A NaN is not equal to itself, so == fails even for a plain copy. The bits are the same, and
    // isIdenticalTo goes by those.
    odd.inputGain = std::numeric_limits<double>::quiet_NaN();
    const auto oddCopy = odd;
    EXPECT_FALSE (oddCopy == odd);
    EXPECT_TRUE (oddCopy.isIdenticalTo (odd));
}

class StripSettingsPropertyListFile : public TempHomeTest
{
protected:
    // Writes the record to the test's home, reads the file and converts it back. A second call in
    // the same test replaces the file. It uses EXPECT and not ASSERT because ASSERT needs a
    // function that returns void; after a failed read the conversion gives the default record.
    StripSettings throughFile (const StripSettings& s)
    {
        const auto file = tempHome.home().getChildFile ("Preset.plist");
        EXPECT_TRUE (writePlistFile (file, stripSettingsToVar (s)));
        const auto root = readPlistFile (file);
        EXPECT_TRUE (root.getDynamicObject() != nullptr);
        return stripSettingsFromVar (root);
    }
};

TEST_F (StripSettingsPropertyListFile, DefaultRecordReadsBackEqualFieldByField)
{
    const auto read = throughFile (StripSettings());
    const StripSettings d;

    // The fields are compared one by one before the whole record, so that a failure names the
    // field.
    EXPECT_EQ (read.inputId, d.inputId);
    EXPECT_EQ (read.extraAppHashes, d.extraAppHashes);
    EXPECT_EQ (read.extraInputIds, d.extraInputIds);
    EXPECT_EQ (read.hpfSc, d.hpfSc);
    EXPECT_EQ (read.lpfSc, d.lpfSc);
    EXPECT_EQ (read.insertId, d.insertId);
    EXPECT_EQ (read.sendId, d.sendId);
    EXPECT_EQ (read.sendLevel, d.sendLevel);
    EXPECT_EQ (read.insertParams, d.insertParams);
    EXPECT_TRUE (read == d);
}

TEST_F (StripSettingsPropertyListFile, ElementsTheFileDoesNotKeepLeaveTheirDefaultsInPlaceAndTextsKeepTheirCarriageReturns)
{
    // The file is written by hand, as it needs element kinds that writing a record does not
    // produce: data, a date and an unknown tag stand where numbers belong. The carriage return is
    // given as &#13; because an XML reader turns a raw one into a line feed.
    const auto file = tempHome.home().getChildFile ("Damaged.plist");
    file.replaceWithText (juce::String ("<plist><dict>")
                          + "<key>sendLevel</key><array><data>AA==</data><real>-10</real></array>"
                          + "<key>sendId</key><array><date>2020-01-01T00:00:00Z</date><integer>3009</integer></array>"
                          + "<key>insertParams</key><array><array><unknown/><real>0.5</real></array></array>"
                          + "<key>midiPort</key><string>Port&#13;A</string></dict></plist>");

    // Used for the first read and again after saving, so both must give the same values. An ASSERT
    // in here leaves just the lambda, not the test.
    const auto check = [] (const StripSettings& s)
    {
        EXPECT_EQ (s.sendLevel, (std::array<double, 4> { -60.0, -10.0, -60.0, -60.0 }));   // send 2 stays send 2
        EXPECT_EQ (s.sendId, (std::array<std::int32_t, 4> { StripSettings::noSend, 3009, StripSettings::noSend, StripSettings::noSend }));
        ASSERT_EQ (s.insertParams[0].size(), 2u);
        // An unreadable insert value becomes NaN and is not dropped, so 0.5 stays the value of the
        // second parameter.
        EXPECT_TRUE (std::isnan (s.insertParams[0][0]));   // the effect's default
        EXPECT_EQ (s.insertParams[0][1], 0.5);
        EXPECT_EQ (s.midiPort, "Port\rA");
    };

    const auto read = stripSettingsFromVar (readPlistFile (file));
    check (read);

    // Saved and read again: the same values in the same places.
    const auto again = throughFile (read);
    check (again);
    auto first = read, second = again;
    // The NaN would make the records unequal even if all else agreed, so it is replaced by 0 in
    // both before they are compared.
    first.insertParams[0][0] = second.insertParams[0][0] = 0.0;
    EXPECT_TRUE (first == second);
}

TEST_F (StripSettingsPropertyListFile, EveryFieldSurvivesTheFile)
{
    // The file keeps integers as 64-bit ones and texts with markup characters.
    const auto full = everyFieldSet();
    EXPECT_TRUE (throughFile (full) == full);
}

//==============================================================================
TEST (StripSettingsFromVar, AValueThatIsNotADictionaryGivesTheDefaultRecord)
{
    // The text "inputId" is a key's name but still no dictionary, so it too gives the default
    // record.
    for (const auto& v : { juce::var(), juce::var (5), juce::var ("inputId"), array ({ 1, 2 }), juce::var (true) })
        EXPECT_TRUE (stripSettingsFromVar (v) == StripSettings()) << v.toString();
}

// One row of the reading table. The stored value and the check are functions, so the var is built
// and the expectations run inside the test itself and not while the table is being set up.
struct ReadRow
{
    const char* what;
    std::function<juce::var()> stored;
    std::function<void (const StripSettings&)> check;
};

class StripSettingsRead : public ::testing::TestWithParam<ReadRow>
{
};

TEST_P (StripSettingsRead, Rule)
{
    // Adds the row's text to each failure, since the parameter tests are told apart just by a
    // number.
    SCOPED_TRACE (GetParam().what);
    GetParam().check (stripSettingsFromVar (GetParam().stored()));
}

using S = StripSettings;
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P (Table, StripSettingsRead, ::testing::Values (
    ReadRow { "no inputId", [] { return dict ({}); }, [] (const S& s) { EXPECT_EQ (s.inputId, 1); } },
    ReadRow { "inputId as a double", [] { return dict ({ { "inputId", 5.0 } }); }, [] (const S& s) { EXPECT_EQ (s.inputId, 1); } },
    ReadRow { "inputId as int and 64-bit int", [] { return dict ({ { "inputId", 5 }, { "outputId", (juce::int64) 9302 } }); },
              [] (const S& s) { EXPECT_EQ (s.inputId, 5); EXPECT_EQ (s.outputId, 9302); } },
    ReadRow { "ids beyond 32 bits saturate", [] { return dict ({ { "inputId", (juce::int64) 1 << 40 }, { "outputId", -((juce::int64) 1 << 40) } }); },
              [] (const S& s) { EXPECT_EQ (s.inputId, std::numeric_limits<std::int32_t>::max()); EXPECT_EQ (s.outputId, std::numeric_limits<std::int32_t>::min()); } },
    ReadRow { "fader clamped", [] { return dict ({ { "fader", 10 } }); }, [] (const S& s) { EXPECT_EQ (s.fader, 6.0); } },
    ReadRow { "fader as text is ignored", [] { return dict ({ { "fader", "3" } }); }, [] (const S& s) { EXPECT_EQ (s.fader, 0.0); } },
    ReadRow { "fader not a number is ignored", [] { return dict ({ { "fader", notANumber }, { "hpf", notANumber } }); },
              [] (const S& s) { EXPECT_EQ (s.fader, 0.0); EXPECT_EQ (s.hpf, 20.0); } },
    ReadRow { "numeric clamps", [] { return dict ({ { "hpf", 5 }, { "lpf", 1.0e6 }, { "inputGain", -30.0 }, { "panValue", 150 }, { "panWidth", -5.0 } }); },
              [] (const S& s) { EXPECT_EQ (s.hpf, 20.0); EXPECT_EQ (s.lpf, 20000.0); EXPECT_EQ (s.inputGain, -24.0); EXPECT_EQ (s.panValue, 100.0); EXPECT_EQ (s.panWidth, 0.0); } },
    ReadRow { "integral clamps", [] { return dict ({ { "midiChannel", 20 }, { "panMode", 3 }, { "meterSrc", -1 } }); },
              [] (const S& s) { EXPECT_EQ (s.midiChannel, 16); EXPECT_EQ (s.panMode, 1); EXPECT_EQ (s.meterSrc, 0); } },
    ReadRow { "integral keys refuse doubles", [] { return dict ({ { "midiChannel", 3.0 }, { "meterSrc", 1.0 } }); },
              [] (const S& s) { EXPECT_EQ (s.midiChannel, 0); EXPECT_EQ (s.meterSrc, 2); } },
    ReadRow { "send levels", [] { return dict ({ { "sendLevel", array ({ -80, 20 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.sendLevel, (std::array<double, 4> { -60.0, 12.0, -60.0, -60.0 })); } },
    ReadRow { "insert ids", [] { return dict ({ { "insertId", array ({ 0, -5, 7 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.insertId, (std::array<std::int32_t, 4> { 1, 1, 7, 1 })); } },
    ReadRow { "send ids", [] { return dict ({ { "sendId", array ({ 9000 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.sendId, (std::array<std::int32_t, 4> { 8999, 1, 1, 1 })); } },
    ReadRow { "send ids converted", [] { return dict ({ { "sendId", array ({ "3", -2, 6009.9, 1.0e12 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.sendId, (std::array<std::int32_t, 4> { 3, 1, 6009, 8999 })); } },
    ReadRow { "follower not a dictionary", [] { return dict ({ { "hpfSc", 5 } }); },
              [] (const S& s) { EXPECT_EQ (s.hpfSc, FilterScSettings()); EXPECT_EQ (s.hpfSc.range, 3.0); EXPECT_EQ (s.hpfSc.thresh, -34.0); } },
    ReadRow { "follower source clamped", [] { return dict ({ { "hpfSc", dict ({ { "src", 9000 } }) } }); },
              [] (const S& s) { FilterScSettings e; e.src = 4999; EXPECT_EQ (s.hpfSc, e); EXPECT_EQ (s.lpfSc, FilterScSettings()); } },
    ReadRow { "follower clamps", [] { return dict ({ { "lpfSc", dict ({ { "src", -3 }, { "amount", 500 }, { "range", 0.1 }, { "thresh", 10 }, { "attack", 0 }, { "release", 1.0e6 } }) } }); },
              [] (const S& s) { EXPECT_EQ (s.lpfSc, (FilterScSettings { 0, 100.0, 0.5, 0.0, 1.0, 3000.0 })); } },
    ReadRow { "follower values converted", [] { return dict ({ { "hpfSc", dict ({ { "src", 12.7 }, { "amount", "-40" }, { "range", true } }) } }); },
              [] (const S& s) { EXPECT_EQ (s.hpfSc, (FilterScSettings { 12, -40.0, 1.0, -34.0, 15.0, 400.0 })); } },
    ReadRow { "extra applications", [] { return dict ({ { "extraAppHashes", array ({ 5, "x", 2.0, (juce::int64) 7 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.extraAppHashes, (std::array<std::int32_t, 7> { 5, -1, -1, 7, -1, -1, -1 })); } },
    ReadRow { "extra inputs: integral only, extra elements ignored",
              [] { juce::Array<juce::var> a; for (int i = 0; i < 20; ++i) a.add (i == 3 ? juce::var (3.0) : juce::var (100 + i)); return dict ({ { "extraInputIds", a } }); },
              [] (const S& s) { EXPECT_EQ (s.extraInputIds[0], 100); EXPECT_EQ (s.extraInputIds[3], 0); EXPECT_EQ (s.extraInputIds[14], 114); } },
    ReadRow { "extra outputs", [] { return dict ({ { "outputExtra", array ({ 0, -4, 9302, "12" }) } }); },
              [] (const S& s) { EXPECT_EQ (s.outputExtra, (std::array<std::int32_t, 7> { 0, 0, 9302, 12, 0, 0, 0 })); } },
    ReadRow { "phase must be a flag, appMono is converted", [] { return dict ({ { "phase", 1 }, { "appMono", 1 } }); },
              [] (const S& s) { EXPECT_FALSE (s.phase); EXPECT_TRUE (s.appMono); } },
    ReadRow { "phase flag", [] { return dict ({ { "phase", true } }); }, [] (const S& s) { EXPECT_TRUE (s.phase); } },
    ReadRow { "midiPort must be a text", [] { return dict ({ { "midiPort", 5 } }); }, [] (const S& s) { EXPECT_TRUE (s.midiPort.isEmpty()); } },
    ReadRow { "midiPort all ports", [] { return dict ({ { "midiPort", "*" } }); }, [] (const S& s) { EXPECT_EQ (s.midiPort, "*"); } },
    ReadRow { "insert counts", [] { return dict ({ { "insertNp", array ({ 0, -1, 5 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.insertNp, (std::array<std::int32_t, 4> { 0, 0, 5, 0 })); } },
    ReadRow { "insert values", [] { return dict ({ { "insertParams", array ({ array ({ 1, 2.5, -3 }), 5, array ({}), array ({ "4", true }), array ({ 9 }) }) } }); },
              [] (const S& s)
              {
                  // Whole numbers and fractions both end up as doubles, and no range is applied
                  // here: -3 is kept as it is.
                  EXPECT_EQ (s.insertParams[0], (std::vector<double> { 1.0, 2.5, -3.0 }));
                  // The element 5 is no list, so slot 1 stays empty, but it still counts as slot
                  // 1. The fifth list has no slot and is ignored.
                  EXPECT_TRUE (s.insertParams[1].empty());
                  EXPECT_TRUE (s.insertParams[2].empty());
                  // Single values are converted: the text "4" gives 4 and true gives 1.
                  EXPECT_EQ (s.insertParams[3], (std::vector<double> { 4.0, 1.0 }));
              } },
    ReadRow { "insert flags converted, texts only as texts",
              [] { return dict ({ { "insertBypassed", array ({ 1, 0, true }) }, { "insertPluginName", array ({ 5, "Synth", notANumber, true }) },
                                  { "insertPresetName", array ({ notANumber, "Warm" }) }, { "sendPre", array ({ "1" }) }, { "sendMuted", array ({ false, 2 }) } }); },
              [] (const S& s)
              {
                  // Numbers count as flags here, and the missing fourth element is off.
                  EXPECT_EQ (s.insertBypassed, (std::array<bool, 4> { true, false, true, false }));
                  // Names are not converted: 5, a NaN and true become empty texts and do not turn
                  // into names such as "5".
                  EXPECT_EQ (s.insertPluginName, (std::array<juce::String, 4> { "", "Synth", "", "" }));
                  EXPECT_EQ (s.insertPresetName, (std::array<juce::String, 4> { "", "Warm", "", "" }));
                  // The text "1" is converted to on, unlike "phase", which takes a real bool.
                  EXPECT_TRUE (s.sendPre[0]);
                  EXPECT_EQ (s.sendMuted, (std::array<bool, 4> { false, true, false, false }));
              } },
    ReadRow { "arrays given as something else", [] { return dict ({ { "insertId", 7 }, { "sendLevel", "0" }, { "insertParams", array ({ 1, 2 }) } }); },
              [] (const S& s) { EXPECT_EQ (s.insertId, S().insertId); EXPECT_EQ (s.sendLevel, S().sendLevel); EXPECT_EQ (s.insertParams, S().insertParams); } }));

TEST (StripSettingsFromVar, AStoredSlotHoldsAtMost4096Values)
{
    juce::Array<juce::var> huge;
    // The values equal their own positions, so the last value kept shows where the list was cut.
    for (int i = 0; i < 10000; ++i)
        huge.add (i);

    const auto s = stripSettingsFromVar (dict ({ { "insertParams", array ({ array ({ 1 }), huge }) } }));
    EXPECT_EQ (s.insertParams[0].size(), (size_t) 1);
    ASSERT_EQ (s.insertParams[1].size(), (size_t) maxStoredInsertValues);
    // The first 4096 values, 0 to 4095, are kept and the rest is dropped; the record is still
    // read. The short list in slot 0 shows that the limit is a maximum and not a fixed size.
    EXPECT_EQ (s.insertParams[1].back(), 4095.0);
}

//==============================================================================
/** A built-in effect kind with note-value parameters, registered for the migration tests. */
class NoteEffect : public InsertEffect
{
public:
    // The tests below write this id as a plain 4 in their insertId lists, so the two have to
    // change together.
    static constexpr int typeIdUsed = 4;

    NoteEffect() { initParamValues(); }

    // Five parameters that differ in what the migration looks at; the one at index 1 alone
    // qualifies, with the exact name "Note" and a list that starts at 1/128. In the older list 1/8
    // has index 2 and in the new one index 4, hence the shift by two. The array is static because
    // pointers into it are handed out.
    static const ParamDef* table()
    {
        static const ParamDef defs[] = {
            { "Rate", 0.0f, 100.0f, 50.0f },
            { "Note", 0.0f, 21.0f, 10.0f, "", 0.0f, 0, "", 1.0f, "1/128|1/64|1/32|1/16|1/8|1/4|1/2|1/1" },
            { "Note", 0.0f, 21.0f, 3.0f, "", 0.0f, 0, "", 1.0f, "1/32|1/16|1/8" },   // an older list: untouched
            { "note", 0.0f, 21.0f, 3.0f, "", 0.0f, 0, "", 1.0f, "1/128|1/64|1/32" }, // the name must match exactly
            { "Note", 0.0f, 21.0f, 3.0f },                                           // no choices at all
        };
        return defs;
    }

    int typeId() const override { return typeIdUsed; }
    juce::String name() const override { return "Note Test"; }
    int numParams() const override { return 5; }
    // The limit has to agree with numParams and the table's length. An index outside gives null,
    // which matters because a stored list may have more values than the effect has parameters.
    const ParamDef* paramDef (int i) const override { return i >= 0 && i < 5 ? table() + i : nullptr; }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
};

class NoteValueMigration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the registration fails, the ASSERT keeps the test body from running without the
        // effect it depends on.
        ASSERT_TRUE (registerEffectCreator (NoteEffect::typeIdUsed, [] { return std::make_unique<NoteEffect>(); }));
    }

    // An empty creator takes the type out again. The registry is shared by the whole program, so a
    // type left in it would reach other tests.
    void TearDown() override { registerEffectCreator (NoteEffect::typeIdUsed, {}); }

    // A void noteOrder leaves the key out altogether, which is how an older record looks to the
    // reader.
    static juce::var stored (juce::var noteOrder, juce::var insertId, juce::var params)
    {
        auto v = dict ({ { "insertId", insertId }, { "insertParams", params } });
        if (! noteOrder.isVoid())
            v.getDynamicObject()->setProperty ("noteOrder", noteOrder);
        return v;
    }
};

TEST_F (NoteValueMigration, OlderRecordsMoveNoteChoicesUpByTwo)
{
    // No noteOrder, so the values are converted. Slots 0 and 2 hold the test effect, slot 1 holds
    // none. Slot 0 has six values for five parameters, so the last has no definition to go by.
    const auto s = stripSettingsFromVar (stored ({}, array ({ 4, 1, 4 }),
                                                 array ({ array ({ 20, 20, 20, 20, 20, 20 }), array ({ 5 }), array ({ 0, 5 }) })));

    // At index 1, 20 + 2 would be 22 and is held at the parameter's maximum of 21. The other four
    // parameters have the wrong name, an older list or no choices, and keep 20.
    EXPECT_EQ (s.insertParams[0], (std::vector<double> { 20, 21, 20, 20, 20, 20 })) << "only the new note list; capped at 21; tail untouched";
    EXPECT_EQ (s.insertParams[1], (std::vector<double> { 5 })) << "empty slot";
    // The plain case: 5 + 2 = 7, while the 0 of "Rate" is no note value and stays.
    EXPECT_EQ (s.insertParams[2], (std::vector<double> { 0, 7 }));
}

TEST_F (NoteValueMigration, CurrentRecordsAreReadUnchanged)
{
    // With noteOrder 1 the 5 already counts in the new list; shifting it again would change the
    // note at every load.
    const auto s = stripSettingsFromVar (stored (1, array ({ 4 }), array ({ array ({ 0, 5 }) })));
    EXPECT_EQ (s.insertParams[0], (std::vector<double> { 0, 5 }));

    // The double 1.0 is treated like a missing key, so the record counts as an older one and 5
    // becomes 7.
    const auto asDouble = stripSettingsFromVar (stored (1.0, array ({ 4 }), array ({ array ({ 0, 5 }) })));
    EXPECT_EQ (asDouble.insertParams[0], (std::vector<double> { 0, 7 })) << "noteOrder must be integral";
}

TEST_F (NoteValueMigration, SlotsWithoutABuiltInEffectAreSkipped)
{
    // The record has no noteOrder, so the test effect's type would have turned the 5 into 7 here.
    // These ids lead to no parameter table of a built-in effect, so the values stay as stored.
    const auto s = stripSettingsFromVar (stored ({}, array ({ 9, EffectTypeId::firstPlugin, 0x3FFFFFFF }),
                                                 array ({ array ({ 0, 5 }), array ({ 0, 5 }), array ({ 0, 5 }) })));

    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ (s.insertParams[(size_t) slot], (std::vector<double> { 0, 5 })) << slot;
}

TEST_F (NoteValueMigration, WrittenRecordsCarryTheCurrentOrder)
{
    // Without an integer noteOrder in the written dictionary, the 5 would come back as 7 and the
    // records would differ.
    StripSettings s;
    s.insertId[0] = NoteEffect::typeIdUsed;
    s.insertParams[0] = { 0.0, 5.0 };
    EXPECT_TRUE (stripSettingsFromVar (stripSettingsToVar (s)) == s);
}

//==============================================================================
class FakeStrip : public StripSettingsSource
{
public:
    StripSettings currentStripSettings() override
    {
        // Lets a test tell whether the merge asked the strip for its settings at all, and how
        // often.
        ++captures;
        return live;
    }

    // Starts away from the defaults, so a field kept from the strip cannot be mistaken for one
    // that fell back to its default.
    StripSettings live = everyFieldSet();
    int captures = 0;
};

TEST (MergeStripSettingsVar, APartialDictionaryChangesOnlyItsKeys)
{
    FakeStrip strip;
    const auto partial = dict ({ { "partial", true }, { "fader", -10.0 } });

    // Everything but the fader must come from the strip; the "partial" mark itself leaves no trace
    // in the result.
    auto expected = strip.live;
    expected.fader = -10.0;
    EXPECT_TRUE (mergeStripSettingsVar (strip, partial) == expected);
    EXPECT_EQ (strip.captures, 1);
    // A juce::var refers to its dictionary and does not copy it, so filling in the missing keys in
    // place would change the caller's object.
    EXPECT_EQ (propertyNames (partial), juce::StringArray ({ "partial", "fader" })) << "the given dictionary is not changed";
}

TEST (MergeStripSettingsVar, PartialKeysAreReadWithTheUsualRules)
{
    FakeStrip strip;
    // The mark may be a number as well: 1 counts as true.
    const auto partial = dict ({ { "partial", 1 }, { "sendLevel", array ({ 30 }) }, { "hpfSc", dict ({ { "src", 3 } }) } });
    const auto merged = mergeStripSettingsVar (strip, partial);

    // The partial value goes through the same limits as a full record, so 30 becomes 12.
    EXPECT_EQ (merged.sendLevel[0], 12.0);
    EXPECT_EQ (merged.sendLevel[1], -60.0) << "arrays are replaced whole";
    // Amount and threshold become 0 and -34, the defaults, and do not keep the strip's -37.5 and
    // -60. A caller who wants to change one follower value has to give all six.
    EXPECT_EQ (merged.hpfSc, (FilterScSettings { 3, 0.0, 3.0, -34.0, 15.0, 400.0 })) << "the follower is replaced whole";
    EXPECT_EQ (merged.insertParams, strip.live.insertParams);
    EXPECT_EQ (merged.insertPluginState, strip.live.insertPluginState);
}

TEST (MergeStripSettingsVar, AFullDictionaryIsReadWithoutTheStrip)
{
    FakeStrip strip;

    // Three ways of not being partial: no mark, a mark that is false, and a value that is no
    // dictionary. In each case the missing keys take defaults and nothing comes from the strip.
    for (const auto& v : { dict ({ { "fader", -10.0 } }), dict ({ { "partial", false }, { "fader", -10.0 } }), juce::var (3) })
    {
        auto expected = stripSettingsFromVar (v);
        EXPECT_TRUE (mergeStripSettingsVar (strip, v) == expected);
    }

    // The strip is not asked at all, so reading a full dictionary does not depend on its present
    // state.
    EXPECT_EQ (strip.captures, 0);
    // 1 is the default input; the strip's own id, 0x50000003, must not show through.
    EXPECT_EQ (mergeStripSettingsVar (strip, dict ({ { "fader", -10.0 } })).inputId, 1);
}

} // namespace
} // namespace ondrel::test
