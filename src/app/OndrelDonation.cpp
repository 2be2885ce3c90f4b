/*
 * Builds an always-on-top window that draws up to three payment cards and closes only through its
 * one button. The window owns a dialog, which fixes its own size and card layout once, at
 * construction, from whether a kept card has a valid QR image. Cards are painted directly, so each
 * also gets an invisible proxy component carrying its text for assistive technology. Painting and
 * proxy placement share one geometry function, which keeps the two aligned.
 */
#include "app/OndrelDonation.h"

#include "ui/Fonts.h"

namespace ondrel::OndrelDonation
{
namespace
{
constexpr int dialogWidth = 1000;
constexpr int heightWithQr = 600, heightWithoutQr = 320;
constexpr int cardWidth = 290, cardGap = 22, cardTop = 84;
const juce::Colour background (0xff38383c);
} // namespace

// No card here carries an image, so a dialog built from these takes the short 320-pixel layout.
std::vector<PaymentMethod> defaultPaymentMethods()
{
    return {
        { "Sponsor", juce::Colour (0xff6fc3b2), "Become a sponsor of the project", "Details: ondrel.example/support", {} },
        { "Bank Transfer", juce::Colour (0xff8fb4e8), "Account details are on the support page", "ondrel.example/support", {} },
        { "E-Wallet", juce::Colour (0xffe8b86f), "Wallet details are on the support page", {}, {} },
    };
}

// With lines "A" and "B" and a valid image the result is "A. B. QR code shown."; an empty second
// line adds no separator.
juce::String accessibleDescription (const PaymentMethod& method)
{
    auto text = method.firstLine;

    if (method.secondLine.isNotEmpty())
        text << ". " << method.secondLine;

    if (method.qrImage.isValid())
        text << ". QR code shown.";

    return text;
}

//==============================================================================
Dialog::Dialog (std::function<void()> onClose) : Dialog (std::move (onClose), defaultPaymentMethods()) {}

Dialog::Dialog (std::function<void()> onClose, std::vector<PaymentMethod> methodsIn)
    : closeCallback (std::move (onClose)), methods (std::move (methodsIn))
{
    // Trimmed before the QR check, so an image on a dropped fourth card cannot make the dialog
    // taller.
    if (methods.size() > 3)
        methods.resize (3);

    for (const auto& method : methods)
        qr = qr || method.qrImage.isValid();

    setSize (dialogWidth, qr ? heightWithQr : heightWithoutQr);
    setOpaque (true);

    addAndMakeVisible (done);
    done.onClick = [this] { pressed(); };

    for (size_t i = 0; i < methods.size(); ++i)
    {
        A11y::ProxyActions actions;
        actions.role = juce::AccessibilityRole::staticText;
        auto proxy = std::make_unique<A11y::Proxy> (methods[i].name, accessibleDescription (methods[i]), actions);
        addAndMakeVisible (*proxy);
        proxies.push_back (std::move (proxy));
    }

    // The resize triggered by setSize ran while there were no proxies yet; this second pass gives
    // them their bounds.
    resized();
}

Dialog::~Dialog() = default;

// The callback is posted rather than called, so it may delete the window without destroying the
// button inside its own click handler.
void Dialog::pressed()
{
    // Taken out before posting, so a second press in quick succession finds nothing.
    if (auto callback = std::exchange (closeCallback, nullptr))
        juce::MessageManager::callAsync (std::move (callback));
}

// Three slots are always reserved: at width 1000 the row takes 914, so cards start at x = 43, 355
// and 667. Fewer cards fill from the left and are not re-centred.
juce::Rectangle<int> Dialog::cardBounds (int index) const
{
    const int x = (getWidth() - (3 * cardWidth + 2 * cardGap)) / 2 + (cardWidth + cardGap) * index;
    return { x, cardTop, cardWidth, qr ? 410 : 150 };
}

A11y::Proxy* Dialog::cardProxy (int index) const
{
    return juce::isPositiveAndBelow (index, (int) proxies.size()) ? proxies[(size_t) index].get() : nullptr;
}

void Dialog::resized()
{
    done.setBounds (getWidth() / 2 - 100, getHeight() - 62, 200, 38);

    for (size_t i = 0; i < proxies.size(); ++i)
        proxies[i]->setBounds (cardBounds ((int) i));
}

// The component is opaque, so the background fill must cover all of it. Text and QR rows use fixed
// y values that do not follow cardTop; moving the cards means changing them too.
void Dialog::paint (juce::Graphics& g)
{
    g.fillAll (background);

    g.setColour (juce::Colours::white);
    g.setFont (boldFont (30.0f));
    g.drawText ("Support Ondrel Quen Development", juce::Rectangle<int> (20, 24, getWidth() - 40, 40), juce::Justification::centred, true);

    for (size_t i = 0; i < methods.size(); ++i)
    {
        const auto& method = methods[i];
        const auto card = cardBounds ((int) i);
        const int x = card.getX();

        g.setColour (juce::Colour (0xff333338));
        g.fillRoundedRectangle (card.toFloat(), 10.0f);
        g.setColour (juce::Colour (0xff151517));
        g.drawRoundedRectangle (card.toFloat(), 10.0f, 1.0f);

        g.setColour (method.accent);
        g.setFont (boldFont (36.0f));
        g.drawText (method.name, x, 102, 290, 46, juce::Justification::centred, true);

        g.setColour (juce::Colour (0xffd8d8dc));
        g.setFont (semiboldFont (15.0f));
        g.drawText (method.firstLine, x + 8, 156, 274, 22, juce::Justification::centred, true);

        if (method.secondLine.isNotEmpty())
            g.drawText (method.secondLine, x + 8, 180, 274, 22, juce::Justification::centred, true);

        if (method.qrImage.isValid())
        {
            g.setColour (juce::Colours::white);
            // The white plate leaves a 6-pixel margin around the 198-pixel code, and 40 on each
            // side centres it in the 290-pixel card.
            g.fillRoundedRectangle (juce::Rectangle<float> ((float) x + 40, 224, 210, 210), 6.0f);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageWithin (method.qrImage, x + 46, 230, 198, 198, juce::RectanglePlacement::centred);

            g.setColour (juce::Colour (0xff909098));
            g.setFont (juce::Font (12.0f));
            g.drawFittedText ("Scan the QR code or use the details above.", { x + 14, 450, 262, 32 },
                              juce::Justification::centred, 2);
        }
    }
}

//==============================================================================
Window::Window (std::function<void()> onClose, juce::Component* centreOver, std::vector<PaymentMethod> methods)
    : juce::DocumentWindow ("Donate", background, 0)
{
    setUsingNativeTitleBar (true);
    content = new Dialog (std::move (onClose), std::move (methods));
    // Passing true fits the window to the dialog's size, which the centring below relies on. The
    // window deletes the dialog, so the raw pointer is valid only as long as the window.
    setContentOwned (content, true);

    if (centreOver != nullptr)
        setCentrePosition (centreOver->getScreenBounds().getCentre());
    else
        centreWithSize (getWidth(), getHeight());

    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
}

Window::~Window() = default;

void Window::closeButtonPressed() {}

} // namespace ondrel::OndrelDonation
