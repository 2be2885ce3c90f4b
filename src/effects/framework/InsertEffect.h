#pragma once

#include "effects/framework/EffectRegistryTable.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The static, read-only description of one effect parameter. Each built-in effect
    owns one table of these; the index order is stored in projects and presets, so a
    table only ever grows at its end.

    All text fields point to text that lives as long as the program. Tables can be
    written as aggregates, giving only the leading fields that differ from the defaults:
        { "Threshold", -80.0f, 0.0f, -40.0f, "dB" }
*/
struct ParamDef
{
    const char* name = "";          ///< unique within the effect; "Key Source" and "Toolbar" are special
    float minValue = 0.0f;          ///< lowest value
    float maxValue = 1.0f;          ///< highest value
    float defaultValue = 0.0f;      ///< value at construction and after a reset to defaults
    const char* unit = "";          ///< "dB", "ms", "Hz", "%", ...; empty for none
    float skewCentre = 0.0f;        ///< value at the middle of a control's travel; 0 = linear
    std::int32_t decimals = 1;      ///< digits after the decimal point (0, 1 or 2)
    const char* section = "";       ///< caption of the group the generic editor shows it in
    float step = 0.0f;              ///< value step of the control; 0 = continuous
    const char* choices = nullptr;  ///< null = numeric; "A|B|C" = choice index; "@key" = key-source list
    std::int32_t enabledIfParam = -1;  ///< parameter that enables this one; -1 = always enabled
    std::int32_t enabledIfValue = 0;   ///< enabled while round (param enabledIfParam) equals this

    /** True for a "|"-separated choice list (not "@key"). */
    bool isChoice() const noexcept;

    /** True when the parameter picks a key source ("@key"). */
    bool isKeySource() const noexcept;
};

//==============================================================================
/** One selectable key source: 0 = the effect's own input, 1 = the FX Chain's side chain,
    2..6000 a routed key source. */
struct KeyOption
{
    std::int32_t id = 0;
    juce::String label;
    bool enabled = true;
};

//==============================================================================
/**
    The abstract base of every insert effect: built-in effects, the FX Chain, the
    Channel Strip effect and the hosted plug-in wrapper.

    Threads: the audio thread calls reset, process, setKeyInputBuffers and
    processWithKey, which never allocate, lock or wait; prepare is called by the owner
    before processing and by the engine while the device starts, never concurrently
    with processing; everything else runs on the message thread.

    Parameters live in a fixed array of atomics inside the object, so reading one on the
    audio thread is a single load. Concrete constructors call initParamValues() last.
*/
class InsertEffect
{
public:
    static constexpr int maxParams = 1500;
    static constexpr int numExtraKeySources = 7;
    static constexpr int historySize = 1024;      ///< points in each level history
    static constexpr int analysisRingSize = 8192; ///< samples in the analysis ring when sized
    static constexpr int samplesPerHistoryPoint = 480;
    static constexpr float silenceDb = -100.0f;   ///< level reported for silence
    static constexpr int maxKeySourceId = 6000;   ///< stored key-source ids are clamped to -1..6000

    InsertEffect() noexcept;

    //==============================================================================
    // The virtual operations, in their fixed order.

    /** Releases the analysis ring and the two function objects. */
    virtual ~InsertEffect();

    /** The effect type id: a built-in one of EffectTypeId (2..81), or a hosted plug-in's
        (EffectTypeId::firstPlugin and above). */
    virtual int typeId() const = 0;

    /** Display name, such as "FX Chain". Message thread. */
    virtual juce::String name() const = 0;

    /** Number of parameters (at most 1500). */
    virtual int numParams() const = 0;

    /** Descriptor of parameter i (0 <= i < numParams). */
    virtual const ParamDef* paramDef (int i) const = 0;

    /** Stores the rate (Hz), sizes buffers for blocks of up to maxBlockSize frames and clears
        the processing state; may allocate. Never concurrent with processing. */
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;

    /** Clears delay lines, envelopes and filters without allocating. Audio thread. */
    virtual void reset() noexcept = 0;

    /** Processes one stereo block in place. Audio thread. */
    virtual void process (float* left, float* right, int numSamples) noexcept = 0;

    /** Delay the effect adds, in samples. */
    virtual int latencySamples() const;

    /** Work that may allocate, called on the message thread on every strip push. */
    virtual void updateOffAudioThread();

    /** Number of stored values beyond the parameters. */
    virtual int numExtraValues() const;

    /** Extra stored value i. */
    virtual double extraValue (int i) const;

    /** Restores extra value i; out-of-range i is ignored. */
    virtual void setExtraValue (int i, double v);

    /** Index of the "Key Source" parameter, or -1 without a side-chain key. */
    virtual int keyParamIndex() const;

    /** Number of additional key inputs the engine must feed. */
    virtual int numKeyInputs() const;

    /** Key-source routing id feeding additional key input `input`; 0 = none. */
    virtual int keyInputSource (int input) const;

    /** Hands over the key signal of additional input `input` for the coming block; a null
        right means mono. Audio thread. */
    virtual void setKeyInputBuffers (int input, const float* left, const float* right) noexcept;

    /** Rewrites every stored key-source routing id through map. Message thread. */
    virtual void remapKeySources (const std::function<int (int)>& map);

    /** Extra key source j (0..6) of additional input `input`; 0 = none. */
    virtual int keyInputExtraSource (int input, int j) const;

    /** Setter that changes one inner parameter (index, value) through the container. */
    using InnerParamSetter = std::function<void (int, float)>;

    /** Calls visit for every active inner effect with a setter for its parameters. */
    virtual void forEachInnerEffect (const std::function<void (InsertEffect&, const InnerParamSetter&)>& visit);

    /** When a stored list of storedCount values is applied, how many leading values to apply.
        Default: numParams(). Use storedParamApplyCount() / applyStoredParams() to apply. */
    virtual int storedParamCount (int storedCount) const;

    /** True for effects that produce sound without input. */
    virtual bool isGenerator() const;

    /** Processes one block with the side-chain key; null key buffers mean no external key.
        Default: process (left, right, numSamples). Audio thread. */
    virtual void processWithKey (float* left, float* right, const float* keyLeft,
                                 const float* keyRight, int numSamples) noexcept;

    /** How many of the seven extraKeySources the effect uses. Default 2. */
    virtual int extraKeySourceCount() const;

    /** Range of the gain-reduction meter in dB. Default 24. */
    virtual float grMeterRangeDb() const;

    /** Whether the generic editor shows gain-reduction metering. Default true. */
    virtual bool hasGrMeter() const;

    /** Number of gain-reduction meters: default 1 when hasGrMeter, else 0. */
    virtual int numGrMeters() const;

    /** The engine's prepare at a device start or a new device block: maxBlockSize is the
        engine's largest block, deviceBlockSize the device's own. Default: prepare
        (sampleRate, maxBlockSize). An effect whose prepare must not run here (under the
        engine lock, on the device's thread) takes the set-up and prepares later on the
        message thread, passing audio through until then. Never concurrent with processing. */
    virtual void prepareForDevice (double sampleRate, int maxBlockSize, int deviceBlockSize);

    /** True for an effect that splits a block longer than it was prepared for itself: the
        engine then gives it such a block (one of a longer device block it followed without
        preparing its inserts again) whole rather than in pieces. Default false. */
    virtual bool splitsLongerBlocks() const noexcept;

    /** The engine's reset after a block whose output held a NaN or an infinity. Default:
        reset(). An effect that must not be reset on the audio thread stays out of play
        until the message thread has reset it. Audio thread. */
    virtual void resetAfterFault() noexcept;

    //==============================================================================
    // Helpers.

    /** Stores v into parameter i clamped to its range; NaN becomes the default, +/-infinity
        the bounds. Returns the ParamDef of i (null, storing nothing, when i has none). Any thread. */
    const ParamDef* setParamClamped (int i, float v) noexcept;

    /** Index of the first parameter named exactly "Toolbar", or -1. */
    int findToolbarParam() const;

    /** Index of the first parameter with this exact name, or -1. */
    int findParam (const char* paramName) const;

    /** Stores every parameter's default value (atomic stores). Constructors call it last. */
    void initParamValues() noexcept;

    /** Pushes (left + right) / 2 into the analysis ring when it holds exactly 8192 samples;
        otherwise does nothing. Audio thread. */
    void pushAnalysisBlock (const float* left, const float* right, int n) noexcept;

    /** Parameter i's current value (relaxed atomic load; i in 0..1499). Any thread. */
    float param (int i) const noexcept { return params[i].load (std::memory_order_relaxed); }

    /** Stores parameter i without clamping (relaxed atomic store; i in 0..1499). Any thread. */
    void setParam (int i, float v) noexcept { params[i].store (v, std::memory_order_relaxed); }

    /** The number of values of a stored list of storedCount values to apply:
        min (storedCount, storedParamCount (storedCount), numParams()), never below 0. */
    int storedParamApplyCount (int storedCount) const;

    /** Applies a stored parameter list through setParamClamped, never reading past it
        (storedParamApplyCount values). Returns how many were applied. Message thread. */
    int applyStoredParams (const float* values, int storedCount);

    /** As above, from an array value (numbers); anything else applies nothing. */
    int applyStoredParams (const juce::var& list);

    /** The first numParams() values as a list (for storing). Message thread. */
    std::vector<float> currentParamValues() const;

    /** Stores extraKeySources[i] clamped to -1..6000 (i outside 0..6 is ignored). */
    void setExtraKeySource (int i, int sourceId) noexcept;

    /** The key-source choices editors offer: keyOptions() when set and not empty, else one
        enabled choice "Internal (input)" with id 0. Message thread. */
    std::vector<KeyOption> keySourceChoices() const;

    /** The label of a key-source id for editors: keySourceName (id), or "(not available)"
        when that is unset or empty (editors translate it). Message thread. */
    juce::String keySourceLabel (int id) const;

    /** Converts a peak (linear) to dB: 20 log10 (through fastGainToDb, within 1e-5 dB), -100
        for 0 and anything below -100 dB. */
    static float peakToDb (float peak) noexcept;

    //==============================================================================
    // Members, in their fixed order.

    int extraKeySources[numExtraKeySources];          ///< extra key-source ids; -1 = unused
    std::function<std::vector<KeyOption>()> keyOptions;  ///< choices of the key-source parameter
    std::function<juce::String (int)> keySourceName;   ///< label of a key-source id for editors
    juce::String presetName;                           ///< the effect preset last loaded or saved; empty none

    std::atomic<float> meterValues[4];                 ///< published by process; [0] = gain reduction dB (<= 0)
    std::atomic<float> outPeakHoldL { 0.0f };          ///< largest |output| since last read (read with exchange)
    std::atomic<float> outPeakHoldR { 0.0f };
    std::atomic<float> inputLevelDb { silenceDb };     ///< peak of the last block before the effect, dB
    std::atomic<float> outputLevelDb { silenceDb };    ///< peak of the last block after the effect, dB
    std::atomic<float> inputHistory[historySize];      ///< level history, dB
    std::atomic<float> outputHistory[historySize];
    std::atomic<float> keyHistory[historySize];
    std::atomic<float> grHistory[historySize];         ///< gain-reduction history, dB
    std::atomic<std::uint32_t> historyCount { 0 };     ///< next point at historyCount & 1023

    std::vector<float> analysisRing;                   ///< 8192 samples when an effect sizes it in prepare
    std::atomic<std::uint32_t> analysisCount { 0 };    ///< sample k lives at k & 8191

    double sampleRate = 48000.0;                       ///< rate of the last prepare

    std::atomic<float> params[maxParams];              ///< the parameter values

    float heldInPeak = 0.0f;                           ///< engine accumulators since the last history point
    float heldOutPeak = 0.0f;
    float heldKeyPeak = 0.0f;
    float heldGr = 0.0f;
    std::int32_t samplesSincePoint = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertEffect)
};

} // namespace ondrel
