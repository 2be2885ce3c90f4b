/*
 * Checks the small box in which a value is typed: how its text becomes a number, its fixed layout,
 * and how Return and Escape end it. The parse cases come from a table; the closing test puts the
 * box into a modal popup and runs the message loop until the popup is gone.
 */
#include "effectui/ValueEntryBox.h"

#include "core/Translation.h"
#include "ui/GlassPopup.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ondrel::test
{
namespace
{

struct ParseRow
{
    const char* typed;
    std::optional<double> value;
};

class ValueEntryParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P (ValueEntryParse, ReadsTheLeadingNumber)
{
    const auto& row = GetParam();
    // An empty optional equals only another empty one, so "no number" cannot pass as 0. In "1,2.3"
    // the first separator is the decimal point and the second ends the number, giving 1.2.
    EXPECT_EQ (ValueEntryBox::parseText (juce::String::fromUTF8 (row.typed)), row.value) << row.typed;
}

INSTANTIATE_TEST_SUITE_P (Table, ValueEntryParse, ::testing::Values (
    ParseRow { "1,5", 1.5 },
    ParseRow { "1.5", 1.5 },
    ParseRow { "4:1", 4.0 },
    ParseRow { "-12dB", -12.0 },
    ParseRow { "250 Hz", 250.0 },
    ParseRow { "1e5", 1.0 },
    ParseRow { "  +3", 3.0 },
    ParseRow { ".5", 0.5 },
    ParseRow { "5.", 5.0 },
    ParseRow { "-0,25 %", -0.25 },
    ParseRow { "1.2.3", 1.2 },
    ParseRow { "1,2.3", 1.2 },
    ParseRow { "abc", std::nullopt },
    ParseRow { "", std::nullopt },
    ParseRow { "-", std::nullopt },
    ParseRow { "+-3", std::nullopt },
    ParseRow { "- 3", std::nullopt },
    ParseRow { ".", std::nullopt },
    ParseRow { "dB 3", std::nullopt },
    ParseRow { "\xe2\x88\x92" "3", std::nullopt }));   // a Unicode minus is no sign

TEST (ValueEntryBox, IsTheSharedSmallBox)
{
    ValueEntryBox box ("375.0", {});
    EXPECT_EQ (box.getWidth(), 84);
    EXPECT_EQ (box.getHeight(), 28);
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (3, 3, 78, 22));
    EXPECT_EQ (box.getEditor().getText(), "375.0");
    EXPECT_EQ (box.getEditor().getTitle(), translate ("Value"));
}

TEST (ValueEntryBox, ReturnCommitsTheNumberAndEscapeOnlyCloses)
{
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        std::vector<double> commits;
        auto owned = std::make_unique<ValueEntryBox> ("0", [&commits] (double v) { commits.push_back (v); });
        auto* box = owned.get();
        // The popup takes ownership, so `box` is valid only while the popup lives. The popup
        // deletes itself once dismissed, which the SafePointer reports as null.
        juce::Component::SafePointer<GlassPopup> popup (new GlassPopup (std::move (owned)));
        popup->enterModalState (false, nullptr, true);

        box->getEditor().setText ("-6,5 dB", juce::dontSendNotification);
        box->getEditor().keyPressed (juce::KeyPress (key));

        EXPECT_TRUE (runMessageLoopUntil ([&popup] { return popup == nullptr; }, 2000));

        // The text is a valid number in both rounds, so an empty list after Escape shows that
        // closing alone commits nothing.
        const auto expected = key == juce::KeyPress::returnKey ? std::vector<double> { -6.5 } : std::vector<double>();
        EXPECT_EQ (commits, expected);

        // Reached only if the wait timed out.
        if (popup != nullptr)
            delete popup.getComponent();
    }
}

} // namespace
} // namespace ondrel::test
