#pragma once

#include "platform/AnimatedValue.h"

#include <functional>
#include <memory>
#include <vector>

/** A run of animated values played one after another, reporting every frame's
    value to its update function. After the frame on which the last value
    arrives, the next frame calls the completion once; the sequence is then
    done and its animator drops it. */
class AnimationSequence
{
public:
    using UpdateFunction = std::function<void (int id, float value)>;
    using CompletionFunction = std::function<void (int id)>;

    AnimationSequence() = default;

    /** Appends one value animation to the run. */
    AnimationSequence& then (std::unique_ptr<AnimatedValue> step);

    void onUpdate (UpdateFunction f) { update = std::move (f); }
    void onCompletion (CompletionFunction f) { completion = std::move (f); }

    /** Runs one frame. */
    void frame();

    /** Jumps to the end of the last value, reports it, and leaves the
        completion for the next frame. */
    void cancelToEnd();

    /** The value run has finished; the completion may still be pending. */
    bool isFinished() const { return state != State::running; }

    /** The completion has run (or there was none to run). */
    bool isDone() const { return state == State::done; }

    void setId (int newId) { id = newId; }
    int getId() const { return id; }

private:
    enum class State
    {
        running,
        completionPending,
        done
    };

    void report (float value);

    std::vector<std::unique_ptr<AnimatedValue>> steps;
    size_t current = 0;
    UpdateFunction update;
    CompletionFunction completion;
    State state = State::running;
    int id = 0;
};
