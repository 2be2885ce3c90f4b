#pragma once

#include "pads/views/PadDialogs.h"

#include <deque>
#include <memory>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/**
    Fixed answers for the pad and recorder views' dialogs: while a FixedPadDialogs lives
    it is the dialog factory, every set it makes answers at once from its queues (or with
    the defaults: a cancelled chooser, the last button, a cancelled text dialog) and
    records what was asked. Tests of the views include it by name, tests of another
    folder by its relative path ("../pads/views/FixedPadDialogs.h"). Message thread.
*/
class FixedPadDialogs
{
public:
    FixedPadDialogs()
        : scope ([state = state] (juce::Component* owner) -> std::unique_ptr<PadDialogs>
                 { return std::make_unique<Set> (state, owner); })
    {
    }

    /** What a view asked, in order. */
    struct Asked
    {
        enum class Kind { file, box, text } kind = Kind::box;
        PadDialogs::FileRequest file;
        PadDialogs::Box box;
        PadDialogs::TextRequest text;
        juce::Component* owner = nullptr;
    };

    /** The next answers; an empty queue gives the default answer. */
    std::deque<juce::File>& files() { return state->files; }
    std::deque<int>& buttons() { return state->buttons; }
    /** confirmed and text of the next text dialogs. */
    std::deque<std::pair<bool, juce::String>>& texts() { return state->texts; }

    const std::vector<Asked>& asked() const { return state->asked; }
    const Asked& last() const { return state->asked.back(); }
    int sets() const { return state->sets; }
    void clear() { state->asked.clear(); }

private:
    struct State
    {
        std::deque<juce::File> files;
        std::deque<int> buttons;
        std::deque<std::pair<bool, juce::String>> texts;
        std::vector<Asked> asked;
        int sets = 0;
    };

    class Set final : public PadDialogs
    {
    public:
        Set (std::shared_ptr<State> s, juce::Component* o) : state (std::move (s)), owner (o) { ++state->sets; }

        void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> onChosen) override
        {
            Asked a;
            a.kind = Asked::Kind::file;
            a.file = request;
            a.owner = owner;
            state->asked.push_back (a);
            const auto answer = take (state->files, juce::File());
            if (onChosen)
                onChosen (answer);
        }

        void showBox (const Box& box, std::function<void (int)> onButton) override
        {
            Asked a;
            a.kind = Asked::Kind::box;
            a.box = box;
            a.owner = owner;
            state->asked.push_back (a);
            const auto answer = take (state->buttons, juce::jmax (0, box.buttons.size() - 1));
            if (onButton)
                onButton (answer);
        }

        void askText (const TextRequest& request, std::function<void (bool, const juce::String&)> onAnswer) override
        {
            Asked a;
            a.kind = Asked::Kind::text;
            a.text = request;
            a.owner = owner;
            state->asked.push_back (a);
            const auto answer = take (state->texts, std::make_pair (false, request.text));
            if (onAnswer)
                onAnswer (answer.first, answer.second);
        }

    private:
        template <typename T>
        static T take (std::deque<T>& queue, T fallback)
        {
            if (queue.empty())
                return fallback;
            auto value = queue.front();
            queue.pop_front();
            return value;
        }

        std::shared_ptr<State> state;
        juce::Component* owner;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
    PadDialogs::ScopedFactory scope;
};

} // namespace ondrel::test
