/*
 * Builds the face plates' controls from specs, keeps them in step with the effect and paints the
 * plate behind them. A subclass adds its controls and then calls start(). Edits go from a control
 * straight to the effect; changes made elsewhere come back through the timer, which also feeds the
 * meter. knobs, valueLabels and knobSpecs share one index, as do buttons and buttonSpecs, so their
 * entries must be added together and in the same order.
 */
#include "effectui/panels/FaceEditor.h"

#include "core/Translation.h"
#include "effectui/ParamText.h"
#include "ui/Announce.h"

#include <cmath>
#include <cstdlib>

namespace ondrel
{

namespace
{
constexpr int faceScrewInset = 24;
constexpr int faceReadoutHalfWidth = 46;
constexpr int faceTextureSeed = 7;

// The factory makes a plate for its type id alone: an effect of that id whose table lacks
// a parameter gets an empty descriptor for it rather than a crash.
const ParamDef& faceDefOf (const InsertEffect& effect, int paramIndex)
{
    // Static, so that the returned reference stays valid after the call.
    static const ParamDef noFaceParam;
    const auto* def = effect.paramDef (paramIndex);
    return def != nullptr ? *def : noFaceParam;
}

bool snapRequested()
{
    // A variable that is set but empty counts as not set.
    const char* snap = std::getenv ("ONDRELVU_SNAP");
    return snap != nullptr && *snap != 0;
}

void paintScrew (juce::Graphics& g, float x, float y)
{
    g.setColour (juce::Colour (0xff050505));
    g.fillEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f);
    g.setColour (juce::Colour (0xff17181a));
    g.fillEllipse (x - 6.2f, y - 6.2f, 12.4f, 12.4f);
    g.setColour (juce::Colours::black);
    g.drawLine (x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f, 1.6f);
    g.drawLine (x - 4.0f, y + 4.0f, x + 4.0f, y - 4.0f, 1.6f);
}
} // namespace

//==============================================================================
FaceEditor::FaceEditor (InsertEffect& fx, int height, juce::Colour top, juce::Colour bottom, juce::Colour inkColour)
    : effect (fx), faceHeight (height), faceTop (top), faceBottom (bottom), ink (inkColour)
{
    setSize (faceWidth, faceHeight);
}

FaceEditor::~FaceEditor()
{
    // Ticks end before anything is torn down. The buttons hold a plain pointer to clicker, so it
    // is then taken off them while both still exist. Toggles alone were attached; for the other
    // buttons the removal does nothing.
    stopTimer();

    for (auto* button : buttons)
        button->removeMouseListener (&clicker);
}

//==============================================================================
void FaceEditor::addKnob (const KnobSpec& spec)
{
    const auto index = spec.paramIndex;
    auto* knob = knobs.add (std::make_unique<Face::Knob> (faceDefOf (effect, index)));
    knob->style = spec.style;

    // Bounds are whole pixels: size 78 centred on (140, 135) gives a square of 78 with its corner
    // at (101, 96).
    const auto side = (int) spec.size;
    knob->setBounds ((int) spec.centreX - side / 2, (int) spec.centreY - side / 2, side, side);
    // Set without notification and before onValueChange exists, so opening the editor writes
    // nothing back to the effect.
    knob->setValue ((double) effect.param (index), juce::dontSendNotification);

    // Captures the parameter index by value, because spec belongs to the caller and may be a
    // temporary. The readout is then formatted from the effect's value, so it shows what the
    // effect holds after clamping and not the knob's raw position.
    knob->onValueChange = [this, knob, index]
    {
        effect.setParamClamped (index, (float) knob->getValue());
        updateValueLabel (index);
    };

    addAndMakeVisible (knob);
    knobSpecs.push_back (spec);

    auto* readout = valueLabels.add (std::make_unique<juce::Label>());
    readout->setJustificationType (juce::Justification::centred);
    readout->setInterceptsMouseClicks (false, false);
    readout->setAccessible (false);
    readout->setColour (juce::Label::textColourId, juce::Colour (readoutColour));
    readout->setFont (juce::Font (11.0f));
    readout->setBounds ((int) spec.centreX - faceReadoutHalfWidth, (int) spec.captionY + 9, 2 * faceReadoutHalfWidth, 14);
    addAndMakeVisible (readout);

    // Has to follow both the knobSpecs push and the valueLabels add, since it finds the label by
    // the position of the matching spec.
    updateValueLabel (index);
}

void FaceEditor::updateValueLabel (int paramIndex)
{
    const auto text = formatParamValue (faceDefOf (effect, paramIndex), (double) effect.param (paramIndex));

    // Goes on after a match, so two knobs on one parameter both get the new text.
    for (size_t j = 0; j < knobSpecs.size(); ++j)
        if (knobSpecs[j].paramIndex == paramIndex)
            valueLabels[(int) j]->setText (text, juce::dontSendNotification);
}

void FaceEditor::addButton (const ButtonSpec& spec)
{
    auto* button = buttons.add (std::make_unique<Face::Button> (spec.name));
    button->style = spec.style;
    button->setButtonText (spec.text);
    button->setTitle (spec.name);
    button->setDescription (spec.helpText);
    button->setToggleable (false);
    button->setWantsKeyboardFocus (true);
    button->setMouseClickGrabsKeyboardFocus (false);
    button->setBounds (spec.bounds);

    // The button's position in both buttons and buttonSpecs; clickButton looks the spec up by it
    // at the time of the click.
    const auto index = buttons.size() - 1;
    button->onClick = [this, index] { clickButton (index); };

    addAndMakeVisible (button);
    buttonSpecs.push_back (spec);

    // Only toggles learn: a radio button stands for one value, not for its parameter.
    if (spec.onValue < 0)
        clicker.attach (*button, paramNameText (faceDefOf (effect, spec.paramIndex)));
}

void FaceEditor::clickButton (int index)
{
    if (index < 0 || index >= (int) buttonSpecs.size())
        return;

    // A copy: the announcement and the sync must not depend on buttonSpecs staying put.
    const auto spec = buttonSpecs[(size_t) index];
    juce::String spoken;

    if (spec.onValue < 0)
    {
        // The effect's own value decides the new state, not the button's toggle state, which can
        // lag behind until the next sync.
        const auto switchedOn = effect.param (spec.paramIndex) < 0.5f;
        effect.setParamClamped (spec.paramIndex, switchedOn ? 1.0f : 0.0f);
        spoken = translate (switchedOn ? "{1} on" : "{1} off", spec.name);
    }
    else
    {
        effect.setParamClamped (spec.paramIndex, (float) spec.onValue);
        spoken = spec.name;
    }

    announce (spoken);
    // Syncs at once and not on a later tick, so that a radio button lights and its siblings on the
    // same parameter go out together.
    syncFromEffect();
}

void FaceEditor::addNeedleMeter (juce::Rectangle<int> bounds, std::function<Face::NeedleMeter::Face()> face,
                                 std::function<float()> level)
{
    meter.setBounds (bounds);
    addAndMakeVisible (meter);
    meterFace = std::move (face);
    meterLevel = std::move (level);
    // Sets the right face before the first paint; later changes are picked up by syncFromEffect.
    updateMeterFace();
}

void FaceEditor::updateMeterFace()
{
    // A plate without a needle meter leaves meterFace empty, and calling an empty std::function
    // throws.
    if (! meterFace)
        return;

    const auto face = meterFace();

    if (face != meter.face)
    {
        meter.face = face;
        meter.repaint();
    }
}

void FaceEditor::start()
{
    syncFromEffect();

    // In a snap run the meter takes snapSteps levels in a row here, before the timer has ticked. A
    // plate without a level source skips this.
    if (snapRequested() && meterLevel)
        for (int i = 0; i < snapSteps; ++i)
            meter.setLevel (meterLevel());

    startTimer (tickMillis);
}

void FaceEditor::syncFromEffect()
{
    for (size_t i = 0; i < knobSpecs.size(); ++i)
    {
        const auto index = knobSpecs[i].paramIndex;
        // Without dontSendNotification this would run onValueChange and write the value just read
        // back into the effect.
        knobs[(int) i]->setValue ((double) effect.param (index), juce::dontSendNotification);
        updateValueLabel (index);
    }

    for (size_t i = 0; i < buttonSpecs.size(); ++i)
    {
        const auto& spec = buttonSpecs[i];
        const auto v = effect.param (spec.paramIndex);
        // A toggle is on above 0.5, a radio button when the rounded value equals its own. With
        // radio buttons for 0, 1 and 2 and the parameter at 1, only the middle one lights.
        const auto on = spec.onValue < 0 ? v > 0.5f : roundedParamValue ((double) v) == spec.onValue;
        buttons[(int) i]->setToggleState (on, juce::dontSendNotification);
    }

    updateMeterFace();
}

void FaceEditor::timerCallback()
{
    if (meterLevel)
        meter.setLevel (meterLevel());

    // Counts ticks so that the controls are read less often than the meter. A change made outside
    // the editor can therefore take up to ticksPerSync ticks to show.
    if (++tickCount >= ticksPerSync)
    {
        tickCount = 0;
        syncFromEffect();
    }
}

//==============================================================================
std::vector<FaceEditor::ScaleMark> FaceEditor::faceStepMarks()
{
    std::vector<ScaleMark> marks;

    // Nine marks from 0 to 10 in steps of 1.25, with text on every fourth: i = 0, 4 and 8 give
    // "0", "5" and "10". The others have an empty label, which paintKnobLettering skips.
    for (int i = 0; i <= 8; ++i)
        marks.push_back ({ (float) i * 1.25f, i % 4 == 0 ? juce::String (i / 4 * 5) : juce::String() });

    return marks;
}

std::vector<FaceEditor::ScaleMark> FaceEditor::labelMarks (const juce::StringArray& texts)
{
    std::vector<ScaleMark> marks;

    // A text's place in the list is its value, so the texts must follow the parameter's choices in
    // order, starting with the one for 0.
    for (int i = 0; i < texts.size(); ++i)
        marks.push_back ({ (float) i, texts[i] });

    return marks;
}

std::vector<FaceEditor::ScaleMark> FaceEditor::symmetricMarks (float x)
{
    // Expects a whole, positive x, since the text drops any fraction: 16 gives "-16", "0" and
    // "+16".
    const auto whole = juce::String ((int) x);
    return { { -x, "-" + whole }, { 0.0f, "0" }, { x, "+" + whole } };
}

FaceEditor::KnobSpec FaceEditor::knobSpec (int paramIndex, float centreX, float centreY, float size, float markRadius,
                                           std::vector<ScaleMark> marks, const juce::String& caption, float captionY,
                                           float markFontSize)
{
    KnobSpec spec;
    spec.paramIndex = paramIndex;
    spec.centreX = centreX;
    spec.centreY = centreY;
    spec.size = size;
    spec.markRadius = markRadius;
    // Specs made here start with style 2; a caller can change the returned spec before handing it
    // to addKnob.
    spec.style = 2;
    spec.marks = std::move (marks);
    spec.caption = caption;
    spec.captionY = captionY;
    spec.markFontSize = markFontSize;
    return spec;
}

void FaceEditor::drawLettering (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, float height,
                                int styleFlags, float kerning, juce::Justification justification)
{
    g.setFont (juce::Font (height, styleFlags).withExtraKerningFactor (kerning));
    g.drawText (text, box, justification, false);
}

juce::Rectangle<int> FaceEditor::markLabelBox (int knob, const ScaleMark& mark) const
{
    const auto& spec = knobSpecs[(size_t) knob];
    // A knob whose range is empty has no proportion to work out, so its marks all take position 0.
    auto* k = knobs[knob];
    // A mark beyond the knob's range stands at its end stop.
    const auto p = k->getMinimum() < k->getMaximum()
                       ? k->valueToProportionOfLength (juce::jlimit (k->getMinimum(), k->getMaximum(), (double) mark.value))
                       : 0.0;
    const auto a = juce::degreesToRadians (Face::Knob::angleForPosition (p));
    // The label sits 15 px beyond the mark radius and is pushed further out sideways, by up to 16
    // px for texts over two characters and 9 px for shorter ones. The push fades towards the top,
    // where sin a is 0. With radius 54 and centre x 500, a three-character label at 90 degrees is
    // centred on 500 + 69 + 16 = 585, so its 46 px box starts at 562.
    const auto along = spec.markRadius + 15.0f;
    const auto sideways = std::abs (std::sin (a)) * (mark.label.length() > 2 ? 16.0f : 9.0f) * (a < 0.0f ? -1.0f : 1.0f);

    return { juce::roundToInt (spec.centreX + along * std::sin (a) + sideways - 23.0f),
             juce::roundToInt (spec.centreY - along * std::cos (a) - (spec.markFontSize + 5.0f) / 2.0f),
             46,
             juce::roundToInt (spec.markFontSize + 5.0f) };
}

//==============================================================================
juce::Image FaceEditor::makeStreakTexture (int width, int height)
{
    // At least 1 x 1, and cleared to transparent so that only the streaks tint the gradient
    // beneath.
    juce::Image texture (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
    juce::Graphics g (texture);
    juce::Random random (faceTextureSeed);

    // The calls are made in this order per streak, so every plate of a size gets the same pattern.
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width;)
        {
            const auto colour = random.nextBool() ? juce::Colours::white : juce::Colours::black;
            const auto alpha = random.nextFloat() * 0.035f + 0.015f;
            // A streak is 60 to 219 px long and the next starts 60 to 199 px further on, so a row
            // has both gaps and overlaps. The step is never 0, which ends the loop.
            const auto length = 60 + random.nextInt (160);
            g.setColour (colour.withAlpha (alpha));
            g.fillRect (x, y, length, 1);
            x += 60 + random.nextInt (140);
        }
    }

    return texture;
}

void FaceEditor::paintPlate (juce::Graphics& g)
{
    const auto w = faceWidth;
    const auto h = faceHeight;

    g.setGradientFill (juce::ColourGradient::vertical (faceTop, 0.0f, faceBottom, (float) h));
    g.fillRect (0, 0, w, h);

    // Drawing random streaks for every row is costly, so the texture is made on the first paint
    // and kept until the plate's size no longer matches it.
    if (textureCache.isNull() || textureCache.getWidth() != w || textureCache.getHeight() != h)
        textureCache = makeStreakTexture (w, h);

    g.drawImageAt (textureCache, 0, 0);

    g.setColour (juce::Colour (0x1affffff));
    g.fillRect (0, 0, w, 1);
    g.setColour (juce::Colour (0x59000000));
    g.fillRect (0, h - 1, w, 1);

    // The four corners mirror one inset: on a 1000 x 440 plate the screws sit at x 24 and 976, y
    // 24 and 416.
    for (const auto& screw : { juce::Point<int> (faceScrewInset, faceScrewInset), juce::Point<int> (w - faceScrewInset, faceScrewInset),
                               juce::Point<int> (faceScrewInset, h - faceScrewInset),
                               juce::Point<int> (w - faceScrewInset, h - faceScrewInset) })
        paintScrew (g, (float) screw.x, (float) screw.y);
}

void FaceEditor::paintKnobLettering (juce::Graphics& g)
{
    g.setColour (ink);

    for (size_t i = 0; i < knobSpecs.size(); ++i)
    {
        const auto& spec = knobSpecs[i];

        // A mark radius of 0 means no scale texts; the caption is still drawn.
        if (spec.markRadius > 0.0f)
        {
            g.setFont (juce::Font (spec.markFontSize));

            for (const auto& mark : spec.marks)
                if (mark.label.isNotEmpty())
                    g.drawText (mark.label, markLabelBox ((int) i, mark), juce::Justification::centred, false);
        }

        // The caption's box is centred on captionY: 391 gives 383 to 399, ending just above the
        // readout that addKnob puts at 400.
        drawLettering (g, spec.caption, { (int) spec.centreX - 75, (int) spec.captionY - 8, 150, 16 }, 13.0f,
                       juce::Font::bold, 0.08f, juce::Justification::centred);
    }
}

void FaceEditor::paint (juce::Graphics& g)
{
    paintPlate (g);
    paintKnobLettering (g);

    // Comes last, so a plate's own lettering lies over the shared painting. Child components are
    // painted after this method, so knobs and buttons still cover it.
    if (paintOverlay)
        paintOverlay (g);
}

} // namespace ondrel
