#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace ondrel::test
{

/** A dictionary value of these properties, in this order. */
inline juce::var dict (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object);
}

/** The property names of a dictionary value in their order; empty for anything else. */
inline juce::StringArray keysOf (const juce::var& value)
{
    juce::StringArray keys;

    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.add (property.name.toString());

    return keys;
}

} // namespace ondrel::test
