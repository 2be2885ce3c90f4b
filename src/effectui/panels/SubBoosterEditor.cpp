/*
 * Builds the controls for a bass effect and draws two pictures of what its current settings do.
 * The effect holds the values: a control writes its parameter there, and syncing and painting read
 * it back through value(). Changes made elsewhere are found by timerCallback, which compares every
 * parameter with the last one seen and calls syncFromEffect when one differs. The chart's curves,
 * markers and grid lines go through freqToX and dbToY, so they stay on one scale. The text
 * description of the chart is rebuilt along with each repaint request.
 */
#include "effectui/panels/SubBoosterEditor.h"

#include "core/Translation.h"
#include "effects/framework/Biquad.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "ui/Fonts.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace ondrel
{

namespace
{
// These are indices into the effect's parameter list and must keep its order. The constructor's
// rows and some pills use bare numbers for the same list, so a renumbering has to change both.
constexpr int subModeParam = 0;
constexpr int subSourceFreqParam = 1;
constexpr int subSubFreqParam = 2;
constexpr int subBoostFreqParam = 3;
constexpr int subBoostQParam = 4;
constexpr int subAmountParam = 5;
constexpr int subHarmonicsParam = 8;
constexpr int subInfrasonicParam = 9;
constexpr int subMonoBelowParam = 12;
constexpr int subMonoFreqParam = 13;
// The bell is computed at this fixed rate, so the drawn curve doesn't depend on the rate the audio
// runs at.
constexpr double subChartRate = 48000.0;

constexpr juce::uint32 subGridColour = 0xff2a2a30;
constexpr juce::uint32 subTextColour = 0xff909098;
constexpr juce::uint32 subGreen = 0xff6bc46b;

// Compares the bits, not the numbers. A NaN then equals an identical NaN, where == would report a
// change on each tick and sync forever. The price is that 0 and -0 count as different, which costs
// one extra sync.
bool sameValue (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

//==============================================================================
SubBoosterEditor::SubBoosterEditor (InsertEffect& fx)
    : accent (categoryAccentColour ("Sub Booster")),
      bank (fx, *this),
      amountKnob (*fx.paramDef (subAmountParam)),
      meter (&fx),
      effect (fx)
{
    setSize (editorWidth, editorHeight);

    // The meter fills what is left under the output panel down to the bottom of the left panel: it
    // starts at 408 + 8 = 416 and is 510 - 416 = 94 high.
    meter.setBounds (outputPanel.getX(), outputPanel.getBottom() + 8, outputPanel.getWidth(),
                     subPanel.getBottom() - (outputPanel.getBottom() + 8));
    addAndMakeVisible (meter);

    // The order of the options is the parameter's value: 0 is Octave and 1 is Boost, as the tests
    // on subModeParam in the painting code expect.
    addPills (subModeParam, { "Octave", "Boost" }, { subPanel.getX() + 10, subPanel.getY() + 22, subPanel.getWidth() - 20, 30 },
              "Mode",
              translate ("Octave: makes a sub one octave below the bass of the sound. Boost: a resonant bell at the bass frequency."));

    const auto& amountDef = *fx.paramDef (subAmountParam);
    // Set without notification, and before onValueChange exists, so opening the editor doesn't
    // write the value back to the effect.
    amountKnob.setValue ((double) fx.param (subAmountParam), juce::dontSendNotification);
    amountKnob.setTitle (paramNameText (amountDef));
    amountKnob.onValueChange = [this]
    {
        const auto v = amountKnob.getValue();
        // The effect must get the value first, because the repaint and the description below read
        // it back from there.
        effect.setParamClamped (subAmountParam, (float) v);
        amountLabel.setText (formatParamValue (*effect.paramDef (subAmountParam), v), juce::dontSendNotification);
        repaintPictures();
        updatePictureDescription();
    };
    amountKnob.setBounds (subPanel.getX() + subPanel.getWidth() / 2 - 59, subPanel.getY() + 62, 118, 118);
    addAndMakeVisible (amountKnob);
    clicker.attach (amountKnob, paramNameText (amountDef));

    // The two labels only decorate the knob. They let clicks pass and stay out of the
    // accessibility tree, where the knob's own title already names the control.
    for (auto* label : { &amountLabel, &amountCaption })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        label->setAccessible (false);
        addAndMakeVisible (label);
    }

    amountLabel.setFont (boldFont (18.0f));
    amountLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    amountLabel.setBounds (subPanel.getX() + 10, amountKnob.getBottom() + 2, subPanel.getWidth() - 20, 22);
    amountCaption.setText (translate ("SUB"), juce::dontSendNotification);
    amountCaption.setFont (boldFont (10.0f));
    amountCaption.setColour (juce::Label::textColourId, juce::Colour (subTextColour));
    amountCaption.setBounds (subPanel.getX() + 10, amountLabel.getBottom(), subPanel.getWidth() - 20, 14);

    // Lays knobs out from left to right, one cell width apart, starting at x. The list order is
    // the order on screen, not the parameter order.
    auto addRow = [this] (std::initializer_list<int> params, int x, int y)
    {
        for (const auto p : params)
        {
            bank.add (p, { x, y, KnobBank::cellWidth, KnobBank::cellHeight });
            x += KnobBank::cellWidth;
        }
    };
    // Centres a block 186 wide in the panel: 10 + (250 - 186) / 2 = 42. The second row starts at
    // the same x, so its two knobs line up under the first two above.
    const auto rowX = subPanel.getX() + (subPanel.getWidth() - 186) / 2;
    addRow ({ 2, 1, 6 }, rowX, amountCaption.getBottom() + 10);
    addRow ({ 3, 4 }, rowX, amountCaption.getBottom() + 87);
    addRow ({ 8 }, phonePanel.getX() + phonePanel.getWidth() / 2 - 31, phonePanel.getY() + 26);
    addRow ({ 13 }, monoPanel.getX() + monoPanel.getWidth() / 2 - 31, monoPanel.getY() + 56);
    addRow ({ 9, 10 }, outputPanel.getX() + outputPanel.getWidth() / 2 - 62, outputPanel.getY() + 24);

    addPills (7, { "Off", "On" }, { subPanel.getX() + 40, subPanel.getBottom() - 46, subPanel.getWidth() - 80, 26 }, "Mono Sub",
              translate ("On: the sub is made from the sum of left and right (one sub in the middle). Off: from each side."));
    addPills (12, { "Off", "On" }, { monoPanel.getX() + 10, monoPanel.getY() + 22, monoPanel.getWidth() - 20, 26 }, "Mono Below",
              translate ("On: everything below Mono Freq is made mono (the bass stays in the middle). Off: the bass is not touched."));
    addPills (11, { "Off", "On" }, { outputPanel.getX() + 10, outputPanel.getBottom() - 34, outputPanel.getWidth() - 20, 26 }, "Safe",
              translate ("On: the sound never goes over 0 dBFS (a soft clip that only works above 0.89)."));

    // Which knob moved doesn't matter here, since both pictures and the description are rebuilt
    // from all current values.
    bank.onChange = [this] (int)
    {
        repaintPictures();
        updatePictureDescription();
    };

    // A plain component that draws nothing itself, so the chart painted by the editor shows
    // through. It exists to give the chart a title and a description for screen readers.
    picture.setTitle (translate ("Low end picture"));
    picture.setInterceptsMouseClicks (false, false);
    picture.setBounds (lowEndArea);
    addAndMakeVisible (picture);

    // Runs last because it needs the knobs, pills and labels in place. The timer starts after it,
    // so a tick finds a complete editor.
    syncFromEffect();
    startTimer (250);
}

SubBoosterEditor::~SubBoosterEditor()
{
    // The timer stops before the pill rows are deleted, since a tick can reach syncFromEffect,
    // which walks them.
    stopTimer();
    pillRows.clear();
    clicker.names.clear();
}

float SubBoosterEditor::value (int paramIndex) const noexcept
{
    return effect.param (paramIndex);
}

void SubBoosterEditor::addPills (int paramIndex, const juce::StringArray& options, juce::Rectangle<int> area,
                                 const juce::String& title, const juce::String& tooltip)
{
    PillRow::Look look;

    for (const auto& o : options)
    {
        look.texts.add (translate (o));
        // The spoken title joins the group and the option, such as "Mono Sub On", because "On"
        // alone would not tell the pill rows apart.
        look.titles.add (translate (title) + " " + translate (o));
    }

    look.tooltip = tooltip;
    // The cast picks the overload that takes alpha as a byte. Here 0x8c is 140 of 255, about 55
    // percent; the float overload expects 0 to 1.
    look.onColour = juce::Colour (accent).withAlpha ((juce::uint8) 0x8c);
    // The callback syncs the whole editor at once, so a click shows in the charts without waiting
    // up to 250 ms for the timer.
    PillRow::add (pillRows, *this, effect, clicker, paramIndex, look, area, [this] { syncFromEffect(); });
}

// Only the two panels with pictures are marked dirty; the knobs and pills are child components and
// repaint themselves.
void SubBoosterEditor::repaintPictures()
{
    repaint (lowEndPanel);
    repaint (wavePanel);
}

// Pulls every control back to the effect's values. The amount knob is set without notification:
// otherwise its onValueChange would write the value straight back to the effect.
void SubBoosterEditor::syncFromEffect()
{
    bank.syncFromEffect();
    const auto amount = (double) value (subAmountParam);
    amountKnob.setValue (amount, juce::dontSendNotification);
    amountLabel.setText (formatParamValue (*effect.paramDef (subAmountParam), amount), juce::dontSendNotification);

    for (auto* row : pillRows)
        row->sync (effect);

    repaintPictures();
    updatePictureDescription();
}

void SubBoosterEditor::timerCallback()
{
    // Every value is compared, so two changes that would cancel in a sum are still seen.
    bool changed = ! seenValues;

    for (int i = 0; i < numParams; ++i)
    {
        const auto v = value (i);

        if (! sameValue (v, lastValues[(size_t) i]))
        {
            // The loop goes on after the first difference so that all values are stored. Stopping
            // early would leave the others to trigger another sync on the next tick.
            lastValues[(size_t) i] = v;
            changed = true;
        }
    }

    seenValues = true;

    if (changed)
        syncFromEffect();
}

void SubBoosterEditor::updatePictureDescription()
{
    juce::String text;

    // The mode is stored as a float, so it is rounded before the test: 0.4 counts as Octave and
    // 0.6 as Boost.
    if (std::lround (value (subModeParam)) != 0)
        text = translate ("Boost mode: a bell at {1} hertz, plus {2} decibels.",
                          juce::String (juce::roundToInt (value (subBoostFreqParam))),
                          juce::String (value (subAmountParam) * 0.12f, 1));
    else
        text = translate ("Octave mode: a sub at {1} hertz from the sound below {2} hertz.",
                          juce::String (juce::roundToInt (value (subSubFreqParam))),
                          juce::String (juce::roundToInt (value (subSourceFreqParam))));

    text << " " << translate ("Amount {1} percent, harmonics {2} percent.", juce::String (juce::roundToInt (value (subAmountParam))),
                              juce::String (juce::roundToInt (value (subHarmonicsParam))));

    if (value (subMonoBelowParam) > 0.5f)
        text << " " << translate ("Mono below {1} hertz.", juce::String (juce::roundToInt (value (subMonoFreqParam))));

    picture.setDescription (text);
}

//==============================================================================
float SubBoosterEditor::freqToX (float hertz) const noexcept
{
    const auto l = lowEndArea.toFloat();
    return std::log (hertz / 20.0f) * juce::jmax (0.0f, l.getWidth() - 12.0f) / std::log (20.0f) + l.getX() + 6.0f;
}

// Spreads 21 dB, from -3 to +18, over the height less 36 pixels. With the 256 high area at y = 32,
// +18 dB is at 48, 0 dB at about 236.6 and -3 dB at 268. Levels beyond the range are not clamped.
float SubBoosterEditor::dbToY (float db) const noexcept
{
    const auto l = lowEndArea.toFloat();
    return (1.0f - (db + 3.0f) / 21.0f) * (l.getHeight() - 36.0f) + l.getY() + 16.0f;
}

// Evaluates the filter's transfer function on the unit circle: z1 stands for one sample of delay
// at this frequency and z2 for two. The level is the size of the numerator over that of the
// denominator, in dB.
float SubBoosterEditor::boostBellDb (float hertz) const noexcept
{
    const auto c = designPeakingBiquad (value (subBoostFreqParam), value (subAmountParam) * 0.12, value (subBoostQParam),
                                        subChartRate);
    const auto w = juce::MathConstants<double>::twoPi * hertz / subChartRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const auto z2 = z1 * z1;
    // The floor keeps the logarithm and the division finite if either polynomial reaches zero.
    const auto num = juce::jmax (1.0e-9, std::abs (c.b0 + c.b1 * z1 + c.b2 * z2));
    const auto den = juce::jmax (1.0e-9, std::abs (1.0 + c.a1 * z1 + c.a2 * z2));
    return (float) (20.0 * std::log10 (num / den));
}

float SubBoosterEditor::subBumpDb (float hertz) const noexcept
{
    const auto m = juce::jmax (value (subAmountParam) * 0.12f * 1.4f, 0.4f);
    const auto d = std::log (hertz / value (subSubFreqParam)) / 0.22f;
    return m * std::exp (-d * d);
}

void SubBoosterEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, subPanel, translate ("MODE + SUB"), true);
    drawSectionPanel (g, lowEndPanel, translate ("LOW END  (20 - 400 Hz)"), false);
    drawSectionPanel (g, wavePanel, translate ("SUB WAVE"), false);
    drawSectionPanel (g, phonePanel, translate ("PHONE SPEAKERS"), false);
    drawSectionPanel (g, monoPanel, translate ("BASS MONO"), false);
    drawSectionPanel (g, outputPanel, translate ("SAFETY + OUTPUT"), false);

    // The pictures come after the panels because they are painted inside them and would be covered
    // otherwise.
    paintLowEnd (g);
    paintSubWave (g);

    g.setColour (juce::Colour (subTextColour));
    g.setFont (juce::Font (9.0f));
    g.drawText (translate ("SUB FROM MONO MIX"), juce::Rectangle<int> (subPanel.getX(), subPanel.getBottom() - 62, subPanel.getWidth(), 12),
                juce::Justification::centred);
}

void SubBoosterEditor::paintLowEnd (juce::Graphics& g) const
{
    const auto l = lowEndArea.toFloat();
    const auto tp = l.getY() + 4.0f;
    // This is the y of -3 dB in dbToY. Both leave 20 pixels at the bottom for the frequency
    // numbers, so they must change together.
    const auto bt = l.getBottom() - 20.0f;
    const auto amount = value (subAmountParam) * 0.12f;

    g.setColour (juce::Colour (0xff101013));
    g.fillRoundedRectangle (l, 4.0f);
    g.setColour (juce::Colour (0xcc151517));
    g.drawRoundedRectangle (l, 4.0f, 1.0f);

    g.setColour (juce::Colour (0xffd9605a).withAlpha (0.13f));
    // The red band stops at 100 Hz, but the text over it may run on to 300 Hz, as the band alone
    // is too narrow for it.
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (freqToX (20.0f), tp, freqToX (100.0f), bt));
    g.setColour (juce::Colour (0xfff0a09a));
    g.setFont (boldFont (10.0f));
    g.drawText (translate ("PHONE / LAPTOP: BARELY AUDIBLE BELOW 100 Hz"),
                juce::Rectangle<int> ((int) (freqToX (20.0f) + 30.0f), (int) (tp + 3.0f),
                                      (int) (freqToX (300.0f) - freqToX (20.0f) - 30.0f), 12),
                juce::Justification::centredLeft);

    g.setFont (juce::Font (9.0f));

    for (const auto f : { 20, 30, 50, 80, 100, 200, 400 })
    {
        // Cut to a whole pixel so that the one pixel wide line stays sharp instead of being
        // smeared over two columns.
        const auto x = (int) freqToX ((float) f);
        g.setColour (juce::Colour (subGridColour));
        g.fillRect ((float) x, tp, 1.0f, bt - tp);
        g.setColour (juce::Colour (subTextColour));
        g.drawText (juce::String (f), juce::Rectangle<int> (x - 16, (int) bt + 3, 32, 12), juce::Justification::centred);
    }

    // Entry i labels the level 6 * i dB, so the texts must follow the step and count of the loop
    // below.
    const char* levelTexts[] = { "0", "+6", "+12", "+18" };

    for (int i = 0; i < 4; ++i)
    {
        const auto y = (int) dbToY (6.0f * (float) i);
        g.setColour (juce::Colour (subGridColour));
        g.fillRect (l.getX() + 6.0f, (float) y, l.getWidth() - 12.0f, 1.0f);
        g.setColour (juce::Colour (subTextColour));
        g.drawText (levelTexts[i], juce::Rectangle<int> ((int) l.getX() + 7, y - 6, 26, 12), juce::Justification::centredLeft);
    }

    const auto cutX = freqToX (value (subInfrasonicParam));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // Darkens the range under the infrasonic cut. A cut at or below 20 Hz gives a negative width,
    // which is clamped to zero so that nothing is drawn.
    g.fillRect (freqToX (20.0f), tp, juce::jmax (0.0f, cutX - freqToX (20.0f)), bt - tp);

    // Fills a copy of the curve closed along the 0 dB line, then strokes the open original. The
    // outline therefore has no edge along 0 dB or at the ends. The curve must run from firstHz to
    // lastHz, or the closing edges would slant.
    auto fillAndStroke = [&g, this] (const juce::Path& curve, float firstHz, float lastHz, juce::Colour fillColour)
    {
        auto area = curve;
        area.lineTo (freqToX (lastHz), dbToY (0.0f));
        area.lineTo (freqToX (firstHz), dbToY (0.0f));
        area.closeSubPath();
        g.setColour (fillColour);
        g.fillPath (area);
        g.setColour (juce::Colour (accent));
        g.strokePath (curve, juce::PathStrokeType (2.4f));
    };

    g.setFont (boldFont (11.0f));

    if (std::lround (value (subModeParam)) != 0)
    {
        juce::Path curve;

        for (int k = 0; k <= 160; ++k)
        {
            // Steps by equal ratios, so the points are evenly spaced on the log axis: k = 80 of
            // 160 gives 20 * sqrt (20), about 89 Hz, in the middle of the plot.
            const auto f = 20.0f * std::pow (20.0f, (float) k / 160.0f);
            const juce::Point<float> at (freqToX (f), dbToY (boostBellDb (f)));

            if (k == 0)
                curve.startNewSubPath (at);
            else
                curve.lineTo (at);
        }

        fillAndStroke (curve, 20.0f, 400.0f, juce::Colour (accent).withAlpha ((juce::uint8) 0x47));

        const auto freq = value (subBoostFreqParam);
        const auto x = (int) freqToX (freq);
        g.setColour (juce::Colour (subGreen));

        // The marker hangs from the bell's gain down to the plot's bottom. At amount 50 that is 6
        // dB, at y = 173.7. The test skips levels at or below the bottom, which would give no
        // positive height.
        if (dbToY (amount) < bt)
            g.fillRect ((float) x, dbToY (amount), 1.0f, bt - dbToY (amount));

        g.drawText (translate ("BOOST {1} Hz  +{2} dB",
                               juce::String (juce::roundToInt (freq)), juce::String (amount, 1)),
                    juce::Rectangle<int> (x + 5, (int) bt - 28, 150, 12), juce::Justification::centredLeft);
    }
    else
    {
        const auto source = value (subSourceFreqParam);
        g.setColour (juce::Colour (0xff5aa0e6).withAlpha (0.1f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (freqToX (20.0f), tp, freqToX (source), bt));
        g.setColour (juce::Colour (0xff5aa0e6));
        g.setFont (juce::Font (10.0f));
        g.drawText (translate ("source"), juce::Rectangle<int> ((int) freqToX (source) - 44, (int) bt - 14, 40, 12),
                    juce::Justification::centredRight);

        // The same peak as in subBumpDb. If only one of them changes, the marker and the harmonic
        // lines no longer fit the drawn bump.
        const auto m = juce::jmax (amount * 1.4f, 0.4f);
        juce::Path curve;

        for (int k = 0; k <= 120; ++k)
        {
            const auto f = 20.0f * std::pow (20.0f, (float) k / 120.0f);
            const juce::Point<float> at (freqToX (f), dbToY (subBumpDb (f)));

            if (k == 0)
                curve.startNewSubPath (at);
            else
                curve.lineTo (at);
        }

        fillAndStroke (curve, 20.0f, 400.0f, juce::Colour (accent).withAlpha (0.28f));

        const auto sub = value (subSubFreqParam);
        const auto x = (int) freqToX (sub);
        g.setColour (juce::Colour (subGreen));
        g.fillRect ((float) x, dbToY (m), 1.0f, juce::jmax (0.0f, bt - dbToY (m)));
        g.setFont (boldFont (11.0f));
        g.drawText (translate ("SUB {1} Hz", juce::String (juce::roundToInt (sub))), juce::Rectangle<int> (x + 5, (int) bt - 28, 90, 12),
                    juce::Justification::centredLeft);

        g.setColour (juce::Colour (0xe65aa0e6));

        // Each pair is a multiple of the sub frequency and its weight. With a sub at 50 Hz,
        // harmonics at 50 percent and m = 8.4, the third is drawn at 150 Hz with 0.5 * 8.4 * 0.6 =
        // 2.52 dB.
        for (const auto& [n, weight] : { std::pair<float, float> (3.0f, 0.6f), std::pair<float, float> (5.0f, 0.35f) })
        {
            // Multiples above the chart's end are left out: a sub at 90 Hz keeps 270 Hz but drops
            // 450 Hz.
            if (n * sub > 400.0f)
                continue;

            const auto h = value (subHarmonicsParam) * 0.01f * m * weight;
            const auto hx = freqToX (n * sub);
            g.drawLine (hx, dbToY (h), hx, dbToY (0.0f), 2.2f);
        }
    }

    // Drawn after both branches, so the mono line lies on top of the curve in either mode.
    if (value (subMonoBelowParam) > 0.5f)
    {
        const auto freq = value (subMonoFreqParam);
        const auto x = freqToX (freq);
        const float dashes[] = { 4.0f, 3.0f };
        g.setColour (juce::Colour (0xe66bc46b));
        g.drawDashedLine (juce::Line<float> (x, tp, x, bt), dashes, 2, 1.4f);
        g.setFont (juce::Font (10.0f));
        g.drawText (translate ("mono below {1} Hz", juce::String (juce::roundToInt (freq))),
                    juce::Rectangle<int> ((int) x + 4, (int) tp + 18, 120, 12), juce::Justification::centredLeft);
    }
}

void SubBoosterEditor::paintSubWave (juce::Graphics& g) const
{
    const auto s = waveArea.toFloat();
    g.setColour (juce::Colour (0xff101013));
    g.fillRoundedRectangle (s, 4.0f);
    g.setColour (juce::Colour (0xcc151517));
    g.drawRoundedRectangle (s, 4.0f, 1.0f);

    const auto y0 = s.getY() + s.getHeight() * 0.5f;
    g.setColour (juce::Colour (subGridColour));
    g.fillRect (s.getX() + 6.0f, (float) (int) y0, s.getWidth() - 12.0f, 1.0f);

    // The half height of a full wave: 0.38 of 166 is about 63 pixels, out of the 83 on each side
    // of the middle line.
    const auto a = s.getHeight() * 0.38f;
    // The wave reaches full height from about 83 percent amount. The 0.05 floor keeps it
    // recognisable as a wave at amount 0.
    const auto v = juce::jlimit (0.05f, 1.0f, value (subAmountParam) * 0.01f * 1.2f);
    // The third harmonic scales with the sub, up to a third of its height, so the two curves keep
    // their proportion as the amount changes.
    const auto c = value (subHarmonicsParam) * 0.01f * v * 0.33f;

    juce::Path pure, rich;

    for (int i = 0; i <= 200; ++i)
    {
        // Two full cycles over 200 steps. At i = 25 the phase is a quarter cycle, the first crest.
        // The sine is subtracted from y0 below because y grows downwards.
        const auto phase = 2.0f * ((float) i / 200.0f) * juce::MathConstants<float>::twoPi;
        const auto x = (float) i * (s.getWidth() - 16.0f) / 200.0f + s.getX() + 8.0f;
        const juce::Point<float> p (x, y0 - a * v * std::sin (phase));
        const juce::Point<float> r (x, y0 - a * (v * std::sin (phase) + c * std::sin (3.0f * phase)));

        if (i == 0)
        {
            pure.startNewSubPath (p);
            rich.startNewSubPath (r);
        }
        else
        {
            pure.lineTo (p);
            rich.lineTo (r);
        }
    }

    g.setColour (juce::Colour (0xcc5aa0e6));
    // The wave with harmonics goes first, so the thicker pure sub stays visible on top where they
    // cross.
    g.strokePath (rich, juce::PathStrokeType (1.4f));
    g.setColour (juce::Colour (subGreen));
    g.strokePath (pure, juce::PathStrokeType (2.6f));

    g.setFont (boldFont (10.0f));
    g.setColour (juce::Colour (subGreen));
    g.drawText (translate ("SUB"), juce::Rectangle<int> ((int) s.getX() + 8, (int) s.getY() + 3, 60, 12), juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xff5aa0e6));
    g.drawText (translate ("+ harmonics"), juce::Rectangle<int> ((int) s.getX() + 52, (int) s.getY() + 3, 90, 12),
                juce::Justification::centredLeft);
}

} // namespace ondrel
