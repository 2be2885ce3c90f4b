/*
 * Checks that reading a combo box's selected id through the cache agrees with the box, and that
 * repeating the read allocates nothing. The tests change the selection without notification, so
 * the cache has to notice a change when it is read.
 */
#include "AllocationCounter.h"

#include "ui/SelectedIdCache.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class SelectedIdCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.addItem ("- Empty -", 1);
        box.addItem ("Compressor", 4);
        box.addItem ("Plug-In", 0x40000001);
    }

    juce::ComboBox box;
    SelectedIdCache cache;
};

TEST_F (SelectedIdCacheTest, ReadsWhatTheBoxWouldSayAfterEveryKindOfChange)
{
    EXPECT_EQ (cache.read (box), 0);

    box.setSelectedId (4, juce::dontSendNotification);
    EXPECT_EQ (cache.read (box), 4);

    box.setSelectedId (0x40000001, juce::dontSendNotification);
    EXPECT_EQ (cache.read (box), 0x40000001);

    // An id the list does not hold reads as nothing, as the box itself says.
    box.setSelectedId (77, juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (cache.read (box), 0);

    box.setSelectedId (1, juce::dontSendNotification);
    EXPECT_EQ (cache.read (box), 1);

    box.clear (juce::dontSendNotification);
    // Clearing also empties the list, so the id cached a moment ago must not survive.
    EXPECT_EQ (cache.read (box), box.getSelectedId());
    EXPECT_EQ (cache.read (box), 0);
}

TEST_F (SelectedIdCacheTest, ARepeatedReadTakesNoHeapBlock)
{
    box.setSelectedId (4, juce::dontSendNotification);
    EXPECT_EQ (cache.read (box), 4);

    // Counting starts after the first read, so whatever that read allocates to fill the cache is
    // left out.
    test::AllocationCounter::ScopedArm arm;

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (cache.read (box), 4);

    EXPECT_EQ (arm.allocations(), 0u);
}

} // namespace
