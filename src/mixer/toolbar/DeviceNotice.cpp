/*
 * Shows a notice strip when the audio device is lost or back, or when programs with connections
 * are awaited. Two independent inputs feed it: show sets the device state and showAwaited the list
 * of programs. Both store their value and call refresh, which alone works out the text, the
 * visible buttons and whether the strip appears. Button clicks are passed to the owner through
 * callbacks, apart from a dismissal of awaited programs, which is remembered here.
 */
#include "mixer/toolbar/DeviceNotice.h"

#include "core/Translation.h"

namespace ondrel
{
namespace
{
constexpr std::uint32_t lostFill = 0xff7a1e1e, backFill = 0xff1e5a2a, awaitingFill = 0xff6a5214, noticeText = 0xfff0f0f0;
} // namespace

DeviceNotice::DeviceNotice()
{
    setTitle (translate ("Audio device"));
    message.setJustificationType (juce::Justification::centredLeft);
    message.setFont (juce::Font (13.0f, juce::Font::bold));
    message.setColour (juce::Label::textColourId, juce::Colour (noticeText));
    addAndMakeVisible (message);

    retryButton.onClick = [this]
    {
        // One button serves both lost states, so its action is chosen at the click, matching the
        // caption set in refresh.
        if (const auto& action = current == State::lostRetrying ? onStopRetrying : onRetry)
            action();
    };
    chooseButton.setButtonText (translate ("Choose Device..."));
    chooseButton.onClick = [this] { if (onChooseDevice) onChooseDevice(); };
    closeButton.setButtonText (translate ("Close"));
    closeButton.onClick = [this]
    {
        // The programs awaited now are not named again; another one would be.
        dismissedPrograms = awaitedPrograms;
        // With no device message showing, the dismissal alone has to take the strip down. In other
        // states current is left as it is and the owner hears of the click through onClose.
        if (current == State::hidden)
            refresh();
        if (onClose)
            onClose();
    };

    // Added hidden, as refresh decides which buttons a state needs.
    for (auto* button : { &retryButton, &chooseButton, &closeButton })
        addChildComponent (*button);

    setVisible (false);
}

juce::String DeviceNotice::textFor (State state, const juce::String& deviceName)
{
    switch (state)
    {
        case State::lostRetrying:
            // The 2 seconds are wording only and must match the interval the retrying code uses.
            return translate ("Audio device lost: {1}. The mixer tries to open it again every 2 seconds.", deviceName);
        case State::lostStopped:
            return translate ("Audio device lost: {1}. The mixer no longer tries to open it.", deviceName);
        case State::back:
            return translate ("The audio device {1} is back.", deviceName);
        case State::hidden:
        default:
            return {};
    }
}

juce::String DeviceNotice::awaitedText (const juce::StringArray& programs)
{
    if (programs.isEmpty())
        return {};

    if (programs.size() == 1)
        return translate ("Waiting for {1} to come back: its connections are made again as soon as it does.", programs[0]);

    return translate ("Waiting for {1} to come back: their connections are made again as soon as they do.", programs.joinIntoString (", "));
}

void DeviceNotice::show (State state, const juce::String& deviceName)
{
    current = state;
    deviceTitle = deviceName;
    refresh();
}

void DeviceNotice::showAwaited (const juce::StringArray& programs)
{
    if (programs == awaitedPrograms)
        return;

    awaitedPrograms = programs;
    // An empty list ends the dismissal. Otherwise a program dismissed once, back again and then
    // lost a second time would equal the dismissed list and go unmentioned.
    if (programs.isEmpty())
        dismissedPrograms.clear();

    refresh();
}

void DeviceNotice::refresh()
{
    const bool lost = current == State::lostRetrying || current == State::lostStopped;
    // A lost device takes precedence and hides the waiting text. If one program was dismissed and
    // a second joins the list, the lists differ and both are named.
    const bool awaiting = ! lost && ! awaitedPrograms.isEmpty() && awaitedPrograms != dismissedPrograms;

    auto text = textFor (current, deviceTitle);
    if (awaiting)
        text = (text + " " + awaitedText (awaitedPrograms)).trim();

    message.setText (text, juce::dontSendNotification);
    setDescription (message.getText());

    retryButton.setButtonText (current == State::lostRetrying ? translate ("Stop Retrying") : translate ("Try Again"));
    retryButton.setVisible (lost);
    chooseButton.setVisible (lost);
    closeButton.setVisible (current == State::back || (current == State::hidden && awaiting));

    setVisible (current != State::hidden || awaiting);
    // The layout skips hidden buttons, so it has to be redone after their visibility has changed,
    // even at an unchanged size.
    resized();
    repaint();
}

void DeviceNotice::paint (juce::Graphics& g)
{
    // The hidden state has a colour because the strip still appears in it while programs are
    // awaited.
    g.fillAll (juce::Colour (current == State::back ? backFill : current == State::hidden ? awaitingFill : lostFill));
}

void DeviceNotice::resized()
{
    auto area = getLocalBounds().reduced (8, 4);

    // Space is taken from the right, so Close sits outermost and the message gets the rest. A
    // button may use a third of what is left: of 300 pixels the first gets at most 100, and after
    // the gap of 6 the next at most 64.
    for (auto* button : { &closeButton, &chooseButton, &retryButton })
    {
        if (! button->isVisible())
            continue;

        const int width = juce::jmin (area.getWidth() / 3, button->getBestWidthForHeight (area.getHeight()) + 16);
        button->setBounds (area.removeFromRight (width));
        area.removeFromRight (6);
    }

    message.setBounds (area);
}

} // namespace ondrel
