#pragma once

#include "pads/RetroRecorder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** The peaks of a take in blocks of `blockFrames` frames (the last one shorter), the
    largest absolute sample of either channel in each: the waveform of a long take is
    drawn from it without a pass over the whole take. Any thread. */
struct TakeOverview
{
    static constexpr int blockFrames = 4096;

    std::vector<float> peaks;

    /** The overview of the take; null when `keepGoing` (asked between blocks) said stop. */
    static std::shared_ptr<const TakeOverview> of (const RetroRecorder::Take& take,
                                                   const std::function<bool()>& keepGoing = {});

    /** The largest absolute sample of either channel in frames [from, to) of the take this
        is the overview of: whole blocks from the overview, the frames around them from the
        take; the same value as a pass over those frames. */
    float peakOf (const RetroRecorder::Take& take, juce::int64 from, juce::int64 to) const;
};

/** The largest absolute sample of either channel of the take in frames [from, to). */
float takePeakOf (const RetroRecorder::Take& take, juce::int64 from, juce::int64 to);

//==============================================================================
/**
    Reads take files into takes on a thread of its own, so that the window that asked
    goes on answering while a long take is read. One file at a time: a new load, cancel()
    or the destructor stop the read under way, whose result is then dropped. The result
    of a load that ran to its end reaches `onLoaded` on the message thread.

    The calls are made on the message thread; the read runs on the loader's thread.
*/
class TakeLoader
{
public:
    /** What a load gives. */
    struct Result
    {
        juce::File file;
        /** Null when the file cannot be read, holds no frame or the memory cannot be had. */
        std::shared_ptr<RetroRecorder::Take> take;
        /** The take's peaks for the waveform (null with no take). */
        std::shared_ptr<const TakeOverview> overview;
        /** The frames the file holds, the most a take may hold (a quarter of the memory,
            at least ten minutes), and whether the header names more than the file holds. */
        juce::int64 fileFrames = 0, frameLimit = 0;
        bool truncated = false;
        /** Why the file was refused (the door's reason), when it was. */
        juce::String whyNot;
    };

    /** How a file is read: with the computer's memory in MB for the frame limit, asking
        `keepGoing` (with the fraction read so far) between pieces and stopping when it
        answers false. */
    using Read = std::function<Result (const juce::File& file, int memoryMegabytes,
                                       const std::function<bool (double fractionRead)>& keepGoing)>;

    /** `read` defaults to readTake. */
    explicit TakeLoader (std::function<void (Result)> onLoaded, Read read = {});
    ~TakeLoader();

    /** Starts reading the file, stopping the read under way. */
    void load (const juce::File& file, int memoryMegabytes);

    /** Stops the read under way; its result never comes. */
    void cancel();

    bool isLoading() const noexcept { return loading != juce::File(); }
    /** The file being read, or an empty File. */
    const juce::File& loadingFile() const noexcept { return loading; }
    /** How much of the file being read has been read, 0 to 1. */
    double progress() const noexcept;

    /** Reads the file into a take up to the frame limit of `memoryMegabytes` at its rate
        (readTakeFile, whose pieces `keepGoing` is asked between), then its overview. */
    static Result readTake (const juce::File& file, int memoryMegabytes,
                            const std::function<bool (double fractionRead)>& keepGoing);

private:
    struct Shared;

    void deliver (std::uint64_t generation, Result result);

    std::function<void (Result)> onLoaded;
    std::shared_ptr<Shared> shared;
    juce::File loading;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TakeLoader)
    JUCE_DECLARE_NON_COPYABLE (TakeLoader)
};

} // namespace ondrel
