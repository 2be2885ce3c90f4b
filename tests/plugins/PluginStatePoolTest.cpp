/*
 * Checks the pool that swaps long state texts for short handles made from their hash, and resolves
 * the handles back. The tests go from the form of a handle through shared entries and hash
 * collisions to eviction by total length. They build their own pools so that sizes and handle
 * lists are exact; the last test uses the one pool of the process through the free functions, and
 * so looks only at the handle it stored itself.
 */
#include "plugins/PluginStatePool.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

// "bA" and "a\u00a6" have the same hashCode64 (98 * 101 + 65 == 97 * 101 + 166), and so
// has every pair of texts that differ only there.
const juce::String collidingA = "state-bA-1";
// The two bytes c2 a6 are one character, U+00A6, so fromUTF8 is needed for the hash to see 166 as
// a single value.
const juce::String collidingB = juce::String::fromUTF8 ("state-a\xc2\xa6-1");

TEST (PluginStatePool, TheHandleIsTheLowerCaseHexOfHashCode64)
{
    // Traced: 97 * 101 + 98 = 9895, and 9895 * 101 + 99 = 999494, which is f4046 in hex.
    EXPECT_EQ (pluginStateHandleFor ("abc"), "#ps:f4046");
    // Short hashes are not padded with zeros.
    EXPECT_EQ (pluginStateHandleFor ("\x01"), "#ps:1");
    // A hash with the top bit set is written unsigned.
    const juce::String text = "a long enough state text to wrap the hash round more than once";
    EXPECT_EQ (pluginStateHandleFor (text), "#ps:" + juce::String::toHexString ((juce::int64) text.hashCode64()).toLowerCase());
    // Skips the four characters of "#ps:", leaving the hex digits.
    EXPECT_FALSE (pluginStateHandleFor (text).substring (4).startsWithChar ('-'));
}

TEST (PluginStatePool, StoringTheSameTextTwiceGivesOneHandleAndCountsItsLengthOnce)
{
    PluginStatePool pool;
    EXPECT_EQ (pool.store ("abc"), "#ps:f4046");
    EXPECT_EQ (pool.store ("abc"), "#ps:f4046");
    EXPECT_EQ (pool.totalLength(), 3u);
    EXPECT_EQ (pool.size(), 1);
    EXPECT_EQ (pool.resolve ("#ps:f4046"), "abc");
}

TEST (PluginStatePool, ResolvingGivesTheStoredTextEmptyForAnUnknownHandleAndOtherTextsUnchanged)
{
    PluginStatePool pool;
    // Only text in the form of a handle is looked up. An unknown handle gives an empty text, while
    // "abc" is passed through as a state in its own right.
    EXPECT_EQ (pool.resolve ("#ps:0"), "");
    EXPECT_EQ (pool.resolve ("abc"), "abc");
    EXPECT_EQ (pool.resolve (""), "");
    // An empty text gets no handle and takes no entry.
    EXPECT_EQ (pool.store (""), "");
    EXPECT_EQ (pool.size(), 0);
}

TEST (PluginStatePool, AForcedCollisionGivesTwoHandlesThatResolveToTheirOwnTexts)
{
    // Without equal hashes the checks below would not exercise a collision at all.
    ASSERT_EQ (collidingA.hashCode64(), collidingB.hashCode64());
    ASSERT_NE (collidingA, collidingB);

    PluginStatePool pool;
    const auto first = pool.store (collidingA);
    const auto second = pool.store (collidingB);
    EXPECT_EQ (first, pluginStateHandleFor (collidingA));
    // The text stored later carries the suffix, so which of the two gets the plain handle depends
    // on the order of storing.
    EXPECT_EQ (second, first + "-1");
    EXPECT_EQ (pool.resolve (first), collidingA);
    EXPECT_EQ (pool.resolve (second), collidingB);

    // Each text finds its own handle again.
    EXPECT_EQ (pool.store (collidingB), second);
    EXPECT_EQ (pool.store (collidingA), first);
    // Lengths count characters, not bytes: both texts count 10, though the second takes 11 bytes
    // in UTF-8.
    EXPECT_EQ (pool.totalLength(), (std::uint64_t) (collidingA.length() + collidingB.length()));
}

TEST (PluginStatePool, GoingOverTheLimitEvictsTheOldestFirst)
{
    PluginStatePool pool (10);
    const auto a = pool.store ("aaaa");
    const auto b = pool.store ("bbbb");
    EXPECT_EQ (pool.totalLength(), 8u);

    // Storing "aaaa" again does not make it newer.
    EXPECT_EQ (pool.store ("aaaa"), a);
    // 8 + 4 = 12 is over the limit of 10; dropping the oldest four characters brings it back to 8.
    const auto c = pool.store ("cccc");
    EXPECT_EQ (pool.handles(), (juce::StringArray { b, c }));
    EXPECT_EQ (pool.resolve (a), "");
    EXPECT_EQ (pool.totalLength(), 8u);

    // An evicted text stored again gets its handle back as the newest entry.
    EXPECT_EQ (pool.store ("aaaa"), a);
    EXPECT_EQ (pool.handles(), (juce::StringArray { c, a }));

    // A text larger than the limit alone is kept, and alone.
    const auto big = pool.store ("0123456789abc");
    // Its 13 characters exceed 10 even with the pool otherwise empty, so eviction stops at the
    // newest entry; the handle just returned must resolve.
    EXPECT_EQ (pool.handles(), (juce::StringArray { big }));
    EXPECT_EQ (pool.totalLength(), 13u);
    EXPECT_EQ (pool.resolve (big), "0123456789abc");
}

TEST (PluginStatePool, ATextOverTheProcessLimitEvictsEveryOlderEntry)
{
    EXPECT_EQ (PluginStatePool::defaultMaxTotalLength, (std::uint64_t) 0x10000000);

    PluginStatePool pool;
    const auto small = pool.store ("abc");
    // One character over the limit, 268435457, which still fits an int. The test needs memory for
    // a text of that size.
    const auto huge = juce::String::repeatedString ("x", (int) PluginStatePool::defaultMaxTotalLength + 1);
    const auto handle = pool.store (huge);

    EXPECT_EQ (pool.handles(), (juce::StringArray { handle }));
    EXPECT_EQ (pool.resolve (small), "");
    EXPECT_EQ (pool.totalLength(), PluginStatePool::defaultMaxTotalLength + 1);
}

TEST (PluginStatePool, TheProcessPoolServesTheFreeFunctions)
{
    const auto handle = storePluginState ("state of the process pool");
    EXPECT_TRUE (isPluginStateHandle (handle));
    EXPECT_EQ (pooledPluginState (handle), "state of the process pool");
    EXPECT_EQ (resolvePluginState (handle), "state of the process pool");
    EXPECT_EQ (pluginStatePool().resolve (handle), "state of the process pool");
    EXPECT_EQ (resolvePluginState ("1.A"), "1.A");
}

} // namespace
