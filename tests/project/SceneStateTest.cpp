/*
 * Tests how the mixer is captured into a scene state, compared as text, applied again and reset. A
 * capture has two forms: the full one carries devices, port names and plug-in states, while the
 * comparison one carries sample pads and short handles in place of plug-in states. Most tests set
 * up a fake mixer, apply or capture a state and check the fake's counters as well as its values,
 * because doing no needless work is part of what is tested. The device tests also check that the
 * question whether a recall needs a fade agrees with what applying the state then does.
 */
#include "FakeMixerHost.h"

#include "project/SceneState.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using namespace ondrel;
using ondrel::test::FakeMixerHost;
using ondrel::test::keysOf;

HardwareSetup setupOf (std::initializer_list<HardwareSetup::Device> devices, const juce::String& master)
{
    HardwareSetup setup;
    setup.devices = devices;
    setup.master = master;
    return setup;
}

// Builds the element in which juce::AudioDeviceManager saves its settings, cut down to the type,
// rate and buffer size.
std::unique_ptr<juce::XmlElement> deviceStateXml (double rate, int buffer)
{
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", "ALSA");
    xml->setAttribute ("audioDeviceRate", rate);
    xml->setAttribute ("audioDeviceBufferSize", buffer);
    return xml;
}

// The state must hold an object, as the pointer is used without a check. A juce::var shares its
// object with its copies, so the key appears in those too.
void setKey (juce::var& state, const char* key, const juce::var& value)
{
    state.getDynamicObject()->setProperty (key, value);
}

//==============================================================================
TEST (SceneStateCapture, FullFormCarriesTheDevicePartInItsOrder)
{
    FakeMixerHost host;
    host.addStrip (0, 1);
    host.running = setupOf ({ { "Card", 2, 2 } }, "Card");
    host.deviceState = deviceStateXml (48000.0, 256);
    // Set to the opposite of what a full capture needs, so the check further down can tell that
    // the capture restored the old value and did not simply leave its own.
    host.inlineState = false;

    const auto state = captureMixerState (host, true);
    EXPECT_EQ (keysOf (state).joinIntoString (","),
               "strips,trackGroups,tempo,audioDevice,ioNames,ducking,toolbarKey,hardware");
    EXPECT_TRUE (state["audioDevice"].toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <DEVICESETUP "));
    // The XML is stored on a single line, with a space after its header where a line break would
    // normally stand.
    EXPECT_FALSE (state["audioDevice"].toString().containsAnyOf ("\r\n"));
    EXPECT_EQ (hardwareSetupFromVar (state["hardware"]), host.running);
    EXPECT_FALSE (host.inlineState);   // put back
    EXPECT_EQ (host.batchDepth, 0);

    // With no running device and no saved device state, the two device keys are left out and not
    // stored empty. The port names stay in the full form either way.
    FakeMixerHost bare;
    bare.addStrip (0, 1);
    const auto plain = captureMixerState (bare, true);
    EXPECT_FALSE (plain.hasProperty ("hardware"));
    EXPECT_FALSE (plain.hasProperty ("audioDevice"));
    EXPECT_TRUE (plain.hasProperty ("ioNames"));
}

TEST (SceneStateCapture, ComparisonFormHoldsPadsAndPoolHandlesAndLeavesLeavingStripsOut)
{
    FakeMixerHost host;
    host.addStrip (0, 1).pluginState = "c3RhdGUgb2YgYSBwbHVnLWlu";
    // A leaving strip is fading out but still in the mixer's list. Of the three strips two are
    // captured, and the entry at index 1 is the type 4 strip, so the gap closes up.
    host.addStrip (0, 2).leaving = true;
    host.addStrip (4, 1);
    host.running = setupOf ({ { "Card", 2, 2 } }, "Card");

    const auto state = captureMixerState (host, false);
    EXPECT_EQ (keysOf (state).joinIntoString (","), "strips,trackGroups,tempo,samplePads");
    ASSERT_EQ (state["strips"].size(), 2);
    EXPECT_EQ ((int) state["strips"][1]["type"], 4);
    EXPECT_EQ (host.groupsAskedFor, 2);

    const auto handle = state["strips"][0]["plugin"].toString();
    EXPECT_TRUE (handle.startsWith ("#ps:"));
    // Storing the same plug-in text again gives the same handle, so two comparison states can be
    // compared by handle without the long text.
    EXPECT_EQ (handle, storePluginState ("c3RhdGUgb2YgYSBwbHVnLWlu"));
    EXPECT_TRUE (host.inlineState);

    const auto full = captureMixerState (host, true);
    // The full form carries the plug-in text itself, so the state stands on its own without the
    // handle.
    EXPECT_EQ (full["strips"][0]["plugin"].toString(), "c3RhdGUgb2YgYSBwbHVnLWlu");
    EXPECT_EQ (full["strips"].size(), 2);

    // Two captures of an unchanged mixer must give the same text, or each comparison would report
    // an edit.
    EXPECT_EQ (liveStateText (host), liveStateText (host));
    EXPECT_FALSE (liveStateText (host).containsChar ('\n'));
}

//==============================================================================
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The members keep the order in which they are set, so two objects can hold equal members and
    // still differ in their text.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        object->setProperty (name, value);
    return juce::var (object);
}

TEST (SceneStateText, ValuesCompareWithoutTheirTextAsTheirTextsWould)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    // Some rows compare this object with itself, others with one built anew from the same members,
    // so equality has to come from the content and not from sharing one object.
    const auto entry = objectOf ({ { "type", 0 }, { "fader", -3.0 } });
    const auto sized = objectOf ({ { "type", 0 }, { "fader", -3.0 }, { "fxWin", juce::Array<juce::var> { 400, 300 } } });
    const auto resized = objectOf ({ { "type", 0 }, { "fader", -3.0 }, { "fxWin", juce::Array<juce::var> { 500, 300 } } });
    // The editor size stands between the other two members here, and the fader differs from the
    // one in "sized". Skipping the size must not lose the place in the list or hide the difference
    // that follows it.
    const auto moved = objectOf ({ { "type", 0 }, { "fxWin", juce::Array<juce::var> { 400, 300 } }, { "fader", -2.0 } });
    const juce::Array<juce::var> list { 1, 2.5, "x" };

    // Pairs whose texts are equal and pairs whose texts differ, each kind of value.
    const std::vector<std::pair<juce::var, juce::var>> pairs {
        { juce::var(), juce::var() }, { juce::var(), nan }, { nan, infinity }, { juce::var(), 0 },
        { juce::var(), "" }, { juce::var::undefined(), juce::var() }, { juce::var::undefined(), juce::var::undefined() },
        { true, true }, { true, false }, { true, 1 }, { false, 0 }, { "true", true },
        { 3, 3 }, { 3, (juce::int64) 3 }, { 3, 3.0 }, { 3, "3" }, { (juce::int64) 1 << 40, (juce::int64) 1 << 40 },
        { 0.1, 0.1 }, { 0.1 + 0.2, 0.3 }, { 0.3, 0.30000000000000004 }, { 0.0, -0.0 }, { 1.0e7, 1.0e7 + 1.0e-8 },
        { 1.0e-7, 1.00000000000001e-7 }, { -3.0, -3.0000000000000004 }, { 2.5, 2.75 }, { 1.0e300, 1.0e300 },
        { "a", "a" }, { "a", "A" }, { "\"", "\\" }, { juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), "e" },
        { list, list }, { list, juce::Array<juce::var> { 1, 2.5, "x" } }, { list, juce::Array<juce::var> { 1, 2.5 } },
        { list, juce::Array<juce::var> { 1, 2.5, "y" } }, { juce::Array<juce::var>(), juce::Array<juce::var>() },
        { juce::Array<juce::var>(), juce::var() }, { juce::Array<juce::var>(), "[]" },
        { entry, entry }, { entry, objectOf ({ { "type", 0 }, { "fader", -3.0 } }) },
        { entry, objectOf ({ { "fader", -3.0 }, { "type", 0 } }) }, { entry, objectOf ({ { "type", 0 } }) },
        { entry, objectOf ({ { "type", 0 }, { "fade", -3.0 } }) }, { entry, objectOf ({ { "type", 0 }, { "fader", -3.5 } }) },
        { objectOf ({ { "strips", juce::Array<juce::var> { entry } } }), objectOf ({ { "strips", juce::Array<juce::var> { entry.clone() } } }) },
        { objectOf ({}), objectOf ({}) }, { objectOf ({}), juce::Array<juce::var>() },
        // The editor sizes of a state's strips are left out of its text, an entry's own are not.
        { objectOf ({ { "strips", juce::Array<juce::var> { sized } } }), objectOf ({ { "strips", juce::Array<juce::var> { entry } } }) },
        { objectOf ({ { "strips", juce::Array<juce::var> { sized } } }), objectOf ({ { "strips", juce::Array<juce::var> { resized } } }) },
        { objectOf ({ { "strips", juce::Array<juce::var> { sized, entry } }, { "tempo", 120.0 } }),
          objectOf ({ { "strips", juce::Array<juce::var> { entry, resized } }, { "tempo", 120.0 } }) },
        { objectOf ({ { "strips", juce::Array<juce::var> { sized } }, { "tempo", 120.0 } }),
          objectOf ({ { "strips", juce::Array<juce::var> { entry } }, { "tempo", 121.0 } }) },
        { objectOf ({ { "strips", juce::Array<juce::var> { sized } } }), objectOf ({ { "strips", juce::Array<juce::var> { moved } } }) },
        { objectOf ({ { "strips", juce::Array<juce::var> { sized } } }), objectOf ({ { "strips", entry } }) },
        { sized, entry }, { sized, resized },
    };

    // The table does not say which pairs are equal. The texts decide, and the direct comparison
    // has to agree with them, with the arguments in either order.
    for (const auto& [a, b] : pairs)
    {
        // This is the slow way, writing out both texts, that sameSceneStateText is meant to
        // replace. If the text format changes, both must change together.
        const bool sameText = sceneStateText (a) == sceneStateText (b);
        EXPECT_EQ (sameSceneStateText (a, b), sameText) << sceneStateText (a) << " | " << sceneStateText (b);
        EXPECT_EQ (sameSceneStateText (b, a), sameText) << sceneStateText (b) << " | " << sceneStateText (a);
    }

    // Both outcomes occur in the table.
    EXPECT_TRUE (sameSceneStateText (0.3, 0.30000000000000004));
    // An integer and a double of the same value have different texts, so they count as different.
    // The two doubles above are unequal as numbers but print the same.
    EXPECT_FALSE (sameSceneStateText (3, 3.0));
}

//==============================================================================
TEST (SceneStateApply, StatesWithoutUsableEntriesTouchNoStrip)
{
    FakeMixerHost host;
    host.addStrip (0, 1, -3.0);
    // The device is present with 4 channels while the states below ask for 2, so the opened setup
    // shows which of the two numbers was used.
    host.present = { { "Card", 4, 4 } };

    // No strips at all: not even the devices.
    auto empty = FakeMixerHost::stateOf ({});
    setKey (empty, "hardware", hardwareSetupToVar (setupOf ({ { "Card", 2, 2 } }, "Card")));
    setKey (empty, "tempo", 90.0);
    setKey (empty, "samplePads", juce::var (new juce::DynamicObject()));
    applyMixerState (host, empty);
    // The state asks for a device, a tempo and pads, but with an empty strip list the apply stops
    // before all of them. The tempo stays at the fake's 120.
    EXPECT_TRUE (host.opened.empty());
    EXPECT_EQ (host.tempo, 120.0);
    EXPECT_EQ (host.padLoads, 0);
    EXPECT_EQ (host.repaints, 0);

    // Entries without a type, with index 0, or an index that would overflow the next one:
    // only the device part.
    auto bad = FakeMixerHost::stateOf ({ juce::JSON::parse ("{\"index\": 2}"), FakeMixerHost::entry (0, 0),
                                         FakeMixerHost::entry (0, 10000), juce::var ("Audio 1") });
    // The same device request as before. This time the list is not empty, so the device part is
    // applied although no entry can be used.
    setKey (bad, "hardware", hardwareSetupToVar (setupOf ({ { "Card", 2, 2 } }, "Card")));
    setKey (bad, "tempo", 90.0);
    applyMixerState (host, bad);
    ASSERT_EQ (host.opened.size(), 1u);
    EXPECT_EQ (host.opened[0].devices[0].ins, 4);   // as present now
    // The existing strip is neither removed nor changed. Treating unusable entries as an empty
    // wish list would have faded out the whole mixer.
    EXPECT_EQ (host.strips.size(), 1u);
    EXPECT_EQ (host.strips[0]->fader, -3.0);
    EXPECT_EQ (host.tempo, 120.0);
    EXPECT_EQ (host.groupLoads, 0);
    EXPECT_EQ (host.deselects, 0);
}

TEST (SceneStateApply, KeepsTheNamedStripFirstAndFadesTheOthersOut)
{
    FakeMixerHost host;
    // The references stay valid while the list is reordered, because the host holds its strips by
    // pointer. They are compared by address below to show that a strip was kept and not made
    // again.
    auto& a1 = host.addStrip (0, 1);
    auto& a2 = host.addStrip (0, 2);
    auto& a3 = host.addStrip (0, 3, -6.0);

    applyMixerState (host, FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 3, -6.0) }));
    // The two unwanted strips are still in the list after the apply; they are marked as leaving
    // and go when the removals run.
    ASSERT_EQ (host.strips.size(), 3u);
    EXPECT_EQ (host.strips[0].get(), &a3);
    EXPECT_TRUE (a1.leaving);
    EXPECT_TRUE (a2.leaving);
    EXPECT_FALSE (a3.leaving);
    // An entry whose text equals the strip's present one is not read in again, so an unchanged
    // strip is left undisturbed.
    EXPECT_EQ (a3.reads, 0);   // its text was equal
    EXPECT_EQ (host.rowRefreshes, 0);
    EXPECT_EQ (host.made, 0);
    EXPECT_EQ (host.deselects, 1);
    EXPECT_EQ (host.groupLoads, 1);

    // Audio 2, on its way out, is asked for again: taken back, not made twice, and the
    // removal of the first apply passes over it.
    applyMixerState (host, FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 2, -1.0), FakeMixerHost::entry (0, 3, -6.0) }));
    EXPECT_EQ (host.made, 0);
    EXPECT_FALSE (a2.leaving);
    EXPECT_TRUE (a2.visible);
    EXPECT_EQ (a2.reads, 1);
    EXPECT_EQ (a2.fader, -1.0);
    EXPECT_EQ (host.rowRefreshStrip, &a2);
    // The order follows the state's entries, so Audio 2 now comes before Audio 3.
    EXPECT_EQ (host.strips[0].get(), &a2);
    EXPECT_EQ (host.strips[1].get(), &a3);

    // The removal planned by the first apply covered Audio 1 and Audio 2. It must look at the
    // leaving mark again when it runs, or it would delete Audio 2 after it was taken back.
    host.runRemovals();
    ASSERT_EQ (host.strips.size(), 2u);
    EXPECT_EQ (host.find (0, 1), nullptr);
    EXPECT_EQ (host.find (0, 2), &a2);

    // The plug-in state form and the batch are as they were; the entries were read with
    // handles inside the batch.
    EXPECT_TRUE (host.inlineState);
    EXPECT_EQ (host.batchDepth, 0);
    // The fake notes these two values at the moment an entry is read. A depth of 1 means inside
    // the batch, and the depth of 0 above means that the batch was closed again.
    EXPECT_EQ (host.batchDepthAtReads, 1);
    EXPECT_FALSE (host.inlineAtReads);
}

TEST (SceneStateApply, ReadsOnlyTheStripThatChangedAndTheFirstOfADuplicate)
{
    FakeMixerHost host;
    juce::Array<juce::var> entries;
    for (int i = 1; i <= 64; ++i)
    {
        host.addStrip (0, i, -10.0);
        // Strip 40 alone gets another value, -2 against -10, so a single read out of 64 is enough.
        entries.add (FakeMixerHost::entry (0, i, i == 40 ? -2.0 : -10.0));
    }

    auto state = FakeMixerHost::stateOf ({});
    setKey (state, "strips", entries);
    applyMixerState (host, state);

    int reads = 0;
    for (auto& s : host.strips)
        reads += s->reads;
    EXPECT_EQ (reads, 1);
    EXPECT_EQ (host.find (0, 40)->reads, 1);
    EXPECT_EQ (host.find (0, 40)->fader, -2.0);
    // The rows are refreshed once for the whole apply, starting from the first strip, and not once
    // for each strip.
    EXPECT_EQ (host.rowRefreshes, 1);
    EXPECT_EQ (host.rowRefreshStrip, host.strips[0].get());

    // Two entries for Audio 2: one Audio 2, with the first entry's settings.
    FakeMixerHost twice;
    // The mixer starts empty, so the first entry makes the strip. The second finds its type and
    // index already used and is passed over, which leaves -4 and a single read.
    applyMixerState (twice, FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 2, -4.0), FakeMixerHost::entry (0, 2, -9.0) }));
    ASSERT_EQ (twice.strips.size(), 1u);
    EXPECT_EQ (twice.strips[0]->fader, -4.0);
    EXPECT_EQ (twice.strips[0]->reads, 1);
}

TEST (SceneStateApply, EachFormSetsOnlyItsOwnParts)
{
    // This has the pads of the comparison form but no port names, ducking or key. The host gets
    // values of its own for those three below, to show that an apply leaves them alone.
    auto comparison = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1) });
    setKey (comparison, "tempo", 500.0);
    setKey (comparison, "samplePads", juce::JSON::parse ("{\"midiPort\": \"pads\"}"));

    FakeMixerHost host;
    host.running = setupOf ({ { "Card", 2, 2 } }, "Card");
    host.present = { { "Card", 2, 2 } };
    host.portNames = "{\"im:1\": \"Mic\"}";
    host.ducking = true;
    host.key = 3;
    applyMixerState (host, comparison);
    EXPECT_EQ (host.pads["midiPort"].toString(), "pads");
    // The tempo is limited to 300 at the top, so the stored 500 arrives as 300.
    EXPECT_EQ (host.tempo, 300.0);
    EXPECT_EQ (host.tempoSource, 0);
    EXPECT_TRUE (host.opened.empty());
    EXPECT_EQ (host.portNameLoads, 0);
    EXPECT_TRUE (host.ducking);
    EXPECT_EQ (host.keySets, 0);
    EXPECT_EQ (host.repaints, 1);

    auto full = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1) });
    // The names are stored as a string of JSON, not as an object, so comparing them with the
    // host's present names is a plain text comparison.
    setKey (full, "ioNames", "{\"im:1\": \"Voice\"}");
    setKey (full, "ducking", false);
    // Below the lowest key, so it arrives as -12.
    setKey (full, "toolbarKey", -20);
    host.tempo = 111.0;
    host.tempoSource = 1;
    // The full form has no pads, so this count must not grow with the next apply.
    const auto padsBefore = host.padLoads;
    applyMixerState (host, full);
    EXPECT_EQ (host.padLoads, padsBefore);
    EXPECT_EQ (host.portNames, "{\"im:1\": \"Voice\"}");
    EXPECT_FALSE (host.ducking);
    EXPECT_EQ (host.key, -12);
    EXPECT_EQ (host.tempo, 111.0);   // no "tempo": kept, but set by the mixer
    EXPECT_EQ (host.tempoSource, 0);

    // Equal names are not loaded again.
    applyMixerState (host, full);
    // The one load came from the first apply of the full state; this second one finds the host's
    // names equal.
    EXPECT_EQ (host.portNameLoads, 1);
}

TEST (SceneStateApply, MissingHardwareIsReportedAndThePortsFollowThePresentDevices)
{
    FakeMixerHost host;
    host.running = setupOf ({ { "Desk", 8, 8 } }, "Desk");
    host.present = { { "Desk", 8, 8 } };

    auto state = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1) });
    // The state wants two devices with the missing one as master. What remains is "Desk" alone,
    // which then has to become the master itself.
    const auto requested = setupOf ({ { "Interface", 4, 4 }, { "Desk", 8, 8 } }, "Interface");
    setKey (state, "hardware", hardwareSetupToVar (requested));
    setKey (state, "ioNames", "{}");

    applyMixerState (host, state);
    EXPECT_EQ (host.missingReported, juce::StringArray ("Interface"));
    EXPECT_TRUE (host.opened.empty());   // what is present is what runs
    // The ports move from the setup that was asked for to the one in use, so routings made for the
    // missing interface are carried over to what is present, even though no device was opened.
    ASSERT_EQ (host.portMoves.size(), 1u);
    EXPECT_EQ (host.portMoves[0].first, requested);
    EXPECT_EQ (host.portMoves[0].second, setupOf ({ { "Desk", 8, 8 } }, "Desk"));
    EXPECT_TRUE (host.portMovesWithNames);
}

//==============================================================================
TEST (SceneStateDevices, RateAndBufferAndSavedStateDecideTheFade)
{
    FakeMixerHost host;
    host.running = setupOf ({ { "Card", 2, 2 } }, "Card");
    host.present = { { "Card", 2, 2 } };
    host.sampleRate = 48000.0;
    host.bufferSize = 256;

    struct Row { double rate; int buffer; bool differs; };
    // The host runs at 48000 with a buffer of 256. A rate 0.4 away counts as the same and one 0.6
    // away as different. A rate or a buffer of 0 means that the state does not ask for one, so it
    // does not cause a fade.
    const Row rows[] = { { 48000.4, 256, false }, { 48000.6, 256, true }, { 0.0, 256, false },
                         { 48000.0, 512, true }, { 48000.0, 0, false } };

    for (const auto& row : rows)
    {
        auto state = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1) });
        setKey (state, "hardware", hardwareSetupToVar (host.running));
        setKey (state, "audioDevice", "<?xml version=\"1.0\"?> " + deviceStateXml (row.rate, row.buffer)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        EXPECT_EQ (sceneDeviceDiffers (host, state), row.differs) << row.rate << " " << row.buffer;

        // The list is cleared for each row, so its size shows whether this apply chose a rate and
        // buffer. It must do so exactly when sceneDeviceDiffers said that it would.
        host.chosen.clear();
        applyMixerState (host, state);
        ASSERT_EQ (host.chosen.size(), row.differs ? 1u : 0u);
        if (row.differs)
        {
            // The rate is passed on as stored, 48000.6 in the second row, without rounding.
            EXPECT_EQ (host.chosen[0], std::make_pair (row.rate, row.buffer));
        }
    }

    // Other devices present: a fade.
    auto other = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1) });
    // "Usb" has to be present for the setups to differ; a device that is absent would drop out of
    // the request.
    host.present.push_back ({ "Usb", 2, 2 });
    setKey (other, "hardware", hardwareSetupToVar (setupOf ({ { "Usb", 2, 2 } }, "Usb")));
    EXPECT_TRUE (sceneDeviceDiffers (host, other));

    // No "hardware": the saved state decides; an unreadable one is ignored.
    FakeMixerHost plain;
    auto saved = FakeMixerHost::stateOf ({ FakeMixerHost::entry (0, 1) });
    EXPECT_FALSE (sceneDeviceDiffers (plain, saved));
    // The element is cut off before its end and does not parse, so it counts as no saved state and
    // causes no fade.
    setKey (saved, "audioDevice", "<DEVICESETUP audioDeviceRate=\"44100\"");
    EXPECT_FALSE (sceneDeviceDiffers (plain, saved));
    setKey (saved, "audioDevice", "<DEVICESETUP audioDeviceRate=\"44100\" deviceType=\"ALSA\"/>");
    EXPECT_TRUE (sceneDeviceDiffers (plain, saved));
    applyMixerState (plain, saved);
    // With no "hardware" key, the saved device state is restored as a whole.
    EXPECT_EQ (plain.restores, 1);

    // Attribute order does not matter.
    plain.deviceState = juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"44100\"/>");
    // The same two attributes in the other order are the same settings. The texts differ, so the
    // comparison has to go by attribute, and the apply after it must not restore again.
    EXPECT_FALSE (sceneDeviceDiffers (plain, saved));
    applyMixerState (plain, saved);
    EXPECT_EQ (plain.restores, 1);
}

TEST (SceneStateReset, BuildsTheDefaultChannelsFromNothing)
{
    FakeMixerHost host;
    // This strip is not one of the default channels, so finding it gone shows that the reset
    // clears the mixer first and does not just add what is missing.
    host.addStrip (1, 7);
    resetMixer (host);
    // Exactly ten strips right after the call means that the old one was removed at once, not left
    // in the list to fade out as applyMixerState does.
    ASSERT_EQ (host.strips.size(), 10u);
    EXPECT_EQ (host.find (1, 7), nullptr);
    EXPECT_EQ (host.strips.back()->type, 4);
    // Once each for the whole reset, however many strips were made.
    EXPECT_EQ (host.deselects, 1);
    EXPECT_EQ (host.layouts, 1);
}

} // namespace
