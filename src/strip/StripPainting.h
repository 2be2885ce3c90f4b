#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/*
    The drawing pieces of a strip face that the strip, its meter overlay and the
    tests share: the palette, section panels and captions, the rows caption with its
    scroll marks and the output badge. Message thread.
*/
namespace StripPalette
{
    constexpr juce::uint32 background = 0xff3f3f44;
    constexpr juce::uint32 edge = 0xff151517;          ///< edge line, outlines, dark text
    constexpr juce::uint32 accentBlue = 0xff70a0e0;
    constexpr juce::uint32 accentOrange = 0xffe09040;
    constexpr juce::uint32 panel = 0xff333338;         ///< section panels, badges, boxes
    constexpr juce::uint32 captionRule = 0xff333335;
    constexpr juce::uint32 captionText = 0xff909098;
    constexpr juce::uint32 pill = 0xff2a2a2e;
    constexpr juce::uint32 filterCaption = 0xffd8d8dc;
    constexpr juce::uint32 filterCaptionFollowing = 0xffff9f1c;
    constexpr juce::uint32 meterWell = 0xff1a1a1e;
    constexpr juce::uint32 meterChannel = 0xff101014;  ///< channel bars and value bubbles
    constexpr juce::uint32 meterRed = 0xffe04040;
    constexpr juce::uint32 meterYellow = 0xffe0c040;
    constexpr juce::uint32 meterGreen = 0xff40c040;
    constexpr juce::uint32 peakOver = 0xffff2a2a;
}

/** The section captions of a strip face for a channel type (0 Audio .. 4 Master) and the
    strip's width: short forms below 72 px ("PRE" only below 58), long ones from 72. The
    rows captions are the translated forms drawn again over scroll marks. */
struct StripCaptions
{
    juce::String preset, input, filter, insert, sends, output, pan, mute, latency, fader;
    juce::String insertRows, sendRows;
};

StripCaptions stripCaptions (int channelType, int width);

/** A section panel (rounded, corner 3) with its caption in the top 14 px; nothing for an
    empty rectangle. */
void drawStripSection (juce::Graphics& g, juce::Rectangle<int> section, const juce::String& caption);

/** A caption centred in `area` between two thin rules, with an ellipsis when it does not fit. */
void drawStripCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption);

/** The insert or sends caption drawn again in blue on a plate, with an up triangle for
    rows hidden above (bit 0 of marks) and a down triangle for rows hidden below (bit 1);
    nothing when marks is 0 or the section is empty. */
void drawRowsCaption (juce::Graphics& g, juce::Rectangle<int> section, const juce::String& caption, int marks);

/** Bit 0: rows hidden above the view; bit 1: rows hidden below. 0 without content or
    when the viewport is at least as high as its content. */
int rowsScrollMarks (const juce::Viewport& viewport);

/** The 12 x 12 corner badge of the output section: an orange "M" for a mono output, a
    blue "S" otherwise; nothing for an empty section. */
void drawOutputWidthBadge (juce::Graphics& g, juce::Rectangle<int> section, bool mono);

/** The height of a meter bar of `availableHeight` pixels for a level in dB: 0 dB and above
    fill it, -60 dB and below leave it empty, along the fader taper. */
int meterBarHeight (float levelDb, int availableHeight) noexcept;

} // namespace ondrel
