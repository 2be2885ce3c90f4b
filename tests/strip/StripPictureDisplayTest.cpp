#include "ManualClock.h"

#include "strip/StripPicture.h"
#include "strip/StripServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ondrel::test
{
namespace
{
/** A strip stand-in: an opaque square of one colour, kept in a strip picture, whose
    drawing takes `drawingMs` on the strips' clock. */
class Square final : public juce::Component
{
public:
    Square (ManualClock& c, double ms) : clock (c), drawingMs (ms)
    {
        setOpaque (true);
        setCachedComponentImage (new StripPicture (*this));
    }

    void paint (juce::Graphics& g) override
    {
        clock.advanceMillis (drawingMs);
        ++drawings;
        g.fillAll (colour);
    }

    ManualClock& clock;
    double drawingMs;
    juce::Colour colour { juce::Colours::red };
    int drawings = 0;
};

/** Squares side by side in a window of their own, 40 px each; the window shows the
    first `shown` of them. */
struct Squares
{
    Squares (int count, int shown, double drawingMs)
    {
        setStripClock (&clock);
        window.setBounds (0, 0, 40 * shown, 40);
        window.setOpaque (true);

        for (int i = 0; i < count; ++i)
        {
            squares.push_back (std::make_unique<Square> (clock, drawingMs));
            window.addAndMakeVisible (*squares.back());
            squares.back()->setBounds (40 * i, 0, 40, 40);
        }

        window.addToDesktop (0);
        window.setVisible (true);
        drawAll();
    }

    ~Squares()
    {
        auto& pacer = StripPicturePacer::instance();
        while (pacer.size() > 0)
            pacer.runTick();

        window.removeFromDesktop();
        setStripClock (nullptr);
    }

    /** The window as painted now (every square from its picture). */
    juce::Image drawAll() { return window.createComponentSnapshot (window.getLocalBounds()); }

    juce::Colour shownColourOf (int i) { return drawAll().getPixelAt (40 * i + 20, 20); }

    juce::Array<juce::Component*> components()
    {
        juce::Array<juce::Component*> list;
        for (auto& s : squares)
            list.add (s.get());
        return list;
    }

    ManualClock clock;
    juce::Component window;
    std::vector<std::unique_ptr<Square>> squares;
};

TEST (StripPictureDisplay, AHeldPictureShowsTheStripAsItWasUntilReleased)
{
    Squares rig (2, 2, 1.0);
    auto& first = *rig.squares[0];
    ASSERT_EQ (first.drawings, 1);
    auto* picture = stripPictureOf (first);
    ASSERT_NE (picture, nullptr);
    EXPECT_DOUBLE_EQ (picture->lastDrawingMs(), 1.0);

    // Not held: a repaint is drawn at the next paint.
    first.colour = juce::Colours::green;
    first.repaint();
    EXPECT_EQ (rig.shownColourOf (0), juce::Colours::green);
    EXPECT_EQ (first.drawings, 2);

    // Held: the window keeps the last picture, and nothing is drawn.
    holdStripPictures (rig.components());
    EXPECT_TRUE (picture->isHeld());
    first.colour = juce::Colours::blue;
    first.repaint();
    rig.squares[1]->colour = juce::Colours::yellow;
    rig.squares[1]->repaint (5, 5, 10, 10);
    EXPECT_EQ (rig.shownColourOf (0), juce::Colours::green);
    EXPECT_EQ (rig.shownColourOf (1), juce::Colours::red);
    EXPECT_EQ (first.drawings, 2);

    // Released: what waited is drawn, the whole square or only its repainted part.
    picture->release();
    stripPictureOf (*rig.squares[1])->release();
    const auto shown = rig.drawAll();
    EXPECT_EQ (shown.getPixelAt (20, 20), juce::Colours::blue);
    EXPECT_EQ (shown.getPixelAt (40 + 10, 10), juce::Colours::yellow);
    EXPECT_EQ (shown.getPixelAt (40 + 30, 30), juce::Colours::red);
    EXPECT_FALSE (picture->isHeld());
}

TEST (StripPictureDisplay, ThePacerReleasesAboutAFramesWorthOfDrawingATickAndTheUnseenAtOnce)
{
    // Five squares drawn in 6 ms each, the window showing three: the two out of view go
    // at the first tick with the first shown one; each tick then draws one more.
    Squares rig (5, 3, 6.0);
    holdStripPictures (rig.components());
    for (auto& s : rig.squares)
    {
        s->colour = juce::Colours::blue;
        s->repaint();
    }

    const auto heldCount = [&rig]
    {
        int n = 0;
        for (auto& s : rig.squares)
            n += stripPictureOf (*s)->isHeld() ? 1 : 0;
        return n;
    };
    EXPECT_EQ (heldCount(), 3);   // the unseen ones are never held

    auto& pacer = StripPicturePacer::instance();
    releaseStripPicturesPaced (rig.components());
    EXPECT_EQ (pacer.size(), 3);

    pacer.runTick();
    EXPECT_EQ (heldCount(), 2);
    EXPECT_EQ (rig.shownColourOf (0), juce::Colours::blue);
    EXPECT_EQ (rig.shownColourOf (1), juce::Colours::red);

    pacer.runTick();
    EXPECT_EQ (heldCount(), 1);
    pacer.runTick();
    EXPECT_EQ (heldCount(), 0);
    EXPECT_EQ (pacer.size(), 0);
    EXPECT_EQ (rig.shownColourOf (2), juce::Colours::blue);

    // A strip that goes while it waits is passed over.
    holdStripPictures (rig.components());
    releaseStripPicturesPaced (rig.components());
    rig.squares.erase (rig.squares.begin());
    while (pacer.size() > 0)
        pacer.runTick();
    EXPECT_EQ (heldCount(), 0);
}

TEST (StripPictureDisplay, AStripOffTheDesktopOrNotYetDrawnIsNeverHeld)
{
    ManualClock clock;
    setStripClock (&clock);

    Square loose (clock, 1.0);
    loose.setBounds (0, 0, 40, 40);
    stripPictureOf (loose)->hold();
    EXPECT_FALSE (stripPictureOf (loose)->isHeld());

    juce::Component window;
    window.setBounds (0, 0, 40, 40);
    Square fresh (clock, 1.0);
    window.addAndMakeVisible (fresh);
    fresh.setBounds (0, 0, 40, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    stripPictureOf (fresh)->hold();   // no picture yet: it is drawn whole anyway
    EXPECT_FALSE (stripPictureOf (fresh)->isHeld());

    window.removeFromDesktop();
    setStripClock (nullptr);
}

} // namespace
} // namespace ondrel::test
