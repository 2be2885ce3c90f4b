/*
 * Supplies the behaviour insert effects share: neutral answers for the optional virtual
 * operations, and the handling of parameters, key sources and level conversion. Stored lists pass
 * through storedParamApplyCount, which limits how many values are taken, and setParamClamped,
 * which bounds each one before it enters the atomic params array. A concrete effect describes its
 * parameters through numParams and paramDef, and calls initParamValues at the end of its own
 * constructor to load the defaults. pushAnalysisBlock writes a mono mix into a ring and then
 * advances a running count for its readers.
 */
#include "effects/framework/InsertEffect.h"

#include "effects/framework/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ondrel
{

//==============================================================================
bool ParamDef::isChoice() const noexcept
{
    return choices != nullptr && std::strcmp (choices, "@key") != 0;
}

bool ParamDef::isKeySource() const noexcept
{
    return choices != nullptr && std::strcmp (choices, "@key") == 0;
}

//==============================================================================
InsertEffect::InsertEffect() noexcept
{
    // std::atomic has no value before C++20's default constructor; set every element.
    for (auto& s : extraKeySources)
        s = -1;

    for (auto& m : meterValues)
        m.store (0.0f, std::memory_order_relaxed);

    // Levels start at the -100 dB floor, but gain reduction starts at 0 dB, which means none.
    for (int i = 0; i < historySize; ++i)
    {
        inputHistory[i].store (silenceDb, std::memory_order_relaxed);
        outputHistory[i].store (silenceDb, std::memory_order_relaxed);
        keyHistory[i].store (silenceDb, std::memory_order_relaxed);
        grHistory[i].store (0.0f, std::memory_order_relaxed);
    }

    // Zeros only hold the place: numParams and paramDef belong to a derived class that is not yet
    // constructed, so the defaults cannot be read here.
    for (auto& p : params)
        p.store (0.0f, std::memory_order_relaxed);
}

InsertEffect::~InsertEffect() = default;

int InsertEffect::latencySamples() const                     { return 0; }
void InsertEffect::updateOffAudioThread()                    {}
int InsertEffect::numExtraValues() const                     { return 0; }
double InsertEffect::extraValue (int) const                  { return 0.0; }
void InsertEffect::setExtraValue (int, double)               {}
int InsertEffect::keyParamIndex() const                      { return -1; }
int InsertEffect::numKeyInputs() const                       { return 0; }
int InsertEffect::keyInputSource (int) const                 { return 0; }
void InsertEffect::setKeyInputBuffers (int, const float*, const float*) noexcept {}
void InsertEffect::remapKeySources (const std::function<int (int)>&) {}
int InsertEffect::keyInputExtraSource (int, int) const       { return 0; }
void InsertEffect::forEachInnerEffect (const std::function<void (InsertEffect&, const InnerParamSetter&)>&) {}
int InsertEffect::storedParamCount (int) const               { return numParams(); }
bool InsertEffect::isGenerator() const                       { return false; }

void InsertEffect::processWithKey (float* left, float* right, const float*, const float*, int numSamples) noexcept
{
    // The key is dropped here, so an effect that listens to one has to override this method too.
    process (left, right, numSamples);
}

int InsertEffect::extraKeySourceCount() const                { return 2; }
float InsertEffect::grMeterRangeDb() const                   { return 24.0f; }
bool InsertEffect::hasGrMeter() const                        { return true; }
int InsertEffect::numGrMeters() const                        { return hasGrMeter() ? 1 : 0; }

void InsertEffect::prepareForDevice (double sampleRate, int maxBlockSize, int)
{
    prepare (sampleRate, maxBlockSize);
}

bool InsertEffect::splitsLongerBlocks() const noexcept
{
    return false;
}

void InsertEffect::resetAfterFault() noexcept
{
    reset();
}

//==============================================================================
const ParamDef* InsertEffect::setParamClamped (int i, float v) noexcept
{
    if (i < 0 || i >= maxParams)
        return nullptr;

    const auto* def = paramDef (i);

    if (def == nullptr)
        return nullptr;

    // NaN compares false with everything, so it would slip past both bounds: it takes the
    // default instead and never reaches the DSP. Infinities clamp like any other value.
    if (std::isnan (v))
        v = def->defaultValue;

    if (v < def->minValue)
        v = def->minValue;
    else if (v > def->maxValue)
        v = def->maxValue;

    // Relaxed order keeps each value whole but ties no two together: a reader may see one new
    // value beside another that is still old.
    params[i].store (v, std::memory_order_relaxed);
    return def;
}

int InsertEffect::findParam (const char* paramName) const
{
    if (paramName == nullptr)
        return -1;

    const int n = std::min (numParams(), maxParams);

    for (int i = 0; i < n; ++i)
        if (const auto* def = paramDef (i))
            if (def->name != nullptr && std::strcmp (def->name, paramName) == 0)
                return i;

    return -1;
}

int InsertEffect::findToolbarParam() const
{
    return findParam ("Toolbar");
}

void InsertEffect::initParamValues() noexcept
{
    const int n = std::min (numParams(), maxParams);

    for (int i = 0; i < n; ++i)
        if (const auto* def = paramDef (i))
            params[i].store (def->defaultValue, std::memory_order_relaxed);
}

void InsertEffect::pushAnalysisBlock (const float* left, const float* right, int n) noexcept
{
    // The masking below needs exactly 8192 entries, a power of two. A ring that was never sized is
    // empty and stops here.
    if (analysisRing.size() != (size_t) analysisRingSize || left == nullptr || right == nullptr || n <= 0)
        return;

    auto* ring = analysisRing.data();
    // The count is advanced by a separate load and store, not an atomic add, so only one thread at
    // a time may push.
    const auto start = analysisCount.load (std::memory_order_relaxed);

    // In at most two runs up to the ring's end, four samples at a time where the processor
    // has SSE2, each (left + right) x 0.5 as in the plain loop.
    for (int k = 0; k < n;)
    {
        // With start at 8190 and n = 10, the first run is 2 samples at 8190 and the second is 8
        // samples at 0. The count may wrap at 2^32 without a jump in position, as 8192 divides
        // that evenly.
        const int at = (int) ((start + (std::uint32_t) k) & (std::uint32_t) (analysisRingSize - 1));
        const int run = std::min (n - k, analysisRingSize - at);
        float* to = ring + at;
        const float* l = left + k;
        const float* r = right + k;
        int i = 0;

       #if ONDREL_FAST_MATH_SSE2
        const __m128 half = _mm_set1_ps (0.5f);

        for (; i + 4 <= run; i += 4)
            _mm_storeu_ps (to + i, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (l + i), _mm_loadu_ps (r + i)), half));
       #endif

        for (; i < run; ++i)
            to[i] = (l[i] + r[i]) * 0.5f;

        k += run;
    }

    // Release order puts the sample writes before the new count, so a reader that loads it with
    // acquire finds them done.
    analysisCount.store (start + (std::uint32_t) n, std::memory_order_release);
}

//==============================================================================
int InsertEffect::storedParamApplyCount (int storedCount) const
{
    // By default, 30 stored values for an effect with 40 parameters give 30, and the last 10
    // parameters keep their current values. An override of storedParamCount can lower the result,
    // but cannot raise it past the list, numParams or maxParams.
    const int n = std::min ({ storedCount, storedParamCount (storedCount), numParams(), maxParams });
    return std::max (0, n);
}

int InsertEffect::applyStoredParams (const float* values, int storedCount)
{
    if (values == nullptr)
        return 0;

    const int n = storedParamApplyCount (storedCount);

    for (int i = 0; i < n; ++i)
        setParamClamped (i, values[i]);

    return n;
}

int InsertEffect::applyStoredParams (const juce::var& list)
{
    const auto* array = list.getArray();

    if (array == nullptr)
        return 0;

    const int n = storedParamApplyCount (array->size());

    for (int i = 0; i < n; ++i)
    {
        const auto& item = array->getReference (i);
        // A stored entry that is not a number keeps the parameter's default.
        const float v = (item.isInt() || item.isInt64() || item.isDouble() || item.isBool())
                            ? (float) static_cast<double> (item)
                            : std::numeric_limits<float>::quiet_NaN();
        // setParamClamped turns the NaN into the default, so an entry that is no number overwrites
        // the current value rather than leaving it.
        setParamClamped (i, v);
    }

    return n;
}

std::vector<float> InsertEffect::currentParamValues() const
{
    const int n = std::max (0, std::min (numParams(), maxParams));
    std::vector<float> values ((size_t) n);

    for (int i = 0; i < n; ++i)
        values[(size_t) i] = param (i);

    return values;
}

void InsertEffect::setExtraKeySource (int i, int sourceId) noexcept
{
    // An id out of range moves to the nearest bound and is not rejected: 7000 is stored as 6000.
    if (i >= 0 && i < numExtraKeySources)
        extraKeySources[i] = juce::jlimit (-1, maxKeySourceId, sourceId);
}

std::vector<KeyOption> InsertEffect::keySourceChoices() const
{
    if (keyOptions)
    {
        auto options = keyOptions();

        // An empty list counts as no list, so the caller still gets one choice to offer.
        if (! options.empty())
            return options;
    }

    return { KeyOption { 0, "Internal (input)", true } };
}

juce::String InsertEffect::keySourceLabel (int id) const
{
    juce::String label;

    if (keySourceName)
        label = keySourceName (id);

    return label.isNotEmpty() ? label : juce::String ("(not available)");
}

float InsertEffect::peakToDb (float peak) noexcept
{
    // Written as a negation so that NaN, which fails the comparison, counts as silence along with
    // 0 and negative peaks; fastLog2 would hand a NaN straight back.
    if (! (peak > 0.0f))
        return silenceDb;

    const float db = fastmath::fastGainToDb (peak);
    // A peak of 0.5 gives about -6.02 dB. A subnormal one comes out near -760 dB, so the floor
    // hides that fastLog2 is not accurate there.
    return db < silenceDb ? silenceDb : db;
}

} // namespace ondrel
