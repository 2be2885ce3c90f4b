#include "hardware/AppCaptureManager.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace ondrel;

class AppNames : public ::testing::Test
{
protected:
    void SetUp() override { appNameMap().clear(); }
    void TearDown() override { appNameMap().clear(); }
};

TEST_F (AppNames, HashesAreTwentyEightBitsAndAvoidTheReservedValues)
{
    for (const char* key : { "player.exe", "", "chrome", "a very long application key with spaces" })
    {
        const auto h = appHashOf (key);
        EXPECT_NE (h, 0u);
        EXPECT_LE (h, 0x0FFFFFFFu);
        EXPECT_NE (h, 0x0FFFFFF1u);
        EXPECT_NE (h, 0x0FFFFFF2u);
        EXPECT_EQ (h, appHashOf (key));
    }
}

TEST_F (AppNames, TheStoredMapReadsBackUnderTheHashesOfItsKeys)
{
    EXPECT_EQ (appInputsToVar(), "{}");

    appInputsFromVar ("{\"123\": {\"key\": \"player.exe\", \"name\": \"Player\"}, \"9\": {\"name\": \"no key\"}, "
                      "\"8\": \"not an object\", \"7\": {\"key\": \"obs\"}}");
    ASSERT_EQ (appNameMap().size(), 2u);
    const auto& player = appNameMap().at (appHashOf ("player.exe"));
    EXPECT_EQ (player.name, "Player");
    EXPECT_FALSE (player.present);
    EXPECT_EQ (appNameMap().at (appHashOf ("obs")).name, "");

    const auto text = appInputsToVar();
    EXPECT_FALSE (text.containsChar ('\n'));
    appNameMap().clear();
    appInputsFromVar (text);
    EXPECT_EQ (appNameMap().size(), 2u);
    EXPECT_EQ (appNameMap().at (appHashOf ("player.exe")).key, "player.exe");

    appInputsFromVar ("not json");
    appInputsFromVar ("");
    EXPECT_EQ (appNameMap().size(), 2u);
}

TEST_F (AppNames, TheManagerCapturesNothingYet)
{
    std::array<TapRing, AppCaptureManager::numRings>* rings = new std::array<TapRing, AppCaptureManager::numRings>();
    {
        AppCaptureManager manager (rings->data());
        EXPECT_TRUE (manager.muteWhileCapturing);
        EXPECT_EQ (manager.captureRings(), rings->data());
        EXPECT_FALSE (manager.syncCaptures ({ appHashOf ("player.exe") }));
        for (const auto& ring : *rings)
            EXPECT_EQ (ring.appHash.load(), 0u);
    }
    delete rings;
}

} // namespace
