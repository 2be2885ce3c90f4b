#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{
namespace EffectUi
{

//==============================================================================
/**
    A choice button that shows a small picture above its caption: the generic editor
    uses a row of them, in a radio group, for the Non-Lin Reverb's "Shape". Selected
    (toggle state on), it is filled towards its accent and outlined in it; the picture
    is filled faintly and stroked in the accent; the caption is semibold 10 px at the
    bottom. A pressed pill is darkened and a focused one ringed in 0xffa5c3eb.
    Message thread.
*/
class PicturePill : public juce::Button
{
public:
    /** A pill with `caption` as its button text; the owner sets picture and accent. */
    explicit PicturePill (const juce::String& caption);
    ~PicturePill() override;

    /** The picture in unit coordinates (x and y in 0..1, y = 1 at the bottom); empty
        draws none. */
    juce::Path picture;

    /** The colour of the selected state and of the picture. */
    juce::Colour accent { 0xff40c040 };

    /** The rectangle the picture's unit square is drawn into for a pill of `size`:
        8.5 px in, 5.5 px down, leaving 16 px across and 23 px below the picture. */
    static juce::Rectangle<float> pictureArea (juce::Point<int> size) noexcept;

    /** The strip the caption is centred in: the bottom 15 px. */
    static juce::Rectangle<int> captionArea (juce::Point<int> size) noexcept;

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PicturePill)
};

} // namespace EffectUi

//==============================================================================
/**
    The envelope picture of choice k of the Non-Lin Reverb's "Shape", in unit
    coordinates: a closed path from (0, 1) along the level c(t) at 25 points
    (0.92 t, 1 - c(t)), t = 0, 1/24 .. 1, back down to (0.92, 1). c is 0.85 (a flat gate)
    for k = 0, (1 - t)^1.5 (a decay) for k = 1 and 0.85 t^2 + 0.15 (a rise) for k >= 2.
    Negative k counts as 0.
*/
juce::Path pillPicture (int choiceIndex);

} // namespace ondrel
