#include "effectui/panels/VuMeterEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Announce.h"
#include "ui/Fonts.h"

#include <cmath>
#include <cstdlib>

namespace ondrel
{

namespace
{
constexpr int vuCalibrationParam = 0;
constexpr int vuModeParam = 1;
constexpr int vuBacklightParam = 2;
constexpr int vuPeakHoldParam = 3;

constexpr int vuTicksPerSync = 30;
constexpr int vuTicksPerDescription = 30;
constexpr int vuSnapTicks = 200;
constexpr float vuStepSeconds = 1.0f / 60.0f;

constexpr juce::uint32 vuInkColour = 0xff1d1a17;
constexpr juce::uint32 vuRedColour = 0xffc4342b;

// The scale's points (VU, degrees before the factor 1.06).
struct VuScalePoint
{
    float vu, deg;
};

constexpr VuScalePoint vuScalePoints[] = { { -20.0f, -52.0f }, { -10.0f, -31.0f }, { -7.0f, -21.0f }, { -5.0f, -12.0f },
                                       { -3.0f, -2.0f },   { 0.0f, 24.0f },    { 1.0f, 32.0f },   { 2.0f, 39.0f },
                                       { 3.0f, 46.0f } };

struct VuMainTick
{
    float vu;
    const char* label;
    bool major;
};

constexpr VuMainTick vuMainTicks[] = { { -20.0f, "20", false }, { -10.0f, "10", false }, { -7.0f, "7", false },
                                   { -5.0f, "5", true },    { -3.0f, "3", true },    { 0.0f, "0", true },
                                   { 1.0f, "1", false },    { 2.0f, "2", false },    { 3.0f, "3", true } };

constexpr float vuFineTicks[] = { -19.0f, -18.0f, -17.0f, -16.0f, -15.0f, -14.0f, -13.0f,
                                -12.0f, -11.0f, -9.0f,  -8.0f,  -6.0f,  -4.0f,  -2.0f };

juce::Point<float> vuOnDial (juce::Point<float> pivot, float degrees, float radius) noexcept
{
    const auto a = juce::degreesToRadians (degrees);
    return { pivot.x + radius * std::sin (a), pivot.y - radius * std::cos (a) };
}

bool vuSnapRequested()
{
    const char* snap = std::getenv ("ONDRELVU_SNAP");
    return snap != nullptr && *snap != 0;
}
} // namespace

//==============================================================================
float needleAngleForVu (float v) noexcept
{
    if (v <= -20.0f)
        return -55.12f - juce::jmin (0.2f * (-20.0f - v), 3.0f);

    if (v >= 3.0f)
        return 48.76f + juce::jmin (0.5f * (v - 3.0f), 3.0f);

    auto lower = vuScalePoints[0];

    for (const auto& p : vuScalePoints)
    {
        if (p.vu >= v)
        {
            const auto span = p.vu - lower.vu;
            const auto t = span > 0.0f ? (v - lower.vu) / span : 0.0f;
            return (lower.deg + t * (p.deg - lower.deg)) * 1.06f;
        }

        lower = p;
    }

    return 48.76f;
}

//==============================================================================
VuMeterEditor::Face::Face (VuMeterEffect& fx, int ch)
    : channel (ch), needleDeg (needleAngleForVu (-24.0f)), effect (fx), shownDeg (needleDeg)
{
    setTitle (translate (ch == 0 ? "Left VU meter" : "Right VU meter"));
    setDescription (translate ("Needle reading in VU."));
    setAccessible (true);
    setInterceptsMouseClicks (false, false);
}

juce::Point<float> VuMeterEditor::Face::pivot() const noexcept
{
    return { (float) getWidth() * 0.5f, (float) getHeight() + 16.0f };
}

juce::Rectangle<int> VuMeterEditor::Face::needleArea (float degrees) const noexcept
{
    const auto p = pivot();
    const auto tip = vuOnDial (p, degrees, tipRadius);
    const auto area = juce::Rectangle<float> (p, tip).getUnion (juce::Rectangle<float> (p + juce::Point<float> (3.0f, 3.0f),
                                                                                    tip + juce::Point<float> (3.0f, 4.0f)));
    return area.expanded (4.0f).getSmallestIntegerContainer();
}

juce::Rectangle<int> VuMeterEditor::Face::needleStretch (float degreesA, float degreesB, float fromRadius, float toRadius) const noexcept
{
    const auto p = pivot();
    const juce::Point<float> shadow (3.0f, 3.0f);
    juce::Rectangle<float> area;

    for (const auto degrees : { degreesA, degreesB })
    {
        // The shadow runs from the pivot + (3, 3) to the tip + (3, 4): at most 3..4 px off.
        const auto a = vuOnDial (p, degrees, fromRadius), b = vuOnDial (p, degrees, toRadius);
        const auto part = juce::Rectangle<float> (a, b).getUnion (juce::Rectangle<float> (a + shadow, b + shadow + juce::Point<float> (0.0f, 1.0f)));
        area = area.isEmpty() ? part : area.getUnion (part);
    }

    return area.expanded (4.0f).getSmallestIntegerContainer();
}

void VuMeterEditor::Face::repaintNeedleMove (float fromDegrees, float toDegrees)
{
    // Strips along the old and the new needle: a needle standing aslant covers a small part
    // of the box around it.
    constexpr int stretches = 8;
    const auto step = tipRadius / (float) stretches;

    for (int i = 0; i < stretches; ++i)
        repaint (needleStretch (fromDegrees, toDegrees, step * (float) i, step * (float) (i + 1)).getIntersection (getLocalBounds()));
}

void VuMeterEditor::Face::tick()
{
    auto v = effect.levelDb (channel);

    // A bad block before the engine reset the effect reads as silence.
    if (! std::isfinite (v))
        v = -24.0f;

    v = juce::jlimit (-24.0f, 4.0f, v);
    const auto target = needleAngleForVu (v);

    needleVelocity += ((target - needleDeg) * stiffness - needleVelocity * damping) * vuStepSeconds;
    needleDeg += needleVelocity * vuStepSeconds;

    const auto lamp = effect.peakLit (channel);

    if (lamp != lampOn)
    {
        lampOn = lamp;
        repaint (getWidth() - 58, 22, 28, 28);
    }

    if (++tickCount >= vuTicksPerDescription)
    {
        tickCount = 0;
        const auto n = juce::roundToInt (v);

        if (n != lastSpokenVu)
        {
            lastSpokenVu = n;
            const auto reading = n < 0 ? translate ("minus {1}", juce::String (-n)) : juce::String (n);
            setDescription (translate (channel == 0 ? "Left {1} VU" : "Right {1} VU", reading));
        }
    }

    // Only the needle's old and new place change; a still needle repaints nothing.
    if (std::abs (needleDeg - shownDeg) > 0.01f)
    {
        repaintNeedleMove (shownDeg, needleDeg);
        shownDeg = needleDeg;
    }
}

void VuMeterEditor::Face::resized()
{
    dialCache = {};
}

const juce::Path& VuMeterEditor::Face::faceClip() const
{
    // The face's clip and the needle's hub, made again only for a new size.
    if (pathsSize != juce::Point<int> (getWidth(), getHeight()))
    {
        pathsSize = { getWidth(), getHeight() };
        clipPath.clear();
        clipPath.addRoundedRectangle (8.0f, 8.0f, juce::jmax (0.0f, (float) getWidth() - 16.0f),
                                      juce::jmax (0.0f, (float) getHeight() - 16.0f), 10.0f);
        const auto p = pivot();
        hubPath.clear();
        hubPath.addPieSegment (p.x - 42.0f, p.y - 42.0f, 84.0f, 84.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, 0.0f);
    }

    return clipPath;
}

void VuMeterEditor::Face::setLook (bool backlightOn, int calibration)
{
    if (backlightOn == backlight && calibration == calibrationIndex)
        return;

    backlight = backlightOn;
    calibrationIndex = calibration;
    dialCache = {};
    repaint();
}

void VuMeterEditor::Face::paintDial (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto p = pivot();
    const auto face = juce::Rectangle<float> (8.0f, 8.0f, w - 16.0f, h - 16.0f);

    g.setColour (juce::Colour (0xff0e0e10));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 14.0f);
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRoundedRectangle (5.0f, 5.0f, juce::jmax (0.0f, w - 10.0f), juce::jmax (0.0f, h - 10.0f), 12.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (faceClip());

    const auto m = backlight ? 1.0f : 0.72f;
    juce::ColourGradient light (juce::Colour (0xfffff6d2).withMultipliedBrightness (m), w * 0.5f, h * 0.95f,
                                juce::Colour (0xffcdb069).withMultipliedBrightness (m), 0.0f, 0.0f, true);
    light.addColour (0.55, juce::Colour (0xfff2de9f).withMultipliedBrightness (m));
    g.setGradientFill (light);
    g.fillRect (face);

    auto arc = [&g, p] (float fromVu, float toVu, juce::uint32 colour, float width)
    {
        juce::Path path;
        path.addCentredArc (p.x, p.y, scaleRadius, scaleRadius, 0.0f, juce::degreesToRadians (needleAngleForVu (fromVu)),
                            juce::degreesToRadians (needleAngleForVu (toVu)), true);
        g.setColour (juce::Colour (colour));
        g.strokePath (path, juce::PathStrokeType (width));
    };
    arc (0.0f, 3.0f, vuRedColour, 9.0f);
    arc (-20.0f, 0.0f, vuInkColour, 2.4f);

    g.setFont (boldFont (17.0f));

    for (const auto& t : vuMainTicks)
    {
        const auto a = needleAngleForVu (t.vu);
        const auto length = t.major ? 15.0f : 9.0f;
        const auto colour = juce::Colour (t.vu >= 0.0f ? vuRedColour : vuInkColour);
        g.setColour (colour);
        g.drawLine (juce::Line<float> (vuOnDial (p, a, scaleRadius - length), vuOnDial (p, a, scaleRadius)), t.major ? 3.0f : 1.8f);

        if (t.major)
        {
            const auto at = vuOnDial (p, a, 184.72f);
            g.drawText (t.label, juce::Rectangle<int> ((int) at.x - 14, (int) at.y - 10, 28, 20), juce::Justification::centred, true);
        }
    }

    g.setColour (juce::Colour (vuInkColour));

    for (const auto vu : vuFineTicks)
    {
        const auto a = needleAngleForVu (vu);
        g.drawLine (juce::Line<float> (vuOnDial (p, a, 210.72f), vuOnDial (p, a, scaleRadius)), 1.0f);
    }

    g.setFont (boldFont (46.0f));
    g.drawText ("VU", juce::Rectangle<int> ((int) (w * 0.5f) - 60, 150, 120, 50), juce::Justification::centred, true);

    g.setColour (juce::Colour (0xff5a5348));
    g.setFont (juce::Font (10.0f));
    g.drawText (translate ("{1}   0 VU = {2} dBFS",
                           juce::String (channel == 0 ? "L" : "R"), juce::String (calibrationDb (calibrationIndex))),
                juce::Rectangle<int> (34, (int) h - 30, 200, 14), juce::Justification::centredLeft, true);
}

juce::Point<float> VuMeterEditor::Face::devicePixelOffset (float scale) const
{
    // Where the face's corner falls between two of the display's pixels: its place in the
    // window, through the scales of the components around it, at the paint's scale.
    float hierarchyScale = 1.0f;

    for (const auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        hierarchyScale *= std::sqrt (std::abs (c->getTransform().getDeterminant()));

    const auto corner = getTopLevelComponent()->getLocalPoint (this, juce::Point<float>()) * (scale / hierarchyScale);
    return { corner.x - std::floor (corner.x), corner.y - std::floor (corner.y) };
}

void VuMeterEditor::Face::paint (juce::Graphics& g)
{
    // The dial only changes with the backlight, the calibration, the size or the scale: it
    // is drawn once into an image laid on the display's pixels, as the face would draw it
    // there itself, and copied under the needle pixel for pixel.
    const auto scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto offset = devicePixelOffset (scale);

    if (! dialCache.isValid() || scale != dialCacheScale || offset != dialCacheOffset)
    {
        dialCache = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) getWidth() * scale) + 1),
                                 juce::jmax (1, (int) std::ceil ((float) getHeight() * scale) + 1), true);
        dialCacheScale = scale;
        dialCacheOffset = offset;
        juce::Graphics cg (dialCache);
        cg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        paintDial (cg);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImageTransformed (dialCache, juce::AffineTransform::translation (-offset.x, -offset.y).scaled (1.0f / scale));
    }

    paintLive (g);
}

void VuMeterEditor::Face::paintLive (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto p = pivot();
    const auto face = juce::Rectangle<float> (8.0f, 8.0f, w - 16.0f, h - 16.0f);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (faceClip());

        const auto tip = vuOnDial (p, needleDeg, tipRadius);
        g.setColour (juce::Colour (0x35000000));
        g.drawLine (p.x + 3.0f, p.y + 3.0f, tip.x + 3.0f, tip.y + 4.0f, 4.0f);
        g.setColour (juce::Colour (0xff14110f));
        g.drawLine (p.x, p.y, tip.x, tip.y, 2.6f);

        g.setColour (juce::Colour (0xff1a1816));
        g.fillPath (hubPath);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x57ffffff), 0.0f, 0.0f, juce::Colour (0x00ffffff), 0.45f * w,
                                                 0.5f * h, false));
        g.fillRect (face);

        if (backlight)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x30ffb347), w * 0.5f, h, juce::Colour (0x00ffb347), w * 0.5f,
                                                     0.0f, false));
            g.fillRect (face);
        }
    }

    // A needle's repaint seldom reaches the screws, the lamp or its word: each is drawn
    // only where the repaint reaches it.
    g.setColour (juce::Colour (0xff111111));

    for (const auto& c : { juce::Point<float> (22.0f, 22.0f), juce::Point<float> (w - 22.0f, 22.0f),
                           juce::Point<float> (22.0f, h - 22.0f), juce::Point<float> (w - 22.0f, h - 22.0f) })
        if (g.clipRegionIntersects (juce::Rectangle<float> (c.x - 5.0f, c.y - 5.0f, 10.0f, 10.0f).getSmallestIntegerContainer()))
            g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);

    if (g.clipRegionIntersects (juce::Rectangle<float> (w - 58.0f, 22.0f, 28.0f, 28.0f).getSmallestIntegerContainer()))
    {
        g.setColour (juce::Colour (lampOn ? 0xffff4a3a : 0xff5a1f1a));
        g.fillEllipse (w - 51.0f, 29.0f, 14.0f, 14.0f);

        if (lampOn)
        {
            g.setColour (juce::Colour (0x66ff4a3a));
            g.fillEllipse (w - 57.0f, 23.0f, 26.0f, 26.0f);
        }
    }

    if (const juce::Rectangle<int> word ((int) w - 74, 44, 56, 10); g.clipRegionIntersects (word.expanded (2)))
    {
        g.setColour (juce::Colour (0xff7a2a22));
        g.setFont (boldFont (8.0f));
        g.drawText (translate ("PEAK"), word, juce::Justification::centredRight, true);
    }
}

//==============================================================================
int VuMeterEditor::calibrationDb (int index) noexcept
{
    constexpr int levels[] = { -20, -18, -14, -12 };
    return levels[juce::jlimit (0, 3, index)];
}

VuMeterEditor::VuMeterEditor (VuMeterEffect& fx)
    : leftFace (fx, 0), rightFace (fx, 1), peakHoldKnob (*fx.paramDef (vuPeakHoldParam)), effect (fx)
{
    setSize (editorWidth, editorHeight);
    setOpaque (true);
    leftFace.setBounds (10, 10, 420, 250);
    rightFace.setBounds (440, 10, 420, 250);
    addAndMakeVisible (leftFace);
    addAndMakeVisible (rightFace);

    // The modulation accent, looked up by its English name so that every language shows it.
    const auto onColour = juce::Colour (categoryAccentColour ("Env Shaper")).withAlpha ((juce::uint8) 140);

    const char* calibrationTexts[] = { "-20", "-18 dBFS", "-14", "-12" };

    for (int i = 0; i < 4; ++i)
    {
        auto* b = calibrationButtons.add (std::make_unique<juce::TextButton> (calibrationTexts[i]));
        b->setColour (juce::TextButton::buttonOnColourId, onColour);
        b->setBounds (calibrationArea.getX() + 10 + 98 * i, 322, 94, 34);
        b->setTitle (translate ("Calibration 0 VU = {1} dBFS", juce::String (calibrationDb (i))));
        b->setDescription (translate ("The level in dBFS that reads 0 VU. -18 dBFS is +4 dBu on a studio converter."));
        b->onClick = [this, i]
        {
            store (vuCalibrationParam, (float) i);

            if (isScreenReaderActive())
                announce (translate ("0 VU is {1} dBFS", juce::String (calibrationDb (i))));

            syncFromEffect();
        };
        addAndMakeVisible (b);
    }

    for (int i = 0; i < 2; ++i)
    {
        auto* b = modeButtons.add (std::make_unique<juce::TextButton> (i == 0 ? juce::String ("VU") : translate ("PPM")));
        b->setColour (juce::TextButton::buttonOnColourId, onColour);
        b->setBounds (modeArea.getX() + 10 + 94 * i, 322, 90, 34);
        const auto title = translate (i == 0 ? "Mode VU" : "Mode PPM");
        b->setTitle (title);
        b->setDescription (translate (i == 0 ? "The classic VU time: about 300 milliseconds."
                                             : "A fast peak meter: quick attack, slow fall."));
        b->onClick = [this, i, title]
        {
            store (vuModeParam, (float) i);

            if (isScreenReaderActive())
                announce (title);

            syncFromEffect();
        };
        addAndMakeVisible (b);
    }

    backlightButton.setButtonText (translate ("Backlight"));
    backlightButton.setClickingTogglesState (true);
    backlightButton.setColour (juce::TextButton::buttonOnColourId, onColour);
    backlightButton.setBounds (modeArea.getX() + 10, 366, 184, 30);
    backlightButton.setTitle (translate ("Backlight"));
    backlightButton.setDescription (translate ("A warm light behind the faces of the meters."));
    backlightButton.onClick = [this]
    {
        const auto on = backlightButton.getToggleState();
        store (vuBacklightParam, on ? 1.0f : 0.0f);

        if (isScreenReaderActive())
            announce (translate (on ? "Backlight on" : "Backlight off"));

        syncFromEffect();
    };
    addAndMakeVisible (backlightButton);

    peakHoldKnob.setTitle (translate ("Peak Hold"));
    peakHoldKnob.setBounds ((peakHoldArea.getWidth() - 44) / 2 + peakHoldArea.getX(), 312, 44, 44);
    peakHoldKnob.onValueChange = [this]
    {
        const auto v = peakHoldKnob.getValue();
        store (vuPeakHoldParam, (float) v);
        peakHoldLabel.setText (formatParamValue (*effect.paramDef (vuPeakHoldParam), v), juce::dontSendNotification);
    };
    addAndMakeVisible (peakHoldKnob);

    peakHoldLabel.setJustificationType (juce::Justification::centred);
    peakHoldLabel.setFont (semiboldFont (11.0f));
    peakHoldLabel.setBounds (peakHoldArea.getX(), 358, peakHoldArea.getWidth(), 14);
    peakHoldLabel.setInterceptsMouseClicks (false, false);
    peakHoldLabel.setAccessible (false);
    addAndMakeVisible (peakHoldLabel);

    syncFromEffect();

    if (vuSnapRequested())
    {
        for (int i = 0; i < vuSnapTicks; ++i)
        {
            leftFace.tick();
            rightFace.tick();
        }
    }

    startTimer (16);
}

VuMeterEditor::~VuMeterEditor()
{
    stopTimer();
}

void VuMeterEditor::store (int paramIndex, float value)
{
    effect.setParamClamped (paramIndex, value);
}

void VuMeterEditor::timerCallback()
{
    leftFace.tick();
    rightFace.tick();

    if (++tickCounter >= vuTicksPerSync)
    {
        tickCounter = 0;
        syncFromEffect();
    }
}

void VuMeterEditor::syncFromEffect()
{
    const auto cal = juce::jlimit (0, 3, (int) std::lround (effect.param (vuCalibrationParam)));
    const auto lit = effect.param (vuBacklightParam) > 0.5f;
    const auto mode = (int) std::lround (effect.param (vuModeParam));

    leftFace.setLook (lit, cal);
    rightFace.setLook (lit, cal);

    for (int i = 0; i < calibrationButtons.size(); ++i)
        calibrationButtons[i]->setToggleState (i == cal, juce::dontSendNotification);

    for (int i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setToggleState (i == mode, juce::dontSendNotification);

    backlightButton.setToggleState (lit, juce::dontSendNotification);

    const auto hold = (double) effect.param (vuPeakHoldParam);
    peakHoldKnob.setValue (hold, juce::dontSendNotification);
    peakHoldLabel.setText (formatParamValue (*effect.paramDef (vuPeakHoldParam), hold), juce::dontSendNotification);
}

void VuMeterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, calibrationArea, translate ("CALIBRATION  (0 VU =)"), false);
    drawSectionPanel (g, modeArea, translate ("MODE"), false);
    drawSectionPanel (g, peakHoldArea, translate ("PEAK HOLD"), false);

    // Under a needle's repaint only the faces' corners show the background.
    const juce::Rectangle<int> left (leftFace.getX(), leftFace.getBottom() + 4, 420, 14);
    const juce::Rectangle<int> right (rightFace.getX(), rightFace.getBottom() + 4, 420, 14);

    if (! g.clipRegionIntersects (left.getUnion (right)))
        return;

    g.setColour (juce::Colour (0xff909098));
    g.setFont (boldFont (10.0f));
    g.drawText (translate ("LEFT"), left, juce::Justification::centred, true);
    g.drawText (translate ("RIGHT"), right, juce::Justification::centred, true);
}

} // namespace ondrel
