// The mixer's channels: adding strips, the default set, the Group and Aux strips made on
// demand, duplicating, deleting with its fade and timed removal, the wizard's requests
// and the side-chain remap of imported channels.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/InsertEffects.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/state/StripEntry.h"
#include "strip/StripSelection.h"
#include "ui/Announce.h"
#include "ui/WindowPlacement.h"

#include <algorithm>
#include <set>

namespace ondrel
{
namespace
{
using Type = ChannelStrip::ChannelType;

// Creates, places, copies and removes the mixer's channel strips. insertStrip and destroyStrip are
// the common way in and out of the owning list, and the callers see to layout and selection.
// Deletion runs in stages: the strips are marked and hidden at once, then destroyed after a delay
// in short time slices. Requested tracks are likewise made in batches. Both kinds of work keep
// their progress in a shared job that travels from one delayed step to the next.
constexpr int removalDelayMs = 30;
// Time budget of one removal step. It is checked before each strip, so a single slow destruction
// can overrun it.
constexpr double removalSliceMs = 10.0;
constexpr int stepGapMs = 1;
// A request for 20 tracks is made as 8, 8 and 4, with the message loop running in between.
constexpr int channelsPerCreationStep = 8;

bool isFirstMaster (const ChannelStrip& strip)
{
    return strip.getType() == Type::master && strip.getIndex() <= 1;
}

// An entry that is not an object is left as it is. Otherwise the change reaches the object itself,
// since a var only refers to it.
void setEntryProperty (juce::var& entry, const juce::Identifier& key, const juce::var& value)
{
    if (auto* object = entry.getDynamicObject())
        object->setProperty (key, value);
}
} // namespace

//==============================================================================
struct MainComponent::RemovalJob
{
    // Runs parallel to generations: entry i of both belongs to the same strip. The pointers are
    // safe ones because a strip can disappear between two steps.
    juce::Array<juce::Component::SafePointer<ChannelStrip>> strips;
    std::vector<int> generations;   ///< the state generation each strip was left with
    int next = 0;
    std::function<void()> done;
};

// The requests are copied into the job, since the later steps run after applyTrackRequests has
// returned. current and madeForCurrent together say where the next step goes on.
struct MainComponent::CreationJob
{
    std::vector<NewTrackRequest> requests;
    size_t current = 0;
    int madeForCurrent = 0;
    juce::Array<juce::Component::SafePointer<ChannelStrip>> made;
};

//==============================================================================
int remapImportedKeySource (int id, const std::map<std::pair<int, int>, int>& imported)
{
    // Ids above 4999 are not tied to an imported strip: they pass unchanged up to 5256 and are
    // dropped as -1 from 5257.
    if (id > 4999)
        return id >= 5257 ? -1 : id;

    // Lower ids hold type * 100 + zero-based index + 1. Id 203 gives type 2 and index 2; if the
    // map sends that pair to 6, the result is 6 + 200 + 1 = 207. A pair that was not imported
    // gives -1.
    const int type = (id - 1) / 100;
    const int oldIndex = (id - 1) % 100;
    const auto found = imported.find ({ type, oldIndex });
    return found != imported.end() ? found->second + type * 100 + 1 : -1;
}

//==============================================================================
int MainComponent::nextIndexOf (ChannelStrip::ChannelType type) const
{
    // Gaps are not filled: with indices 1 and 3 the next is 4. A type without strips starts at 1.
    int highest = 0;
    for (auto* strip : strips)
        if (strip->getType() == type)
            highest = juce::jmax (highest, strip->getIndex());

    return highest + 1;
}

int MainComponent::hardwareInputCount() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getInputChannelNames().size();

    // With no device open, eight channels are assumed.
    return 8;
}

int MainComponent::hardwareOutputCount() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getOutputChannelNames().size();

    return 8;
}

// Takes ownership of the strip and hands back a reference that stays valid while the list holds
// it. The position is limited to the list, so a value past the end appends. No layout happens
// here; a caller that needs it at once must call layoutStrips.
ChannelStrip& MainComponent::insertStrip (int position, std::unique_ptr<ChannelStrip> strip)
{
    auto& s = *strip;
    strips.insert (juce::jlimit (0, strips.size(), position), strip.release());
    s.setVisible (true);
    stripContainer.addAndMakeVisible (s);
    setupStripCallbacks (s);
    return s;
}

void MainComponent::destroyStrip (ChannelStrip& strip)
{
    // A drag that involves this strip is given up as a whole before the deletion, so that no drag
    // state still points to the deleted strip.
    if (draggedStrip == &strip || movingStrips.contains (&strip))
    {
        draggedStrip = nullptr;
        movingStrips.clear();
        moveStartPositions.clear();
        dropSlot = -1;
        repaint();
    }

    // The second argument deletes the object as well as taking it off the list.
    strips.removeObject (&strip, true);
}

int MainComponent::freeMasterOutput (const ChannelStrip& master) const
{
    // The master itself is left out, because addChannel has already inserted it when it asks for
    // an output.
    std::set<int> used;
    for (auto* strip : strips)
        if (strip != &master && strip->getType() == Type::master)
            used.insert (strip->outputBox.getSelectedId());

    const int outputs = hardwareOutputCount();
    const int pairs = outputs / 2;

    // Finds the lowest pair in use; 0 means that none is, and the search below then begins at pair
    // 1.
    int firstUsed = 0;
    for (int p = 1; p <= pairs && firstUsed == 0; ++p)
        if (used.count (destinationIdForOutputPair (p)) != 0)
            firstUsed = p;

    for (int k = 0; k < pairs; ++k)
    {
        // Starts just after the first used pair and wraps round. With 8 outputs there are 4 pairs:
        // if pair 3 is the lowest in use, the order tried is 4, 1, 2, 3.
        const int id = destinationIdForOutputPair ((firstUsed + k) % juce::jmax (pairs, 1) + 1);
        if (used.count (id) == 0)
            return id;
    }

    // With every pair taken, or fewer than two outputs, a single channel is tried. Only when those
    // ids are taken too does the default output serve.
    for (int c = 1; c <= outputs; ++c)
        if (used.count (destinationIdForOutputChannel (c)) == 0)
            return destinationIdForOutputChannel (c);

    return defaultMasterOutput();
}

//==============================================================================
ChannelStrip* MainComponent::addChannel (ChannelStrip::ChannelType type)
{
    const int index = nextIndexOf (type);
    const int n = strips.size();
    int position = n;

    // A new strip goes right of the last selected one, or left of it if that one is a master.
    // Without a selection it goes before a master at the end of the list. New masters are
    // appended.
    if (type != Type::master)
    {
        int lastSelected = -1;
        for (int i = 0; i < n; ++i)
            if (strips[i]->isSelected())
                lastSelected = i;

        if (lastSelected >= 0)
            position = strips[lastSelected]->getType() == Type::master ? lastSelected : lastSelected + 1;
        else if (n > 0 && strips.getLast()->getType() == Type::master)
            position = n - 1;
    }

    auto& strip = insertStrip (position, std::make_unique<ChannelStrip> (type, index));

    if (type == Type::master)
    {
        // The first master takes the default output; later ones look for an output no other master
        // uses.
        const int output = index >= 2 ? freeMasterOutput (strip) : defaultMasterOutput();

        if (index >= 2)
            strip.setChannelName (translate ("Master {1}", juce::String (index)));

        strip.setOutputId (output);
    }

    // The new strip becomes the only selected one. Repeated calls for non-master types therefore
    // line up from left to right, which runCreationStep and its batches build on.
    clearStripSelection();
    strip.setSelected (true);
    layoutStrips();
    viewport.setViewPosition (strip.getX(), viewport.getViewPositionY());
    return &strip;
}

void MainComponent::buildDefaultChannels()
{
    // Each strip goes to the end of the list, so the order of the loops below is the order on
    // screen: five Audio strips, four Aux strips, one Master.
    const auto append = [this] (Type type, int index) -> ChannelStrip&
    {
        return insertStrip (strips.size(), std::make_unique<ChannelStrip> (type, index));
    };

    // Sends 1-4 of every Audio strip feed buses 1-4.
    const std::array<int, ChannelStrip::numSendSlots> busSends { sendIdForBus (1), sendIdForBus (2), sendIdForBus (3),
                                                                sendIdForBus (4) };
    for (int i = 1; i <= 5; ++i)
    {
        auto& strip = append (Type::audio, i);
        rebuildSendBoxes (strip, &busSends, false);

        // The fifth Audio strip is the one fed by the sample pads.
        if (i == 5)
        {
            strip.setInputId (RoutingId::samplePadsSource);
            strip.setChannelName ("Sample Pad");
            strip.padsChannel = true;
        }
    }

    for (int n = 1; n <= 4; ++n)
        append (Type::aux, n).setInputId (sourceIdForBus (n));

    append (Type::master, 1);

    // Only buses without a name get one, so names given by the user stay.
    for (int bus = 1; bus <= 4; ++bus)
        if (userPortName (IoNames::bus, bus).isEmpty())
            setUserPortName (IoNames::bus, bus, "Aux " + juce::String (bus));
}

void MainComponent::ensureGroupChannel (int group)
{
    // Zero and negative numbers mean no group. The method can be called repeatedly for the same
    // group, as an existing strip ends it early.
    if (group <= 0)
        return;

    int firstMaster = strips.size();
    // Running backwards leaves firstMaster at the leftmost master. For Audio, Master, Master it
    // ends as 1, and the group is inserted there. Without a master it stays at the end of the
    // list.
    for (int i = strips.size(); --i >= 0;)
    {
        const auto* strip = strips[i];
        if (strip->getType() == Type::group && strip->getIndex() == group)
            return;
        if (strip->getType() == Type::master)
            firstMaster = i;
    }

    auto& strip = insertStrip (firstMaster, std::make_unique<ChannelStrip> (Type::group, group));
    const auto userName = userPortName (IoNames::group, group);
    strip.setChannelName (userName.isNotEmpty() ? userName : translate ("Group {1}", juce::String (group)));

    layoutStrips();
    repaint();

    if (isScreenReaderActive())
        announce (translate ("Group {1} channel made", juce::String (group)));
}

void MainComponent::ensureAuxForBus (int bus)
{
    if (bus < 1 || bus > 256)
        return;

    const int input = sourceIdForBus (bus);
    int lastMaster = strips.size();

    for (int i = 0; i < strips.size(); ++i)
    {
        // A strip of any type that already takes this bus as its input is enough; no second one is
        // made.
        if (strips[i]->inputBox.getSelectedId() == input)
            return;
        if (strips[i]->getType() == Type::master)
            lastMaster = i;
    }

    // The strip index is the next free Aux index and need not match the bus: bus 7 can feed the
    // strip with index 5, whose fallback name is then "Aux 7".
    auto& strip = insertStrip (lastMaster, std::make_unique<ChannelStrip> (Type::aux, nextIndexOf (Type::aux)));
    const auto userName = userPortName (IoNames::bus, bus);
    strip.setChannelName (userName.isNotEmpty() ? userName : translate ("Aux {1}", juce::String (bus)));
    strip.setInputId (input);
    strip.repaint();

    layoutStrips();
    repaint();
}

void MainComponent::duplicateSelectedChannels()
{
    // Collected before anything is added, because addChannel replaces the selection with each new
    // strip.
    juce::Array<ChannelStrip*> sources;
    for (auto* strip : strips)
        if (strip->isSelected())
            sources.add (strip);

    if (sources.isEmpty())
        return;

    // Edits still pending are committed first, so that they do not mix with the duplication.
    commitIfChanged();

    juce::Array<ChannelStrip*> copies;
    for (auto* source : sources)
    {
        auto* copy = addChannel (source->getType());
        // Remembered because reading the source's entry below also brings in the source's output,
        // and a copied master is meant to keep the one addChannel found for it.
        const int chosenOutput = copy->outputBox.getSelectedId();

        auto entry = writeStripEntry (*source);
        // The copy takes over the source's state, but starts outside its group and without solo.
        setEntryProperty (entry, "group", 0);
        setEntryProperty (entry, "solo", false);
        setEntryProperty (entry, "name", source->channelName + " copy");
        readStripEntry (*copy, entry);

        if (copy->getType() == Type::master)
        {
            copy->setOutputId (chosenOutput);
            copy->setChannelName (translate ("Master {1}", juce::String (copy->getIndex())));
        }

        // Taken off the list without being deleted, then put back directly right of its source.
        // The source's position is looked up after the removal, since that may have shifted it.
        strips.removeObject (copy, false);
        strips.insert (strips.indexOf (source) + 1, copy);
        copies.add (copy);
    }

    // Laid out first, because the scrolling below needs the final bounds of the copies.
    layoutStrips();
    clearStripSelection();
    for (auto* copy : copies)
        copy->setSelected (true);

    selectionAnchor() = copies.getFirst();
    viewport.scrollToShow (copies.getFirst()->getBounds());
}

//==============================================================================
void MainComponent::deleteSelectedChannel()
{
    const auto selection = selectedStrips();
    if (selection.isEmpty())
        return;

    const auto options = juce::MessageBoxOptions().withAssociatedComponent (this);

    // One first master in the selection refuses the whole deletion, not just that strip.
    for (auto* strip : selection)
        if (isFirstMaster (*strip))
        {
            showAlertAtPointer (options.withIconType (juce::MessageBoxIconType::WarningIcon)
                                    .withTitle (translate ("Cannot Delete"))
                                    .withMessage (translate ("The first Master channel cannot be deleted."))
                                    .withButton ("OK"),
                                nullptr);
            return;
        }

    const auto message = selection.size() == 1
                             ? translate ("Delete channel \"{1}\"?", selection.getFirst()->channelName)
                             : translate ("Delete {1} channels?", juce::String (selection.size()));

    // The answer may come after some of the strips went another way.
    juce::Array<juce::Component::SafePointer<ChannelStrip>> list;
    for (auto* strip : selection)
        list.add (strip);

    showAlertAtPointer (options.withIconType (juce::MessageBoxIconType::QuestionIcon)
                            .withTitle (translate ("Delete Channel"))
                            .withMessage (message)
                            .withButton (translate ("Delete"))
                            .withButton (translate ("Cancel")),
                        [safe = juce::Component::SafePointer<MainComponent> (this), list] (int result)
                        {
                            if (result == 1 && safe != nullptr)
                                safe->removeConfirmedChannels (list);
                        });
}

void MainComponent::removeConfirmedChannels (const juce::Array<juce::Component::SafePointer<ChannelStrip>>& list)
{
    // An edit not yet in the undo history stays apart from the removal.
    commitIfChanged();

    // Strips that were deleted or left the list while the question was open are passed over.
    juce::Array<ChannelStrip*> doomed;
    for (const auto& strip : list)
        if (strip != nullptr && strips.contains (strip.getComponent()))
            doomed.add (strip.getComponent());

    // Stacks are dissolved while their head strip still exists.
    for (auto* strip : doomed)
        if (strip->stackHead)
            dissolveStack (strip);

    // Surviving strips let go of a group that is about to vanish. Doomed strips are skipped, as
    // their routing goes with them.
    for (auto* group : doomed)
        if (group->getType() == Type::group)
            for (auto* strip : strips)
                if (! doomed.contains (strip))
                    strip->dropOutputDestination (group->getIndex());

    fadeOutThenRemove (doomed, [safe = juce::Component::SafePointer<MainComponent> (this)]
                       {
                           if (safe != nullptr)
                               safe->layoutStrips();
                       });
    // The layout runs now, with the strips hidden, and again through the callback once they are
    // destroyed.
    layoutStrips();
}

void MainComponent::fadeOutThenRemove (const juce::Array<ChannelStrip*>& list, std::function<void()> done)
{
    // Nothing to remove: the callback runs at once, before this method returns.
    if (list.isEmpty())
    {
        if (done)
            done();
        return;
    }

    auto job = std::make_shared<RemovalJob>();
    job->done = std::move (done);

    for (auto* strip : list)
    {
        auto& channel = strip->engineChannel;

        // Effects are handed over only if this mixer's engine is the current one; otherwise they
        // stay in their strips and are destroyed with them.
        if (AudioEngine::current() == &engine)
            for (size_t k = 0; k < (size_t) ChannelStrip::numInsertSlots; ++k)
            {
                auto& effect = strip->insertEffects[k];
                // Bypassed effects and those without a ringing tail also stay in the strip.
                if (effect == nullptr || channel.insertBypass[k].load() || ! hasRingingTail (effect->typeId()))
                    continue;

                // The audio thread loses the slot before the effect leaves the strip; the
                // editor, which would outlive the effect, goes with it.
                channel.inserts[k].store (nullptr);
                strip->insertEditors[k].reset();
                // The tail is passed on with the strip's fader level, or with 0 when the strip is
                // muted. Ownership of the effect moves to the engine on the next line.
                const float gain = channel.mute.load() ? 0.0f : channel.fader.load();
                engine.retireObjectSoon (std::move (effect), gain);
            }

        channel.removed.store (true);
        // fetch_add returns the old value, so the sum is the new one. If the count goes from 4 to
        // 5, the job keeps 5; should anything raise it again before the removal, the numbers
        // differ and the strip is spared.
        const int generation = channel.generation.fetch_add (1) + 1;
        strip->setVisible (false);

        job->strips.add (strip);
        job->generations.push_back (generation);
    }

    // Until the delay is over the strips remain in the list, hidden and marked as removed.
    callAfterDelay (removalDelayMs, [safe = juce::Component::SafePointer<MainComponent> (this), job]
                    {
                        if (safe != nullptr)
                            safe->runRemovalStep (job);
                    });
}

void MainComponent::runRemovalStep (std::shared_ptr<RemovalJob> job)
{
    const double start = clock.millisecondCounterHiRes();

    while (job->next < job->strips.size() && clock.millisecondCounterHiRes() - start < removalSliceMs)
    {
        // Advanced before the strip is examined, so a strip that is passed over is not tried
        // again.
        const int i = job->next++;
        auto* strip = job->strips.getReference (i).getComponent();

        // A strip the scene code took back keeps its channel and its place.
        if (strip != nullptr && strips.contains (strip) && strip->engineChannel.removed.load()
            && strip->engineChannel.generation.load() == job->generations[(size_t) i])
            destroyStrip (*strip);
    }

    if (job->next < job->strips.size())
    {
        callAfterDelay (stepGapMs, [safe = juce::Component::SafePointer<MainComponent> (this), job]
                        {
                            if (safe != nullptr)
                                safe->runRemovalStep (job);
                        });
        return;
    }

    // Reached once per job, after the last strip has been handled.
    if (job->done)
        job->done();
}

//==============================================================================
void MainComponent::applyTrackRequests (const std::vector<NewTrackRequest>& requests)
{
    auto job = std::make_shared<CreationJob>();
    job->requests = requests;
    // The first batch is made directly, before this method returns; only further batches wait for
    // the timer.
    runCreationStep (job);
}

void MainComponent::runCreationStep (std::shared_ptr<CreationJob> job)
{
    int madeNow = 0;

    while (madeNow < channelsPerCreationStep && job->current < job->requests.size())
    {
        const auto& request = job->requests[job->current];
        // A request with an unknown type makes nothing and is stepped over below.
        const bool knownType = request.type >= (int) Type::audio && request.type <= (int) Type::master;

        if (knownType && job->madeForCurrent < request.count)
        {
            const auto type = (Type) request.type;
            // Counts from 0 within the request, so the first strip gets offset 0 and the following
            // ones move on from the requested input and output. The count survives a break between
            // batches.
            const int k = job->madeForCurrent;
            auto* strip = addChannel (type);
            job->made.add (strip);

            // Masters keep the output that addChannel chose for them.
            if (type != Type::master)
            {
                strip->setInputId (offsetInputId (request.inputId, k, request.inputAscending, hardwareInputCount()));
                strip->setOutputId (offsetOutputId (request.outputId, k, request.outputAscending, hardwareOutputCount()));

                int index = 0;
                const auto kind = decodeSourceId (strip->inputBox.getSelectedId(), index);
                // Read back from the input box, so the test applies to what was really set. An Aux
                // strip accepts a bus or no input; anything else is reset to no input.
                if (type == Type::aux && kind != SourceKind::bus && kind != SourceKind::none)
                    strip->setInputId (RoutingId::noInputSource);
            }

            ++job->madeForCurrent;
            ++madeNow;
        }

        // Also moves past a request whose count is zero or negative, which would otherwise hold
        // the loop on the same entry.
        if (! knownType || job->madeForCurrent >= request.count)
        {
            ++job->current;
            job->madeForCurrent = 0;
        }
    }

    if (job->current < job->requests.size())
    {
        callAfterDelay (stepGapMs, [safe = juce::Component::SafePointer<MainComponent> (this), job]
                        {
                            if (safe != nullptr)
                                safe->runCreationStep (job);
                        });
        return;
    }

    // addChannel left only the newest strip selected; now the whole batch is, apart from strips
    // deleted in the meantime.
    clearStripSelection();
    for (auto& strip : job->made)
        if (strip != nullptr)
            strip->setSelected (true);

    if (auto* first = job->made.isEmpty() ? nullptr : job->made.getFirst().getComponent())
        viewport.setViewPosition (first->getX(), viewport.getViewPositionY());
}

//==============================================================================
// Channel-area answers to the hooks and settings

juce::String MainComponent::stripNameOf (int channelType, int index) const
{
    // An empty name is returned when no strip matches.
    for (auto* strip : strips)
        if ((int) strip->getType() == channelType && strip->getIndex() == index)
            return strip->channelName;

    return {};
}

std::vector<std::pair<int, juce::String>> MainComponent::summingBusNames() const
{
    std::vector<std::pair<int, juce::String>> names;
    // Only a stack head with a positive bus number in stackOf counts here.
    for (auto* strip : strips)
        if (strip->stackHead && strip->stackOf > 0)
            names.emplace_back ((int) strip->stackOf, strip->channelName);

    return names;
}

void MainComponent::applyDefaultMasterOutputToMasters()
{
    // Further masters keep the outputs they have.
    for (auto* strip : strips)
        if (strip->getType() == Type::master && strip->getIndex() <= 1)
            strip->setOutputId (defaultMasterOutput());
}

void MainComponent::refreshStripMidiInputBoxes()
{
    for (auto* strip : strips)
        strip->refreshMidiInputBox();
}

juce::Array<int> MainComponent::stripWidths() const
{
    juce::Array<int> widths;
    for (auto* strip : strips)
        widths.add (strip->ownWidth);

    return widths;
}

void MainComponent::queueFullListRebuildOfStrips()
{
    for (auto* strip : strips)
        queueListRebuild (*strip, true);
}

} // namespace ondrel
