/*
 * Checks a menu row that shows an on-off state and flips it on a click. The row reads the state
 * through one function and reports clicks through another, so the tests keep the flag themselves
 * and send mouse releases straight to mouseUp(). Size and drawing are checked with a local
 * look-and-feel and an off-screen image.
 */
#include "plugins/views/SwitchRow.h"

#include "ui/OndrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{
// The press position is fixed at (20, 15) and only the release position varies, so the release
// alone decides whether a case counts as a click.
juce::MouseEvent releaseAt (juce::Component& c, juce::Point<float> where)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { 20.0f, 15.0f }, now, 1, false);
}

/** A row over a flag, counting its clicks, inside a parent that counts its repaints. */
struct RowRig
{
    RowRig()
    {
        row = new SwitchRow ("By manufacturer", [this] { return on; }, [this] { on = ! on; ++clicks; });
        row->setBounds (0, 0, 240, SwitchRow::rowHeight);
        parent.addAndMakeVisible (*row);
        parent.setBounds (0, 0, 240, 90);
    }

    ~RowRig() { parent.removeChildComponent (row.get()); }

    bool on = false;
    int clicks = 0;
    juce::Component parent;
    juce::ReferenceCountedObjectPtr<SwitchRow> row;
};

struct ReleaseRow
{
    float x, y;
    bool clicks;
};

TEST (SwitchRow, AReleaseInsideClicksOnceAndTheTickFollowsOutsideNothingHappens)
{
    // The row is 240 by 30 and its far edges lie outside: (239, 29) still clicks, x = 240 or y =
    // 30 does not.
    const ReleaseRow rows[] = {
        { 20.0f, 15.0f, true }, { 0.0f, 0.0f, true }, { 239.0f, 29.0f, true },
        { 240.0f, 15.0f, false }, { 20.0f, 30.0f, false }, { -1.0f, 10.0f, false }, { 20.0f, -3.0f, false },
    };

    for (const auto& r : rows)
    {
        RowRig rig;
        EXPECT_FALSE (rig.row->isSwitchedOn());
        rig.row->mouseUp (releaseAt (*rig.row, { r.x, r.y }));
        EXPECT_EQ (rig.clicks, r.clicks ? 1 : 0) << r.x << "," << r.y;
        EXPECT_EQ (rig.row->isSwitchedOn(), r.clicks) << r.x << "," << r.y;
    }
}

TEST (SwitchRow, ARowWithoutClickActionDoesNothingAndKeepsItsTitle)
{
    // The empty function must be tested before use, since calling an empty std::function throws.
    juce::ReferenceCountedObjectPtr<SwitchRow> row (new SwitchRow ("Group built-in effects by category", [] { return true; }, {}));
    row->setBounds (0, 0, 100, 30);
    row->mouseUp (releaseAt (*row, { 5.0f, 5.0f }));
    EXPECT_TRUE (row->isSwitchedOn());
    EXPECT_EQ (row->getTitle(), "Group built-in effects by category");
    EXPECT_FALSE (row->isTriggeredAutomatically());
}

TEST (SwitchRow, ItsIdealSizeIsTheTextWidthAnd56By30AndItStartsTheLargeMenu)
{
    OndrelLookAndFeel lf;
    juce::ReferenceCountedObjectPtr<SwitchRow> row (new SwitchRow ("By category (Dynamics, EQ, Reverb ...)", [] { return false; }, [] {}));
    row->setLookAndFeel (&lf);
    ASSERT_FALSE (lf.isBigMenu());

    // Measured before getIdealSize(), which switches the look to the large menu and so to a larger
    // font.
    const auto textWidth = (int) std::ceil (lf.getPopupMenuFont().getStringWidthFloat (row->getText()));
    int w = 0, h = 0;
    row->getIdealSize (w, h);
    EXPECT_EQ (w, textWidth + 56);
    EXPECT_EQ (h, 30);
    EXPECT_TRUE (lf.isBigMenu());

    // Asked again in the large state, the width follows the larger font.
    row->getIdealSize (w, h);
    EXPECT_EQ (w, (int) std::ceil (lf.getPopupMenuFont().getStringWidthFloat (row->getText())) + 56);
    EXPECT_GT (w, textWidth + 56);
    row->setLookAndFeel (nullptr);
}

TEST (SwitchRow, TheTickIsDrawnOnlyWhileOn)
{
    bool on = false;
    // The empty text keeps letters out of the pixels counted below.
    juce::ReferenceCountedObjectPtr<SwitchRow> row (new SwitchRow ({}, [&on] { return on; }, [] {}));
    row->setBounds (0, 0, 200, 30);

    const auto tickPixels = [&row]
    {
        // Starts fully transparent, so each pixel with any alpha was painted by the row.
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        row->paintEntireComponent (g, false);
        int lit = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 32; ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return lit;
    };

    EXPECT_EQ (tickPixels(), 0);
    on = true;
    EXPECT_GT (tickPixels(), 20);
}

} // namespace
} // namespace ondrel::test
