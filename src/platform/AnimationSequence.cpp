/*
 * Plays its steps in order, one advance per frame, then spends a separate frame on the completion.
 * The state only moves forward, from running to completionPending to done.
 */
#include "platform/AnimationSequence.h"

AnimationSequence& AnimationSequence::then (std::unique_ptr<AnimatedValue> step)
{
    if (step != nullptr)
        steps.push_back (std::move (step));
    return *this;
}

void AnimationSequence::report (float value)
{
    if (update)
        update (id, value);
}

void AnimationSequence::frame()
{
    switch (state)
    {
        case State::done:
            return;

        case State::completionPending:
        {
            // Set before the call, so a frame run from inside the completion cannot call it twice.
            state = State::done;
            // A copy: the completion may start animations that replace this one.
            auto f = completion;
            if (f)
                f (id);
            return;
        }

        case State::running:
            break;
    }

    if (current >= steps.size())
    {
        state = State::completionPending;
        return;
    }

    auto& step = *steps[current];
    report (step.advance());
    // An update that calls cancelToEnd has already put current at steps.size(), so the test must
    // be >= rather than ==.
    if (step.isFinished() && ++current >= steps.size())
        state = State::completionPending;
}

void AnimationSequence::cancelToEnd()
{
    if (state != State::running)
        return;

    // State changes before the report, so a repeated cancel from the update returns early. Skipped
    // steps report nothing.
    current = steps.size();
    state = State::completionPending;
    if (! steps.empty())
        report (steps.back()->moveToEnd());
}
