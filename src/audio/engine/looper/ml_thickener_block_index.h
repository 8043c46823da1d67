#pragma once

#include <cstdint>

/** Thickener blocks of a slot, in this order. */
enum ml_thickener_block_index : int
{
    ML_THK_CC_A = 0,
    ML_THK_CC_B = 1,
    ML_THK_CC_C = 2,
    ML_THK_PRESSURE = 3,
    ML_THK_PBEND = 4
};
