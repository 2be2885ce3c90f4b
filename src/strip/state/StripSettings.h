#pragma once

#include "strip/state/FilterScSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    Everything a user sets on one channel strip apart from its identity (name, colour,
    icon, group, stacking) and its mute, solo and safe switches: the unit in which a
    strip is captured and applied, stored in scenes, projects, channel presets and the
    channel clipboard, and compared when a strip looks for a matching preset.

    A plain value: copying it copies the parameter vectors and the texts. Default
    construction gives the default record that every reader and capture starts from.
    The record holds whatever it is given; the ranges are enforced by the reader of the
    stored form (stripSettingsFromVar). The fields keep their declared order.
*/
struct StripSettings
{
    static constexpr int numExtraApps = 7;
    static constexpr int numExtraInputs = 15;
    static constexpr int numExtraOutputs = 7;
    static constexpr int numInserts = 4;
    static constexpr int numSends = 4;

    static constexpr std::int32_t noExtraApp = -1;               ///< an empty extraAppHashes entry
    static constexpr std::int32_t samplePadsAppMarker = 0x0FFFFFF1;
    static constexpr std::int32_t playerAppMarker = 0x0FFFFFF2;
    static constexpr std::int32_t emptyInsert = 1;               ///< insertId of an empty slot
    static constexpr std::int32_t noSend = 1;                    ///< sendId without a destination

    template <typename T, std::size_t n>
    static constexpr std::array<T, n> filled (T value) noexcept
    {
        std::array<T, n> a {};
        for (auto& e : a)
            e = value;
        return a;
    }

    //==============================================================================
    std::int32_t inputId = 1;                                    ///< source id of the main input
    std::array<std::int32_t, numExtraApps> extraAppHashes = filled<std::int32_t, numExtraApps> (noExtraApp);
    std::array<std::int32_t, numExtraInputs> extraInputIds {};   ///< further input source ids; 0 = none
    bool appMono = false;                                        ///< an application source is taken as mono
    double inputGain = 0.0;                                      ///< dB, -24..+6
    juce::String midiPort;                                       ///< empty = none, "*" = all, else a device identifier
    std::int32_t midiChannel = 0;                                ///< 0 = all, 1..16
    bool phase = false;                                          ///< polarity inverted
    double hpf = 20.0;                                           ///< high-pass cutoff, Hz
    FilterScSettings hpfSc;                                      ///< follower of the high-pass filter
    FilterScSettings lpfSc;                                      ///< follower of the low-pass filter
    double lpf = 20000.0;                                        ///< low-pass cutoff, Hz
    std::int32_t outputId = 1;                                   ///< destination id of the main output (Master)
    std::array<std::int32_t, numExtraOutputs> outputExtra {};    ///< further destination ids; 0 = none
    double panValue = 0.0;                                       ///< -100 left .. +100 right
    double panWidth = 100.0;                                     ///< stereo width, percent (Stereo Pan mode)
    std::int32_t panMode = 0;                                    ///< 0 Balance, 1 Stereo Pan
    double fader = 0.0;                                          ///< fader level, dB (-60..+6)
    std::int32_t meterSrc = 2;                                   ///< 0 Input, 1 Pre Fader, 2 Post Fader
    std::array<std::int32_t, numInserts> insertId = filled<std::int32_t, numInserts> (emptyInsert);
    std::array<bool, numInserts> insertBypassed {};
    std::array<std::vector<double>, numInserts> insertParams;    ///< parameter values, then the stored tail
    std::array<std::int32_t, numInserts> insertNp {};            ///< leading parameter values; 0 = not recorded
    std::array<juce::String, numInserts> insertPluginState;      ///< memory-block text or a "#ps:" handle
    std::array<juce::String, numInserts> insertPluginName;
    std::array<juce::String, numInserts> insertPresetName;
    std::array<std::int32_t, numSends> sendId = filled<std::int32_t, numSends> (noSend);
    std::array<double, numSends> sendLevel = filled<double, numSends> (-60.0);  ///< dB, -60..+12
    std::array<bool, numSends> sendPre {};
    std::array<bool, numSends> sendMuted {};

    //==============================================================================
    /** Field-by-field equality (numbers compared exactly, texts case-sensitively). */
    bool operator== (const StripSettings& other) const;
    bool operator!= (const StripSettings& other) const { return ! operator== (other); }

    /** Whether every field holds the very same value, real numbers bit for bit (0 and -0
        differ, as their stored texts do): the stored form of one is that of the other. */
    bool isIdenticalTo (const StripSettings& other) const;
};

} // namespace ondrel
