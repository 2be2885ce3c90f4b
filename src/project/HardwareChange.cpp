/*
 * Applies a requested device, sample rate and buffer size, then clears strip ports that lie beyond
 * the channels of the hardware in use. A rate or buffer change schedules reportHardwareChange,
 * which reads the channel counts afresh and compares them with what each strip's port ids need.
 */
#include "project/HardwareChange.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"

namespace ondrel
{

// Gives the highest channel an input id needs, so one comparison with the channel count covers
// single channels and pairs. Pair 3 uses channels 5 and 6 and gives 6, which fits six inputs but
// not five. Other kinds give 0 and so never exceed a count.
int highestHardwareInputChannel (int id) noexcept
{
    int index = 0;
    switch (decodeSourceId (id, index))
    {
        case SourceKind::inputChannel: return index;
        case SourceKind::inputPair:    return 2 * index;
        default:                       return 0;
    }
}

int highestHardwareOutputChannel (int id) noexcept
{
    int index = 0;
    switch (decodeDestinationId (id, index))
    {
        case DestinationKind::outputChannel: return index;
        case DestinationKind::outputPair:    return 2 * index;
        default:                             return 0;
    }
}

//==============================================================================
HardwareChange::HardwareChange (HardwareChangeHost& mixer, ProjectHost& host, DialogPresenter& dialogs)
    : mixerHost (mixer), projectHost (host), presenter (dialogs)
{
}

HardwareChange::~HardwareChange() = default;

// An empty field leaves that setting as it is.
void HardwareChange::applyHardwareRequest (const NewSceneRequest& request)
{
    auto setup = mixerHost.deviceSetup();

    if (request.hardware.isNotEmpty())
    {
        HardwareSetup chosen;
        chosen.devices.push_back ({ request.hardware, 0, 0 });
        chosen.master = request.hardware;
        mixerHost.applyHardwareSetup (chosen, false);
        // Read again after the device change, so that the rate and buffer edits below start from
        // the new setup and not from the one fetched before it.
        setup = mixerHost.deviceSetup();
    }

    // getIntValue stops at the first character that is not a digit, so "48000 Hz" gives 48000.
    if (request.sampleRate.isNotEmpty())
        setup.sampleRate = (double) request.sampleRate.getIntValue();
    if (request.bufferSize.isNotEmpty())
        setup.bufferSize = request.bufferSize.getIntValue();

    // A device choice alone opens the device as it is and needs no check.
    if (request.sampleRate.isEmpty() && request.bufferSize.isEmpty())
        return;

    mixerHost.applyDeviceSetup (setup);
    mixerHost.audioDeviceChanged();

    // The check runs after a delay, when this object may already be gone, hence the weak
    // reference.
    projectHost.callAfter (checkDelayMs, [self = juce::WeakReference<HardwareChange> (this)]
                           {
                               if (self != nullptr)
                                   self->reportHardwareChange();
                           });
}

// Returns the number of ports cleared, not of strips. With two inputs and two outputs, a strip on
// input pair 2 (needs 4) and output channel 3 counts twice.
int HardwareChange::reportHardwareChange()
{
    const int inputs = mixerHost.hardwareInputCount();
    const int outputs = mixerHost.hardwareOutputCount();
    int changed = 0;

    for (int i = 0; i < mixerHost.stripCount(); ++i)
    {
        if (highestHardwareInputChannel (mixerHost.stripInputId (i)) > inputs)
        {
            mixerHost.setStripPort (i, false, RoutingId::noInputSource);
            ++changed;
        }

        if (highestHardwareOutputChannel (mixerHost.stripOutputId (i)) > outputs)
        {
            mixerHost.setStripPort (i, true, RoutingId::noOutputDestination);
            ++changed;
        }
    }

    // One alert covers all the strips, and none appears when every port still fits.
    if (changed > 0)
    {
        DialogPresenter::Alert alert;
        alert.title = translate ("Audio hardware changed");
        alert.message = translate (changed == 1 ? "{1} channel used a port this hardware does not have. It was set to None."
                                                : "{1} channel ports were this hardware does not have. They were set to None.",
                                   juce::String (changed));
        presenter.showAlert (alert, nullptr);
    }

    return changed;
}

} // namespace ondrel
