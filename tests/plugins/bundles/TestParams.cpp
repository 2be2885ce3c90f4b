// "Test Params": a stereo effect without an editor of its own, written directly on the
// VST3 interfaces (the framework cannot mark a parameter hidden), as a plug-in framework
// with its own VST3 implementation builds one. One object is component, processor and
// edit controller. Its parameters, in order:
//
//   id 1     "Level"            ordinary: the gain, 2 x the value (0.5: unity); its state
//   id 2     "Mode"             ordinary, three steps "Clean", "Warm", "Hot"
//   id 100+n "MIDI CC n"        hidden, n = 0..15 (a framework's MIDI mapping)
//   id 200   "Current Program"  hidden program change, four steps
//   id 300   "Peak"             output: the peak of each block's output, as "0.50"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// The class description hands this id to the host and createInstance compares against it, so both
// must use this one constant.
const TUID classId = INLINE_UID (0x4f6e6472, 0x656c5465, 0x73745061, 0x72616d73);

// The controller parameters take firstCcId + n, here 100 to 115; a larger ccCount must not let
// them run into programId.
constexpr ParamID levelId = 1, modeId = 2, firstCcId = 100, programId = 200, peakId = 300;
constexpr int ccCount = 16;

// One row of the parameter table. The defaultValue is normalised (0 to 1), and steps is the VST3
// step count: the number of distinct values less one, or 0 for a continuous parameter.
struct Param
{
    ParamID id;
    std::string title;
    int32 flags;
    int32 steps;
    double defaultValue;
};

// The order of the rows is the index order getParameterInfo gives the host, and each row's
// position is also its place in the values vector. Steps of 2 therefore mean three modes and steps
// of 3 four programs.
std::vector<Param> parameterTable()
{
    std::vector<Param> table { { levelId, "Level", ParameterInfo::kCanAutomate, 0, 0.5 },
                               { modeId, "Mode", ParameterInfo::kCanAutomate | ParameterInfo::kIsList, 2, 0.0 } };

    for (int n = 0; n < ccCount; ++n)
        table.push_back ({ (ParamID) (firstCcId + n), "MIDI CC " + std::to_string (n), ParameterInfo::kIsHidden, 127, 0.0 });

    table.push_back ({ programId, "Current Program", ParameterInfo::kIsHidden | ParameterInfo::kIsProgramChange, 3, 0.0 });
    table.push_back ({ peakId, "Peak", ParameterInfo::kIsReadOnly, 0, 0.0 });
    return table;
}

// Writes at most 127 characters and the closing zero. Each char is widened by itself, so the text
// has to be ASCII: a multi-byte UTF-8 character would turn into several wrong ones.
void copyText (String128 to, const std::string& from)
{
    std::size_t i = 0;
    for (; i + 1 < 128 && i < from.size(); ++i)
        to[i] = (char16) from[i];
    to[i] = 0;
}

void copyText (char8* to, const char* from, std::size_t size)
{
    std::strncpy (to, from, size - 1);
    // strncpy leaves the text unterminated when the source fills the space, so the last byte is
    // set here. The size must be at least 1.
    to[size - 1] = 0;
}

bool sameId (const TUID a, const TUID b)
{
    // The size comes from the type: as parameters a and b are plain pointers, and sizeof (a) would
    // compare only a pointer's worth of the 16 bytes.
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

//==============================================================================
class TestParams final : public IComponent, public IAudioProcessor, public IEditController
{
public:
    // The values are filled straight from the table and not through setValue, so audioLevel keeps
    // its own initialiser, which has to match the default of "Level".
    TestParams() : table (parameterTable()), values (table.size())
    {
        for (std::size_t i = 0; i < table.size(); ++i)
            values[i] = table[i].defaultValue;
    }

    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        void* found = nullptr;

        // FUnknown and IPluginBase are bases of more than one of the interfaces, so a direct cast
        // would be ambiguous. Both go through IComponent, which also gives the object one fixed
        // FUnknown pointer, by which COM-style callers tell whether two interfaces belong to the
        // same object.
        if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginBase_iid) || sameId (iid, IComponent_iid))
            found = static_cast<IComponent*> (this);
        else if (sameId (iid, IAudioProcessor_iid))
            found = static_cast<IAudioProcessor*> (this);
        else if (sameId (iid, IEditController_iid))
            found = static_cast<IEditController*> (this);

        *obj = found;

        if (found == nullptr)
            return kNoInterface;

        // Each pointer handed out carries a reference that the caller must release; a refused
        // request leaves the count alone and *obj null.
        addRef();
        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // IPluginBase
    tresult PLUGIN_API initialize (FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }

    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode (IoMode) override { return kResultOk; }
    // One audio bus in each direction and no event buses. getBusInfo, getBusArrangement and
    // setBusArrangements all rely on index 0 being the only valid one.
    int32 PLUGIN_API getBusCount (MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }

    tresult PLUGIN_API getBusInfo (MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (type != kAudio || index != 0)
            return kInvalidArgument;

        bus.mediaType = kAudio;
        bus.direction = dir;
        bus.channelCount = 2;
        copyText (bus.name, dir == kInput ? "Input" : "Output");
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }

    tresult PLUGIN_API getRoutingInfo (RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus (MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive (TBool) override { return kResultOk; }

    // IComponent and IEditController: the state is the level.
    tresult PLUGIN_API setState (IBStream* state) override
    {
        // The state is the bare eight bytes of a double in the machine's own byte order, without a
        // header or version. A null stream or a short read is refused before anything changes, so
        // the old level stays.
        double level = 0.0;
        int32 read = 0;

        if (state == nullptr || state->read (&level, (int32) sizeof (level), &read) != kResultOk || read != (int32) sizeof (level))
            return kResultFalse;

        // setValue updates the controller's value and the audio thread's copy together: a stored
        // 0.25 shows as 0.25 and plays at a gain of 0.5.
        setValue (levelId, std::clamp (level, 0.0, 1.0));
        return kResultOk;
    }

    tresult PLUGIN_API getState (IBStream* state) override
    {
        // Saves the controller's value, not audioLevel, which process also writes.
        const double level = valueOf (levelId);
        int32 written = 0;
        // The cast is needed because IBStream::write takes a non-const pointer, although it only
        // reads from it.
        return state != nullptr && state->write (const_cast<double*> (&level), (int32) sizeof (level), &written) == kResultOk
                   ? kResultOk
                   : kResultFalse;
    }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) override
    {
        // The counts are tested first, so the arrays are not read unless each holds its one entry.
        // Anything but stereo in and stereo out is refused, and process relies on two channels.
        return numIns == 1 && numOuts == 1 && inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo ? kResultTrue
                                                                                                                      : kResultFalse;
    }

    tresult PLUGIN_API getBusArrangement (BusDirection, int32 index, SpeakerArrangement& arrangement) override
    {
        if (index != 0)
            return kInvalidArgument;
        arrangement = SpeakerArr::kStereo;
        return kResultOk;
    }

    // Refusing 64-bit samples is what lets process read channelBuffers32 without looking at the
    // sample size.
    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing (ProcessSetup&) override { return kResultOk; }
    tresult PLUGIN_API setProcessing (TBool) override { return kResultOk; }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    tresult PLUGIN_API process (ProcessData& data) override
    {
        // Parameter changes are taken before the audio is looked at, so a call without buses or
        // samples, which hosts use to flush parameters, still sets the level.
        if (auto* changes = data.inputParameterChanges)
        {
            for (int32 i = 0; i < changes->getParameterCount(); ++i)
            {
                auto* queue = changes->getParameterData (i);
                int32 offset = 0;
                ParamValue value = 0.0;

                // Only the last point of the queue counts, and its offset is ignored: points of
                // 0.2 at sample 0 and 0.5 at sample 100 play the whole block at a gain of 1.
                // Changes to other parameters are passed over, as none of them affects the sound.
                if (queue != nullptr && queue->getParameterId() == levelId && queue->getPointCount() > 0
                    && queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultOk)
                    audioLevel.store (value);
            }
        }

        float peak = 0.0f;

        // A call with missing or narrower buses writes no audio and leaves the peak at 0.
        if (data.numInputs > 0 && data.numOutputs > 0 && data.inputs[0].numChannels >= 2 && data.outputs[0].numChannels >= 2)
        {
            const auto gain = (float) (2.0 * audioLevel.load());

            for (int c = 0; c < 2; ++c)
            {
                const float* in = data.inputs[0].channelBuffers32[c];
                float* out = data.outputs[0].channelBuffers32[c];

                for (int32 n = 0; n < data.numSamples; ++n)
                {
                    // Each input sample is read before its output is written, so a host may pass
                    // the same buffer for both.
                    out[n] = in[n] * gain;
                    // One peak covers both channels, measured after the gain.
                    peak = std::max (peak, std::abs (out[n]));
                }
            }
        }

        // A flush without samples sends no peak; otherwise it would drop the meter to 0 between
        // two blocks.
        if (auto* changes = data.outputParameterChanges; changes != nullptr && data.numSamples > 0)
        {
            int32 index = 0;
            // The value is normalised, so a peak of 1.6 goes out as 1. The index variable is only
            // a place for the positions both calls return; neither is used.
            if (auto* queue = changes->addParameterData (peakId, index))
                queue->addPoint (0, std::min (1.0, (double) peak), index);
        }

        return kResultOk;
    }

    // IEditController
    tresult PLUGIN_API setComponentState (IBStream* state) override { return setState (state); }
    int32 PLUGIN_API getParameterCount() override { return (int32) table.size(); }

    tresult PLUGIN_API getParameterInfo (int32 index, ParameterInfo& info) override
    {
        if (index < 0 || index >= (int32) table.size())
            return kInvalidArgument;

        // The index here is the position in the table, not the id, which the value calls further
        // down take instead.
        const auto& p = table[(std::size_t) index];
        info.id = p.id;
        copyText (info.title, p.title);
        copyText (info.shortTitle, p.title);
        copyText (info.units, "");
        info.stepCount = p.steps;
        info.defaultNormalizedValue = p.defaultValue;
        info.unitId = 0;   // the root unit
        info.flags = p.flags;
        return kResultOk;
    }

    tresult PLUGIN_API getParamStringByValue (ParamID id, ParamValue value, String128 text) override
    {
        char buffer[64];

        if (id == modeId)
        {
            static const char* const modes[] = { "Clean", "Warm", "Hot" };
            // Rounds the normalised value to the nearest of the three steps: 0.2 gives 0.4 and so
            // "Clean", 0.3 gives 0.6 and so "Warm", 1 gives "Hot". The clamp keeps the array index
            // valid for values outside 0 to 1.
            std::snprintf (buffer, sizeof (buffer), "%s", modes[std::clamp ((int) std::lround (value * 2.0), 0, 2)]);
        }
        else
        {
            // The other parameters show their normalised value, so "Level" at unity gain reads
            // "0.50" and not a factor or decibels.
            std::snprintf (buffer, sizeof (buffer), "%.2f", value);
        }

        copyText (text, buffer);
        return kResultOk;
    }

    tresult PLUGIN_API getParamValueByString (ParamID, TChar*, ParamValue&) override { return kResultFalse; }
    // Plain and normalised values are the same for all parameters, so "Hot" is 1 here and not 2.
    // The two conversions have to stay each other's inverse.
    ParamValue PLUGIN_API normalizedParamToPlain (ParamID, ParamValue value) override { return value; }
    ParamValue PLUGIN_API plainParamToNormalized (ParamID, ParamValue value) override { return value; }
    ParamValue PLUGIN_API getParamNormalized (ParamID id) override { return valueOf (id); }

    tresult PLUGIN_API setParamNormalized (ParamID id, ParamValue value) override
    {
        return setValue (id, value) ? kResultOk : kInvalidArgument;
    }

    // The handler is not kept: this controller does not start parameter edits of its own, so it
    // has nothing to tell the host through it.
    tresult PLUGIN_API setComponentHandler (IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView (FIDString) override { return nullptr; }

private:
    double valueOf (ParamID id) const
    {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].id == id)
                return values[i];
        // An unknown id reads as 0, which a caller cannot tell from a parameter that stands at 0.
        return 0.0;
    }

    // The one way into values after construction. It clamps to 0 to 1 and returns false for an
    // unknown id, which setParamNormalized reports as an invalid argument.
    bool setValue (ParamID id, double value)
    {
        for (std::size_t i = 0; i < table.size(); ++i)
        {
            if (table[i].id != id)
                continue;

            values[i] = std::clamp (value, 0.0, 1.0);

            // Only "Level" has a copy for the audio thread. A new parameter that is to affect the
            // sound needs its own atomic, since process must not read values.
            if (id == levelId)
                audioLevel.store (values[i]);

            return true;
        }
        return false;
    }

    // Starts at 1 for the code that creates the object; createInstance gives that reference back.
    std::atomic<uint32> references { 1 };
    // Must stay declared before values, whose size the constructor takes from it. Being const, it
    // needs no lock.
    const std::vector<Param> table;
    std::vector<double> values;          // the controller's, on the message thread
    // The level process plays, written by setValue and by the host's changes in process. The
    // latter do not reach values.
    std::atomic<double> audioLevel { 0.5 };
};

//==============================================================================
/** The fields both forms of the class description share. */
template <typename Info>
tresult describeClass (Info& info)
{
    // Clears the whole structure, including fields not set below, so it has to run before a caller
    // adds fields of its own.
    info = Info();
    std::memcpy (info.cid, classId, sizeof (TUID));
    info.cardinality = PClassInfo::kManyInstances;
    copyText (info.category, kVstAudioEffectClass, sizeof (info.category));
    copyText (info.name, "Test Params", sizeof (info.name));
    return kResultOk;
}

// A single object serves all three factory interfaces, because IPluginFactory2 derives from
// IPluginFactory and that from FUnknown.
class Factory final : public IPluginFactory2
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameId (iid, FUnknown_iid) || sameId (iid, IPluginFactory_iid) || sameId (iid, IPluginFactory2_iid))
        {
            *obj = this;
            addRef();
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // The factory is a static object, so references are not counted and no release may delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        *info = PFactoryInfo();
        copyText (info->vendor, "Ondrel Tests", sizeof (info->vendor));
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return index == 0 ? describeClass (*info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (index != 0)
            return kInvalidArgument;

        // Comes first because it resets the structure; the fields below would be lost if they were
        // set before it.
        describeClass (*info);
        copyText (info->subCategories, "Fx", sizeof (info->subCategories));
        copyText (info->vendor, "Ondrel Tests", sizeof (info->vendor));
        copyText (info->version, "1.0.0", sizeof (info->version));
        copyText (info->sdkVersion, kVstVersionString, sizeof (info->sdkVersion));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;

        // Despite their string type, cid and iid point to raw 16-byte ids that may contain zero
        // bytes, so they are compared as memory and not as text.
        if (! sameId (reinterpret_cast<const char*> (cid), classId))
            return kNoInterface;

        auto* instance = new TestParams();
        // On success the count goes from 1 to 2 and the release below brings it back to 1, the
        // host's own reference. When the interface is unknown, the count stays at 1, the release
        // deletes the object and *obj remains null.
        const auto result = instance->queryInterface (reinterpret_cast<const char*> (iid), obj);
        instance->release();
        return result;
    }
};
} // namespace

// The host looks the three functions below up by name in the shared object, so they need C linkage
// and default visibility. There is nothing to set up at load.
extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*)
{
    return true;
}

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    return true;
}

extern "C" __attribute__ ((visibility ("default"))) IPluginFactory* GetPluginFactory()
{
    // Built at the first call and kept until the module is unloaded, so every call returns the
    // same pointer.
    static Factory factory;
    return &factory;
}
