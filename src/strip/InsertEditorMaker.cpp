#include "strip/InsertEditorWindow.h"

#include "effectui/CreateCustomEditor.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
InsertEditorMaker& installedMaker()
{
    static InsertEditorMaker maker;
    return maker;
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

InsertEditorWindow::InsertEditorWindow (const juce::String& title, std::unique_ptr<juce::Component> content, bool onDesktop)
    : juce::DocumentWindow (title, juce::Colour (0xff2a2a2e), juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    {
        const juce::ScopedValueSetter<bool> own (sizingItself, true);
        setContentOwned (content.release(), true);
    }

    defaultWidth = getWidth();
    defaultHeight = getHeight();

    if (onDesktop)
    {
        addToDesktop();
        openAtPointer (*this);
        setVisible (true);
    }
}

InsertEditorWindow::~InsertEditorWindow() = default;

void InsertEditorWindow::fitToContent (int width, int height)
{
    if (width <= 0 || height <= 0)
        return;

    // A remembered size much smaller than the editor needs is ignored.
    if (defaultWidth > 0 && defaultHeight > 0
        && (width < defaultWidth * 85 / 100 || height < defaultHeight * 85 / 100))
        return;

    const juce::ScopedValueSetter<bool> own (sizingItself, true);
    const auto centre = getBounds().getCentre();
    setBounds (centre.x - width / 2, centre.y - height / 2, width, height);
}

void InsertEditorWindow::bringToFront()
{
    toFront (true);
}

void InsertEditorWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

void InsertEditorWindow::resized()
{
    juce::DocumentWindow::resized();

    if (! sizingItself && onResized)
        onResized (getWidth(), getHeight());
}

void setInsertEditorMaker (InsertEditorMaker maker)
{
    installedMaker() = std::move (maker);
}

std::unique_ptr<InsertEditorWindow> makeInsertEditorWindow (const InsertEditorRequest& request)
{
    if (auto& maker = installedMaker())
        return maker (request);

    return std::make_unique<InsertEditorWindow> (request.title, createCustomEditor (request.effect), hasDisplay());
}

} // namespace ondrel
