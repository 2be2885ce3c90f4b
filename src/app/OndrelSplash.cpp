/*
 * Runs the window as a small state machine on a 16 ms timer: each tick compares the injected clock
 * with startTime or creditsStart, then fades, scrolls or closes. While holding is set the ticks do
 * nothing; closing the donation dialog clears it and restarts startTime. The timer and a click
 * both end in close(), which empties the two stored actions so that each runs at most once.
 * paint() only reads this state, and no timing depends on the start-up sound.
 */
#include "app/OndrelSplash.h"

#include "app/EmbeddedResources.h"
#include "core/MarkerFiles.h"
#include "core/Translation.h"
#include "platform/ShellOpen.h"
#include "ui/Fonts.h"

namespace ondrel
{
namespace
{
const char* const applicationVersion = "1.1.3.f2";
const char* const firstTagline = "Your whole stream, mixed live on one PC.";
const char* const secondTagline = "Voices, games, music and pads, balanced the moment you go on air.";
const char* const creditLine = "Made by the Ondrel Quen developers";
const char* const websiteText = "ondrel.example";
const char* const websiteUrl = "https://ondrel.example/";

#if JUCE_ASIO
constexpr bool buildHasAsio = true;
#else
constexpr bool buildHasAsio = false;
#endif

// An unknown id gives an invalid image rather than an error, so users must test isValid() before
// drawing, as paint() does.
juce::Image embeddedImage (const char* id)
{
    int size = 0;
    if (const auto* data = findEmbeddedResource (id, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return {};
}

juce::Font styledFont (float height, int style)
{
    return juce::Font (height, style);
}

void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                  juce::Colour colour, int lines = 1)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawFittedText (text, area, juce::Justification::centred, lines);
}
} // namespace

//==============================================================================
OndrelSplash::OndrelSplash (std::function<void()> closeActionIn, bool aboutMode, std::function<void()> finishedActionIn,
                            juce::Component* centreOn, bool withSoundIn, bool donationPending, const Clock& clockIn,
                            bool onDesktop)
    : closeAction (std::move (closeActionIn)),
      about (aboutMode),
      finishedAction (std::move (finishedActionIn)),
      withSound (withSoundIn),
      holding (donationPending),
      clock (clockIn)
{
    logo = embeddedImage ("logo_png");
    if (buildHasAsio)
        asioLogo = embeddedImage ("asio_logo_png");

    // The Donate button needs 52 more pixels (686 against 634). The height stays the same after
    // the button is hidden.
    const int height = (about || holding) ? heightWithDonate : heightWithoutDonate;
    setSize (windowWidth, height);
    // The rounded frame leaves the corners unpainted, so the window must not claim to be opaque.
    setOpaque (false);

    if (onDesktop)
    {
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
        centreWithSize (windowWidth, height);

        if (centreOn != nullptr)
        {
            // Centres on the given component, then pushes the window back inside that display's
            // usable area, so a parent near a screen edge cannot leave part of it out of reach.
            auto bounds = getBounds().withCentre (centreOn->getScreenBounds().getCentre());
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (bounds.getCentre()))
                bounds = bounds.constrainedWithin (display->userArea);
            setBounds (bounds);
        }

        setAlwaysOnTop (true);
        setVisible (true);
    }

    startTimer (16);
    startTime = lastTick = now();

    if (about || holding)
    {
        donate.setBounds (getWidth() / 2 - 120, 522, 240, 34);
        donate.onClick = [this] { openDonation(); };
        addAndMakeVisible (donate);
    }

    link.setButtonText (websiteText);
    link.onClick = [] { openUrl (juce::URL (websiteUrl)); };
    link.setFont (juce::Font (14.0f), false, juce::Justification::centred);
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff8fb4e8));
    link.setBounds (getWidth() / 2 - 70, 494, 140, 20);
    addAndMakeVisible (link);

    if (withSound)
    {
        soundOff.setButtonText (translate ("Turn off this sound"));
        // A tick means the sound is off, the reverse of the setting.
        soundOff.setToggleState (! isStartupSoundOn(), juce::dontSendNotification);
        soundOff.setColour (juce::ToggleButton::textColourId, juce::Colour (0xff909098));
        // The parent check tells whether the donate block above added the button, so this must
        // come after it. With the later shift of 60 the toggle sits at 622 or 572, just above the
        // trademark notices.
        soundOff.setBounds (getWidth() / 2 - 85, donate.getParentComponent() != nullptr ? 562 : 512, 170, 22);
        soundOff.onClick = [this] { soundToggleClicked(); };
        addAndMakeVisible (soundOff);

        if (isStartupSoundOn())
            playStartupSound();
    }

    // The positions above are 60 pixels short of the final ones; the link, for example, goes from
    // 494 to 554. Controls that were not added have no parent and stay where they are.
    for (auto* child : { static_cast<juce::Component*> (&donate), static_cast<juce::Component*> (&link),
                         static_cast<juce::Component*> (&soundOff) })
        if (child->getParentComponent() != nullptr)
            child->setTopLeftPosition (child->getX(), child->getY() + 60);
}

OndrelSplash::~OndrelSplash()
{
    stopTimer();
    stopStartupSound();
    // The dialog was given this component, so it goes while all the other members still exist.
    donation.reset();
}

//==============================================================================
const juce::StringArray& OndrelSplash::contributorNames()
{
    // Built once, on the first call. Sixteen rows of 22 pixels make the 352 at which
    // creditsScroll() stops, so a change in the count must be matched there and in
    // creditsLengthMs.
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (int i = 1; i <= 16; ++i)
            list.add ("Community tester " + juce::String (i).paddedLeft ('0', 2));
        return list;
    }();
    return names;
}

juce::String OndrelSplash::versionLine()
{
    return translate ("Version") + " " + applicationVersion;
}

juce::File OndrelSplash::startupSoundOffFile()
{
    return programDataMarker (MarkerNames::startupSoundOff);
}

juce::File OndrelSplash::donationShownFile()
{
    return programDataMarker (MarkerNames::donationShown);
}

bool OndrelSplash::isStartupSoundOn()
{
    const auto marker = startupSoundOffFile();
    // With no usable marker path the sound counts as on.
    return marker == juce::File() || ! isMarkerSet (marker);
}

void OndrelSplash::setStartupSoundOn (bool on)
{
    const auto marker = startupSoundOffFile();

    if (on)
    {
        marker.deleteFile();
    }
    else
    {
        marker.getParentDirectory().createDirectory();
        marker.create();
    }
}

// Returns a reference to the stored factory, so a replacement must be assigned before a splash is
// built: the constructor may already start the sound with it.
StartupSound::DeviceTypeFactory& OndrelSplash::soundDeviceTypes()
{
    static StartupSound::DeviceTypeFactory factory = StartupSound::systemDeviceTypes();
    return factory;
}

//==============================================================================
std::uint32_t OndrelSplash::creditsElapsedMs() const noexcept
{
    // The unsigned subtraction stays right when the millisecond counter wraps past zero.
    return credits ? now() - creditsStart : 0;
}

float OndrelSplash::creditsScroll() const noexcept
{
    // After 5000 ms the scroll is 130 pixels; it reaches 352 at about 13538 ms and stays there,
    // with the last two names filling the band.
    return juce::jmin (352.0f, 26.0f * (float) creditsElapsedMs() / 1000.0f);
}

void OndrelSplash::runFinishedAction()
{
    // Set before the action runs, so the action already sees hasFinished() as true. Emptying the
    // member first makes the repeated calls from tick() and close() harmless.
    finished = true;

    if (auto action = std::exchange (finishedAction, nullptr))
        action();
}

void OndrelSplash::tick()
{
    if (holding || closed)
        return;

    const auto t = now() - startTime;

    if (! about)
    {
        // At t = 3175 the alpha is 1 - 175 / 350 = 0.5. A late tick can land well past the fade;
        // the clamp then keeps the alpha at 0 and the same tick closes the window.
        if (t > showMs)
        {
            runFinishedAction();
            setAlpha (juce::jmax (0.0f, 1.0f - (float) (t - showMs) / (float) fadeMs));
        }

        if (t > showMs + fadeMs)
            close();

        return;
    }

    if (! credits)
    {
        if (t >= creditsAfterMs)
        {
            credits = true;
            donate.setVisible (false);
            // lastTick has stood still since the timing began. Without this reset, a dialog
            // already open now would push creditsStart far into the future on the next tick.
            creditsStart = lastTick = now();
            repaint();
        }
        return;
    }

    // Under an open dialog creditsStart moves on by the time since the last tick, so the elapsed
    // time stands still: after 4000 ms of credits, a 16 ms tick moves both ends by 16 and leaves
    // 4000.
    const auto current = now();

    if (donation != nullptr)
    {
        // The credits pause while the donation dialog is open.
        creditsStart += current - lastTick;
    }
    else
    {
        // Only the scrolling band changes, so only the strip that paint() clips the names to is
        // redrawn.
        repaint (20, creditsBandTop, getWidth() - 40, juce::jmin (getHeight(), creditsBandBottom) - creditsBandTop);

        // The scroll ends at about 13538 ms, which leaves the last names at rest for two seconds.
        if (current - creditsStart >= creditsLengthMs)
        {
            lastTick = current;
            close();
            return;
        }
    }

    // Updated while the credits run as well, so a dialog opened later pauses only from the latest
    // tick and not from an older one.
    lastTick = current;
}

void OndrelSplash::close()
{
    stopTimer();
    // A window clicked away early still runs its finished action, here and before the close action
    // is posted. A second close() finds both actions empty.
    runFinishedAction();
    closed = true;

    // Posted, so the owner deletes the splash after the current event, never inside it.
    if (auto action = std::exchange (closeAction, nullptr))
        juce::MessageManager::callAsync (std::move (action));
}

void OndrelSplash::mouseDown (const juce::MouseEvent& e)
{
    // Presses that belong to a child component do not count as a click on the window.
    if (e.eventComponent == this && ! holding && donation == nullptr)
        close();
}

//==============================================================================
void OndrelSplash::openDonation()
{
    if (donation != nullptr)
        return;

    // An always-on-top splash could cover the dialog; donationClosed() raises it again.
    setAlwaysOnTop (false);

    // The dialog posts its close callback, so the splash may be gone by the time it runs
    // (a quit right after the press): the callback then finds nothing to do.
    donation = std::make_unique<OndrelDonation::Window> ([safe = juce::Component::SafePointer<OndrelSplash> (this)]
                                                         {
                                                             if (safe != nullptr)
                                                                 safe->donationClosed();
                                                         },
                                                         this);
}

void OndrelSplash::donationClosed()
{
    const auto marker = donationShownFile();
    marker.getParentDirectory().createDirectory();
    marker.create();

    // This destroys the dialog, so it must not be reached from inside one of the dialog's own
    // calls.
    donation.reset();
    if (isOnDesktop())
        setAlwaysOnTop (true);

    // Ticks were ignored during the hold, so startTime is stale. Restarting it gives the window
    // its full display time from here instead of fading at once.
    if (holding)
    {
        holding = false;
        donate.setVisible (false);
        startTime = lastTick = now();
    }
}

void OndrelSplash::soundToggleClicked()
{
    const bool ticked = soundOff.getToggleState();
    setStartupSoundOn (! ticked);

    // Clearing the tick only stores the setting; the sound is next heard when another window
    // starts it.
    if (ticked)
        stopStartupSound();
}

void OndrelSplash::playStartupSound()
{
    int size = 0;
    const auto* data = findEmbeddedResource ("startup_wav", size);

    if (data == nullptr || size <= 0)
        return;

    // StartupSound reads these bytes in place without copying them, so they must outlive it and
    // its opening thread. start() opens the device on that thread, so the window does not wait for
    // the driver.
    sound = std::make_unique<StartupSound> (data, (size_t) size, soundDeviceTypes());
    sound->start();
}

void OndrelSplash::stopStartupSound()
{
    if (sound != nullptr)
    {
        // May wait for a driver that is still opening. Afterwards the pointer is null, so the
        // destructor's call does nothing if the toggle already stopped the sound.
        sound->stop();
        sound.reset();
    }
}

//==============================================================================
void OndrelSplash::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    const auto frame = juce::Rectangle<float> (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34343a), 0.0f, 2.0f,
                                             juce::Colour (0xff1a1a1e), 0.0f, (float) height - 2.0f, false));
    g.fillRoundedRectangle (frame, 14.0f);
    g.setColour (juce::Colour (0xff55555c));
    g.drawRoundedRectangle (frame, 14.0f, 1.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (logo.isValid())
        g.drawImage (logo, { 150.0f, 14.0f, 340.0f, 340.0f });

    // The height follows from the image's own proportions at a width of 96; the validity test also
    // keeps the division away from a zero width.
    if (asioLogo.isValid())
        g.drawImage (asioLogo, { (float) (width - 96) / 2.0f, 320.0f, 96.0f,
                                 96.0f * (float) asioLogo.getHeight() / (float) asioLogo.getWidth() });

    if (! credits)
    {
        drawCentred (g, firstTagline, { 20, 400, width - 40, 36 }, styledFont (26.0f, juce::Font::bold), juce::Colour (0xffcfd3db));
        drawCentred (g, secondTagline, { 20, 442, width - 40, 26 }, styledFont (17.0f, juce::Font::italic), juce::Colour (0xffe6e9f0));
    }
    else
    {
        drawCentred (g, translate ("Contributor:"), { 20, 392, width - 40, 22 }, styledFont (17.0f, juce::Font::bold),
                     juce::Colour (0xffcfd3db));

        {
            // Limits the clip to this block; otherwise the thanks line at 463, below the band's
            // end at 460, would be cut off.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (20, creditsBandTop, width - 40, creditsBandBottom - creditsBandTop);
            g.setFont (semiboldFont (15.0f));

            const float scroll = creditsScroll();
            const auto& names = contributorNames();

            for (int i = 0; i < names.size(); ++i)
            {
                // Names rise from below: at scroll 0 the first one starts at 460, just out of
                // sight, and at scroll 352 the sixteenth rests at 438.
                const float y = (float) creditsBandBottom - scroll + 22.0f * (float) i;

                if (! (y < (float) creditsBandBottom && y + 22.0f > (float) creditsBandTop))
                    continue;

                // Fades a name over 10 pixels at either edge of the band. At y = 456 the smaller
                // distance is 4, which gives 0.4 and an alpha of 102.
                const float a = juce::jlimit (0.0f, 1.0f, juce::jmin ((float) creditsBandBottom - y, y + 22.0f - (float) creditsBandTop) / 10.0f);
                const auto alpha = (juce::uint8) (a <= 0.0f ? 0 : a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f));
                g.setColour (juce::Colour (0xffe6e9f0).withAlpha (alpha));
                g.drawText (names[i], juce::Rectangle<int> (20, juce::roundToInt (y), width - 40, 22), juce::Justification::centred, true);
            }
        }

        drawCentred (g, translate ("Thanks to everyone who gave us feedback and suggestions."), { 40, 463, width - 80, 32 },
                     styledFont (12.0f, juce::Font::italic), juce::Colour (0xff9aa0ad), 2);
    }

    g.setColour (juce::Colour (0xff55555c));
    g.fillRect (width / 2 - 60, 492, 120, 1);

    drawCentred (g, versionLine(), { 20, 510, width - 40, 20 }, styledFont (13.0f, juce::Font::plain), juce::Colour (0xff9aa0ad));
    drawCentred (g, translate (creditLine), { 20, 532, width - 40, 22 }, styledFont (15.0f, juce::Font::bold), juce::Colour (0xffcfd3db));

    const juce::Colour notice (0xff7d8390);
    // The notices hang from the bottom edge, so they fit both window heights.
    if (buildHasAsio)
        drawCentred (g, translate ("ASIO is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries."),
                     { 20, height - 38, width - 40, 14 }, styledFont (10.0f, juce::Font::plain), notice);
    drawCentred (g, translate ("VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries."),
                 { 20, height - 24, width - 40, 14 }, styledFont (10.0f, juce::Font::plain), notice);
}

} // namespace ondrel
