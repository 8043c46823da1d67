/*
 * Separates free, looped and user entries; zero-filled storage reads as free.
 */
#pragma once

#include <cstdint>

enum ml_od_kind : uint32_t
{
    ML_OD_FREE = 0,
    ML_OD_LOOPED = 1,
    ML_OD_USER = 2
};
