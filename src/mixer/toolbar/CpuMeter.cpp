/*
 * Draws the load bar with its percentage and dropout count, and opens the CPU panel on a click or
 * an accessibility press. Figures are pushed in through setValues, which redraws when they differ
 * enough from those shown. The panel works the other way round: it receives copies of
 * snapshotSource and resetCounters and pulls its own figures. The meter owns the panel's window
 * and remembers whether details were shown, so the next panel opens the same way.
 */
#include "mixer/toolbar/CpuMeter.h"

#include "core/Translation.h"
#include "mixer/toolbar/CpuPanel.h"
#include "mixer/MixerWindows.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
    int percent (float load) { return juce::roundToInt (load * 100.0f); }
}

// A keep of 1 leaves the colour as it is and 0 gives white; a channel of 64 with keep 0.8 becomes
// 102. Alpha is not carried over, so the result is opaque.
juce::Colour lighterShade (juce::Colour c, float keep) noexcept
{
    auto channel = [keep] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f - (255.0f - (float) v) * keep)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()));
}

// The counterpart towards black: a channel of 192 with keep 0.8 becomes 154, again with an opaque
// result.
juce::Colour darkerShade (juce::Colour c, float keep) noexcept
{
    auto channel = [keep] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) v * keep)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()));
}

juce::Colour cpuLoadColour (float load) noexcept
{
    return juce::Colour (load < 0.6f ? 0xff40c040 : (load < 0.85f ? 0xffe0c040 : 0xffe04040));
}

CpuMeter::CpuMeter()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

CpuMeter::~CpuMeter() = default;

void CpuMeter::setValues (float newLoad, int newXr)
{
    newLoad = juce::jlimit (0.0f, 1.0f, newLoad);
    // The comparison is with the load last accepted, not the last one offered, so a slow drift
    // still gets through: from 0.500, 0.503 is ignored but 0.506 is shown.
    if (std::abs (newLoad - load) <= 0.004f && newXr == xr)
        return;

    load = newLoad;
    xr = newXr;
    setTitle (translate ("CPU load"));
    setDescription (xr > 0 ? translate ("{1} percent, {2} dropouts", juce::String (percent (load)), juce::String (xr))
                           : translate ("{1} percent", juce::String (percent (load))));
    repaint();
}

void CpuMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (0xff151517));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    // Height of the dark trough, which starts at 4.5. The bar sits one pixel inside it: for a
    // height of 40 the trough is 31 tall, the full bar m is 29 and its lower edge is at 34.5.
    const float t = juce::jmax (0.0f, h - 1.0f) - 8.0f;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle ({ 6.0f, 4.5f, 10.0f, t }, 2.0f);

    const float m = t - 2.0f;
    // A load above zero gets at least 1.5 pixels, so that it can be told from an idle meter.
    const float b = juce::jmax (m * load, load > 0.0f ? 1.5f : 0.0f);
    const float bottom = t + 3.5f;
    if (b > 0.0f)
    {
        const auto base = cpuLoadColour (load);
        g.setGradientFill (juce::ColourGradient (lighterShade (base, 0.8333f), 0.0f, bottom - b,
                                                 darkerShade (base, 0.8f), 0.0f, bottom, false));
        g.fillRoundedRectangle ({ 7.0f, bottom - b, 8.0f, b }, 1.5f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    for (float mark : { 0.25f, 0.5f, 0.75f })
        g.fillRect (juce::Rectangle<float> (7.0f, bottom - m * mark, 8.0f, 1.0f));

    g.setColour (juce::Colour (0xffd8d8dc));
    g.setFont (boldFont (13.0f));
    g.drawText (juce::String (percent (load)) + "%", juce::Rectangle<float> (22.0f, 2.0f, w - 26.0f, h / 2.0f),
                juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (xr == 0 ? 0xff909098 : 0xffe04040));
    g.setFont (juce::Font (10.0f));
    g.drawText ("XR " + juce::String (xr), juce::Rectangle<float> (22.0f, h / 2.0f - 1.0f, w - 26.0f, h / 2.0f - 2.0f),
                juce::Justification::centredLeft, false);
}

void CpuMeter::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        openPanel();
}

void CpuMeter::openPanel()
{
    if (! snapshotSource)
        return;

    // At most one panel window exists per meter; a second request raises the open one.
    if (panelWindow != nullptr)
    {
        panelWindow->toFront (true);
        return;
    }

    // The callbacks below may run after the meter has been deleted. The SafePointer then turns
    // null, where a captured this would dangle.
    juce::Component::SafePointer<CpuMeter> self (this);
    auto panel = std::make_unique<CpuPanel> (snapshotSource, resetCounters, detailsShown, [self] (bool shown)
    {
        if (self == nullptr)
            return;
        self->detailsShown = shown;
        if (self->onDetailsChanged)
            self->onDetailsChanged (shown);
    });

    panelWindow = makeCpuWindow (std::move (panel), [self]
    {
        // Resetting the pointer destroys the window together with the callbacks it holds. Posting
        // that as a later message keeps the window alive until the call that got here has
        // returned.
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr)
                self->panelWindow.reset();
        });
    });

    const auto meter = getScreenBounds();
    panelWindow->setTopLeftPosition (meter.getCentreX() - panelWindow->getWidth() / 2, meter.getBottom() + 8);
    panelWindow->setVisible (true);
    panelWindow->toFront (true);
}

std::unique_ptr<juce::AccessibilityHandler> CpuMeter::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { openPanel(); }));
}

} // namespace ondrel
