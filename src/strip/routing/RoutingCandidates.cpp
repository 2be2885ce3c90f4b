/*
 * Builds the input, output, send and sidechain choices a strip can offer and puts the first three
 * into its combo boxes. A rebuild normalises the current id, collects entries in a CandidateList
 * and lets the list fill the box, which is skipped when the box already shows the same entries.
 * Choices that would close a routing loop or meet a cable already in use on the other side are
 * listed but disabled. A full rebuild keeps a graph cache open and writes each new choice into it,
 * so input, outputs and sends must be settled in that order. routingSignature decides whether a
 * rebuild is needed by comparing a text of the routing with the previous one.
 */
#include "strip/routing/RoutingCandidates.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/AppCaptureManager.h"
#include "strip/ChannelStrip.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingGraph.h"
#include "strip/StripSelection.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
using Type = ChannelStrip::ChannelType;

// Captions are disabled items, not separators, so they need ids other than 0 that no routing
// choice uses.
constexpr int auxCaptionId = 999998;
constexpr int appCaptionId = 999999;

/** One entry of a list before it goes into its box. */
struct Candidate
{
    // An entry with an empty text never reaches the box, but offers() and keyText() still see it.
    juce::String text;
    int id = 0;              ///< 0 = separator
    bool enabled = true;
};

// Collects entries in display order; the box is untouched until fill(), so a complete list can be
// compared with what the box holds.
struct CandidateList
{
    std::vector<Candidate> items;

    void add (const juce::String& text, int id, bool enabled = true) { items.push_back ({ text, id, enabled }); }
    void separator() { items.push_back ({ {}, 0, true }); }

    // Looks at the id alone, so a disabled entry counts as offered too. Callers ask for positive
    // ids, because 0 would match a separator.
    bool offers (int id) const
    {
        return std::any_of (items.begin(), items.end(), [id] (const Candidate& c) { return c.id == id; });
    }

    /** Fills the box and selects the id; a box that holds this very list already only
        has the id selected. Returns whether the box changed. */
    bool fill (juce::ComboBox& box, int selectedId) const
    {
        // The key is stored in the box's own properties, so each box remembers its list without a
        // table kept elsewhere.
        static const juce::Identifier listKeyProperty { "listKey" };
        const auto key = keyText();
        auto& properties = box.getProperties();

        // The count is compared as well because the property outlives the items: a box cleared by
        // other code would still carry a matching key.
        if (properties[listKeyProperty].toString() == key && box.getNumItems() == numItems())
        {
            if (selectedIdOf (box) == selectedId)
                return false;

            // Selected without notification, so a rebuild does not reach the box's listeners as if
            // the user had chosen something.
            box.setSelectedId (selectedId, juce::dontSendNotification);
            return true;
        }

        properties.set (listKeyProperty, key);
        box.clear (juce::dontSendNotification);

        for (auto& item : items)
        {
            if (item.id == 0)
            {
                box.addSeparator();
                continue;
            }

            // ComboBox::addItem requires a text that is not empty. numItems() leaves out the same
            // entries.
            if (item.text.isEmpty())
                continue;

            box.addItem (item.text, item.id);

            if (! item.enabled)
                box.setItemEnabled (item.id, false);
        }

        // An id without an item would leave the box showing no text, which is why the callers add
        // the current choice even when it is no longer available.
        box.setSelectedId (selectedId, juce::dontSendNotification);
        return true;
    }

private:
    /** The entries as the box shows them: texts, ids, separators and disabled ones. */
    juce::String keyText() const
    {
        // Gives one line per entry: an enabled item 3 named "In 3" becomes "3=In 3", a disabled
        // one "3-In 3", a separator "0=". A rename or a changed loop result therefore alters the
        // key and refills the box.
        juce::String key;
        key.preallocateBytes (items.size() * 24);

        for (auto& item : items)
            key << item.id << (item.enabled ? "=" : "-") << item.text << "\n";

        return key;
    }

    // Must count exactly what fill() adds, since ComboBox::getNumItems leaves separators out. A
    // different count would defeat the shortcut and refill the box on each call.
    int numItems() const
    {
        return (int) std::count_if (items.begin(), items.end(), [] (const Candidate& c) { return c.id != 0 && c.text.isNotEmpty(); });
    }
};

bool isType (const ChannelStrip& s, Type t) noexcept { return s.getType() == t; }

// Source ids are compact for low numbers and use a base above them: channels 1 to 8 are ids 1 to 8
// and channel 9 is 1009; pairs 1 to 4 are 9 to 12 and pair 5 is 2005; buses 1 to 4 are 13 to 16
// and bus 5 is 5005. They are read back through decodeSourceId, so both must agree.
int inputChannelId (int n) noexcept { return n <= 8 ? n : 1000 + n; }
int inputPairId (int n) noexcept { return n <= 4 ? 8 + n : 2000 + n; }
int inputBusId (int n) noexcept { return n <= 4 ? 12 + n : 5000 + n; }
// Destination ids have their own numbering: channels 1 to 4 are 6 to 9, then 3005 for channel 5;
// pairs 1 to 4 are 10 to 13, then 4005. The same number means something else as a source or a
// send, so ids must not be passed between the lists.
int outputChannelId (int n) noexcept { return n <= 4 ? 5 + n : 3000 + n; }
int outputPairId (int n) noexcept { return n <= 4 ? 9 + n : 4000 + n; }
int outputBusId (int n) noexcept { return 7000 + n; }
// Send ids: buses 1 to 8 are 2 to 9 and bus 9 is 6009; pairs 1 and 2 are 10 and 11 and pair 3 is
// 8003.
int sendBusId (int n) noexcept { return n <= 8 ? n + 1 : 6000 + n; }
int sendPairId (int n) noexcept { return n <= 2 ? 9 + n : 8000 + n; }

/** The number of buses a list offers: the chosen bus when it is 5..256, else 4. */
int busesToList (int chosenBus) noexcept { return chosenBus >= 5 && chosenBus <= 256 ? chosenBus : 4; }

// An empty name means the channel has no cable label, so it never counts as in use.
bool inSet (const std::set<juce::String>& set, const juce::String& name)
{
    return name.isNotEmpty() && set.count (name) > 0;
}

/** The hardware output channel of a destination id that is one (a pair gives its first). */
int firstOutputChannelOf (int destination) noexcept
{
    // Pair 3 gives 2 * 3 - 1 = channel 5. A result of 0 means the destination is no hardware
    // output, which callers test before asking for a label.
    int n = 0;
    switch (decodeDestinationId (destination, n))
    {
        case DestinationKind::outputChannel: return n;
        case DestinationKind::outputPair:    return 2 * n - 1;
        case DestinationKind::master:
        case DestinationKind::group:
        case DestinationKind::bus:
        case DestinationKind::none:
        default:                             return 0;
    }
}

// Returns 0 when no master qualifies. With skipRemoved, masters whose engine channel is marked as
// removed are passed over.
int highestMasterIndex (ChannelStrip& strip, bool skipRemoved)
{
    int highest = 0;

    for (auto* s : siblingStrips (strip))
        if (isType (*s, Type::master) && ! (skipRemoved && s->engineChannel.removed.load()))
            highest = std::max (highest, s->getIndex());

    return highest;
}

// Leaves out the strip itself. The stable sort keeps strips with equal indices in sibling order,
// so the list text, and with it the box key, does not vary between rebuilds.
std::vector<ChannelStrip*> auxStripsByIndex (ChannelStrip& strip)
{
    std::vector<ChannelStrip*> aux;

    for (auto* s : siblingStrips (strip))
        if (s != &strip && isType (*s, Type::aux))
            aux.push_back (s);

    std::stable_sort (aux.begin(), aux.end(), [] (auto* a, auto* b) { return a->getIndex() < b->getIndex(); });
    return aux;
}

/** Writes choices of a running rebuild into the strip's open graph cache. */
RoutingUsage* ownCachedRecord (ChannelStrip& strip)
{
    // Null when no cache is open, it is not built yet, or the strip has no place in the graph;
    // callers then skip the write. The pointer leads into the cache's graph, so use it at once and
    // do not keep it.
    auto* cache = routingGraphCacheOf (strip);

    if (cache == nullptr || ! cache->built || cache->ownPosition < 0)
        return nullptr;

    return &cache->graph[(size_t) cache->ownPosition];
}

// The parameter is a floating-point value that carries an id, hence the rounding. Callers first
// make sure that keyParamIndex() is not negative.
int roundedKeySource (const InsertEffect& effect)
{
    return (int) std::lround (effect.param (effect.keyParamIndex()));
}

//==============================================================================
int normalisedInput (ChannelStrip& strip, int cur)
{
    int index = 0;
    const auto kind = decodeSourceId (cur, index);

    if (isType (strip, Type::aux) && kind != SourceKind::bus && kind != SourceKind::none)
        return RoutingId::noInputSource;

    return cur;
}

CandidateList inputCandidates (ChannelStrip& strip, int cur)
{
    CandidateList list;
    const auto cables = cableUsage (strip);
    const bool audio = isType (strip, Type::audio);
    int curIndex = 0;
    const auto curKind = decodeSourceId (cur, curIndex);

    list.add ("None", RoutingId::noInputSource);
    list.separator();

    if (! isType (strip, Type::aux))
    {
        const int inputs = hardwareInputChannels();

        for (int n = 1; n <= inputs; ++n)
        {
            const int id = inputChannelId (n);
            // An input whose cable is already an output of the mixer stays visible but disabled,
            // as it would bring the played signal back in. The current choice stays enabled so
            // that the box can show it normally.
            list.add (inputSourceName (id), id, id == cur || ! inSet (cables.outputs, hardwareChannelLabel (true, n)));
        }

        list.separator();

        // With an odd number of inputs the last channel belongs to no pair: 7 inputs give 3 pairs.
        for (int n = 1; n <= inputs / 2; ++n)
        {
            const int id = inputPairId (n);
            // A pair is tested by its first channel, pair 3 by channel 5, which matches how
            // cableUsage() records pairs.
            list.add (inputSourceName (id), id, id == cur || ! inSet (cables.outputs, hardwareChannelLabel (true, 2 * n - 1)));
        }

        list.separator();
    }

    const int curBus = curKind == SourceKind::bus ? curIndex : 0;

    auto addBus = [&] (int n)
    {
        const int id = inputBusId (n);
        list.add (busDisplayName (n), id, id == cur || ! routingLoopCheck (strip, RoutingWhat::input, 0, n));
    };

    // Without a chosen bus 4 are listed; bus 12 extends the run to 12. For bus 300 the run stays
    // at 4 and the number comes from busNumbersWith() below.
    for (int n = 1; n <= busesToList (curBus); ++n)
        addBus (n);

    if (const auto sums = busNumbersWith (curBus); ! sums.empty())
    {
        list.separator();
        for (auto n : sums)
            addBus (n);
    }

    if (audio || isType (strip, Type::aux) || curKind == SourceKind::auxStrip)
    {
        const auto aux = auxStripsByIndex (strip);

        if (! aux.empty())
        {
            list.separator();
            list.add ("- Aux Channels -", auxCaptionId, false);

            for (auto* s : aux)
            {
                const int id = sourceIdForAuxStrip (s->getIndex());
                // The loop check takes an aux strip as a negative index here, while a positive
                // number means a bus.
                list.add (s->channelName, id, id == cur || ! routingLoopCheck (strip, RoutingWhat::input, 0, -s->getIndex()));
            }
        }
    }

    if (audio || cur == RoutingId::samplePadsSource || cur == RoutingId::playerSource)
    {
        list.separator();
        list.add ("Sample Pads", RoutingId::samplePadsSource);
        list.add ("Player", RoutingId::playerSource);
    }

    if (audio)
    {
        std::vector<std::pair<juce::String, int>> apps;
        // Masked hashes are never negative, so -1 matches no application when the current input is
        // of another kind.
        const auto curHash = curKind == SourceKind::application ? curIndex : -1;

        // Applications that are not present are left out unless one is the current input, which
        // must stay selectable.
        for (auto& [hash, entry] : appNameMap())
            if (entry.present || (int) (hash & 0x0FFFFFFF) == curHash)
                apps.emplace_back (entry.name, RoutingId::applicationBase | (int) (hash & 0x0FFFFFFF));

        // Sorted by the bare name, case-sensitively; the "not running" note is added only
        // afterwards and does not affect the order.
        std::stable_sort (apps.begin(), apps.end(), [] (auto& a, auto& b) { return a.first.compare (b.first) < 0; });

        if (! apps.empty())
        {
            list.separator();
            list.add ("- Applications -", appCaptionId, false);

            for (auto& app : apps)
                if (app.first.isNotEmpty())
                    list.add (appCaptureSourceName (app.second - RoutingId::applicationBase), app.second);
        }
    }

    // Keeps a choice the current setup lacks: input channel 12 with 8 hardware inputs is id 1012,
    // which the loop above did not add, so it appears marked as not available instead of being
    // lost.
    if (cur > 0 && ! list.offers (cur))
    {
        list.separator();
        list.add (inputSourceName (cur) + " (n/a)", cur);
    }

    return list;
}

//==============================================================================

int normalisedOutput (ChannelStrip& strip, int out)
{
    int index = 0;
    const auto kind = decodeDestinationId (out, index);

    if (isType (strip, Type::master))
    {
        // A master may feed only hardware outputs or nothing. Other ids, and an unset one below 1,
        // fall back to the default master output.
        if (out < 1 || (kind != DestinationKind::outputChannel && kind != DestinationKind::outputPair
                        && kind != DestinationKind::none))
            out = defaultMasterOutput();

        return out;
    }

    const int masters = highestMasterIndex (strip, true);

    // Master 1 never counts as missing. With masters 1 and 2 present, an id for master 3 does.
    auto isMissingMaster = [masters] (int id)
    {
        int n = 0;
        return id > 0 && decodeDestinationId (id, n) == DestinationKind::master && n > 1 && n > masters;
    };

    if (isMissingMaster (out))
        out = destinationIdForMaster (1);

    // Changes the strip's own array. The main output falls back to master 1, but an extra one is
    // just dropped; compactExtraOutputs() later closes the gap.
    for (auto& extra : strip.outputExtra)
        if (isMissingMaster (extra))
            extra = 0;

    // A group cannot feed another group as its main output, so it goes to master 1 instead.
    if (isType (strip, Type::group) && out > 0 && decodeDestinationId (out, index) == DestinationKind::group)
        out = destinationIdForMaster (1);

    return out;
}

// Reads the send boxes of all group strips. If none sends to a bus, feeding a group cannot lead
// back to the strip, and outputCandidates() saves itself a loop check per group.
bool anyGroupSendsToBus (ChannelStrip& strip)
{
    for (auto* s : siblingStrips (strip))
        if (isType (*s, Type::group))
            for (auto& box : s->sendBoxes)
                if (decodeSendId (selectedIdOf (box)) > 0)
                    return true;

    return false;
}

CandidateList outputCandidates (ChannelStrip& strip, int out)
{
    CandidateList list;
    const bool master = isType (strip, Type::master);
    const bool routesOnward = isAudioInstrumentOrAux (strip);

    list.add (translate ("- None -"), RoutingId::noOutputDestination);

    if (! master)
    {
        list.separator();
        list.add (destinationDisplayName (1), 1);

        for (int n = 2; n <= highestMasterIndex (strip, false); ++n)
            list.add (destinationDisplayName (destinationIdForMaster (n)), destinationIdForMaster (n));

        list.separator();

        if (routesOnward)
        {
            // The Groups that have a strip, and the chosen one.
            std::set<int> groups;
            for (auto* s : siblingStrips (strip))
                if (isType (*s, Type::group) && s->getIndex() >= 1 && s->getIndex() <= 16)
                    groups.insert (s->getIndex());

            int index = 0;
            // The chosen group is listed even if its strip is gone, so the selection keeps its
            // item.
            if (out > 0 && decodeDestinationId (out, index) == DestinationKind::group)
                groups.insert (index);

            const bool testGroups = anyGroupSendsToBus (strip);

            for (auto n : groups)
            {
                const int id = destinationIdForGroup (n);
                // For outputs the negative number stands for a group, not an aux strip as in the
                // input list.
                const bool loops = id != out && testGroups && routingLoopCheck (strip, RoutingWhat::output, 0, -n);
                list.add (destinationDisplayName (id), id, ! loops);
            }

            if (! groups.empty())
                list.separator();
        }
    }

    const auto cables = cableUsage (strip);
    // Everything this strip already feeds, main and extra outputs together, so that a channel and
    // the pair containing it cannot both be picked.
    std::set<int> used;
    if (out > 0 && out != RoutingId::noOutputDestination)
        used.insert (out);
    for (auto extra : strip.outputExtra)
        if (extra > 0)
            used.insert (extra);

    const int outputs = hardwareOutputChannels();

    for (int n = 1; n <= outputs; ++n)
    {
        const int id = outputChannelId (n);
        bool enabled = id == out || ! inSet (cables.inputs, hardwareChannelLabel (false, n));

        // Channels 5 and 6 both give (n + 1) / 2 = pair 3. If that pair is in use, the single
        // channel is disabled, since it would receive the signal twice; a channel that is itself
        // in use stays enabled.
        if (used.count (id) == 0 && used.count (outputPairId ((n + 1) / 2)) > 0)
            enabled = false;

        list.add (destinationDisplayName (id), id, enabled);
    }

    list.separator();

    for (int n = 1; n <= outputs / 2; ++n)
    {
        const int id = outputPairId (n);
        bool enabled = id == out || ! inSet (cables.inputs, hardwareChannelLabel (false, 2 * n - 1));

        // The same rule from the other side: pair 3 is disabled while channel 5 or 6 is used on
        // its own.
        if (used.count (id) == 0 && (used.count (outputChannelId (2 * n - 1)) > 0 || used.count (outputChannelId (2 * n)) > 0))
            enabled = false;

        list.add (destinationDisplayName (id), id, enabled);
    }

    if (routesOnward)
    {
        list.separator();
        const int outBus = busIndexOfDestinationId (out);

        auto addBus = [&] (int n)
        {
            const int id = outputBusId (n);
            list.add (destinationDisplayName (id), id, id == out || ! routingLoopCheck (strip, RoutingWhat::output, 0, n));
        };

        for (int n = 1; n <= busesToList (outBus); ++n)
            addBus (n);

        if (const auto sums = busNumbersWith (outBus); ! sums.empty())
        {
            list.separator();
            for (auto n : sums)
                addBus (n);
        }
    }

    // A master id needs no "(n/a)" entry, because normalisedOutput() has already replaced missing
    // masters.
    int index = 0;
    const bool masterId = out > 0 && decodeDestinationId (out, index) == DestinationKind::master;

    if (out > 0 && ! masterId && out != RoutingId::noOutputDestination && ! list.offers (out))
    {
        list.separator();
        list.add (destinationDisplayName (out) + " (n/a)", out);
    }

    return list;
}

// Moves the valid extra outputs to the front in their old order and fills the rest with 0. With
// main output 10, extras 0, 12 and 10 become 12 followed by zeros: the empty slot and the repeat
// of the main output go. Ids this strip type may not feed are dropped too.
void compactExtraOutputs (ChannelStrip& strip, int out)
{
    std::vector<int> kept;
    const bool master = isType (strip, Type::master);

    for (auto id : strip.outputExtra)
    {
        if (id < 1 || id == out || kept.size() >= strip.outputExtra.size()
            || std::find (kept.begin(), kept.end(), id) != kept.end())
            continue;

        int n = 0;
        bool keep = false;

        switch (decodeDestinationId (id, n))
        {
            case DestinationKind::outputChannel:
            case DestinationKind::outputPair: keep = true; break;
            case DestinationKind::master:     keep = ! master; break;
            case DestinationKind::group:      keep = isAudioInstrumentOrAux (strip); break;
            case DestinationKind::bus:        keep = isAudioInstrumentOrAux (strip) && n >= 1 && n <= 256; break;
            case DestinationKind::none:
            default:                          keep = false; break;
        }

        if (keep)
            kept.push_back (id);
    }

    strip.outputExtra.fill (0);
    std::copy (kept.begin(), kept.end(), strip.outputExtra.begin());
    // buildRoutingCandidates() compares this count before and after a rebuild to decide on a
    // repaint.
    strip.outputBox.getProperties().set ("extraCount", (int) kept.size());
}
} // namespace

//==============================================================================
int& hardwareInputChannels() noexcept
{
    // One count for the whole program, 8 until someone assigns through the returned reference.
    // Lists built earlier do not follow a change until they are rebuilt.
    static int count = 8;
    return count;
}

int& hardwareOutputChannels() noexcept
{
    static int count = 8;
    return count;
}

// An id above 0 replaces the box's selection, 0 keeps it. A quick build lists just the chosen
// entry, without loop or cable checks; its key differs from the full list's, so a later full build
// fills the box again.
void buildRoutingCandidates (ChannelStrip& strip, int inputId, int outputId, bool quick)
{
    std::unique_ptr<ScopedRoutingGraphCache> cache;
    // Opened before any list is built and held until the function returns, so all loop checks of
    // this rebuild share one graph.
    if (! quick)
        cache = std::make_unique<ScopedRoutingGraphCache> (strip);

    // What the strip draws of its routing: a rebuild that changes none of it draws nothing.
    const auto extraCountOf = [] (juce::ComboBox& box) { return (int) box.getProperties().getWithDefault ("extraCount", 0); };
    // Read before refreshInputExtras() and compactExtraOutputs() run, as they may change the
    // counts.
    const int inputExtrasBefore = extraCountOf (strip.inputBox), outputExtrasBefore = extraCountOf (strip.outputBox);
    bool changed = false;

    // Input list.
    int cur = normalisedInput (strip, inputId > 0 ? inputId : selectedIdOf (strip.inputBox));
    // A box without a selection falls back to the first input pair.
    const int selectedInput = cur > 0 ? cur : sourceIdForInputPair (1);

    if (quick)
    {
        CandidateList list;
        list.add (inputSourceName (selectedInput), selectedInput);
        changed = list.fill (strip.inputBox, selectedInput);
    }
    else
    {
        changed = inputCandidates (strip, cur).fill (strip.inputBox, selectedInput);
    }

    refreshInputExtras (strip);
    routingReadsChanged (strip);

    // The loop checks of the output list must see the input chosen just now, so it goes into the
    // open graph first. Groups are recorded with no bus or aux input.
    if (auto* record = ownCachedRecord (strip))
    {
        const bool group = isType (strip, Type::group);
        record->inputBus = group ? 0 : busIndexOfSourceId (selectedInput);
        record->inputAux = group ? 0 : auxIndexOfSourceId (selectedInput);
    }

    // Output list.
    int out = normalisedOutput (strip, outputId > 0 ? outputId : selectedIdOf (strip.outputBox));
    // Destination 1 is the first master, used when nothing is selected.
    const int selectedOutput = std::max (out, 1);

    if (quick)
    {
        CandidateList list;
        list.add (destinationDisplayName (selectedOutput), selectedOutput);
        // fill() stands on the left of the || so that it runs even when the input list has already
        // changed; swapped, the output box would be skipped.
        changed = list.fill (strip.outputBox, selectedOutput) || changed;
    }
    else
    {
        changed = outputCandidates (strip, out).fill (strip.outputBox, selectedOutput) || changed;
    }

    // Runs after the main output is final, since an extra output equal to it has to go.
    compactExtraOutputs (strip, selectedOutput);
    routingReadsChanged (strip);

    if (changed || extraCountOf (strip.inputBox) != inputExtrasBefore || extraCountOf (strip.outputBox) != outputExtrasBefore)
        strip.repaint();
}

// Without sendIds each row keeps what its box has selected. The rows are handled in order, and
// each one's result is recorded before the next is checked.
void rebuildSendBoxes (ChannelStrip& strip, const std::array<int, 4>* sendIds, bool quick)
{
    std::unique_ptr<ScopedRoutingGraphCache> cache;
    if (! quick)
        cache = std::make_unique<ScopedRoutingGraphCache> (strip);

    const auto cables = quick ? CableUsage {} : cableUsage (strip);

    for (int row = 0; row < ChannelStrip::numSendSlots; ++row)
    {
        auto& box = strip.sendBoxes[(size_t) row];
        auto s = sendIds != nullptr ? (*sendIds)[(size_t) row] : selectedIdOf (box);
        const int sBus = decodeSendId (s);
        const int sPair = sendOutputPairIndex (s);

        // A master may send to hardware pairs but not to a bus, so a bus send becomes none.
        if (isType (strip, Type::master) && sBus > 0)
            s = RoutingId::noSend;

        CandidateList list;
        list.add (translate ("- None -"), RoutingId::noSend);

        if (quick)
        {
            if (s > RoutingId::noSend)
                list.add (sBus > 0 ? busDisplayName (sBus) : hardwareOutputName (sPair), s);
        }
        else
        {
            auto addBus = [&] (int n)
            {
                const int id = sendBusId (n);
                list.add (busDisplayName (n), id, id == s || ! routingLoopCheck (strip, RoutingWhat::send, row, n));
            };

            if (isAudioInstrumentOrAux (strip))
            {
                for (int n = 1; n <= busesToList (sBus); ++n)
                    addBus (n);

                if (const auto sums = busNumbersWith (sBus); ! sums.empty())
                {
                    list.separator();
                    for (auto n : sums)
                        addBus (n);
                }
            }
            else if (isType (strip, Type::group) && sBus > 0)
            {
                // A group gets no choice of buses; one it already sends to is listed so that it
                // stays visible.
                addBus (sBus);
            }

            list.separator();
            // At least 2 pairs, and always up to the chosen one: with 4 outputs and pair 5
            // selected the list runs to 5, so sends need no "(n/a)" entry.
            const int pairs = std::max ({ hardwareOutputChannels() / 2, sPair, 2 });

            for (int n = 1; n <= pairs; ++n)
            {
                const int id = sendPairId (n);
                list.add (hardwareOutputName (n), id, id == s || ! inSet (cables.inputs, sendOutputPairLabel (id)));
            }
        }

        // An empty box reports 0, which is raised to the "none" entry.
        list.fill (box, std::max (s, RoutingId::noSend));

        // Recorded at once, so the loop checks of the following rows take this row's new bus into
        // account.
        if (auto* record = ownCachedRecord (strip))
            record->sendBuses[(size_t) row] = decodeSendId (std::max (s, RoutingId::noSend));
    }

    routingReadsChanged (strip);
}

//==============================================================================
juce::String inputSourceName (int id)
{
    int n = 0;

    switch (decodeSourceId (id, n))
    {
        case SourceKind::inputChannel:
            // A name given by the user wins over the port's display name.
            if (auto name = userPortName (IoNames::inputChannel, n); name.isNotEmpty())
                return name;
            return portDisplayName (IoNames::inputChannel, n);
        case SourceKind::inputPair:
            if (auto name = userPortName (IoNames::inputPair, n); name.isNotEmpty())
                return name;
            return portDisplayName (IoNames::inputPair, n);
        case SourceKind::bus:         return busDisplayName (n);
        case SourceKind::samplePads:  return "Sample Pads";
        case SourceKind::application: return appCaptureSourceName (n);
        case SourceKind::player:      return "Player";
        case SourceKind::auxStrip:
            // The provider, once set, has the last word; the plain "Aux 3" form is used only
            // without one.
            if (auto& provider = auxNameProvider())
                return provider (n);
            return "Aux " + juce::String (n);
        case SourceKind::none:
        default:
            break;
    }

    // Reached for the "none" source and for ids that decode to nothing known.
    return translate ("None");
}

juce::String appCaptureSourceName (std::int32_t hash)
{
    const auto& map = appNameMap();
    const auto found = map.find ((AppHash) hash & 0x0FFFFFFFu);

    if (found == map.end())
        return translate ("Application (unknown)");

    if (found->second.present)
        return found->second.name;

    return translate ("{1} (not running)", found->second.name);
}

juce::String hardwareOutputName (int pair)
{
    if (auto name = userPortName (IoNames::outputPair, pair); name.isNotEmpty())
        return name;

    // Both channels of the pair need a name from the device; otherwise pair 3 reads "HW Out 5-6".
    if (deviceChannelName (false, 2 * pair - 1).isNotEmpty() && deviceChannelName (false, 2 * pair).isNotEmpty())
        return portDisplayName (IoNames::outputPair, pair);

    return translate ("HW Out {1}-{2}", juce::String (2 * pair - 1), juce::String (2 * pair));
}

// Sends to a bus and empty sends give an empty label, which inSet() and the collection in
// cableUsage() ignore.
juce::String sendOutputPairLabel (int sendId)
{
    if (const auto pair = sendOutputPairIndex (sendId); pair > 0)
        return hardwareChannelLabel (false, 2 * pair - 1);

    return {};
}

juce::String hardwareChannelLabel (bool isInput, int channel)
{
    if (auto& provider = channelNameProvider())
        return provider (isInput, channel);

    return {};
}

CableUsage cableUsage (ChannelStrip& strip)
{
    // Without a provider no channel has a cable name: nothing to collect.
    if (! channelNameProvider())
        return {};

    // The routes may refer to this local object, so it has to live as long as they are used.
    SiblingRoutes scratch;
    auto& routes = siblingRoutesOf (strip, scratch);

    // The names are collected once per set of routes; where routes are shared between calls, later
    // ones reuse them.
    if (! routes.cablesRead)
    {
        auto collect = [] (std::set<juce::String>& set, const juce::String& name)
        {
            if (name.isNotEmpty())
                set.insert (name);
        };

        for (const auto& r : routes.strips)
        {
            int n = 0;
            const auto kind = decodeSourceId (r.inputId, n);

            if (kind == SourceKind::inputChannel)
                collect (routes.cableInputs, hardwareChannelLabel (true, n));
            else if (kind == SourceKind::inputPair)
                collect (routes.cableInputs, hardwareChannelLabel (true, 2 * n - 1));

            // Here too a pair is entered by its first channel only, the one the candidate lists
            // look up.
            if (const auto channel = firstOutputChannelOf (r.outputId); channel > 0)
                collect (routes.cableOutputs, hardwareChannelLabel (false, channel));

            for (auto extra : r.outputExtra)
                if (const auto channel = firstOutputChannelOf (extra); extra > 0 && channel > 0)
                    collect (routes.cableOutputs, hardwareChannelLabel (false, channel));

            for (auto id : r.sendIds)
                collect (routes.cableOutputs, sendOutputPairLabel (id));
        }

        routes.cablesRead = true;
    }

    return { routes.cableInputs, routes.cableOutputs };
}

// Returns the sum buses above 256 and the given bus if it is above 256, sorted and without
// repeats. Lower numbers are left to the plain bus run: sums 257 and 300 with bus 300 give 257,
// 300, while bus 12 adds nothing.
std::vector<int> busNumbersWith (int bus)
{
    std::vector<int> numbers;

    for (auto& entry : listSumBuses())
        if (entry.first > 256)
            numbers.push_back (entry.first);

    if (bus > 256)
        numbers.push_back (bus);

    std::sort (numbers.begin(), numbers.end());
    // std::unique removes only neighbouring repeats, so the sort must come first.
    numbers.erase (std::unique (numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

//==============================================================================
std::vector<KeyOption> sidechainSourceOptions (ChannelStrip& strip, int slot)
{
    std::vector<KeyOption> options;
    options.push_back ({ 0, translate ("Internal"), true });

    auto add = [&] (int id, const juce::String& label)
    {
        // A source without a label is left out, while one that would close a loop is listed as
        // disabled.
        if (label.isNotEmpty())
            options.push_back ({ id, label, ! routingLoopCheck (strip, 0, 0, 0, slot, id) });
    };

    for (auto* s : siblingStrips (strip))
        if (s != &strip && isAudioInstrumentOrAux (*s))
            add ((int) s->getType() * 100 + s->getIndex() + 1, s->channelName);

    // Stays 0 when the slot is out of range or empty, or its effect has no key parameter.
    int key = 0;
    if (slot >= 0 && slot < ChannelStrip::numInsertSlots)
        if (auto& effect = strip.insertEffects[(size_t) slot]; effect != nullptr && effect->keyParamIndex() >= 0)
            key = roundedKeySource (*effect);

    // Key 5012 means bus 12 and extends the list to 12 buses; key 5003 or a strip's key leaves it
    // at 4.
    const int buses = key >= 5005 && key <= 5256 ? key - 5000 : 4;

    for (int n = 1; n <= buses; ++n)
        add (5000 + n, busDisplayName (n));

    // Key 5300 passes bus 300, so it is offered even if it is no longer among the sum buses;
    // smaller bus numbers are ignored by busNumbersWith().
    for (auto n : busNumbersWith (key >= 5000 ? key - 5000 : 0))
        add (5000 + n, busDisplayName (n));

    return options;
}

juce::String sidechainSourceName (ChannelStrip& strip, int id)
{
    if (id <= 0)
        return translate ("Internal");

    if (id <= 4999)
    {
        for (auto* s : siblingStrips (strip))
            if (s != &strip && (int) s->getType() * 100 + s->getIndex() + 1 == id)
                return s->channelName;

        // The strip behind the id is gone, or it is the asking strip itself.
        return {};
    }

    // Covers buses 1 to 384; a higher id gives an empty name.
    if (id >= 5001 && id <= 5384)
        return busDisplayName (id - 5000);

    return {};
}

//==============================================================================
juce::String& lastRoutingSignature()
{
    // Shared by all strips in the program, because the signature describes a whole set of siblings
    // and not one strip.
    static juce::String signature;
    return signature;
}

juce::String routingSignatureText (ChannelStrip& strip)
{
    juce::String text;
    text.preallocateBytes (64 * 64);

    for (auto* s : siblingStrips (strip))
    {
        // Aux and master names are part of the signature because other strips show them in their
        // lists, so a rename must trigger a rebuild.
        if (isType (*s, Type::aux) || isType (*s, Type::master))
            text << s->channelName << "/";

        // A strip of type 2, index 3, input 9, output 10 and first sends 1 and 2 begins
        // "2:3:9:10,1,2".
        text << (int) s->getType() << ":" << s->getIndex() << ":" << selectedIdOf (s->inputBox) << ":"
             << selectedIdOf (s->outputBox);

        for (auto& box : s->sendBoxes)
            text << "," << selectedIdOf (box);

        for (auto& effect : s->insertEffects)
        {
            if (effect == nullptr || effect->keyParamIndex() < 0)
                continue;

            text << ";" << roundedKeySource (*effect);

            // Negative entries are skipped as unused.
            for (auto extra : effect->extraKeySources)
                if (extra >= 0)
                    text << ";" << extra;
        }

        text << "|";
    }

    // A sum bus that appears, goes or changes its name also alters the text, since the bus lists
    // show it.
    for (auto& [number, name] : listSumBuses())
        text << "S" << number << "=" << name << "|";

    return text;
}

void routingSignature (ChannelStrip& strip)
{
    auto text = routingSignatureText (strip);

    // An unchanged text ends the call here, so frequent calls cost one text comparison and no
    // rebuild.
    if (text == lastRoutingSignature())
        return;

    // Stored before the rebuild starts, so it describes the state that triggered it. If the
    // rebuild itself replaces an id, the next call sees a different text and rebuilds once more.
    lastRoutingSignature() = std::move (text);

    // The strips of a mixer are rebuilt by the paced queue; a strip on its own at once.
    if (strip.getParentComponent() == nullptr)
    {
        // Zero ids and a null send array keep the selections the boxes have now.
        buildRoutingCandidates (strip, 0, 0, false);
        rebuildSendBoxes (strip, nullptr, false);
        return;
    }

    // All siblings are queued, not just this strip, because a change in one route can enable or
    // disable entries in the others' lists.
    for (auto* s : siblingStrips (strip))
        queueListRebuild (*s, true);
}

} // namespace ondrel
