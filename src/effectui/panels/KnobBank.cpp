/*
 * Binds a row of knobs and their labels to effect parameters, with the effect as the only store of
 * values. Edits flow from a knob's onValueChange into the effect, then to the value label and
 * onChange; syncFromEffect carries values the other way without notification, so the two
 * directions cannot trigger each other. Both directions build label text through valueTextFor, and
 * both look up descriptors through a fallback that tolerates an index the effect lacks.
 */
#include "effectui/panels/KnobBank.h"

#include "effectui/ParamText.h"
#include "ui/Fonts.h"

namespace ondrel
{

namespace
{
// These add up to 44 + 2 + 13 + 12 = 71, the bank's cellHeight; change them together.
constexpr int bankKnobSide = 44;
constexpr int bankKnobGap = 2;
constexpr int bankValueHeight = 13;
constexpr int bankNameHeight = 12;

// An editor serves every effect of its type id, also one with fewer parameters than its
// own effect (a row of the factory's table): an index that effect lacks gets an empty
// descriptor and a knob that reads nothing.
const ParamDef& bankDefOf (const InsertEffect& effect, int paramIndex)
{
    // Static because a reference to it is returned and has to outlive the call.
    static const ParamDef noParam;
    const auto* def = effect.paramDef (paramIndex);
    return def != nullptr ? *def : noParam;
}

void styleBankLabel (juce::Label& label, juce::Component& parent, const juce::Font& font, juce::uint32 colour)
{
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    // The knob already carries the parameter name as its title, so the labels are kept from the
    // screen reader.
    label.setAccessible (false);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    parent.addAndMakeVisible (label);
}
} // namespace

//==============================================================================
KnobBank::Item::Item (const ParamDef& def, int index)
    : knob (def), paramIndex (index)
{
}

KnobBank::Item::~Item() = default;

//==============================================================================
KnobBank::KnobBank (InsertEffect& fx, juce::Component& parentComponent)
    : effect (fx), parent (parentComponent)
{
}

KnobBank::~KnobBank()
{
    items.clear();
}

KnobBank::Item& KnobBank::add (int paramIndex, juce::Rectangle<int> area)
{
    const auto& def = bankDefOf (effect, paramIndex);
    // The array holds pointers, so the item keeps its address when more are added; the callback
    // below relies on that when it captures the pointer.
    auto* item = items.add (std::make_unique<Item> (def, paramIndex));
    auto& knob = item->knob;

    // Set before onValueChange is attached and without notification, so building a knob writes
    // nothing to the effect. The knob starts enabled; its enabled-if condition is first applied by
    // syncFromEffect.
    knob.setValue ((double) effect.param (paramIndex), juce::dontSendNotification);
    knob.setTitle (paramNameText (def));

    if (valueText)
        knob.valueFormatter = [this, paramIndex] (double v) { return valueTextFor (paramIndex, v); };

    knob.onValueChange = [this, item]
    {
        const auto v = item->knob.getValue();
        effect.setParamClamped (item->paramIndex, (float) v);
        item->valueLabel.setText (valueTextFor (item->paramIndex, v), juce::dontSendNotification);

        // Called last, so a listener that reads the effect finds the new value already stored.
        if (onChange)
            onChange (item->paramIndex);
    };

    parent.addAndMakeVisible (knob);

    styleBankLabel (item->valueLabel, parent, semiboldFont (10.0f), valueColour);
    styleBankLabel (item->nameLabel, parent, boldFont (9.0f), nameColour);
    item->valueLabel.setText (valueTextFor (paramIndex, (double) effect.param (paramIndex)), juce::dontSendNotification);
    item->nameLabel.setText (paramNameText (def).toUpperCase(), juce::dontSendNotification);

    layoutItem (*item, area);
    return *item;
}

void KnobBank::layoutItem (Item& item, juce::Rectangle<int> area)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // Height is handed out from the top: knob, gap, value, then name. A 71 high area gives 44, 2,
    // 13 and 12; a 50 high one gives 44, 2, 4 and 0, so the name vanishes first. At 30 the knob
    // keeps its size and starts 7 px above the area.
    const auto knobRoom = juce::jmin (h, bankKnobSide);
    const auto gap = juce::jmin (h - knobRoom, bankKnobGap);
    const auto rest = h - knobRoom - gap;
    const auto valueHeight = juce::jmin (rest, bankValueHeight);

    item.knob.setBounds (x + (w - bankKnobSide) / 2, y + (knobRoom - bankKnobSide) / 2, bankKnobSide, bankKnobSide);
    item.valueLabel.setBounds (x, y + knobRoom + gap, w, valueHeight);
    item.nameLabel.setBounds (x, y + knobRoom + gap + valueHeight, w, juce::jmin (rest - valueHeight, bankNameHeight));
}

//==============================================================================
bool KnobBank::isParamEnabled (int paramIndex) const
{
    const auto& def = bankDefOf (effect, paramIndex);
    // A negative index means no condition. Only this one link is followed: whether the controlling
    // parameter is itself disabled plays no part.
    const auto other = def.enabledIfParam;

    // A condition on a parameter the effect does not have never disables.
    if (other < 0 || other >= effect.numParams())
        return true;

    return roundedParamValue ((double) effect.param (other)) == def.enabledIfValue;
}

void KnobBank::syncFromEffect()
{
    for (auto* item : items)
    {
        // Evaluated for every item on each pass, because a condition depends on another parameter.
        // Turning a controlling knob does not regrey its dependants; that waits for the next sync.
        const auto enabled = isParamEnabled (item->paramIndex);
        const auto v = (double) effect.param (item->paramIndex);

        item->knob.setValue (v, juce::dontSendNotification);
        item->valueLabel.setText (valueTextFor (item->paramIndex, v), juce::dontSendNotification);

        item->knob.setEnabled (enabled);

        for (juce::Component* c : { static_cast<juce::Component*> (&item->valueLabel),
                                    static_cast<juce::Component*> (&item->nameLabel),
                                    static_cast<juce::Component*> (&item->knob) })
            c->setAlpha (enabled ? 1.0f : disabledAlpha);
    }
}

juce::String KnobBank::valueTextFor (int paramIndex, double value) const
{
    if (valueText)
        return valueText (paramIndex, value);

    return formatParamValue (bankDefOf (effect, paramIndex), value);
}

// If a parameter was added twice, the item added first is found.
KnobBank::Item* KnobBank::findItem (int paramIndex) const noexcept
{
    for (auto* item : items)
        if (item->paramIndex == paramIndex)
            return item;

    return nullptr;
}

} // namespace ondrel
