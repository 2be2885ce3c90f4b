// The sample pads docked in the mixer or floating in their window: the Sample Pad
// channel, pinning, the dock with its width rule and divider, the pad window's scale and
// the sources that pads can record, and the box naming sample files the pads could not use.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "mixer/MixerAlerts.h"
#include "pads/views/PadDock.h"
#include "pads/views/PadWindow.h"
#include "strip/StripSelection.h"
#include "ui/Announce.h"

namespace ondrel
{
namespace
{
// The order 90, 110, 140 matters to setPadDockWidth. Requests are held at 90 or more, which must
// stay below the closing width of 110, or a drag could never close the dock. From 110 to 139 the
// dock stays open at 140.
constexpr int smallestDockWidth = 140, narrowestDrag = 90, closingWidth = 110, keyStep = 20;
} // namespace

//==============================================================================
MainComponent::PadDockDivider::PadDockDivider()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setWantsKeyboardFocus (true);
    // The divider takes the focus from the keyboard only, so a mouse drag does not pull it away
    // from another control.
    setMouseClickGrabsKeyboardFocus (false);
    setTitle (translate ("Sample Pads panel width"));
    setDescription (translate ("Left and Right arrow keys make the Sample Pads panel wider or narrower; "
                               "narrower than the smallest width closes it"));
}

void MainComponent::PadDockDivider::mouseDown (const juce::MouseEvent& e)
{
    // Screen coordinates, because the divider moves with the dock's edge during the drag and a
    // position relative to itself would shift under the pointer.
    pressScreenX = e.getScreenX();
    if (onPress)
        onPress();
}

void MainComponent::PadDockDivider::mouseDrag (const juce::MouseEvent& e)
{
    // Positive to the left, since the dock lies to the right of the divider: pressed at 800 and
    // dragged to 770, it reports 30 more pixels of width. This is the whole distance since the
    // press, not the latest movement.
    if (onDrag)
        onDrag (pressScreenX - e.getScreenX());
}

void MainComponent::PadDockDivider::mouseUp (const juce::MouseEvent&)
{
    if (onRelease)
        onRelease();
}

bool MainComponent::PadDockDivider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Arrow keys with a modifier are not consumed, so they stay available to other handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();
    if (code != juce::KeyPress::leftKey && code != juce::KeyPress::rightKey)
        return false;

    if (onPress)
        onPress();
    if (onKeyStep)
        onKeyStep (code == juce::KeyPress::leftKey ? keyStep : -keyStep);
    return true;
}

void MainComponent::PadDockDivider::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c0c0d));
    g.setColour (juce::Colour (hasKeyboardFocus (false) ? 0xffe8963a : 0xff555555));
    g.fillRoundedRectangle ((float) (getWidth() / 2 - 1), (float) (getHeight() / 2 - 20), 2.0f, 40.0f, 1.0f);
}

//==============================================================================
void MainComponent::showPadsChannel()
{
    // The flagged strip; in a project that marks none, the first Audio strip that
    // takes the pads as its input already is their channel (a second one would play
    // every pad twice).
    const auto firstAudioStrip = [this] (auto&& accept) -> ChannelStrip*
    {
        // Goes through the strips in their order and gives null when no Audio strip is accepted.
        for (auto* strip : strips)
            if (strip->getType() == ChannelStrip::ChannelType::audio && accept (*strip))
                return strip;
        return nullptr;
    };

    // Two searches instead of one combined test: a flagged strip must win even when an unflagged
    // strip that takes the pads comes before it.
    auto* padsStrip = firstAudioStrip ([] (ChannelStrip& s) { return s.padsChannel; });

    if (padsStrip == nullptr)
        padsStrip = firstAudioStrip ([] (ChannelStrip& s) { return s.inputBox.getSelectedId() == RoutingId::samplePadsSource; });

    if (padsStrip == nullptr)
    {
        padsStrip = addChannel (ChannelStrip::ChannelType::audio);
        padsStrip->padsChannel = true;
        padsStrip->setInputId (RoutingId::samplePadsSource);
        padsStrip->setChannelName (translate ("Sample Pad"));
    }

    clearStripSelection();
    padsStrip->setSelected (true);
    // Scrolls sideways only, bringing the strip to the left edge as far as the content allows.
    viewport.setViewPosition (padsStrip->getX(), viewport.getViewPositionY());
}

// The window is made once and afterwards only hidden and shown, which is how it keeps its place.
void MainComponent::showPadEditorWindow()
{
    if (padWindow == nullptr)
    {
        const auto safe = juce::Component::SafePointer<MainComponent> (this);
        auto window = std::make_unique<PadWindow> (
            engine.samplePads,
            [safe] { if (safe != nullptr) safe->setPadsPinned (true); },
            [safe] (float scale)
            {
                if (safe == nullptr)
                    return;
                // Kept in the mixer as well as in the settings, because setPadsPinned writes this
                // value and a window made later starts from it.
                safe->padWindowScale = scale;
                if (auto* file = safe->settingsFile())
                    file->setValue ("padWinScale", scale);
            },
            padWindowScale);

        // A new window opens over the mixer; shown again, it stays where it was put.
        window->centreAroundComponent (this, window->getWidth(), window->getHeight());
        padWindow = std::move (window);
    }

    // Pads that ask for sources after the mixer has gone get an empty list. The dock installs an
    // equivalent provider in the same slot when it is shown.
    engine.samplePads.recordSourceProvider = [safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        return safe != nullptr ? safe->recordableSources (false) : std::vector<RecordSource> {};
    };

    padWindow->setVisible (true);
    padWindow->toFront (true);
}

void MainComponent::showPadDock (bool show)
{
    // The dock is made the first time it is shown; hiding one that was never made still records it
    // as not shown and lays the mixer out.
    if (show && padDock == nullptr)
    {
        const auto safe = juce::Component::SafePointer<MainComponent> (this);
        padDock = std::make_unique<PadDock> (
            engine.samplePads,
            [safe] { if (safe != nullptr) safe->setPadsPinned (false); },
            [safe] { if (safe != nullptr) safe->showPadEditorWindow(); },
            [safe] { if (safe != nullptr) safe->showPadDock (false); });
        // addChildComponent adds both without showing them; their visibility is set together
        // further down.
        addChildComponent (*padDock);
        addChildComponent (padDockDivider);

        // The width at the press stays fixed as the base for the whole drag, because onDrag
        // reports the total distance. Adding that to the current width would count earlier
        // movement again.
        padDockDivider.onPress = [this] { padDockRememberedWidth = padDockPressWidth = padDockWidth; };
        padDockDivider.onDrag = [this] (int d) { setPadDockWidth (padDockPressWidth + d); };
        // Stored once at the end of a drag, not for each mouse movement.
        padDockDivider.onRelease = [this] { settings().write ("padDockWidth", padDockWidth); };
        padDockDivider.onKeyStep = [this] (int step)
        {
            setPadDockWidth (padDockRememberedWidth + step);
            settings().write ("padDockWidth", padDockWidth);
        };
    }

    if (show)
        engine.samplePads.recordSourceProvider = [safe = juce::Component::SafePointer<MainComponent> (this)]
        {
            return safe != nullptr ? safe->recordableSources (false) : std::vector<RecordSource> {};
        };

    padDockShown = show && padDock != nullptr;
    padDockRememberedWidth = padDockWidth;
    // Hidden, not destroyed: the dock's own callbacks lead here, and the object must still exist
    // when they return.
    if (padDock != nullptr)
        padDock->setVisible (padDockShown);
    padDockDivider.setVisible (padDockShown);
    settings().write ("padDockShown", padDockShown);
    resized();
}

// Switches between the docked and the floating form, storing the choice first and then hiding one
// form before showing the other. Both buttons that call this sit in a view that is about to be
// hidden, so the views are kept alive.
void MainComponent::setPadsPinned (bool pinned)
{
    padsPinned = pinned;
    if (auto* file = settingsFile())
    {
        file->setValue ("padsPinned", pinned);
        file->setValue ("padWinScale", padWindowScale);
        saveSettingsIfNeeded (*file);
    }

    if (pinned)
    {
        if (padWindow != nullptr)
            padWindow->setVisible (false);
        showPadDock (true);
        announce (translate ("Sample Pads pinned to the right of the master"));
    }
    else
    {
        showPadDock (false);
        showPadEditorWindow();
        announce (translate ("Sample Pads are a floating window again"));
    }
}

// In a mixer 1000 wide the limit is 500: a request of 600 gives 500, 120 leaves the dock open at
// 140, and 60 is held at 90, which is under 110 and closes it.
void MainComponent::setPadDockWidth (int requested)
{
    // Half the mixer's width, but at least the smallest dock width, so a narrow mixer still leaves
    // a valid range.
    const auto widest = juce::jmax (getWidth() / 2, smallestDockWidth);
    padDockRememberedWidth = requested < narrowestDrag ? narrowestDrag : juce::jmin (requested, widest);

    if (padDockRememberedWidth >= closingWidth)
    {
        const auto stored = juce::jmax (padDockRememberedWidth, smallestDockWidth);
        // Between 110 and 140 the shown width does not change, so no new layout is made for those
        // movements.
        if (stored != padDockWidth)
        {
            padDockWidth = stored;
            resized();
        }
        return;
    }

    // Closing leaves padDockWidth alone, so the dock opens next time at its last usable width.
    showPadDock (false);
    padDockRememberedWidth = padDockWidth;
    announce (translate ("Sample Pads panel closed"));
}

//==============================================================================
void MainComponent::showPadFileNotices()
{
    // Whatever loaded them (the stored bank at start, a project, a scene, a drop on a pad),
    // the files are named together, each once.
    const auto notices = engine.samplePads.takeFileNotices();
    if (notices.isEmpty())
        return;

    presentMessage (*this, juce::MessageBoxIconType::WarningIcon, translate ("Sample Pads"), SamplePads::fileNoticeText (notices));
}

} // namespace ondrel
