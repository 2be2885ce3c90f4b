/*
 * Builds a scrolling list of rows from a plug-in's parameters and keeps it in step with the
 * plug-in. The constructor sorts parameter indices into controls and outputs, makes one row for
 * each in that order, then sizes the editor, fills in the values and starts a timer. User changes
 * go from a row's switch or slider to the parameter as host notifications; the timer carries
 * values back through each row's refresh without notifying. Both directions run on the message
 * thread, and a slider's drag flag stops the timer from pulling it away from the user.
 */
#include "plugins/views/PluginParameterEditor.h"

#include "core/Translation.h"

namespace ondrel
{
namespace
{
constexpr int nameWidth = 170;
constexpr int refreshHz = 15;
const juce::Colour nameColour (0xffd8d8dc), valueColour (0xffb8c8e0), backgroundColour (0xff2a2a2e);
// Stands in when the caller gives no mark. The editor and its rows hold references, so this has to
// outlive them, which a namespace-level object does.
const PluginCallMarks::Mark unmarked;

/** For its lifetime, the thread is inside a parameter call of the plug-in. */
struct ParameterCall
{
    // The call opens here and closes with the struct's destruction, so an early return inside the
    // scope still ends the marking.
    explicit ParameterCall (const PluginCallMarks::Mark& mark) noexcept : call (mark, PluginCallMarks::Step::parameter) {}
    PluginCallMarks::Call call;
};
} // namespace

//==============================================================================
/** One parameter: its name, and a control or a read-only value. */
class PluginParameterEditor::Row final : public juce::Component
{
public:
    Row (juce::AudioProcessorParameter& p, int indexIn, bool isOutput, const PluginCallMarks::Mark& markIn)
        : parameter (p), mark (markIn), index (indexIn), output (isOutput)
    {
        // Spans the whole constructor, because the name, the on-off test, the step count and the
        // first value are all asked of the plug-in below.
        const ParameterCall call (mark);
        const auto title = parameter.getName (64);
        name.setText (title, juce::dontSendNotification);
        name.setColour (juce::Label::textColourId, nameColour);
        name.setMinimumHorizontalScale (0.7f);
        // The control or value beside it carries the same title, so a screen reader would
        // otherwise meet the name twice.
        name.setAccessible (false);
        addAndMakeVisible (name);

        if (output)
        {
            value.setColour (juce::Label::textColourId, valueColour);
            value.setJustificationType (juce::Justification::centredRight);
            value.setTitle (title);
            value.setDescription (translate ("A value the plug-in reports; it cannot be changed here."));
            addAndMakeVisible (value);
        }
        else if (parameter.isBoolean())
        {
            toggle = std::make_unique<juce::ToggleButton>();
            toggle->setTitle (title);
            // Exactly 0.5 counts as on. The same threshold is used in refresh, so both read a
            // switch alike.
            toggle->setToggleState (parameter.getValue() >= 0.5f, juce::dontSendNotification);
            toggle->onClick = [this]
            {
                const ParameterCall call (mark);
                parameter.beginChangeGesture();
                parameter.setValueNotifyingHost (toggle->getToggleState() ? 1.0f : 0.0f);
                parameter.endChangeGesture();
            };
            addAndMakeVisible (*toggle);
        }
        else
        {
            slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
            const int steps = parameter.getNumSteps();
            const bool stepped = steps > 1 && steps <= 1024;
            // Steps are spread evenly over 0 to 1 with both ends included: 5 steps give an
            // interval of 1 / 4 = 0.25. An interval of 0 makes the slider continuous; that is used
            // for more than 1024 steps, and for 1 or fewer, where the division would fail or make
            // no sense.
            slider->setRange (0.0, 1.0, stepped ? 1.0 / (steps - 1) : 0.0);
            slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 96, rowHeight - 6);
            // Both text functions run whenever the slider formats or parses its text box, also
            // long after construction, so each opens its own marked call.
            slider->textFromValueFunction = [this] (double v)
            {
                const ParameterCall call (mark);
                const auto text = parameter.getText ((float) v, 64);
                const auto unit = parameter.getLabel();
                return unit.isEmpty() ? text : text + " " + unit;
            };
            slider->valueFromTextFunction = [this] (const juce::String& text)
            {
                const ParameterCall call (mark);
                return (double) parameter.getValueForText (text);
            };
            slider->setTitle (title);
            slider->setValue (parameter.getValue(), juce::dontSendNotification);
            // A slider starts at 0, so setting a parameter value of 0 changes nothing and would
            // leave text made without the plug-in's text function.
            slider->updateText();
            slider->onDragStart = [this]
            {
                // While set, onValueChange opens no gesture of its own and refresh leaves the
                // slider alone.
                dragging = true;
                parameter.beginChangeGesture();
            };
            slider->onDragEnd = [this]
            {
                dragging = false;
                parameter.endChangeGesture();
            };
            slider->onValueChange = [this]
            {
                const ParameterCall call (mark);
                // A drag is one gesture; a typed value or a key step is one of its own.
                if (! dragging)
                    parameter.beginChangeGesture();

                parameter.setValueNotifyingHost ((float) slider->getValue());

                if (! dragging)
                    parameter.endChangeGesture();
            };
            addAndMakeVisible (*slider);
        }
    }

    /** Brings the row in line with the plug-in, quietly. */
    void refresh (const HostedParameterInfo& info)
    {
        // Setting the switch or slider below must not notify: a notification would run the
        // handlers and send the plug-in's own value back to it as a user change.
        const ParameterCall call (mark);

        if (output)
        {
            // The text only when the value moved: a reading that rests costs no text.
            const auto now = info.currentValue (index);

            // The flag forces the first reading through: a value of 0.0 equals the initial
            // lastShown, and its text would otherwise stay blank.
            if (! shown || now != lastShown)
            {
                shown = true;
                lastShown = now;
                value.setText (info.textOf (index, now), juce::dontSendNotification);
            }
        }
        else if (toggle != nullptr)
        {
            toggle->setToggleState (parameter.getValue() >= 0.5f, juce::dontSendNotification);
        }
        else if (slider != nullptr && ! dragging && std::abs (slider->getValue() - parameter.getValue()) > 1.0e-6)
        {
            // Reached only for a difference above 0.000001, so a resting parameter does not have
            // its text fetched on each timer tick.
            slider->setValue (parameter.getValue(), juce::dontSendNotification);
            slider->updateText();
        }
    }

    juce::String shownValue() const { return value.getText(); }
    juce::Slider* getSlider() const noexcept { return slider.get(); }

    // The switch gets only a rowHeight-wide box at the left of its area; values and sliders take
    // all the width after the name.
    void resized() override
    {
        auto area = getLocalBounds().reduced (0, 2);
        name.setBounds (area.removeFromLeft (nameWidth));

        if (output)
            value.setBounds (area);
        else if (toggle != nullptr)
            toggle->setBounds (area.withWidth (rowHeight));
        else if (slider != nullptr)
            slider->setBounds (area);
    }

private:
    juce::AudioProcessorParameter& parameter;
    const PluginCallMarks::Mark& mark;
    // Position in the plug-in's full parameter list, not the row number; HostedParameterInfo is
    // asked by it.
    const int index;
    const bool output;
    bool dragging = false, shown = false;
    double lastShown = 0.0;
    juce::Label name, value;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ToggleButton> toggle;
};

//==============================================================================
PluginParameterEditor::PluginParameterEditor (juce::AudioPluginInstance& plugin, const PluginCallMarks::Mark* mark)
    : juce::AudioProcessorEditor (plugin), callMark (mark != nullptr ? *mark : unmarked), info (plugin)
{
    // A parameter whose kind is neither control nor output matches neither loop and gets no row.
    const auto& parameters = plugin.getParameters();

    // The controls first, then what the plug-in reports.
    for (int i = 0; i < parameters.size(); ++i)
        if (info.kindOf (i) == HostedParameterInfo::Kind::control)
            controls.push_back (i);

    for (int i = 0; i < parameters.size(); ++i)
        if (info.kindOf (i) == HostedParameterInfo::Kind::output)
            outputs.push_back (i);

    // The rows must follow this order, controls then outputs, because rowOf finds a row by
    // counting through the same two lists.
    for (const auto* list : { &controls, &outputs })
        for (const int i : *list)
        {
            rows.push_back (std::make_unique<Row> (*parameters[i], i, list == &outputs, callMark));
            rowsContent.addAndMakeVisible (*rows.back());
        }

    // False keeps ownership here: rowsContent is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&rowsContent, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setTitle (translate ("Plug-in parameters"));
    addAndMakeVisible (viewport);

    emptyNote.setText (translate ("This plug-in has no controls to show."), juce::dontSendNotification);
    emptyNote.setColour (juce::Label::textColourId, nameColour);
    emptyNote.setJustificationType (juce::Justification::centred);
    addChildComponent (emptyNote);
    emptyNote.setVisible (rows.empty());

    // No rows still leaves room for the note: 1 * 28 + 2 * 8 = 44 high. Twenty rows are capped at
    // 16, giving 16 * 28 + 16 = 464, and the rest scroll.
    const int shownRows = juce::jlimit (1, maxVisibleRows, (int) rows.size());
    // Setting the size triggers resized, which places the rows, so they have to exist by now.
    setSize (editorWidth, shownRows * rowHeight + 2 * margin);
    refreshFromPlugin();
    startTimerHz (refreshHz);
}

PluginParameterEditor::~PluginParameterEditor()
{
    // Stopped before the members go, so no tick can reach rows that are being destroyed.
    stopTimer();
}

juce::Component* PluginParameterEditor::rowOf (int parameterIndex) const
{
    // Counts rows across both lists. With controls {0, 3} and outputs {1}, parameter 1 is passed
    // after two steps and gives rows[2].
    size_t r = 0;

    for (const auto* list : { &controls, &outputs })
        for (const int i : *list)
        {
            if (i == parameterIndex)
                return rows[r].get();
            ++r;
        }

    return nullptr;
}

juce::String PluginParameterEditor::shownValue (int parameterIndex) const
{
    // A parameter without a row gives null here and so an empty string; a control's row also gives
    // an empty string, since only outputs fill the value label.
    if (auto* row = dynamic_cast<Row*> (rowOf (parameterIndex)))
        return row->shownValue();

    return {};
}

void PluginParameterEditor::refreshFromPlugin()
{
    for (auto& row : rows)
        row->refresh (info);
}

void PluginParameterEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void PluginParameterEditor::resized()
{
    const auto area = getLocalBounds().reduced (margin);
    viewport.setBounds (area);
    emptyNote.setBounds (area);

    // The vertical scroll bar's width is kept free only when there are more rows than fit at full
    // height, so the bar does not cover the right end of the rows.
    const int width = area.getWidth() - (rows.size() > (size_t) maxVisibleRows ? viewport.getScrollBarThickness() : 0);
    rowsContent.setSize (juce::jmax (0, width), (int) rows.size() * rowHeight);

    for (size_t r = 0; r < rows.size(); ++r)
        rows[r]->setBounds (0, (int) r * rowHeight, rowsContent.getWidth(), rowHeight);
}

} // namespace ondrel
