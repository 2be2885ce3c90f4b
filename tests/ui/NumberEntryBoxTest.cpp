/*
 * Drives the number entry box through its editor's keys and its commit call, using a parser that
 * accepts a single word. A fixture places the box in a modal popup that owns it, and the tests
 * watch both through safe pointers because closing deletes them. Return commits a readable value
 * and closes, Escape only closes, and the commit callback may delete the popup itself.
 */
#include "ui/NumberEntryBox.h"

#include "ui/GlassPopup.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel::test
{
namespace
{

/** A box whose parser knows only the word "seven". */
struct SevenBox : NumberEntryBox
{
    explicit SevenBox (std::function<void (double)> commit) : NumberEntryBox ("start", "Seven", std::move (commit)) {}

    std::optional<double> readTyped (const juce::String& text) const override
    {
        return text == "seven" ? std::optional<double> (7.0) : std::nullopt;
    }
};

struct SevenInPopup
{
    explicit SevenInPopup (std::function<void (double)> commit)
    {
        auto owned = std::make_unique<SevenBox> (std::move (commit));
        // The pointer must be taken before ownership moves into the popup on the next line.
        box = owned.get();
        popup = new GlassPopup (std::move (owned));
        // The last argument makes the popup delete itself once dismissed, so the fixture holds no
        // owning pointer.
        popup->enterModalState (false, nullptr, true);
    }

    ~SevenInPopup()
    {
        // Needed only when a test leaves the popup open; after a dismissal the safe pointer is
        // null and nothing is deleted twice.
        if (popup != nullptr)
            delete popup.getComponent();
    }

    // A dismissed popup is deleted later from the message loop, so the loop has to run, here for
    // at most 2 seconds.
    bool closed() { return runMessageLoopUntil ([this] { return popup == nullptr; }, 2000); }

    juce::Component::SafePointer<SevenBox> box;
    juce::Component::SafePointer<GlassPopup> popup;
};

TEST (NumberEntryBox, SmallCentredAndInsetByThreePixels)
{
    SevenBox box ({});
    EXPECT_EQ (box.getWidth(), 84);
    EXPECT_EQ (box.getHeight(), 28);
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (3, 3, 78, 22));
    EXPECT_EQ (box.getEditor().getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box.getEditor().getText(), "start");
    EXPECT_EQ (box.getEditor().getTitle(), "Seven");

    box.setSize (5, 5);
    // Taking 3 px off each side of 5 would give -1, so the size stops at 0.
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (3, 3, 0, 0));
}

TEST (NumberEntryBox, ReturnCommitsWhatTheParserReadsAndAlwaysCloses)
{
    for (const auto* typed : { "seven", "eight" })
    {
        std::vector<double> commits;
        SevenInPopup fixture ([&commits] (double v) { commits.push_back (v); });
        fixture.box->getEditor().setText (typed, juce::dontSendNotification);
        fixture.box->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_TRUE (fixture.closed()) << typed;
        // Unreadable text still closes the popup but never reaches the callback.
        EXPECT_EQ (commits.size(), juce::String (typed) == "seven" ? 1u : 0u) << typed;
    }
}

TEST (NumberEntryBox, EscapeClosesWithoutCommitting)
{
    int commits = 0;
    SevenInPopup fixture ([&commits] (double) { ++commits; });
    fixture.box->getEditor().setText ("seven", juce::dontSendNotification);
    fixture.box->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (fixture.closed());
    EXPECT_EQ (commits, 0);
}

TEST (NumberEntryBox, ACommitThatClosesThePopupItselfIsSafe)
{
    juce::Component::SafePointer<GlassPopup> popup;
    SevenInPopup fixture ([&popup] (double)
    {
        // The control it sets deletes the popup, and the box with it, at once.
        delete popup.getComponent();
    });
    // The callback captured this variable by reference, so it must be filled before commit runs.
    popup = fixture.popup;
    fixture.box->getEditor().setText ("seven", juce::dontSendNotification);
    fixture.box->commit();
    // No message loop has run: both pointers are null because the callback deleted the popup
    // during commit, which must not touch the box afterwards.
    EXPECT_EQ (fixture.box, nullptr);
    EXPECT_EQ (fixture.popup, nullptr);
}

} // namespace
} // namespace ondrel::test
