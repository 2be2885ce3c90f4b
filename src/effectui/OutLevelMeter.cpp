/*
 * Shows an effect's output peaks as two falling bars with a scale and a held peak. The timer takes
 * the peaks out of the effect, converts them to dB and updates the bar levels and the held peak;
 * paint hands these to drawOutputMeter and changes no state. Drawing is done by free functions
 * that take an area and levels, with outputMeterLayout deciding what fits first. setPeakText keeps
 * the drawn text and the accessible description in step.
 */
#include "effectui/OutLevelMeter.h"

#include "core/Translation.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/MeterScale.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr float floorDb = -100.0f;
constexpr float fallPerTick = 1.5f;   // dB
constexpr int resetRowHeight = 36;    // presses above this reset the held peak

constexpr juce::uint32 boxFill = 0xff1a1a1e;
constexpr juce::uint32 boxOutline = 0xff151517;
constexpr juce::uint32 wellFill = 0xff101014;
constexpr juce::uint32 scaleText = 0xff909098;
constexpr juce::uint32 peakRed = 0xffff2a2a;
constexpr juce::uint32 levelRed = 0xffe04040;
constexpr juce::uint32 levelYellow = 0xffe0c040;
constexpr juce::uint32 levelGreen = 0xff40c040;

float peakToMeterDb (float peak) noexcept
{
    // 1.0e-5 is exactly -100 dB, so zero, negative and NaN peaks take the floor without reaching
    // log10. A peak of 0.5 gives about -6.02 dB.
    return peak > 1.0e-5f ? juce::jmax (floorDb, 20.0f * std::log10 (peak)) : floorDb;
}

void drawWell (juce::Graphics& g, juce::Rectangle<int> well, float shownDb)
{
    g.setColour (juce::Colour (wellFill));
    g.fillRect (well);

    const auto filled = juce::roundToInt (meterPosFromDb ((double) shownDb) * (double) well.getHeight());

    if (filled <= 0)
        return;

    // The gradient covers the whole well, not the filled part, so a low bar stays green and red
    // shows just near the top.
    juce::ColourGradient gradient (juce::Colour (levelRed), 0.0f, (float) well.getY(),
                                   juce::Colour (levelGreen), 0.0f, (float) well.getBottom(), false);
    gradient.addColour (0.15, juce::Colour (levelRed));
    gradient.addColour (0.30, juce::Colour (levelYellow));
    g.setGradientFill (gradient);
    g.fillRect (well.withTop (well.getBottom() - filled));
}
} // namespace

//==============================================================================
OutputMeterLayout outputMeterLayout (juce::Rectangle<int> area) noexcept
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The text row is given its height before the box: h = 30 leaves 6 for the text and 0 for the
    // box, h = 100 gives 12 and 64.
    const auto lt = juce::jmin (juce::jmax (h - 24, 0), 12);
    const auto b = juce::jmax (h - 24, 0) - lt;
    const auto t = juce::jmax (w - 8, 0);
    // The scale takes its width first and the box gets the rest: w = 40 makes t 32, the scale 22,
    // the box 10 and each well 2 wide.
    const auto scaleWidth = juce::jmin (t, 22);
    const auto bw = juce::jmin (t - scaleWidth, 26);
    const auto peakWidth = juce::jmin (t, 26);

    OutputMeterLayout layout;
    layout.peakText = { x + 4 + t - peakWidth, y + 20, peakWidth, lt };
    layout.box = { x + 4 + t - bw, y + lt + 20, bw, b };
    layout.scale = { x + 4, layout.box.getY(), scaleWidth, b };

    // Integer division makes this 0 for boxes 5 to 7 wide, so wells first appear at 8, and they
    // also need a box more than 8 high.
    const auto wellWidth = bw >= 5 ? (bw - 6) / 2 : -1;
    const auto wellHeight = juce::jmax (b - 8, 0);

    if (wellWidth > 0 && wellHeight > 0)
    {
        layout.wells[0] = { layout.box.getX() + 2, layout.box.getY() + 4, wellWidth, wellHeight };
        layout.wells[1] = layout.wells[0].translated (wellWidth + 2, 0);
    }

    return layout;
}

juce::String outputPeakText (float peakHoldDb)
{
    if (peakHoldDb <= -60.0f)
        return "-inf";

    auto tenth = std::round ((double) peakHoldDb * 10.0) / 10.0;

    // -0.04 rounds to negative zero, which compares equal to 0.0, so this assignment drops the
    // sign.
    if (tenth == 0.0)
        tenth = 0.0;   // no "-0.0"

    return juce::String (tenth, 1);
}

juce::Colour outputPeakColour (float peakHoldDb) noexcept
{
    return peakHoldDb >= 0.0f ? juce::Colour (peakRed) : juce::Colours::white;
}

void drawOutputMeter (juce::Graphics& g, juce::Rectangle<int> area, float shownLeftDb, float shownRightDb,
                      float peakHoldDb, const juce::String& peakText)
{
    drawSectionPanel (g, area, translate ("OUT"), false);

    const auto layout = outputMeterLayout (area);

    if (! layout.peakText.isEmpty())
    {
        g.setColour (outputPeakColour (peakHoldDb));
        g.setFont (boldFont (9.0f));
        g.drawFittedText (peakText, layout.peakText, juce::Justification::centred, 1);
    }

    if (! layout.box.isEmpty())
    {
        g.setColour (juce::Colour (boxFill));
        g.fillRoundedRectangle (layout.box.toFloat(), 2.0f);
        g.setColour (juce::Colour (boxOutline));
        g.drawRoundedRectangle ((float) layout.box.getX() + 0.5f, (float) layout.box.getY() + 0.5f,
                                (float) juce::jmax (layout.box.getWidth() - 1, 0),
                                (float) juce::jmax (layout.box.getHeight() - 1, 0), 2.0f, 1.0f);
    }

    const auto& left = layout.wells[0];

    // Both wells have the same size, so testing the left one covers the right. Without wells the
    // scale is left out too, as its labels are placed from the well.
    if (left.isEmpty())
        return;

    drawWell (g, left, shownLeftDb);
    drawWell (g, layout.wells[1], shownRightDb);

    if (layout.scale.getWidth() <= 3)
        return;

    g.setColour (juce::Colour (scaleText));
    g.setFont (juce::Font (9.0f));

    for (const auto level : { 0, -6, -12, -20, -40 })
    {
        // Uses the same mapping as the bars so labels and levels line up: in a well 100 high, -6
        // is centred 77 px above the bottom.
        const auto yv = (float) left.getBottom() - (float) meterPosFromDb ((double) level) * (float) left.getHeight();
        g.drawText (juce::String (level),
                    juce::Rectangle<float> ((float) layout.scale.getX(), yv - 5.0f,
                                            (float) (layout.scale.getWidth() - 3), 10.0f),
                    juce::Justification::centredRight, false);
    }
}

//==============================================================================
OutLevelMeter::OutLevelMeter (InsertEffect* effectToShow)
    : effect (effectToShow)
{
    // Sets the accessible title and description now, because the timer calls setPeakText just when
    // the text changes.
    setPeakText (peakText);
    startTimer (33);
}

OutLevelMeter::~OutLevelMeter()
{
    stopTimer();
}

void OutLevelMeter::timerCallback()
{
    if (effect == nullptr)
        return;

    // Reading empties the effect's peaks, so a second reader of the same two values would take
    // peaks away from this meter.
    const float db[2] = { peakToMeterDb (effect->outPeakHoldL.exchange (0.0f)),
                          peakToMeterDb (effect->outPeakHoldR.exchange (0.0f)) };
    auto moved = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        // A bar at -10 dB with a new peak of -20 falls to -11.5. In silence it stops at -100, the
        // lowest value peakToMeterDb returns, and then no longer counts as moved.
        const auto next = juce::jmax (shown[ch] - fallPerTick, db[ch]);
        moved = moved || std::abs (next - shown[ch]) > 0.01f;
        shown[ch] = next;
    }

    peakHold = juce::jmax (peakHold, juce::jmax (db[0], db[1]));

    // Compares the text rather than the number, so a rise from -12.04 to -12.01, both shown as
    // "-12.0", does not cause a repaint by itself.
    if (const auto text = outputPeakText (peakHold); text != peakText)
    {
        setPeakText (text);
        moved = true;
    }

    if (moved)
        repaint();
}

void OutLevelMeter::setPeakText (const juce::String& text)
{
    peakText = text;
    setTitle (translate ("Output level"));
    // The description spells out "-inf" in words and adds the unit to numbers, while the drawn
    // text has neither.
    setDescription (translate ("Peak {1}. Click to reset.",
                               (text == "-inf" ? translate ("minus infinity") : text + " dB")));
}

void OutLevelMeter::mouseDown (const juce::MouseEvent& e)
{
    // The peak text row ends at y 32 at the lowest, so this band covers it; presses on the lower
    // part of the bars do nothing.
    if (e.y >= resetRowHeight)
        return;

    // Just the held peak is reset. The bars keep falling with the timer, and the next tick can
    // raise the held peak again.
    peakHold = floorDb;
    setPeakText ("-inf");
    repaint();
}

void OutLevelMeter::paint (juce::Graphics& g)
{
    drawOutputMeter (g, getLocalBounds(), shown[0], shown[1], peakHold, peakText);
}

} // namespace ondrel
