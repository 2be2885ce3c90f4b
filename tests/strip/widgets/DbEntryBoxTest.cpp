/*
 * Covers the level entry box without a desktop window: its layout, the text it opens with, what
 * typed text commits, and how it closes its host. Most closing cases use a fixture that puts the
 * box in a modal popup, types into the editor, presses a key and pumps the message loop until the
 * popup is deleted. Typing and pressing must come before that point, because the box goes away
 * with its popup. The callback and both waits rely on the fixture staying at one address.
 */
#include "strip/widgets/DbEntryBox.h"

#include "ui/GlassPopup.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ondrel::test
{
namespace
{

/** A DbEntryBox in a modal glass popup (not on the desktop), recording its commits. */
struct BoxInPopup
{
    explicit BoxInPopup (float initialDb = 0.0f, bool withCallback = true)
    {
        auto owned = std::make_unique<DbEntryBox> (initialDb, withCallback ? std::function<void (double)> ([this] (double v) { commits.push_back (v); })
                                                                           : std::function<void (double)>());
        box = owned.get();
        popup = new GlassPopup (std::move (owned));
        // The last argument makes the modal manager delete the popup once it is dismissed. That
        // happens from the message loop, which is why closed() has to pump it.
        popup->enterModalState (false, nullptr, true);
    }

    ~BoxInPopup()
    {
        // The safe pointer is null if the popup has already deleted itself, so this frees it just
        // in the cases where it never closed.
        if (popup != nullptr)
            delete popup.getComponent();
    }

    void type (const juce::String& text) { box->getEditor().setText (text, juce::dontSendNotification); }

    void press (int keyCode) { box->getEditor().keyPressed (juce::KeyPress (keyCode)); }

    bool closed() { return runMessageLoopUntil ([this] { return popup == nullptr; }, 2000); }

    juce::Component::SafePointer<DbEntryBox> box;
    juce::Component::SafePointer<GlassPopup> popup;
    std::vector<double> commits;
};

//==============================================================================
TEST (DbEntryBox, IsSmallWithTheEditorInsetByThreePixels)
{
    DbEntryBox box (-6.0f, {});
    EXPECT_EQ (box.getWidth(), 84);
    EXPECT_EQ (box.getHeight(), 28);
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (3, 3, 78, 22));
    EXPECT_EQ (box.getEditor().getJustificationType(), juce::Justification::centred);

    box.setSize (4, 40);
    // The inset takes 6 pixels off each dimension; a width of 4 would become -2 and is held at 0.
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (3, 3, 0, 34));
}

struct InitialTextRow
{
    float db;
    const char* text;
};

class DbEntryBoxInitialText : public ::testing::TestWithParam<InitialTextRow>
{
};

TEST_P (DbEntryBoxInitialText, Text)
{
    DbEntryBox box (GetParam().db, {});
    EXPECT_EQ (box.getEditor().getText(), juce::String (GetParam().text)) << GetParam().db;
}

// From -59.5 dB down the text is "-inf", though the level itself may still be above -60. A value
// that rounds to zero, such as -0.04, loses its minus sign.
INSTANTIATE_TEST_SUITE_P (Table, DbEntryBoxInitialText, ::testing::Values (
    InitialTextRow { -59.5f, "-inf" },
    InitialTextRow { -60.0f, "-inf" },
    InitialTextRow { -100.0f, "-inf" },
    InitialTextRow { -59.4f, "-59.4" },
    InitialTextRow { -12.0f, "-12.0" },
    InitialTextRow { 0.0f, "0.0" },
    InitialTextRow { -0.04f, "0.0" },
    InitialTextRow { 6.0f, "6.0" }));

//==============================================================================
struct TypedRow
{
    const char* typed;
    std::optional<double> committed;
};

class DbEntryBoxReturn : public ::testing::TestWithParam<TypedRow>
{
};

TEST_P (DbEntryBoxReturn, CommitsTheClampedLevelOrNothingAndCloses)
{
    const auto& row = GetParam();
    BoxInPopup fixture (-20.0f);
    fixture.type (row.typed);
    fixture.press (juce::KeyPress::returnKey);

    ASSERT_TRUE (fixture.closed()) << "the popup closes in every case: " << row.typed;

    if (row.committed.has_value())
    {
        // ASSERT guards the index on the next line against an empty list.
        ASSERT_EQ (fixture.commits.size(), (size_t) 1) << row.typed;
        EXPECT_DOUBLE_EQ (fixture.commits[0], *row.committed) << row.typed;
    }
    else
    {
        // The message is evaluated only on failure, when the list has an element, so reading
        // commits[0] is valid here.
        EXPECT_TRUE (fixture.commits.empty()) << row.typed << " committed " << fixture.commits[0];
    }
}

// Commits are held to -60 to 12 dB. A comma works as the decimal point, the unit may be in any
// case shown, and "inf" means silence even without a minus. A sign, separator or unit without
// digits commits nothing, and neither do a second sign, a second separator or an exponent.
INSTANTIATE_TEST_SUITE_P (Table, DbEntryBoxReturn, ::testing::Values (
    TypedRow { "-6dB", -6.0 },
    TypedRow { " 3,5 ", 3.5 },
    TypedRow { "OFF", -60.0 },
    TypedRow { "-inf", -60.0 },
    TypedRow { "inf", -60.0 },
    TypedRow { "-oo", -60.0 },
    TypedRow { "-Inf dB", -60.0 },
    TypedRow { "20", 12.0 },
    TypedRow { "-80", -60.0 },
    TypedRow { "+2.5 DB", 2.5 },
    TypedRow { "3.", 3.0 },
    TypedRow { ".5", 0.5 },
    TypedRow { "-0", 0.0 },
    TypedRow { "12x", std::nullopt },
    TypedRow { "", std::nullopt },
    TypedRow { "   ", std::nullopt },
    TypedRow { "db", std::nullopt },
    TypedRow { "-", std::nullopt },
    TypedRow { ".", std::nullopt },
    TypedRow { "+-", std::nullopt },
    TypedRow { ",", std::nullopt },
    TypedRow { "-db", std::nullopt },
    TypedRow { "+-3", std::nullopt },
    TypedRow { "1-2", std::nullopt },
    TypedRow { "1.2.3", std::nullopt },
    TypedRow { "1,2,3", std::nullopt },
    TypedRow { "1e3", std::nullopt }));

TEST (DbEntryBox, ParserGivesTheValueUnclamped)
{
    // The limit of 12 dB is applied on commit, not in the parser, so 20 comes back unchanged.
    EXPECT_EQ (DbEntryBox::parseText ("20"), std::optional<double> (20.0));
    EXPECT_EQ (DbEntryBox::parseText ("-6dB"), std::optional<double> (-6.0));
    EXPECT_EQ (DbEntryBox::parseText ("-"), std::nullopt);
}

TEST (DbEntryBox, EscapeClosesWithoutCommitting)
{
    BoxInPopup fixture (-20.0f);
    fixture.type ("-6");
    fixture.press (juce::KeyPress::escapeKey);

    EXPECT_TRUE (fixture.closed());
    EXPECT_TRUE (fixture.commits.empty());
}

TEST (DbEntryBox, ReturnWithoutACallbackStillCloses)
{
    // Calling an empty std::function throws, so the box has to check for a callback before it
    // commits.
    BoxInPopup fixture (-20.0f, false);
    fixture.type ("-6");
    fixture.press (juce::KeyPress::returnKey);
    EXPECT_TRUE (fixture.closed());
}

TEST (DbEntryBox, ClosesTheCallOutBoxItSitsIn)
{
    juce::Component parent;
    parent.setSize (400, 400);
    double committed = 0.0;
    DbEntryBox box (-20.0f, [&committed] (double v) { committed = v; });

    // The call-out refers to the box without owning it, so the box is declared first and outlives
    // it.
    juce::CallOutBox callOut (box, { 100, 100, 10, 10 }, &parent);
    callOut.enterModalState (false);
    box.getEditor().setText ("-3", juce::dontSendNotification);
    box.commit();

    EXPECT_EQ (committed, -3.0);
    // Without delete on dismissal the call-out is merely hidden, so the wait watches its own
    // visible flag, which does not depend on the parent being shown.
    EXPECT_TRUE (runMessageLoopUntil ([&callOut] { return ! callOut.isVisible(); }, 2000));
}

} // namespace
} // namespace ondrel::test
