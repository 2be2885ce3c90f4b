/*
 * Checks how a scene document is turned into scenes for a project, from the smallest step up:
 * single key-source ids, strip entries, whole documents laid over a base state, and the object
 * that runs the import through its dialogs. The function tests feed short JSON texts and mostly
 * compare text made from the result, so a change of number type or of key order shows. The
 * FullEditionImportRig tests share a fake mixer, project and dialogs, where a prompt or chooser
 * waits until the test answers it. They then compare the mixer, scenes, undo history and current
 * file with what was expected or was there before.
 */
#include "FakeMixerHost.h"
#include "FakeProjectHost.h"

#include "core/PropertyList.h"
#include "core/XmlParseGuard.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/framework/InsertEffect.h"
#include "project/FullEditionImport.h"
#include "project/SceneState.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;
using ondrel::test::FakeMixerHost;
using ondrel::test::keysOf;

constexpr int compressorType = 4, duckingType = 29, unknownType = 77;
constexpr int pluginType = 0x40000001;

/** A small catalogue: the compressor stores 3 values with its key at 1 and uses 2 extra
    sources, the ducking 5 with its key at 0 and uses all 7; nothing else has a key. */
OndrelImport::EffectInfo fakeEffectInfo (int typeId)
{
    // The three fields are the parameter count, the index of the key among the parameters and the
    // number of extra sources in use. A complete stored list is the parameters followed by seven
    // sources, so it has 3 + 7 = 10 values for the compressor and 5 + 7 = 12 for the ducking. The
    // default has a key index of -1, meaning there is no key to remap.
    switch (typeId)
    {
        case compressorType: return { 3, 1, 2 };
        case duckingType: return { 5, 0, 7 };
        default: return {};
    }
}

juce::var json (const juce::String& text)
{
    const auto value = juce::JSON::parse (text);
    // A text that does not parse gives a void value, and the check then prints the text. It has to
    // be an EXPECT: the ASSERT macros of GoogleTest return without a value and do not compile in a
    // function that returns one.
    EXPECT_FALSE (value.isVoid()) << text;
    return value;
}

/** The values of a list, integers as they are and reals marked "r": "2 0.5r -1r". */
juce::String typedValues (const juce::var& list)
{
    // The suffix keeps the integer 2 and the real 2.0 apart, which a comparison of numbers would
    // treat as equal. A value that is neither gets a question mark, and a var that holds no list
    // gives an empty text.
    juce::StringArray items;
    if (const auto* values = list.getArray())
        for (const auto& v : *values)
            items.add (v.isInt() || v.isInt64() ? v.toString() : v.isDouble() ? juce::String ((double) v) + "r" : "?" + v.toString());
    return items.joinIntoString (" ");
}

/** A strip entry of type and index whose inserts are the given ids and stored values. */
juce::var stripWithInserts (int type, int index, const juce::String& ids, const juce::String& params)
{
    // Ids and value lists are paired by position: the first id belongs to the first list. Both
    // come in as JSON text with their own brackets, so a test can give them different lengths or
    // put a plain number where a list belongs.
    return json ("{\"type\": " + juce::String (type) + ", \"index\": " + juce::String (index)
                 + ", \"settings\": {\"inputId\": 3, \"insertId\": " + ids + ", \"insertParams\": " + params + "}}");
}

/** The strips of a state as "type:index:fader" words. */
juce::String stripKeys (const juce::var& state)
{
    // An entry without a fader yields a void value that prints as nothing, so type 0, index 1
    // without one reads "0:1:" with the last colon still there.
    juce::StringArray keys;
    if (const auto* strips = state["strips"].getArray())
        for (const auto& s : *strips)
            keys.add (s["type"].toString() + ":" + s["index"].toString() + ":" + s["fader"].toString());
    return keys.joinIntoString (" ");
}

//==============================================================================
TEST (FullEditionKeySource, StripsOfTheSceneStayBusesStayAndEverythingElseBecomesInternal)
{
    // The rows fit a numbering of type * 100 + index + 1 for strips: type 0, index 1 is 2 and type
    // 1, index 1 is 102. Such an id stays when the table has the strip and becomes 0 when it does
    // not, so 2 stays with audio1 but not with the empty table. Zero, negative ids and 5001 or
    // 5003 pass through without any table, while 4999 and 5000 fall to 0.
    const auto audio1 = fullEditionStripTable (json ("[{\"type\": 0, \"index\": 1}]"));
    const FullEditionStripTable none;

    // Each row refers to its table instead of copying it, so both tables must be built before the
    // rows and live as long as they do.
    struct Row { int id; const FullEditionStripTable& table; int expected; };
    const Row rows[] = {
        { 0, audio1, 0 },   { -1, none, -1 },    { -7, none, -7 },     { 5003, none, 5003 }, { 5001, none, 5001 },
        { 5000, audio1, 0 }, { 2, audio1, 2 },   { 2, none, 0 },       { 102, audio1, 0 },   { 3, audio1, 0 },
        { 4999, audio1, 0 }, { 101, audio1, 0 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (remapFullEditionKeySource (row.table, row.id), row.expected) << row.id;

    // Tries the upper end of the numbering: 4 * 100 + 99 + 1 = 500 finds the entry of type 4,
    // index 99. The id 499 would be index 98 of the same type, which the table lacks.
    const auto many = fullEditionStripTable (json ("[{\"type\": 1, \"index\": 1}, {\"type\": 4, \"index\": 99}]"));
    EXPECT_EQ (remapFullEditionKeySource (many, 102), 102);
    EXPECT_EQ (remapFullEditionKeySource (many, 500), 500);   // Master 99
    EXPECT_EQ (remapFullEditionKeySource (many, 499), 0);
}

TEST (FullEditionStripTable, KeepsTheLastEntryOfEachKeyAndOnlyNamedChannels)
{
    // Four of the six entries give no key: one has no type, one has type 7, one has index 0 and
    // one is a plain number. The two for type 0, index 3 share a key, so one table entry remains
    // and it is the later one. Its position counts the skipped entries too, hence 5 and not 1.
    const auto table = fullEditionStripTable (json ("[{\"type\": 0, \"index\": 3, \"fader\": 1}, {\"index\": 1}, {\"type\": 7, \"index\": 1},"
                                                    " {\"type\": 0, \"index\": 0}, 5, {\"type\": 0, \"index\": 3, \"fader\": 2}]"));
    ASSERT_EQ (table.size(), 1u);
    EXPECT_EQ ((int) table.at ({ 0, 3 }).entry["fader"], 2);
    EXPECT_EQ (table.at ({ 0, 3 }).position, 5);
    // A lone entry that is not inside a list is not read as a list of one.
    EXPECT_TRUE (fullEditionStripTable (json ("{\"type\": 0, \"index\": 1}")).empty());
}

//==============================================================================
TEST (FullEditionStrip, KeySourcesOfAnInsertAreRemappedByTheEffectsLayout)
{
    struct Row
    {
        int typeId;
        const char* params;
        const char* tableStrips;
        const char* expected;
    };

    // The extra sources are found by length: just a list of exactly parameters plus seven has them
    // at a known place. With 9 or 11 values instead of 10 the compressor's key at index 1 is
    // remapped and the rest is kept. Ids stored as reals are rounded first, so 2.4 and 1.6 both
    // become the integer 2, and 5000.2 becomes 5000 and then 0. In the ducking row the table holds
    // ids 2 and 4, so 102, 5, 6 and 5000 turn into 0 and 5003 stays.
    const Row rows[] = {
        // Two extra sources used: those two remapped, the other five none (a real -1).
        { compressorType, "[0.5, 2, 0.25, 2, 102, 5003, 4, 5, 6, 7]", "[{\"type\": 0, \"index\": 1}]", "0.5r 2 0.25r 2 0 -1r -1r -1r -1r -1r" },
        { compressorType, "[0.5, 2, 0.25, 2, 102, 5003, 4, 5, 6, 7]", "[{\"type\": 0, \"index\": 1}, {\"type\": 1, \"index\": 1}]",
          "0.5r 2 0.25r 2 102 -1r -1r -1r -1r -1r" },
        { compressorType, "[0.5, 2.4, 0.25, 1.6, 5000.2, 0, 0, 0, 0, 0]", "[{\"type\": 0, \"index\": 1}]", "0.5r 2 0.25r 2 0 -1r -1r -1r -1r -1r" },
        // All seven used.
        { duckingType, "[102, 0.5, 0.5, 0.5, 0.5, 2, 102, 5003, 4, 5, 6, 5000]", "[{\"type\": 0, \"index\": 1}, {\"type\": 0, \"index\": 3}]",
          "0 0.5r 0.5r 0.5r 0.5r 2 0 5003 4 0 0 0" },
        // A list one short of (or one beyond) parameters and seven sources: only the main key.
        { compressorType, "[0.5, 102, 0.25, 2, 102, 5003, 4, 5, 6]", "[{\"type\": 0, \"index\": 1}]", "0.5r 0 0.25r 2 102 5003 4 5 6" },
        { compressorType, "[0.5, 2, 0.25, 2, 102, 5003, 4, 5, 6, 7, 8]", "[]", "0.5r 0 0.25r 2 102 5003 4 5 6 7 8" },
        // A hosted plug-in stores its key first; its facts are not asked for.
        { pluginType, "[203, 2, 3, 4, 5, 6, 7, 8]", "[{\"type\": 0, \"index\": 1}, {\"type\": 2, \"index\": 2}]", "203 2 0 -1r -1r -1r -1r -1r" },
        { pluginType, "[203, 2, 3, 4, 5, 6, 7, 8]", "[]", "0 0 0 -1r -1r -1r -1r -1r" },
    };

    for (const auto& row : rows)
    {
        // Collects the type ids the import looks up. The comparison below wants one lookup for a
        // built-in effect and none for a plug-in, so a repeated or needless lookup fails the test
        // even if the values come out right.
        std::vector<int> asked;
        const auto info = [&asked] (int typeId) { asked.push_back (typeId); return fakeEffectInfo (typeId); };

        // The strip being imported is type 0, index 9, which no row's table contains. Key sources
        // are judged by the table handed in, not by the strip that carries them.
        const auto entry = stripWithInserts (0, 9, "[" + juce::String (row.typeId) + "]", "[" + juce::String (row.params) + "]");
        const auto result = importFullEditionStrip (entry, fullEditionStripTable (json (row.tableStrips)), info);

        EXPECT_EQ (typedValues (result["settings"]["insertParams"][0]), row.expected) << row.params;
        EXPECT_EQ (asked, row.typeId == pluginType ? std::vector<int>() : std::vector<int> { row.typeId }) << row.params;

        // The document's entry is not touched.
        EXPECT_EQ (juce::JSON::toString (entry["settings"]["insertParams"][0], true), juce::JSON::toString (json (row.params), true));
    }
}

TEST (FullEditionStrip, SlotsWithoutAKnownKeySourceKeepTheirValues)
{
    // The table passed below is empty, so a 102 that was treated as a key source would turn into
    // 0. Each 102 still in place shows that its slot was left alone.
    const juce::String full = "[0.5, 102, 0.25, 102, 102, 5003, 4, 5, 6, 7]";

    struct Row { juce::String ids, params; };
    // Slots are paired by position and four of them are read. In the last two rows one side of the
    // pair is missing: a list without an id, then the id 4 without a list. A key index of 1 also
    // needs at least two values, so a list of one value, an empty list or a plain number is passed
    // over.
    const Row rows[] = {
        { "[1]", "[" + full + "]" },                                  // an empty slot
        { "[0]", "[" + full + "]" },
        { "[77]", "[" + full + "]" },                                 // no key-source parameter
        { "[4]", "[[102]]" },                                         // the key lies beyond the list
        { "[4]", "[[]]" },
        { "[4]", "[5]" },
        { "[4]", "5" },
        { "[0, 0, 0, 0, 4]", "[[], [], [], [], " + full + "]" },     // a fifth slot is not read
        { "[4]", "[[], " + full + "]" },                              // no type id for the second list
        { "[0, 4]", "[" + full + "]" },
    };

    for (const auto& row : rows)
    {
        const auto entry = stripWithInserts (0, 1, row.ids, row.params);
        const auto result = importFullEditionStrip (entry, {}, fakeEffectInfo);
        EXPECT_EQ (juce::JSON::toString (result["settings"], true), juce::JSON::toString (entry["settings"], true)) << row.ids;
    }
}

TEST (FullEditionStrip, WithoutEffectFactsBuiltInValuesStayAndPlugInKeysStillFollow)
{
    // Without a lookup function nothing tells where a built-in effect keeps its key, so the lists
    // for types 4 and 29 must come back as they were. The plug-in's key is at index 0 by rule: its
    // eight values are that key and seven sources, of which two are remapped and five set to -1.
    const auto entry = stripWithInserts (0, 1, "[4, " + juce::String (pluginType) + ", 29]",
                                         "[[0.5, 102, 0.25, 2, 102, 5003, 4, 5, 6, 7], [102, 2, 3, 4, 5, 6, 7, 8], [102]]");
    const auto result = importFullEditionStrip (entry, {}, nullptr);

    EXPECT_EQ (typedValues (result["settings"]["insertParams"][0]), "0.5r 102 0.25r 2 102 5003 4 5 6 7");
    EXPECT_EQ (typedValues (result["settings"]["insertParams"][1]), "0 0 0 -1r -1r -1r -1r -1r");
    EXPECT_EQ (typedValues (result["settings"]["insertParams"][2]), "102");
}

TEST (FullEditionStrip, LosesItsGroupAndStackButKeepsEverythingElse)
{
    const auto entry = json ("{\"type\": 2, \"index\": 4, \"name\": \"Vox\", \"group\": 3, \"stackOf\": 2, \"stackHead\": true,"
                             " \"stackCollapsed\": true, \"stackPrevOut\": 5, \"mute\": true, \"settings\": {\"outputId\": 7}}");
    const auto result = importFullEditionStrip (entry, {}, fakeEffectInfo);

    // The four stack properties are removed, while the group stays as a property and is set to 0.
    // The order of the remaining keys is compared as well. The checks on entry further down make
    // sure that the change was made on a copy, as the group there is still 3.
    EXPECT_EQ (keysOf (result), juce::StringArray ({ "type", "index", "name", "group", "mute", "settings" }));
    EXPECT_EQ ((int) result["group"], 0);
    EXPECT_EQ (result["name"].toString(), "Vox");
    EXPECT_EQ ((int) result["settings"]["outputId"], 7);
    EXPECT_EQ ((int) entry["group"], 3);
    EXPECT_TRUE (entry.hasProperty ("stackOf"));

    // The fallback of -1 tells a missing group from one that is 0: the import has to add the
    // property even when the strip had none. A value that is not an object is handed back as it
    // is.
    const auto withoutGroup = importFullEditionStrip (json ("{\"type\": 0, \"index\": 1}"), {}, fakeEffectInfo);
    EXPECT_EQ ((int) withoutGroup.getProperty ("group", -1), 0);
    EXPECT_EQ (importFullEditionStrip (juce::var (7), {}, fakeEffectInfo), juce::var (7));
}

//==============================================================================
/** A document of scenes named by letters; "-" is a scene whose state has no strips. */
juce::var documentOfLayout (const juce::String& layout, const juce::var& activeScene)
{
    // Each scene gets its position in the layout as the fader of its one strip. A "-" scene still
    // has a state object, but without strips, which is what makes the import skip it. A void
    // active value leaves the property out altogether, so the case of a missing activeScene can be
    // tested too.
    juce::Array<juce::var> scenes;
    for (int i = 0; i < layout.length(); ++i)
    {
        const auto letter = juce::String::charToString (layout[i]);
        auto* state = new juce::DynamicObject();
        if (letter != "-")
            state->setProperty ("strips", juce::Array<juce::var> { FakeMixerHost::entry (0, 1, (double) i) });

        auto* scene = new juce::DynamicObject();
        scene->setProperty ("name", letter);
        scene->setProperty ("state", juce::var (state));
        scenes.add (juce::var (scene));
    }

    auto* root = new juce::DynamicObject();
    if (! activeScene.isVoid())
        root->setProperty ("activeScene", activeScene);
    root->setProperty ("scenes", scenes);
    return juce::var (root);
}

juce::var baseState()
{
    // The single strip, type 4 with a fader of -3, is easy to recognise when a scene falls back to
    // the base strips. The hardware stands last on purpose of the key order: a test removes it and
    // expects the import to append it, giving the same order again.
    return json ("{\"strips\": [{\"type\": 4, \"index\": 1, \"fader\": -3}], \"trackGroups\": [{\"id\": 1}], \"tempo\": 120.0,"
                 " \"audioDevice\": \"base device\", \"ioNames\": \"{}\", \"ducking\": true, \"toolbarKey\": 3,"
                 " \"hardware\": {\"master\": \"Base\"}}");
}

TEST (FullEditionScenes, ActiveSceneCountsTheDocumentsScenes)
{
    struct Row { const char* layout; juce::var active; int scenes; int expected; const char* name; };
    // The stored number counts the document's scenes, the expected one counts the scenes that were
    // built. In "A-CD" the number 2 means C, which is at 1 once the skipped scene is gone. Numbers
    // outside the range are held to the ends, so 7 gives the last scene of "ABC" and -2 the first.
    // A missing number or a text reads as 0.
    const Row rows[] = {
        { "ABC", 7, 3, 2, "C" },
        { "ABC", -2, 3, 0, "A" },
        { "ABC", {}, 3, 0, "A" },
        { "A-C", 2, 2, 1, "C" },
        { "A-CD", 2, 3, 1, "C" },
        { "A-CD", 1, 3, 1, "C" },      // the skipped scene moves on to the next one built
        { "AB-", 2, 2, 1, "B" },       // and to the last one when none follows
        { "-BC", 0, 2, 0, "B" },
        { "ABC", "x", 3, 0, "A" },
    };

    for (const auto& row : rows)
    {
        const auto result = importFullEditionChannels (documentOfLayout (row.layout, row.active), baseState(), fakeEffectInfo);
        ASSERT_EQ ((int) result.scenes.size(), row.scenes) << row.layout;
        EXPECT_EQ (result.activeIndex, row.expected) << row.layout << " " << row.active.toString();
        EXPECT_EQ (result.scenes[(size_t) result.activeIndex].name, row.name) << row.layout;
    }
}

TEST (FullEditionScenes, EachKeyOnceInDocumentOrderOrTheBaseStrips)
{
    struct Row { const char* strips; const char* expected; };
    // Of two entries with the same key the later one is used, at its own place: index 3 with fader
    // 2 comes after index 1, although its first entry stood before it. Entries without a valid
    // type and index are dropped. When none is left, the scene takes the base strip, which reads
    // "4:1:-3".
    const Row rows[] = {
        { "[{\"type\": 0, \"index\": 1}, {\"type\": 0, \"index\": 2}, {\"type\": 0, \"index\": 3}, {\"type\": 0, \"index\": 4},"
          " {\"type\": 0, \"index\": 5}, {\"type\": 0, \"index\": 6}, {\"type\": 0, \"index\": 7}, {\"type\": 0, \"index\": 8},"
          " {\"type\": 3, \"index\": 1}, {\"type\": 4, \"index\": 2}]",
          "0:1: 0:2: 0:3: 0:4: 0:5: 0:6: 0:7: 0:8: 3:1: 4:2:" },
        { "[{\"type\": 0, \"index\": 3, \"fader\": 1}, {\"type\": 0, \"index\": 1}, {\"type\": 0, \"index\": 3, \"fader\": 2},"
          " {\"type\": 2, \"index\": 1}]",
          "0:1: 0:3:2 2:1:" },
        { "[{\"index\": 1}, {\"type\": 7, \"index\": 1}, {\"type\": 0, \"index\": 0}, 5, {\"type\": 2, \"index\": 1}]", "2:1:" },
        { "[]", "4:1:-3" },
        { "[{\"type\": 7, \"index\": 1}, {\"type\": 1}]", "4:1:-3" },
    };

    for (const auto& row : rows)
    {
        const auto document = json ("{\"scenes\": [{\"state\": {\"strips\": " + juce::String (row.strips) + "}}]}");
        const auto result = importFullEditionChannels (document, baseState(), fakeEffectInfo);
        ASSERT_EQ (result.scenes.size(), 1u);
        EXPECT_EQ (stripKeys (result.scenes[0].state), row.expected) << row.strips;
    }
}

TEST (FullEditionScenes, KeySourcesFollowTheStripsOfTheirOwnScene)
{
    // Both scenes key their compressor on Audio 2; only the second has that strip.
    const juce::String keyed = "{\"type\": 0, \"index\": 1, \"settings\": {\"insertId\": [4], \"insertParams\": [[0, 3, 0]]}}";
    const auto document = json ("{\"scenes\": [{\"state\": {\"strips\": [" + keyed + "]}},"
                                " {\"state\": {\"strips\": [" + keyed + ", {\"type\": 0, \"index\": 2}]}}]}");

    // The id 3 is type 0, index 2. The stored list has three values and not ten, so just the key
    // at index 1 is looked at: it becomes 0 in the first scene and stays 3 in the second. A table
    // shared by both scenes would give the same result for both.
    const auto result = importFullEditionChannels (document, baseState(), fakeEffectInfo);
    ASSERT_EQ (result.scenes.size(), 2u);
    EXPECT_EQ (typedValues (result.scenes[0].state["strips"][0]["settings"]["insertParams"][0]), "0 0 0");
    EXPECT_EQ (typedValues (result.scenes[1].state["strips"][0]["settings"]["insertParams"][0]), "0 3 0");
    EXPECT_EQ ((int) document["scenes"][0]["state"]["strips"][0]["settings"]["insertParams"][0][1], 3);
}

TEST (FullEditionScenes, StateTakesTempoPortNamesAndHardwareFromTheScene)
{
    // The first scene differs from the base in each property on purpose. Tempo, port names and
    // hardware must come from the scene, while the track groups, audio device, ducking and toolbar
    // key must stay those of the base. The samplePads inside the state must not appear in the
    // result. Its empty strip list leaves the base strips in place.
    const auto document = json ("{\"scenes\": [{\"name\": 42, \"state\": {\"strips\": [], \"tempo\": 90.5, \"ioNames\": \"{\\\"in\\\": 1}\","
                                " \"hardware\": {\"master\": \"Scene\"}, \"trackGroups\": [], \"audioDevice\": \"other\","
                                " \"ducking\": false, \"toolbarKey\": -5, \"samplePads\": {}}},"
                                " {\"state\": {\"strips\": []}}]}");
    const auto base = baseState();
    // The text is taken before the import runs. A var that holds an object shares it with its
    // copies, so comparing base with a copied var afterwards could not show a change.
    const auto baseText = sceneStateText (base);

    const auto result = importFullEditionChannels (document, base, fakeEffectInfo);
    ASSERT_EQ (result.scenes.size(), 2u);
    EXPECT_EQ (result.scenes[0].name, "Scene");   // a name that is no text reads as the default
    EXPECT_EQ (result.scenes[1].name, "Scene");

    const auto& first = result.scenes[0].state;
    EXPECT_EQ (keysOf (first), keysOf (base));
    EXPECT_EQ ((double) first["tempo"], 90.5);
    EXPECT_EQ (first["ioNames"].toString(), "{\"in\": 1}");
    EXPECT_EQ (first["hardware"]["master"].toString(), "Scene");
    EXPECT_EQ (juce::JSON::toString (first["trackGroups"], true), "[{\"id\": 1}]");
    EXPECT_EQ (first["audioDevice"].toString(), "base device");
    EXPECT_TRUE ((bool) first["ducking"]);
    EXPECT_EQ ((int) first["toolbarKey"], 3);

    EXPECT_EQ (sceneStateText (result.scenes[1].state), baseText);
    EXPECT_EQ (sceneStateText (base), baseText);   // the base is copied, never changed

    // A base without hardware takes the scene's at the end.
    auto bare = baseState();
    // This works on a new object from baseState(). Removing the property through a copy of base
    // would also remove it from base, which is compared again below.
    bare.getDynamicObject()->removeProperty ("hardware");
    const auto withHardware = importFullEditionChannels (document, bare, fakeEffectInfo);
    EXPECT_EQ (keysOf (withHardware.scenes[0].state), keysOf (base));
    EXPECT_FALSE (withHardware.scenes[1].state.hasProperty ("hardware"));
}

TEST (FullEditionScenes, NothingWithoutScenesOrABaseState)
{
    // With a proper base this document gives one scene, so in the last two rows it is the base
    // alone, void or a list, that prevents it.
    const juce::var valid = json ("{\"scenes\": [{\"state\": {\"strips\": []}}]}");

    struct Row { juce::var document, base; };
    // The long row holds one scene for each way to be unreadable: no object, a state that is no
    // object, a state without strips and strips that are no list. An empty strip list would not be
    // skipped, as it falls back to the base.
    const Row rows[] = {
        { juce::var(), baseState() },
        { json ("{}"), baseState() },
        { json ("{\"scenes\": []}"), baseState() },
        { json ("{\"scenes\": \"no\"}"), baseState() },
        { json ("{\"scenes\": [1, {\"state\": 2}, {\"state\": {\"tempo\": 90}}, {\"state\": {\"strips\": 4}}]}"), baseState() },
        { valid, juce::var() },
        { valid, json ("[]") },
    };

    for (const auto& row : rows)
    {
        const auto result = importFullEditionChannels (row.document, row.base, fakeEffectInfo);
        EXPECT_TRUE (result.scenes.empty()) << juce::JSON::toString (row.document, true);
        EXPECT_EQ (result.activeIndex, 0);
    }
}

//==============================================================================
TEST (FullEditionEffectInfo, AnIdThatMakesNoEffectGivesTheDefaults)
{
    // The built-in effects are not linked into this program: no id makes a built-in effect.
    for (const int typeId : { 0, 1, 8, 35, -5, 1000, compressorType })
    {
        // The defaults below mean something only while no creator is registered for the id. The
        // compressor's id is among them, so a creator left behind by another test would stop the
        // test here.
        ASSERT_FALSE (hasEffectCreator (typeId));
        const auto info = builtInEffectInfo (typeId);
        EXPECT_EQ (info.numParams, 0) << typeId;
        EXPECT_EQ (info.keyParamIndex, -1) << typeId;
        EXPECT_EQ (info.numExtraKeySources, 2) << typeId;
    }

    // A plug-in id is not a built-in effect: no plug-in is loaded to ask.
    const auto info = builtInEffectInfo (pluginType);
    EXPECT_EQ (info.numParams, 0);
    EXPECT_EQ (info.keyParamIndex, -1);
}

TEST (FullEditionEffectInfo, TheFactsComeFromAnEffectMadeAndDroppedAtOnce)
{
    /** A keyed effect of 4 parameters with its key at 2 and 5 extra sources in use. */
    class Keyed final : public InsertEffect
    {
    public:
        // The counter belongs to the test and outlives each effect, so it can still be read after
        // the effect is gone. It goes up here and down in the destructor.
        explicit Keyed (int& alive) : living (alive) { ++living; }
        ~Keyed() override { --living; }
        int typeId() const override { return compressorType; }
        juce::String name() const override { return "Keyed"; }
        int numParams() const override { return 4; }
        const ParamDef* paramDef (int) const override { return nullptr; }
        int keyParamIndex() const override { return 2; }
        int extraKeySourceCount() const override { return 5; }
        void prepare (double, int) override {}
        void reset() noexcept override {}
        void process (float*, float*, int) noexcept override {}

    private:
        int& living;
    };

    int alive = 0, made = 0;
    // The lambda refers to two local counters, so it must not stay registered after the test ends.
    // The call with nullptr follows right after the facts are read and before any check, and the
    // test above also relies on this id having no creator.
    ASSERT_TRUE (registerEffectCreator (compressorType, [&alive, &made]
    {
        ++made;
        return std::make_unique<Keyed> (alive);
    }));

    const auto info = builtInEffectInfo (compressorType);
    registerEffectCreator (compressorType, nullptr);

    EXPECT_EQ (info.numParams, 4);
    EXPECT_EQ (info.keyParamIndex, 2);
    EXPECT_EQ (info.numExtraKeySources, 5);
    // One effect was made and none is left, so the facts in info were copied out of it and do not
    // depend on it.
    EXPECT_EQ (made, 1);
    EXPECT_EQ (alive, 0);
}

//==============================================================================
/** The import over a fake mixer and project, its files in the rig's folder. */
struct FullEditionImportRig : test::ProjectRig
{
    std::unique_ptr<FullEditionImport> import;

    void SetUp() override
    {
        // The base set-up has to come first, as the folder and project used below belong to the
        // rig. The new document is started before the import object is made, so each test begins
        // with a clean project and an import that has not run yet.
        ProjectRig::SetUp();
        projectHost.documents = folder;
        project->startNewDocument();
        import = std::make_unique<FullEditionImport> (document, host, *project, projectHost, dialogs, currentFile, fakeEffectInfo);
    }

    /** An open project with a history of its own: titled, changed, two undo steps. */
    void makeOpenProject()
    {
        currentFile = folder.getChildFile ("Open.ondquen");
        // The fader has to change before commitIfChanged(), or there would be nothing to commit as
        // a second step. The extra scene is put straight into the document, so the scene list has
        // to be refreshed by hand.
        host.strips[0]->fader = -9.0;
        document.commitIfChanged();
        document.scenes.push_back ({ "Kept", FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1, -9.0) }) });
        document.refreshSceneList();
    }

    /** Everything a failed or abandoned import must leave alone. */
    juce::String everything()
    {
        // Joining it all into one text lets a test compare the whole state with one check. The
        // undo position and the number of steps are both in it, so a step added behind the user's
        // back shows even if the mixer sounds the same.
        juce::String text = liveStateText (host) + "|" + currentFile.getFullPathName() + "|" + juce::String ((int) document.documentDirty)
                            + "|" + juce::String (document.activeSceneIndex) + "|" + juce::String ((int) document.undoHistory.size())
                            + "|" + juce::String (document.undoPosition) + "|" + juce::JSON::toString (host.pads, true)
                            + "|" + juce::String ((int) host.strips.size()) + "|" + juce::String (host.padLoads);
        for (const auto& scene : document.scenes)
            text << "|" << scene.name << "=" << sceneStateText (scene.state);
        return text;
    }

    // The two scenes differ in fader, and just the second has a tempo. As activeScene is 1, the
    // live mixer should show -2 and 95 after the import; -1 would mean the wrong scene was loaded.
    const juce::String twoScenes = "{\"activeScene\": 1, \"scenes\": [{\"name\": \"A\", \"state\": {\"strips\": [{\"type\": 0, \"index\": 1, \"fader\": -1}]}},"
                                   " {\"name\": \"B\", \"state\": {\"strips\": [{\"type\": 0, \"index\": 1, \"fader\": -2}], \"tempo\": 95}}]}";
};

TEST_F (FullEditionImportRig, ChooserOffersOndrelFilesFromTheDocumentsFolder)
{
    import->importFromOndrel();

    EXPECT_TRUE (dialogs.alerts.empty());
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    EXPECT_EQ (dialogs.choosers[0].title, "Import a Ondrel file");
    EXPECT_EQ (dialogs.choosers[0].patterns, "*.ondrel");
    EXPECT_EQ (dialogs.choosers[0].initial, folder);
    EXPECT_FALSE (dialogs.choosers[0].saving);
}

TEST_F (FullEditionImportRig, UnsavedChangesAreOfferedFirst)
{
    makeOpenProject();
    import->importFromOndrel();
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].title, "Unsaved Changes");
    EXPECT_TRUE (dialogs.choosers.empty());

    // Answer 0 ends the import without a chooser. Answer 2, given to a second attempt below, goes
    // on to the chooser, and the chosen file then replaces the two scenes of the open project.
    dialogs.answerAlert (0);
    EXPECT_TRUE (dialogs.choosers.empty());

    import->importFromOndrel();
    dialogs.answerAlert (2);
    ASSERT_EQ (dialogs.choosers.size(), 1u);

    dialogs.answerChooser (writeRoot ("two.ondrel", twoScenes));
    EXPECT_EQ (document.scenes.size(), 2u);
}

TEST_F (FullEditionImportRig, ImportMakesAnUntitledChangedProjectOfTheScenes)
{
    struct Row
    {
        const char* file;
        juce::String documentJson;
        const char* message;
        const char* names;
        int active;
        double liveFader;
        double tempo;
        bool padsLoaded;
    };

    // The first row has one scene, no activeScene and no tempo, so the wording is singular, the
    // index is 0 and the tempo stays at 120. Its file name contains a backslash, an ordinary
    // character on POSIX systems, and the message must show the name whole. Just this document
    // carries samplePads at its top level.
    const Row rows[] = {
        { "Show\\Night.ondrel",
          "{\"scenes\": [{\"name\": \"Live\", \"state\": {\"strips\": [{\"type\": 0, \"index\": 2, \"fader\": -4}]}}],"
          " \"samplePads\": {\"bank\": 7}}",
          "1 scene imported from \"Show\\Night.ondrel\"", "Live", 0, -4.0, 120.0, true },
        { "two.ondrel", twoScenes, "2 scenes imported from \"two.ondrel\"", "A B", 1, -2.0, 95.0, false },
    };

    for (const auto& row : rows)
    {
        // The second round starts from the project the first one imported, so the path, changes
        // and undo steps have to be made anew. The alerts are cleared because exactly one is
        // expected for each file.
        makeOpenProject();
        dialogs.alerts.clear();
        const int titles = host.titles;
        const auto padsBefore = juce::JSON::toString (host.pads, true);
        ASSERT_GE (document.undoHistory.size(), 2u);

        import->importFullEditionFile (writeRoot (row.file, row.documentJson));
        // Strips taken out of the mixer are removed later, so the waiting removals are run here
        // before the strips are counted.
        host.runRemovals();

        ASSERT_EQ (dialogs.alerts.size(), 1u) << row.file;
        EXPECT_EQ (dialogs.alerts[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (dialogs.alerts[0].title, "Import from Ondrel");
        EXPECT_EQ (dialogs.alerts[0].message, row.message);
        EXPECT_EQ (dialogs.alerts[0].buttons, juce::StringArray ("OK"));

        juce::StringArray names;
        for (const auto& scene : document.scenes)
            names.add (scene.name);
        EXPECT_EQ (names.joinIntoString (" "), row.names);
        EXPECT_EQ (document.activeSceneIndex, row.active);
        ASSERT_EQ (host.strips.size(), 1u) << row.file;   // the reset mixer's channels made way
        EXPECT_EQ (host.strips[0]->fader, row.liveFader);
        EXPECT_EQ (host.tempo, row.tempo);

        EXPECT_EQ (currentFile, juce::File());
        EXPECT_TRUE (document.documentDirty);
        // The imported state is the first and sole step, so an undo cannot lead back into the
        // project that was open before. The history had at least two steps, as asserted above, so
        // a size of 1 proves that it was replaced.
        EXPECT_EQ (document.undoHistory.size(), 1u);
        EXPECT_FALSE (document.canUndo());
        EXPECT_GT (host.titles, titles);
        // The scene box holds one item more than there are scenes, and the id of a scene is its
        // index plus one: with B active at index 1 the selected id is 2.
        EXPECT_EQ (host.sceneBox.getNumItems(), (int) document.scenes.size() + 1);
        EXPECT_EQ (host.sceneBox.getSelectedId(), row.active + 1);

        // A document without pads leaves the loaded ones alone. In the second round those are the
        // pads that the first file brought in.
        if (row.padsLoaded)
            EXPECT_EQ ((int) host.pads["bank"], 7);
        else
            EXPECT_EQ (juce::JSON::toString (host.pads, true), padsBefore);
    }
}

TEST_F (FullEditionImportRig, FileThatGivesNoSceneChangesNothingAndSaysWhy)
{
    struct Row
    {
        const char* file;
        std::function<void (const juce::File&)> write;
        const char* reason;
    };

    // Returns a writer that turns a JSON text into a property list file. It keeps just the
    // pointer, which is valid because the rows pass string literals.
    const auto plist = [] (const char* text) { return [text] (const juce::File& f) { EXPECT_TRUE (writePlistFile (f, json (text))); }; };
    // Three reasons are told apart: the content is no document with a filled scene list, it has
    // scenes but none is usable, or the file cannot be read at all. The pipe matters because
    // opening one for reading normally blocks until something writes to it, so an import that
    // simply opened it would hang the test.
    const Row rows[] = {
        { "words.ondrel", [] (const juce::File& f) { f.replaceWithText ("not a property list"); }, "It is not a project file." },
        { "cut.ondrel", [] (const juce::File& f) { f.replaceWithText ("<plist><dict><key>scenes</key>"); }, "It is not a project file." },
        { "bare.ondrel", plist ("{\"app\": \"Ondrel\"}"), "It is not a project file." },
        { "empty.ondrel", plist ("{\"scenes\": []}"), "It is not a project file." },
        { "text.ondrel", plist ("{\"scenes\": \"no\"}"), "It is not a project file." },
        { "Old\\Mix.ondrel", plist ("{\"scenes\": [1, {\"name\": \"x\"}, {\"state\": 3}, {\"state\": {\"tempo\": 90}}, {\"state\": {\"strips\": 4}}]}"),
          "None of its scenes could be read." },
        { "pipe.ondrel", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); },
          "The file could not be read." },
        { "huge.ondrel", [] (const juce::File& f)
          {
              // Extending the empty file with truncate gives it a size one byte above the limit
              // without writing that much data.
              ASSERT_TRUE (f.create().wasOk());
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) XmlLimits().maxFileBytes + 1), 0);
          },
          "The file could not be read." },
    };

    makeOpenProject();
    host.strips[1]->fader = -5.0;   // a live change not yet committed
    // Taken with the fader change still uncommitted. An import that committed it before it had
    // read the file would add an undo step, and the comparison at the end of each round would
    // fail.
    const auto before = everything();

    for (const auto& row : rows)
    {
        const auto file = folder.getChildFile (row.file);
        row.write (file);
        // The pipe has to count as a file here too. A path that is not an existing file is passed
        // over without an alert, so the checks below would fail for the wrong reason.
        ASSERT_TRUE (file.existsAsFile()) << row.file;
        dialogs.alerts.clear();

        import->importFullEditionFile (file);

        ASSERT_EQ (dialogs.alerts.size(), 1u) << row.file;
        EXPECT_EQ (dialogs.alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (dialogs.alerts[0].title, "Import failed");
        EXPECT_EQ (dialogs.alerts[0].message, "\"" + juce::String (row.file) + "\" is not a Ondrel file.\n" + row.reason);
        EXPECT_EQ (dialogs.alerts[0].buttons, juce::StringArray ("OK"));
        EXPECT_EQ (everything(), before) << row.file;
    }
}

TEST_F (FullEditionImportRig, NoFileAFolderOrAMissingFileDoesNothing)
{
    makeOpenProject();
    const auto before = everything();

    // An empty File is what a cancelled chooser gives. None of the three choices may bring up an
    // alert, unlike an existing file that cannot be read. The project stays changed, so the
    // unsaved-changes prompt comes first in each round and has to be answered with 2.
    for (const auto& chosen : { juce::File(), folder, folder.getChildFile ("gone.ondrel") })
    {
        import->importFromOndrel();
        dialogs.answerAlert (2);
        dialogs.answerChooser (chosen);
        EXPECT_TRUE (dialogs.alertCallbacks.empty()) << chosen.getFullPathName();
        EXPECT_EQ (everything(), before) << chosen.getFullPathName();
    }
}

TEST_F (FullEditionImportRig, AnswersAfterTheImportIsGoneDoNothing)
{
    const auto file = writeRoot ("two.ondrel", twoScenes);

    // The chooser answers after the import object went.
    import->importFromOndrel();
    ASSERT_EQ (dialogs.choosers.size(), 1u);
    // Made now for the second half of the test, before the first import is destroyed. It leaves
    // out the effect lookup and uses the default, which does not matter as it never gets to read a
    // file.
    auto import2 = std::make_unique<FullEditionImport> (document, host, *project, projectHost, dialogs, currentFile);
    import.reset();
    const auto before = everything();
    dialogs.answerChooser (file);
    EXPECT_EQ (everything(), before);
    EXPECT_TRUE (dialogs.alerts.empty());

    // The unsaved-changes prompt answers after it went.
    makeOpenProject();
    import2->importFromOndrel();
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    import2.reset();
    dialogs.answerAlert (2);
    // The one chooser is that of the first half, so the late answer opened no other.
    EXPECT_EQ (dialogs.choosers.size(), 1u);
}

} // namespace
