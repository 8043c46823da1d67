#pragma once

#include <functional>

/** Runs the callable at once when called on the message thread, else posts it
    there and returns. Posted callables run in the order they were posted. */
void callOnMessageThread (std::function<void()> callable);
