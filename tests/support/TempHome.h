#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace ondrel::test
{

/**
    Points HOME and the XDG folders at a fresh temporary folder for its lifetime and
    puts the previous values back afterwards, so no test reads or writes the real
    user's files. The folder and everything in it is deleted at the end.
*/
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    const juce::File& home() const noexcept { return root; }
    juce::File configHome() const { return root.getChildFile (".config"); }
    juce::File runtimeDir() const { return root.getChildFile ("run"); }

private:
    juce::File root;
    std::map<std::string, std::optional<std::string>> saved;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};

/** A GoogleTest fixture that gives every test its own temporary home. */
class TempHomeTest : public ::testing::Test
{
protected:
    ScopedTempHome tempHome;
};

} // namespace ondrel::test
