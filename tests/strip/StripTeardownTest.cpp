/*
 * Tests that a strip can be destroyed while shared state still refers to it, and that the
 * copy-channel dialog, the parts chooser and the selection keep their rules. A StripArea owns the
 * strips; destroy() erases one, and the test then reads the process-wide learn, selection, drag
 * and engine state that was aimed at it. That state is reached through functions that return
 * references, so it outlives the strips. StripArea resets the selection and drag states when it
 * ends, while the remembered parts mask and the current engine are put back by the tests that
 * change them.
 */
#include "StripTestSupport.h"

#include "engine/AudioEngine.h"
#include "strip/widgets/PresetPartsChooser.h"
#include "strip/StripDragStates.h"
#include "strip/state/StripPresetParts.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Removes the strip at `i` from the area (the strip is destroyed). */
void destroy (StripArea& area, size_t i)
{
    // Strips to the right move down one index, so an index holds only until the next call.
    // References to the other strips stay valid, because the vector moves the owning pointers and
    // not the strips.
    area.strips.erase (area.strips.begin() + (long) i);
}

TEST (StripTeardownTest, DeletingTheStripThatIsLearningCancelsTheLearnAndNoOther)
{
    // Declared before the area and so destroyed after it: the hooks point into this recorder and
    // must stay usable for as long as the area can hold strips.
    LearnRecorder learn;
    StripArea area;
    area.add (Type::audio, 2);
    area.add (Type::audio, 3);
    area.add (Type::audio, 31);

    learn.pending = "0:3/fader";
    destroy (area, 2);   // Audio 31: "0:31/" is not "0:3/"
    // After the first removal the vector holds Audio 2 and Audio 3, so index 0 is Audio 2 here and
    // Audio 3 in the next call.
    destroy (area, 0);   // Audio 2
    EXPECT_EQ (learn.cancels, 0);

    destroy (area, 0);   // Audio 3
    // The recorder's cancel also empties `pending`, so later teardown finds no target to cancel
    // again.
    EXPECT_EQ (learn.cancels, 1);
}

TEST (StripTeardownTest, NoProcessWideStateKeepsADeletedStrip)
{
    StripArea area;
    area.add (Type::audio, 1);
    auto& kept = area.add (Type::audio, 2);
    auto& doomed = area.add (Type::audio, 3);

    kept.setSelected (true);
    doomed.setSelected (true);
    lassoStrip() = &doomed;
    selectionAnchor() = &doomed;

    // A reference to the shared state, not a copy, so the checks after the removal see what the
    // strip's destructor did to it.
    auto& paint = slotTogglePaint();
    paint.active = true;
    // Only the current end of the gesture is the doomed strip. Losing that end has to reset the
    // whole gesture, the source included.
    paint.sourceStrip = &kept;
    paint.firstRow = 1;
    paint.currentStrip = &doomed;
    paint.currentRow = 2;

    auto& drag = insertDragState();
    drag.active = true;
    drag.sourceStrip = &doomed;
    drag.sourceSlot = 0;

    destroy (area, 2);

    EXPECT_EQ (selectedStrips().size(), 1);
    EXPECT_EQ (selectedStrips()[0], &kept);
    EXPECT_EQ (lassoStrip().getComponent(), nullptr);
    EXPECT_EQ (selectionAnchor().getComponent(), nullptr);
    EXPECT_FALSE (paint.active);
    EXPECT_EQ (paint.sourceStrip.getComponent(), nullptr);
    // -1 stands for "no row" in the reset state, as it does for the slot of the insert drag below.
    EXPECT_EQ (paint.firstRow, -1);
    EXPECT_EQ (paint.currentRow, -1);
    EXPECT_FALSE (drag.active);
    EXPECT_EQ (drag.sourceSlot, -1);

    // States that name other strips stay.
    lassoStrip() = &kept;
    paint.active = true;
    paint.sourceStrip = &kept;
    // Index 0 is now Audio 1, which none of these states name. A teardown that reset them without
    // comparing strips would fail here.
    destroy (area, 0);
    EXPECT_EQ (lassoStrip().getComponent(), &kept);
    EXPECT_TRUE (paint.active);
}

TEST (StripTeardownTest, AnEditorWindowIsForgottenBeforeItIsDeleted)
{
    // An editor that notes, while being destroyed, whether its slot in the strip is already null.
    // unique_ptr::reset() stores null before it deletes, so a slot emptied that way passes.
    struct Window : EffectWindow
    {
        Window (ChannelStrip& s, int k, bool& seen)
            : EffectWindow ("editor", std::make_unique<juce::Component>(), nullptr, nullptr, nullptr, nullptr, nullptr),
              strip (s), slot (k), clearedFirst (seen)
        {
        }
        // Reads the strip's slot array, so the window must go while that array is still alive.
        ~Window() override { clearedFirst = strip.insertEditors[(size_t) slot] == nullptr; }

        ChannelStrip& strip;
        int slot;
        bool& clearedFirst;
    };

    // Outlives the area, because the window writes it while the strip is torn down at the end of
    // the block.
    bool cleared = false;
    {
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        s.insertEditors[2] = std::make_unique<Window> (s, 2, cleared);
    }
    EXPECT_TRUE (cleared);
}

TEST (StripTeardownTest, TheChannelLeavesTheEngineBeforeItsInsertPointersAreCleared)
{
    ManualClock clock;
    auto engine = std::make_unique<AudioEngine> (clock);
    // Set before the strip is made, and cleared only after the strip's block has ended, so the
    // strip has an engine for its whole life.
    AudioEngine::setCurrent (engine.get());

    {
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        auto* record = &s.engineChannel;
        // Any non-null value will do: the test compares the pointer with null and never follows
        // it.
        auto* marker = reinterpret_cast<InsertEffect*> (std::uintptr_t { 0x1000 });
        record->inserts[0].store (marker);

        // The audio side holds the engine lock, so the strip's removal has to wait for it.
        // Until then the insert pointer must still be there: clearing it first would let the
        // strip free effects that a block still running could be using.
        std::atomic<bool> holding { false }, release { false };
        std::atomic<int> clearedEarly { 0 };
        std::thread audioSide ([&]
        {
            engine->lockEngineQuietly();
            holding = true;

            // While destroy() waits for the lock, `release` cannot become true, so the count is
            // what ends this loop and lets the removal go on. An early exit means that destroy()
            // returned without waiting.
            for (int i = 0; i < 200000 && ! release; ++i)
            {
                if (record->inserts[0].load() == nullptr)
                    clearedEarly = 1;

                std::this_thread::yield();
            }

            if (record->inserts[0].load() == nullptr)
                clearedEarly = 1;

            engine->unlockEngine();
        });

        // Without this wait the removal could take the lock before the audio side does, and the
        // test would prove nothing.
        while (! holding)
            std::this_thread::yield();

        destroy (area, 0);   // blocks in the removal until the audio side lets go
        release = true;
        audioSide.join();

        // Checked after the join, so the thread has written its last result.
        EXPECT_EQ (clearedEarly.load(), 0);
    }

    AudioEngine::setCurrent (nullptr);
}

TEST (StripTeardownTest, TheNameEditorClosesWithOrWithoutItsText)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    s.nameEditor = std::make_unique<juce::TextEditor>();
    s.nameEditor->setText ("Vocals");
    s.finishNameEdit (false);
    EXPECT_EQ (s.nameEditor, nullptr);
    EXPECT_EQ (s.channelName, "Audio 1");

    s.nameEditor = std::make_unique<juce::TextEditor>();
    // The spaces show that an accepted name is trimmed, while the discarded edit above left the
    // name as it was.
    s.nameEditor->setText ("  Vocals ");
    s.finishNameEdit (true);
    EXPECT_EQ (s.channelName, "Vocals");
}

//==============================================================================
TEST (CopyChannelTest, TheConfirmedChoiceIsRememberedAndOnlyAChoiceCopies)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    juce::Component::SafePointer<ChannelStrip> safe (&s);
    rememberedPartsMask() = 63;

    // A result of 0 means the mask in the third argument is neither stored nor used.
    EXPECT_FALSE (ChannelStrip::finishCopyChannelDialog (safe, 0, 1));   // Cancel / Escape
    EXPECT_EQ (rememberedPartsMask(), 63);

    EXPECT_TRUE (ChannelStrip::finishCopyChannelDialog (safe, 1, 1));
    EXPECT_EQ (rememberedPartsMask(), 1);

    EXPECT_FALSE (ChannelStrip::finishCopyChannelDialog (safe, 1, 0));   // nothing ticked: remembered, not copied
    EXPECT_EQ (rememberedPartsMask(), 0);

    destroy (area, 0);
    // The SafePointer is null by now, so even a confirmed choice of 5 leaves the remembered mask
    // at 0.
    EXPECT_FALSE (ChannelStrip::finishCopyChannelDialog (safe, 1, 5));   // the strip is gone
    EXPECT_EQ (rememberedPartsMask(), 0);
    rememberedPartsMask() = 63;
}

TEST (CopyChannelTest, TheChooserTurnsTicksIntoAMask)
{
    PresetParts::Chooser copy (true, 63);
    EXPECT_EQ (copy.getWidth(), 300);
    EXPECT_EQ (copy.getHeight(), 78);
    EXPECT_EQ (presetPartsMask (copy), 63);
    EXPECT_TRUE (copy.allToggle().getToggleState());
    EXPECT_EQ (copy.partToggle (1).getButtonText(), "Mix");

    // A silent state change does not call onClick, so the test calls it by hand, in the order of a
    // real click: state first, then handler.
    copy.allToggle().setToggleState (false, juce::dontSendNotification);
    copy.allToggle().onClick();
    EXPECT_EQ (presetPartsMask (copy), 0);

    copy.partToggle (2).setToggleState (true, juce::dontSendNotification);
    copy.partToggle (2).onClick();
    // Part n has the value 1 << n, so part 2 alone gives 4.
    EXPECT_EQ (presetPartsMask (copy), 4);
    EXPECT_FALSE (copy.allToggle().getToggleState());

    PresetParts::Chooser save (false, 2);   // the name part is hidden and always counts
    EXPECT_EQ (save.getWidth(), 330);
    EXPECT_EQ (save.getHeight(), 102);
    EXPECT_FALSE (save.isPartVisible (0));
    // The mask passed in was 2; the hidden part 0 adds 1, which makes 3.
    EXPECT_EQ (presetPartsMask (save), 3);
    EXPECT_EQ (save.partToggle (1).getButtonText(), "Fader / pan / mute");
    EXPECT_EQ (save.partToggle (1).getTitle(), "Fader, pan, mute, solo");

    save.resized();
    // Two columns of 330 / 2 = 165. The hidden part takes no cell, so part 1 opens the first row
    // at y 26 and part 3 wraps to 26 + 24 = 50.
    EXPECT_EQ (save.partToggle (1).getBounds(), juce::Rectangle<int> (0, 26, 165, 24));
    EXPECT_EQ (save.partToggle (2).getBounds(), juce::Rectangle<int> (165, 26, 165, 24));
    EXPECT_EQ (save.partToggle (3).getBounds(), juce::Rectangle<int> (0, 50, 165, 24));
}

TEST (CopyChannelTest, TheChooserAnnouncesItsCountToAScreenReader)
{
    ScopedScreenReader reader (true);
    Announcements said;
    PresetParts::Chooser save (false, 63);
    save.partToggle (4).setToggleState (false, juce::dontSendNotification);
    save.partToggle (4).onClick();
    // The hidden name part is left out of both numbers: five parts are visible and one was just
    // switched off.
    EXPECT_EQ (said.texts, juce::StringArray ({ "4 of 5 selected" }));
}

//==============================================================================
TEST (StripSelectionTest, APlainPressOnAControlSelectsTheStripAlone)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    a.setSelected (true);

    b.childClickSelect.mouseDown (mouseAt (b.fader, {}, ctrlLeft));
    EXPECT_FALSE (b.isSelected());
    b.childClickSelect.mouseDown (mouseAt (b, {}, left));   // the strip itself: its own handling
    EXPECT_FALSE (b.isSelected());

    b.childClickSelect.mouseDown (mouseAt (b.fader, {}, left));
    EXPECT_TRUE (b.isSelected());
    EXPECT_FALSE (a.isSelected());
    EXPECT_EQ (selectedStrips().size(), 1);
    EXPECT_EQ (selectionAnchor().getComponent(), &b);
}

TEST (StripSelectionTest, EditTargetsAreTheSelectionThenTheGroupEachOnce)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    auto& d = area.add (Type::audio, 4);
    a.groupNumber = c.groupNumber = d.groupNumber = 2;

    EXPECT_EQ (editTargetStrips (a), (juce::Array<ChannelStrip*> { &c, &d }));
    EXPECT_TRUE (editTargetStrips (b).isEmpty());

    a.setSelected (true);
    EXPECT_EQ (editTargetStrips (a), (juce::Array<ChannelStrip*> { &c, &d }));   // alone in the selection

    d.setSelected (true);
    b.setSelected (true);
    // The selection was made in the order a, d, b. Leaving out a gives d, b; its group then adds
    // c, as d is already listed.
    EXPECT_EQ (editTargetStrips (a), (juce::Array<ChannelStrip*> { &d, &b, &c }));
    // b has no group of its own, so c is not pulled in by the grouped strips selected with it.
    EXPECT_EQ (editTargetStrips (b), (juce::Array<ChannelStrip*> { &a, &d }));

    clearStripSelection();
    EXPECT_TRUE (selectedStrips().isEmpty());
    EXPECT_FALSE (d.isSelected());
}

} // namespace
} // namespace ondrel::test
