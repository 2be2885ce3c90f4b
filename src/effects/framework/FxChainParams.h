#pragma once

#include "effects/framework/EffectRegistry.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace ondrel::EffectStrip
{

//==============================================================================
/**
    The FX Chain's flat parameter list: its own controls, then every parameter of every
    catalogue effect, generated from the effects the registry makes.

    The order is stored data (presets and projects keep the values by index) and only
    ever grows at its end: the chain's own 20 controls, the inner parameters of
    catalogue positions 0..8, the 36 "EQ Band" parameters of the Dynamic EQ, the Bypass
    parameters of positions 9..71 that have an effect, then their inner parameters.

    Built once per process on first use (after the effect creators are registered),
    thread-safely, and never changed afterwards.
*/
struct FxChainParams
{
    static constexpr int numSlotParams = 6;
    static constexpr int eqModeParam = 6;
    static constexpr int liveParam = 7;
    static constexpr int inTrimParam = 8;
    static constexpr int outTrimParam = 9;
    static constexpr int firstBypassParam = 10;    ///< Bypass of positions 0..8 at 10..18
    static constexpr int keySourceParam = 19;
    static constexpr int firstInnerParam = 20;
    static constexpr int numEqBandParams = 36;     ///< six bands of six parameters
    static constexpr int firstDynamicBandIndex = 38;  ///< the Dynamic EQ's first band parameter
    static constexpr int eqPosition = 5;
    static constexpr int eqHiddenParam = 37;       ///< the EQ's parameter the chain does not expose

    /** What a parameter drives: a catalogue position's inner parameter, or (eqBand) the
        Dynamic EQ's band parameter 38 + inner. position is -1 for the chain's own. */
    struct Target
    {
        int position = -1;
        int inner = -1;
        bool eqBand = false;
    };

    std::vector<ParamDef> defs;
    std::vector<Target> targets;                       ///< one per parameter
    std::array<int, catalogueSize> bypassParam {};     ///< -1 for positions without an effect
    std::array<std::vector<int>, catalogueSize> innerToChain;  ///< -1 for inner parameters not exposed
    std::array<int, catalogueSize> toolbarParam {};    ///< each kind's "Toolbar" index, -1 for none
    int firstEqBandParam = 0;
    int eqBandCount = 0;          ///< 36 when a Dynamic EQ creator was installed, else 0
    int legacyLayoutLength = 0;   ///< length of the older layout that ended after the "EQ Band" parameters

    /** The list, built on the first call. Any thread. */
    static const FxChainParams& get();

    /** Number of parameters. */
    int size() const noexcept { return (int) defs.size(); }

    /** The chain parameter of inner parameter j of a position, or -1. */
    int chainIndexOf (int position, int inner) const noexcept;

private:
    FxChainParams();
    const char* keep (const juce::String& text);

    std::deque<std::string> pool;   // the texts of generated names, units and choices
};

} // namespace ondrel::EffectStrip
