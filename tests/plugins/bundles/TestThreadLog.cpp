// "Test Thread Log": a stereo effect that writes a line for each of its calls into the file
// the environment variable ONDREL_TEST_THREAD_LOG names (nothing without it), saying
// whether the calling thread runs with a realtime policy (sched_getscheduler) and whether
// it is the process's main thread (the host's message thread):
//   "<instance> <call> rt=<0|1> main=<0|1> block=<n> rate=<hz>"
// for prepare (block: the largest block it was told), release, reset, getState and
// setState; a process call is written when its thread's kind or its length differs from
// the instance's last one written (block: the call's length). Like a convolution that
// was set up for exactly the announced block, it turns the signal down by 12 dB (x 0.25)
// only in a block of exactly that length and passes any other through as it came. Its
// prepare sleeps for the milliseconds ONDREL_TEST_THREAD_LOG_PREPARE_MS says (0 without
// it). Its state is its parameter "Mark".
#include "TestProcessor.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<int> instancesMade { 0 };
std::mutex logLock;

int environmentNumber (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? std::atoi (value) : 0;
}

class TestThreadLogProcessor final : public ondrel::test::TestProcessor
{
public:
    TestThreadLogProcessor()
        : ondrel::test::TestProcessor (stereoBuses())
    {
        ondrel::test::noteInstanceMade ("Test Thread Log");
        addParameter (mark = newMark());
    }

    const juce::String getName() const override { return "Test Thread Log"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return mainBusesAreStereo (layouts); }

    void prepareToPlay (double rate, int block) override
    {
        announced.store (block);
        write ("prepare", block, rate);

        if (const int ms = environmentNumber ("ONDREL_TEST_THREAD_LOG_PREPARE_MS"); ms > 0)
            juce::Thread::sleep (ms);
    }

    void releaseResources() override { write ("release", 0, 0.0); }
    void reset() override { write ("reset", 0, 0.0); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const int n = buffer.getNumSamples();
        const int kind = (isRealtime() ? 1 : 0) | (isMainThread() ? 2 : 0);

        if (kind != lastProcessKind || n != lastProcessBlock)
        {
            lastProcessKind = kind;
            lastProcessBlock = n;
            write ("process", n, getSampleRate());
        }

        if (n == announced.load())
            buffer.applyGain (0.25f);
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        write ("getState", 0, 0.0);
        writeMark (*mark, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        write ("setState", 0, 0.0);

        readMark (*mark, data, sizeInBytes);
    }

private:
    static bool isRealtime()
    {
        const int policy = sched_getscheduler (0);
        return policy == SCHED_FIFO || policy == SCHED_RR;
    }

    static bool isMainThread() { return (pid_t) syscall (SYS_gettid) == getpid(); }

    void write (const char* call, int block, double rate) const
    {
        const auto* path = std::getenv ("ONDREL_TEST_THREAD_LOG");

        if (path == nullptr || *path == 0)
            return;

        const std::scoped_lock held (logLock);

        if (auto* file = std::fopen (path, "a"))
        {
            std::fprintf (file, "%d %s rt=%d main=%d block=%d rate=%d\n", instance, call, isRealtime() ? 1 : 0,
                          isMainThread() ? 1 : 0, block, (int) rate);
            std::fclose (file);
        }
    }

    const int instance = ++instancesMade;
    std::atomic<int> announced { 0 };
    int lastProcessKind = -1, lastProcessBlock = -1;
    juce::AudioParameterInt* mark = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestThreadLogProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestThreadLogProcessor();
}
