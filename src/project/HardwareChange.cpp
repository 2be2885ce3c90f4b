#include "project/HardwareChange.h"

#include "core/Translation.h"

namespace ondrel
{

int highestHardwareInputChannel (int id) noexcept
{
    if (id >= 1 && id <= 8)
        return id;
    if (id >= 1009 && id <= 1999)
        return id - 1000;
    if (id >= 9 && id <= 12)
        return 2 * (id - 8);
    if (id >= 2005 && id <= 2999)
        return 2 * (id - 2000);
    return 0;
}

int highestHardwareOutputChannel (int id) noexcept
{
    if (id >= 6 && id <= 9)
        return id - 5;
    if (id >= 3005 && id <= 3999)
        return id - 3000;
    if (id >= 10 && id <= 13)
        return 2 * (id - 9);
    if (id >= 4005 && id <= 4999)
        return 2 * (id - 4000);
    return 0;
}

//==============================================================================
HardwareChange::HardwareChange (HardwareChangeHost& mixer, ProjectHost& host, DialogPresenter& dialogs)
    : mixerHost (mixer), projectHost (host), presenter (dialogs)
{
}

HardwareChange::~HardwareChange() = default;

void HardwareChange::applyHardwareRequest (const NewSceneRequest& request)
{
    auto setup = mixerHost.deviceSetup();

    if (request.hardware.isNotEmpty())
    {
        HardwareSetup chosen;
        chosen.devices.push_back ({ request.hardware, 0, 0 });
        chosen.master = request.hardware;
        mixerHost.applyHardwareSetup (chosen, false);
        setup = mixerHost.deviceSetup();
    }

    if (request.sampleRate.isNotEmpty())
        setup.sampleRate = (double) request.sampleRate.getIntValue();
    if (request.bufferSize.isNotEmpty())
        setup.bufferSize = request.bufferSize.getIntValue();

    // A device choice alone opens the device as it is and needs no check.
    if (request.sampleRate.isEmpty() && request.bufferSize.isEmpty())
        return;

    mixerHost.applyDeviceSetup (setup);
    mixerHost.audioDeviceChanged();

    projectHost.callAfter (checkDelayMs, [self = juce::WeakReference<HardwareChange> (this)]
                           {
                               if (self != nullptr)
                                   self->reportHardwareChange();
                           });
}

int HardwareChange::reportHardwareChange()
{
    const int inputs = mixerHost.hardwareInputCount();
    const int outputs = mixerHost.hardwareOutputCount();
    int changed = 0;

    for (int i = 0; i < mixerHost.stripCount(); ++i)
    {
        if (highestHardwareInputChannel (mixerHost.stripInputId (i)) > inputs)
        {
            mixerHost.setStripPort (i, false, noInputId);
            ++changed;
        }

        if (highestHardwareOutputChannel (mixerHost.stripOutputId (i)) > outputs)
        {
            mixerHost.setStripPort (i, true, noOutputId);
            ++changed;
        }
    }

    if (changed > 0)
    {
        DialogPresenter::Alert alert;
        alert.title = translate ("Audio hardware changed");
        alert.message = juce::String (changed) + translate (changed == 1 ? " channel used a port" : " channel ports were")
                        + translate (" this hardware does not have. ") + translate (changed == 1 ? "It was" : "They were")
                        + translate (" set to None.");
        presenter.showAlert (alert, nullptr);
    }

    return changed;
}

} // namespace ondrel
