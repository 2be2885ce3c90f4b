/*
 * Shows the load of the audio thread and its workers as bars, with the block timing, status and
 * dropout count around them. A 100 ms timer calls refresh, which pulls a snapshot, derives worker
 * loads from the difference to the previous one, and stores the results in loads and last.
 * Painting and the spoken description read those two members and do not call the source. The size
 * of loads sets the bar sizes and panel width, so a changed worker count goes through setBarCount
 * and then layOut.
 */
#include "mixer/toolbar/CpuPanel.h"

#include "core/Translation.h"
#include "engine/EngineReports.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

namespace
{
    juce::String percentText (float load) { return juce::String (juce::roundToInt (load * 100.0f)) + "%"; }
    int rounded (float load) { return juce::roundToInt (100.0f * load); }

    // Entry 0 is the audio thread and is left out: loads of 0.5, 0.2 and 0.4 average 0.3. Without
    // workers the early return avoids a division by zero.
    float averageOfWorkers (const std::vector<float>& loads)
    {
        if (loads.size() < 2)
            return 0.0f;
        float sum = 0.0f;
        for (size_t i = 1; i < loads.size(); ++i)
            sum += loads[i];
        return sum / (float) (loads.size() - 1);
    }

    // The paint code also uses figures derived from these two: 281 is one pixel above the bar's
    // lower edge (52 + 230 - 1), and 228 is the height less a pixel at either end. Change them
    // together.
    constexpr int barTop = 52, barHeight = 230;
}

// More bars are drawn narrower to limit the panel's width. The count includes the audio thread, so
// 10 means nine workers.
CpuBarSize cpuBarSizeFor (int n) noexcept
{
    if (n <= 1)  return { 26, 9 };
    if (n <= 10) return { 14, 9 };
    if (n <= 16) return { 12, 7 };
    if (n <= 32) return { 8, 4 };
    return { 4, 2 };
}

int cpuPanelWidthFor (int n) noexcept
{
    const auto size = cpuBarSizeFor (n);
    // The 62 is the 50 pixels left of the first bar plus 12 on the right. Ten bars need (14 + 9) *
    // 10 - 9 + 62 = 283 pixels; four would need 145 and get the minimum of 224.
    return juce::jmax (224, (size.width + size.gap) * n - size.gap + 62);
}

//==============================================================================
CpuPanel::CpuPanel (std::function<CpuMeter::Snapshot()> sourceIn, std::function<void()> resetIn, bool detailsShownIn,
                    std::function<void (bool)> detailsChangedIn)
    : detailsShown (detailsShownIn), source (std::move (sourceIn)), reset (std::move (resetIn)),
      detailsChanged (std::move (detailsChangedIn))
{
    // The first snapshot has to be in place before setBarCount, which reads the audio load from
    // it, and layOut in turn needs the bar count.
    if (source)
        last = source();
    setBarCount (juce::jlimit (0, 255, last.helperCount) + 1);

    resetButton.setButtonText (translate ("Reset XR"));
    resetButton.setTitle (translate ("Reset XR"));
    resetButton.setDescription (translate ("Sets the XR count, overruns and skipped blocks, back to zero"));
    resetButton.onClick = [this] { if (reset) reset(); };
    detailsButton.setTitle (translate ("Details"));
    detailsButton.onClick = [this] { toggleDetails(); };
    addAndMakeVisible (resetButton);
    addAndMakeVisible (detailsButton);
    updateDetailsButton();

    layOut();
    startTimer (100);
}

CpuPanel::~CpuPanel() = default;

void CpuPanel::setBarCount (int n)
{
    // At least one entry is kept, so loads[0] can be read without a check. Worker loads start at
    // zero, since a load needs two snapshots.
    loads.assign ((size_t) juce::jlimit (1, 256, n), 0.0f);
    loads[0] = last.audioLoad;
    bars = cpuBarSizeFor ((int) loads.size());
}

void CpuPanel::layOut()
{
    setSize (cpuPanelWidthFor ((int) loads.size()), detailsShown ? 376 : 366);
    // setSize calls resized by itself just when the size differs. Going from one bar to four keeps
    // the width at 224, for example, so the call is made here as well.
    resized();
    repaint();
}

void CpuPanel::resized()
{
    const int w = getWidth();
    resetButton.setBounds (w - 88, 312, 76, 24);
    detailsButton.setBounds (w - 88, 340, 76, 24);
}

void CpuPanel::refresh()
{
    if (! source)
        return;

    const auto s = source();
    const int k = juce::jlimit (0, 255, s.helperCount) + 1;
    // With another number of workers the old busy ticks are no base for comparison. This snapshot
    // becomes the new base, the worker bars show zero, and the next refresh gives real loads.
    if (k != (int) loads.size())
    {
        last = s;
        setBarCount (k);
        layOut();
        return;
    }

    loads[0] = s.audioLoad;
    // A worker's load is its growth in busy ticks over the ticks elapsed: 30 busy out of 100 gives
    // 0.3. If no time has passed the load is zero, which also avoids dividing by zero. The
    // previous snapshot is needed here, so last is replaced after the loop.
    const auto dt = s.time - last.time;
    for (size_t i = 1; i < loads.size(); ++i)
        loads[i] = dt <= 0 ? 0.0f
                           : juce::jlimit (0.0f, 1.0f, (float) ((double) (s.helperBusy[i] - last.helperBusy[i]) / (double) dt));
    last = s;
    repaint();

    // Built from loads and last, so it has to follow their update.
    const auto description = describe();
    if (description != getDescription())
    {
        setTitle (translate ("CPU load"));
        setDescription (description);
    }
}

juce::String CpuPanel::blockText() const
{
    auto text = translate ("Block {1} of {2} ms", twoDecimalText (last.blockMs), twoDecimalText (last.periodMs));
    if (loads.size() >= 2)
        text << ": " << splitText();
    return text;
}

juce::String CpuPanel::splitText() const
{
    // The serial part is what remains of the block time: 3 ms with 2 ms parallel leaves 1 ms. Both
    // figures are smoothed, so the parallel one can briefly exceed the block; the floor at zero
    // hides a negative rest.
    return translate ("{1} parallel + {2} serial",
                      twoDecimalText (last.parallelMs),
                      twoDecimalText (juce::jmax (0.0f, last.blockMs - last.parallelMs)));
}

juce::String CpuPanel::describe() const
{
    const int n = (int) loads.size();
    auto text = translate ("Audio thread {1} percent", juce::String (rounded (loads[0])));

    // Up to 15 helpers are read out one by one. Beyond that a summary keeps the description short,
    // and on a tie it names the helper with the lowest number.
    if (n >= 2 && n <= 16)
    {
        for (int i = 1; i < n; ++i)
            text << ", " << translate ("helper {1} {2} percent", juce::String (i), juce::String (rounded (loads[(size_t) i])));
    }
    else if (n > 16)
    {
        int busiest = 1;
        for (int i = 2; i < n; ++i)
            if (loads[(size_t) i] > loads[(size_t) busiest])
                busiest = i;
        text << ", " << translate ("{1} helpers, average {2} percent, busiest helper {3} {4} percent", juce::String (n - 1),
                                   juce::String (rounded (averageOfWorkers (loads))), juce::String (busiest),
                                   juce::String (rounded (loads[(size_t) busiest])));
    }

    // A period of zero means there is no device, and then timing and serial channels are left out.
    if (last.periodMs > 0.0f)
    {
        text << ". " << blockText();
        if (last.serialText.isNotEmpty())
            text << ". " << last.serialText;
    }

    text << ". " << translate ("XR {1} overruns and skipped blocks. Worst block {2} percent of the budget.",
                               juce::String (last.xrCount), juce::String (rounded (last.worstBlock)));
    return text;
}

void CpuPanel::toggleDetails()
{
    detailsShown = ! detailsShown;
    updateDetailsButton();
    layOut();
    // The owner is told last, when the button, layout and announcement already match the new flag.
    announce (translate (detailsShown ? "Details shown" : "Details hidden"));
    if (detailsChanged)
        detailsChanged (detailsShown);
}

void CpuPanel::updateDetailsButton()
{
    detailsButton.setButtonText ("Details");
    detailsButton.getProperties().set (OndrelLookAndFeel::buttonArrowProperty, detailsShown ? "up" : "down");
    // Setting a component property does not trigger a redraw, so the new arrow direction needs
    // this call.
    detailsButton.repaint();
    detailsButton.setDescription (translate (detailsShown
        ? "Shown. Press to hide the load of every thread, the block timing and the serial channels"
        : "Hidden. Press to show the load of every thread, the block timing and the serial channels"));
}

void CpuPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int n = (int) loads.size();
    g.fillAll (juce::Colour (0xff2a2a2e));
    g.setColour (juce::Colour (0xff151517));
    g.drawRect (0, 0, w, h, 1);

    g.setColour (juce::Colours::white);
    g.setFont (boldFont (13.0f));
    const auto headline = n < 2 ? translate ("CPU {1}", percentText (loads[0]))
                                : translate ("Audio {1}", percentText (loads[0])) + juce::String::fromUTF8 ("  \xc2\xb7  ")
                                      + translate ("helpers {1}", percentText (averageOfWorkers (loads)));
    g.drawText (headline, 12, 10, w - 24, 18, juce::Justification::centredLeft, true);

    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    auto second = "XR " + juce::String (last.xrCount);
    if (last.periodMs > 0.0f)
        second << dot << twoDecimalText (last.blockMs) << " / " << twoDecimalText (last.periodMs) << " ms";
    second << dot << translate ("worst {1}", percentText (last.worstBlock));
    g.setColour (juce::Colour (last.xrCount == 0 ? 0xff909098 : 0xffe04040));
    g.setFont (juce::Font (11.0f));
    g.drawText (second, 12, 28, w - 24, 16, juce::Justification::centredLeft, true);

    const int span = (bars.width + bars.gap) * n - bars.gap;
    g.setFont (juce::Font (10.0f));
    for (int p = 0; p <= 4; ++p)
    {
        // Multiplying before dividing keeps the integer steps even: the lines fall at 52, 109,
        // 167, 224 and 282.
        const int y = barTop + p * barHeight / 4;
        g.setColour (juce::Colour (0xff909098));
        g.drawText (p < 4 ? juce::String (100 - 25 * p) + "%" : juce::String ("0"), 12, y - 7, 32, 14,
                    juce::Justification::centredRight, false);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (48, y, span + 4, 1);
    }

    for (int i = 0; i < n; ++i)
    {
        const int x = 50 + i * (bars.width + bars.gap);
        g.setColour (juce::Colour (0xff151517));
        g.fillRoundedRectangle ((float) x, (float) barTop, (float) bars.width, (float) barHeight, 3.0f);

        const float v = juce::jlimit (0.0f, 1.0f, loads[(size_t) i]);
        const float b = 228.0f * v;
        // Fills under one pixel are skipped. A load of 0.5 gives 114 pixels, from 167 down to 281.
        if (b >= 1.0f)
        {
            const auto base = cpuLoadColour (v);
            g.setGradientFill (juce::ColourGradient (lighterShade (base, 0.8f), 0.0f, 281.0f - b, darkerShade (base, 0.8f),
                                                     0.0f, 281.0f, false));
            g.fillRoundedRectangle ((float) x + 1.0f, 281.0f - b, (float) bars.width - 2.0f, b, 2.0f);
        }

        g.setColour (juce::Colour (0xffd8d8dc));
        g.setFont (juce::Font (bars.width >= 12 ? 9.0f : 8.0f));
        const auto label = n == 1 ? juce::String ("Audio") : (i == 0 ? juce::String ("A") : juce::String (i));
        // The label box reaches 8 pixels past the bar on both sides, as a number would not fit in
        // a bar 4 pixels wide.
        g.drawText (label, x - 8, 285, bars.width + 16, 12, juce::Justification::centred, false);
    }

    g.setColour (juce::Colour (0xff151517));
    g.fillRect (0, 304, w, 1);

    g.setColour (juce::Colour (0xff909098));
    g.setFont (juce::Font (10.0f));
    int y = 312;
    // Writes a line and moves y down, so an omitted row leaves no gap. The width stops 8 pixels
    // short of the buttons, which start at w - 88.
    auto row = [&] (const juce::String& text)
    {
        g.drawText (text, 12, y, w - 108, 14, juce::Justification::centredLeft, true);
        y += 14;
    };

    if (last.periodMs > 0.0f)
        row (translate ("Block {1} of {2} ms", twoDecimalText (last.blockMs), twoDecimalText (last.periodMs)));

    // Drops the leading XR part, which the second line already shows: "XR 2  MC4  LIVE" becomes
    // "MC4  LIVE". Without a double space the result is empty and no row is drawn.
    const auto status = last.statusText.fromFirstOccurrenceOf ("  ", false, false).trim();
    if (status.isNotEmpty())
        row (status);

    if (detailsShown)
    {
        if (n > 1 && last.periodMs > 0.0f)
            row (splitText());
        // The panel shows the report up to its first bracket; describe speaks it in full.
        const auto serial = last.serialText.upToFirstOccurrenceOf (" (", false, false);
        if (serial.isNotEmpty())
            row (serial);
    }
}

} // namespace ondrel
