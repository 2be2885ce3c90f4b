/*
 * Paints a tuner from one snapshot per paint. currentReading loads the effect's four meters, the
 * corrector's status and two parameters, and readingOf turns them into a Reading whose pitch
 * classes and list indices are already in range. The text functions, markerCentre and the strip
 * loop work from that Reading, so the words and the picture agree. layoutFor and boxArea hold the
 * geometry apart from the drawing. The only state a paint changes is the accessible description.
 */
#include "effectui/visuals/PitchVisual.h"

#include "core/Translation.h"
#include "effects/framework/PitchClassSets.h"

#include <cmath>

namespace ondrel
{

namespace
{
constexpr juce::uint32 tunerText = 0xffd8d8dc;
constexpr juce::uint32 tunerGrey = 0xff909098;
constexpr juce::uint32 tunerTrack = 0xff101012;
// The top byte is the alpha: 0x59 is 89 of 255, so this is white at about 35 percent and the track
// shows through.
constexpr juce::uint32 tunerCentre = 0x59ffffff;
constexpr juce::uint32 scaleBoxLight = 0xe6d8d8dc;
constexpr juce::uint32 scaleBoxDark = 0x8034343b;
constexpr juce::uint32 chordOutline = 0xffff9f1c;

// Semitones of each scale of the strip, from the root: major, minor, chromatic.
constexpr bool tunerScales[3][12] = {
    { true, false, true, false, true, true, false, true, false, true, false, true },
    { true, false, true, true, false, true, false, true, true, false, true, false },
    { true, true, true, true, true, true, true, true, true, true, true, true },
};

// Whole numbers of readings that may be anything (NaN, huge): held first, then rounded.
int tunerRounded (float value, float fallback) noexcept
{
    const auto v = std::isfinite (value) ? value : fallback;
    // The bound keeps the result well inside int, so the cast cannot overflow. Halves round away
    // from zero: 60.5 gives 61 and -0.5 gives -1.
    return (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, v));
}

int tunerPitchClass (int n) noexcept
{
    // The remainder keeps the sign of n in C++, hence the added 12: -1 gives -1, then 11, while 14
    // gives 2, then 14, then 2 again.
    return ((n % 12) + 12) % 12;
}
} // namespace

//==============================================================================
juce::String pitchNoteName (float note)
{
    if (! std::isfinite (note))
        return "-";

    // Rounding comes before both the name and the octave, so they cannot disagree near a boundary:
    // 59.6 becomes 60 and reads "C4", not a C with the octave of 59.
    const auto n = tunerRounded (note, 0.0f);
    return juce::String (pitchClassName (n)) + juce::String (n / 12 - 1);
}

//==============================================================================
PitchVisual::PitchVisual (InsertEffect& effectToShow, const juce::String& captionText)
    : Visual (effectToShow, captionText)
{
}

PitchVisual::~PitchVisual() = default;

bool PitchVisual::scaleHasSemitone (int scale, int semitone) noexcept
{
    // Both indices are forced into the table. Scale 7 reads the chromatic row, and semitone 15 of
    // the minor scale reads column 3, which is true.
    return tunerScales[juce::jlimit (0, 2, scale)][tunerPitchClass (semitone)];
}

PitchVisual::Reading PitchVisual::readingOf (const float (&meters)[4], const PitchCorrectorStatus* status,
                                            float keyValue, float scaleValue) noexcept
{
    Reading r;
    // A NaN here compares false and so counts as unvoiced.
    r.voiced = meters[3] > 0.5f;
    // The detected and target notes are passed on unchanged; pitchNoteName writes a non-finite one
    // as "-".
    r.detected = meters[0];
    r.target = meters[1];
    r.cents = std::isfinite (meters[2]) ? juce::jlimit (-1.0e6f, 1.0e6f, meters[2]) : 0.0f;
    // -1 equals no pitch class of the strip, so no box takes the accent colour without a usable
    // target.
    r.targetClass = r.voiced && std::isfinite (meters[1]) ? tunerPitchClass (tunerRounded (meters[1], 0.0f)) : -1;

    // Without a status the defaults stand: no key source, no chord and no detected key, which
    // sends the strip to the parameters below.
    if (status != nullptr)
    {
        r.keySource = status->keyInputPresent;
        // A negative root must stay -1 for "no chord"; wrapping it would turn -1 into pitch class
        // 11.
        r.chordRoot = status->chordRoot >= 0 ? tunerPitchClass (status->chordRoot) : -1;
        r.chordType = juce::jlimit (0, numChordTypes - 1, status->chordType);
        r.detectedKey = status->automaticKey && status->keyInUse >= 0;
        r.detectedMinor = status->minor;
    }

    // detectedKey can only be true when status was not null, so the dereference in this branch
    // needs no check of its own.
    if (r.detectedKey)
    {
        r.stripRoot = tunerPitchClass (status->keyInUse);
        r.stripScale = r.detectedMinor ? minorScale : majorScale;
    }
    else
    {
        r.stripRoot = tunerPitchClass (tunerRounded (keyValue, 0.0f));
        // The parameter is rounded to the nearest choice and then held, so 1.2 selects minor and 5
        // selects chromatic.
        r.stripScale = juce::jlimit (0, 2, tunerRounded (scaleValue, 0.0f));
    }

    return r;
}

PitchVisual::Reading PitchVisual::currentReading() const noexcept
{
    // Each load is atomic by itself but relaxed order ties none of them together, so one reading
    // may mix values of two successive updates.
    const float meters[4] = { effect.meterValues[0].load (std::memory_order_relaxed),
                              effect.meterValues[1].load (std::memory_order_relaxed),
                              effect.meterValues[2].load (std::memory_order_relaxed),
                              effect.meterValues[3].load (std::memory_order_relaxed) };
    PitchCorrectorStatus status;
    // The cast yields null for another kind of effect, and readingOf then receives no status at
    // all.
    const auto* corrector = dynamic_cast<const PitchCorrectorEffect*> (&effect);

    if (corrector != nullptr)
        status = corrector->status();

    return readingOf (meters, corrector != nullptr ? &status : nullptr, paramValue ("Key", 0.0f), paramValue ("Scale", 0.0f));
}

juce::String PitchVisual::noteText (const Reading& r)
{
    return r.voiced ? pitchNoteName (r.detected) : juce::String ("-");
}

juce::String PitchVisual::deviationText (const Reading& r)
{
    if (! r.voiced)
        return translate ("no pitch");

    return translate ("{1} cents  >  {2}", juce::String (tunerRounded (r.cents, 0.0f)), pitchNoteName (r.target));
}

juce::String PitchVisual::keyChordLine (const Reading& r)
{
    juce::String chord;

    // A missing key source wins over whatever chord root the reading holds, the same test
    // drawContent makes before it outlines chord tones.
    if (! r.keySource)
        chord = "no Key Source: scale only";
    else if (r.chordRoot < 0)
        chord = "Chord: -";
    else
        chord = juce::String ("Chord ") + pitchClassName (r.chordRoot) + chordSuffix (r.chordType);

    if (! r.detectedKey)
        return chord;

    // The chord text built above becomes the second argument. With strip root 9, minor and no
    // chord the line is "Key A minor (auto)    Chord: -".
    return translate (r.detectedMinor ? "Key {1} minor (auto)    {2}" : "Key {1} major (auto)    {2}",
                      pitchClassName (r.stripRoot), chord);
}

juce::String PitchVisual::descriptionText (const Reading& r)
{
    if (! r.voiced)
        return "No pitch detected. " + keyChordLine (r);

    // The cents are rounded exactly as in deviationText, so the spoken and the drawn number match.
    return translate ("Detected {1}, {2} cents, corrected to {3}. {4}",
                      pitchNoteName (r.detected),
                      juce::String (tunerRounded (r.cents, 0.0f)),
                      pitchNoteName (r.target),
                      keyChordLine (r));
}

//==============================================================================
PitchVisual::Layout PitchVisual::layoutFor (juce::Rectangle<float> plot) noexcept
{
    const auto x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    const auto upper = 0.52f * h;
    const auto rest = h - upper;

    Layout l;
    l.note = { (int) x, (int) y, (int) juce::jmax (0.0f, 0.55f * w), (int) upper };
    l.side = { (int) (x + 0.55f * w), (int) y, (int) juce::jmax (0.0f, 0.45f * w), (int) upper };

    const auto barX = x + 10.0f, barW = juce::jmax (0.0f, w - 20.0f);
    const auto barH = juce::jmin (rest, 14.0f);
    l.bar = { barX, y + upper, barW, barH };

    const auto gap1 = juce::jmin (rest - barH, 4.0f);
    const auto lineH = juce::jmin (rest - barH - gap1, 16.0f);
    l.line = { barX, y + upper + barH + gap1, barW, juce::jmax (0.0f, lineH) };

    const auto under = rest - barH - gap1 - lineH;
    const auto gap2 = juce::jmin (under, 4.0f);
    l.stripTop = y + upper + barH + gap1 + lineH + gap2 + 2.0f;
    l.stripHeight = juce::jmax (0.0f, under - gap2 - 4.0f);
    l.boxPitch = barW / 12.0f;
    return l;
}

float PitchVisual::markerCentre (juce::Rectangle<float> bar, float cents) noexcept
{
    const auto held = std::isfinite (cents) ? juce::jlimit (-50.0f, 50.0f, cents) : 0.0f;
    // On a bar 200 wide starting at 10, 25 cents give 10 + 100 + 50 = 160.
    return bar.getX() + 0.5f * bar.getWidth() + 0.5f * bar.getWidth() * held / 50.0f;
}

juce::Rectangle<float> PitchVisual::boxArea (const Layout& layout, int i) noexcept
{
    // One pixel is left free on either side, so neighbouring boxes stand 2 pixels apart.
    return { layout.bar.getX() + (float) i * layout.boxPitch + 1.0f, layout.stripTop,
             juce::jmax (0.0f, layout.boxPitch - 2.0f), layout.stripHeight };
}

//==============================================================================
void PitchVisual::drawContent (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto r = currentReading();

    // This stands before the empty-plot return so that the description is kept up to date even
    // when there is no room to draw.
    if (const auto text = descriptionText (r); getDescription() != text)
        setDescription (text);

    if (plot.isEmpty())
        return;

    const auto accent = accentColour();
    const auto l = layoutFor (plot);

    if (l.note.getHeight() >= 1)
    {
        g.setColour (r.voiced ? accent : juce::Colour (tunerGrey));
        // The height stops growing at 46, which a note box of 52 pixels or more reaches.
        g.setFont (juce::Font (juce::jmin (0.9f * (float) l.note.getHeight(), 46.0f), juce::Font::bold));
        g.drawText (noteText (r), l.note, juce::Justification::centred, true);

        g.setColour (juce::Colour (tunerText));
        g.setFont (juce::Font (12.0f));
        g.drawText (deviationText (r), l.side, juce::Justification::centredLeft, false);
    }

    const auto& bar = l.bar;

    if (bar.getHeight() > 0.0f && bar.getWidth() > 0.0f)
    {
        g.setColour (juce::Colour (tunerTrack));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (juce::Colour (tunerCentre));
        g.fillRect (bar.getX() + 0.5f * bar.getWidth() - 0.5f, bar.getY(), 1.0f, bar.getHeight());

        // The marker is inset by one pixel at top and bottom, so a bar of 2 pixels or less would
        // leave it no height.
        if (r.voiced && bar.getHeight() > 2.0f)
        {
            g.setColour (accent);
            // At -50 or 50 cents the centre lies on the bar's end and half of the 6 pixel marker
            // reaches past it, into the 10 pixel margin layoutFor leaves.
            g.fillRoundedRectangle (markerCentre (bar, r.cents) - 3.0f, bar.getY() + 1.0f, 6.0f, bar.getHeight() - 2.0f, 2.0f);
        }
    }

    if (l.line.getHeight() > 0.0f)
    {
        g.setColour (juce::Colour (tunerText));
        g.setFont (juce::Font (12.0f));
        g.drawText (keyChordLine (r), l.line, juce::Justification::centredLeft, false);
    }

    // boxArea takes 2 pixels off the pitch, so at 2 or less the boxes would have no width.
    if (l.stripHeight <= 0.0f || l.boxPitch <= 2.0f)
        return;

    const auto chord = r.keySource ? chordPitchClasses (r.chordRoot, r.chordType) : PitchClassSet {};

    for (int i = 0; i < 12; ++i)
    {
        // i counts semitones from the root and suits the scale test; the target and the chord need
        // the absolute class. With root 9, box 3 is class 0, a C, and is light in the minor scale.
        const auto pitchClass = (r.stripRoot + i) % 12;
        const auto box = boxArea (l, i);

        // The target's colour takes precedence over the scale's, even for a target outside the
        // scale.
        if (r.voiced && pitchClass == r.targetClass)
            g.setColour (accent);
        else
            g.setColour (juce::Colour (scaleHasSemitone (r.stripScale, i) ? scaleBoxLight : scaleBoxDark));

        g.fillRoundedRectangle (box, 2.0f);

        // The outline is drawn over any fill, so a target that is also a chord tone shows both.
        if (chord[(size_t) pitchClass] && box.getWidth() > 1.0f && box.getHeight() > 1.0f)
        {
            g.setColour (juce::Colour (chordOutline));
            g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, box.getHeight() - 1.0f,
                                    2.0f, 1.6f);
        }
    }
}

} // namespace ondrel
