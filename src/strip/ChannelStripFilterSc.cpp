/*
 * Keeps the side-chain settings of the two filters and links them to the engine, the knobs and an
 * editing panel. Edits from the panel come back through setFilterScSettings, which limits them,
 * stores them, pushes them to the engine's followers on request and refreshes the knob texts. The
 * followers' live cutoff is read back for the texts and the knob markers. Menus and panels run
 * asynchronously, so their callbacks hold safe pointers to the strip.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "strip/widgets/FilterScPanel.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingGraph.h"
#include "strip/StripReadouts.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/PopupAnchor.h"

namespace ondrel
{

// The filters' side-chain followers: their settings, the engine push, the knob texts
// and the side-chain panel.

namespace
{
constexpr float panelScale = 0.78f;
// Above the 1 to 98 that the filter menu passes on, and tested first in onScKnobMenuResult, so it
// is not taken for a learn entry.
constexpr int resetKnobItem = 900;

// Filter 0 gives the HPF follower and any other value the LPF one; the index is not checked here.
FilterFollower& followerOf (EngineChannel& record, int filter) noexcept
{
    return filter == 0 ? record.hpfFollower : record.lpfFollower;
}

// A source with an amount of 0 counts as inactive, so its cutoff is not shown as live.
bool isActive (const FilterScSettings& s) noexcept
{
    return s.src > 0 && s.amount != 0.0;
}

/** The name of the sibling strip a side-chain source id names (empty when none), found
    without making a list, as the idle tick asks for it. */
juce::String siblingNameOf (const ChannelStrip& strip, int sourceId)
{
    // A strip's id is its type times 100, plus its index, plus 1: type value 2 with index 4
    // answers to 205. Ids above 4999 are not looked up among the strips, and a strip does not find
    // itself.
    if (auto* parent = strip.getParentComponent(); parent != nullptr && sourceId > 0 && sourceId <= 4999)
        for (auto* child : parent->getChildren())
            if (auto* other = dynamic_cast<const ChannelStrip*> (child); other != nullptr && other != &strip
                && (int) other->getType() * 100 + other->getIndex() + 1 == sourceId)
                return other->channelName;

    return {};
}

juce::PopupMenu::Options menuOptions()
{
    const int itemHeight = beginBigMenu();
    const auto at = popupAnchor().roundToInt();
    // The target area is a single pixel, so the menu opens at the anchor point.
    return juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }).withStandardItemHeight (itemHeight);
}

/** Owns the scaled panel inside the call-out box. */
class PanelHolder final : public juce::Component
{
public:
    explicit PanelHolder (std::unique_ptr<FilterScPanel> p) : panel (std::move (p))
    {
        panel->setTransform (juce::AffineTransform::scale (panelScale));
        addAndMakeVisible (*panel);
        // The transform leaves the panel's own bounds unscaled, so the holder takes the scaled
        // size: a width of 300 becomes 234.
        setSize (juce::roundToInt (panel->getWidth() * panelScale), juce::roundToInt (panel->getHeight() * panelScale));
    }

private:
    std::unique_ptr<FilterScPanel> panel;
};
} // namespace

//==============================================================================
void ChannelStrip::setFilterScSettings (int filter, const FilterScSettings& settings, bool push)
{
    if (filter != 0 && filter != 1)
        return;

    // Settings are limited on the way in, so the push and the texts can use the stored ones as
    // they are.
    filterSc[(size_t) filter] = settings.withClampedRanges();
    filterHelpKeys[(size_t) filter][0] = -1;   // the texts are made again

    if (push)
        pushFilterScToEngine();

    filterKnobHelpText();
}

void ChannelStrip::pushFilterScToEngine()
{
    for (int f = 0; f < 2; ++f)
    {
        const auto& s = filterSc[(size_t) f];
        auto& follower = followerOf (engineChannel, f);
        // The amount is a percentage with a sign: -50 becomes a direction of -0.5. Both filters
        // are written on each push, even if only one was edited.
        follower.direction.exchange ((float) (s.amount / 100.0));
        follower.depth.exchange ((float) s.range);
        follower.threshold.exchange ((float) s.thresh);
        follower.attack.exchange ((float) s.attack);
        follower.release.exchange ((float) s.release);
        // The source goes last: the engine never follows it with stale settings.
        follower.keySource.exchange (s.src);
    }
}

void ChannelStrip::filterKnobHelpText()
{
    for (int f = 0; f < 2; ++f)
    {
        const auto i = (size_t) f;
        const auto& s = filterSc[i];
        auto& knob = f == 0 ? hpfKnob : lpfKnob;
        // An inactive follower reads as 0, which drops the cutoff from the text and takes the
        // marker off the knob.
        const float live = isActive (s) ? followerOf (engineChannel, f).cutoff.load() : 0.0f;

        // The texts are made only when what they show changed, so an idle tick makes none.
        const std::array<int, 3> key { s.src, juce::roundToInt (s.amount), juce::roundToInt (live) };
        // The name is compared as well as the key, so renaming the source strip renews the text
        // although its id stays the same. The key holds rounded values: a cutoff going from 440.2
        // to 440.4 makes no new text, while 440.6 does.
        auto sourceName = siblingNameOf (*this, s.src);

        if (key != filterHelpKeys[i] || sourceName != filterHelpNames[i])
        {
            filterHelpKeys[i] = key;
            filterHelpNames[i] = std::move (sourceName);
            const auto amount = juce::String (juce::roundToInt (s.amount)), cutoff = juce::String (juce::roundToInt (live));
            const auto text =
                s.src <= 0   ? translate ("Right-click: MIDI Learn. The SC button under the knob opens the sidechain. Sidechain: off")
                : live > 0.0f ? translate ("Right-click: MIDI Learn. The SC button under the knob opens the sidechain. Sidechain: {1}, amount {2} percent, cutoff now {3} hertz",
                                           filterScSourceName (s.src), amount, cutoff)
                              : translate ("Right-click: MIDI Learn. The SC button under the knob opens the sidechain. Sidechain: {1}, amount {2} percent",
                                           filterScSourceName (s.src), amount);

            if (knob.getDescription() != text)
                knob.setDescription (text);

            auto tag = filterScTag (s);

            // Only the caption shows the tag, so only its area is repainted.
            if (tag != filterScTags[i])
            {
                filterScTags[i] = std::move (tag);
                repaint (f == 0 ? areas.hpfCaption : areas.lpfCaption);
            }
        }

        // The live marker follows the cutoff once it moved by more than 0.5 Hz.
        const float w = juce::jmax (live, 0.0f);

        // The comparison is with the last cutoff shown, so small steps add up: from 1000.0, a move
        // to 1000.3 is passed over and a further one to 1000.6 is drawn.
        if (std::abs (w - shownLiveCutoff[i]) > 0.5f)
        {
            shownLiveCutoff[i] = w;

            if (w > 0.0f)
                knob.getProperties().set ("liveProp", knob.valueToProportionOfLength (w));
            else
                knob.getProperties().remove ("liveProp");

            knob.repaint();
        }
    }
}

juce::String ChannelStrip::filterScSourceName (int sourceId)
{
    if (sourceId <= 0)
        return translate ("None");

    const auto name = sidechainSourceName (*this, sourceId);
    // A source id that finds no name stays in the settings and is shown with this placeholder.
    return name.isNotEmpty() ? name : juce::String ("(not here)");
}

//==============================================================================
juce::PopupMenu ChannelStrip::buildFilterScMenu (int filter)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("MIDI"));

    // The hook may be unset, in which case the menu has its header only.
    if (auto& build = stripLearnHooks().buildLearnMenu)
        build (menu, learnTargetId (*this, filter == 0 ? "hpf" : "lpf"), 1);

    return menu;
}

void ChannelStrip::onFilterScMenuResult (int filter, int result)
{
    // A dismissed menu gives 0, which falls outside the range and does nothing.
    if (result >= 1 && result <= 98)
        if (auto& handle = stripLearnHooks().handleMenuResult)
            handle (learnTargetId (*this, filter == 0 ? "hpf" : "lpf"), result, 1, {});
}

void ChannelStrip::showFilterScMenu (int filter)
{
    if (filter != 0 && filter != 1)
        return;

    buildFilterScMenu (filter).showMenuAsync (menuOptions(), [safe = juce::Component::SafePointer<ChannelStrip> (this), filter] (int result)
    {
        if (auto* strip = safe.getComponent())
            strip->onFilterScMenuResult (filter, result);
    });
}

//==============================================================================
std::unique_ptr<FilterScPanel> ChannelStrip::makeFilterScPanel (int filter)
{
    if (filter != 0 && filter != 1)
        return nullptr;

    // The panel lives in a call-out box that can outlast the strip, so each callback checks this
    // pointer first.
    const juce::Component::SafePointer<ChannelStrip> safe (this);
    const auto title = translate (filter == 0 ? "HPF SIDECHAIN - {1}" : "LPF SIDECHAIN - {1}", channelName);

    auto panel = std::make_unique<FilterScPanel> (
        title, filterSc[(size_t) filter],
        [safe, filter] (const FilterScSettings& edited)
        {
            // Pushing at once lets the engine follow each edit while the panel is open.
            if (auto* strip = safe.getComponent())
                strip->setFilterScSettings (filter, edited, true);
        },
        [safe] (int id)
        {
            if (auto* strip = safe.getComponent())
                return strip->filterScSourceName (id);

            return juce::String();
        },
        [safe, filter] (float& level, float& cutoff)
        {
            // Without a strip both values are left as the caller set them.
            if (auto* strip = safe.getComponent())
            {
                auto& follower = followerOf (strip->engineChannel, filter);
                level = follower.level.load();
                cutoff = follower.cutoff.load();
            }
        });

    std::vector<FilterScPanel::Candidate> candidates;

    for (auto* other : siblingStrips (*this))
    {
        const auto type = other->getType();

        // Groups, masters and the strip itself are not offered as sources.
        if (other == this || (type != ChannelType::audio && type != ChannelType::instrument && type != ChannelType::aux))
            continue;

        const int id = (int) type * 100 + other->getIndex() + 1;
        // The id must follow the same formula as siblingNameOf, or the name would not be found. A
        // source that would close a routing loop is still listed, with its last field false.
        candidates.push_back ({ id, other->channelName, ! routingLoopCheck (*this, 0, 0, 0, 4, id) });
    }

    panel->setSources (std::move (candidates));
    panel->baseCutoff = (float) (filter == 0 ? hpfKnob : lpfKnob).getValue();
    // The callback is stored in the panel itself, so it refers to the panel weakly.
    panel->onKnobMenu = [safe, filter, weakPanel = juce::Component::SafePointer<FilterScPanel> (panel.get())] (int knob)
    {
        auto* strip = safe.getComponent();

        if (strip == nullptr || weakPanel == nullptr)
            return;

        strip->buildScKnobMenu (filter, knob).showMenuAsync (menuOptions(), [safe, weakPanel, filter, knob] (int result)
        {
            // Checked again here, as the strip or the panel may have gone while the menu was open.
            if (auto* s = safe.getComponent())
                if (auto* p = weakPanel.getComponent())
                    s->onScKnobMenuResult (p, filter, knob, result);
        });
    };
    return panel;
}

void ChannelStrip::showFilterScPanel (int filter)
{
    auto panel = makeFilterScPanel (filter);

    if (panel == nullptr)
        return;

    auto& knob = filter == 0 ? hpfKnob : lpfKnob;
    // The call-out box owns the holder and the holder owns the panel, so closing the box deletes
    // both.
    juce::CallOutBox::launchAsynchronously (std::make_unique<PanelHolder> (std::move (panel)), knob.getScreenBounds(), nullptr);
}

juce::PopupMenu ChannelStrip::buildScKnobMenu (int filter, int knob)
{
    juce::PopupMenu menu;
    menu.addItem (resetKnobItem, translate ("Reset to the default value"));

    // Only the first knob can be learned, under a target id apart from that of the filter knob
    // itself.
    if (knob == 0)
    {
        menu.addSectionHeader (translate ("MIDI"));

        if (auto& build = stripLearnHooks().buildLearnMenu)
            build (menu, learnTargetId (*this, filter == 0 ? "hpfsc" : "lpfsc"), 1);
    }

    return menu;
}

void ChannelStrip::onScKnobMenuResult (FilterScPanel* panel, int filter, int knob, int result)
{
    if (result == resetKnobItem)
    {
        // The knob number indexes the rows, so it is checked first, and a null panel makes the
        // reset do nothing.
        if (panel != nullptr && juce::isPositiveAndBelow (knob, FilterScPanel::numKnobs))
            panel->rows[(size_t) knob].knob.resetToDefault();
        return;
    }

    if (result > 0)
        if (auto& handle = stripLearnHooks().handleMenuResult)
            handle (learnTargetId (*this, filter == 0 ? "hpfsc" : "lpfsc"), result, 1, {});
}

} // namespace ondrel
