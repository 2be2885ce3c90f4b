/*
 * Sorts the parameters of a hosted plug-in into controls, outputs and hidden ones, and reads their
 * values and texts. The constructor takes VST3 flags from the component itself when that is also
 * its edit controller, and otherwise from a second controller that it makes and releases at once.
 * Parameters without flags are sorted by their category. Kinds and ids are stored by parameter
 * index, and the reading methods look them up there. They ask the plug-in's own controller about
 * outputs when there is one, and the framework's parameter in other cases.
 */
#include "plugins/HostedParameterInfo.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <dlfcn.h>
#include <map>
#include <sys/utsname.h>

namespace ondrel
{
namespace
{
using namespace Steinberg;

bool isMeterCategory (juce::AudioProcessorParameter::Category category)
{
    // The upper 16 bits of a category hold its group, and group 2 is the meters: 0x20001 shifted
    // down gives 2.
    return (((unsigned int) category & 0xffff0000u) >> 16) == 2;
}

juce::String fromVstText (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** The plug-in's VST3 component, or null for a plug-in of another format. */
Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

/** The least host context for an edit controller made only to list its parameters. */
class ListingHost final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, Vst::IHostApplication_iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // The count is fixed because the host lives on the stack of flagsOfControllerClass; a release
    // by the plug-in must not delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const juce::String text ("Ondrel Quen");
        const auto utf16 = text.toUTF16();
        int i = 0;
        // Stops at 127 units, which leaves the last of the 128 places for the closing zero.
        for (; i < 127 && utf16[i] != 0; ++i)
            name[i] = (Vst::TChar) utf16[i];
        name[i] = 0;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

using FlagMap = std::map<Vst::ParamID, int32>;

FlagMap flagsOf (Vst::IEditController& controller)
{
    FlagMap flags;
    const auto count = controller.getParameterCount();

    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};

        // A parameter whose details cannot be read gets no entry, so the constructor falls back to
        // its category.
        if (controller.getParameterInfo (i, info) == kResultOk)
            flags[info.id] = info.flags;
    }

    return flags;
}

/** The flags a second instance of the plug-in's controller class gives: made through the
    factory of the module the framework has loaded (never loading one), let go at once. */
FlagMap flagsOfControllerClass (Vst::IComponent& component, const juce::PluginDescription& description)
{
    TUID controllerClass {};

    if (component.getControllerClassId (controllerClass) != kResultTrue)
        return {};

    struct utsname machine {};
    if (::uname (&machine) != 0)
        return {};

    const juce::File bundle (description.fileOrIdentifier);
    // For a bundle Foo.vst3 on an x86_64 machine this gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    const auto module = bundle.getChildFile ("Contents")
                            .getChildFile (juce::String (machine.machine) + "-linux")
                            .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // With RTLD_NOLOAD the handle is null unless the module is already in the process. A handle
    // adds a reference to the module, which the dlclose below gives back.
    auto* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);

    if (handle == nullptr)
        return {};

    FlagMap flags;
    using FactoryEntry = IPluginFactory* (PLUGIN_API*) ();

    if (auto entry = reinterpret_cast<FactoryEntry> (::dlsym (handle, "GetPluginFactory")))
    {
        if (auto* factory = entry())
        {
            void* made = nullptr;

            if (factory->createInstance (controllerClass, Vst::IEditController_iid, &made) == kResultOk && made != nullptr)
            {
                auto* controller = static_cast<Vst::IEditController*> (made);
                ListingHost host;

                // The host is declared before this call and outlives terminate, as the controller
                // may keep a pointer to it in between. A controller that failed to initialize is
                // released without terminate.
                if (controller->initialize (&host) == kResultOk)
                {
                    flags = flagsOf (*controller);
                    controller->terminate();
                }

                controller->release();
            }

            factory->release();
        }
    }

    ::dlclose (handle);
    return flags;
}
} // namespace

//==============================================================================
struct HostedParameterInfo::Controller
{
    explicit Controller (Vst::IEditController* c) : controller (c) {}
    // Gives back the reference that queryInterface added in the constructor of
    // HostedParameterInfo.
    ~Controller() { controller->release(); }

    Vst::IEditController* controller;   // the plug-in's own, one object with its component
};

HostedParameterInfo::HostedParameterInfo (juce::AudioPluginInstance& pluginIn)
    : plugin (pluginIn)
{
    const auto& parameters = plugin.getParameters();
    FlagMap flags;

    if (auto* component = componentOf (plugin))
    {
        void* own = nullptr;

        if (component->queryInterface (Vst::IEditController_iid, &own) == kResultOk && own != nullptr)
        {
            controller = std::make_unique<Controller> (static_cast<Vst::IEditController*> (own));
            flags = flagsOf (*controller->controller);
        }
        else
        {
            flags = flagsOfControllerClass (*component, plugin.getPluginDescription());
        }
    }

    // Also false when a controller was found but gave no flags.
    fromController = ! flags.empty();

    for (auto* parameter : parameters)
    {
        auto kind = isMeterCategory (parameter->getCategory()) ? Kind::output : Kind::control;
        juce::uint32 id = 0;

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
        {
            // Parsed as 64 bits because ids use the full unsigned range: 3000000000 does not fit a
            // signed 32-bit integer.
            id = (juce::uint32) hosted->getParameterID().getLargeIntValue();

            if (const auto found = flags.find (id); found != flags.end())
            {
                // Hidden wins when both flags are set. A parameter with neither becomes a control,
                // even if its category said meter.
                if ((found->second & Vst::ParameterInfo::kIsHidden) != 0)
                    kind = Kind::hidden;
                else if ((found->second & Vst::ParameterInfo::kIsReadOnly) != 0)
                    kind = Kind::output;
                else
                    kind = Kind::control;
            }
        }

        // Added for each parameter, flags or not, so that both lists keep the plug-in's parameter
        // order.
        kinds.push_back (kind);
        ids.push_back (id);
    }
}

HostedParameterInfo::~HostedParameterInfo() = default;

HostedParameterInfo::Kind HostedParameterInfo::kindOf (int index) const
{
    // An index out of range counts as hidden.
    return juce::isPositiveAndBelow (index, (int) kinds.size()) ? kinds[(size_t) index] : Kind::hidden;
}

double HostedParameterInfo::currentValue (int index) const
{
    auto* parameter = plugin.getParameters()[index];

    if (parameter == nullptr)
        return 0.0;

    if (controller != nullptr && kindOf (index) == Kind::output)
        return controller->controller->getParamNormalized ((Vst::ParamID) ids[(size_t) index]);

    return parameter->getValue();
}

juce::String HostedParameterInfo::textOf (int index, double value) const
{
    auto* parameter = plugin.getParameters()[index];

    if (parameter == nullptr)
        return {};

    juce::String text;
    Vst::String128 shown {};

    // The text falls back to the framework's own, of at most 64 characters, when the controller
    // cannot give one.
    if (controller != nullptr && kindOf (index) == Kind::output
        && controller->controller->getParamStringByValue ((Vst::ParamID) ids[(size_t) index], value, shown) == kResultOk)
        text = fromVstText (shown);
    else
        text = parameter->getText ((float) value, 64);

    const auto unit = parameter->getLabel();
    // A text of "-6.0" with the label "dB" becomes "-6.0 dB".
    return unit.isEmpty() ? text : text + " " + unit;
}

} // namespace ondrel
