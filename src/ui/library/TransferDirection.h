#pragma once

/** Which of a preset's two transfer codes an action follows. */
enum class TransferDirection
{
    toDevice = 0,
    fromDevice = 1
};
