#pragma once

#include "strip/routing/OutputPickerHolder.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The input, output and send pickers that open in place of the routing boxes' lists:
    their rows (the boxes' candidates, sorted by kind), their ticks, sections, separators
    and rename hooks, and what a pick does. A pick applies at once and the open picker
    shows the new state, so several sources or destinations can be toggled in one visit.
    Message thread.
*/

/** What the hooks of one open picker share: weak references to the strip and the window,
    and the send slot of a send picker. Every hook does nothing once the strip is gone. */
struct PickerContext
{
    juce::Component::SafePointer<ChannelStrip> strip;
    std::weak_ptr<OutputPickerHolder> window;
    int slot = -1;
};

using PickerContextPtr = std::shared_ptr<PickerContext>;

/** The markers of the Sample Pads and the Player in the extra application slots. */
constexpr int samplePadsMarker = 0x0FFFFFF1;
constexpr int playerMarker = 0x0FFFFFF2;

//==============================================================================
/** The rows of the input and output boxes, sorted by kind (the boxes' order within a kind). */
std::vector<PickerItem> inputPickerItems (ChannelStrip& strip);
std::vector<PickerItem> outputPickerItems (ChannelStrip& strip);
/** The rows of send box `slot` in the box's order. */
std::vector<PickerItem> sendPickerItems (int slot, ChannelStrip& strip);

/** The ids ticked: the main input, the extra applications and the extra inputs. */
std::vector<int> selectedInputIds (ChannelStrip& strip);
/** The output list: the main output (unless None), then the extra outputs. At most 8. */
std::vector<int> selectedOutputIds (const ChannelStrip& strip);
/** The send's target (None ticked when it has none). */
std::vector<int> selectedSendIds (int slot, ChannelStrip& strip);

/** Installs the input, output or send picker's sections, separators and rename hooks. */
void installInputPickerHooks (OutputPickerHolder& window, const PickerContextPtr& context);
void installOutputPickerHooks (OutputPickerHolder& window, const PickerContextPtr& context);
void installSendPickerHooks (OutputPickerHolder& window, const PickerContextPtr& context);

/** The picker window of a strip's picker, with rows, ticks and hooks, not yet launched. */
std::shared_ptr<OutputPickerHolder> makeInputPicker (ChannelStrip& strip);
std::shared_ptr<OutputPickerHolder> makeOutputPicker (ChannelStrip& strip);
std::shared_ptr<OutputPickerHolder> makeSendPicker (ChannelStrip& strip, int slot);

//==============================================================================
/** One pick of the input, output or send picker. */
void onInputPicked (const PickerContextPtr& context, int id);
void onOutputPicked (const PickerContextPtr& context, int id);
void onSendPicked (const PickerContextPtr& context, int id);

/** Fresh rows and ticks to the open picker window, while strip and window exist. */
void refreshInputPicker (const PickerContextPtr& context);
void refreshOutputPicker (const PickerContextPtr& context);
void refreshSendPicker (const PickerContextPtr& context);

/** The rename of a send picker's row: a bus or a hardware output pair. */
void renameSendTarget (const PickerContextPtr& context, int id, std::function<void()> done);

//==============================================================================
/** The application toggle of the input picker for application `hash` (every box change quiet). */
void toggleInputApplication (ChannelStrip& strip, int hash);

/** Makes `sourceId` the main input quietly, through the input list (which lists it). */
void setMainInputQuietly (ChannelStrip& strip, int sourceId);

/** Makes `sourceId` the main input with a synchronous change notification, so that the
    input box's change handler runs now; the list is rebuilt first when it lacks the id. */
void setMainInputNotifying (ChannelStrip& strip, int sourceId);

/** The source id an extra application slot value stands for (markers as 9001 and 9002). */
int sourceIdOfAppSlot (int slotValue) noexcept;

/** The spoken values of the filter knobs: "off" at or above 19950 Hz (low-pass), at or
    below 20.5 Hz (high-pass), else the value and the translated " hertz". */
juce::String lpfAccessibleText (double hz);
juce::String hpfAccessibleText (double hz);

//==============================================================================
/** The MIDI input devices the strips' port boxes list (the framework's unless a source is
    installed). Message thread. */
juce::Array<juce::MidiDeviceInfo> stripMidiInputs();

/** Replaces the MIDI input device list (tests); empty restores the framework's. */
void setStripMidiInputSource (std::function<juce::Array<juce::MidiDeviceInfo>()> source);

} // namespace ondrel
