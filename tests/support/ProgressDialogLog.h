#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

/** The application's progress dialogs as its log tells of them: each one is
    said to be asked for at once, on the thread that asks (the dialog itself
    comes on a later turn when a worker asks), and says when it is closed,
    however it leaves. A wait told how many dialogs a step brings holds until
    they have come and gone: it cannot pass before the first has opened, nor
    in the turn between a worker's ask and its dialog. */
class ProgressDialogLog
{
public:
    static inline const juce::String askedText { "asked for Progress Dialog" };
    static inline const juce::String closedText { "closed Progress Dialog" };

    /** How many times the log holds a text. */
    using Counter = std::function<int (const juce::String&)>;

    explicit ProgressDialogLog (Counter counter) : count (std::move (counter)) {}

    /** How many dialogs the application was asked for so far: the mark a
        step takes before it starts. */
    int asked() const { return count (askedText); }

    /** True once at least that many dialogs were asked for after the mark
        and every dialog asked for has closed again. */
    bool doneAfter (int mark, int dialogs) const
    {
        // Closed first: a dialog asked for between the two reads is then
        // never taken for closed.
        const int closed = count (closedText);
        const int askedSoFar = asked();
        return askedSoFar >= mark + dialogs && closed >= askedSoFar;
    }

private:
    Counter count;
};
