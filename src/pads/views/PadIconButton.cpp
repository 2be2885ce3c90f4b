/*
 * Draws a button whose face is one icon computed around the button's centre. paintButton lays down
 * the pressed or hover background, then the focus ring, then the icon. The stop and more icons are
 * filled there directly; the other kinds go to iconLines, whose path is stroked, and an unknown
 * kind yields an empty path. The constructor and setIcon both send their texts through setTexts,
 * so name, title, description and tooltip change together.
 */
#include "pads/views/PadIconButton.h"

namespace ondrel
{
namespace
{
/** The line icon of a kind around (cx, cy); an empty path for the filled and unknown kinds. */
juce::Path iconLines (int kind, float cx, float cy)
{
    juce::Path p;
    // The head ends at cy + 1, where the bar crosses it and the needle starts. In a 30 x 28 button
    // (cx 15, cy 14) the head runs from y 7 to 15 and the needle from 15 to 21.
    const auto pinShape = [&]
    {
        p.addRoundedRectangle (cx - 3.0f, cy - 7.0f, 6.0f, 8.0f, 1.5f);
        p.startNewSubPath (cx - 5.5f, cy + 1.0f);
        p.lineTo (cx + 5.5f, cy + 1.0f);
        p.startNewSubPath (cx, cy + 1.0f);
        p.lineTo (cx, cy + 7.0f);
    };
    // Starts its own sub-path, so successive strokes are not joined. The first point is read
    // unconditionally, so the list must hold at least one.
    const auto polyline = [&p] (std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        p.startNewSubPath (*it);
        for (++it; it != points.end(); ++it)
            p.lineTo (*it);
    };

    switch (kind)
    {
        case PadIconButton::pin:
            pinShape();
            break;
        case PadIconButton::unpin:
            pinShape();
            polyline ({ { cx - 7.0f, cy - 7.0f }, { cx + 7.0f, cy + 7.0f } });
            break;
        case PadIconButton::close:
            polyline ({ { cx - 4.5f, cy - 4.5f }, { cx + 4.5f, cy + 4.5f } });
            polyline ({ { cx + 4.5f, cy - 4.5f }, { cx - 4.5f, cy + 4.5f } });
            break;
        case PadIconButton::grid:
            // Squares of 5 at a step of 7 leave a gap of 2: they cover -6 to -1 and 1 to 6 on both
            // axes, which keeps the group centred.
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    p.addRoundedRectangle (cx - 6.0f + 7.0f * (float) i, cy - 6.0f + 7.0f * (float) j, 5.0f, 5.0f, 1.0f);
            break;
        case PadIconButton::dropDown:
            polyline ({ { cx - 4.0f, cy - 2.0f }, { cx, cy + 2.0f }, { cx + 4.0f, cy - 2.0f } });
            break;
        case PadIconButton::undo:
            polyline ({ { cx + 5.0f, cy + 4.0f }, { cx + 5.0f, cy - 1.0f }, { cx - 4.0f, cy - 1.0f } });
            polyline ({ { cx - 1.0f, cy - 4.5f }, { cx - 4.0f, cy - 1.0f }, { cx - 1.0f, cy + 2.5f } });
            break;
        case PadIconButton::redo:
            // The undo strokes with their x offsets negated.
            polyline ({ { cx - 5.0f, cy + 4.0f }, { cx - 5.0f, cy - 1.0f }, { cx + 4.0f, cy - 1.0f } });
            polyline ({ { cx + 1.0f, cy - 4.5f }, { cx + 4.0f, cy - 1.0f }, { cx + 1.0f, cy + 2.5f } });
            break;
        case PadIconButton::list:
            for (int i = -1; i <= 1; ++i)
                polyline ({ { cx - 6.0f, cy + 4.0f * (float) i }, { cx + 6.0f, cy + 4.0f * (float) i } });
            break;
        default:
            break;
    }
    return p;
}
} // namespace

//==============================================================================
PadIconButton::PadIconButton (int kind, const juce::String& name, const juce::String& tip)
    : juce::Button (name), iconKind (kind)
{
    setWantsKeyboardFocus (true);
    setTexts (name, tip);
}

void PadIconButton::setTexts (const juce::String& name, const juce::String& tip)
{
    setName (name);
    setButtonText (name);
    setTitle (name);
    setDescription (tip);
    setTooltip (tip);
}

void PadIconButton::setIcon (int kind, const juce::String& name, const juce::String& tip)
{
    iconKind = kind;
    setTexts (name, tip);
    // The kind is read only while painting, so a new icon under unchanged texts still needs this.
    repaint();
}

void PadIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto cx = w / 2.0f, cy = h / 2.0f;

    if (highlighted || down)
    {
        // Pressed takes precedence over hover.
        g.setColour (juce::Colours::white.withAlpha (down ? 0.16f : 0.09f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    }

    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (focusRing));
        // The ring is inset by 1 on each side; the clamp keeps its size from going negative on a
        // button smaller than 2.
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 5.0f, 1.5f);
    }

    g.setColour (juce::Colour (highlighted ? lightIcon : greyIcon));
    switch (iconKind)
    {
        case stop:
            g.fillRoundedRectangle (cx - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.5f);
            return;
        case more:
            // The 1.3 is the dot's radius, so the dots are centred at cx - 5, cx and cx + 5.
            for (int i = -1; i <= 1; ++i)
                g.fillEllipse (cx - 1.3f + 5.0f * (float) i, cy - 1.3f, 2.6f, 2.6f);
            return;
        default:
            break;
    }

    const auto lines = iconLines (iconKind, cx, cy);
    if (! lines.isEmpty())
        g.strokePath (lines, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace ondrel
