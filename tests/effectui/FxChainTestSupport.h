#pragma once

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/framework/ChannelStripEffect.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/FxModel.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{

/** Catalogue entries the FX Chain tests use. */
namespace FxEntry
{
constexpr int gate = 1, expander = 2, compressor = 4, eq = 5, limiter = 8, delay = 20, reverb = 23, lipSync = 40;
}

/** A real FX Chain (every built-in effect registered first) with its model; the slots
    are set by the tests and the chain makes their effects in makeModules. */
class FxChainFixture : public ::testing::Test
{
protected:
    static void registerEverything()
    {
        registerDynamicsEffects();
        registerSpaceEffects();
        registerFxChainEffect();
    }

    void SetUp() override
    {
        registerEverything();
        chain = std::make_unique<EffectStrip::Effect>();
        model = std::make_unique<EffectStrip::FxModel> (chain.get());
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool) { announced.add (text); });
    }

    void TearDown() override
    {
        setAnnouncementSink ({});
        ScreenReaderState::shared().setQuery ([] { return false; });
    }

    /** A click on a button as the user makes it, at once (triggerClick posts it). */
    static void press (juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        if (button.onClick)
            button.onClick();
    }

    /** Puts entries into the slots in order (-1 empty) and empties the rest. */
    void setSlots (std::initializer_list<int> entries)
    {
        int s = 0;
        for (const int e : entries)
            chain->setParamClamped (s++, (float) (e + 1));
        for (; s < 6; ++s)
            chain->setParamClamped (s, 0.0f);
    }

    /** The chain's own 40 ms step: makes the effects of newly chosen slots. */
    void makeModules()
    {
        chain->applySlotChoices();
    }

    std::unique_ptr<EffectStrip::Effect> chain;
    std::unique_ptr<EffectStrip::FxModel> model;
    juce::StringArray announced;
};

} // namespace ondrel::test
