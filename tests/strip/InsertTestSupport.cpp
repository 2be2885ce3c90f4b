/*
 * Provides the fakes the insert tests run on: an effect, a plug-in host, a recorder for alerts and
 * editor windows, and an engine on a test device. Most of them install themselves in a
 * program-wide hook when constructed and take themselves out when destroyed, so their lifetime
 * decides what the strips talk to. A plug-in load enters through createEffectAsync, waits in a
 * queue and leaves through completeNext; a preparation can be held in the same way.
 */
#include "InsertTestSupport.h"

#include "effects/framework/EffectRegistry.h"
#include "engine/BeatClock.h"

#include <utility>

namespace ondrel::test
{

FakeInsert::FakeInsert (int t, juce::String n, int p) : type (t), effectName (std::move (n)), params (p)
{
    initParamValues();
}

FakeInsert::~FakeInsert()
{
    // The counter belongs to whoever made the effect, so it can be read after the effect is gone.
    // An effect without one is not counted.
    if (deletions != nullptr)
        ++*deletions;
}

const ParamDef* FakeInsert::paramDef (int i) const
{
    // Static, so the returned pointers stay valid. Index 0 is the key source and any other index
    // gets the same level parameter.
    static const ParamDef key { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" };
    static const ParamDef level { "Level", -1.0f, 1.0f, 0.0f, "" };
    return i == 0 ? &key : &level;
}

void FakeInsert::process (float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Added to the signal, so even silence comes out as the tail's value and a test can see
        // the effect at the output.
        l[i] += tail;
        r[i] += tail;
    }
}

//==============================================================================
ScopedFakeCreators::ScopedFakeCreators (std::vector<int> typeIds, float tail) : ids (std::move (typeIds))
{
    for (auto id : ids)
        registerEffectCreator (id, [id, tail, counter = deletions]
        {
            auto fx = std::make_unique<FakeInsert> (id, effectTypeLabel (id));
            fx->tail = tail;
            fx->deletions = counter;
            return std::unique_ptr<InsertEffect> (std::move (fx));
        });
}

ScopedFakeCreators::~ScopedFakeCreators()
{
    // Leaves an empty creator behind; one registered earlier for the same id does not come back.
    for (auto id : ids)
        registerEffectCreator (id, {});
}

//==============================================================================
FakePluginHost::FakePluginHost()
{
    setInsertPluginHost (this);
    EffectUi::setPluginSeam (this);
    // The previous hook is kept and put back by the destructor, because the new one holds this.
    previousNameHook = std::exchange (pluginEffectHooks().nameForId, [this] (int id) { return nameForId (id); });
}

FakePluginHost::~FakePluginHost()
{
    pluginEffectHooks().nameForId = std::move (previousNameHook);
    EffectUi::setPluginSeam (nullptr);
    setInsertPluginHost (nullptr);
}

void FakePluginHost::showSearch (juce::Component& box, std::function<void (int)> onPick, bool instrumentSlot, int index)
{
    lastSearch = { &box, std::move (onPick), instrumentSlot, index };
    ++searches;
}

juce::String FakePluginHost::nameForId (int id) const
{
    const auto found = names.find (id);
    return found != names.end() ? found->second : juce::String();
}

void FakePluginHost::createEffectAsync (int id, CreateCallback callback)
{
    // Noted before the check, so a request for an unknown id counts too.
    requested.push_back (id);

    if (! isKnownId (id))
    {
        // Answered on the spot and not queued, so completeNext has nothing to do for it.
        callback (nullptr, notKnownText());
        return;
    }

    waiting.push_back ({ id, std::move (callback) });

    if (immediate)
        completeNext();
}

void FakePluginHost::prepareEffectAsync (std::unique_ptr<InsertEffect> effect, double sampleRate, int blockSize,
                                        PrepareCallback done)
{
    if (! holdPrepares)
    {
        InsertPluginHost::prepareEffectAsync (std::move (effect), sampleRate, blockSize, std::move (done));
        return;
    }

    heldPrepares.push_back ({ std::move (effect), sampleRate, blockSize, std::move (done) });
}

void FakePluginHost::answerNextPrepare()
{
    if (heldPrepares.empty())
        return;

    // Taken out of the queue before done is called, as the callback may hold another preparation
    // in the same vector.
    auto next = std::move (heldPrepares.front());
    heldPrepares.erase (heldPrepares.begin());
    next.effect->prepare (next.rate, next.block);
    next.done (std::move (next.effect));
}

void FakePluginHost::completeNext (bool fail)
{
    if (waiting.empty())
        return;

    // Same order as in answerNextPrepare: the callback may start a new load, which would change
    // the queue.
    auto next = std::move (waiting.front());
    waiting.erase (waiting.begin());

    if (fail)
    {
        next.callback (nullptr, "no usable bus layout");
        return;
    }

    // The fake is built on completion, so pluginParams and rejectStates count as they are now, not
    // as they were at the request.
    auto fx = std::make_unique<FakeInsert> (next.id, nameForId (next.id), pluginParams);
    fx->deletions = deletions;
    fx->acceptsState = ! rejectStates;
    fx->state = "defaults";
    next.callback (std::move (fx), {});
}

void FakePluginHost::addInsertMenuItems (juce::PopupMenu& root, bool, const juce::PopupMenu* builtInMenu, int currentId)
{
    builtInMenuGiven = builtInMenu != nullptr;

    for (const auto& [id, name] : names)
        if (visible)
            root.addItem (id, name);

    // The last argument ticks the submenu for ids above 1 and below 0x40000000: 4 ticks it, the
    // empty slot's 1 does not.
    if (builtInMenu != nullptr)
        root.addSubMenu ("Default Plug-In", *builtInMenu, true, nullptr, currentId > 1 && currentId < 0x40000000);
}

juce::String FakePluginHost::pluginState (InsertEffect& effect)
{
    // The cast is unchecked, so the effect passed in must be a FakeInsert.
    return static_cast<FakeInsert&> (effect).state;
}

bool FakePluginHost::setPluginState (InsertEffect& effect, const juce::String& state)
{
    auto& fx = static_cast<FakeInsert&> (effect);

    // An empty state is refused as well, and a refusal leaves the old state untouched.
    if (state.isEmpty() || ! fx.acceptsState)
        return false;

    fx.state = state;
    return true;
}

//==============================================================================
InsertUiRecorder::InsertUiRecorder()
{
    setInsertAlertSink ([this] (const juce::String& title, const juce::String& message)
    {
        alertTitles.add (title);
        alertMessages.add (message);
    });
    setInsertEditorMaker ([this] (const InsertEditorRequest& request)
    {
        ++windowsMade;
        windowTitles.push_back (request.title);
        auto content = std::make_unique<juce::Component>();
        // The fixed size lets tests tell a fresh window from one whose size the strip restored.
        content->setSize (300, 200);
        return std::make_unique<EffectWindow> (request.title, std::move (content), nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

InsertUiRecorder::~InsertUiRecorder()
{
    setInsertAlertSink ({});
    setInsertEditorMaker ({});
}

//==============================================================================
InsertRig::InsertRig()
{
    host.names = { { pluginA, "Alpha" }, { pluginB, "Beta" } };
}

void InsertRig::choose (ChannelStrip& s, int slot, int id, bool tick)
{
    // The item must exist before its id is selected. The selection sends no notification, so the
    // choice does not count as the user's, and the tick makes the effect.
    s.addInsertSlotItem (slot, id, {});
    s.insertBoxes[(size_t) slot].setSelectedId (id, juce::dontSendNotification);

    if (tick)
        s.syncInsertSlots();
}

std::vector<int> InsertRig::ids (ChannelStrip& s)
{
    std::vector<int> v;
    for (auto& box : s.insertBoxes)
        v.push_back (box.getSelectedId());
    return v;
}

std::vector<int> InsertRig::types (ChannelStrip& s)
{
    // Reads the effects that are really in the slots, with 0 for none, while ids reads the
    // choosers, which run ahead while a plug-in loads.
    std::vector<int> v;
    for (auto& fx : s.insertEffects)
        v.push_back (fx != nullptr ? fx->typeId() : 0);
    return v;
}

//==============================================================================
EngineFixture::EngineFixture()
{
    clock.advanceMillis (1000.0);
    beatClock::resetToDefaults();
    engine = std::make_unique<AudioEngine> (clock);
    engine->retroRecorder.enabled = false;
    AudioEngine::setCurrent (engine.get());
    juce::BigInteger channels;
    // Bits 0 and 1, a stereo pair, used for both input and output.
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 512);
    device.start (engine.get());
}

EngineFixture::~EngineFixture()
{
    // The device stops first, so it no longer calls the engine when that is withdrawn and
    // destroyed.
    device.stop();
    AudioEngine::setCurrent (nullptr);
}

} // namespace ondrel::test
