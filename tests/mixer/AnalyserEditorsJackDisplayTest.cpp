// The program on the private JACK server with a Test Tone, a Spectrum, an EQ and an EQ 32
// in one strip's slots: each slot's body opens its effect window on the analyser editor at
// its own size, the Spectrum's curve rises on the tone within 20 ticks, and closing a
// window ends its editor and so its timer.
#include "EditorsOnJackRig.h"

#include "effectui/graphs/Eq32Editor.h"
#include "effectui/graphs/EqEditor.h"
#include "effectui/graphs/SpectrumEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

class AnalyserEditorsOnJack : public test::EditorsOnJack
{
};

TEST_F (AnalyserEditorsOnJack, EachSlotOpensItsAnalyserEditorAndTheSpectrumFollowsTheTone)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (loadSlots (strip, { { test::testToneId }, { 14 }, { 3 }, { 33 } }));

    auto* spectrum = dynamic_cast<SpectrumEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (spectrum, nullptr);
    EXPECT_EQ (spectrum->getWidth(), 866);
    EXPECT_EQ (spectrum->getHeight(), 358);
    EXPECT_TRUE (spectrum->isTimerRunning());

    // The tone rises out of the -200 dB start within 20 ticks of 33 ms (with room for a busy machine).
    const auto column = (size_t) std::lround (spectrum->xForFrequency (1000.0) - (float) spectrum->graphArea.getX());
    const juce::Component::SafePointer<SpectrumEditor> watched (spectrum);
    EXPECT_TRUE (test::runMessageLoopUntil ([watched, column] { return watched != nullptr && watched->getCurve()[column] > -40.0f; }, 20 * 33 + 1500))
        << "the curve at 1 kHz reads " << (watched != nullptr ? watched->getCurve()[column] : 0.0f);

    auto* eq = dynamic_cast<EqEditor*> (openThroughSlot (strip, 2));
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getWidth(), 712);
    EXPECT_EQ (eq->getHeight(), 388);

    auto* eq32 = dynamic_cast<Eq32Editor*> (openThroughSlot (strip, 3));
    ASSERT_NE (eq32, nullptr);
    EXPECT_EQ (eq32->getWidth(), 1048);
    EXPECT_EQ (eq32->getHeight(), 511);

    // The EQ's analyser runs on the same tone behind its graph.
    const juce::Component::SafePointer<EqEditor> eqWatched (eq);
    EXPECT_TRUE (test::runMessageLoopUntil ([eqWatched] { return eqWatched != nullptr && ! eqWatched->getGraph().getAnalyser().empty(); }, 2000));

    // Closing the Spectrum's window ends the editor with its timer.
    strip.insertEditors[1]->closeButtonPressed();
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip, watched] { return strip.insertEditors[1] == nullptr && watched == nullptr; }, 3000));
    EXPECT_NE (strip.insertEditors[2], nullptr);
}

} // namespace
