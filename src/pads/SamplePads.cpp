#include "pads/SamplePads.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

SamplePads::SamplePads()
{
    for (int i = 0; i < numPads; ++i)
        pads[(size_t) i].midiNote = firstMidiNote + i;
}

void SamplePads::render (float* left, float* right, int n, double) noexcept
{
    if (n <= 0)
        return;

    // No pad plays yet: the source carries silence.
    if (left != nullptr)
        std::fill (left, left + n, 0.0f);

    if (right != nullptr)
        std::fill (right, right + n, 0.0f);
}

void SamplePads::handleMidi (const juce::MidiMessage&) noexcept
{
}

namespace
{
float linearPadGain (float gainDb)
{
    return gainDb <= -59.9f || ! (gainDb > -100.0f) ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
}
} // namespace

void SamplePads::setPadGain (int pad, float gainDb)
{
    if (pad < 0 || pad >= numPads)
        return;

    pads[(size_t) pad].gainDb = gainDb;
    pads[(size_t) pad].gain.store (linearPadGain (gainDb));

    if (onChange)
        onChange();
}

void SamplePads::setMasterGain (float gainDb)
{
    masterGainDb = std::isfinite (gainDb) ? juce::jlimit (-60.0f, 6.0f, gainDb) : 0.0f;
    masterGain.store (std::pow (10.0f, masterGainDb / 20.0f));
}

juce::var SamplePads::toVar() const
{
    juce::Array<juce::var> padList;
    for (const auto& pad : pads)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("path", pad.path);
        object->setProperty ("name", pad.name);
        object->setProperty ("gain", (double) pad.gainDb);
        object->setProperty ("start", pad.start);
        object->setProperty ("end", pad.end);
        object->setProperty ("note", pad.midiNote);
        object->setProperty ("choke", pad.choke);
        object->setProperty ("cc", pad.cc);
        object->setProperty ("key", pad.key);
        object->setProperty ("colour", pad.colour);
        object->setProperty ("keyV2", true);
        padList.add (juce::var (object));
    }

    auto* bank = new juce::DynamicObject();
    bank->setProperty ("midiPort", midiPort);
    bank->setProperty ("midiChannel", midiChannel);
    bank->setProperty ("velocity", velocity.load());
    bank->setProperty ("normalize", normalize.load());
    bank->setProperty ("masterGain", (double) masterGainDb);
    bank->setProperty ("pads", padList);
    return juce::var (bank);
}

void SamplePads::fromVar (const juce::var& value)
{
    const auto* padList = value.isArray() ? value.getArray() : value["pads"].getArray();
    const bool isBank = value.isObject();

    midiPort = isBank ? value.getProperty ("midiPort", "*").toString() : juce::String ("*");
    midiChannel = isBank ? (int) value.getProperty ("midiChannel", 0) : 0;
    velocity.store (isBank ? (bool) value.getProperty ("velocity", true) : true);
    normalize.store (isBank ? (bool) value.getProperty ("normalize", true) : true);
    setMasterGain (isBank ? (float) (double) value.getProperty ("masterGain", 0.0) : 0.0f);

    for (int i = 0; i < numPads; ++i)
    {
        auto& pad = pads[(size_t) i];
        pad.key = 0;
        pad.midiNote = -1;
        pad.choke = 0;
        pad.cc = -1;
        pad.gainDb = 0.0f;
        pad.gain.store (1.0f);
        pad.path = {};
        pad.name = {};
        pad.start = 0.0;
        pad.end = 1.0;

        if (padList == nullptr || i >= padList->size())
            continue;

        const auto& pv = padList->getReference (i);
        pad.gainDb = (float) (double) pv.getProperty ("gain", 0.0);
        pad.gain.store (linearPadGain (pad.gainDb));
        pad.midiNote = (int) pv.getProperty ("note", firstMidiNote + i);
        pad.choke = (int) pv.getProperty ("choke", 0);
        pad.cc = (int) pv.getProperty ("cc", -1);
        pad.colour = (int) pv.getProperty ("colour", -1);

        const int key = (int) pv.getProperty ("key", 0);
        const bool oldDefault = ! pv.hasProperty ("keyV2") && key == (int) oldDefaultKeys[i];
        pad.key = oldDefault ? 0 : key;

        // No sample is decoded yet: a pad that names a file keeps it with its name and
        // range, so a bank read and written again loses nothing.
        pad.path = pv.getProperty ("path", "").toString();
        if (pad.path.isNotEmpty())
        {
            pad.name = pv.getProperty ("name", "").toString();
            pad.start = (double) pv.getProperty ("start", 0.0);
            pad.end = (double) pv.getProperty ("end", 1.0);
        }
    }
}

} // namespace ondrel
