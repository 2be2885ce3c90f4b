#include "plugins/PluginHangRestart.h"

#include "ChildTests.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
using namespace ondrel;

constexpr const char* handOnChildVariable = "ONDREL_HAND_ON_CHILD";
constexpr const char* handOnSuite = "PluginHangRestartChild";
constexpr const char* handOnName = "RestartsIntoEnvWithTextsHandedOn";

/** The child: a restart whose new "program" is env, which prints the environment the new
    process gets. */
void restartIntoEnv()
{
    pluginHangRestart::handOn ("ONDREL_TEST_HANDED", [] { return juce::String ("first\tline\nsecond"); });
    pluginHangRestart::handOn ("ONDREL_TEST_DROPPED", [] { return juce::String ("never"); });
    pluginHangRestart::stopHandingOn ("ONDREL_TEST_DROPPED");
    pluginHangRestart::handOn ("ONDREL_TEST_REPLACED", [] { return juce::String ("old"); });
    pluginHangRestart::handOn ("ONDREL_TEST_REPLACED", [] { return juce::String ("new"); });
    pluginHangRestart::handOn ("ONDREL_TEST_THROWS", []() -> juce::String { throw std::runtime_error ("no list"); });

    PluginCrashGuard::Record hung;
    hung.identifier = "VST3-Stuck";
    hung.name = "Stuck";
    pluginHangRestart::restartAfterHang (hung, {}, juce::File ("/usr/bin/env"));
}

[[maybe_unused]] const bool handOnChildRegistered = test::registerChildTest (handOnChildVariable, handOnSuite, handOnName, restartIntoEnv);

using PluginHangRestartHandOn = test::TempHomeTest;

TEST_F (PluginHangRestartHandOn, TheNewProcessFindsTheTextsHandedOnInItsEnvironment)
{
    const auto run = test::runChildTest (handOnChildVariable, tempHome.home(), handOnSuite, handOnName, {});
    ASSERT_TRUE (run.started);
    EXPECT_TRUE (run.finished) << run.output;
    EXPECT_TRUE (run.output.contains ("\nONDREL_TEST_HANDED=first\tline\nsecond\n")) << run.output;
    EXPECT_TRUE (run.output.contains ("\nONDREL_TEST_REPLACED=new\n")) << run.output;
    EXPECT_FALSE (run.output.contains ("ONDREL_TEST_DROPPED")) << run.output;
    EXPECT_FALSE (run.output.contains ("ONDREL_TEST_THROWS")) << run.output;
    EXPECT_TRUE (run.output.contains ("\n" + juce::String (pluginHangRestart::variable) + "=VST3-Stuck\nStuck\n")) << run.output;
}

TEST_F (PluginHangRestartHandOn, AStartTakesAHandedTextOnceAndOutOfTheEnvironment)
{
    ::setenv ("ONDREL_TEST_TAKEN", "a\tb", 1);
    EXPECT_EQ (pluginHangRestart::takeHandedOn ("ONDREL_TEST_TAKEN"), "a\tb");
    EXPECT_EQ (std::getenv ("ONDREL_TEST_TAKEN"), nullptr);
    EXPECT_EQ (pluginHangRestart::takeHandedOn ("ONDREL_TEST_TAKEN"), "");
}

} // namespace
