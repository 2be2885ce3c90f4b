#pragma once

#include "FakeAudioDevice.h"
#include "ManualClock.h"
#include "StripTestSupport.h"

#include "engine/AudioEngine.h"

#include "effects/framework/EffectRegistry.h"
#include "strip/InsertEditorMaker.h"
#include "strip/InsertPluginHost.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** An effect of any type id that counts its deletion and passes audio through, or adds
    a constant (a ringing tail) when `tail` is set. */
class FakeInsert : public InsertEffect
{
public:
    FakeInsert (int type, juce::String effectName, int params = 0);
    ~FakeInsert() override;

    int typeId() const override { return type; }
    juce::String name() const override { return effectName; }
    int numParams() const override { return params; }
    const ParamDef* paramDef (int i) const override;
    void prepare (double rate, int block) override { sampleRate = rate; preparedBlock = block; }
    void reset() noexcept override {}
    void process (float* l, float* r, int n) noexcept override;
    int keyParamIndex() const override { return params > 0 ? 0 : -1; }

    int type;
    juce::String effectName;
    int params;
    int preparedBlock = 0;
    float tail = 0.0f;
    juce::String state;            ///< a hosted plug-in's state
    bool acceptsState = true;
    std::shared_ptr<int> deletions;
};

/** Registers fake creators for built-in ids for its lifetime (removed afterwards). */
struct ScopedFakeCreators
{
    explicit ScopedFakeCreators (std::vector<int> ids, float tail = 0.0f);
    ~ScopedFakeCreators();
    std::vector<int> ids;
    std::shared_ptr<int> deletions = std::make_shared<int> (0);
};

//==============================================================================
/** A plug-in host for tests: known ids with names (given to the effect registry), creation
    at once or on request; installed for the strips and the effect windows for its lifetime. */
class FakePluginHost : public InsertPluginHost
{
public:
    FakePluginHost();
    ~FakePluginHost() override;

    void createEffectAsync (int pluginId, CreateCallback callback) override;
    bool isKnownId (int id) const override { return names.count (id) > 0; }
    bool isVisibleId (int id) const override { return isKnownId (id) && visible; }
    bool isKeptOff (int id) const override { return keptOff.count (id) > 0; }
    juce::String missingFileOf (int id) const override { return missingFiles.count (id) > 0 ? missingFiles.at (id) : juce::String(); }
    void prepareEffectAsync (std::unique_ptr<InsertEffect> effect, double sampleRate, int blockSize,
                             PrepareCallback done) override;
    juce::String nameForId (int id) const;
    void noteRecent (int id) override { recent.push_back (id); }
    void addInsertMenuItems (juce::PopupMenu& root, bool instrumentSlot, const juce::PopupMenu* builtInMenu, int currentId) override;
    void showSearch (juce::Component& box, std::function<void (int)> onPick, bool instrumentSlot, int index) override;
    bool groupBuiltIn() const override { return grouped; }
    void setGroupBuiltIn (bool shouldGroup) override { grouped = shouldGroup; }
    void setMenuView (int view) override { menuView = view; }
    void setSearchEntries (std::vector<PluginSearch::Entry>&& entries) override { searchEntries = std::move (entries); }
    bool isHostedPlugin (const InsertEffect& effect) const override { return effect.typeId() >= EffectTypeId::firstPlugin; }
    juce::String pluginState (InsertEffect& effect) override;
    bool setPluginState (InsertEffect& effect, const juce::String& state) override;

    /** Completes the oldest waiting creation (with a plug-in, or none when `fail`). */
    void completeNext (bool fail = false);

    /** Answers the oldest held prepare with the effect prepared. */
    void answerNextPrepare();

    std::map<int, juce::String> names;   ///< the known plug-ins
    std::set<int> keptOff;               ///< plug-ins kept off after they stopped the program
    std::map<int, juce::String> missingFiles;   ///< known plug-ins whose file is gone, and where it was
    bool holdPrepares = false;           ///< prepares wait for answerNextPrepare (else: at once)
    struct HeldPrepare { std::unique_ptr<InsertEffect> effect; double rate; int block; PrepareCallback done; };
    std::vector<HeldPrepare> heldPrepares;
    bool immediate = true;               ///< known ids are made at once
    bool visible = true;
    bool grouped = false;
    bool rejectStates = false;           ///< new plug-ins refuse every state
    int pluginParams = 0;                ///< parameters of new plug-ins (1 = a key source)
    std::vector<int> recent;
    std::vector<int> requested;
    struct Waiting { int id; CreateCallback callback; };
    std::vector<Waiting> waiting;
    std::shared_ptr<int> deletions = std::make_shared<int> (0);
    bool builtInMenuGiven = false;
    int menuView = 0;
    std::vector<PluginSearch::Entry> searchEntries;   ///< the last built-in entries stored
    std::function<juce::String (int)> previousNameHook;

    /** The last search opened: its anchor, pick callback, instrument flag and scope. */
    struct Search
    {
        juce::Component* anchor = nullptr;
        std::function<void (int)> onPick;
        bool instrumentSlot = false;
        int scope = -1;
    };
    Search lastSearch;
    int searches = 0;
};

//==============================================================================
/** Records the alerts and the editor windows the strips make, for its lifetime. */
struct InsertUiRecorder
{
    InsertUiRecorder();
    ~InsertUiRecorder();

    juce::StringArray alertTitles, alertMessages;
    std::vector<juce::String> windowTitles;
    int windowsMade = 0;
};

//==============================================================================
constexpr int pluginA = 0x40000010;
constexpr int pluginB = 0x40000011;
constexpr int unknownPlugin = 0x40000099;

/** Strips with fake built-in effects (EQ 3, Compressor 4, Reverb 5, Delay 6, Compander 10,
    De-esser 11), a fake plug-in host that knows A and B, and recorded alerts and windows. */
struct InsertRig
{
    InsertRig();

    /** Chooses `id` in a slot as a program would and lets the next tick reconcile it. */
    static void choose (ChannelStrip& s, int slot, int id, bool tick = true);
    /** The chooser ids, and the type ids of the slots' effects (0 none). */
    static std::vector<int> ids (ChannelStrip& s);
    static std::vector<int> types (ChannelStrip& s);

    StripArea area;
    ScopedFakeCreators creators { { 3, 4, 5, 6, 10, 11 } };
    FakePluginHost host;
    InsertUiRecorder ui;
};

//==============================================================================
/** An engine on a fake device of 512-frame blocks, published for the strips. */
struct EngineFixture
{
    EngineFixture();
    ~EngineFixture();

    ManualClock clock;
    std::unique_ptr<AudioEngine> engine;
    FakeAudioIODevice device { { 2, 2, 48000.0, 512 } };
};

} // namespace ondrel::test
