#include "ui/WindowPlacement.h"

#include "ui/PopupAnchor.h"

namespace ondrel
{

namespace
{
std::function<DisplayAreas()>& displayAreasSource()
{
    static std::function<DisplayAreas()> source;
    return source;
}

// The gap kept between a placed window and the edges of its user area.
constexpr int edgeGap = 8;

juce::Point<int> roundedAnchor()
{
    return popupAnchor().roundToInt();
}

void placeCentredOn (juce::Component& window, juce::Point<int> anchor)
{
    window.setBounds (placementBounds (anchor, { window.getWidth(), window.getHeight() }, currentDisplayAreas()));
}
} // namespace

DisplayAreas currentDisplayAreas()
{
    if (auto& source = displayAreasSource())
        return source();

    DisplayAreas result;
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    for (const auto& d : displays.displays)
    {
        if (d.isMain)
            result.mainIndex = result.userAreas.size();

        result.userAreas.add (d.userArea);
    }

    return result;
}

void setDisplayAreasSource (std::function<DisplayAreas()> source)
{
    displayAreasSource() = std::move (source);
}

juce::Rectangle<int> placementBounds (juce::Point<int> anchor, juce::Point<int> size, const DisplayAreas& areas)
{
    const auto& all = areas.userAreas;
    int index = -1;

    for (int i = 0; i < all.size(); ++i)
    {
        if (all.getReference (i).contains (anchor))
        {
            index = i;
            break;
        }
    }

    if (index < 0)
        index = juce::isPositiveAndBelow (areas.mainIndex, all.size()) ? areas.mainIndex : (all.isEmpty() ? -1 : 0);

    if (index < 0)
        return { anchor.x - size.x / 2, anchor.y - size.y / 2, size.x, size.y };

    const auto user = all.getReference (index);
    const auto allowedW = user.getWidth() < 17 ? 0 : user.getWidth() - 2 * edgeGap;
    const auto allowedH = user.getHeight() < 17 ? 0 : user.getHeight() - 2 * edgeGap;
    const auto w = juce::jmin (size.x, allowedW);
    const auto h = juce::jmin (size.y, allowedH);

    const auto left = user.getX() + edgeGap;
    const auto top = user.getY() + edgeGap;
    const auto x = juce::jlimit (left, left + juce::jmax (0, allowedW - w), anchor.x - w / 2);
    const auto y = juce::jlimit (top, top + juce::jmax (0, allowedH - h), anchor.y - h / 2);

    return { x, y, w, h };
}

void placeAtPointer (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    placeCentredOn (window, roundedAnchor());
}

void openAtPointer (juce::Component& window)
{
    placeAtPointer (window);

    // Once the window has been shown its size may have settled; centre it again.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&window),
                                      anchor = roundedAnchor()]
    {
        if (auto* w = safe.getComponent())
            placeCentredOn (*w, anchor);
    });
}

void showAlertAtPointer (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* associated = options.getAssociatedComponent();
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel()
                                              : juce::LookAndFeel::getDefaultLookAndFeel();

    std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                             options.getButtonText (0),
                                                                             options.getButtonText (1),
                                                                             options.getButtonText (2),
                                                                             options.getIconType(),
                                                                             options.getNumButtons(),
                                                                             associated));
    if (alert == nullptr)
    {
        if (onResult)
            onResult (0);

        return;
    }

    auto* window = alert.release();
    placeAtPointer (*window);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([onResult] (int result)
                                                                         {
                                                                             if (onResult)
                                                                                 onResult (result);
                                                                         }),
                             true);
    placeAtPointer (*window);
}

} // namespace ondrel
