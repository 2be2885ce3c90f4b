/*
 * Checks that a backend without capture support reports this through ordinary results, an empty
 * list or a null capture together with a text.
 */
#include "platform/capture/AppCaptureBackend.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::appcap;

void ignore (void*, const float*, int, int) {}

/** A build without libpulse (cmake -DONDREL_APP_CAPTURE=OFF) answers through the same calls. */
TEST (NoAppCapture, ABuildWithoutTheServersLibrarySaysSoThroughTheSameCalls)
{
    if (buildHasAppCapture())
        GTEST_SKIP() << "this build captures through libpulse (the pulse-labelled tests cover it)";

    auto backend = AppCaptureBackend::system();
    const auto list = backend->listAudioApplications();
    EXPECT_TRUE (list.apps.empty());
    EXPECT_EQ (list.unavailable, noBackendText);

    double rate = 0.0;
    juce::String error;
    EXPECT_EQ (backend->openAppCapture ({ 42 }, &ignore, nullptr, rate, error), nullptr);
    EXPECT_EQ (error, noBackendText);
    // The empty process list is reported ahead of the missing backend, so a caller's own mistake
    // gets the same text in either build.
    EXPECT_EQ (backend->openAppCapture ({}, &ignore, nullptr, rate, error), nullptr);
    EXPECT_EQ (error, noProcessText);
}

} // namespace
