/*
 * Checks the tuner display of the pitch corrector, from raw meters to pixels. Four meter values,
 * an optional status and the Key and Scale parameters go through readingOf(), which turns them
 * into a bounded Reading; the text functions work on that Reading alone. The fixture tests set the
 * same inputs on a StatusCorrector, paint, and probe the image at places taken from layoutFor(),
 * so drawing and probes share one geometry. Much of the table data is deliberately out of range,
 * because NaN, huge numbers and odd status values must still end in a valid note, box or dash.
 */
#include "effectui/visuals/PitchVisual.h"

#include "core/Translation.h"
#include "effects/dynamics/PitchCorrector.h"
#include "effectui/CreateVisual.h"

#include "CraftedValuePaints.h"
#include "EffectUiTestSupport.h"
#include "VisualPaintSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::test
{
namespace
{

constexpr float pitchNaN = std::numeric_limits<float>::quiet_NaN();

//==============================================================================
struct TunerNoteNameRow
{
    // A note number in semitones, where 69 is A4; fractions are allowed and round to the nearest
    // note.
    float note;
    const char* name;
};

class PitchNoteNames : public ::testing::TestWithParam<TunerNoteNameRow>
{
};

TEST_P (PitchNoteNames, NearestNoteAndOctave)
{
    EXPECT_EQ (pitchNoteName (GetParam().note), GetParam().name) << GetParam().note;
}

// The octave is the rounded note / 12 - 1, so 60 gives 5 - 1 = 4. Since -1 / 12 is 0 in integer
// division, note -1 reads B-1 just as note 11 does, while -13 / 12 is -1 and gives B-2. The pair
// 61.4 and 61.5 sits on either side of the step from C# to D.
INSTANTIATE_TEST_SUITE_P (Table, PitchNoteNames, ::testing::Values (
    TunerNoteNameRow { 69.0f, "A4" }, TunerNoteNameRow { 60.0f, "C4" }, TunerNoteNameRow { 61.4f, "C#4" },
    TunerNoteNameRow { 61.5f, "D4" }, TunerNoteNameRow { 59.6f, "C4" }, TunerNoteNameRow { 127.0f, "G9" },
    TunerNoteNameRow { 0.0f, "C-1" }, TunerNoteNameRow { 11.0f, "B-1" },
    TunerNoteNameRow { -1.0f, "B-1" },      // the octave divides towards zero
    TunerNoteNameRow { -12.0f, "C-2" }, TunerNoteNameRow { -13.0f, "B-2" },
    TunerNoteNameRow { pitchNaN, "-" }, TunerNoteNameRow { std::numeric_limits<float>::infinity(), "-" },
    TunerNoteNameRow { -std::numeric_limits<float>::infinity(), "-" }));

TEST (PitchVisualTables, ScalesOverTheTwelveSemitones)
{
    // The index counts semitones above the root of the key, not notes from C, so one table serves
    // all twelve keys. The minor row is the natural minor: 0, 2, 3, 5, 7, 8 and 10.
    const int major[] = { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 };
    const int minor[] = { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0 };

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (PitchVisual::scaleHasSemitone (0, i), major[i] == 1) << i;
        EXPECT_EQ (PitchVisual::scaleHasSemitone (1, i), minor[i] == 1) << i;
        EXPECT_TRUE (PitchVisual::scaleHasSemitone (2, i)) << i;
        EXPECT_EQ (PitchVisual::scaleHasSemitone (-4, i), major[i] == 1) << "below 0 counts as major";
        EXPECT_TRUE (PitchVisual::scaleHasSemitone (9, i)) << "above 2 counts as chromatic";
        // The semitone wraps by octaves in both directions, so i - 12, which is negative here,
        // finds the same entry as i.
        EXPECT_EQ (PitchVisual::scaleHasSemitone (0, i + 12), major[i] == 1);
        EXPECT_EQ (PitchVisual::scaleHasSemitone (1, i - 12), minor[i] == 1);
    }
}

//==============================================================================
/** A pitch corrector whose status and meters a test sets. */
class StatusCorrector : public PitchCorrectorEffect
{
public:
    // While a base class constructor runs, virtual calls do not reach the overrides below, so the
    // values are set up from this constructor, where numParams() and paramDef() already answer for
    // this class.
    StatusCorrector() { initParamValues(); }

    int typeId() const override { return 56; }
    juce::String name() const override { return "Pitch Corrector"; }
    int numParams() const override { return 2; }

    const ParamDef* paramDef (int i) const override
    {
        // Static, so the returned pointers stay valid for the whole run and all instances share
        // one table. An index outside 0 and 1 gives null.
        static const ParamDef defs[] = {
            { "Key", 0.0f, 11.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B" },
            { "Scale", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "KEY", 1.0f, "Major|Minor|Chromatic" },
        };
        return i >= 0 && i < 2 ? &defs[i] : nullptr;
    }

    // These do nothing, so no audio processing overwrites the meters and the status that a test
    // has set.
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}
    PitchCorrectorStatus status() const override { return shown; }

    // The slots are detected note, target note, cents and voiced flag, the order in which
    // tunerReadingFor() fills its array too.
    void setMeters (float detected, float target, float cents, float voiced)
    {
        meterValues[0] = detected;
        meterValues[1] = target;
        meterValues[2] = cents;
        meterValues[3] = voiced;
    }

    // Tests write this directly; status() returns a copy of it, so a change shows at the next
    // paint.
    PitchCorrectorStatus shown;
};

// Builds a Reading without an effect or a paint. A null status stands for an effect that has none,
// which reads as having no key source.
PitchVisual::Reading tunerReadingFor (float detected, float target, float cents, float voiced,
                                 const PitchCorrectorStatus* status = nullptr, float key = 0.0f, float scale = 0.0f)
{
    const float meters[4] = { detected, target, cents, voiced };
    return PitchVisual::readingOf (meters, status, key, scale);
}

TEST (PitchVisualText, UnvoicedShowsADashAndNoPitch)
{
    // Detected note, target and cents are all valid here; the voiced meter of 0 alone turns them
    // into a dash and removes the target class.
    const auto r = tunerReadingFor (69.0f, 69.0f, 10.0f, 0.0f);
    EXPECT_FALSE (r.voiced);
    EXPECT_EQ (PitchVisual::noteText (r), "-");
    EXPECT_EQ (PitchVisual::deviationText (r), "no pitch");
    EXPECT_EQ (r.targetClass, -1);
    EXPECT_EQ (PitchVisual::descriptionText (r), "No pitch detected. no Key Source: scale only");
}

TEST (PitchVisualText, VoicedShowsTheNoteTheCentsAndTheTarget)
{
    PitchCorrectorStatus status;
    status.keyInputPresent = true;
    // 69.3 rounds to 69, which is A4, and 27.6 rounds to 28 cents. The target class is 69 mod 12 =
    // 9, counted from C.
    const auto r = tunerReadingFor (69.3f, 69.0f, 27.6f, 1.0f, &status);
    EXPECT_EQ (PitchVisual::noteText (r), "A4");
    EXPECT_EQ (PitchVisual::deviationText (r), "28 cents  >  A4");
    // The key input is present but the chord fields keep their defaults, which is shown as a dash
    // and not as a missing Key Source.
    EXPECT_EQ (PitchVisual::descriptionText (r), "Detected A4, 28 cents, corrected to A4. Chord: -");
    EXPECT_EQ (r.targetClass, 9);
}

TEST (PitchVisualText, ReadingsThatAreNotNumbersFallBack)
{
    auto r = tunerReadingFor (pitchNaN, pitchNaN, pitchNaN, pitchNaN);
    EXPECT_FALSE (r.voiced) << "NaN is not voiced";

    // Voiced but without usable numbers: the cents fall back to 0, the notes to a dash, and the
    // target has no class that could index a box.
    r = tunerReadingFor (pitchNaN, pitchNaN, pitchNaN, 1.0f);
    EXPECT_EQ (PitchVisual::noteText (r), "-");
    EXPECT_EQ (PitchVisual::deviationText (r), "0 cents  >  -");
    EXPECT_EQ (r.targetClass, -1) << "no target box";

    // Converting a float beyond the range of int is undefined in C++, so the values have to be
    // limited before they are rounded. The target class must still be a usable index from 0 to 11.
    r = tunerReadingFor (1.0e30f, -1.0e30f, 1.0e30f, 1.0f);
    EXPECT_EQ (r.cents, 1.0e6f) << "held before rounding";
    EXPECT_GE (r.targetClass, 0);
    EXPECT_LE (r.targetClass, 11);

    // Each field is repaired in its own way. The chord root wraps, 26 mod 12 = 2, which is D; the
    // chord type is held at the last entry, 6, which is "dim"; the negative key means no key even
    // though automaticKey is set.
    PitchCorrectorStatus odd;
    odd.keyInputPresent = true;
    odd.chordRoot = 26;
    odd.chordType = 99;
    odd.keyInUse = -7;
    odd.automaticKey = true;
    r = tunerReadingFor (60.0f, 60.0f, 0.0f, 1.0f, &odd, pitchNaN, 1.0e30f);
    EXPECT_EQ (r.chordType, 6);
    EXPECT_EQ (r.chordRoot, 2);
    EXPECT_FALSE (r.detectedKey) << "no key in use";
    EXPECT_EQ (r.stripRoot, 0) << "a NaN Key counts as C";
    EXPECT_EQ (r.stripScale, 2) << "a huge Scale is held at chromatic";
    EXPECT_EQ (PitchVisual::keyChordLine (r), "Chord Ddim");
}

struct TunerChordRow
{
    int type;
    const char* line;
};

class PitchChordLines : public ::testing::TestWithParam<TunerChordRow>
{
};

// Root 7 is G. The reading is unvoiced on purpose, since the chord line does not depend on a
// detected pitch.
TEST_P (PitchChordLines, SuffixOfTheChordType)
{
    PitchCorrectorStatus status;
    status.keyInputPresent = true;
    status.chordRoot = 7;
    status.chordType = GetParam().type;
    EXPECT_EQ (PitchVisual::keyChordLine (tunerReadingFor (0.0f, 0.0f, 0.0f, 0.0f, &status)), GetParam().line);
}

// The last two rows go past the ends of the table: -3 is held at 0, a plain major chord, and 7 at
// 6, "dim".
INSTANTIATE_TEST_SUITE_P (Table, PitchChordLines, ::testing::Values (
    TunerChordRow { 0, "Chord G" }, TunerChordRow { 1, "Chord Gm" }, TunerChordRow { 2, "Chord G7" }, TunerChordRow { 3, "Chord Gmaj7" },
    TunerChordRow { 4, "Chord Gm7" }, TunerChordRow { 5, "Chord Gsus4" }, TunerChordRow { 6, "Chord Gdim" },
    TunerChordRow { -3, "Chord G" }, TunerChordRow { 7, "Chord Gdim" }));

TEST (PitchVisualText, TheDetectedKeyLeadsTheLineAndTurnsTheStrip)
{
    PitchCorrectorStatus status;
    status.automaticKey = true;
    status.keyInUse = 4;
    status.minor = true;
    status.keyInputPresent = true;
    status.chordRoot = 9;
    status.chordType = 1;

    // Key 9 and Scale 0 would turn the strip to A major. The detected E minor replaces both, so
    // the strip starts at 4 with scale 1.
    const auto r = tunerReadingFor (0.0f, 0.0f, 0.0f, 0.0f, &status, 9.0f, 0.0f);
    EXPECT_EQ (PitchVisual::keyChordLine (r), translate ("Key {1} minor (auto)    {2}", "E", "Chord Am"));
    EXPECT_EQ (r.stripRoot, 4) << "the detected key wins over \"Key\"";
    EXPECT_EQ (r.stripScale, 1);

    // The chord root and type are still set from above, but without a key input the chord gives
    // way to the "no Key Source" text.
    status.minor = false;
    status.keyInputPresent = false;
    EXPECT_EQ (PitchVisual::keyChordLine (tunerReadingFor (0.0f, 0.0f, 0.0f, 0.0f, &status)),
               "Key E major (auto)    no Key Source: scale only");

    status.automaticKey = false;
    EXPECT_EQ (PitchVisual::keyChordLine (tunerReadingFor (0.0f, 0.0f, 0.0f, 0.0f, &status)), "no Key Source: scale only")
        << "a key set by hand is not named";
}

TEST (PitchVisualText, TheTranslatedTextsFollowTheLanguage)
{
    // The language is a global that the other tests expect at 0. Both texts are built while it is
    // 1 and kept, so it can be put back before anything is checked.
    uiLanguage = 1;
    PitchCorrectorStatus status;
    status.automaticKey = true;
    status.keyInUse = 4;
    status.minor = true;
    const auto line = PitchVisual::keyChordLine (tunerReadingFor (0.0f, 0.0f, 0.0f, 0.0f, &status));
    const auto none = PitchVisual::deviationText (tunerReadingFor (0.0f, 0.0f, 0.0f, 0.0f));
    uiLanguage = 0;

    EXPECT_TRUE (line.startsWith ("Kunci E minor (otomatis)")) << line;
    EXPECT_NE (none, "no pitch");
}

//==============================================================================
/** A tuner of a StatusCorrector painted at 300 x 200. */
struct TunerFixture : ::testing::Test
{
    // The paint and layout() both use this size; a probe computed for another size would hit the
    // wrong pixels.
    static constexpr int width = 300, height = 200;

    // Each call paints the same visual again with the effect's present meters, parameters and
    // status, so a test can change them between two images.
    juce::Image paint() { return paintVisual (visual, width, height); }

    PitchVisual::Layout layout() const { return PitchVisual::layoutFor (Visual::plotAreaFor ({ width, height }).toFloat()); }

    juce::Colour at (const juce::Image& image, juce::Point<float> p) const { return image.getPixelAt ((int) p.x, (int) p.y); }

    // Samples the middle of box i, away from any outline at its edge. Boxes count from the root of
    // the strip, so box 0 is C only when the key is C.
    juce::Colour boxColour (const juce::Image& image, int i) const { return at (image, PitchVisual::boxArea (layout(), i).getCentre()); }

    juce::Colour accent() const { return visual.accentColour(); }

    // The box colours are translucent, so the expected pixel is the colour blended over the opaque
    // plot background rather than the colour itself.
    static juce::Colour overPlot (juce::uint32 argb) { return juce::Colour (0xff1d1d21).overlaidWith (juce::Colour (argb)); }

    // The visual is built on this effect, so it has to be declared first.
    StatusCorrector fx;
    PitchVisual visual { fx, "Detected note" };
};

TEST_F (TunerFixture, UnvoicedDrawsAGreyDashNoMarkerAndNoTarget)
{
    fx.setMeters (69.0f, 69.0f, 0.0f, 0.0f);
    const auto image = paint();
    const auto l = layout();

    auto grey = 0, accented = 0;

    for (int y = l.note.getY(); y < l.note.getBottom(); ++y)
        for (int x = l.note.getX(); x < l.note.getRight(); ++x)
        {
            // The grey match is narrow and the accent match wide, so that even blended edge pixels
            // of an accent-coloured note would be counted.
            grey += near (image.getPixelAt (x, y), juce::Colour (0xff909098), 8) ? 1 : 0;
            accented += near (image.getPixelAt (x, y), accent(), 40) ? 1 : 0;
        }

    EXPECT_GT (grey, 20) << "the dash is grey";
    EXPECT_EQ (accented, 0);

    const auto centre = PitchVisual::markerCentre (l.bar, 0.0f);
    // The probe lies 2 px beside the centre, still within the width of a marker if one were drawn
    // at 0 cents; the bar's own dark colour must show there.
    EXPECT_TRUE (near (at (image, { centre + 2.0f, l.bar.getCentreY() }), juce::Colour (0xff101012)))
        << "no marker: " << describe (at (image, { centre + 2.0f, l.bar.getCentreY() }));

    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (near (boxColour (image, i), accent(), 10)) << i;

    EXPECT_TRUE (visual.getDescription().startsWith ("No pitch detected. "));
}

TEST_F (TunerFixture, VoicedDrawsTheMarkerAndTheTargetBox)
{
    fx.setMeters (69.2f, 69.0f, 20.0f, 1.0f);
    const auto image = paint();
    const auto l = layout();
    // The bar covers -50 to 50 cents, so 20 cents lies at (20 + 50) / 100 = 0.7 of its width.
    const auto marker = PitchVisual::markerCentre (l.bar, 20.0f);
    EXPECT_FLOAT_EQ (marker, l.bar.getX() + 0.7f * l.bar.getWidth());
    EXPECT_TRUE (near (at (image, { marker, l.bar.getCentreY() }), accent()));
    EXPECT_TRUE (near (boxColour (image, 9), accent())) << "A of a strip from C";
    EXPECT_TRUE (visual.getDescription().startsWith ("Detected A4, 20 cents, corrected to A4. "));
}

TEST_F (TunerFixture, EightyCentsPutTheMarkerAtTheRightEnd)
{
    const auto l = layout();
    // 80 and -500 cents are beyond the bar and are held at its ends, while NaN goes to the middle,
    // the place of 0 cents.
    EXPECT_FLOAT_EQ (PitchVisual::markerCentre (l.bar, 80.0f), l.bar.getRight());
    EXPECT_FLOAT_EQ (PitchVisual::markerCentre (l.bar, -500.0f), l.bar.getX());
    EXPECT_FLOAT_EQ (PitchVisual::markerCentre (l.bar, pitchNaN), l.bar.getCentreX());

    fx.setMeters (70.0f, 69.0f, 80.0f, 1.0f);
    const auto image = paint();
    // The two probes bracket the half width of the marker: with its centre held at the right end
    // it covers 2 px inwards but not 8.
    EXPECT_TRUE (near (at (image, { l.bar.getRight() - 2.0f, l.bar.getCentreY() }), accent()));
    EXPECT_FALSE (near (at (image, { l.bar.getRight() - 8.0f, l.bar.getCentreY() }), accent()));
}

TEST_F (TunerFixture, AMinorByHandLightsTheMinorScaleFromA)
{
    fx.setParam (0, 9.0f);
    fx.setParam (1, 1.0f);
    // Unvoiced, so no box takes the accent colour and the plain scale colours can be compared in
    // all twelve.
    fx.setMeters (60.0f, 60.0f, 0.0f, 0.0f);
    auto image = paint();

    for (int i = 0; i < 12; ++i)
    {
        // The natural minor steps again, now as box numbers: with the strip starting at A, box 3
        // is C and box 7 is E.
        const auto light = i == 0 || i == 2 || i == 3 || i == 5 || i == 7 || i == 8 || i == 10;
        EXPECT_TRUE (near (boxColour (image, i), overPlot (light ? 0xe6d8d8dc : 0x8034343b))) << i << " "
            << describe (boxColour (image, i));
    }

    fx.setMeters (60.0f, 60.0f, 0.0f, 1.0f);
    image = paint();
    // C has class 0 and the strip starts at 9, so its box is (0 - 9 + 12) mod 12 = 3.
    EXPECT_TRUE (near (boxColour (image, 3), accent())) << "C is the fourth box of a strip from A";

    fx.setParam (1, 2.0f);
    fx.setMeters (60.0f, 60.0f, 0.0f, 0.0f);
    image = paint();

    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (near (boxColour (image, i), overPlot (0xe6d8d8dc))) << "chromatic " << i;
}

TEST_F (TunerFixture, ChordTonesAreOutlinedOnlyWithAKeySource)
{
    fx.shown.chordRoot = 0;
    fx.shown.chordType = 3;   // maj7: C, E, G, B
    fx.shown.keyInputPresent = true;
    // The two images differ only in keyInputPresent, so a box that changes between them was
    // outlined for the chord. The comparison stays within the boxes because the text line changes
    // as well.
    const auto outlined = paint();
    fx.shown.keyInputPresent = false;
    const auto plain = paint();
    const auto l = layout();

    for (int i = 0; i < 12; ++i)
    {
        const auto box = PitchVisual::boxArea (l, i).getSmallestIntegerContainer();
        auto differs = false;

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                differs = differs || outlined.getPixelAt (x, y) != plain.getPixelAt (x, y);

        // With the key at C the box numbers equal the chord's semitones: 0, 4, 7 and 11.
        EXPECT_EQ (differs, i == 0 || i == 4 || i == 7 || i == 11) << i;
    }

    // The description belongs to the latest paint, the one without a key source.
    EXPECT_TRUE (visual.getDescription().endsWith ("no Key Source: scale only"));
}

TEST (PitchVisualLayout, TheTunerStacksTheNoteTheBarTheLineAndTheStrip)
{
    const auto l = PitchVisual::layoutFor ({ 10.0f, 26.0f, 280.0f, 166.0f });
    // The note takes 55 % of the width, 154 of 280, and the side panel the other 126. The upper
    // part is 52 % of the height, 86.32 px, cut to 86 in the integer rectangles while the bar
    // below starts at the exact value.
    EXPECT_EQ (l.note, juce::Rectangle<int> (10, 26, 154, 86));
    EXPECT_EQ (l.side, juce::Rectangle<int> (164, 26, 126, 86));
    EXPECT_FLOAT_EQ (l.bar.getX(), 20.0f);
    EXPECT_FLOAT_EQ (l.bar.getWidth(), 260.0f);
    EXPECT_NEAR (l.bar.getY(), 26.0f + 86.32f, 1.0e-4f);
    EXPECT_FLOAT_EQ (l.bar.getHeight(), 14.0f);
    EXPECT_NEAR (l.line.getY(), l.bar.getBottom() + 4.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (l.line.getHeight(), 16.0f);
    EXPECT_NEAR (l.stripTop, l.line.getBottom() + 4.0f + 2.0f, 1.0e-4f);
    // The strip gets what is left over, here 37.68 px, so a change to any height above it shows up
    // in this sum.
    EXPECT_NEAR (l.stripHeight, 166.0f - 86.32f - 14.0f - 4.0f - 16.0f - 8.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (l.boxPitch, 260.0f / 12.0f);

    const auto box = PitchVisual::boxArea (l, 11);
    // Each box is inset by 1 px on both sides of its pitch of about 21.67 px, which leaves 2 px
    // between neighbours.
    EXPECT_FLOAT_EQ (box.getX(), 20.0f + 11.0f * 260.0f / 12.0f + 1.0f);
    EXPECT_FLOAT_EQ (box.getWidth(), 260.0f / 12.0f - 2.0f);

    // 52 % of 20 px leaves 9.6 px, less than the bar alone takes, so the remainder would be
    // negative if it were not held at 0.
    const auto flat = PitchVisual::layoutFor ({ 10.0f, 26.0f, 280.0f, 20.0f });
    EXPECT_FLOAT_EQ (flat.stripHeight, 0.0f) << "no room for the strip";
    EXPECT_GE (flat.line.getHeight(), 0.0f);
}

TEST (PitchVisual, IsAnimatedAccessibleAndMadeForThePitchCorrector)
{
    PitchCorrector fx;
    auto visual = createVisual (fx);
    auto* tuner = dynamic_cast<PitchVisual*> (visual.get());
    ASSERT_NE (tuner, nullptr);
    EXPECT_EQ (tuner->getCaption(), "Detected note");
    EXPECT_TRUE (tuner->isAccessible());
    EXPECT_EQ (tuner->getTitle(), translate ("Detected note"));
    EXPECT_TRUE (tuner->animates());

    // The description is read after a paint, with the meters as a new corrector holds them.
    paintVisual (*tuner, 300, 200);
    EXPECT_EQ (tuner->getDescription(), "No pitch detected. no Key Source: scale only") << "a fresh corrector";
}

TEST (PitchVisual, AnEffectThatIsNotACorrectorHasNoKeyOrChord)
{
    // Name, number and parameters match the corrector, but the class is not a
    // PitchCorrectorEffect, so there is no status to read. The meters still count: note 61 with
    // the voiced flag set shows C#4.
    TableEffect other ({ { "Key", 0.0f, 11.0f, 0.0f }, { "Scale", 0.0f, 2.0f, 0.0f } }, "Pitch Corrector", 56);
    other.meterValues[3] = 1.0f;
    other.meterValues[0] = 61.0f;
    PitchVisual visual (other, "Detected note");
    const auto r = visual.currentReading();
    EXPECT_FALSE (r.keySource);
    EXPECT_EQ (PitchVisual::noteText (r), "C#4");
    EXPECT_EQ (PitchVisual::keyChordLine (r), "no Key Source: scale only");
}

TEST (PitchVisual, PaintsFiniteShapesInsideThePlotOnly)
{
    PitchCorrector fx;
    // A believable voiced reading first, so that note, marker and target box are all drawn. The
    // maker functions capture the effect by reference and let the helpers build visuals of their
    // own.
    fx.meterValues[0] = 64.3f;
    fx.meterValues[1] = 64.0f;
    fx.meterValues[2] = 30.0f;
    fx.meterValues[3] = 1.0f;
    expectCleanPaints (fx, [&fx] { return std::make_unique<PitchVisual> (fx, "Detected note"); });
    expectFinitePaintsAtCraftedValues (fx, [&fx] { return std::make_unique<PitchVisual> (fx, "Detected note"); });

    StatusCorrector odd;
    // 40, -9 and 17 fit neither a note class nor a chord type, and the three flags are set so that
    // key and chord are both considered while painting.
    odd.shown = { 40, -9, 17, true, true, true };
    odd.setMeters (pitchNaN, 1.0e30f, -1.0e30f, 1.0f);
    expectCleanPaints (odd, [&odd] { return std::make_unique<PitchVisual> (odd, "Detected note"); });
}

} // namespace
} // namespace ondrel::test
