/*
 * Implements fake catalogue effects whose parameter tables, key input, latency and extra values
 * depend on their type id. The constructor maps the type id to a kind and points the fake at that
 * kind's shared parameter table; the base class then fills in the default values. Audio passes
 * through a gain and a circular delay line, while counters and last-seen values are recorded for
 * tests to read. prepare() must run before a latency has an effect, because it allocates the delay
 * lines. installFakeCatalogue() puts creators for these fakes into the registry.
 */
#include "FakeCatalogue.h"

#include "effects/framework/ChannelStripEffect.h"

#include <cmath>
#include <deque>
#include <string>

namespace ondrel::test
{
namespace
{
    // The values index the tables array in defsFor, so a new kind must be added at the same place
    // in both.
    enum Kind { generic, lookaheadKind, compressorKind, duckingKind, transposerKind, eqKind, dynamicEqKind, denoiseKind };

    // Keeps generated names alive for the rest of the run, since the parameter definitions are
    // given bare character pointers. A deque doesn't move its elements on push_back, so pointers
    // handed out earlier stay valid; a vector could move short strings and leave them dangling.
    const char* keepName (const std::string& s)
    {
        static std::deque<std::string> names;
        names.push_back (s);
        return names.back().c_str();
    }

    // Gain and Latency must stay at index 0 and 1 of every table, because processing and
    // latencySamples() read them by number.
    const ParamDef gainDef { "Gain", -60.0f, 12.0f, 0.0f, "dB" };
    // The maximum of 4000 samples stays below the 8192 samples of the delay lines.
    const ParamDef latencyDef { "Latency", 0.0f, 4000.0f, 0.0f, "smp", 0.0f, 0, "", 1.0f };
    const ParamDef keyDef { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" };
    const ParamDef toolbarDef { "Toolbar", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Off|On" };

    std::vector<ParamDef> makeEqDefs()
    {
        std::vector<ParamDef> d { gainDef, latencyDef };

        // Names follow the index, from "P2" to "P37", which makes 38 parameters with the two at
        // the front.
        for (int i = 2; i < 38; ++i)
            d.push_back ({ keepName ("P" + std::to_string (i)), -10.0f, 10.0f, 0.5f, "dB" });

        return d;
    }

    // The tables are built on the first call and then shared. Their addresses stay fixed, so each
    // fake can keep a pointer to its own.
    const std::vector<ParamDef>& defsFor (Kind kind)
    {
        static const std::vector<ParamDef> tables[] = {
            { gainDef, latencyDef, { "Shape", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "TONE", 1.0f, "Soft|Hard|Clip", 0, 0 } },
            { gainDef, latencyDef, { "Lookahead", 0.0f, 10.0f, 1.5f, "ms" }, keyDef },
            { gainDef, latencyDef, { "Threshold", -60.0f, 0.0f, -20.0f, "dB" }, keyDef },
            { gainDef, latencyDef, { "Depth", 0.0f, 40.0f, 12.0f, "dB" }, { "Release", 5.0f, 2000.0f, 300.0f, "ms" }, keyDef, toolbarDef },
            { gainDef, latencyDef, { "Semitones", -12.0f, 12.0f, 0.0f }, { "Fine", -100.0f, 100.0f, 0.0f, "ct" }, toolbarDef },
            makeEqDefs(),
            [] {
                auto d = makeEqDefs();

                // Adds 36 parameters at index 38 to 73, with the band number as default. "B3
                // Ratio", for example, is at 38 + 2 * 6 + 2 = 52. The key source follows at 74.
                for (int b = 1; b <= 6; ++b)
                    for (const char* what : { "Dynamics", "Threshold", "Ratio", "Attack", "Release", "Range" })
                        d.push_back ({ keepName ("B" + std::to_string (b) + " " + what), 0.0f, 100.0f, (float) b, "" });

                d.push_back (keyDef);
                return d;
            }(),
            { gainDef, latencyDef, { "Amount", 0.0f, 100.0f, 50.0f, "%" } },
        };
        return tables[kind];
    }

    Kind kindOf (int typeId)
    {
        switch (typeId)
        {
            case 2: case 16: case 9:  return lookaheadKind;   // Gate, Expander, Limiter
            case 4:                   return compressorKind;
            case 29:                  return duckingKind;
            case 32:                  return transposerKind;
            case 3:                   return eqKind;
            case EffectTypeId::dynamicEq: return dynamicEqKind;
            case 30:                  return denoiseKind;
            default:                  return generic;
        }
    }
}

//==============================================================================
CatalogueFake::CatalogueFake (int typeIdToUse)
    : id (typeIdToUse), defs (&defsFor (kindOf (typeIdToUse)))
{
    // Needs defs, which the initialiser list has already set, as the lookup goes through the
    // parameter table.
    keyParam = findParam ("Key Source");

    if (kindOf (id) == denoiseKind)
        extras.assign (258, 0.0);

    initParamValues();
}

// One hook for all fakes, created on first use. It stays set until it is replaced, so a test that
// sets it affects the fakes of later tests too.
std::function<void (CatalogueFake&)>& CatalogueFake::onSetExtraValue()
{
    static std::function<void (CatalogueFake&)> hook;
    return hook;
}

const ParamDef* CatalogueFake::paramDef (int i) const
{
    return (i >= 0 && i < (int) defs->size()) ? &(*defs)[(size_t) i] : nullptr;
}

int CatalogueFake::indexOf (const char* paramName) const
{
    const int i = findParam (paramName);
    // Stops a debug build at a misspelt name; in a release build the negative index is returned to
    // the caller.
    jassert (i >= 0);
    return i;
}

void CatalogueFake::prepare (double rate, int maxBlock)
{
    sampleRate = rate;
    delayL.assign (8192, 0.0f);
    delayR.assign (8192, 0.0f);
    writeIndex = 0;
    ++prepareCalls;
}

// Clears the sound but keeps writeIndex, which is harmless as every slot is now zero.
void CatalogueFake::reset() noexcept
{
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    ++resetCalls;
}

int CatalogueFake::latencySamples() const
{
    // Rounds to the nearest whole sample, so 99.6 reports 100.
    return (int) std::lround (param (1));
}

void CatalogueFake::process (float* left, float* right, int n) noexcept
{
    // Null keys make lastKeyNull true, which tells a test that no key signal arrived.
    processWithKey (left, right, nullptr, nullptr, n);
}

void CatalogueFake::processWithKey (float* left, float* right, const float* keyL, const float* keyR, int n) noexcept
{
    // Keeps the gain seen by the very first block, so a test can tell whether settings were
    // applied before processing began.
    if (processCalls++ == 0)
        gainAtFirstProcess = param (0);

    lastBlock = n;
    lastKeyNull = keyL == nullptr;
    lastKeyFirst = keyL != nullptr ? keyL[0] : 0.0f;
    lastKeyFirstR = keyR != nullptr ? keyR[0] : 0.0f;

    // Converts decibels to a factor: 0 dB gives 1 and -20 dB gives 0.1.
    const float g = std::pow (10.0f, param (0) / 20.0f);
    const int latency = latencySamples();
    const int size = (int) delayL.size();

    for (int i = 0; i < n; ++i)
    {
        float l = left[i] * g, r = right[i] * g;

        // Without latency, or before prepare() has sized the lines, the signal passes with gain
        // alone.
        if (latency > 0 && size > 0)
        {
            delayL[(size_t) writeIndex] = l;
            delayR[(size_t) writeIndex] = r;
            // Adding size keeps the index from going negative: with writeIndex 10 and latency 100
            // it is (10 - 100 + 8192) % 8192 = 8102.
            const int readIndex = (writeIndex - latency + size) % size;
            l = delayL[(size_t) readIndex];
            r = delayR[(size_t) readIndex];
            writeIndex = (writeIndex + 1) % size;
        }

        left[i] = l;
        right[i] = r;
    }
}

double CatalogueFake::extraValue (int i) const
{
    return (i >= 0 && i < (int) extras.size()) ? extras[(size_t) i] : 0.0;
}

void CatalogueFake::setExtraValue (int i, double v)
{
    if (i >= 0 && i < (int) extras.size())
        extras[(size_t) i] = v;

    // Runs after the value is stored, and also when the index was out of range and nothing was
    // stored.
    if (auto& hook = onSetExtraValue())
        hook (*this);
}

//==============================================================================
void installFakeCatalogue()
{
    // The static's initialiser runs once, so further calls change nothing.
    static const bool installed = []
    {
        for (int p = 0; p < catalogueSize; ++p)
        {
            const int type = catalogueTypeId (p);

            // Empty positions have type 0 and are skipped, as is the one position kept without a
            // creator.
            if (type > 0 && p != unregisteredPosition)
                registerEffectCreator (type, [type] { return std::make_unique<CatalogueFake> (type); });
        }

        registerDynamicEqCreator ([] { return std::make_unique<CatalogueFake> (EffectTypeId::dynamicEq); });
        registerFxChainEffect();
        return true;
    }();

    (void) installed;
}

} // namespace ondrel::test
