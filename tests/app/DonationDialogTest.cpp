/*
 * Checks the donation dialog by building it directly, reading its bounds, calling its button's
 * handler and painting it into an image. The layout has two heights, chosen by whether a payment
 * method carries a QR image, and methodsWithQr() supplies the taller case. The close callback is
 * posted rather than run in the click, so its test has to run the message loop.
 */
#include "app/OndrelDonation.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using OndrelDonation::Dialog;
using OndrelDonation::PaymentMethod;

std::vector<PaymentMethod> methodsWithQr()
{
    auto methods = OndrelDonation::defaultPaymentMethods();
    juce::Image qr (juce::Image::RGB, 64, 64, true);
    // One image on the middle card is enough to make the whole dialog tall: the third card, which
    // has none, grows to 410 as well.
    methods[1].qrImage = qr;
    return methods;
}

TEST (DonationDialog, WithoutQrImagesItIs1000By320WithCardsOf150)
{
    Dialog dialog ([] {});
    EXPECT_FALSE (dialog.hasQrImages());
    EXPECT_EQ (dialog.getWidth(), 1000);
    EXPECT_EQ (dialog.getHeight(), 320);
    EXPECT_TRUE (dialog.isOpaque());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (dialog.cardBounds (i), juce::Rectangle<int> (43 + 312 * i, 84, 290, 150)) << i;

    EXPECT_EQ (dialog.doneButton().getBounds(), juce::Rectangle<int> (400, 258, 200, 38));
    EXPECT_EQ (dialog.doneButton().getButtonText(), "I already donate");
}

TEST (DonationDialog, WithAQrImageItIs1000By600WithCardsOf410)
{
    Dialog dialog ([] {}, methodsWithQr());
    EXPECT_TRUE (dialog.hasQrImages());
    EXPECT_EQ (dialog.getHeight(), 600);
    EXPECT_EQ (dialog.cardBounds (2), juce::Rectangle<int> (667, 84, 290, 410));
    // The button keeps 24 px below it in both layouts: 538 + 38 + 24 = 600 here, 258 + 38 + 24 =
    // 320 without QR images.
    EXPECT_EQ (dialog.doneButton().getBounds(), juce::Rectangle<int> (400, 538, 200, 38));
}

TEST (DonationDialog, CardProxiesDescribeTheirCards)
{
    Dialog dialog ([] {}, methodsWithQr());
    for (int i = 0; i < 3; ++i)
    {
        auto* proxy = dialog.cardProxy (i);
        ASSERT_NE (proxy, nullptr);
        EXPECT_EQ (proxy->getBounds(), dialog.cardBounds (i));
        EXPECT_TRUE (proxy->isVisible());
        EXPECT_EQ (proxy->getActions().role, juce::AccessibilityRole::staticText);
    }
    EXPECT_EQ (dialog.cardProxy (3), nullptr);

    PaymentMethod oneLine { "Name", juce::Colours::red, "First", {}, {} };
    EXPECT_EQ (OndrelDonation::accessibleDescription (oneLine), "First");
    oneLine.secondLine = "Second";
    EXPECT_EQ (OndrelDonation::accessibleDescription (oneLine), "First. Second");
    oneLine.qrImage = juce::Image (juce::Image::RGB, 4, 4, true);
    // The parts are joined by ". ", and a full stop ends the text only when the QR sentence is
    // added.
    EXPECT_EQ (OndrelDonation::accessibleDescription (oneLine), "First. Second. QR code shown.");
}

TEST (DonationDialog, TheProgramsOwnCardsArePlaceholdersWithoutQrCodes)
{
    const auto methods = OndrelDonation::defaultPaymentMethods();
    ASSERT_EQ (methods.size(), 3u);
    for (const auto& method : methods)
    {
        EXPECT_FALSE (method.qrImage.isValid());
        EXPECT_FALSE (method.firstLine.containsChar ('@'));
    }
}

TEST (DonationDialog, ADoublePressRunsTheCloseCallbackOnceAfterTheClick)
{
    int calls = 0;
    Dialog dialog ([&] { ++calls; });

    dialog.doneButton().onClick();
    dialog.doneButton().onClick();
    EXPECT_EQ (calls, 0); // posted, not run inside the click

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0; }, 1000));
    // Gives a second posted callback time to arrive; counting right after the first would miss it.
    test::runMessageLoopFor (30);
    EXPECT_EQ (calls, 1);
}

TEST (DonationDialog, PaintsTitleCardsAndQrBackground)
{
    Dialog dialog ([] {}, methodsWithQr());
    juce::Image image (juce::Image::ARGB, dialog.getWidth(), dialog.getHeight(), true);
    {
        // The inner scope ends the Graphics before any pixel is read, so drawing its context may
        // still hold is finished.
        juce::Graphics g (image);
        dialog.paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff38383c));
    EXPECT_EQ (image.getPixelAt (43 + 20, 84 + 300), juce::Colour (0xff333338));   // card body
    // This point lies 45 px inside the middle card. The QR image itself is cleared to black, so
    // white can only come from what is painted behind it.
    EXPECT_EQ (image.getPixelAt (355 + 45, 228), juce::Colours::white);           // QR backing
}
} // namespace
