// Channel Sum stacks: member strips feed one summing bus (257..384) that an Aux strip,
// the head, takes as its input. Making, releasing, folding and repairing them.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripSelection.h"

#include <algorithm>
#include <map>
#include <set>

namespace ondrel
{
namespace
{
using Type = ChannelStrip::ChannelType;

constexpr int firstSumBus = 257;
constexpr int lastSumBus = 384;
constexpr int masterDestination = 1;

bool canJoinStack (const ChannelStrip& strip)
{
    const auto type = strip.getType();
    return type == Type::audio || type == Type::instrument || type == Type::aux;
}

bool isRemoved (const ChannelStrip& strip)
{
    return strip.engineChannel.removed.load (std::memory_order_relaxed);
}

int inputBusOf (const ChannelStrip& strip)
{
    return busIndexOfSourceId (strip.inputBox.getSelectedId());
}

int outputBusOf (const ChannelStrip& strip)
{
    return busIndexOfDestinationId (strip.outputBox.getSelectedId());
}

/** Whether the strip is a valid head of bus `bus`: a head of that bus, an Aux strip fed by it. */
bool headsBus (const ChannelStrip& strip, int bus)
{
    return strip.stackHead && strip.stackOf == bus && strip.getType() == Type::aux && inputBusOf (strip) == bus;
}

/** The first valid head of each bus, in list order. */
std::map<int, ChannelStrip*> firstHeads (const juce::OwnedArray<ChannelStrip>& strips)
{
    std::map<int, ChannelStrip*> heads;
    for (auto* strip : strips)
        if (strip->stackHead && strip->stackOf > 0 && headsBus (*strip, strip->stackOf))
            heads.emplace ((int) strip->stackOf, strip);

    return heads;
}

/** Whether the strip draws a stack frame: a head, or a member with its place in a stack. */
bool drawsStackFrame (const ChannelStrip& strip)
{
    return strip.stackHead || (strip.stackOf > 0 && strip.stackPosition > 0);
}

/** The buses a strip takes or feeds: input, output, sends and extra outputs. */
void collectBuses (const ChannelStrip& strip, std::set<int>& used)
{
    used.insert (inputBusOf (strip));
    used.insert (outputBusOf (strip));

    for (const auto& send : strip.sendBoxes)
        used.insert (decodeSendId (send.getSelectedId()));

    for (auto id : strip.outputExtra)
        used.insert (busIndexOfDestinationId (id));
}
} // namespace

//==============================================================================
void MainComponent::sumSelectedChannels()
{
    const auto viewPosition = viewport.getViewPosition();

    juce::Array<ChannelStrip*> candidates;
    for (auto* strip : selectedStrips())
        if (strip != nullptr && canJoinStack (*strip))
            candidates.addIfNotAlreadyThere (strip);

    if (candidates.size() < 2)
        return;

    std::set<int> used;
    for (auto* strip : strips)
        collectBuses (*strip, used);

    int bus = firstSumBus;
    while (bus <= lastSumBus && used.count (bus) != 0)
        ++bus;

    if (bus > lastSumBus)
        return;

    int heads = 0;
    for (auto* strip : strips)
        if (strip->stackHead)
            ++heads;

    // The head's fields come first, so the bus is listed by the time its input is set.
    auto& head = *addChannel (Type::aux);
    head.stackHead = true;
    head.stackOf = bus;
    head.setInputId (sourceIdForBus (bus));
    head.setChannelName (translate ("Sum {1}", juce::String (heads + 1)));

    ++routingBatchDepth();
    for (auto* member : candidates)
    {
        member->stackPrevOut = member->outputBox.getSelectedId();
        member->outputExtra.fill (0);
        member->outputBox.getProperties().set ("extraCount", 0);
        member->repaint();
        member->setOutputId (destinationIdForBus (bus));
        member->repaint();
        member->stackOf = bus;
    }
    endRoutingBatch();

    {
        const juce::ScopedValueSetter<bool> noScroll (head.suppressAutoScroll, true);
        head.refreshInsertRowCount();
        head.refreshSendRowCount();
    }
    routingSignature (head);

    // The head takes the leftmost member's place; the members follow it in their order.
    std::vector<ChannelStrip*> members (candidates.begin(), candidates.end());
    std::sort (members.begin(), members.end(),
               [this] (ChannelStrip* a, ChannelStrip* b) { return strips.indexOf (a) < strips.indexOf (b); });
    const int position = strips.indexOf (members.front());

    strips.removeObject (&head, false);
    for (auto* member : members)
        strips.removeObject (member, false);

    strips.insert (position, &head);
    for (size_t i = 0; i < members.size(); ++i)
        strips.insert (position + 1 + (int) i, members[i]);

    clearStripSelection();
    head.setSelected (true);
    layoutStrips();
    viewport.setViewPosition (viewPosition);
    repaint();
}

void MainComponent::dissolveStack (ChannelStrip* head)
{
    if (head == nullptr || head->stackOf <= 0)
        return;

    const int bus = head->stackOf;
    for (auto* strip : strips)
    {
        if (strip == head || strip->stackOf != bus)
            continue;

        const int previous = strip->stackPrevOut;
        strip->stackOf = 0;
        strip->stackPrevOut = 0;
        strip->setOutputId (previous > 0 ? previous : masterDestination);
    }
}

void MainComponent::removeStackHead (ChannelStrip* head)
{
    if (head == nullptr || ! strips.contains (head))
        return;

    commitIfChanged();
    dissolveStack (head);
    destroyStrip (*head);
    layoutStrips();
    repaint();
}

void MainComponent::toggleStackCollapsed (ChannelStrip* head)
{
    if (head == nullptr || ! head->stackHead)
        return;

    head->stackCollapsed = ! head->stackCollapsed;
    layoutStrips();
    repaint();
}

void MainComponent::validateStacks()
{
    // The strips that drew a frame: their frames may go or change.
    std::set<ChannelStrip*> framed;
    for (auto* strip : strips)
        if (drawsStackFrame (*strip))
            framed.insert (strip);

    // 1. A member stays while a valid head of its bus exists and it still feeds the bus.
    auto heads = firstHeads (strips);
    for (auto* strip : strips)
    {
        if (strip->stackOf < 1 || strip->stackHead)
            continue;

        if (heads.count (strip->stackOf) == 0 || outputBusOf (*strip) != strip->stackOf)
        {
            strip->stackOf = 0;
            strip->stackPrevOut = 0;
        }
    }

    // 2. A head stays while it is the first valid head of its bus and has a member.
    std::map<int, int> memberCount;
    for (auto* strip : strips)
        if (strip->stackOf > 0 && ! strip->stackHead)
            ++memberCount[(int) strip->stackOf];

    for (auto* strip : strips)
    {
        if (! strip->stackHead)
            continue;

        const auto found = heads.find (strip->stackOf);
        const bool first = found != heads.end() && found->second == strip;

        if (! first || memberCount[(int) strip->stackOf] == 0)
        {
            strip->stackHead = false;
            strip->stackCollapsed = false;
            strip->stackOf = 0;
        }
    }

    // 3. The members' places in their stack, for the stack frame.
    heads = firstHeads (strips);
    std::map<int, juce::Array<ChannelStrip*>> members;
    for (auto* strip : strips)
    {
        strip->stackPosition = 0;
        if (strip->stackOf > 0 && ! strip->stackHead && heads.count (strip->stackOf) != 0)
            members[(int) strip->stackOf].add (strip);
    }

    for (auto& [bus, list] : members)
    {
        if (list.size() == 1)
        {
            list.getFirst()->stackPosition = 4;
            continue;
        }

        for (int i = 0; i < list.size(); ++i)
            list[i]->stackPosition = i == 0 ? 1 : (i == list.size() - 1 ? 3 : 2);
    }

    // 4. Members of a collapsed stack are hidden (and leave the selection); the rest show.
    for (auto* strip : strips)
    {
        if (isRemoved (*strip))
            continue;

        const auto head = strip->stackHead ? heads.end() : heads.find (strip->stackOf);
        const bool hide = strip->stackOf > 0 && head != heads.end() && head->second->stackCollapsed;

        if (strip->isVisible() == hide)
            strip->setVisible (! hide);

        if (hide && strip->isSelected())
            strip->setSelected (false);

        // A frame follows its siblings (the head's colour, the members shown), so every
        // strip that draws one, or drew one, is drawn again; the others are left alone.
        if (drawsStackFrame (*strip) || framed.count (strip) != 0)
            strip->repaint();
    }

    // 5.
    if (! strips.isEmpty())
        routingSignature (*strips.getFirst());
}

} // namespace ondrel
