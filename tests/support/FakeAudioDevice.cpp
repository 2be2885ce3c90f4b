/*
 * Stands in for sound hardware by running audio callbacks on the caller's own thread, one block
 * for each step asked for. The device type hands out devices by name and keeps a pointer to the
 * newest, which the device clears through onDestroyed when it is deleted. On a device, open()
 * settles rate, block size and channel masks, start() sizes the buffers and attaches the callback,
 * and the run methods then go through runOne(). With no callback attached, runOne() does nothing
 * and returns false.
 */
#include "FakeAudioDevice.h"

namespace ondrel::test
{

FakeAudioIODevice::FakeAudioIODevice (Setup s, const juce::String& name, const juce::String& typeName)
    : juce::AudioIODevice (name, typeName),
      setup (s),
      currentRate (s.sampleRate),
      currentBlockSize (s.blockSize)
{
}

FakeAudioIODevice::~FakeAudioIODevice()
{
    // Stops first, so the callback gets its audioDeviceStopped while the device is still whole and
    // lastCreated() can still point to it.
    stop();
    if (onDestroyed)
        onDestroyed();
}

juce::StringArray FakeAudioIODevice::getOutputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < setup.outputs; ++i)
        names.add ("Output " + juce::String (i + 1));
    return names;
}

juce::StringArray FakeAudioIODevice::getInputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < setup.inputs; ++i)
        names.add ("Input " + juce::String (i + 1));
    return names;
}

juce::Array<double> FakeAudioIODevice::getAvailableSampleRates()
{
    juce::Array<double> rates { 44100.0, 48000.0, 96000.0 };
    // A setup with an unusual rate, say 22050, is appended so that a manager choosing from this
    // list can find it.
    rates.addIfNotAlreadyThere (setup.sampleRate);
    return rates;
}

juce::Array<int> FakeAudioIODevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes { 32, 64, 128, 256, 480, 512, 1024 };
    sizes.addIfNotAlreadyThere (setup.blockSize);
    return sizes;
}

juce::String FakeAudioIODevice::open (const juce::BigInteger& in, const juce::BigInteger& out,
                                      double sampleRate, int bufferSizeSamples)
{
    activeInputs = in;
    // Clears mask bits for channels the device lacks: with 2 inputs and mask 15, the highest bit
    // is 3, so 2 bits from bit 2 are cleared and 3 remains.
    activeInputs.setRange (setup.inputs, juce::jmax (0, activeInputs.getHighestBit() + 1 - setup.inputs), false);
    activeOutputs = out;
    activeOutputs.setRange (setup.outputs, juce::jmax (0, activeOutputs.getHighestBit() + 1 - setup.outputs), false);
    currentRate = sampleRate > 0 ? sampleRate : setup.sampleRate;
    currentBlockSize = bufferSizeSamples > 0 ? bufferSizeSamples : setup.blockSize;
    opened = true;
    // An empty string is JUCE's sign of success.
    return {};
}

void FakeAudioIODevice::close()
{
    stop();
    opened = false;
}

void FakeAudioIODevice::start (juce::AudioIODeviceCallback* cb)
{
    if (cb == nullptr || cb == callback)
        return;

    // Another callback replaces the running one, which is told it has stopped before the new one
    // is prepared.
    stop();
    // The buffers are sized here, so a block never allocates on the test's thread.
    inputs.setSize (juce::jmax (1, setup.inputs), juce::jmax (8192, currentBlockSize));
    // The floor of 8192 frames leaves room for runBlockOfSize() to exceed the opened block size.
    outputs.setSize (juce::jmax (1, setup.outputs), juce::jmax (8192, currentBlockSize));
    cb->audioDeviceAboutToStart (this);
    callback = cb;
}

void FakeAudioIODevice::stop()
{
    // The pointer is cleared before the call, so a second or nested stop() notifies nobody twice.
    if (auto* cb = std::exchange (callback, nullptr))
        cb->audioDeviceStopped();
}

bool FakeAudioIODevice::runBlocks (int numBlocks)
{
    for (int i = 0; i < numBlocks; ++i)
        if (! runOne (currentBlockSize))
            return false;
    return true;
}

bool FakeAudioIODevice::runBlockOfSize (int numFrames)
{
    // After a start with 512-frame blocks, 0 becomes 1 and 10000 becomes 8192.
    return runOne (juce::jlimit (1, inputs.getNumSamples(), numFrames));
}

bool FakeAudioIODevice::runOne (int numFrames)
{
    if (callback == nullptr)
        return false;

    const float* inPtrs[64] {};
    float* outPtrs[64] {};
    const int numIns = juce::jmin (64, setup.inputs);
    const int numOuts = juce::jmin (64, setup.outputs);

    for (int ch = 0; ch < numIns; ++ch)
    {
        auto* dest = inputs.getWritePointer (ch);
        if (inputGenerator)
            inputGenerator (ch, dest, numFrames, frameCounter);
        else
            juce::FloatVectorOperations::clear (dest, numFrames);
        inPtrs[ch] = dest;
    }

    for (int ch = 0; ch < numOuts; ++ch)
    {
        // Garbage in the outputs: a callback must write every sample it owns.
        juce::FloatVectorOperations::fill (outputs.getWritePointer (ch), 0.123f, numFrames);
        outPtrs[ch] = outputs.getWritePointer (ch);
    }

    juce::AudioIODeviceCallbackContext context;
    callback->audioDeviceIOCallbackWithContext (inPtrs, numIns, outPtrs, numOuts, numFrames, context);
    // Advanced after the callback, so the generator gets the block's first frame; stopping or
    // restarting doesn't reset it.
    frameCounter += numFrames;
    ++blockCounter;
    return true;
}

//==============================================================================
FakeAudioIODeviceType::FakeAudioIODeviceType (FakeAudioIODevice::Setup s, const juce::String& typeName)
    : juce::AudioIODeviceType (typeName), setup (s)
{
}

juce::StringArray FakeAudioIODeviceType::getDeviceNames (bool) const
{
    return names;
}

juce::AudioIODevice* FakeAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    if (outputDeviceName.isNotEmpty() && ! names.contains (outputDeviceName))
        return nullptr;
    if (inputDeviceName.isNotEmpty() && ! names.contains (inputDeviceName))
        return nullptr;

    auto* device = new FakeAudioIODevice (setup, outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName,
                                          getTypeName());
    // The lambda holds the type's address, so the type must outlive its devices.
    device->onDestroyed = [this, device]
    {
        // If a newer device was made before this one is deleted, its pointer must stay.
        if (created == device)
            created = nullptr;
    };
    created = device;
    return device;
}

} // namespace ondrel::test
