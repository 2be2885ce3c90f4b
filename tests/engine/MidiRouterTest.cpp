/*
 * Exercises a MIDI router against fake inputs and a manual clock: which routes a message reaches,
 * which inputs are open after each route list, and how long a replaced list stays alive. The tests
 * plug inputs into the fake ports, hand the router a list with setRoutes and push messages in with
 * deliver, so no MIDI hardware is involved. The set of disabled ports is process-wide, so the
 * fixture clears it around each test. The two stress tests send from two threads while the test
 * thread replaces the routes, paced by a shared counter of replacements.
 */
#include "engine/MidiRouter.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace ondrel;

namespace
{

/** MIDI inputs the test plugs and unplugs; opening one only records it. */
class FakePorts final : public MidiInputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> devices;
    // Identifiers that stay listed as available but whose open returns null; clearing the set lets
    // a later attempt succeed.
    std::set<juce::String> refused;
    // Counts successful opens only, because a refused identifier returns before the increment. A
    // value of 1 after two route lists shows that the input was kept open.
    std::map<juce::String, int> openCount;

    void plug (const juce::String& identifier, const juce::String& name)   { devices.add ({ name, identifier }); }

    void unplug (const juce::String& identifier)
    {
        devices.removeIf ([&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    juce::Array<juce::MidiDeviceInfo> availableInputs() override    { return devices; }

    // The callback is dropped, so no message arrives through an opened input; tests call deliver
    // on the router instead.
    std::unique_ptr<OpenMidiInput> open (const juce::String& identifier, juce::MidiInputCallback&) override
    {
        if (refused.count (identifier) > 0)
            return {};

        ++openCount[identifier];
        return std::make_unique<OpenMidiInput>();
    }
};

// JUCE leaves the time of a new message at 0, which the router is expected to replace with the
// arrival time. The fixed 1.0 keeps these messages out of that case.
juce::MidiMessage stamped (juce::MidiMessage m)
{
    m.setTimeStamp (1.0);
    return m;
}

// Takes ints so that tests can spell out status bytes without casts: { 0x90, 60, 1 } is a note-on
// for channel 1, note 60, velocity 1.
juce::MidiMessage raw (std::initializer_list<int> bytes)
{
    std::vector<juce::uint8> data;

    for (auto b : bytes)
        data.push_back ((juce::uint8) b);

    return stamped (juce::MidiMessage (data.data(), (int) data.size()));
}

// The callback shares ownership of the counter, so it stays valid for as long as a route list
// holds the callback. It is atomic because a wildcard route can be called from two sending threads
// at once.
MidiRoute countingRoute (const juce::String& device, int channel, std::shared_ptr<std::atomic<int>> counter)
{
    MidiRoute r;
    r.device = device;
    r.channel = channel;
    r.callback = [counter] (const juce::MidiMessage&) { counter->fetch_add (1); };
    return r;
}

/**
    Ties route replacements on the test thread to the progress of the sending threads,
    so that a stress test does a known amount of work however the threads are scheduled.
    A sender asks for the replacement count to reach a number and waits for it; the test
    thread replaces whenever one is asked for, until every sender has finished.
*/
namespace
{
class ReplacementPacer
{
public:
    explicit ReplacementPacer (int numSenders) : sendersLeft (numSenders) {}

    /** The replacements made so far. */
    int replacements()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return made;
    }

    /** Sender: waits until `count` replacements have been made. */
    void waitForReplacements (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Requests are totals, so two senders share replacements: if one asks for 5 and the other
        // for 7, seven are made and not twelve. The maximum also keeps a late, smaller request
        // from lowering the goal.
        wanted = std::max (wanted, count);
        changed.notify_all();
        changed.wait (lock, [&] { return made >= count; });
    }

    /** Sender: waits until `more` replacements after the current ones have been made. */
    void waitForMoreReplacements (int more)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The target is fixed under the lock: with made at 10 and more at 2, the sender waits for
        // 12. A replacement already running counts as the first of them, so asking for 2 ensures
        // at least one that starts after this call.
        const int count = made + more;
        wanted = std::max (wanted, count);
        changed.notify_all();
        changed.wait (lock, [&] { return made >= count; });
    }

    /** Sender: this sender is done. */
    void senderFinished()
    {
        std::lock_guard<std::mutex> lock (mutex);
        --sendersLeft;
        // Wakes run, which may be waiting with no request open; without this it would never see
        // sendersLeft reach 0 and could not return.
        changed.notify_all();
    }

    /** Test thread: calls replace once per replacement asked for, until the senders are
        done and nobody waits. Returns the number of replacements made. */
    int run (const std::function<void()>& replace)
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [&] { return wanted > made || sendersLeft == 0; });

                // The end of the senders alone is not enough to return: a request still open is
                // served first.
                if (wanted <= made && sendersLeft == 0)
                    return made;
            }

            // Called without the lock, so that senders can go on delivering and post requests
            // while the routes are exchanged. Holding the mutex here would block them in the pacer
            // during the very overlap the tests want.
            replace();

            {
                std::lock_guard<std::mutex> lock (mutex);
                // Counted only after replace has returned, so a sender released by the new count
                // knows that the exchange is complete.
                ++made;
            }
            changed.notify_all();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // All three are guarded by mutex. made is the number of finished replacements, wanted the
    // highest total asked for so far, and a request is open while wanted is above made.
    int made = 0, wanted = 0, sendersLeft;
};

// Clears the disabled ports before and after each test, since an entry left behind would keep an
// input closed in a later one. Routers are locals of the test bodies, so they are destroyed before
// the ports and the clock they were given.
class MidiRouterTest : public ::testing::Test
{
protected:
    void SetUp() override       { disabledMidiPorts().clear(); }
    void TearDown() override    { disabledMidiPorts().clear(); }

    FakePorts ports;
    test::ManualClock clock;
};
} // namespace

} // namespace

//==============================================================================
TEST_F (MidiRouterTest, WildcardAndDeviceRoutesMatchTheSourceInput)
{
    ports.plug ("A", "Keys");
    ports.plug ("B", "Pads");
    MidiRouter router (ports, clock);

    auto star1 = std::make_shared<std::atomic<int>> (0);
    auto star2 = std::make_shared<std::atomic<int>> (0);
    auto onlyA = std::make_shared<std::atomic<int>> (0);
    // A match must not end the walk through the list: a message from A reaches all three routes,
    // one from B only the two wildcard routes.
    router.setRoutes ({ countingRoute ("*", 0, star1), countingRoute ("*", 0, star2), countingRoute ("A", 0, onlyA) });

    router.deliver ("A", stamped (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_EQ (1, star1->load());
    EXPECT_EQ (1, star2->load());
    EXPECT_EQ (1, onlyA->load());

    router.deliver ("B", stamped (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_EQ (2, star1->load());
    EXPECT_EQ (2, star2->load());
    EXPECT_EQ (1, onlyA->load());
}

TEST_F (MidiRouterTest, RoutesAreServedInListOrder)
{
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);
    std::vector<int> calls;

    std::vector<MidiRoute> routes;

    for (int i = 0; i < 4; ++i)
    {
        MidiRoute r;
        // The devices alternate as *, A, *, A. A router that served exact matches before wildcards
        // would record 1, 3, 0, 2 and fail.
        r.device = i % 2 == 0 ? "*" : "A";
        r.callback = [&calls, i] (const juce::MidiMessage&) { calls.push_back (i); };
        routes.push_back (r);
    }

    router.setRoutes (routes);
    router.deliver ("A", stamped (juce::MidiMessage::controllerEvent (1, 7, 64)));
    EXPECT_EQ ((std::vector<int> { 0, 1, 2, 3 }), calls);
}

//==============================================================================
namespace
{
// One row of the channel filter table. Route channels count from 1, with 0 for all channels, while
// the low four bits of a status byte count from 0: 0x92 is a note-on for channel 3 and 0xbf a
// controller for channel 16.
struct ChannelCase
{
    // Becomes part of the GoogleTest name through the lambda at the end of the instantiation, so
    // it must be unique and hold only letters, digits and underscores.
    const char* name;
    int routeChannel;
    std::vector<int> bytes;
    bool delivered;
};

class MidiRouterChannelTest : public MidiRouterTest, public ::testing::WithParamInterface<ChannelCase> {};
} // namespace

TEST_P (MidiRouterChannelTest, ChannelFilter)
{
    const auto& c = GetParam();
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    router.setRoutes ({ countingRoute ("*", c.routeChannel, counter) });

    std::vector<juce::uint8> data (c.bytes.begin(), c.bytes.end());
    router.deliver ("A", stamped (juce::MidiMessage (data.data(), (int) data.size())));

    EXPECT_EQ (c.delivered ? 1 : 0, counter->load());
}

// Status bytes from 0xf0 up carry no channel. Their rows use a filter that differs from what the
// low bits would give: 0xf2 misread as channel 3 meets filter 5, so the row passes only if the
// router does not apply the filter to it.
INSTANTIATE_TEST_SUITE_P (Rows, MidiRouterChannelTest, ::testing::Values (
    ChannelCase { "NoteOnChannel3PassesChannel3", 3, { 0x92, 60, 100 }, true },
    ChannelCase { "NoteOnChannel4BlockedByChannel3", 3, { 0x93, 60, 100 }, false },
    ChannelCase { "NoteOffChannel3Passes", 3, { 0x82, 60, 0 }, true },
    ChannelCase { "ControllerChannel16PassesChannel16", 16, { 0xbf, 1, 2 }, true },
    ChannelCase { "ControllerChannel1BlockedByChannel16", 16, { 0xb0, 1, 2 }, false },
    ChannelCase { "ClockPassesAnyFilter", 3, { 0xf8 }, true },
    ChannelCase { "StartPassesAnyFilter", 3, { 0xfa }, true },
    ChannelCase { "SongPositionPassesAnyFilter", 5, { 0xf2, 0, 0 }, true },
    ChannelCase { "QuarterFramePassesAnyFilter", 5, { 0xf1, 0x12 }, true },
    ChannelCase { "SysExPassesAnyFilter", 3, { 0xf0, 0x7e, 0x01, 0xf7 }, true },
    ChannelCase { "AllChannelsRouteTakesChannel4", 0, { 0x93, 60, 100 }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MidiRouterTest, CollectorRouteQueuesAndEmptyRouteReceivesNothing)
{
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);

    auto collector = std::make_shared<juce::MidiMessageCollector>();
    collector->reset (48000.0);
    auto called = std::make_shared<std::atomic<int>> (0);

    MidiRoute toCollector;
    toCollector.device = "A";
    toCollector.collector = collector;
    toCollector.callback = [called] (const juce::MidiMessage&) { called->fetch_add (1); };   // the collector wins

    // This route matches the message but has neither collector nor callback. The router has to
    // check for that, because calling an empty std::function throws.
    MidiRoute empty;
    empty.device = "*";

    router.setRoutes ({ toCollector, empty });

    auto note = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90);
    // The collector places events by comparing their time in seconds with JUCE's millisecond
    // counter, so the stamp must come from that counter and not from the manual clock.
    note.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    router.deliver ("A", note);

    juce::MidiBuffer block;
    collector->removeNextBlockOfMessages (block, 512);
    // ASSERT ends the test here, since begin of an empty buffer must not be dereferenced below.
    ASSERT_EQ (1, block.getNumEvents());
    EXPECT_TRUE ((*block.begin()).getMessage().isNoteOn());
    EXPECT_EQ (0, called->load());
}

TEST_F (MidiRouterTest, AMessageWithoutATimeReachesTheCollectorStampedWithItsArrival)
{
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);
    auto collector = std::make_shared<juce::MidiMessageCollector>();
    collector->reset (48000.0);
    MidiRoute toCollector;
    toCollector.device = "A";
    toCollector.collector = collector;
    router.setRoutes ({ toCollector });

    // Sent without the stamping helper, so its time is 0. JUCE's collector requires a nonzero
    // time, which the router has to fill in before queueing.
    router.deliver ("A", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    juce::MidiBuffer block;
    collector->removeNextBlockOfMessages (block, 512);
    ASSERT_EQ (1, block.getNumEvents());
    EXPECT_TRUE ((*block.begin()).getMessage().isNoteOn());
}

TEST_F (MidiRouterTest, LastActivityTimeIsZeroUntilAMessageAndAtLeastOne)
{
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);
    // Zero is reserved for no message so far. A message that arrives at clock time 0 would look
    // like silence, so the reported milliseconds are at least 1 after one has come in.
    EXPECT_EQ (0u, router.lastActivityTime());

    router.deliver ("A", raw ({ 0xf8 }));     // no routes yet: still activity
    EXPECT_EQ (1u, router.lastActivityTime());

    clock.setMillis (1.0);
    router.deliver ("A", raw ({ 0xf8 }));
    EXPECT_EQ (1u, router.lastActivityTime());

    clock.setMillis (5000.0);
    router.deliver ("A", raw ({ 0xf8 }));
    EXPECT_EQ (5000u, router.lastActivityTime());
}

TEST_F (MidiRouterTest, NullSourceIsIgnored)
{
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    router.setRoutes ({ countingRoute ("*", 0, counter) });

    // Without a source there is no identifier to match, so the message must not reach even the
    // wildcard route, nor count as activity.
    router.handleIncomingMidiMessage (nullptr, raw ({ 0xf8 }));
    EXPECT_EQ (0, counter->load());
    EXPECT_EQ (0u, router.lastActivityTime());
}

//==============================================================================
TEST_F (MidiRouterTest, OpensExactlyTheInputsTheRoutesNeed)
{
    ports.plug ("A", "Keys");
    ports.plug ("B", "Pads");
    ports.plug ("C", "Clock box");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);

    router.setRoutes ({ countingRoute ("B", 0, counter) });
    EXPECT_EQ (juce::StringArray ({ "B" }), router.openInputIdentifiers());

    router.setRoutes ({ countingRoute ("B", 0, counter), countingRoute ("*", 0, counter) });
    // B is wanted by its own route and by the wildcard, yet it is listed once and stays the same
    // open input.
    EXPECT_EQ (juce::StringArray ({ "A", "B", "C" }), router.openInputIdentifiers());
    EXPECT_EQ (1, ports.openCount["B"]);   // kept open, not reopened

    router.setRoutes ({ countingRoute ("C", 0, counter) });
    EXPECT_EQ (juce::StringArray ({ "C" }), router.openInputIdentifiers());

    router.setRoutes ({});
    EXPECT_TRUE (router.openInputIdentifiers().isEmpty());
}

TEST_F (MidiRouterTest, DisabledInputClosesAtNextReplacementEvenWithWildcard)
{
    ports.plug ("A", "Keys");
    ports.plug ("B", "Pads");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    const std::vector<MidiRoute> routes { countingRoute ("*", 0, counter), countingRoute ("A", 0, counter) };

    router.setRoutes (routes);
    EXPECT_EQ (juce::StringArray ({ "A", "B" }), router.openInputIdentifiers());

    disabledMidiPorts().insert ("A");
    // Changing the set does nothing by itself. The inputs are worked out again in setRoutes, so
    // the same list has to be sent once more, and then the disabled entry outranks both the
    // wildcard and the route that names A.
    EXPECT_EQ (juce::StringArray ({ "A", "B" }), router.openInputIdentifiers());
    router.setRoutes (routes);
    EXPECT_EQ (juce::StringArray ({ "B" }), router.openInputIdentifiers());

    disabledMidiPorts().erase ("A");
    router.setRoutes (routes);
    EXPECT_EQ (juce::StringArray ({ "A", "B" }), router.openInputIdentifiers());
    // The first list and the one after the erase each opened A; the one between them left it
    // closed.
    EXPECT_EQ (2, ports.openCount["A"]);
}

TEST_F (MidiRouterTest, MissingInputOpensWhenItIsConnectedAgain)
{
    ports.plug ("B", "Pads");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    const std::vector<MidiRoute> routes { countingRoute ("A", 0, counter) };

    // A route to an absent input is accepted and opens nothing. Sending the same list again is
    // what makes the router look at the available inputs anew.
    router.setRoutes (routes);
    EXPECT_TRUE (router.openInputIdentifiers().isEmpty());

    ports.plug ("A", "Keys");
    router.setRoutes (routes);
    EXPECT_EQ (juce::StringArray ({ "A" }), router.openInputIdentifiers());
    router.deliver ("A", raw ({ 0x90, 60, 1 }));
    EXPECT_EQ (1, counter->load());

    ports.unplug ("A");
    router.setRoutes (routes);
    EXPECT_TRUE (router.openInputIdentifiers().isEmpty());
}

TEST_F (MidiRouterTest, InputThatFailsToOpenIsTriedAgain)
{
    ports.plug ("A", "Keys");
    ports.refused.insert ("A");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    const std::vector<MidiRoute> routes { countingRoute ("A", 0, counter) };

    router.setRoutes (routes);
    EXPECT_TRUE (router.openInputIdentifiers().isEmpty());

    ports.refused.clear();
    // A failed open must not be remembered as open or as final: an unchanged list still has to
    // lead to another attempt.
    router.setRoutes (routes);
    EXPECT_EQ (juce::StringArray ({ "A" }), router.openInputIdentifiers());
}

TEST_F (MidiRouterTest, ReconnectedPortWithNewIdentifierIsFoundByName)
{
    ports.plug ("20:0", "Keys");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    const std::vector<MidiRoute> routes { countingRoute ("20:0", 0, counter) };

    router.setRoutes (routes);                // learns that 20:0 is called "Keys"
    EXPECT_EQ (juce::StringArray ({ "20:0" }), router.openInputIdentifiers());

    ports.unplug ("20:0");
    ports.plug ("24:0", "Keys");
    // The route still says 20:0, which is no longer listed. The name learned earlier leads to
    // 24:0, and messages from 24:0 must then match a route that holds the old identifier.
    router.setRoutes (routes);
    EXPECT_EQ (juce::StringArray ({ "24:0" }), router.openInputIdentifiers());

    router.deliver ("24:0", raw ({ 0x90, 60, 1 }));
    EXPECT_EQ (1, counter->load());
}

TEST_F (MidiRouterTest, StoredIdentifierFromSettingsIsFoundByTheRouteName)
{
    ports.plug ("28:0", "Keys");
    ports.plug ("32:0", "Other");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    auto route = countingRoute ("20:0", 0, counter);
    // This router has never seen 20:0 and cannot have learned its name, so the name in the route
    // is the only link to 28:0. The second port shows that the route does not turn into a
    // wildcard.
    route.deviceName = "Keys";

    router.setRoutes ({ route });
    EXPECT_EQ (juce::StringArray ({ "28:0" }), router.openInputIdentifiers());
    router.deliver ("32:0", raw ({ 0x90, 60, 1 }));
    EXPECT_EQ (0, counter->load());
    router.deliver ("28:0", raw ({ 0x90, 60, 1 }));
    EXPECT_EQ (1, counter->load());
}

TEST_F (MidiRouterTest, DisabledStoredIdentifierIsNotReplacedByName)
{
    ports.plug ("20:0", "Keys");
    disabledMidiPorts().insert ("20:0");
    MidiRouter router (ports, clock);
    auto counter = std::make_shared<std::atomic<int>> (0);
    auto route = countingRoute ("20:0", 0, counter);
    route.deviceName = "Keys";

    // The search by name is for identifiers that have vanished. 20:0 is still plugged in and
    // merely disabled, so the route gets no input although its name matches a listed port.
    router.setRoutes ({ route });
    EXPECT_TRUE (router.openInputIdentifiers().isEmpty());
}

//==============================================================================
TEST_F (MidiRouterTest, ReplacedRouteListIsFreedWhenNoDeliveryIsInside)
{
    ports.plug ("A", "Keys");
    MidiRouter router (ports, clock);
    // The route's callback captures the sentinel, so the weak pointer expires when the last copy
    // of that route is destroyed.
    auto sentinel = std::make_shared<int> (1);
    std::weak_ptr<int> watch = sentinel;

    MidiRoute r;
    r.device = "*";
    r.callback = [sentinel] (const juce::MidiMessage&) {};
    router.setRoutes ({ r });
    // The test's own route and pointer have to let go first; otherwise they would keep the
    // sentinel alive whatever the router did.
    r = {};
    sentinel.reset();

    EXPECT_FALSE (watch.expired());
    // With no delivery inside, the old list is freed within setRoutes, without a call to
    // releaseRetiredRoutes.
    router.setRoutes ({});
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (0, router.retiredRouteListCount());
}

TEST_F (MidiRouterTest, DeliveryInsideAnOldListKeepsItAliveAndDoesNotBlockOthers)
{
    ports.plug ("A", "Keys");
    ports.plug ("B", "Pads");
    MidiRouter router (ports, clock);

    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false, release = false;
    auto sentinel = std::make_shared<int> (1);
    std::weak_ptr<int> watch = sentinel;
    auto fromB = std::make_shared<std::atomic<int>> (0);

    MidiRoute slow;
    slow.device = "A";
    slow.callback = [&, sentinel] (const juce::MidiMessage&)
    {
        std::unique_lock<std::mutex> lock (mutex);
        inside = true;
        cv.notify_all();
        // Blocks while deliver is still walking the list, which is what keeps the list in use. The
        // wait gives up the mutex, so the test can see inside and later set release.
        cv.wait (lock, [&] { return release; });
    };
    router.setRoutes ({ slow, countingRoute ("B", 0, fromB) });
    slow = {};
    sentinel.reset();

    std::thread deliveringA ([&] { router.deliver ("A", raw ({ 0x90, 60, 1 })); });

    {
        std::unique_lock<std::mutex> lock (mutex);
        // Without this wait the list could be replaced before A has entered it; it would then be
        // freed at once and the checks for a live list would fail.
        cv.wait (lock, [&] { return inside; });
    }

    // Another input is not held up by the delivery in progress.
    std::thread deliveringB ([&] { router.deliver ("B", raw ({ 0x90, 60, 1 })); });
    // A is still blocked at this point, so a router that held one lock for the whole of deliver
    // would hang here.
    deliveringB.join();
    EXPECT_EQ (1, fromB->load());

    router.setRoutes ({});
    // Even an explicit release must leave the list alone while A is inside: the sentinel lives and
    // one list counts as retired.
    router.releaseRetiredRoutes();
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (1, router.retiredRouteListCount());

    {
        std::lock_guard<std::mutex> lock (mutex);
        release = true;
    }
    cv.notify_all();
    deliveringA.join();

    // After the join no delivery can be inside, so nothing may remain retired after this call.
    router.releaseRetiredRoutes();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (0, router.retiredRouteListCount());
}

TEST_F (MidiRouterTest, NoMessageIsLostWhileRoutesAreReplacedAgainAndAgain)
{
    ports.plug ("A", "Keys");
    ports.plug ("B", "Pads");
    MidiRouter router (ports, clock);

    constexpr int perInput = 10000;
    constexpr int chunk = 64;   // each sender lets the routes be replaced once per chunk
    std::vector<int> receivedA, receivedB;
    // Each vector is written only by the thread that sends for its input and read after the joins,
    // so neither needs a lock.
    receivedA.reserve (perInput);
    receivedB.reserve (perInput);
    auto everything = std::make_shared<std::atomic<int>> (0);

    // Undoes the packing in the sender: 300 travels as controller 2 with value 44, and 2 * 128 +
    // 44 is 300. The largest number, 9999, gives controller 78 and value 15, both within seven
    // bits.
    auto sequenceOf = [] (const juce::MidiMessage& m) { return m.getControllerNumber() * 128 + m.getControllerValue(); };

    auto makeRoutes = [&]
    {
        MidiRoute a, b;
        a.device = "A";
        a.callback = [&] (const juce::MidiMessage& m) { receivedA.push_back (sequenceOf (m)); };
        b.device = "B";
        b.callback = [&] (const juce::MidiMessage& m) { receivedB.push_back (sequenceOf (m)); };
        return std::vector<MidiRoute> { countingRoute ("*", 0, everything), a, b };
    };

    router.setRoutes (makeRoutes());
    ReplacementPacer pacer (2);

    // The two senders only wait for the replacements, never for each other: while one
    // waits, the other delivers through lists that are being replaced.
    auto sender = [&] (const char* input)
    {
        for (int i = 0; i < perInput; ++i)
        {
            router.deliver (input, stamped (juce::MidiMessage::controllerEvent (1, i / 128, i % 128)));

            // At i = 63 this asks for a total of 1, at i = 127 for 2, and at i = 9983 for 156; the
            // last 16 messages ask for nothing. Both senders name the same totals, so together
            // they cause 156 replacements and not 312.
            if (i % chunk == chunk - 1)
                pacer.waitForReplacements ((i + 1) / chunk);
        }

        pacer.senderFinished();
    };

    std::thread threadA ([&] { sender ("A"); });
    std::thread threadB ([&] { sender ("B"); });

    const int replacements = pacer.run ([&] { router.setRoutes (makeRoutes()); });

    threadA.join();
    threadB.join();
    router.releaseRetiredRoutes();

    EXPECT_GT (replacements, 1);
    EXPECT_EQ (perInput / chunk, replacements);
    // The wildcard route sees both inputs, so a lost message makes this too small and one served
    // by two lists makes it too large.
    EXPECT_EQ (2 * perInput, everything->load());
    ASSERT_EQ ((size_t) perInput, receivedA.size());
    ASSERT_EQ ((size_t) perInput, receivedB.size());

    for (int i = 0; i < perInput; ++i)
    {
        ASSERT_EQ (i, receivedA[(size_t) i]) << "input A, message " << i;
        ASSERT_EQ (i, receivedB[(size_t) i]) << "input B, message " << i;
    }

    EXPECT_EQ (0, router.retiredRouteListCount());
}

TEST_F (MidiRouterTest, ReplacedListIsNeverFreedWhileADeliveryIsInsideIt)
{
    ports.plug ("A", "Keys");
    ports.plug ("B", "Pads");

    // Each list's routes hold a guard that marks the list freed; the flags live outside the
    // lists (and outlive the router), so a delivery that still walks a freed list sees its
    // flag set.
    std::deque<std::atomic<bool>> freed;
    std::atomic<int> walkedFreedList { 0 }, delivered { 0 }, held { 0 };
    MidiRouter router (ports, clock);
    ReplacementPacer pacer (2);

    struct Guard
    {
        std::atomic<bool>* flag;
        ~Guard() { flag->store (true); }
    };

    auto makeRoutes = [&]
    {
        // Adding to the end of a deque leaves references to its elements valid, so guards of older
        // lists can go on pointing at their flags. Only the test thread adds to it.
        auto& flag = freed.emplace_back (false);
        // Built straight from new, because copying a temporary Guard into the pointer would run
        // its destructor and set the flag at once.
        std::shared_ptr<Guard> guard (new Guard { &flag });
        auto* flagPointer = &flag;

        MidiRoute slow, check;
        slow.device = "*";
        slow.callback = [&, guard, flagPointer] (const juce::MidiMessage& m)
        {
            // Every 16th message stays inside its list while the list is replaced twice
            // (the grace period a replaced list waits for).
            if (m.getControllerValue() % 16 != 0)
                return;

            // The wait happens inside deliver, so further replacements complete while this list is
            // being walked. A list freed too early would have its flag set by the time of the load
            // below.
            pacer.waitForMoreReplacements (2);
            held.fetch_add (1);

            if (flagPointer->load())
                walkedFreedList.fetch_add (1);
        };
        check.device = "*";
        check.callback = [&, guard, flagPointer] (const juce::MidiMessage&)
        {
            // Both pointers were equal when the list was built; a difference means that the
            // captured guard no longer holds what was put there.
            if (flagPointer->load() || guard->flag != flagPointer)
                walkedFreedList.fetch_add (1);

            delivered.fetch_add (1);
        };
        return std::vector<MidiRoute> { slow, check };
    };

    router.setRoutes (makeRoutes());
    // i % 128 is a multiple of 16 exactly when i is, so the held messages are 0, 16 and so on up
    // to 2992.
    constexpr int perInput = 3000;

    auto sender = [&] (const char* input)
    {
        for (int i = 0; i < perInput; ++i)
            router.deliver (input, stamped (juce::MidiMessage::controllerEvent (1, 1, i % 128)));

        pacer.senderFinished();
    };

    std::thread threadA ([&] { sender ("A"); });
    std::thread threadB ([&] { sender ("B"); });

    const int replacements = pacer.run ([&] { router.setRoutes (makeRoutes()); });

    threadA.join();
    threadB.join();
    router.releaseRetiredRoutes();

    // 3000 messages of each input, values 0..127 in turn: 188 of them are held.
    EXPECT_EQ (2 * 188, held.load());
    EXPECT_GT (replacements, 10);
    // One sender's 188 held messages follow each other, and each waits for two replacements beyond
    // those made when it began. That takes at least 376, even if the other sender's waits overlap
    // them completely.
    EXPECT_GE (replacements, 2 * 188);
    EXPECT_EQ (0, walkedFreedList.load());
    EXPECT_EQ (2 * perInput, delivered.load());
    EXPECT_EQ (0, router.retiredRouteListCount());

    // Every list but the current one has been freed.
    const auto freedCount = std::count_if (freed.begin(), freed.end(), [] (const std::atomic<bool>& f) { return f.load(); });
    EXPECT_EQ ((std::ptrdiff_t) freed.size() - 1, freedCount);
}

//==============================================================================
TEST_F (MidiRouterTest, DisabledPortsSettingsText)
{
    // The empty line between the entries must not become an entry. The set is ordered, so the text
    // comes back in ascending order, without a line break at the end.
    addDisabledMidiPortsFromText ("20:0\n\n24:1\n");
    EXPECT_EQ ((std::set<juce::String> { "20:0", "24:1" }), disabledMidiPorts());
    EXPECT_EQ (juce::String ("20:0\n24:1"), disabledMidiPortsText());

    disabledMidiPorts().clear();
    addDisabledMidiPortsFromText ({});
    EXPECT_TRUE (disabledMidiPorts().empty());
    EXPECT_EQ (juce::String(), disabledMidiPortsText());
}
