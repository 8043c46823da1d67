/*
 * Looks up a parameter's row by scanning ids linearly.
 */
#include "audio/engine/PatchParameterTable.h"

#include <cstring>

int PatchParameterTable::indexOf (const char* id) const noexcept
{
    // Of duplicate ids, the lowest row wins.
    for (int i = 0; i < numRows; ++i)
        if (! rows[i].isReserved() && std::strcmp (rows[i].id, id) == 0)
            return i;
    return -1;
}
