#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/EffectDialogs.h"
#include "effectui/PluginSeam.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/WindowPlacement.h"

#include "EffectUiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** An editor of a fixed designed size, as a hand-drawn editor sizes itself. */
struct DesignedEditor : juce::Component
{
    DesignedEditor (int w, int h) { setSize (w, h); }
};

/** The program's look-and-feel as the default while it exists: the frame measures the
    texts of its controls in the fonts they are drawn in. */
struct ProgramLook
{
    ProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~ProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    OndrelLookAndFeel look;
};

/** Display areas installed for the window placement for its lifetime (main area first). */
struct ScopedDisplayAreas
{
    explicit ScopedDisplayAreas (std::initializer_list<juce::Rectangle<int>> list, int mainIndex = 0)
    {
        juce::Array<juce::Rectangle<int>> areas;
        for (const auto& area : list)
            areas.add (area);

        setDisplayAreasSource ([areas, mainIndex]
        {
            DisplayAreas result;
            result.userAreas = areas;
            result.mainIndex = mainIndex;
            return result;
        });
    }
    ~ScopedDisplayAreas() { setDisplayAreasSource ({}); }

    JUCE_DECLARE_NON_COPYABLE (ScopedDisplayAreas)
};

//==============================================================================
/** Dialogs that record every request and answer from queues the test fills: a box takes
    the next queued button (none queued: no answer), a text dialog the next queued answer. */
struct ScriptedDialogs
{
    struct Script
    {
        std::vector<EffectDialogs::Box> boxes;
        std::vector<EffectDialogs::TextRequest> texts;
        std::deque<int> buttons;
        std::deque<std::pair<bool, juce::String>> answers;

        juce::StringArray boxTitles() const
        {
            juce::StringArray titles;
            for (const auto& b : boxes)
                titles.add (b.title);
            return titles;
        }
    };

    struct Answering : EffectDialogs
    {
        explicit Answering (std::shared_ptr<Script> s) : script (std::move (s)) {}

        void showBox (const Box& box, std::function<void (int)> onButton) override
        {
            script->boxes.push_back (box);
            if (script->buttons.empty())
                return;
            const auto button = script->buttons.front();
            script->buttons.pop_front();
            if (onButton)
                onButton (button);
        }

        void askText (const TextRequest& request, std::function<void (bool, const juce::String&)> onAnswer) override
        {
            script->texts.push_back (request);
            if (script->answers.empty())
                return;
            const auto answer = script->answers.front();
            script->answers.pop_front();
            if (onAnswer)
                onAnswer (answer.first, answer.second);
        }

        std::shared_ptr<Script> script;
    };

    ScriptedDialogs()
        : factory ([s = script] (juce::Component*) { return std::unique_ptr<EffectDialogs> (std::make_unique<Answering> (s)); })
    {
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    EffectDialogs::ScopedFactory factory;
};

//==============================================================================
/** A stand-in for a hosted plug-in: no parameters, or with a side-chain its key source at
    index 0; its state is a text it accepts unless told not to. */
class HostedStandIn : public InsertEffect
{
public:
    static constexpr int standInTypeId = 0x40000123;

    explicit HostedStandIn (bool withSidechain = false, int id = standInTypeId) : sidechain (withSidechain), type (id)
    {
        initParamValues();
    }

    int typeId() const override { return type; }
    juce::String name() const override { return "Fake Synth"; }
    int numParams() const override { return sidechain ? 1 : 0; }
    const ParamDef* paramDef (int i) const override
    {
        static const ParamDef key { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "@key" };
        return sidechain && i == 0 ? &key : nullptr;
    }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    int keyParamIndex() const override { return sidechain ? 0 : -1; }

    bool sidechain;
    int type;
    juce::String state { "state-A" };
    bool acceptsStates = true;
    bool unusableSidechain = false;   // a side-chain input that no layout could feed
    juce::AudioProcessorEditor* editor = nullptr;
};

/** The seam as the plug-in host gives it, for the stand-ins; installed for its lifetime. */
struct StandInSeam : EffectUi::PluginSeam
{
    StandInSeam() { EffectUi::setPluginSeam (this); }
    ~StandInSeam() override { EffectUi::setPluginSeam (nullptr); }

    static HostedStandIn* asStandIn (const InsertEffect& e)
    {
        return dynamic_cast<HostedStandIn*> (const_cast<InsertEffect*> (&e));
    }

    bool isHostedPlugin (const InsertEffect& e) const override { return asStandIn (e) != nullptr; }
    std::unique_ptr<juce::Component> createPluginEditorHolder (InsertEffect&) override
    {
        return std::make_unique<DesignedEditor> (400, 250);
    }
    juce::String pluginState (InsertEffect& e) override { return asStandIn (e) != nullptr ? asStandIn (e)->state : juce::String(); }
    bool setPluginState (InsertEffect& e, const juce::String& text) override
    {
        auto* fx = asStandIn (e);
        if (fx == nullptr || text.isEmpty() || ! fx->acceptsStates)
            return false;
        fx->state = text;
        ++statesSet;
        return true;
    }
    bool hasSidechain (const InsertEffect& e) const override { return asStandIn (e) != nullptr && asStandIn (e)->sidechain; }
    bool hasUnusableSidechain (const InsertEffect& e) const override
    {
        return asStandIn (e) != nullptr && asStandIn (e)->unusableSidechain;
    }
    juce::AudioProcessorEditor* activeEditor (InsertEffect& e) override
    {
        return asStandIn (e) != nullptr ? asStandIn (e)->editor : nullptr;
    }

    int statesSet = 0;
};

//==============================================================================
/** The few parameters of a dynamics effect with a key source, as the built-in ones have. */
inline std::vector<ParamDef> keyedDynamicsTable()
{
    return { { "Threshold", -60.0f, 0.0f, -18.0f, "dB" },
             { "Ratio", 1.0f, 20.0f, 4.0f, ":1" },
             { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" },
             { "Makeup", -12.0f, 24.0f, 0.0f, "dB" } };
}

/** A keyed effect of the table above: its key parameter is index 2. */
class KeyedTableEffect : public TableEffect
{
public:
    KeyedTableEffect (juce::String effectName, int id) : TableEffect (keyedDynamicsTable(), std::move (effectName), id) {}
    int keyParamIndex() const override { return 2; }
};

} // namespace ondrel::test
