/*
 * Provides a small effect whose behaviour is simple enough to predict, so framework tests can
 * check what was done to it. The constructor sizes the extra values and loads each parameter's
 * default from one static table. Calls to prepare, reset and process are counted, and the last
 * arguments are kept in public fields that tests read directly.
 */
#pragma once

#include "effects/framework/InsertEffect.h"

#include <vector>

namespace ondrel::test
{

/** A small effect for the framework's tests: a gain with a few typical parameters,
    extra values, and a record of the calls it got. */
class FakeEffect : public InsertEffect
{
public:
    // The order must match the rows of table(), since these values are used as indices into it.
    // numFakeParams comes last and so equals the number of rows.
    enum Param { threshold, ratio, toolbar, mode, keySource, numFakeParams };

    // The number of extra values is fixed here; setExtraValue doesn't grow the list.
    explicit FakeEffect (int typeIdToUse = 4, int extraValueCount = 0)
        : id (typeIdToUse), extras ((size_t) extraValueCount, 0.0)
    {
        initParamValues();
    }

    static const ParamDef* table()
    {
        static const ParamDef defs[] = {
            { "Threshold", -60.0f, 0.0f, -20.0f, "dB" },
            { "Ratio", 1.0f, 20.0f, 4.0f, ":1", 4.0f },
            { "Toolbar", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Off|On" },
            { "Mode", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "MODE", 1.0f, "Soft|Hard|Clip", 2, 1 },
            { "Key Source", 0.0f, 6000.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "@key" },
        };
        return defs;
    }

    int typeId() const override                  { return id; }
    juce::String name() const override           { return "Fake"; }
    int numParams() const override               { return numFakeParams; }
    const ParamDef* paramDef (int i) const override
    {
        // An index outside the table gives null instead of a pointer past its end.
        return (i >= 0 && i < numFakeParams) ? table() + i : nullptr;
    }

    void prepare (double rate, int maxBlock) override
    {
        // sampleRate belongs to the base class, while preparedRate is the fake's own record and
        // stays 0 until prepare() is called.
        sampleRate = rate;
        preparedRate = rate;
        preparedBlock = maxBlock;
        ++prepareCalls;
    }

    void reset() noexcept override               { ++resetCalls; }

    void process (float* left, float* right, int numSamples) noexcept override
    {
        ++processCalls;
        lastProcessed = numSamples;

        // Halves the signal whatever the parameters are, so 1.0 comes out as 0.5.
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] *= 0.5f;
            right[i] *= 0.5f;
        }
    }

    int numExtraValues() const override          { return (int) extras.size(); }
    // Reading outside the list gives 0.0, and writing there is ignored.
    double extraValue (int i) const override     { return (i >= 0 && i < (int) extras.size()) ? extras[(size_t) i] : 0.0; }
    void setExtraValue (int i, double v) override
    {
        if (i >= 0 && i < (int) extras.size())
            extras[(size_t) i] = v;
    }

    int id;
    std::vector<double> extras;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    int prepareCalls = 0, resetCalls = 0, processCalls = 0, lastProcessed = 0;
};

} // namespace ondrel::test
