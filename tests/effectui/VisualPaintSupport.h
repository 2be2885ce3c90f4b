#pragma once

#include "effectui/Visual.h"

#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace ondrel::test
{

/** A software renderer that checks every shape it is given for coordinates that are not
    finite, and counts the shapes. */
class GeometryCheckingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GeometryCheckingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        note (finite (r));
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            note (finite (r));

        juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        auto ok = true;

        for (juce::Path::Iterator it (path); it.next();)
            ok = ok && std::isfinite (it.x1) && std::isfinite (it.y1) && std::isfinite (it.x2) && std::isfinite (it.y2)
                 && std::isfinite (it.x3) && std::isfinite (it.y3);

        note (ok);
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        note (std::isfinite (line.getStartX()) && std::isfinite (line.getStartY()) && std::isfinite (line.getEndX())
              && std::isfinite (line.getEndY()));
        juce::LowLevelGraphicsSoftwareRenderer::drawLine (line);
    }

    int shapes = 0;
    int faults = 0;

private:
    static bool finite (const juce::Rectangle<float>& r)
    {
        return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
    }

    void note (bool ok)
    {
        ++shapes;
        faults += ok ? 0 : 1;
    }
};

/** A visual of the same effect and caption that draws no content: its panel and plot only. */
struct BlankVisual : Visual
{
    using Visual::Visual;
    void drawContent (juce::Graphics&, juce::Rectangle<float>) override {}
};

/** Paints `visual` at `width` x `height` into a new image; counts its shapes and faults. */
inline juce::Image paintVisual (Visual& visual, int width, int height, int* faults = nullptr, int* shapes = nullptr)
{
    visual.setSize (width, height);
    auto image = blankImage (width, height);
    GeometryCheckingContext context (image);
    {
        juce::Graphics g (context);
        visual.paint (g);
    }

    if (faults != nullptr)
        *faults = context.faults;

    if (shapes != nullptr)
        *shapes = context.shapes;

    return image;
}

/** Whether the two images agree at every pixel outside `plot`. */
inline bool sameOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> plot)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! plot.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/**
    Paints a visual of `effect` at a range of sizes, with the effect's parameters at their
    defaults, minima and maxima: every shape has finite coordinates and nothing differs
    from the bare panel outside the plot area.
*/
inline void expectCleanPaints (InsertEffect& effect, const std::function<std::unique_ptr<Visual>()>& make)
{
    const juce::Point<int> sizes[] = { { 10, 10 }, { 20, 34 }, { 21, 35 }, { 56, 90 }, { 60, 50 }, { 230, 190 },
                                       { 300, 200 }, { 692, 190 }, { 520, 400 }, { 1400, 600 }, { 4000, 300 } };

    for (int setting = 0; setting < 3; ++setting)
    {
        for (int i = 0; i < effect.numParams(); ++i)
        {
            const auto* def = effect.paramDef (i);
            effect.setParam (i, setting == 0 ? def->defaultValue : (setting == 1 ? def->minValue : def->maxValue));
        }

        for (const auto size : sizes)
        {
            auto visual = make();
            BlankVisual blank (effect, visual->getCaption());
            auto faults = 0;
            const auto painted = paintVisual (*visual, size.x, size.y, &faults);
            const auto bare = paintVisual (blank, size.x, size.y);

            EXPECT_EQ (faults, 0) << "setting " << setting << " at " << size.x << " x " << size.y;
            EXPECT_TRUE (sameOutside (painted, bare, Visual::plotAreaFor (size)))
                << "setting " << setting << " at " << size.x << " x " << size.y;
        }
    }

    for (int i = 0; i < effect.numParams(); ++i)
        effect.setParam (i, effect.paramDef (i)->defaultValue);
}

/** Whether any pixel inside the plot of a painted visual differs from the bare plot. */
inline bool drawsInsideThePlot (InsertEffect& effect, Visual& visual, int width, int height)
{
    BlankVisual blank (effect, visual.getCaption());
    const auto painted = paintVisual (visual, width, height);
    const auto bare = paintVisual (blank, width, height);
    const auto plot = Visual::plotAreaFor ({ width, height });

    for (int y = plot.getY(); y < plot.getBottom(); ++y)
        for (int x = plot.getX(); x < plot.getRight(); ++x)
            if (painted.getPixelAt (x, y) != bare.getPixelAt (x, y))
                return true;

    return false;
}

} // namespace ondrel::test
