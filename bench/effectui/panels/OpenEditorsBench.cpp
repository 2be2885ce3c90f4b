// What the metering editors cost on the message thread while their windows are open, as in
// the program: each editor in its effect window's frame, the frame at the size the window
// opens at on a large display (the editor scaled by 1.28), the effect processing pink noise
// at about -12 dBFS between two ticks. One call of benchEditorTick is one timer tick of the
// editor (16 ms for the VU Meter, 33 ms for the others); one call of benchEditorPaint is
// the paint of what that tick asked to repaint, as the window's repaint does it: each area
// cleared, then the frame and its editor painted clipped to them.
//
// Instructions per call: bench/effectui/panels/callgrind-editors.sh runs each benchmark
// under callgrind for a fixed number of calls (ONDREL_BENCH_CALLS=n runs exactly n),
// collecting only inside one of the two functions at a time. The counters give the pixels
// a tick asks to repaint and the boxes (areas) they come in.
//
// What they show: with ONDREL_BENCH_PICTURES=<folder> each benchmark writes, after its last
// call, <name>-ticks.png (the window as the ticks' repaints left it) and <name>-whole.png
// (the whole window painted afresh), to compare two builds' pictures after the same calls
// (bench/effectui/panels/compare-pictures.py) and the repaints with a whole paint.

#include "effects/dynamics/StripG.h"
#include "effects/dynamics/VuMeter.h"
#include "effects/space/Meter.h"
#include "effects/space/Spectrum.h"
#include "effectui/BypassFrame.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/panels/VuMeterEditor.h"

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{
// Not static and not inlined, so callgrind can collect them by name.
void benchEditorTick (const std::function<void()>& tick);
void benchEditorPaint (juce::Component& window, const juce::RectangleList<int>& areas, juce::Image& image);

[[gnu::noinline]] void benchEditorTick (const std::function<void()>& tick) { tick(); }

/** What a window's repaint does with the areas asked for: clears each, then paints the
    window clipped to them. */
inline void paintEditorAreas (juce::Component& window, const juce::RectangleList<int>& areas, juce::Image& image)
{
    for (const auto& area : areas)
        image.clear (area);

    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, areas);
    juce::Graphics g (context);
    window.paintEntireComponent (g, false);
}

[[gnu::noinline]] void benchEditorPaint (juce::Component& window, const juce::RectangleList<int>& areas, juce::Image& image)
{
    paintEditorAreas (window, areas, image);
}
} // namespace ondrel

namespace
{
using namespace ondrel;

/** ONDREL_BENCH_CALLS=n makes every benchmark run exactly n calls, for callgrind. */
void fixedEditorBenchCalls (benchmark::internal::Benchmark* b)
{
    if (const char* calls = std::getenv ("ONDREL_BENCH_CALLS"); calls != nullptr && std::atoi (calls) > 0)
        b->Iterations (std::atoi (calls));
}

/** The window's stand-in: it fills itself as the effect window does and records the areas
    that its content asks to repaint, in its own coordinates. */
class WindowStandIn : public juce::Component
{
public:
    struct Log : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { whole = true; return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
        void releaseResources() override {}

        juce::RectangleList<int> areas;
        bool whole = false;
    };

    WindowStandIn() { setCachedComponentImage (log = new Log()); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b30)); }

    /** What was asked since the last call, within the window, and forgets it. */
    juce::RectangleList<int> takeAreas()
    {
        auto areas = log->whole ? juce::RectangleList<int> (getLocalBounds()) : log->areas;
        areas.clipTo (getLocalBounds());
        log->areas.clear();
        log->whole = false;
        return areas;
    }

private:
    Log* log = nullptr;   // owned by the component
};

/** An editor of `effect` in its frame, at the window's first size on a large display. */
struct OpenEditor
{
    OpenEditor (std::unique_ptr<InsertEffect> fx, int tickSamples)
        : effect (std::move (fx)), samplesPerTick (tickSamples)
    {
        effect->initParamValues();
        effect->prepare (48000.0, 512);
        effect->reset();

        auto content = createCustomEditor (*effect);

        // The VU Meter's timer is its own business; its tick is public.
        if (auto* vu = dynamic_cast<VuMeterEditor*> (content.get()))
            tick = [vu] { vu->timerCallback(); };
        else if (auto* timer = dynamic_cast<juce::Timer*> (content.get()))
        {
            timer->stopTimer();
            tick = [timer] { timer->timerCallback(); };
        }

        frame = std::make_unique<BypassFrame> (std::move (content), effect.get(), [] { return false; }, [] (bool) {});

        const auto w = (int) std::lround (frame->getDesignWidth() * 1.28);
        const auto h = BypassFrame::headerHeight + (int) std::lround (frame->getDesignHeight() * 1.28);
        window.setBounds (0, 0, w, h);
        window.addAndMakeVisible (*frame);
        frame->setBounds (window.getLocalBounds());
        window.setVisible (true);
        image = juce::Image (juce::Image::ARGB, w, h, true);

        left.resize ((size_t) samplesPerTick);
        right.resize ((size_t) samplesPerTick);

        // The first three seconds or so: the caches, histories, needles and pictures settle.
        for (int i = 0; i < 100; ++i)
        {
            play();
            tick();
            paintAll();
        }
    }

    /** One tick's worth of pink noise at about -12 dBFS through the effect, in 512-sample blocks. */
    void play()
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            left[i] = right[i] = (b0 + b1 + b2 + white * 0.1848f) * 0.05f;
        }

        for (int done = 0; done < samplesPerTick; done += 512)
        {
            const auto n = juce::jmin (512, samplesPerTick - done);
            effect->process (left.data() + done, right.data() + done, n);
        }
    }

    void paintAll() { paintEditorAreas (window, window.takeAreas(), image); }

    std::unique_ptr<InsertEffect> effect;
    const int samplesPerTick;
    WindowStandIn window;
    std::unique_ptr<BypassFrame> frame;
    std::function<void()> tick;
    juce::Image image;
    std::vector<float> left, right;
    juce::Random random { 11 };
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

void runOpenEditor (benchmark::State& state, const char* name, std::unique_ptr<InsertEffect> effect, int tickSamples)
{
    OpenEditor open (std::move (effect), tickSamples);
    std::int64_t pixels = 0, numAreas = 0;

    for (auto _ : state)
    {
        open.play();
        benchEditorTick (open.tick);
        const auto areas = open.window.takeAreas();

        for (const auto& r : areas)
            pixels += (std::int64_t) r.getWidth() * r.getHeight();

        numAreas += areas.getNumRectangles();

        benchEditorPaint (open.window, areas, open.image);
    }

    state.counters["pixels"] = benchmark::Counter ((double) pixels, benchmark::Counter::kAvgIterations);
    state.counters["areas"] = benchmark::Counter ((double) numAreas, benchmark::Counter::kAvgIterations);

    if (const char* folder = std::getenv ("ONDREL_BENCH_PICTURES"); folder != nullptr && *folder != 0)
    {
        const auto write = [name, folder] (const juce::Image& image, const char* suffix)
        {
            const auto file = juce::File (folder).getChildFile (juce::String (name) + suffix);
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        };

        write (open.image, "-ticks.png");
        auto whole = juce::Image (juce::Image::ARGB, open.image.getWidth(), open.image.getHeight(), true);
        paintEditorAreas (open.window, juce::RectangleList<int> (open.window.getLocalBounds()), whole);
        write (whole, "-whole.png");
    }
}

void BM_OpenSpectrum (benchmark::State& state) { runOpenEditor (state, "OpenSpectrum", std::make_unique<Spectrum>(), 1600); }
void BM_OpenMeter (benchmark::State& state) { runOpenEditor (state, "OpenMeter", std::make_unique<Meter>(), 1600); }
void BM_OpenVuMeter (benchmark::State& state) { runOpenEditor (state, "OpenVuMeter", std::make_unique<VuMeter>(), 768); }
void BM_OpenChannelStrip (benchmark::State& state) { runOpenEditor (state, "OpenChannelStrip", std::make_unique<StripG>(), 1600); }

BENCHMARK (BM_OpenSpectrum)->Apply (fixedEditorBenchCalls)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OpenMeter)->Apply (fixedEditorBenchCalls)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OpenVuMeter)->Apply (fixedEditorBenchCalls)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OpenChannelStrip)->Apply (fixedEditorBenchCalls)->Unit (benchmark::kMicrosecond);
} // namespace
