#pragma once

#include "strip/state/StripSettings.h"

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    The stored form of a StripSettings record: one dictionary value (a juce::var holding
    a juce::DynamicObject) of 33 keys, the form that scenes, projects, channel presets
    and the channel clipboard hold and that the property-list reader and writer turn
    into files. The key set, the key order and the value types are a file format.
    Message thread.
*/

/** The most values a stored insert slot may hold; further values are ignored. */
constexpr int maxStoredInsertValues = 4096;

/** What the partial overlay needs of a live strip: its settings as they are now.
    The channel strip implements it. */
class StripSettingsSource
{
public:
    virtual ~StripSettingsSource() = default;

    /** The strip's settings captured from its controls now. Message thread. */
    virtual StripSettings currentStripSettings() = 0;
};

/** A new dictionary holding every key, with every array at its full length. */
juce::var stripSettingsToVar (const StripSettings& settings);

/** The record of a stored dictionary: missing keys, wrong types and values that are not
    numbers keep their defaults, numbers are clamped to their ranges, extra elements and
    keys are ignored, and note-value choices of records older than the current choice
    order are moved to it. A value that is not a dictionary gives the default record. */
StripSettings stripSettingsFromVar (const juce::var& stored);

/** The record for `strip` of a stored dictionary: one marked "partial" is laid over the
    strip's current settings (only the keys it holds change); any other value is read as
    by stripSettingsFromVar. */
StripSettings mergeStripSettingsVar (StripSettingsSource& strip, const juce::var& stored);

} // namespace ondrel
