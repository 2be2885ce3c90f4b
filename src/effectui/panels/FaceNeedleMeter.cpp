/*
 * Simulates and draws a needle that follows a level in decibels. Each setLevel call turns the
 * level into a target through targetFor, moves the needle one spring step and repaints just the
 * strips it crossed; every 30th call also refreshes the accessible description. paint and
 * sweptArea both take their measures from geometryFor and angleFor, so the repainted strips match
 * the drawn needle. Position and velocity carry over between calls, which makes the needle's speed
 * depend on how often setLevel is called.
 */
#include "effectui/panels/FaceNeedleMeter.h"

#include "core/Translation.h"
#include "effectui/panels/FaceDial.h"

#include <cmath>

namespace ondrel::Face
{

namespace
{
constexpr juce::uint32 needleRed = 0xffc4342b;
constexpr juce::uint32 needleInk = 0xff1d1a17;
constexpr int needleScaleTicks = 20;

// Positions follow the VU branch of targetFor, (dB + 20) / 23: -10 gives 10 / 23 = 0.435. A change
// to that mapping needs new positions here.
const NeedleMeter::ScaleLabel vuScaleLabels[] = {
    { "-20", 0.0f }, { "-10", 0.435f }, { "-5", 0.652f }, { "-2", 0.783f }, { "0", 0.87f }, { "+3", 1.0f }
};

const NeedleMeter::ScaleLabel reductionScaleLabels[] = {
    { "20", 0.0f }, { "16", 0.2f }, { "12", 0.4f }, { "8", 0.6f }, { "4", 0.8f }, { "0", 1.0f }
};
} // namespace

//==============================================================================
NeedleMeter::NeedleMeter()
{
    setTitle (translate ("Meter"));
    setDescription (translate ("Needle meter."));
}

NeedleMeter::~NeedleMeter() = default;

float NeedleMeter::targetFor (Face meterFace, float levelDb) noexcept
{
    if (meterFace == vu)
        return juce::jlimit (0.0f, 1.0f, (levelDb + 20.0f) / 23.0f);

    // The level is the negative gain change, so -8 dB gives 1 - 0.4 = 0.6, where the scale prints
    // its 8. Positive levels stay at the right end.
    return 1.0f - juce::jlimit (0.0f, 1.0f, -levelDb / 20.0f);
}

void NeedleMeter::setLevel (float levelDb)
{
    // A NaN would pass through the limits and stay in velocity and position for good, so it is
    // replaced before either is touched.
    if (! std::isfinite (levelDb))
        levelDb = face == vu ? -20.0f : 0.0f;

    const auto target = targetFor (face, levelDb);
    const auto before = position;
    // The new velocity already moves the position in the same step. Damping x stepSeconds is about
    // 1.005, so hardly any old velocity survives and a step covers some 39 % of the remaining gap:
    // from rest at 1.0 with target 0.5, velocity becomes -11.84 and position 0.803.
    velocity += ((target - position) * stiffness - velocity * damping) * stepSeconds;
    position = juce::jlimit (-0.05f, 1.05f, position + velocity * stepSeconds);

    if (++stepCount >= stepsPerDescription)
    {
        stepCount = 0;
        describe (levelDb);
    }

    // A ten-thousandth of the scale is a hundredth of a degree: no pixel changes.
    if (std::abs (position - before) > 1.0e-4f)
        for (const auto& area : sweptArea (before, position))
            repaint (area);
}

juce::RectangleList<int> NeedleMeter::sweptArea (float from, float to) const
{
    constexpr int pieces = 4;
    const auto geometry = geometryFor (getWidth(), getHeight());
    const auto pivot = geometry.pivot;
    const auto shadow = juce::Point<float> (3.0f, 2.0f);
    // The tip radius and the shadow offset repeat those in paint; if they differ, traces of the
    // old needle stay on the dial.
    const auto tipFrom = dialPoint (pivot, geometry.radius - 6.0f, angleFor (from));
    const auto tipTo = dialPoint (pivot, geometry.radius - 6.0f, angleFor (to));

    juce::RectangleList<int> area;

    for (int k = 0; k < pieces; ++k)
    {
        const auto a = (float) k / (float) pieces;
        const auto b = (float) (k + 1) / (float) pieces;
        auto piece = juce::Rectangle<float> (pivot + (tipFrom - pivot) * a, pivot + (tipFrom - pivot) * b)
                         .getUnion (juce::Rectangle<float> (pivot + (tipTo - pivot) * a, pivot + (tipTo - pivot) * b));
        piece = piece.getUnion (piece + shadow);

        // Half the widest line and a pixel of anti-aliasing on each side.
        const auto box = piece.expanded (3.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());

        // The pivot lies below the window, so the pieces nearest to it can fall wholly outside the
        // component.
        if (! box.isEmpty())
            area.addWithoutMerging (box);
    }

    return area;
}

void NeedleMeter::describe (float levelDb)
{
    // Limiting before rounding keeps the result within int, however extreme the level.
    const auto d = (int) std::lround (juce::jlimit (-999.0f, 999.0f, levelDb));

    if (d == lastSpokenDb)
        return;

    lastSpokenDb = d;

    if (face == vu)
        setDescription (translate ("Output level {1} VU.", juce::String (d)));
    else
        setDescription (translate ("Gain reduction {1} decibels.", juce::String (-d)));
}

//==============================================================================
juce::Array<NeedleMeter::ScaleLabel> NeedleMeter::labelsOf (Face meterFace)
{
    juce::Array<ScaleLabel> labels;

    if (meterFace == vu)
        labels.addArray (vuScaleLabels, (int) std::size (vuScaleLabels));
    else
        labels.addArray (reductionScaleLabels, (int) std::size (reductionScaleLabels));

    return labels;
}

bool NeedleMeter::inRedZone (Face meterFace, float p, bool forLabel) noexcept
{
    // The label limit equals the position of the "0" label, so "0" and "+3" are red and "-2" at
    // 0.783 stays dark; ticks turn red from the 16th of 20.
    if (meterFace == vu)
        return p >= (forLabel ? 0.87f : 0.8f);

    return p <= 0.2f;
}

NeedleMeter::Geometry NeedleMeter::geometryFor (int w, int h) noexcept
{
    const auto iw = (float) juce::jmax (w - 22, 0);
    const auto ih = (float) juce::jmax (h - 22, 0);

    Geometry geometry;
    geometry.window = { 11.0f, 11.0f, iw, ih };
    // The height alone sets pivot and radius; the width just centres them. At h = 122, ih is 100,
    // the pivot lies at y = 133, below the component, and the arc's top at y = 35. Both scale ends
    // show only if the window is about 1.46 times as wide as it is high.
    geometry.pivot = { 11.0f + iw / 2.0f, 11.0f + 1.22f * ih };
    geometry.radius = 0.98f * ih;
    return geometry;
}

void NeedleMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto geometry = geometryFor (w, h);
    const auto window = geometry.window;
    const auto iw = window.getWidth();
    const auto ih = window.getHeight();
    const auto pivot = geometry.pivot;
    const auto radius = geometry.radius;
    const auto caseW = (float) juce::jmax (w - 2, 0);
    const auto caseH = (float) juce::jmax (h - 2, 0);

    // The case, its highlight and the recess of the window.
    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (2.5f, 5.0f, caseW, caseH, 9.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (dark ? 0xff2a2a2c : 0xff8a8e96), 0.0f,
                                                       juce::Colour (dark ? 0xff060607 : 0xff3b3d43), (float) h));
    g.fillRoundedRectangle (1.0f, 1.0f, caseW, caseH, 9.0f);
    g.setColour (juce::Colour (dark ? 0xff000000 : 0xff2a2b2f));
    g.drawRoundedRectangle (1.0f, 1.0f, caseW, caseH, 9.0f, 1.5f);

    g.setColour (juce::Colour (0x33ffffff));
    g.drawLine (8.0f, 2.0f, (float) w - 8.0f, 2.0f, 1.2f);

    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (8.0f, 8.0f, iw + 6.0f, ih + 6.0f, 5.0f);

    // From here on all drawing is cut to the window, which hides the lower part of the needle, as
    // its line starts at the pivot below.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (window, 6.0f);
    g.reduceClipRegion (clip);

    // The dial.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff6d2), 11.0f + iw / 2.0f, 11.0f + 1.2f * ih,
                                             juce::Colour (0xffcdb069), 11.0f, 11.0f, true));
    g.fillRect (window);

    for (int n = 0; n <= needleScaleTicks; ++n)
    {
        const auto p = (float) n / (float) needleScaleTicks;
        // On the reduction scale a tick is 1 dB, so every fourth one meets a printed label. The VU
        // labels have positions of their own between the ticks.
        const auto major = n % 4 == 0;
        const auto length = major ? 14.0f : 7.0f;
        const auto angle = angleFor (p);

        g.setColour (juce::Colour (inRedZone (face, p, false) ? needleRed : needleInk));
        g.drawLine ({ dialPoint (pivot, radius, angle), dialPoint (pivot, radius - length, angle) }, major ? 2.4f : 1.2f);
    }

    g.setFont (juce::Font (11.0f, juce::Font::bold));

    for (const auto& label : labelsOf (face))
    {
        const auto centre = dialPoint (pivot, radius - 28.0f, angleFor (label.position));
        const juce::Rectangle<int> box (juce::roundToInt (centre.x - 13.0f), juce::roundToInt (centre.y - 7.0f), 26, 14);

        g.setColour (juce::Colour (inRedZone (face, label.position, true) ? needleRed : needleInk));
        g.drawText (label.text, box, juce::Justification::centred, false);
    }

    g.setColour (juce::Colour (0xff3a332a));
    g.drawText (face == vu ? juce::String ("VU") : translate ("GAIN REDUCTION"),
                juce::Rectangle<int> (11, 11 + (int) (0.62f * ih), (int) iw, 16), juce::Justification::centred, false);

    // The needle with its shadow, then the glass.
    const auto tip = dialPoint (pivot, radius - 6.0f, angleFor (position));
    g.setColour (juce::Colour (0x40000000));
    g.drawLine ({ pivot + juce::Point<float> (3.0f, 2.0f), tip + juce::Point<float> (3.0f, 2.0f) }, 2.4f);
    g.setColour (juce::Colour (0xff101010));
    g.drawLine ({ pivot, tip }, 2.2f);

    // The sheen fades out at the window's centre and comes last, so it lies over the needle too.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x4cffffff), 11.0f, 11.0f,
                                             juce::Colours::white.withAlpha (0.0f), 11.0f + iw / 2.0f, 11.0f + ih / 2.0f,
                                             false));
    g.fillRect (window);
}

} // namespace ondrel::Face
