#pragma once

#include <cstdint>

/** What a queued command's callable is asked to do: write its message now, or
    learn that its message failed or succeeded. */
enum class SendQueueAction : int32_t
{
    perform = 0,
    done_error = 1,
    done_success = 2
};
