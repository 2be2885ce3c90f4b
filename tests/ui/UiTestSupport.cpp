#include "UiTestSupport.h"

#include "platform/ScreenReaderState.h"

#include <cstdlib>

namespace ondrel::test
{

namespace
{
// No test asks the real desktop: every run starts with "no screen reader".
class NoDesktopQueries : public ::testing::Environment
{
public:
    void SetUp() override { ScreenReaderState::shared().setQuery ([] { return false; }); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new NoDesktopQueries());
} // namespace

ScopedScreenReader::ScopedScreenReader (bool active)
{
    ScreenReaderState::shared().setQuery ([active] { return active; });
}

ScopedScreenReader::~ScopedScreenReader()
{
    ScreenReaderState::shared().setQuery ([] { return false; });
}

AnnouncementRecorder::AnnouncementRecorder()
{
    setAnnouncementSink ([this] (const juce::String& text, bool high) { entries.push_back ({ text, high }); });
}

AnnouncementRecorder::~AnnouncementRecorder()
{
    setAnnouncementSink ({});
}

ScopedMouse::ScopedMouse (juce::Point<float> start) : position (start)
{
    setMousePositionSource ([this] { return position; });
}

ScopedMouse::~ScopedMouse()
{
    setMousePositionSource ({});
}

ScopedDisplays::ScopedDisplays (DisplayAreas areas)
{
    setDisplayAreasSource ([areas] { return areas; });
}

ScopedDisplays::~ScopedDisplays()
{
    setDisplayAreasSource ({});
}

juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

} // namespace ondrel::test
