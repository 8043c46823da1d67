#pragma once

#include <functional>

/** Bounded waits for tests: pumps the JUCE message loop (when called on the
    message thread) until the condition holds or the time limit passes. */
namespace MessageLoopWait
{
/** True when condition became true within timeoutMs. */
bool until (const std::function<bool()>& condition, int timeoutMs);

/** Posts a message and waits until it has run, so that everything posted to
    the message thread before the call has run too. Call on the message thread;
    true when that happened within timeoutMs. */
bool runPostedMessages (int timeoutMs);

/** Pumps the message loop (or sleeps, off the message thread) for this long. */
void pumpFor (int milliseconds);

/** One turn of the framework's message loop, on the message thread: runs
    what its file descriptors have ready (posted messages, the display's
    events) or waits for the next, as the application's own loop does, for
    callers that drive the loop themselves. */
void turn();
} // namespace MessageLoopWait
