/*
 * Adjusts the bounds proposed for an effect window so that its content keeps a permitted size.
 * Both constrainers strip what surrounds the editor (window border and frame header), settle the
 * inner size, and add the surroundings back. The scaled one reduces the inner size to a single
 * scale factor for both sides; the plug-in one asks the editor's own constrainer. When the left or
 * top edge is dragged, the opposite edge stays in place.
 */
#include "effectui/FrameConstrainers.h"

#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"

#include <cmath>

namespace ondrel
{

ScaledFrameConstrainer::ScaledFrameConstrainer (EffectWindow& w) : window (w) {}
ScaledFrameConstrainer::~ScaledFrameConstrainer() = default;

void ScaledFrameConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                          const juce::Rectangle<int>& limits, bool isStretchingTop,
                                          bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // Returns before the size limits too, so the bounds go through exactly as given.
    if (frameSizing())
        return;

    auto* frame = window.getFrame();

    // Without a designed size there is no ratio to keep, so just the ordinary limits apply.
    if (frame == nullptr || ! frame->isBuiltIn() || frame->getDesignWidth() <= 0 || frame->getDesignHeight() <= 0)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    // Border only: the header belongs to the frame and is subtracted separately as hd, because it
    // does not scale with the editor.
    const auto bw = window.getWidth() - frame->getWidth();
    const auto bh = window.getHeight() - frame->getHeight();
    const auto hd = BypassFrame::headerHeight;
    const auto W = frame->getDesignWidth();
    const auto H = frame->getDesignHeight();

    // Worked out on each call because border and designed size can change. A design 500 wide may
    // range from 300 to 1200, plus the border.
    setSizeLimits (bw + (int) (0.6 * W), hd + bh + (int) (0.6 * H), bw + (int) (2.4 * W), hd + bh + (int) (2.4 * H));
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    // Only a pure top or bottom drag lets the height decide; corners, side edges and calls without
    // a dragged edge follow the width. With a 500 x 300 design and no border, 750 wide gives a
    // scale of 1.5 and a height of 450 plus the header.
    const auto widthDecides = (! isStretchingTop && ! isStretchingBottom) || isStretchingLeft || isStretchingRight;
    const auto s = widthDecides ? (bounds.getWidth() - bw) / (double) W : (bounds.getHeight() - hd - bh) / (double) H;
    const auto cw = (int) std::lround (s * W);
    const auto ch = (int) std::lround (s * H);

    // A size the window manager settled on, off by its own frame, is taken as it is.
    if (widthDecides)
        if (auto* peer = window.getPeer())
        {
            const auto frameSize = peer->getFrameSizeIfPresent();
            const auto frameTopBottom = frameSize ? frameSize->getTopAndBottom() : 0;
            // The accepted heights run from 2 below this to 2 above it plus the native frame's top
            // and bottom. With 30 pixels of frame, 32 too many still pass unchanged, which keeps
            // the window from correcting the window manager's size over and over.
            const auto wanted = hd + ch + bh;

            if (std::abs (bounds.getWidth() - cw - bw) <= 2 && bounds.getHeight() >= wanted - 2
                && bounds.getHeight() <= wanted + frameTopBottom + 2)
                return;
        }

    const auto newWidth = juce::jmax (0, bw + cw);
    const auto newHeight = juce::jmax (0, hd + ch + bh);

    // Done while bounds still has its old size, since getRight depends on it: a right edge at 1000
    // and a new width of 750 give x = 250.
    if (isStretchingLeft)
        bounds.setX (bounds.getRight() - newWidth);

    if (isStretchingTop)
        bounds.setY (bounds.getBottom() - newHeight);

    bounds.setSize (newWidth, newHeight);
}

//==============================================================================
PluginFrameConstrainer::PluginFrameConstrainer (juce::AudioProcessorEditor& e, juce::Component& w)
    : editor (&e), window (w)
{
}

PluginFrameConstrainer::~PluginFrameConstrainer() = default;

void PluginFrameConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                          const juce::Rectangle<int>& limits, bool isStretchingTop,
                                          bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // The editor pointer is checked on every call; without an editor or a constrainer of its own
    // the ordinary limits apply.
    auto* own = editor != nullptr ? editor->getConstrainer() : nullptr;

    if (own == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        return;
    }

    // What the window adds around the editor: its own border, and the frame's header. A
    // frame wider than the editor (for its header) adds no width of its own: the editor
    // may take all of it.
    auto* effectWindow = dynamic_cast<EffectWindow*> (&window);
    // Null when the window is not an EffectWindow or has no frame; the surroundings are then
    // measured from the editor itself.
    auto* frame = effectWindow != nullptr ? effectWindow->getFrame() : nullptr;
    const auto bw = frame != nullptr ? window.getWidth() - frame->getWidth() : window.getWidth() - editor->getWidth();
    const auto bh = frame != nullptr ? window.getHeight() - frame->getHeight() + BypassFrame::headerHeight
                                     : window.getHeight() - editor->getHeight();
    const auto toEditor = [bw, bh] (juce::Rectangle<int> r)
    {
        // Changes only the size and keeps the outer position. The minimum of 1 keeps zero or
        // negative sizes from the plug-in's constrainer.
        return juce::Rectangle<int> (r.getX(), r.getY(), juce::jmax (1, r.getWidth() - bw), juce::jmax (1, r.getHeight() - bh));
    };

    auto checked = toEditor (bounds);
    own->checkBounds (checked, toEditor (previous), limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                      isStretchingRight);

    // The window stays wide enough for the header: an editor checked to 300 with a header minimum
    // of 420 gives a frame 420 wide.
    const auto frameWidth = frame != nullptr ? juce::jmax (checked.getWidth(), frame->minimumWidth()) : checked.getWidth();
    const auto newWidth = juce::jmax (0, bw + frameWidth);
    const auto newHeight = juce::jmax (0, bh + checked.getHeight());
    // Positions come from the outer bounds, so a shift the plug-in's constrainer made to its own
    // rectangle is dropped.
    const auto x = isStretchingLeft ? bounds.getRight() - newWidth : bounds.getX();
    const auto y = isStretchingTop ? bounds.getBottom() - newHeight : bounds.getY();
    bounds = { x, y, newWidth, newHeight };

    // Passes on the editor's checked size rather than the frame's, because the two differ when the
    // header makes the frame wider.
    if (frame != nullptr)
        frame->setHostedEditorSize ({ checked.getWidth(), checked.getHeight() });
}

} // namespace ondrel
