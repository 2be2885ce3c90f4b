// The program on the private JACK server with a Test Tone, a Meter, a Tempo Detector and
// an Output Router in one strip's slots: each slot's body opens its effect window on its
// editor at its own size; the router's chooser reaches a JACK client of the test's own,
// whose ports then receive the tone, and after that client leaves Refresh shows it red.
#include "EditorsOnJackRig.h"
#include "JackProbe.h"
#include "MessageLoop.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/graphs/CableOutEditor.h"
#include "effectui/graphs/MeterEditor.h"
#include "effectui/graphs/TempoDetectEditor.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class MeterEditorsOnJack : public test::EditorsOnJack
{
protected:
    static int chooserIdOf (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.getItemId (i);
        return 0;
    }
};

TEST_F (MeterEditorsOnJack, EachSlotOpensItsEditorAndTheRouterReachesAClientOfItsOwn)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (loadSlots (strip, { { test::testToneId }, { 13 }, { 12 }, { 31 } }));

    auto* meter = dynamic_cast<MeterEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->getWidth(), 819);
    EXPECT_EQ (meter->getHeight(), 278);
    const juce::Component::SafePointer<MeterEditor> meterWatched (meter);
    EXPECT_TRUE (test::runMessageLoopUntil ([meterWatched] { return meterWatched != nullptr && meterWatched->peakMax[0] > -20.0f; }, 3000))
        << "the meter's left peak reads " << (meterWatched != nullptr ? meterWatched->peakMax[0] : 0.0f);

    auto* tempo = dynamic_cast<TempoDetectEditor*> (openThroughSlot (strip, 2));
    ASSERT_NE (tempo, nullptr);
    EXPECT_EQ (tempo->getWidth(), 715);
    EXPECT_EQ (tempo->getHeight(), 123);

    auto* router = dynamic_cast<CableOutEditor*> (openThroughSlot (strip, 3));
    ASSERT_NE (router, nullptr);
    EXPECT_GE (router->getWidth(), 600);
    EXPECT_EQ (router->getHeight(), 175);
    EXPECT_EQ (router->statusLabel[0].getText(), "No device chosen");

    // A client of the test's own joins the server; Refresh lists it and choosing it sends the tone there.
    auto probe = std::make_unique<test::JackProbe>();
    ASSERT_TRUE (probe->isRunning()) << probe->error().toStdString();
    const auto probeName = probe->clientName();
    router->refreshButton.triggerClick();
    test::runMessageLoopFor (100);
    const auto id = chooserIdOf (router->deviceChooser[0], probeName);
    ASSERT_GT (id, 1) << "the chooser lacks " << probeName;
    router->deviceChooser[0].setSelectedId (id, juce::sendNotificationSync);
    EXPECT_EQ (router->statusLabel[0].getText(), "Sending to: " + probeName);
    EXPECT_EQ (router->statusLabel[0].findColour (juce::Label::textColourId), juce::Colour (0xff40c040));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return probe->peakDb (0) > -13.0f && probe->peakDb (1) > -13.0f; }, 3000))
        << "probe peaks " << probe->peakDb (0) << " / " << probe->peakDb (1);

    // The client leaves: Refresh keeps the name and shows the red line; nothing else changes.
    probe.reset();
    test::runMessageLoopFor (300);
    router->refreshButton.triggerClick();
    const juce::Component::SafePointer<CableOutEditor> routerWatched (router);
    EXPECT_TRUE (test::runMessageLoopUntil ([routerWatched, probeName]
    {
        return routerWatched != nullptr
            && routerWatched->statusLabel[0].getText() == "Not available: " + probeName + " (unplugged or in use?). Press Refresh.";
    }, 3000)) << (routerWatched != nullptr ? routerWatched->statusLabel[0].getText().toStdString() : std::string());
    ASSERT_NE (routerWatched, nullptr);
    EXPECT_EQ (router->statusLabel[0].findColour (juce::Label::textColourId), juce::Colour (0xffe04040));
    // The chosen name stays selected (marked not available once the scan no longer lists it).
    EXPECT_TRUE (router->deviceChooser[0].getText().startsWith (probeName)) << router->deviceChooser[0].getText().toStdString();
    EXPECT_EQ (strip.insertEffects[3] != nullptr ? dynamic_cast<CableOut::Sink&> (*strip.insertEffects[3]).destinationName (0) : juce::String(), probeName);
    EXPECT_NE (meterWatched, nullptr);
}

} // namespace
