#pragma once

#include "ui/A11yProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel::OndrelDonation
{

//==============================================================================
/** One card of the donation dialog. */
struct PaymentMethod
{
    juce::String name;            ///< card heading and accessible name
    juce::Colour accent;          ///< colour of the heading
    juce::String firstLine;       ///< first detail line
    juce::String secondLine;      ///< second detail line; may be empty
    juce::Image qrImage;          ///< optional QR code drawn on the card
};

/** The program's own cards: three neutral placeholders that point to the project's
    support page, with no account, phone number, e-mail address or QR code. */
std::vector<PaymentMethod> defaultPaymentMethods();

/** The accessible description of a card: first line, ". " and the second line when there
    is one, and ". QR code shown." when it has a QR image. */
juce::String accessibleDescription (const PaymentMethod& method);

//==============================================================================
/**
    The content of the donation window: a title, three cards side by side and the button
    "I already donate", whose first press posts the close callback to the message thread
    (later presses do nothing). 1000 x 600 when a card has a QR image, else 1000 x 320.
    Message thread.
*/
class Dialog final : public juce::Component
{
public:
    /** The dialog with the program's own cards. */
    explicit Dialog (std::function<void()> onClose);

    /** The dialog with the given cards (at most three are laid out). */
    Dialog (std::function<void()> onClose, std::vector<PaymentMethod> methods);
    ~Dialog() override;

    /** The bounds of card i (0..2) in the dialog. */
    juce::Rectangle<int> cardBounds (int index) const;

    /** Whether some card has a QR image. */
    bool hasQrImages() const noexcept { return qr; }

    /** The button "I already donate". */
    juce::TextButton& doneButton() noexcept { return done; }

    /** The accessible stand-in of card i. */
    A11y::Proxy* cardProxy (int index) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void pressed();

    std::function<void()> closeCallback;
    std::vector<PaymentMethod> methods;
    bool qr = false;
    juce::TextButton done { "I already donate" };
    std::vector<std::unique_ptr<A11y::Proxy>> proxies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dialog)
};

//==============================================================================
/**
    The donation window: title "Donate", no title-bar buttons, system close requests
    ignored; its only way out is the dialog's button. Shown at once, always on top,
    centred over `centreOver` (or the screen). Message thread.
*/
class Window final : public juce::DocumentWindow
{
public:
    Window (std::function<void()> onClose, juce::Component* centreOver,
            std::vector<PaymentMethod> methods = defaultPaymentMethods());
    ~Window() override;

    /** Ignored: the window closes only through "I already donate". */
    void closeButtonPressed() override;

    /** The dialog inside. */
    Dialog& dialog() noexcept { return *content; }

private:
    Dialog* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};

} // namespace ondrel::OndrelDonation
